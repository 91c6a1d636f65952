#include "platform/window/window_events.h"

#include <SDL.h>

#include "platform/core/input.h"

namespace eng {

namespace {

KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Return;
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_LEFT:
        return KeyCode::Left;
    case SDLK_RIGHT:
        return KeyCode::Right;
    case SDLK_UP:
        return KeyCode::Up;
    case SDLK_DOWN:
        return KeyCode::Down;
    case SDLK_a:
        return KeyCode::A;
    case SDLK_d:
        return KeyCode::D;
    case SDLK_s:
        return KeyCode::S;
    case SDLK_w:
        return KeyCode::W;
    case SDLK_p:
        return KeyCode::P;
    case SDLK_r:
        return KeyCode::R;
    case SDLK_F1:
        return KeyCode::F1;
    case SDLK_F2:
        return KeyCode::F2;
    case SDLK_F12:
        return KeyCode::F12;
    default:
        return KeyCode::None;
    }
}

} // namespace

WindowEvents::WindowEvents(SDL_Window* window, WindowEventsSettings settings) : window_(window), settings_(settings) {
    UpdateSize();
}

WindowEvents::~WindowEvents() {
    if (world_ != nullptr && World::HasCurrent() && &World::Current() == world_) {
        world_->RemoveSystem(this);
    }
}

void WindowEvents::Attach(World& world, int order) {
    world_ = &world;
    world.AddSystem(this, order);
    UpdateSize();
}

void WindowEvents::SetMultiTouch(bool on) {
    settings_.multiTouch = on;
}

void WindowEvents::UpdateSize() {
    if (window_ == nullptr) {
        return;
    }
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    size_ = {dw, dh};
    scale_ = {ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f,
              wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f};
    if (World::HasCurrent()) {
        Input::SetScreenSize({static_cast<float>(dw), static_cast<float>(dh)}, scale_.x);
    }
}

Vector2 WindowEvents::ToScreen(float x, float y) const {
    return {x * scale_.x, static_cast<float>(size_.y) - y * scale_.y};
}

Vector2 WindowEvents::FingerToScreen(float nx, float ny) const {
    return {nx * static_cast<float>(size_.x), (1.0f - ny) * static_cast<float>(size_.y)};
}

int WindowEvents::PointerForFinger(std::int64_t finger, bool allocate) {
    for (int i = 0; i < kMaxFingers; ++i) {
        if (fingerUsed_[i] && fingers_[i] == finger) {
            return i;
        }
    }
    if (!allocate) {
        return -1;
    }
    if (!settings_.multiTouch) {
        for (bool used : fingerUsed_) {
            if (used) {
                return -1;
            }
        }
    }
    for (int i = 0; i < kMaxFingers; ++i) {
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = finger;
            return i;
        }
    }
    return -1;
}

void WindowEvents::ReleaseFinger(std::int64_t finger) {
    for (int i = 0; i < kMaxFingers; ++i) {
        if (fingerUsed_[i] && fingers_[i] == finger) {
            fingerUsed_[i] = false;
        }
    }
}

void WindowEvents::PlatformEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        Handle(e);
    }
}

void WindowEvents::Handle(const SDL_Event& e) {
    World* world = World::HasCurrent() ? &World::Current() : nullptr;
    if (world == nullptr) {
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        world->RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            world->RequestQuit();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            world->SendApplicationFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            world->SendApplicationFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            world->SendApplicationPause(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            world->SendApplicationPause(false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: {
            Vector2Int before = size_;
            UpdateSize();
            if (before.x != size_.x || before.y != size_.y) {
                onResized_.SafeInvoke(size_);
            }
            break;
        }
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.repeat == 0) {
            if (KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None) {
                Input::QueueKey(k, e.type == SDL_KEYDOWN);
            }
        }
        break;
    case SDL_TEXTINPUT:
        Input::QueueText(e.text.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            Input::QueuePointer({0, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                                 ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
            Input::QueuePointer(
                {0, PointerPhase::Move, ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
        }
        break;
    case SDL_FINGERDOWN: {
        int id = PointerForFinger(e.tfinger.fingerId, true);
        if (id >= 0) {
            Input::QueuePointer({id, PointerPhase::Down, FingerToScreen(e.tfinger.x, e.tfinger.y)});
        }
        break;
    }
    case SDL_FINGERMOTION: {
        int id = PointerForFinger(e.tfinger.fingerId, false);
        if (id >= 0) {
            Input::QueuePointer({id, PointerPhase::Move, FingerToScreen(e.tfinger.x, e.tfinger.y)});
        }
        break;
    }
    case SDL_FINGERUP: {
        int id = PointerForFinger(e.tfinger.fingerId, false);
        if (id >= 0) {
            Input::QueuePointer({id, PointerPhase::Up, FingerToScreen(e.tfinger.x, e.tfinger.y)});
            ReleaseFinger(e.tfinger.fingerId);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace eng
