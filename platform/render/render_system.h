#pragma once
// The renderer of the world: each frame (frame block 8) it gathers cameras, renderers, canvases and
// immediate draws into a RenderFrame and hands it to the back end.
//
// Drawing order of a frame:
//   1. each camera in ascending depth: opaque draws (grouped into instanced calls), blob shadows,
//      blended draws back to front, then the world-space canvases it sees;
//   2. screen-space canvases by sort order;
//   3. the immediate overlay (rectangles above everything, e.g. fades).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/bitmap.h"
#include "platform/render/render_backend.h"
#include "platform/render/renderer.h"

namespace eng {

// Draws canvases for the render system (the UI drawing code implements it).
class CanvasPainter {
public:
    virtual ~CanvasPainter() = default;
    // World-space canvases seen by a camera, drawn after its blended draws.
    virtual void PaintWorld(const CameraView& /*view*/, std::vector<DrawItem>& /*out*/) {}
    // Screen-space canvases; coordinates are pixels of `targetSize` with the origin at the bottom left.
    virtual void PaintScreen(Vector2 /*targetSize*/, std::vector<DrawItem>& /*out*/) {}
};

struct ScreenshotRequest {
    std::filesystem::path path;
    // Captured when this many frames have been rendered (1: the first frame).
    std::int64_t frame = 1;
    // Capture size; zero takes the surface size.
    Vector2Int size{0, 0};
};

class RenderSystem final : public EngineSystem {
public:
    explicit RenderSystem(RenderBackend& backend);
    ~RenderSystem() override;

    // Registers with the world (render order 0) and unregisters in the destructor.
    void Attach(World& world, int order = 0);
    // The render system attached last, while it lives (when it goes, the one attached before it is
    // current again, so systems go in the reverse order of attaching); null before any is attached.
    // Main thread only.
    static RenderSystem* Current();

    RenderBackend& Backend() { return backend_; }
    // Statistics of the last frame drawn.
    const RenderStats& Stats() const { return backend_.Stats(); }
    std::int64_t FramesRendered() const { return framesRendered_; }

    void Render() override;
    void OnObjectDestroyed(SceneObject&) override {}

    // The frame the world would draw now at `size` pixels (cameras see that size).
    RenderFrame BuildFrame(Vector2Int size);
    // Renders the world into an image of `size` (zero: the surface size). Fails on the null back end.
    ResultOf<Bitmap> Capture(Vector2Int size = {0, 0});
    // Captures and writes a PNG atomically.
    Result SaveScreenshot(const std::filesystem::path& path, Vector2Int size = {0, 0});
    // Writes a screenshot once `frame` frames have been rendered; `onScreenshotTaken` fires with the result.
    void RequestScreenshot(ScreenshotRequest request);
    Event<const Result&>& OnScreenshotTaken() { return onScreenshot_; }

    void AddPainter(CanvasPainter* painter);
    void RemovePainter(CanvasPainter* painter);

    // Immediate draws, shown in the next frame rendered only.
    // A rectangle in screen pixels above everything (solid or textured, tinted by colour).
    void DrawOverlayRect(Rect pixels, Color color, std::shared_ptr<Texture2D> texture = nullptr);
    // A mesh drawn by every camera this frame.
    void DrawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& model, std::shared_ptr<Material> material,
                  int subMesh = 0);
    // A world-space line (debug lines), one pixel-ish wide: `width` in world units.
    void DrawLine(Vector3 from, Vector3 to, Color color, float width = 0.02f);

    // The soft disc texture blob shadows use.
    static const std::shared_ptr<Texture2D>& BlobTexture();

private:
    struct Overlay {
        Rect rect;
        Color color;
        std::shared_ptr<Texture2D> texture;
    };
    struct ImmediateMesh {
        std::shared_ptr<Mesh> mesh;
        Matrix4x4 model;
        std::shared_ptr<Material> material;
        int subMesh;
    };
    struct Line {
        Vector3 from, to;
        Color color;
        float width;
    };
    void CollectCamera(Camera& camera, Vector2Int size, RenderFrame& frame);
    void AddBlobShadows(DrawCollector& out, const LightData& light);

    RenderBackend& backend_;
    World* world_ = nullptr;
    std::vector<CanvasPainter*> painters_;
    std::vector<Overlay> overlays_;
    std::vector<ImmediateMesh> meshes_;
    std::vector<Line> lines_;
    std::vector<ScreenshotRequest> screenshots_;
    Event<const Result&> onScreenshot_;
    std::int64_t framesRendered_ = 0;
    RenderSystem* previous_ = nullptr; // current before this one was attached
};

} // namespace eng
