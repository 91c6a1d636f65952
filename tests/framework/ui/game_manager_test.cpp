#include "framework/ui/game_manager.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using Torvik::GameManager;
using Torvik::GameState;

std::vector<std::string> History() {
    std::vector<std::string> names;
    for (const auto& t : GameManager::TypeStack()) {
        names.push_back(t.name);
    }
    return names;
}

// Records the screens an event receives for as long as it lives.
struct EventLog {
    explicit EventLog(eng::Event<GameState*>& event)
        : token(event.Subscribe([this](GameState* s) { screens.push_back(s); })) {}
    std::vector<GameState*> screens;
    eng::Subscription token;
};

using GameManagerHistory = UiTest;

TEST_F(GameManagerHistory, BackFromTheSecondStateRebuildsTheFirstAsANewObject) {
    State_A* firstA = GameManager::OpenState<State_A>(true);
    ASSERT_NE(firstA, nullptr);
    const eng::Ref<State_A> firstRef(firstA);
    State_B* b = GameManager::OpenState<State_B>(false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(History(), (std::vector<std::string>{"State_B", "State_A"}));
    Step();
    EXPECT_FALSE(firstRef) << "the first A went when B opened";

    EventLog backs(GameManager::OnBackButton());
    const eng::Ref<State_B> bRef(b);
    GameManager::Back(b);

    GameState* rebuilt = GameManager::CurrentState();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(dynamic_cast<State_A*>(rebuilt), nullptr);
    EXPECT_NE(eng::Ref<GameState>(rebuilt).Id(), firstRef.Id()) << "a new object, not the old one revived";
    EXPECT_EQ(rebuilt->SceneObject().Name(), "State_A");
    EXPECT_EQ(backs.screens, std::vector<GameState*>{rebuilt});
    EXPECT_EQ(History(), std::vector<std::string>{"State_A"});
    EXPECT_EQ(b->preCloseCalls, 1);
    Step();
    EXPECT_FALSE(bRef);
}

TEST_F(GameManagerHistory, OpeningTheTopTypeAgainKeepsOneEntryAndDestroysTheOldScreenAfterItsUnscaledDelay) {
    WriteScreen("State_A", 0.5f);
    State_A* first = GameManager::OpenState<State_A>(false);
    ASSERT_NE(first, nullptr);
    const eng::Ref<State_A> firstRef(first);
    eng::Time::SetTimeScale(0); // paused: the old screen must still go
    State_A* second = GameManager::OpenState<State_A>(false);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(History(), std::vector<std::string>{"State_A"});
    EXPECT_EQ(first->preCloseCalls, 1);

    RunFor(0.4);
    ASSERT_TRUE(firstRef) << "destroyed before its PreClose delay";
    EXPECT_EQ(firstRef->preCloseCalls, 1);
    RunFor(0.2);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(GameManager::CurrentState(), second);
}

TEST_F(GameManagerHistory, BackWithOneStateClosesNothingButRaisesTheEvent) {
    State_A* a = GameManager::OpenState<State_A>(true);
    EventLog backs(GameManager::OnBackButton());
    GameManager::Back(a);
    Step();
    EXPECT_EQ(GameManager::CurrentState(), a);
    EXPECT_EQ(a->preCloseCalls, 0);
    EXPECT_EQ(backs.screens, std::vector<GameState*>{a});
}

TEST_F(GameManagerHistory, BackOnAScreenTheManagerDoesNotKnowIsIgnored) {
    WriteScreen("State_A", 1.0f);
    State_A* closing = GameManager::OpenState<State_A>(true);
    GameManager::OpenState<State_B>(false);
    EventLog backs(GameManager::OnBackButton());
    Step();
    ASSERT_NE(eng::Ref<State_A>(closing).Get(), nullptr) << "still hiding";
    GameManager::Back(closing);
    GameManager::Back(nullptr);
    EXPECT_TRUE(backs.screens.empty());
    EXPECT_EQ(History(), (std::vector<std::string>{"State_B", "State_A"}));
}

TEST_F(GameManagerHistory, IsEmptyOnlyWithoutStatesPopupsAndHistory) {
    EXPECT_TRUE(GameManager::IsEmpty());
    GameManager::OpenPopup<Popup_A>();
    EXPECT_FALSE(GameManager::IsEmpty());
    GameManager::ClosePopup(true);
    EXPECT_TRUE(GameManager::IsEmpty());
    GameManager::OpenState<State_A>(false);
    EXPECT_FALSE(GameManager::IsEmpty());
}

using GameManagerPopups = UiTest;

TEST_F(GameManagerPopups, TheBackKeyWithTwoPopupsRunsOnlyTheTopOnesBack) {
    WriteScreen("Popup_A", 5); // closed popups linger, so their counters stay readable
    WriteScreen("Popup_B", 5);
    State_A* state = GameManager::OpenState<State_A>(true);
    Popup_A* bottom = GameManager::OpenPopup<Popup_A>();
    Popup_B* top = GameManager::OpenPopup<Popup_B>();
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(GameManager::CurrentPopup(), top);

    // An ordinary late update runs after the manager's: it already sees the popup closed.
    struct LateWatcher : eng::Behaviour {
        bool sawTopClosed = false;
        eng::Ref<GameState> watched;
        void LateUpdate() override {
            sawTopClosed = eng::Input::BackKeyDown() && GameManager::CurrentPopup() != watched.Get();
        }
    };
    // Created before the manager, so only the execution order can put the manager first.
    World().Destroy(World().FindObject("Game"));
    auto* watcher = World().CreateObject("Watcher")->AddComponent<LateWatcher>();
    watcher->watched = top;
    World().CreateObject("Game")->AddComponent<Torvik::GameManager>();
    Step();

    PressBack();
    EXPECT_EQ(top->backCalls, 1);
    EXPECT_EQ(bottom->backCalls, 0);
    EXPECT_EQ(state->backCalls, 0);
    EXPECT_EQ(GameManager::StateStack(), std::vector<GameState*>{bottom});
    EXPECT_TRUE(watcher->sawTopClosed);

    PressBack();
    PressBack();
    EXPECT_EQ(bottom->backCalls, 1);
    EXPECT_EQ(state->backCalls, 1) << "with no popup left the key goes to the state";
}

TEST_F(GameManagerPopups, ClosePopupCountsWhatStaysOpen) {
    EXPECT_EQ(GameManager::ClosePopup(false), 0);
    EXPECT_EQ(GameManager::ClosePopup(true), 0);
    Popup_A* a = GameManager::OpenPopup<Popup_A>();
    Popup_B* b = GameManager::OpenPopup<Popup_B>();
    Popup_C* c = GameManager::OpenPopup<Popup_C>();
    EXPECT_EQ(GameManager::ClosePopup(false), 2);
    EXPECT_EQ(c->preCloseCalls, 1);
    EXPECT_EQ(GameManager::StateStack(), (std::vector<GameState*>{b, a}));
    EXPECT_EQ(GameManager::ClosePopup(true), 0);
    EXPECT_EQ(a->preCloseCalls, 1);
    EXPECT_EQ(b->preCloseCalls, 1);
    EXPECT_EQ(c->preCloseCalls, 1);
    EXPECT_EQ(GameManager::CurrentPopup(), nullptr);
}

TEST_F(GameManagerPopups, AClosedPopupHidesInPlaceButTakesNoMoreHits) {
    WriteScreen("Popup_A", 5);
    Popup_A* popup = GameManager::OpenPopup<Popup_A>();
    ASSERT_NE(popup, nullptr);
    eng::SceneObject* blocker = World().CreateObject("Hit Blocker", &popup->SceneObject().Transform());
    EXPECT_TRUE(eng::CanvasGroup::BlocksRaycasts(*blocker));
    const eng::Ref<Popup_A> lingering = popup;
    EXPECT_TRUE(GameManager::ClosePopup(popup));
    Step();
    ASSERT_TRUE(lingering.Alive()) << "still hiding";
    EXPECT_FALSE(eng::CanvasGroup::BlocksRaycasts(*blocker)) << "taps reach what lies beneath";
    EXPECT_FALSE(eng::CanvasGroup::IsInteractable(*blocker));
}

TEST_F(GameManagerPopups, ClosingFromTheMiddleKeepsTheTopOnTop) {
    Popup_A* a = GameManager::OpenPopup<Popup_A>();
    Popup_B* b = GameManager::OpenPopup<Popup_B>();
    Popup_C* c = GameManager::OpenPopup<Popup_C>();
    EXPECT_TRUE(GameManager::ClosePopup(b));
    EXPECT_FALSE(GameManager::ClosePopup(b)) << "no longer open";
    EXPECT_EQ(b->preCloseCalls, 1);
    EXPECT_EQ(GameManager::StateStack(), (std::vector<GameState*>{c, a}));
    EXPECT_EQ(GameManager::CurrentPopup(), c);
}

TEST_F(GameManagerPopups, PopupsDestroyedBehindTheManagersBackLeaveTheStack) {
    Popup_A* a = GameManager::OpenPopup<Popup_A>();
    Popup_B* b = GameManager::OpenPopup<Popup_B>();
    World().Destroy(&b->SceneObject());
    Step();
    EXPECT_EQ(GameManager::CurrentPopup(), a);
    EXPECT_EQ(GameManager::ClosePopup(true), 0);
}

TEST_F(GameManagerPopups, APopupFromATemplateAtHandIsOpenedLikeOneByName) {
    auto popupTemplate = eng::Resources::Load<eng::Template>("States/Popup_B");
    ASSERT_NE(popupTemplate, nullptr);
    EXPECT_EQ(GameManager::OpenPopup<Popup_B>(nullptr), nullptr);
    EXPECT_EQ(GameManager::OpenPopup<Popup_A>(popupTemplate.get()), nullptr) << "its root carries no Popup_A";
    Popup_B* b = GameManager::OpenPopup<Popup_B>(popupTemplate.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GameManager::StateStack(), std::vector<GameState*>{b});
}

using GameManagerFailures = UiTest;

TEST_F(GameManagerFailures, MissingTemplatesLogTheirOwnMessagesAndChangeNothing) {
    State_A* a = GameManager::OpenState<State_A>(true);
    Popup_A* p = GameManager::OpenPopup<Popup_A>();
    EventLog opens(GameManager::OnOpenState());
    eng::LogCapture log;

    EXPECT_EQ(GameManager::OpenState<State_Missing>(true), nullptr);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "GameManager could not find State_Missing"));
    log.Clear();
    EXPECT_EQ(GameManager::OpenPopup<State_Missing>(), nullptr);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "game could not find State_Missing"));
    EXPECT_FALSE(log.Contains("GameManager could not find"));

    EXPECT_EQ(GameManager::CurrentState(), a);
    EXPECT_EQ(a->preCloseCalls, 0);
    EXPECT_EQ(History(), std::vector<std::string>{"State_A"});
    EXPECT_EQ(GameManager::StateStack(), std::vector<GameState*>{p});
    EXPECT_TRUE(opens.screens.empty());
}

