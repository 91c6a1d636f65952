#include "platform/render/gl_surface.h"

#include <cstring>

#include <GLES3/gl3.h>
#include <SDL.h>

#include "platform/base/log.h"

namespace eng {

ResultOf<std::unique_ptr<GlSurface>> GlSurface::Create(const GlSurfaceOptions& options) {
    using R = ResultOf<std::unique_ptr<GlSurface>>;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return R::Fail(std::string("SDL video: ") + SDL_GetError());
    }
    std::unique_ptr<GlSurface> s(new GlSurface());
    const char* driver = SDL_GetCurrentVideoDriver();
    s->offscreen_ = driver != nullptr && std::strcmp(driver, "offscreen") == 0;

    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (options.highDpi) {
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    }
    struct Attempt {
        int profile, major, minor;
        bool es;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}};
    std::string errors;
    for (const Attempt& a : attempts) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        s->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.width, options.height, flags);
        if (s->window_ == nullptr) {
            errors += std::string(" window: ") + SDL_GetError();
            continue;
        }
        s->context_ = SDL_GL_CreateContext(s->window_);
        if (s->context_ != nullptr) {
            s->es_ = a.es;
            break;
        }
        errors += std::string(" context: ") + SDL_GetError();
        SDL_DestroyWindow(s->window_);
        s->window_ = nullptr;
    }
    if (s->context_ == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return R::Fail("No GL context:" + errors);
    }
    SDL_GL_MakeCurrent(s->window_, s->context_);
    // Offscreen, swapping does not wait for anything; frames are paced by a fence instead (Swap).
    SDL_GL_SetSwapInterval(options.vsync && !s->offscreen_ ? 1 : 0);
    auto str = [](GLenum e) {
        const auto* p = reinterpret_cast<const char*>(glGetString(e));
        return std::string(p != nullptr ? p : "?");
    };
    s->description_ = str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
    return R(std::move(s));
}

GlSurface::~GlSurface() {
    if (context_ != nullptr) {
        SDL_GL_MakeCurrent(window_, context_);
        WaitInFlight();
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vector2Int GlSurface::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

Vector2Int GlSurface::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void GlSurface::SetWindowSize(Vector2Int size) {
    SDL_SetWindowSize(window_, size.x, size.y);
}

void GlSurface::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

void GlSurface::Swap() {
    // The offscreen driver returns at once; without a wait, queued frames pile up and a later
    // read-back stalls for seconds.
    if (offscreen_) {
        WaitInFlight();
    }
    SDL_GL_SwapWindow(window_);
    if (offscreen_) {
        inFlight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
    }
}

void GlSurface::WaitInFlight() {
    if (inFlight_ == nullptr) {
        return;
    }
    auto fence = static_cast<GLsync>(inFlight_);
    constexpr GLuint64 kSecond = 1000000000ull;
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
    inFlight_ = nullptr;
}

} // namespace eng
