// The screens that end a play: the win screen with its gauge, the lose screen and the second chance,
// driven by pointer taps on their own buttons (and the back key as the manager answers it), and the
// two cleanliness bars.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/helpers/vibration.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/rewards.h"
#include "game/screens/cleanliness_widgets.h"
#include "game/screens/result_screens.h"
#include "game/screens/ui_gage_button.h"
#include "platform/core/scene_object.h"
#include "platform/math/curve.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "services/analytics/analytics.h"
#include "services/profile/profile.h"
#include "tests/game/screens/phone_screen.h"
#include "tests/game/screens/play_fixture.h"
#include "widgets/ui_juicy_button.h"

namespace Orra {
namespace {

using InfraProfile = Infrastructure::Profile;
using Mode = Info::Level::Mode;
using testing::LogCounter;
using testing::PlayTest;

// --- The gauge ---

class GaugeTest : public eng::testing::WorldTest {
protected:
    // The gauge is assembled on an inactive object, so it first becomes active with its button,
    // needle, offer label and sector labels already assigned. The last Step runs one frame, so
    // each test meets a gauge that is already swinging.
    void SetUp() override {
        eng::testing::WorldTest::SetUp();
        eng::SceneObject* o = World().CreateObject("Gauge");
        o->SetActive(false);
        o->AddComponent<eng::RectTransform>();
        button_ = o->AddComponent<eng::Button>();
        gauge_ = o->AddComponent<UiGageButton>();
        gauge_->button = button_;
        gauge_->pointer = Child(*o, "Needle")->AddComponent<eng::RectTransform>();
        gauge_->label = Child(*o, "Offer")->AddComponent<eng::Text>();
        for (int i = 0; i < UiGageButton::kSectorLabels; ++i) {
            gauge_->gageLabels.emplace_back(Child(*o, "Sector")->AddComponent<eng::Text>());
        }
        // Every factor the gauge reports is appended and nothing clears the list within a test, so
        // later expectations include the earlier stops.
        gauge_->OnClick().AddListener([this](int factor) { stops_.push_back(factor); });
        o->SetActive(true);
        Step();
    }
    eng::SceneObject* Child(eng::SceneObject& parent, const std::string& name) {
        eng::SceneObject* child = World().CreateObject(name);
        child->Transform().SetParent(&parent.Transform());
        return child;
    }
    // Stops the swing and turns the needle to `degrees` about the view axis; the next frame reads it.
    void NeedleAt(float degrees) {
        // The swing has to stop first, because a playing gauge takes the needle's angle from its
        // curve and the next frame would replace the angle set here.
        gauge_->SetPlaying(false);
        gauge_->pointer->Transform().SetLocalEulerAngles({0, 0, degrees});
        Step();
    }
    std::string Offer() const { return gauge_->label->GetText(); }

