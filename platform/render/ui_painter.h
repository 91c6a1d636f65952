#pragma once
// Draws the UI system's drawing list: images (simple, sliced, filled), raw images, texts and graphics
// that build their own quads (graphic.h), with canvas-group alpha, clipping by rect masks, and
// batching of neighbours that share a texture and a clip. Overlay canvases (and camera canvases without a camera) go to
// the screen pass; camera and world canvases are drawn by their camera after its scene (a world canvas without a camera
// by every camera that sees its layer).
//
// Creating a painter also installs the font-backed text measurer and makes Camera::main() the
// default camera of canvases; both are undone when it is destroyed.

#include <memory>

#include "platform/render/font_text_measurer.h"
#include "platform/render/render_system.h"

namespace eng {

class Canvas;
class Graphic;

class UiPainter final : public CanvasPainter {
public:
    explicit UiPainter(RenderSystem& renderer);
    ~UiPainter() override;
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    void PaintWorld(const CameraView& view, std::vector<DrawItem>& out) override;
    void PaintScreen(Vector2 targetSize, std::vector<DrawItem>& out) override;

private:
    enum class Target { Screen, Camera };
    void Paint(Target target, const CameraView* view, Vector2 targetSize, std::vector<DrawItem>& out);
    // Neighbours that share a state and a clip are merged into one batch, never across `floor`
    // (the draws that were in `out` before this painter).
    void AddGraphic(Graphic& g, const Matrix4x4& toTarget, const std::optional<Rect>& clip, float pixelScale,
                    bool inWorld, std::size_t floor, std::vector<DrawItem>& out);

    RenderSystem& renderer_;
    FontTextMeasurer measurer_;
};

} // namespace eng