TEST_F(GameManagerFailures, AThrowingOpenSubscriberIsLoggedAndTheOthersStillRun) {
    eng::Subscription thrower =
        GameManager::OnOpenState().Subscribe([](GameState*) { throw std::runtime_error("bad listener"); });
    EventLog opens(GameManager::OnOpenState());
    eng::LogCapture log;
    State_A* a = GameManager::OpenState<State_A>(true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(opens.screens, std::vector<GameState*>{a});
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "bad listener"));
}

TEST_F(GameManagerFailures, AThrowingBackSubscriberReachesTheCaller) {
    Popup_A* p = GameManager::OpenPopup<Popup_A>();
    eng::Subscription thrower =
        GameManager::OnBackButton().Subscribe([](GameState*) { throw std::runtime_error("bad back"); });
    EXPECT_THROW(GameManager::Back(p), std::runtime_error);
    EXPECT_EQ(GameManager::CurrentPopup(), nullptr) << "the popup closed before the event";
}

using GameManagerAttach = UiTest;

TEST_F(GameManagerAttach, AScreenWithoutACanvasGoesUnderTheGameCanvasKeepingItsLocalLayout) {
    eng::Canvas* canvas = GameManager::Canvas();
    ASSERT_NE(canvas, nullptr) << "GameCanvas registered it";
    canvas->Transform().SetLocalPosition({270, 480, 0});
    canvas->Transform().SetLocalScale({2, 2, 2});
    State_A* a = GameManager::OpenState<State_A>(true);
    ASSERT_NE(a, nullptr);
    const eng::Transform& t = a->Transform();
    EXPECT_EQ(t.Parent(), &canvas->Transform());
    EXPECT_EQ(t.LocalPosition(), (eng::Vector3{30, 40, 5}));
    EXPECT_EQ(t.LocalScale(), (eng::Vector3{0.5f, 0.5f, 1}));
    EXPECT_EQ(a->RectTransform()->AnchoredPosition(), (eng::Vector2{30, 40}));

    // A live screen placed elsewhere moves under the canvas the same way.
    Popup_A* p = GameManager::OpenPopup<Popup_A>();
    p->Transform().SetParent(nullptr, false);
    GameManager::AttachState(p);
    EXPECT_EQ(p->Transform().Parent(), &canvas->Transform());
    EXPECT_EQ(p->Transform().LocalPosition(), (eng::Vector3{30, 40, 5}));
}