    // The base fixture is constructed before this member and destroyed after it, so World() can be
    // called in the initializer and the world outlives the UI system.
    eng::UiSystem ui_{World()};
    eng::Button* button_ = nullptr;
    UiGageButton* gauge_ = nullptr;
    std::vector<int> stops_;
};

// The pairs 16/17 and 66/67 stand on both sides of the two sector borders. Folding gives the
// distance from upright whatever the turn's direction: 300 becomes 360 - 300 = 60 and -17 becomes
// 17, both in the middle sector. The result is an index into the multipliers 2, 3 and 5, so index
// 1 with a reward of 50 offers 50 * 3 = 150.
TEST_F(GaugeTest, TheFoldedNeedleAngleChoosesTheSectorAndTheLabelShowsItsOffer) {
    struct Case {
        float degrees;
        int result;
        const char* multiplier; // reward < 0
        const char* offer;      // reward 50
    };
    const Case cases[] = {
        {0, 2, "5X", "+250"},   {16, 2, "5X", "+250"},   {17, 1, "3X", "+150"},  {66, 1, "3X", "+150"},
        {67, 0, "2X", "+100"},  {100, 0, "2X", "+100"},  {300, 1, "3X", "+150"}, // folded 60
        {344, 2, "5X", "+250"},                                                  // folded 16
        {-17, 1, "3X", "+150"}, {-100, 0, "2X", "+100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // A negative reward means that there is no amount to show, so the label falls back to the
        // bare multiplier.
        gauge_->Setup(-1);
        NeedleAt(c.degrees);
        EXPECT_EQ(gauge_->result, c.result);
        // The static function gets the unfolded angle, such as 344 or -100, so it must do the
        // folding itself and agree with what the frame stored in result.
        EXPECT_EQ(UiGageButton::ResultForAngle(c.degrees), c.result);
        EXPECT_EQ(Offer(), c.multiplier);
        // Only the reward changes here. The needle stays where it was, so the new text must come
        // from the same sector after one more frame.
        gauge_->Setup(50);
        Step();
        EXPECT_EQ(Offer(), c.offer);
    }
}

// The gauge is followed through a whole round: swinging, stopped by a click, deaf to a second
// click, then set up with other multipliers and started again. Clicks are raised on the button's
// event directly, as this fixture has no canvas on which to tap.
TEST_F(GaugeTest, ItLabelsTheSectorsAndSwingsOnItsCurveUntilAClickStopsIt) {
    std::vector<std::string> labels;
    for (const auto& label : gauge_->gageLabels) {
        labels.push_back(label->GetText());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"2X", "2X", "3X", "3X", "5X"}));
    EXPECT_TRUE(gauge_->Playing()) << "it swings from its start";

    // The default curve runs 0 to 1 in one curve second: -100 degrees to +100 over a second.
    gauge_->pointerAnimationDuration = 2; // seconds per curve second
    // The frames already run have advanced the curve time, so it goes back to 0. One second at 2
    // seconds per curve second then gives 0.5, and -100 + 0.5 * 200 = 0 degrees, which is upright,
    // in sector 2.
    gauge_->animationTimePassed = 0;
    RunFor(1.0);
    EXPECT_NEAR(gauge_->animationTimePassed, 0.5f, 0.02f);
    EXPECT_NEAR(gauge_->pointerRotationAngel, 0.0f, 3.0f);
    // A rotation slightly below 0 can be read back as slightly under 360, so it is folded before
    // it is compared with 0.
    EXPECT_NEAR(UiGageButton::FoldAngle(gauge_->pointer->Transform().EulerAngles().z), 0.0f, 3.0f);
    EXPECT_EQ(gauge_->result, 2);

    button_->OnClick().Invoke();
    EXPECT_FALSE(gauge_->Playing());
    // Upright is sector 2, whose default multiplier is 5. The listener receives the multiplier,
    // not the sector index.
    EXPECT_EQ(stops_, std::vector<int>{5});
    const float stoppedAt = gauge_->pointerRotationAngel;
    RunFor(0.5);
    EXPECT_EQ(gauge_->pointerRotationAngel, stoppedAt) << "the needle stays where it stopped";
    button_->OnClick().Invoke();
    EXPECT_EQ(stops_, std::vector<int>{5}) << "a click while stopped is ignored";

    // The first three arguments replace the multipliers from the outer sector to the centre, and
    // the last is the reward. At 80 degrees, past the border at 66, the sector is 0 and the factor
    // 4.
    gauge_->Setup(4, 6, 10, -1).Play();
    NeedleAt(80);
    // NeedleAt left the gauge stopped, and a stopped gauge ignores clicks. No frame runs between
    // Play and the click, so the result read at 80 degrees still holds.
    gauge_->Play();
    button_->OnClick().Invoke();
    EXPECT_EQ(stops_, (std::vector<int>{5, 4})) << "the multipliers it was set up with";
}

// --- The cleanliness bars ---

class CleanlinessTest : public eng::testing::WorldTest {
protected:
    static constexpr float kLength = 400;

