#pragma once
// One frame as the back ends receive it: view passes in drawing order, each with its draws already
// sorted and batched. Built on the CPU by the render system, so that the null back end counts
// exactly the draws the GL back end issues.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace eng {

// Everything that decides which GPU program and fixed-function state a draw needs. Draws with equal
// states (and the same mesh) share one draw call.
struct DrawState {
    ShaderKind shader = ShaderKind::Unlit;
    const Texture2D* texture = nullptr; // null: white
    Vector4 tilingOffset{1, 1, 0, 0};
    float fadePower = 1.0f;
    bool depthTest = true;
    bool depthWrite = true;
    bool cull = true;
    // Texture alpha holds coverage and the rgb is ignored (glyph atlases).
    bool alphaOnlyTexture = false;
    friend bool operator==(const DrawState&, const DrawState&) = default;
};

struct MeshInstance {
    Matrix4x4 model;
    Color color;
};

// One mesh slot drawn at one or more places (instanced when more than one).
struct MeshBatch {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    DrawState state;
    std::vector<MeshInstance> instances;
};

struct GeometryVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

// Vertices already in the pass's world (or canvas) space: UI, lines, trails, particles, text meshes.
struct GeometryBatch {
    DrawState state;
    std::vector<GeometryVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Pixels of the target; draws outside are cut (scroll views).
    std::optional<Rect> clip;

    // Appends a quad from four corners running clockwise seen from the front (bottom-left first).
    void AddQuad(const GeometryVertex& a, const GeometryVertex& b, const GeometryVertex& c, const GeometryVertex& d);
};

using DrawItem = std::variant<MeshBatch, GeometryBatch>;

struct LightData {
    Vector3 direction{0.3f, -1.0f, 0.5f}; // the way light travels
    Color color = Color::White();
    Color ambient{0.35f, 0.35f, 0.4f, 1};
};

enum class PassKind : std::uint8_t { Camera, WorldCanvas, ScreenCanvas, Overlay };

struct ViewPass {
    PassKind kind = PassKind::Camera;
    Matrix4x4 view;
    Matrix4x4 projection;
    Rect viewport; // pixels
    CameraClearFlags clear = CameraClearFlags::Nothing;
    Color clearColor = Color::Black();
    LightData light;
    std::vector<DrawItem> draws;
};

struct RenderFrame {
    int width = 0;
    int height = 0;
    // Cleared before the first pass (what shows where no camera draws).
    Color clearColor = Color::Black();
    std::vector<ViewPass> passes;
};

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    std::int64_t triangles = 0;
    int passes = 0;
    int meshUploads = 0;
    int textureUploads = 0;
};

// The pass's draws counted as the GL back end issues them.
RenderStats CountDraws(const RenderFrame& frame);

} // namespace eng
