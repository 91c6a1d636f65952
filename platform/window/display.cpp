#include "platform/window/display.h"

#include <cstdlib>

#include <SDL.h>

#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/render/gl_render_backend.h"

namespace eng {

namespace {

std::unique_ptr<GlRenderBackend> TryGl(const DisplayOptions& o, bool offscreen, std::string& why) {
    if (offscreen) {
        // Must be chosen before SDL's video subsystem starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    GlSurfaceOptions so;
    so.width = o.width;
    so.height = o.height;
    so.title = o.title;
    so.visible = !offscreen;
    so.vsync = o.vsync;
    auto surface = GlSurface::Create(so);
    if (!surface) {
        why = surface.Message();
        return nullptr;
    }
    const BackendKind kind = (*surface)->Offscreen() ? BackendKind::Offscreen : BackendKind::Window;
    return std::make_unique<GlRenderBackend>(std::move(*surface), kind);
}

} // namespace

std::unique_ptr<Display> Display::Create(const DisplayOptions& options) {
    std::unique_ptr<Display> d(new Display());
    std::string why;
    std::unique_ptr<GlRenderBackend> gl;
    if (!options.headless) {
        gl = TryGl(options, false, why);
        if (!gl) {
            Log::Warning("No window (" + why + "); rendering offscreen");
            gl = TryGl(options, true, why);
        }
    } else if (options.wantPictures) {
        gl = TryGl(options, true, why);
    }
    if (gl) {
        d->description_ = std::string(BackendKindName(gl->Kind())) + ": " + gl->Surface().Description();
        d->events_ = std::make_unique<WindowEvents>(gl->Surface().Window(),
                                                    WindowEventsSettings{.multiTouch = options.multiTouch});
        d->backend_ = std::move(gl);
    } else {
        if (options.wantPictures || !options.headless) {
            Log::Warning("No GL context (" + why + "); using the null renderer");
        }
        d->backend_ = std::make_unique<NullRenderBackend>(Vector2Int{options.width, options.height});
        d->description_ = BackendKindName(BackendKind::Null);
    }
    d->renderer_ = std::make_unique<RenderSystem>(*d->backend_);
    return d;
}

Display::~Display() {
    Detach();
    renderer_.reset();
    events_.reset();
    backend_.reset();
}

void Display::Attach(World& world) {
    world_ = &world;
    if (events_) {
        events_->Attach(world);
    }
    renderer_->Attach(world);
    painter_ = std::make_unique<UiPainter>(*renderer_);
    Vector2Int s = backend_->SurfaceSize();
    Input::SetScreenSize({static_cast<float>(s.x), static_cast<float>(s.y)});
}

void Display::Detach() {
    if (world_ == nullptr) {
        return;
    }
    if (World::HasCurrent() && &World::Current() == world_) {
        if (events_) {
            world_->RemoveSystem(events_.get());
        }
        world_->RemoveSystem(renderer_.get());
    }
    painter_.reset();
    world_ = nullptr;
}

} // namespace eng
