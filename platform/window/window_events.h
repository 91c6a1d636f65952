#pragma once
// The platform event pump (frame block 1): SDL events become engine input and application events.
//
//   mouse                      pointer 0 (touch-generated mouse events are ignored)
//   fingers                    pointers 0, 1, 2, ... (lowest free id, so a lone finger is pointer 0);
//                              with multi-touch off only the first finger down is followed
//   Escape, Android back key   KeyCode::Escape (the back key)
//   focus lost / gained        World::SendApplicationFocus(false / true)
//   minimised / restored       World::SendApplicationPause(true / false)
//   resized                    Input::SetScreenSize (drawable pixels) and the size-changed event
//   window closed, quit        World::RequestQuit
// Pointer positions are drawable pixels with the origin at the bottom left.

#include <array>
#include <cstdint>

#include "platform/core/event.h"
#include "platform/core/world.h"
#include "platform/math/vector.h"

union SDL_Event;
struct SDL_Window;

namespace eng {

struct WindowEventsSettings {
    bool multiTouch = true;
};

class WindowEvents final : public EngineSystem {
public:
    // `window` may be null (events then use a 1:1 pixel scale and the last known size).
    WindowEvents(SDL_Window* window, WindowEventsSettings settings = {});
    ~WindowEvents() override;

    void Attach(World& world, int order = -100);

    void PlatformEvents() override;
    // Applies one event (PlatformEvents calls it for each pending one; tests may call it directly).
    void Handle(const SDL_Event& e);

    bool MultiTouch() const { return settings_.multiTouch; }
    void SetMultiTouch(bool on);
    // Raised with the new drawable size in pixels.
    Event<Vector2Int>& OnResized() { return onResized_; }
    Vector2Int DrawableSize() const { return size_; }

private:
    Vector2 ToScreen(float windowX, float windowY) const;
    Vector2 FingerToScreen(float nx, float ny) const;
    void UpdateSize();
    int PointerForFinger(std::int64_t finger, bool allocate);
    void ReleaseFinger(std::int64_t finger);

    SDL_Window* window_;
    WindowEventsSettings settings_;
    World* world_ = nullptr;
    Vector2Int size_{540, 960};
    Vector2 scale_{1, 1}; // drawable pixels per window unit
    static constexpr int kMaxFingers = 10;
    std::array<std::int64_t, kMaxFingers> fingers_{};
    std::array<bool, kMaxFingers> fingerUsed_{};
    Event<Vector2Int> onResized_;
};

} // namespace eng
