// The touch joystick: the drag geometry on its own, the dead zone, and the component fed by scripted
// pointer input on a headless canvas.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/play_info.h"
#include "game/play/player.h"
#include "game/play/screen_joystick.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace Orra::testing {
namespace {

using eng::PointerPhase;
using eng::Vector2;

// An absolute tolerance for each axis, used both for positions in canvas units and for directions
// in units of the range.
constexpr float kEps = 1e-4f;

void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// One drag from centre to finger with a range of 50. The stick and newCentre fields are the
// expected results; the expected shift of the base is derived from newCentre - centre.
struct PlacementCase {
    std::string name;
    JoystickShape shape;
    bool moveBase;
    // Also a condition for a trailing base: with this off, moveBase has no effect and the stick is
    // clamped as if the base were fixed.
    bool snapsToFinger;
    Vector2 centre;
    Vector2 finger;
    Vector2 stick;
    Vector2 newCentre;
};

TEST(StickGeometry, PlacesTheStickForEachShapeAndFlag) {
    using S = JoystickShape;
    // The square clamps each axis by itself: finger (180, 110) is (80, 10) from (100, 100), which
    // becomes (50, 10) and puts the stick at (150, 110). The circle scales the whole vector: (60,
    // 80) is 100 long, so it is halved to (30, 40). With a trailing base the excess goes to the
    // centre instead: from (10, 10) to (70, 90) is again 100 long, so the centre moves by (30, 40)
    // to (40, 50) and the stick stays on the finger.
    const std::vector<PlacementCase> cases = {
        {"square, fixed base: the long axis is clamped", S::Square, false, true, {0, 0}, {80, 10}, {50, 10}, {0, 0}},
        {"square, base cannot trail without snapping", S::Square, true, false, {0, 0}, {80, 10}, {50, 10}, {0, 0}},
        {"square corner: both axes clamped", S::Square, false, true, {0, 0}, {60, -70}, {50, -50}, {0, 0}},
        {"square away from the origin", S::Square, false, true, {100, 100}, {180, 110}, {150, 110}, {100, 100}},
        {"square diagonal inside the square but past the radius",
         S::Square,
         false,
         true,
         {0, 0},
         {45, 45},
         {45, 45},
         {0, 0}},
        {"circle inside", S::Circle, false, true, {0, 0}, {20, -30}, {20, -30}, {0, 0}},
        {"circle on the rim is inside", S::Circle, true, true, {0, 0}, {30, 40}, {30, 40}, {0, 0}},
        {"circle, fixed base: onto the rim", S::Circle, false, true, {0, 0}, {60, 80}, {30, 40}, {0, 0}},
        {"circle, base trails the finger", S::Circle, true, true, {10, 10}, {70, 90}, {70, 90}, {40, 50}},
        {"square, base trails the finger", S::Square, true, true, {0, 0}, {0, -80}, {0, -80}, {0, -30}},
        {"finger on the centre", S::Circle, true, true, {5, 5}, {5, 5}, {5, 5}, {5, 5}},
    };
    for (const PlacementCase& c : cases) {
        const JoystickSettings settings{50, c.shape, c.moveBase, c.snapsToFinger};
        const StickPlacement p = PlaceStick(settings, c.finger, c.centre);
        ExpectNear(p.stick, c.stick, c.name + ": stick");
        ExpectNear(p.centre, c.newCentre, c.name + ": centre");
        ExpectNear(p.baseShift, c.newCentre - c.centre, c.name + ": the base moves with the centre");
        // For the trailing circle this is (60, 80), the full drag, and not the (30, 40) left once
        // the centre has moved.
        ExpectNear(p.offset, c.finger - c.centre, c.name + ": offset before the base moved");
        // Matters for the finger on the centre: the offset has length 0 there, and normalising it
        // by division would give NaN.
        EXPECT_TRUE(std::isfinite(p.stick.x) && std::isfinite(p.stick.y)) << c.name;
    }
}

// The offset is taken from the centre before it moves, so a drag of 120 over a range of 50 gives
// 120 / 50 = 2.4, although the base follows by 70 and the stick ends only 50 from the new centre.
// Code that uses the deflection must therefore accept lengths above 1.
TEST(StickGeometry, TrailingBaseLeavesADeflectionLongerThanTheRange) {
    const JoystickSettings settings{50, JoystickShape::Circle, true, true};
    const StickPlacement p = PlaceStick(settings, {0, 120}, {0, 0});
    EXPECT_NEAR(p.baseShift.Magnitude(), 120 - 50, kEps);
    EXPECT_NEAR((p.offset / settings.movementRange).Magnitude(), 2.4f, kEps);
    EXPECT_NEAR((p.stick - p.centre).Magnitude(), 50, kEps) << "the finger stays on the rim of the moved base";
}

// The dead zone is measured on the length, not on each axis: (0.15, -0.15) is about 0.212 long and
// steers. The comparison is strict, so a length of exactly 0.2 does not. With the gate off even a
// full deflection does nothing.
TEST(StickGeometry, DeadZoneAndGate) {
    struct Case {
        const char* name;
        Vector2 deflection;
        bool active;
        bool moves;
    };
    const Case cases[] = {
        {"0.15 of the range", {0.15f, 0}, true, false},
        {"exactly the dead zone", {0, -0.2f}, true, false},
        {"past the dead zone", {0.3f, 0}, true, true},
        {"diagonal: each axis inside, the length past", {0.15f, -0.15f}, true, true},
        {"past the range", {1.6f, 0.2f}, true, true},
        {"gate off", {1, 0}, false, false},
        {"at rest", {0, 0}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SteersRobot(c.deflection, c.active), c.moves) << c.name;
    }
}

// Records what the stick asks of the robot.
class SteerRecorder : public eng::Component, public IStickSteered {
public:
    // Keeps the directions in call order, so a test can read the latest push from the back and can
    // tell from an empty list that no push came.
    void Move(Vector2 direction) override { moves.push_back(direction); }
    void StopMoving() override { ++stops; }
    std::vector<Vector2> moves;
    int stops = 0;
};

// A joystick whose touch area covers the lower left of a 1080 x 1920 overlay canvas, with base and
// stick resting at (100, 100) in the area.
class Joystick : public eng::testing::UiTest {
protected:
    Joystick() {
        // The gate is static and outlives a test, and one test below turns it off. Turning it on
        // here keeps the tests independent of their order.
        ScreenJoystick::SetIsActive(true);
        eng::Image* area = MakeBox("Area", MakeCanvas(), {0, 0, 540, 600});
        area_ = area->SceneObject().GetComponent<eng::RectTransform>();
        base_ = Rect(MakeBox("Base", area, {100, 100, 80, 80}));
        stick_ = Rect(MakeBox("Stick", area, {100, 100, 40, 40}));
        joystick_ = area->SceneObject().AddComponent<ScreenJoystick>();
        // The area is this high while released and downHieght high while pressed. It matches the
        // 600 the area was made with, so a change to 900 can only come from a press.
        joystick_->upHieght = 600;
        joystick_->downHieght = 900;
        joystick_->SetParts(base_, stick_, area_);
        // Subscribed after SetParts, so states_ starts empty and holds only what the test itself
        // causes. The callback captures this and needs the fixture to be alive whenever the
        // joystick reports.
        joystick_->OnStateChanged().SubscribeForever([this](JoystickState s) { states_.push_back(s); });
    }
    static eng::RectTransform* Rect(eng::Component* c) { return c->SceneObject().GetComponent<eng::RectTransform>(); }
    // PlayerObject() is shared between tests, and AddRobot points it at an object of this test's
    // world. Clearing it keeps the next test from starting with that pointer.
    ~Joystick() override { PlayInfo::PlayerObject() = nullptr; }