    // A null parent leaves the object at the root, which is how the canvas is made. Everything
    // else hangs below it, so destroying the canvas removes a whole bar.
    eng::SceneObject* Ui(const std::string& name, eng::SceneObject* parent, eng::Vector2 size) {
        eng::SceneObject* o = World().CreateObject(name);
        if (parent != nullptr) {
            o->Transform().SetParent(&parent->Transform());
        }
        auto* rect = o->AddComponent<eng::RectTransform>();
        rect->SetSizeDelta(size);
        return o;
    }
    // A bar under a canvas: the container kLength long, a handle anchored at its start, a fill.
    template <class T>
    T* Make(bool vertical) {
        // Each call builds a new canvas and overwrites canvas_, root_ and fill_. A test that calls
        // it repeatedly must destroy the previous canvas before these pointers are lost.
        canvas_ = Ui("Canvas", nullptr, {1080, 1920});
        canvas_->AddComponent<eng::Canvas>();
        eng::SceneObject* o = Ui("Bar", canvas_, {100, 100});
        // The bar is returned still inactive. The caller adds labels and sets its fields first,
        // then activates root_, so that the bar starts with everything in place.
        o->SetActive(false);
        auto* bar = o->AddComponent<T>();
        eng::SceneObject* box = Ui("Container", o, vertical ? eng::Vector2{40, kLength} : eng::Vector2{kLength, 40});
        bar->container = box->GetComponent<eng::RectTransform>();
        bar->handle = Ui("Handle", box, {20, 20})->GetComponent<eng::RectTransform>();
        // Both anchors sit at the start of the container, at the bottom or the left. The handle's
        // anchored position is then its distance along the bar: a value of 0.5 puts it at 0.5 *
        // 400 = 200.
        bar->handle->SetAnchors(vertical ? eng::Vector2{0.5f, 0} : eng::Vector2{0, 0.5f},
                                vertical ? eng::Vector2{0.5f, 0} : eng::Vector2{0, 0.5f});
        fill_ = Ui("Fill", box, {0, 0})->AddComponent<eng::Image>();
        fill_->SetType(eng::ImageType::Filled);
        // The fill starts empty, so a test can tell a bar that is still filling from one that has
        // reached its value.
        fill_->SetFillAmount(0);
        bar->fillImage = fill_;
        // Red to green makes the two ends of the gradient easy to tell apart when the fill's
        // colour is checked.
        bar->color = eng::Gradient::FromTwoColors({1, 0, 0, 1}, {0, 1, 0, 1});
        root_ = o;
        return bar;
    }
    // Labels are attached to root_, so Make must have run before this is called.
    eng::Text* Label(const std::string& name) { return Ui(name, root_, {50, 50})->AddComponent<eng::Text>(); }

