/*
 * Turns touches into a deflection and feeds it to the robot. Pointer events arrive through
 * PointerDown, Drag and PointerUp, which move the base and stick in canvas units and store the raw
 * finger offset in `direction_`; FixedUpdate reads it through Direction() and calls Move or
 * StopMoving. PlaceStick and SteersRobot hold the geometry and the dead-zone decision as plain
 * functions of their arguments. The gate and the cached instance are statics, cleared by the
 * registered reset. Rest positions must be taken before SetInactive can send the parts back to
 * them.
 */
#include "game/play/screen_joystick.h"

#include <cmath>

#include "game/config/play_info.h"
#include "game/play/player.h"
#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/event_system.h"

namespace Orra {

namespace {

bool gActive = false;
eng::Ref<ScreenJoystick> gInstance;

// The constant is there for its initializer, which registers the reset once at static
// initialisation; otherwise the gate and the instance would keep their values across a reset.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] {
        gActive = false;
        gInstance = nullptr;
    });
    return true;
}();

// The edge counts as inside. The square tests each axis alone: at a range of 50 the offset (45,
// 45) is inside it, yet outside the circle, since its length is about 63.6.
bool InsideRange(const JoystickSettings& s, eng::Vector2 d) {
    if (s.shape == JoystickShape::Square) {
        return std::fabs(d.x) <= s.movementRange && std::fabs(d.y) <= s.movementRange;
    }
    return d.Magnitude() <= s.movementRange;
}

float ClampAxis(float offset, float range) {
    return std::fabs(offset) > range ? std::copysign(range, offset) : offset;
}

} // namespace

StickPlacement PlaceStick(const JoystickSettings& settings, eng::Vector2 finger, eng::Vector2 centre) {
    const eng::Vector2 d = finger - centre;
    // Starts from the in-range result, the stick right under the finger and nothing else moved;
    // `offset` keeps the unclamped d in every branch.
    StickPlacement out{finger, centre, eng::Vector2::Zero(), d};
    if (InsideRange(settings, d)) {
        return out;
    }
    // Outside the range d is not zero (the range is not negative), so u is a true unit vector.
    const float length = d.Magnitude();
    const eng::Vector2 u = length > 0 ? d / length : eng::Vector2::Zero();
    // With a range of 50, centre (0, 0) and finger (80, 0), the base and centre follow by (30, 0)
    // and the stick stays at the finger. Without following, the stick stops at (50, 0) instead.
    // The offset is (80, 0) both ways, a deflection of 1.6.
    if (settings.moveBase && settings.snapsToFinger) {
        out.baseShift = u * (length - settings.movementRange);
        out.centre = centre + out.baseShift;
    } else if (settings.shape == JoystickShape::Square) {
        out.stick =
            centre + eng::Vector2{ClampAxis(d.x, settings.movementRange), ClampAxis(d.y, settings.movementRange)};
    } else {
        out.stick = centre + u * settings.movementRange;
    }
    return out;
}

bool SteersRobot(eng::Vector2 deflection, bool inputActive) {
    const bool changed = inputActive && (deflection.x != 0 || deflection.y != 0);
    return changed && deflection.Magnitude() > kJoystickDeadZone;
}

bool ScreenJoystick::IsActive() {
    return gActive;
}

void ScreenJoystick::SetIsActive(bool active) {
    gActive = active;
}

ScreenJoystick& ScreenJoystick::Instance() {
    if (ScreenJoystick* j = gInstance.Get(); j != nullptr && j->Alive()) {
        return *j;
    }
    eng::World& world = eng::World::Current();
    ScreenJoystick* found = world.FindObjectOfType<ScreenJoystick>(true);
    if (found == nullptr) {
        found = world.CreateObject("ScreenJoystick")->AddComponent<ScreenJoystick>();
    }
    gInstance = found;
    return *found;
}

void ScreenJoystick::Awake() {
    // The fallback comes first because TakeRestPositions reads the touch area's height.
    if (rectTransform.Get() == nullptr) {
        rectTransform = SceneObject().GetComponent<eng::RectTransform>();
    }
    TakeRestPositions();
    if (hideOnRelease) {
        Hide(true);
    }
}

void ScreenJoystick::OnEnable() {
    // One finger steers; a second finger must not take the stick over or release it.
    if (eng::EventSystem* events = eng::EventSystem::Current()) {
        events->SetMultiTouchEnabled(false);
    }
}

void ScreenJoystick::SetParts(eng::RectTransform* base, eng::RectTransform* stick, eng::RectTransform* area) {
    baseTransform = base;
    stickTransform = stick;
    rectTransform = area;
    TakeRestPositions();
    if (hideOnRelease) {
        Hide(state_ == State::Up);
    }
}

void ScreenJoystick::TakeRestPositions() {
    // An authored or already taken height is kept, so a later SetParts with another area does not
    // replace it.
    if (eng::RectTransform* area = rectTransform.Get(); area != nullptr && upHieght <= 0) {
        upHieght = area->Rect().height;
    }
    if (eng::RectTransform* stick = stickTransform.Get()) {
        initialStick_ = stick->AnchoredPosition();
    }
    centre_ = initialStick_;
    if (eng::RectTransform* base = baseTransform.Get()) {
        initialBase_ = base->AnchoredPosition();
    }
}

// Steering comes before the release poll, so a step that finds the finger lifted during a drag
// still passes on the last direction, and the next step stops the robot.
void ScreenJoystick::FixedUpdate() {
    Player* robot = PlayInfo::PlayerObject().Get();
    if (robot == nullptr || !robot->Alive()) {
        return;
    }
    if (auto* steered = robot->SceneObject().GetComponent<IStickSteered>()) {
        if (SteersRobot(Direction(), IsActive())) {
            steered->Move(Direction());
        } else {
            steered->StopMoving();
        }
    }
    // Polled, so a finger lifted outside the touch area (whose up the area never sees) still lets go.
    if (!eng::Input::PointerPressed()) {
        // SetInactive ignores the gate, so a stick held while input is switched off still returns
        // to rest.
        SetInactive();
    }
}

