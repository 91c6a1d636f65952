#pragma once
// The device stack the app starts with: a render back end chosen once, the render system over it,
// and (with a window) the platform event pump.
//
// Choice of back end:
//   not headless                 GL in a window; with no display, GL on SDL's offscreen driver
//   headless, pictures wanted    GL on SDL's offscreen driver (EGL with Mesa, no X needed)
//   headless, no pictures        the null renderer (draws nothing, counts draws)
// Any GL failure falls back to the null renderer with a warning, so a run never stops for want of GL.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/ui_painter.h"
#include "platform/window/window_events.h"

namespace eng {

struct DisplayOptions {
    bool headless = false;
    // A screenshot was asked for: headless runs then still render, offscreen.
    bool wantPictures = false;
    // Window size in screen units (a portrait phone shape by default).
    int width = 540;
    int height = 960;
    std::string title = "orra";
    bool vsync = true;
    bool multiTouch = true;
};

class Display {
public:
    // Never null: falls back to the null renderer.
    static std::unique_ptr<Display> Create(const DisplayOptions& options);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    BackendKind Kind() const { return backend_->Kind(); }
    RenderBackend& Backend() { return *backend_; }
    RenderSystem& Renderer() { return *renderer_; }
    // Null on the null back end.
    WindowEvents* Events() { return events_.get(); }
    // "GL in a window: OpenGL ES 3.2 Mesa ... (llvmpipe ...)", for the start-up log.
    const std::string& Description() const { return description_; }

    // Registers the event pump (order -100) and the render system (order 0) with the world, sets the
    // input's screen size to the surface size, and starts drawing the UI of the current UI system.
    void Attach(World& world);
    void Detach();

private:
    Display() = default;
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<RenderSystem> renderer_;
    std::unique_ptr<UiPainter> painter_;
    std::unique_ptr<WindowEvents> events_;
    World* world_ = nullptr;
    std::string description_;
};

} // namespace eng
