#pragma once
// A perspective camera looking along its transform's forward axis (+Z).
//
// Screen points are pixels of the camera's target with the origin at the bottom left; their z is
// the distance in front of the camera along its forward axis (view depth), in world units.

#include <optional>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/layers.h"
#include "platform/data/math_json.h"
#include "platform/math/color.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"
#include "platform/ui/canvas_camera.h"

namespace eng {

enum class CameraClearFlags : std::uint8_t { SolidColor, DepthOnly, Nothing };
// How blended draws are ordered: by distance from the camera (perspective) or by view depth.
enum class TransparencySortMode : std::uint8_t { Perspective, Orthographic };

class Camera : public Behaviour, public CanvasCamera {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    // Cameras render in ascending depth; ties in creation order.
    float depth = 0;
    LayerMask cullingMask = LayerMask::Everything();
    // Normalised viewport of the target.
    Rect rect{0, 0, 1, 1};
    TransparencySortMode transparencySortMode = TransparencySortMode::Perspective;
    ENG_FIELDS(fieldOfView, nearClipPlane, farClipPlane, backgroundColor, clearFlags, depth, rect)

    // Size of the target in pixels: the screen, or the capture being rendered.
    Vector2 PixelSize() const;
    float PixelWidth() const { return PixelSize().x; }
    float PixelHeight() const { return PixelSize().y; }
    Rect PixelRect() const;
    // Width over height of the viewport, unless set.
    float Aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_.reset(); }

    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;
    // Replaces the projection until reset (the callbacks of onPreRender may set it each frame).
    void SetProjectionMatrix(const Matrix4x4& m) { projection_ = m; }
    void ResetProjectionMatrix() { projection_.reset(); }
    bool HasProjectionOverride() const { return projection_.has_value(); }

    Vector3 WorldToScreenPoint(Vector3 world) const override;
    // x, y in [0, 1] over the viewport; z the view depth.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // `screen.z` is the view depth of the point wanted.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // From the near plane through the pixel.
    Ray ScreenPointToRay(Vector2 screen) const override;

    // Raised just before this camera renders (a per-camera will-render hook).
    Event<Camera&>& OnPreRender() { return onPreRender_; }

    // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
    static Camera* Main();

    // Set by the renderer while it renders a target that is not the screen.
    void SetTargetSizeOverride(std::optional<Vector2> size) { targetSize_ = size; }

private:
    std::optional<Matrix4x4> projection_;
    std::optional<float> aspect_;
    std::optional<Vector2> targetSize_;
    Event<Camera&> onPreRender_;
};

// The one directional light of the scene (the first enabled one is used) and the ambient colour.
class Light : public Behaviour {
public:
    Color color = Color::White();
    float intensity = 1.0f;
    // Strength of the blob and receiver shadows under casters: 0 none, 1 black.
    float shadowStrength = 0.5f;
    ENG_FIELDS(color, intensity, shadowStrength)
    // Direction the light travels (its transform's forward).
    Vector3 Direction() const;
};

struct RenderSettings {
    static Color AmbientLight();
    static void SetAmbientLight(Color c);
    // Height of the ground plane blob shadows are laid on.
    static float ShadowPlaneHeight();
    static void SetShadowPlaneHeight(float y);
    static void ResetForTests();
};

} // namespace eng