void ScreenJoystick::PointerDown(const eng::PointerEventData& data) {
    eng::Log::Info("[ScreenJoystick] OnPointerDown");
    if (!IsActive()) {
        return;
    }
    SetAreaHeight(downHieght);
    direction_ = eng::Vector2::Zero();
    // Snapping makes the touch point the new centre, so the press itself has no deflection;
    // otherwise Drag measures from the resting centre and the press alone can steer. Drag may
    // raise Hold on the way, but the press ends in Down.
    if (snapsToFinger) {
        const eng::CanvasCamera* camera = EventCamera(data);
        MoveUnder(baseTransform.Get(), data.position, camera);
        MoveUnder(stickTransform.Get(), data.position, camera);
        if (eng::RectTransform* stick = stickTransform.Get()) {
            centre_ = stick->AnchoredPosition();
        }
    } else {
        Drag(&data);
    }
    if (hideOnRelease) {
        Hide(false);
    }
    SetState(State::Down);
}

void ScreenJoystick::Drag(const eng::PointerEventData* data) {
    if (!IsActive()) {
        return;
    }
    if (data == nullptr) {
        direction_ = eng::Vector2::Zero();
        return;
    }
    eng::RectTransform* stick = stickTransform.Get();
    // The stick is first put under the finger, so its anchored position is the finger in the frame
    // PlaceStick needs. If the point cannot be mapped, the previous direction stays.
    if (stick == nullptr || !MoveUnder(stick, data->position, EventCamera(*data))) {
        return;
    }
    const StickPlacement placed = PlaceStick(Settings(), stick->AnchoredPosition(), centre_);
    stick->SetAnchoredPosition(placed.stick);
    if (eng::RectTransform* base = baseTransform.Get()) {
        base->SetAnchoredPosition(base->AnchoredPosition() + placed.baseShift);
    }
    centre_ = placed.centre;
    direction_ = placed.offset;
    if (state_ != State::Hold) {
        SetState(State::Hold);
    }
}

void ScreenJoystick::PointerUp(const eng::PointerEventData* /*data*/) {
    if (!IsActive()) {
        return;
    }
    SetAreaHeight(upHieght);
    SetInactive();
}

void ScreenJoystick::SetInactive() {
    direction_ = eng::Vector2::Zero();
    if (eng::RectTransform* base = baseTransform.Get()) {
        base->SetAnchoredPosition(initialBase_);
    }
    if (eng::RectTransform* stick = stickTransform.Get()) {
        stick->SetAnchoredPosition(initialStick_);
    }
    centre_ = initialStick_;
    if (hideOnRelease) {
        Hide(true);
    }
    // The fixed step resets an untouched stick every step; only a real change is news.
    if (state_ != State::Up) {
        // Raised last, so listeners already find the direction zero and the parts at rest.
        SetState(State::Up);
    }
}

void ScreenJoystick::Hide(bool hidden) {
    for (eng::RectTransform* part : {baseTransform.Get(), stickTransform.Get()}) {
        if (part != nullptr) {
            part->SceneObject().SetActive(!hidden);
        }
    }
}

eng::Vector2 ScreenJoystick::Direction() const {
    // A range of 0 or less gives no deflection instead of a division by zero.
    return movementRange > 0 ? direction_ / movementRange : eng::Vector2::Zero();
}

bool ScreenJoystick::Changed() const {
    return IsActive() && (direction_.x != 0 || direction_.y != 0);
}

const eng::CanvasCamera* ScreenJoystick::CurrentEventCamera() const {
    return dynamic_cast<const eng::CanvasCamera*>(eventCamera_.Get());
}

const eng::CanvasCamera* ScreenJoystick::EventCamera(const eng::PointerEventData& data) {
    if (data.pressEventCamera == nullptr) {
        return CurrentEventCamera();
    }
    // Kept as a weak reference: the event's pointer is only valid while it is delivered.
    if (const auto* component = dynamic_cast<const eng::Component*>(data.pressEventCamera)) {
        eventCamera_ = const_cast<eng::Component*>(component);
    }
    return data.pressEventCamera;
}

void ScreenJoystick::SetAreaHeight(float height) {
    if (eng::RectTransform* area = rectTransform.Get(); area != nullptr && height > 0) {
        area->SetSizeWithCurrentAnchors(eng::RectAxis::Vertical, height);
    }
}

bool ScreenJoystick::MoveUnder(eng::RectTransform* rect, eng::Vector2 screenPoint, const eng::CanvasCamera* camera) {
    eng::Vector2 local;
    if (rect == nullptr || !rect->ScreenPointToLocalPointInRectangle(screenPoint, camera, local)) {
        return false;
    }
    // The local point is measured from the pivot in the element's own (unrotated) units.
    const eng::Vector3 scale = rect->SceneObject().Transform().LocalScale();
    // Scaling turns the local point into the parent's units: at scale 2, a local (10, -5) moves an
    // element from (100, 40) to (120, 30).
    rect->SetAnchoredPosition(rect->AnchoredPosition() + eng::Vector2::Scale(local, {scale.x, scale.y}));
    return true;
}

void ScreenJoystick::SetState(State state) {
    // Stored before the event, so a listener that asks CurrentState() gets the new value. Equal
    // states are raised too; callers that want silence check first.
    state_ = state;
    onStateChanged_.Invoke(state);
}

} // namespace Orra
