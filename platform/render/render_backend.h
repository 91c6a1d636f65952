#pragma once
// The device side of the renderer, chosen once at start-up: the GL back end (in a window or on an
// offscreen surface) or the null back end, which draws nothing but counts what it was given.

#include <memory>

#include "platform/base/result.h"
#include "platform/math/vector.h"
#include "platform/render/bitmap.h"
#include "platform/render/render_frame.h"

namespace eng {

enum class BackendKind { Window, Offscreen, Null };
const char* BackendKindName(BackendKind kind);

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual BackendKind Kind() const = 0;
    // Pixels of the surface frames are drawn to (the window's drawable size).
    virtual Vector2Int SurfaceSize() const = 0;
    // Draws a frame onto the surface and shows it.
    virtual void DrawFrame(const RenderFrame& frame) = 0;
    // Draws a frame into an offscreen target of the frame's size and reads it back. Fails on the
    // null back end.
    virtual ResultOf<Bitmap> DrawToImage(const RenderFrame& frame) = 0;
    // Figures of the last frame drawn.
    const RenderStats& Stats() const { return stats_; }

protected:
    RenderStats stats_;
};

class NullRenderBackend final : public RenderBackend {
public:
    explicit NullRenderBackend(Vector2Int size = {540, 960}) : size_(size) {}
    BackendKind Kind() const override { return BackendKind::Null; }
    Vector2Int SurfaceSize() const override { return size_; }
    void SetSurfaceSize(Vector2Int s) { size_ = s; }
    void DrawFrame(const RenderFrame& frame) override;
    ResultOf<Bitmap> DrawToImage(const RenderFrame& frame) override;
    int FramesDrawn() const { return frames_; }

private:
    Vector2Int size_;
    int frames_ = 0;
};

} // namespace eng
