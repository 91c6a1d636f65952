#pragma once
// The on-screen stick of the playing screen: a finger's drag on its touch area becomes a steering
// vector that is handed to the robot on every fixed step.
//
// Positions are canvas units (see platform/ui/rect_transform.h); base and stick are siblings in one
// parent, so their anchored positions share a frame. The stick's offset from the centre is
// `direction`; `Direction()` is that offset in units of the movement range and is deliberately not
// clamped, so a finger far past the range pushes the robot harder. The base may trail the finger
// (moveBase with snapsToFinger) so the finger never leaves the stick behind.
//
// A static switch gates all input: the playground turns it off on every state change and on again
// when play starts, the exit elevator turns it off when the robot enters. While it is off, touches
// change nothing.

#include <string>

#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"

namespace eng {
class CanvasCamera;
}

namespace Orra {

enum class JoystickShape { Circle = 0, Square = 1 };
enum class JoystickState { Up = 0, Down = 1, Hold = 2 };

// Stick deflections (in units of the range) up to this length leave the robot standing.
inline constexpr float kJoystickDeadZone = 0.2f;

struct JoystickSettings {
    float movementRange = 50;
    JoystickShape shape = JoystickShape::Circle;
    bool moveBase = true;
    bool snapsToFinger = true;
};

// Where one drag puts things, given the finger and the centre before the drag.
struct StickPlacement {
    eng::Vector2 stick;     // the stick's new position
    eng::Vector2 centre;    // the new centre (moves with the base)
    eng::Vector2 baseShift; // how far the base moved
    eng::Vector2 offset;    // the finger's offset from the old centre, before any base movement
};

// The geometry of a drag, without a scene. A finger on the centre gives a zero offset and no shift.
StickPlacement PlaceStick(const JoystickSettings& settings, eng::Vector2 finger, eng::Vector2 centre);

// Whether a fixed step moves the robot (else it stops it): the gate is on and the deflection
// (`direction` / range) is longer than the dead zone.
bool SteersRobot(eng::Vector2 deflection, bool inputActive);

// What the stick drives. The robot's object carries a component implementing it; without one the
// stick still tracks the finger but steers nothing.
class IStickSteered {
public:
    virtual ~IStickSteered() = default;
    // `direction` is the deflection in units of the range; longer than 1 past the range.
    virtual void Move(eng::Vector2 direction) = 0;
    virtual void StopMoving() = 0;
};

class ScreenJoystick : public Torvik::Base,
                       public eng::IPointerDownHandler,
                       public eng::IDragHandler,
                       public eng::IPointerUpHandler {
public:
    using Shape = JoystickShape;
    using State = JoystickState;

    // Authored by the playing screen's layout (its keys keep the layout's spelling).
    float movementRange = 50; // canvas units of full deflection
    Shape shape = Shape::Circle;
    bool hideOnRelease = false;
    bool moveBase = true;
    bool snapsToFinger = true;
    eng::Ref<eng::RectTransform> baseTransform;
    eng::Ref<eng::RectTransform> stickTransform;
    eng::Ref<eng::RectTransform> rectTransform; // the touch area; this object's rectangle when unset
    float upHieght = 0;                         // the touch area's height while released; its own when unset
    float downHieght = 0;                       // while pressed; unchanged when unset
    ENG_FIELDS(movementRange, shape, hideOnRelease, moveBase, snapsToFinger, baseTransform, stickTransform,
               rectTransform, upHieght, downHieght)

    // The input gate (off at start and between tests).
    static bool IsActive();
    static void SetIsActive(bool active);
    // The joystick of the current world: the live one, else one found among the scene objects, else
    // a new one on an object of its own.
    static ScreenJoystick& Instance();

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;

    void OnPointerDown(eng::PointerEventData& data) override { PointerDown(data); }
    void OnDrag(eng::PointerEventData& data) override { Drag(&data); }
    void OnPointerUp(eng::PointerEventData& data) override { PointerUp(&data); }

    void PointerDown(const eng::PointerEventData& data);
    // Null data (a drag the toolkit could not describe) only zeroes the direction.
    void Drag(const eng::PointerEventData* data);
    // Null data is a release from code (an advertisement closed over a held stick).
    void PointerUp(const eng::PointerEventData* data = nullptr);
    // Back to rest: zero direction, base and stick at their initial positions, state Up.
    void SetInactive();
    // Base and stick objects are active exactly when not hidden.
    void Hide(bool hidden);

    eng::Vector2 Direction() const;
    // There is a deflection and the gate is on.
    bool Changed() const;
    eng::Vector2 RawDirection() const { return direction_; }
    State CurrentState() const { return state_; }
    eng::Vector2 Centre() const { return centre_; }
    // Raised on each change of state (not on a repeated reset at rest).
    eng::Event<State>& OnStateChanged() { return onStateChanged_; }
    // The camera of the last touch; used when an event carries none. Null for overlay canvases.
    const eng::CanvasCamera* CurrentEventCamera() const;

    JoystickSettings Settings() const { return {movementRange, shape, moveBase, snapsToFinger}; }
    // Sets the visuals and the touch area and takes their current positions as the rest positions
    // (with hideOnRelease a released stick is hidden at once).
    void SetParts(eng::RectTransform* base, eng::RectTransform* stick, eng::RectTransform* area);

private:
    void TakeRestPositions();
    void SetAreaHeight(float height);
    // Moves `rect` so its pivot lies under the screen point; false when the point misses its plane.
    bool MoveUnder(eng::RectTransform* rect, eng::Vector2 screenPoint, const eng::CanvasCamera* camera);
    const eng::CanvasCamera* EventCamera(const eng::PointerEventData& data);
    void SetState(State state);

    State state_ = State::Up;
    eng::Vector2 direction_{0, 0};
    eng::Vector2 centre_{0, 0};
    eng::Vector2 initialStick_{0, 0};
    eng::Vector2 initialBase_{0, 0};
    eng::Ref<eng::Component> eventCamera_;
    eng::Event<State> onStateChanged_;
};

} // namespace Orra