    // Takes effect on later pointer events, without another SetParts. The range is left as the
    // component has it, 50, and the expected numbers below rely on that.
    void Configure(JoystickShape shape, bool moveBase) {
        joystick_->shape = shape;
        joystick_->moveBase = moveBase;
    }
    // PlayerObject() takes a Player, so the object carries one beside the recorder. The recorder
    // is returned because it receives the calls.
    SteerRecorder* AddRobot() {
        eng::SceneObject* robot = World().CreateObject("Robot");
        // Ahead of the robot, which steers too: the joystick drives the first one it finds.
        SteerRecorder* recorder = robot->AddComponent<SteerRecorder>();
        PlayInfo::PlayerObject() = robot->AddComponent<Player>();
        return recorder;
    }
    // Fixed steps of 0.02 s: a 1/60 s frame may run none, two frames run at least one.
    void FixedStep() { Step(2); }

    eng::RectTransform* base_ = nullptr;
    eng::RectTransform* stick_ = nullptr;
    eng::RectTransform* area_ = nullptr;
    ScreenJoystick* joystick_ = nullptr;
    // The reported state changes, oldest first.
    std::vector<JoystickState> states_;
};

TEST_F(Joystick, PressDragAndReleaseMoveTheStickAndReportState) {
    Configure(JoystickShape::Square, false);
    // Pointer only queues the event; the Step after it delivers it. The area starts at the
    // canvas's lower left corner, so pointer positions and anchored positions have the same
    // numbers here.
    Pointer(PointerPhase::Down, {300, 300});
    Step();
    ExpectNear(stick_->AnchoredPosition(), {300, 300}, "the stick snaps under the finger");
    ExpectNear(base_->AnchoredPosition(), {300, 300}, "so does the base");
    EXPECT_FLOAT_EQ(area_->Rect().height, 900) << "the pressed touch area";
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Down);

