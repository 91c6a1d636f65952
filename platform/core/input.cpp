#include "platform/core/input.h"

#include "platform/core/world.h"

namespace eng {

void InputState::BeginFrame() {
    for (int i = 0; i < static_cast<int>(KeyCode::Count); ++i) {
        keysDown[i] = false;
        keysUp[i] = false;
    }
    for (const KeyEvent& e : queuedKeys) {
        int k = static_cast<int>(e.key);
        if (k <= 0 || k >= static_cast<int>(KeyCode::Count)) {
            continue;
        }
        if (e.down) {
            if (!keys[k]) {
                keysDown[k] = true;
            }
            keys[k] = true;
        } else {
            if (keys[k]) {
                keysUp[k] = true;
            }
            keys[k] = false;
        }
    }
    queuedKeys.clear();
    pointerEvents.clear();
    pointerEvents.swap(queuedPointers);
    for (const PointerEvent& e : pointerEvents) {
        pointerPosition = e.position;
        if (e.pointerId == 0) {
            pointerPressed = e.phase == PointerPhase::Down || (pointerPressed && e.phase == PointerPhase::Move);
        }
    }
    textInput.clear();
    textInput.swap(queuedText);
}

namespace {
InputState& S() {
    return World::Current().Input();
}
bool InRange(KeyCode k) {
    return static_cast<int>(k) > 0 && static_cast<int>(k) < static_cast<int>(KeyCode::Count);
}
} // namespace

bool Input::GetKey(KeyCode key) {
    return InRange(key) && S().keys[static_cast<int>(key)];
}
bool Input::GetKeyDown(KeyCode key) {
    return InRange(key) && S().keysDown[static_cast<int>(key)];
}
bool Input::GetKeyUp(KeyCode key) {
    return InRange(key) && S().keysUp[static_cast<int>(key)];
}
Vector2 Input::PointerPosition() {
    return S().pointerPosition;
}
bool Input::PointerPressed() {
    return S().pointerPressed;
}
const std::vector<PointerEvent>& Input::PointerEvents() {
    return S().pointerEvents;
}
Vector2 Input::ScreenSize() {
    return S().screenSize;
}
const std::string& Input::TextInput() {
    return S().textInput;
}

void Input::QueueKey(KeyCode key, bool down) {
    S().queuedKeys.push_back({key, down});
}
void Input::QueueKeyPress(KeyCode key) {
    QueueKey(key, true);
    QueueKey(key, false);
}
void Input::QueuePointer(PointerEvent e) {
    S().queuedPointers.push_back(e);
}
void Input::QueueText(const std::string& utf8) {
    S().queuedText += utf8;
}
void Input::SetScreenSize(Vector2 pixels, float dpiScale) {
    S().screenSize = pixels;
    S().dpiScale = dpiScale;
}

} // namespace eng