    eng::UiSystem ui_{World()};
    eng::SceneObject* canvas_ = nullptr;
    eng::SceneObject* root_ = nullptr;
    eng::Image* fill_ = nullptr;
};

// The values close in on the milestones: 0.25 passes none and 0.3 passes one, so the first lies
// between them. The second lies above 0.5, and all three are passed at 0.95.
TEST_F(CleanlinessTest, TheRewardBarFillsToItsValueAndTurnsTheMilestonesItPassedGold) {
    struct Case {
        float value;
        int gold;
        const char* percent;
    };
    const Case cases[] = {{0.95f, 3, "95%"}, {0.5f, 1, "50%"}, {0.25f, 0, "25%"}, {0.3f, 1, "30%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        UiCleanlinessReward* bar = Make<UiCleanlinessReward>(true);
        bar->percentText = Label("Percent");
        std::vector<eng::Text*> whites, golds;
        for (int k = 0; k < 3; ++k) {
            whites.push_back(Label("White"));
            golds.push_back(Label("Gold"));
            // The gold labels start disabled and the white ones enabled, so a gold label at the
            // end was switched on by the bar.
            golds.back()->SetEnabled(false);
            bar->whites.emplace_back(whites.back());
            bar->golds.emplace_back(golds.back());
        }
        // The counter exists before the activation, because the bar logs its length when it
        // starts.
        LogCounter log;
        root_->SetActive(true);
        Step();
        EXPECT_EQ(bar->totalLength, kLength);
        EXPECT_EQ(log.Count("TOTAL:400"), 1);
        EXPECT_EQ(fill_->Color(), (eng::Color{0, 1, 0, 1})) << "the gradient's end";

        bar->SetValue(c.value);
        // After a quarter of the duration the fill must be strictly between 0 and the value. The
        // second run covers the other three quarters plus 0.1 seconds, so the animation is over.
        RunFor(bar->fillDuration / 4);
        EXPECT_TRUE(bar->Filling());
        EXPECT_GT(fill_->FillAmount(), 0.0f);
        EXPECT_LT(fill_->FillAmount(), c.value);
        RunFor(bar->fillDuration * 3 / 4 + 0.1);
        EXPECT_FALSE(bar->Filling());
        EXPECT_EQ(fill_->FillAmount(), c.value) << "it ends on the value exactly";
        EXPECT_EQ(bar->handle->AnchoredPosition().y, c.value * kLength);
        EXPECT_EQ(bar->percentText->GetText(), c.percent);
        // The milestone count and the labels must agree: the first c.gold labels are gold and the
        // rest white, never both at one position.
        EXPECT_EQ(bar->MilestonesReached(), c.gold);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(golds[static_cast<std::size_t>(k)]->Enabled(), k < c.gold) << k;
            EXPECT_EQ(whites[static_cast<std::size_t>(k)]->Enabled(), k >= c.gold) << k;
        }
        // The canvas takes the bar and its labels with it, and the frame after it lets the world
        // settle before the next case builds its own.
        World().Destroy(canvas_);
        Step();
    }
}

// The view goes through Hide, SlideIn, Showing, SlideOut and Hide again, and the timed steps below
// check each state. A slide takes about a second, so runs of 0.5 and 0.6 seconds end just after
// the slide in.
TEST_F(CleanlinessTest, TheProgressViewSlidesInShowsAndSlidesOutAndAChangeKeepsItShowing) {
    using State = UiLevelCleanProgressView::MoveState;
    UiLevelCleanProgressView* view = Make<UiLevelCleanProgressView>(false);
    view->progressDirection = UiLevelCleanProgressView::ProgressDirection::Horizontal;
    // This is the resting place. It is set before the activation because the view derives its
    // hidden position from it, kSlideDistance further left.
    view->RectTransform()->SetAnchoredPosition({300, 50});
    // The play statistics are static, so they are cleared of whatever an earlier test left in
    // them.
    PlayInfo::stats = {};
    root_->SetActive(true);
    Step();
    const auto x = [view] { return view->RectTransform()->AnchoredPosition().x; };
    EXPECT_EQ(view->state, State::Hide);
    EXPECT_EQ(view->totalLength, kLength) << "the container's width";
    EXPECT_EQ(x(), 300 - UiLevelCleanProgressView::kSlideDistance) << "it waits off to the left";

    view->OnValueChange(0.5f);
    EXPECT_EQ(view->state, State::SlideIn);
    RunFor(0.5);
    EXPECT_NEAR(x(), 200, 5) << "halfway in";
    RunFor(0.6);
    EXPECT_EQ(view->state, State::Showing);
    EXPECT_EQ(x(), 300);
    EXPECT_NEAR(fill_->FillAmount(), 0.5f, 0.01f);
    EXPECT_NEAR(view->handle->AnchoredPosition().x, 0.5f * kLength, 4);

    // One second before the showing time runs out, a new value arrives. The view is still showing
    // showingDuration - 0.5 seconds later, so the change has started the wait afresh rather than
    // let the old one run out.
    RunFor(view->showingDuration - 1);
    view->OnValueChange(0.0f); // while showing: it stays longer
    RunFor(view->showingDuration - 0.5);
    EXPECT_EQ(view->state, State::Showing);
    EXPECT_NEAR(fill_->FillAmount(), 0.0f, 0.001f) << "it also empties to 0";
    // This passes the end of the renewed wait by about half a second, which falls in the middle of
    // the slide out. The next 1.1 seconds complete it.
    RunFor(1.0);
    EXPECT_EQ(view->state, State::SlideOut);
    RunFor(1.1);
    EXPECT_EQ(view->state, State::Hide);
    EXPECT_EQ(x(), 300 - UiLevelCleanProgressView::kSlideDistance);
}

// --- The screens ---

class ResultsTest : public PlayTest {
protected:
    ResultsTest() {
        PhoneCanvas();
        // These ten coins are the base of every win here. They are all that a win pays when
        // nothing was grabbed and no challenge prize applies.
        Config::Rewards().campainWinSample = {"Coin", "10", 0};
        vibrator_ = std::make_shared<Torvik::RecordingVibrator>();
        Torvik::Vibration::SetDevice(vibrator_);
    }
    // The device is held statically and would outlast the fixture, so it is removed before the
    // next test.
    ~ResultsTest() override { Torvik::Vibration::SetDevice(nullptr); }