TEST_F(GameManagerAttach, ScreensAreLeftAloneWithoutAGameCanvasOrWithoutARectangle) {
    World().Destroy(World().FindObject("Canvas"));
    Step();
    EXPECT_EQ(GameManager::Canvas(), nullptr);
    State_A* a = GameManager::OpenState<State_A>(true);
    EXPECT_EQ(a->Transform().Parent(), nullptr);

    GameManager::SetCanvas(World().CreateObject("Other")->AddComponent<eng::Canvas>());
    Write("States/Popup_C.json", R"({"root": {"name": "Popup_C", "components": [{"type": "Popup_C"}]}})");
    Popup_C* c = GameManager::OpenPopup<Popup_C>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Transform().Parent(), nullptr) << "not a UI element";
}

struct FakeCamera final : eng::Behaviour, eng::CanvasCamera {
    eng::Vector3 WorldToScreenPoint(eng::Vector3 world) const override { return world; }
    eng::Ray ScreenPointToRay(eng::Vector2 screen) const override {
        return eng::Ray({screen.x, screen.y, 0}, {0, 0, 1});
    }
};

TEST_F(GameManagerAttach, ACameraCanvasOfItsOwnGetsTheMainCamera) {
    Write("States/Popup_C.json", R"({"root": {"name": "Popup_C", "components": [
        {"type": "RectTransform"}, {"type": "Canvas", "fields": {"renderMode": 1}}, {"type": "Popup_C"}]}})");
    eng::SceneObject* cameraObject = World().CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    auto* camera = cameraObject->AddComponent<FakeCamera>();

    Popup_C* c = GameManager::OpenPopup<Popup_C>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Transform().Parent(), nullptr) << "it has a canvas of its own";
    EXPECT_EQ(c->SceneObject().GetComponent<eng::Canvas>()->WorldCamera().Get(), camera);
}

} // namespace
} // namespace ui_test