    // The finger is (80, 10) from the press point. The stick is clamped to (50, 10), giving (350,
    // 310), while the direction keeps the whole drag: 80 / 50 = 1.6 and 10 / 50 = 0.2.
    Pointer(PointerPhase::Move, {380, 310});
    Step();
    ExpectNear(stick_->AnchoredPosition(), {350, 310}, "clamped on the long axis");
    ExpectNear(joystick_->Direction(), {1.6f, 0.2f}, "the unclamped deflection");
    EXPECT_TRUE(joystick_->Changed());
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Hold);

    // Both events are delivered in one Step, in order. The drag finds the state already at Hold
    // and reports nothing, and the release then puts everything back.
    Pointer(PointerPhase::Move, {390, 300});
    Pointer(PointerPhase::Up, {390, 300});
    Step();
    ExpectNear(stick_->AnchoredPosition(), {100, 100}, "back at rest");
    ExpectNear(base_->AnchoredPosition(), {100, 100}, "back at rest");
    ExpectNear(joystick_->Direction(), {0, 0}, "released");
    EXPECT_FLOAT_EQ(area_->Rect().height, 600);
    EXPECT_EQ(states_, (std::vector<JoystickState>{JoystickState::Down, JoystickState::Hold, JoystickState::Up}))
        << "one event per change, none for the second drag";
}

TEST_F(Joystick, BaseTrailsAFingerPastTheRange) {
    Configure(JoystickShape::Circle, true);
    Pointer(PointerPhase::Down, {300, 300});
    Step();
    // The drag is 120 long, 70 more than the range, so the base goes from 300 to 370 while the
    // direction is 120 / 50 = 2.4.
    Pointer(PointerPhase::Move, {300, 420});
    Step();
    ExpectNear(stick_->AnchoredPosition(), {300, 420}, "the stick stays under the finger");
    ExpectNear(base_->AnchoredPosition(), {300, 370}, "the base moved by the excess over the range");
    ExpectNear(joystick_->Direction(), {0, 2.4f}, "longer than 1");
    // The centre is now at 370, so 60 / 50 = 1.2. Had it stayed at 300 the result would be 2.6.
    Pointer(PointerPhase::Move, {300, 430});
    Step();
    ExpectNear(joystick_->Direction(), {0, 1.2f}, "measured from the moved centre");
}

TEST_F(Joystick, TouchesChangeNothingWhileTheGateIsOff) {
    // Turns off what the constructor turned on, before the first press. The press must not even
    // enlarge the area, as the height of 600 at the end shows.
    ScreenJoystick::SetIsActive(false);
    Pointer(PointerPhase::Down, {300, 300});
    Step();
    Pointer(PointerPhase::Move, {400, 300});
    Step();
    ExpectNear(stick_->AnchoredPosition(), {100, 100}, "the stick stays");
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Up);
    EXPECT_FALSE(joystick_->Changed());
    Pointer(PointerPhase::Up, {400, 300});
    Step();
    EXPECT_TRUE(states_.empty());
    EXPECT_FLOAT_EQ(area_->Rect().height, 600);
}