    // The gauge's claim button below its dial, where its offer is written.
    static const eng::Component* Claim(const UiGageButton& gauge) { return gauge.label.Get(); }

    // A won level of `mode` with `grabbed` coins, its screen opened as the mode logic opens it; the
    // close action counts its runs. Then the opening's waits and motions.
    State_Win* Win(Mode mode, int grabbed) {
        // The level, mode, coins and earned reward are all in place before the screen opens. The
        // reward is made anew from the sample on each call, so nothing that an earlier win added
        // to it is carried over.
        Infrastructure::Profile::SetLevel(1);
        PlayInfo::level.mode = mode;
        PlayInfo::level.number = 1;
        PlayInfo::stats.grabbedCoins = grabbed;
        PlayInfo::earnedReward = Rewards::GetResult(Config::Rewards().campainWinSample);
        auto* win = Torvik::GameManager::OpenState<State_Win>(true);
        // A fatal assertion of the test library cannot be used in a function that returns a value,
        // so null goes back to the caller, which asserts on it.
        if (win == nullptr) {
            return nullptr;
        }
        win->Setup([this] { ++closes_; });
        // The opening needs time before its buttons can be tapped, so the caller receives a screen
        // that has come to rest.
        RunFor(2.5);
        return win;
    }
    // The coin earnings reported so far, as "<item> <value>".
    std::vector<std::string> Earnings() {
        // Flushing first makes sure that earnings still being gathered are among the events read
        // next.
        Infrastructure::Analytics::Resources::Flush();
        std::vector<std::string> out;
        for (const auto& event : Events("earn_virtual_currency")) {
            std::string item, value;
            // The members carry their raw JSON text, so the item keeps its quotation marks and the
            // number has none. The expected items in the cases are therefore written with escaped
            // quotes.
            for (const auto& [k, v] : testing::Members(event.json)) {
                if (k == "item_category") {
                    item = v;
                } else if (k == "value") {
                    value = v;
                }
            }
            item += " ";
            item += value;
            out.push_back(item);
        }
        return out;
    }

