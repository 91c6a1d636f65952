#pragma once
// Keyboard and pointer input of one frame. The platform back end (SDL in a window) or a test script
// feeds raw events; they are applied at the start of the next frame, so every component of that
// frame sees the same state. Screen coordinates are pixels with the origin at the bottom left.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/vector.h"

namespace eng {

enum class KeyCode : int {
    None = 0,
    Escape, // also the device's back key
    Return,
    Space,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    S,
    W,
    P,
    R,
    F1,
    F2,
    F12,
    Count
};

enum class PointerPhase : std::uint8_t { Down, Move, Up, Cancel };

struct PointerEvent {
    int pointerId = 0; // 0 for the mouse and the first finger
    PointerPhase phase = PointerPhase::Down;
    Vector2 position{0, 0};
};

struct InputState {
    bool keys[static_cast<int>(KeyCode::Count)] = {};
    bool keysDown[static_cast<int>(KeyCode::Count)] = {};
    bool keysUp[static_cast<int>(KeyCode::Count)] = {};
    std::vector<PointerEvent> pointerEvents; // this frame's, in arrival order
    Vector2 pointerPosition{0, 0};
    bool pointerPressed = false;
    Vector2 screenSize{540, 960};
    float dpiScale = 1;
    std::string textInput; // UTF-8 typed this frame

    // Raw events received since the last frame.
    struct KeyEvent {
        KeyCode key;
        bool down;
    };
    std::vector<KeyEvent> queuedKeys;
    std::vector<PointerEvent> queuedPointers;
    std::string queuedText;

    // Moves queued events into the frame state (frame step 1).
    void BeginFrame();
};

// The input facade over the current world. Feeding functions may be called by back ends and tests.
struct Input {
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // The device back key (Escape on the desktop) went down this frame.
    static bool BackKeyDown() { return GetKeyDown(KeyCode::Escape); }
    static Vector2 PointerPosition();
    static bool PointerPressed();
    static const std::vector<PointerEvent>& PointerEvents();
    static Vector2 ScreenSize();
    static const std::string& TextInput();

    static void QueueKey(KeyCode key, bool down);
    // Down and up in one go: a tap of the key during the next frame.
    static void QueueKeyPress(KeyCode key);
    static void QueuePointer(PointerEvent e);
    static void QueueText(const std::string& utf8);
    static void SetScreenSize(Vector2 pixels, float dpiScale = 1);
};

} // namespace eng