TEST_F(Joystick, FixedStepSteersTheRobotOutsideTheDeadZone) {
    SteerRecorder* robot = AddRobot();
    Configure(JoystickShape::Circle, false);
    Pointer(PointerPhase::Down, {300, 300});
    Step();
    // A move of 7.5 alone could stay under the threshold and never become a drag. Both moves share
    // one Step, so no fixed step runs between them and the recorder never sees the 0.8 push of the
    // first.
    Pointer(PointerPhase::Move, {340, 300}); // past the drag threshold first
    Pointer(PointerPhase::Move, {300 + 0.15f * 50, 300});
    Step();
    ExpectNear(joystick_->Direction(), {0.15f, 0}, "inside the dead zone");
    // Earlier frames may already have run a fixed step and counted a stop. From zero, the count
    // shows that a stick held inside the dead zone actively calls StopMoving.
    robot->stops = 0;
    FixedStep();
    EXPECT_TRUE(robot->moves.empty());
    EXPECT_GT(robot->stops, 0);

    // 40 of 50 upwards is 0.8, well past the dead zone.
    Pointer(PointerPhase::Move, {300, 340});
    Step();
    FixedStep();
    ASSERT_FALSE(robot->moves.empty());
    ExpectNear(robot->moves.back(), {0, 0.8f}, "the deflection in units of the range");
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Hold) << "still held";
}

// No recorder on the object this time, so the first steerable component the joystick finds is the
// Player itself.
TEST_F(Joystick, TheRobotItselfIsWhatTheStickSteers) {
    eng::SceneObject* object = World().CreateObject("Robot");
    Player* robot = object->AddComponent<Player>();
    PlayInfo::PlayerObject() = robot;
    Configure(JoystickShape::Circle, false);
    Pointer(PointerPhase::Down, {300, 300});
    Step();
    Pointer(PointerPhase::Move, {340, 300});
    Step();
    FixedStep();
    EXPECT_GT(robot->MovePower(), 0.5f);
    EXPECT_GT(object->Transform().Forward().x, 0) << "turning toward a push to the right";
}

TEST_F(Joystick, ReleasedPrimaryPointerResetsOnTheNextFixedStepOnce) {
    AddRobot();
    // A press the touch area saw, whose release it never sees (the pointer is not held any more).
    eng::PointerEventData press;
    press.position = {300, 300};
    // Called directly, not through the event queue, so the input system holds no pointer. The
    // fixed step sees a stick in Hold with the primary pointer up and resets it.
    joystick_->PointerDown(press);
    press.position = {330, 300};
    joystick_->Drag(&press);
    ASSERT_EQ(joystick_->CurrentState(), JoystickState::Hold);
    FixedStep();
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Up);
    ExpectNear(stick_->AnchoredPosition(), {100, 100}, "reset");
    // The state is already Up, so this reset must not report again; otherwise listeners would get
    // an Up on each physics step.
    FixedStep();
    EXPECT_EQ(states_, (std::vector<JoystickState>{JoystickState::Down, JoystickState::Hold, JoystickState::Up}))
        << "an untouched stick is not reported again on every step";
}

TEST_F(Joystick, SecondFingerIsIgnored) {
    EXPECT_FALSE(Events().MultiTouchEnabled());
    Pointer(PointerPhase::Down, {300, 300});
    Step();
    // A whole press, drag and release by pointer 1 while pointer 0 is still down. Had any of it
    // got through, the state would be Hold or Up and no longer Down.
    Pointer(PointerPhase::Down, {200, 200}, 1);
    Pointer(PointerPhase::Move, {260, 200}, 1);
    Pointer(PointerPhase::Up, {260, 200}, 1);
    Step();
    ExpectNear(stick_->AnchoredPosition(), {300, 300}, "the first finger keeps the stick");
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Down);
}