    std::shared_ptr<Torvik::RecordingVibrator> vibrator_;
    int closes_ = 0;
};

// The base offer is the sample's 10 plus the coins grabbed, 40 + 10 = 50. Upright multiplies it by
// 5 to 250, while a curve value of 0.7 means -100 + 0.7 * 200 = 40 degrees, the middle sector, and
// 50 * 3 = 150. Without a rewarded claim the plain 50 is paid. A challenge adds its own prize, 10
// + 30 = 40, and a prize that is not a number adds nothing.
TEST_F(ResultsTest, AWinPaysItsOfferOnceWhicheverWayItIsTaken) {
    struct Case {
        const char* name;
        Mode mode;
        int grabbed;
        const char* challengeValue;        // challengeWin[0]
        float needle;                      // curve value the needle holds: 0.5 upright, 0.7 at +40 degrees
        std::optional<bool> claimRewarded; // none: no claim
        int paid;
        const char* item;
    };
    const Case cases[] = {
        {"centre claim", Mode::Campaign, 40, "0", 0.5f, true, 250, "\"Campaign_campaign_win_claim\""},
        {"middle claim", Mode::Campaign, 40, "0", 0.7f, true, 150, "\"Campaign_campaign_win_claim\""},
        {"bonus claim", Mode::Bonus, 40, "0", 0.5f, true, 250, "\"Bonus_bonus_win_claim\""},
        {"claim not rewarded", Mode::Campaign, 40, "0", 0.5f, false, 50, "\"Campaign_win_lose_it\""},
        {"no thanks", Mode::Campaign, 40, "0", 0.5f, std::nullopt, 50, "\"Campaign_win_lose_it\""},
        {"nothing grabbed", Mode::Campaign, 0, "0", 0.5f, std::nullopt, 10, "\"Campaign_win_lose_it\""},
        {"challenge", Mode::Challenging, 0, "30", 0.5f, std::nullopt, 40, "\"Challenging_win_lose_it\""},
        {"challenge, no number", Mode::Challenging, 0, "abc", 0.5f, std::nullopt, 10, "\"Challenging_win_lose_it\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearEvents();
        closes_ = 0;
        // The challenge level is set to 0 below, so the first entry of this list is the one that
        // applies.
        Config::Rewards().challengeWin = {{"Coin", c.challengeValue, 0}};
        Profile::SetCurrentChallengeLevel(0);
        // The balance carries over from case to case, so payments are measured as differences from
        // this value.
        const int coinsBefore = InfraProfile::Coins();
        State_Win* win = Win(c.mode, c.grabbed);
        ASSERT_NE(win, nullptr);
        UiGageButton* gauge = win->gageButton.Get();
        // With no coins grabbed there is nothing to multiply, so the gauge and the refusal give
        // way to the continue button.
        const bool offered = c.grabbed != 0;
        EXPECT_EQ(gauge->SceneObject().ActiveSelf(), offered);
        EXPECT_EQ(win->noButton->SceneObject().ActiveSelf(), offered);
        EXPECT_EQ(win->nextButton->SceneObject().ActiveSelf(), !offered) << "continue only";

        if (c.claimRewarded) {
            // A constant curve holds the needle at a known angle while the gauge is still playing.
            // Stopping the gauge instead would not do, as it would then ignore the claim.
            gauge->pointerAnimationCurve = eng::AnimationCurve::Constant(0, 1, c.needle);
            Step();
            Tap(Claim(*gauge));
            EXPECT_FALSE(gauge->Playing());
            EXPECT_EQ(LastAdShown(),
                      std::string("rewarded ") + (c.mode == Mode::Bonus ? "bonus" : "campaign") + "_win_claim");
            Tap(Claim(*gauge)); // the needle has stopped: nothing more is asked
            EXPECT_EQ(Recorder().Calls("show").size(), 1u);
            // The second argument says whether the reward was earned. Closing the advertisement
            // without it must pay nothing yet.
            CloseAd(true, *c.claimRewarded);
            if (*c.claimRewarded) {
                EXPECT_EQ(InfraProfile::Coins(), coinsBefore + c.paid) << "paid on the reward";
                EXPECT_FALSE(win->noButton->SceneObject().ActiveSelf());
                EXPECT_TRUE(win->nextButton->SceneObject().ActiveSelf());
                EXPECT_FALSE(gauge->SceneObject().GetComponent<Torvik::UiShowHide>()->IsShowing());
            } else {
                EXPECT_EQ(InfraProfile::Coins(), coinsBefore);
                EXPECT_TRUE(gauge->Playing()) << "it swings again";
                EXPECT_TRUE(gauge->Interactable());
                Click(Popup<Torvik::Popup_Confirm>()->okButton); // "no AD"
                Step();
            }
        }
        RunFor(1.5);
        // After a rewarded claim, or with nothing grabbed, the way out is the continue button. In
        // the other cases it is the refusal, which pays the plain offer.
        eng::Button* way = win->nextButton->SceneObject().ActiveSelf() ? win->nextButton.Get() : win->noButton.Get();
        Tap(way);
        EXPECT_EQ(InfraProfile::Coins(), coinsBefore + c.paid);
        // There is exactly one earning for the whole win. A claim already paid by the
        // advertisement must not be paid or reported again on leaving.
        EXPECT_EQ(Earnings(), std::vector<std::string>{std::string(c.item) + " " + std::to_string(c.paid)});
        EXPECT_FALSE(gauge->Interactable());
        BackKey(); // a second Back() pays nothing and closes nothing more
        // The two runs end 0.3 seconds before the delay is over and 0.1 seconds after it, which
        // brackets the moment of closing.
        RunFor(State_Win::kCloseDelay - 0.3);
        EXPECT_EQ(closes_, 0) << "the close action waits two seconds";
        RunFor(0.4);
        EXPECT_EQ(closes_, 1);
        // Another full delay gives a second close action, had the back key started one, the time
        // to show up.
        RunFor(State_Win::kCloseDelay);
        EXPECT_EQ(closes_, 1);
        EXPECT_EQ(InfraProfile::Coins(), coinsBefore + c.paid);
    }
}

TEST_F(ResultsTest, BothScreensShowTheirElementsHalfASecondAfterTheInterstitialClosed) {
    struct Case {
        const char* name;
        // Opens the screen and answers the motion of one of its elements.
        const Torvik::UiShowHide* (*open)();
    };
    const Case cases[] = {
        {"win",
         []() -> const Torvik::UiShowHide* {
             auto* win = Torvik::GameManager::OpenState<State_Win>(true);
             win->Setup(nullptr);
             return win->gageButton->SceneObject().GetComponent<Torvik::UiShowHide>();
         }},
        {"lose",
         []() -> const Torvik::UiShowHide* {
             auto* lose = Torvik::GameManager::OpenState<State_Lose>(true);
             lose->Setup(nullptr);
             return lose->tryAgainButton->SceneObject().GetComponent<Torvik::UiShowHide>();
         }},
    };
    // An interval of 1 and a minimum level of 0 let an interstitial appear at the end of both
    // plays. The interval goes back to 0 at the end, because the configuration is shared.
    Config::Gameplay().rcEndGameInterstitialInterval = 1;
    Config::Gameplay().rcInterstitialMinLevel = 0;
    PlayInfo::level.mode = Mode::Campaign;
    // The win case watches the motion of the gauge, which is only offered when coins were grabbed.
    PlayInfo::stats.grabbedCoins = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearEvents();
        PlayInfo::earnedReward = {};
        const Torvik::UiShowHide* motion = c.open();
        ASSERT_NE(motion, nullptr);
        // Runs of 0.4 and 0.2 seconds bracket the half second: nothing at 0.4, the advertisement
        // at 0.6. The same pair is used after the closing, when the wait starts for the elements.
        RunFor(0.4);
        EXPECT_EQ(LastAdShown(), "none");
        RunFor(0.2);
        EXPECT_EQ(LastAdShown(), "interstitial campaign_end");
        RunFor(2.0); // game time stands still while it shows
        EXPECT_FALSE(motion->IsShowing());
        CloseAd(true, false);
        RunFor(0.4);
        EXPECT_FALSE(motion->IsShowing());
        RunFor(0.2);
        EXPECT_TRUE(motion->IsShowing());
    }
    Config::Gameplay().rcEndGameInterstitialInterval = 0;
}

TEST_F(ResultsTest, AWinInAModeWithoutALevelLabelIsRefused) {
    PlayInfo::level.mode = static_cast<Mode>(7);
    auto* win = Torvik::GameManager::OpenState<State_Win>(true);
    ASSERT_NE(win, nullptr);
    // Opening the screen succeeds and only Setup throws, so the refusal comes from looking up the
    // mode and not from the state manager.
    EXPECT_THROW(win->Setup(nullptr), std::out_of_range);
    // The play info is static, so a valid mode is put back for whichever test comes next.
    PlayInfo::level.mode = Mode::Campaign;
}

TEST_F(ResultsTest, TheLoseScreenTriesAgainOrSkipsByAdvertisementAndAnswersOnce) {
    struct Case {
        const char* name;
        bool backKey;
        std::optional<bool> adRewarded; // none: try again
        // The answers are kept as a list, so a repeated answer fails the comparison as surely as a
        // wrong one. False means try again, true means the level is skipped.
        std::vector<bool> answers;
    };
    const Case cases[] = {
        {"try again", false, std::nullopt, {false}},
        {"back key", true, std::nullopt, {false}},
        {"skip rewarded", false, true, {true}},
        {"skip not rewarded, then try again", false, false, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearEvents();
        std::vector<bool> answers;
        auto* lose = Torvik::GameManager::OpenState<State_Lose>(true);
        ASSERT_NE(lose, nullptr);
        lose->Setup([&answers](bool skipped) { answers.push_back(skipped); });
        RunFor(2.5);
        if (c.adRewarded) {
            Tap(lose->adButton.Get());
            // The button is disabled while its advertisement is open, so a second one cannot be
            // asked for.
            EXPECT_FALSE(lose->adButton->Interactable());
            EXPECT_EQ(LastAdShown(), "rewarded campaign_lose_claim");
            BackKey(); // the advertisement is open: nothing
            EXPECT_TRUE(answers.empty());
            CloseAd(true, *c.adRewarded);
            if (!*c.adRewarded) {
                EXPECT_TRUE(answers.empty());
                EXPECT_TRUE(lose->adButton->Interactable()) << "it can be pressed again";
                // The notice about the missing reward is dismissed before the screen's own button
                // is tapped.
                Click(Popup<Torvik::Popup_Confirm>()->okButton);
                Step();
                Tap(lose->tryAgainButton.Get());
            }
        } else if (c.backKey) {
            BackKey();
        } else {
            Tap(lose->tryAgainButton.Get());
        }
        EXPECT_EQ(answers, c.answers);
        // Both ways of trying again are used once more after the answer, and neither may call the
        // callback a second time.
        BackKey();
        Click(lose->tryAgainButton);
        EXPECT_EQ(answers, c.answers) << "one answer";
    }
}

TEST_F(ResultsTest, TheLoseScreenVibratesOnlyWhenThePlayerAllowsIt) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "allowed" : "switched off");
        // Each round gets its own recorder, so the calls of the first round cannot be counted in
        // the second.
        vibrator_ = std::make_shared<Torvik::RecordingVibrator>();
        Torvik::Vibration::SetDevice(vibrator_);
        Torvik::Vibration::SetEnabled(enabled);
        // No frame is run before the calls are read, so the vibration has to be requested while
        // the screen opens or is set up. The setting is therefore switched beforehand.
        Torvik::GameManager::OpenState<State_Lose>(true)->Setup([](bool) {});
        if (enabled) {
            ASSERT_EQ(vibrator_->Calls().size(), 1u);
            EXPECT_EQ(vibrator_->Calls()[0].milliseconds, State_Lose::kVibrationMilliseconds);
        } else {
            EXPECT_TRUE(vibrator_->Calls().empty());
        }
    }
    // The setting is static and the fixture's destructor only removes the device, so it is
    // switched on again here.
    Torvik::Vibration::SetEnabled(true);
}

