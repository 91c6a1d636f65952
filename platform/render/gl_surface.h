#pragma once
// An SDL window with a GL context: OpenGL ES 3.0 first, desktop GL 3.3 core when ES is refused.
// On SDL's offscreen video driver (no display) the window is an EGL surface in memory and the
// context is Mesa's software rasteriser.

#include <memory>
#include <string>

#include "platform/base/result.h"
#include "platform/math/vector.h"

struct SDL_Window;

namespace eng {

struct GlSurfaceOptions {
    int width = 540;
    int height = 960;
    std::string title = "orra";
    bool visible = true;
    bool resizable = true;
    bool vsync = true;
    bool highDpi = true;
};

class GlSurface {
public:
    // Initialises SDL's video subsystem (released again by the destructor).
    static ResultOf<std::unique_ptr<GlSurface>> Create(const GlSurfaceOptions& options);
    ~GlSurface();
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;

    SDL_Window* Window() const { return window_; }
    bool Es() const { return es_; }
    // True on SDL's offscreen driver: nothing is shown, and presenting keeps at most one frame in
    // flight (see Swap).
    bool Offscreen() const { return offscreen_; }
    // Pixels of the drawable (larger than the window size on high-DPI screens).
    Vector2Int DrawableSize() const;
    Vector2Int WindowSize() const;
    void SetWindowSize(Vector2Int size);
    void MakeCurrent();
    // Presents the frame. Offscreen, where presenting waits for nothing, it first waits until the
    // previous frame is rasterised and then lets this one rasterise while the caller builds the next:
    // never more than one frame queued, and the CPU and the rasteriser's threads overlap.
    void Swap();
    // "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)"
    const std::string& Description() const { return description_; }

private:
    GlSurface() = default;
    void WaitInFlight();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool es_ = true;
    bool offscreen_ = false;
    void* inFlight_ = nullptr; // fence after the last presented frame (offscreen)
    std::string description_;
};

} // namespace eng
