#pragma once
// The GL ES 3 back end: draws render frames with two families of programs (instanced meshes and
// prebuilt geometry), one variant per feature set a draw needs (texture, lighting, fade), caching
// meshes and textures on the GPU by serial and re-uploading when their version moves.

#include <memory>
#include <unordered_map>

#include "platform/render/gl_surface.h"
#include "platform/render/render_backend.h"

namespace eng {

class GlRenderBackend final : public RenderBackend {
public:
    // Takes the surface; its context must be current on this thread.
    explicit GlRenderBackend(std::unique_ptr<GlSurface> surface, BackendKind kind);
    ~GlRenderBackend() override;

    BackendKind Kind() const override { return kind_; }
    Vector2Int SurfaceSize() const override;
    void DrawFrame(const RenderFrame& frame) override;
    ResultOf<Bitmap> DrawToImage(const RenderFrame& frame) override;
    GlSurface& Surface() { return *surface_; }

private:
    struct Impl;
    std::unique_ptr<GlSurface> surface_;
    BackendKind kind_;
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