TEST_F(ResultsTest, TheSecondChanceClosesBeforeItAnswers) {
    struct Case {
        const char* name;
        int way; // 0 revive rewarded, 1 no thanks, 2 back key
        bool keepmove;
    };
    const Case cases[] = {{"revive", 0, true}, {"no thanks", 1, false}, {"back key", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearEvents();
        std::vector<bool> answers;
        bool closedFirst = false;
        auto* popup = Torvik::GameManager::OpenPopup<Popup_Prelose>();
        ASSERT_NE(popup, nullptr);
        popup->Setup([&](bool keepmove) {
            // The stack is looked up from inside the callback, the only moment that shows the
            // order. A lookup after the tap would find the popup gone in either order.
            closedFirst = Popup<Popup_Prelose>() == nullptr;
            answers.push_back(keepmove);
        });
        RunFor(1.5);
        if (c.way == 0) {
            Tap(popup->adButton.Get());
            EXPECT_EQ(LastAdShown(), "rewarded campaign_losing");
            BackKey(); // nothing while its advertisement is open
            EXPECT_EQ(Popup<Popup_Prelose>(), popup);
            CloseAd(true, true);
        } else if (c.way == 1) {
            Tap(popup->nothankButton.Get());
        } else {
            BackKey();
        }
        EXPECT_EQ(answers, std::vector<bool>{c.keepmove});
        EXPECT_TRUE(closedFirst) << "the popup has left the stack when its callback runs";
        // Closing an already closed popup by a direct call must not reach the callback again.
        popup->Close(true);
        EXPECT_EQ(answers, std::vector<bool>{c.keepmove}) << "one answer";
        // This gives the closed popup time to go before the next case opens another.
        RunFor(1.0);
    }
}

} // namespace
} // namespace Orra