TEST_F(Joystick, HiddenWhileReleasedAndReleasedFromCode) {
    joystick_->hideOnRelease = true;
    // The constructor called SetParts before hideOnRelease was set. Calling it again applies the
    // flag to the released stick at once.
    joystick_->SetParts(base_, stick_, area_);
    EXPECT_FALSE(stick_->SceneObject().ActiveSelf());
    Pointer(PointerPhase::Down, {300, 300});
    Step();
    EXPECT_TRUE(stick_->SceneObject().ActiveSelf());
    EXPECT_TRUE(base_->SceneObject().ActiveSelf());
    Pointer(PointerPhase::Move, {330, 300});
    Step();
    // Drag accepts null: the direction becomes zero, but the state stays Hold, so a separate
    // PointerUp is needed to release the stick.
    joystick_->Drag(nullptr);
    ExpectNear(joystick_->Direction(), {0, 0}, "a drag without data only zeroes the direction");
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Hold);
    // Releases from code while the scripted pointer is still down; the base is hidden just as
    // after a real release.
    joystick_->PointerUp();
    EXPECT_EQ(joystick_->CurrentState(), JoystickState::Up);
    EXPECT_FALSE(base_->SceneObject().ActiveSelf());
}

TEST_F(Joystick, InstanceIsTheSceneJoystickElseANewOne) {
    EXPECT_EQ(&ScreenJoystick::Instance(), joystick_) << "found among the scene objects";
    World().Destroy(&joystick_->SceneObject());
    // Lets the destruction take effect before the next lookup. Instance() must then make a new
    // joystick and not return the one it found earlier.
    Step();
    ScreenJoystick& created = ScreenJoystick::Instance();
    EXPECT_NE(&created, joystick_);
    EXPECT_EQ(created.SceneObject().Name(), "ScreenJoystick");
    EXPECT_EQ(&ScreenJoystick::Instance(), &created) << "kept";
}

// Does not derive from Joystick, whose constructor would add an overlay canvas and a second
// joystick.
class JoystickOnWorldCanvas : public eng::testing::UiTest {};

TEST_F(JoystickOnWorldCanvas, EventsWithoutACameraReuseTheLastTouchsCamera) {
    ScreenJoystick::SetIsActive(true);
    auto* camera = World().CreateObject("camera")->AddComponent<eng::testing::FakeCamera>();
    camera->Transform().SetPosition({0, 0, -10});
    eng::Canvas* canvas = MakeCanvas("world");
    canvas->SetRenderMode(eng::RenderMode::WorldSpace);
    canvas->SetWorldCamera(camera);
    canvas->Transform().SetPosition({1, 2, 5});
    // Shrinks the 200 x 100 canvas to 2 x 1 world units. Centred on (1, 2), its bottom left corner
    // is at (0, 1.5) in the world.
    canvas->Transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    canvas->SceneObject().GetComponent<eng::RectTransform>()->SetSizeDelta({200, 100});
    // One canvas unit is one pixel; the canvas's bottom left is at pixel (540, 1110).
    eng::Image* area = MakeBox("Area", canvas, {0, 0, 200, 100});
    eng::Image* stick = MakeBox("Stick", area, {100, 50, 10, 10});
    Step();
    auto* joystick = area->SceneObject().AddComponent<ScreenJoystick>();
    eng::RectTransform* stickRect = stick->SceneObject().GetComponent<eng::RectTransform>();
    // Base and area may be null: the stick is then placed alone, and no touch area is resized.
    joystick->SetParts(nullptr, stickRect, nullptr);

    eng::PointerEventData data;
    // Relative to the canvas's corner at (540, 1110) this is (120, 60), the position expected for
    // the stick.
    data.position = {660, 1170};
    data.pressEventCamera = camera;
    joystick->PointerDown(data);
    ExpectNear(stickRect->AnchoredPosition(), {120, 60}, "placed through the event's camera");
    EXPECT_EQ(joystick->CurrentEventCamera(), camera);
    data.position = {690, 1170};
    // The press stored its camera. Without it this event could not be turned into a position on a
    // world space canvas.
    data.pressEventCamera = nullptr;
    joystick->Drag(&data);
    ExpectNear(stickRect->AnchoredPosition(), {150, 60}, "placed through the remembered camera");
    // 30 units from the press point over the range of 50.
    ExpectNear(joystick->Direction(), {0.6f, 0}, "");
}

} // namespace
} // namespace Orra::testing
