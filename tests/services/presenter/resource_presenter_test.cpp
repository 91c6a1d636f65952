// The presenter without the game's rules: how grants are split and paced, the default text, and two
// test kinds whose value and sounds the tests control, driven on the headless world's clock.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "services/presenter/resource_presenter.h"

namespace Infrastructure {
namespace {

using eng::Vector2;

// What a test kind heard: true for the particle sound, false for the finish.
struct Heard {
    bool particle = false;
    float pitch = 0;
};

// The kind passes itself as Self, so the base template is instantiated separately for TestCoins
// and TestGems, and the static state behind Add, Remove and SetConvertFunction is separate for the
// two.
template <class Self>
class Recording : public UiResourcePresenter<Self> {
public:
    // Stands in for the game's balance. Tests set it before calling Add or Remove, because the
    // presenter reads Value() to learn where the number has to end.
    int value = 0;
    std::vector<Heard> heard;
    int Value() const override { return value; }
    int ParticleSounds() const {
        int n = 0;
        for (const Heard& h : heard) {
            n += h.particle ? 1 : 0;
        }
        return n;
    }

protected:
    // The clip is recognised by its address, not its content, so the two sounds can be told apart
    // even when neither has a clip assigned.
    void PlayClip(const eng::AssetRef<eng::AudioClip>& clip, float pitch) override {
        heard.push_back({&clip == &this->particleSound, pitch});
    }
};

class TestCoins final : public Recording<TestCoins> {};
class TestGems final : public Recording<TestGems> {};

TEST(ResourcePresenterPlan, SplitsAGrantIntoAtMostMaxParticles) {
    struct Case {
        int amount, maxParticles, count;
        float step;
    };
    // A grant below the limit sends one particle per unit, so 7 over 20 gives 7 of 1. Above it the
    // amount is divided by the limit: 110 / 20 = 5.5 and 21 / 20 = 1.05, so a step need not be
    // whole. A grant or a limit of zero or less plans no particles and a step of 0.
    for (const Case& c : std::vector<Case>{{100, 20, 20, 5},
                                           {7, 20, 7, 1},
                                           {20, 20, 20, 1},
                                           {21, 20, 20, 1.05f},
                                           {110, 20, 20, 5.5f},
                                           {0, 20, 0, 0},
                                           {-1, 20, 0, 0},
                                           {5, 0, 0, 0},
                                           {5, -3, 0, 0}}) {
        const GrantPlan plan = PlanGrant(c.amount, c.maxParticles);
        EXPECT_EQ(plan.count, c.count) << c.amount << " over " << c.maxParticles;
        EXPECT_FLOAT_EQ(plan.step, c.step) << c.amount << " over " << c.maxParticles;
    }
}

TEST(ResourcePresenterPlan, PausesOnlyWhenNotABurstAndTheRateIsAboveATenth) {
    struct Case {
        bool burst;
        float rate;
        double pause;
    };
    // The pause is one over the rate, so 10 per second gives 0.1 s. The bound is exclusive: 0.1f
    // itself means no pause, not a wait of ten seconds.
    for (const Case& c : std::vector<Case>{
             {false, 10, 0.1}, {false, 0.1f, 0}, {false, 0.05f, 0}, {false, 0, 0}, {false, -4, 0}, {true, 10, 0}}) {
        EXPECT_DOUBLE_EQ(ParticlePause(c.burst, c.rate), c.pause) << c.burst << " " << c.rate;
    }
    // NaN compares false with every number, so it has to end up on the side without a pause.
    EXPECT_EQ(ParticlePause(false, std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(ResourcePresenterPlan, DefaultTextRoundsHalvesAwayFromZero) {
    struct Case {
        float value;
        const char* text;
    };
    // 2.5 gives 3, where rounding halves to even would give 2. A small negative value prints "0"
    // without a minus sign, and NaN prints "0" too.
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {0.5f, "1"},
                                           {1.5f, "2"},
                                           {2.5f, "3"},
                                           {2.49f, "2"},
                                           {-0.4f, "0"},
                                           {-2.5f, "-3"},
                                           {1234567, "1234567"},
                                           {std::numeric_limits<float>::quiet_NaN(), "0"}}) {
        EXPECT_EQ(DefaultConvert(c.value), c.text) << c.value;
    }
}

TEST(ResourcePresenterPlan, SourceValuePicksOneReadingAndAnUnknownSourceReadsZero) {
    struct Case {
        SourceType source;
        int value;
    };
    // The four readings passed in are 1, 2, 3 and 4, so the result itself tells which one was
    // picked. The casts produce values that match no named source and must read 0.
    for (const Case& c : std::vector<Case>{{SourceType::Profile, 1},
                                           {SourceType::PlayingTotal, 2},
                                           {SourceType::PlayingGrabbed, 3},
                                           {SourceType::PlayingAvailable, 4},
                                           {static_cast<SourceType>(4), 0},
                                           {static_cast<SourceType>(-1), 0}}) {
        EXPECT_EQ(SourceValue(c.source, 1, 2, 3, 4), c.value) << static_cast<int>(c.source);
    }
}

class ResourcePresenterTest : public eng::testing::WorldTest {
protected:
    template <class Kind>
    Kind* MakePresenter(int value, bool withRenderer = true) {
        eng::SceneObject* o = World().CreateObject("Counter");
        o->Transform().SetParent(&Canvas().Transform());
        o->AddComponent<eng::RectTransform>();
        // The object stays inactive while it is put together. Enabling shows the value, so the
        // text, the renderer and the starting value must be in place before SetActive(true) at the
        // end.
        o->SetActive(false);
        auto* p = o->AddComponent<Kind>();
        p->value = value;
        eng::SceneObject* label = World().CreateObject("Label");
        label->Transform().SetParent(&o->Transform());
        p->text = label->AddComponent<eng::Text>();
        // Without a renderer the presenter has nothing to send particles with. Tests use that for
        // the path where the number jumps.
        if (withRenderer) {
            eng::SceneObject* particles = World().CreateObject("Particles");
            particles->Transform().SetParent(&o->Transform());
            auto* renderer = particles->AddComponent<Torvik::UiParticleRenderer>();
            p->particleRenderer = renderer;
        }
        // A constant flight time of half a second makes the moment of arrival predictable for the
        // tests that step the clock.
        p->startLifetime = eng::MinMaxValue::FromConstant(0.5f);
        // Both handlers write to members of the fixture, so arrivals and finishes of several
        // presenters in one test add up in the same place.
        p->OnParticleDead.SubscribeForever([this, p] { shown.push_back(p->currentValue); });
        p->OnFinished.SubscribeForever([this] { ++finished; });
        o->SetActive(true);
        return p;
    }
    // A UI element of `size` at `position` (anchored, centred pivot) to grant from.
    eng::RectTransform* MakeStart(Vector2 position = {100, 50}, Vector2 size = {40, 20}) {
        eng::SceneObject* o = World().CreateObject("Start");
        o->Transform().SetParent(&Canvas().Transform());
        auto* rect = o->AddComponent<eng::RectTransform>();
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(size);
        return rect;
    }
    // An overlay canvas of 1000 x 1000 units that every presenter and start element sits in.
    eng::Canvas& Canvas() {
        // Created on first use and then shared, so presenters and start elements have the same
        // parent and their positions can be compared.
        if (canvas_ == nullptr) {
            eng::SceneObject* o = World().CreateObject("Canvas");
            o->AddComponent<eng::RectTransform>()->SetSizeDelta({1000, 1000});
            canvas_ = o->AddComponent<eng::Canvas>();
        }
        return *canvas_;
    }
    static std::string Shown(const eng::Behaviour* p) {
        // The static_cast is unchecked: the caller must pass a behaviour that really is a
        // presenter and has its text assigned.
        return static_cast<const ResourcePresenterBase*>(p)->text->GetText();
    }

    std::vector<float> shown; // currentValue at each arrival
    int finished = 0;

private:
    eng::Canvas* canvas_ = nullptr;
};

TEST_F(ResourcePresenterTest, AGrantClimbsStepByStepAndEndsExactlyOnValue) {
    TestCoins* p = MakePresenter<TestCoins>(3);
    EXPECT_EQ(Shown(p), "3") << "enabling shows the value";
    // The balance already includes the grant when Add is called: 3 + 100 = 103. The shown number
    // lags behind and catches up as particles arrive.
    p->value = 103;
    TestCoins::Add(MakeStart()->Transform(), 100);
    ASSERT_EQ(p->particleRenderer->particles.size(), 20U) << "a burst leaves in one frame";
    for (const auto& particle : p->particleRenderer->particles) {
        EXPECT_EQ(particle.endPoint, eng::Vector3{}) << "every particle flies to the counter";
    }
    EXPECT_EQ(Shown(p), "3");
    // Ten frames of 0.1 s make one second, twice the flight time, so the whole burst has landed.
    Step(10, 0.1);
    ASSERT_EQ(shown.size(), 20U);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // 100 over 20 particles is a step of 5, so the first arrival shows 8 and the twentieth
        // 103.
        EXPECT_FLOAT_EQ(shown[i], 3 + 5 * static_cast<float>(i + 1));
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Shown(p), "103");
    // Arrivals 1, 4, ..., 19 sound at a pitch near 1, then the finish at exactly 1.
    ASSERT_EQ(p->heard.size(), 8U);
    EXPECT_EQ(p->ParticleSounds(), 7);
    // Stops one short of the end, because the last sound is the finish and is checked on its own
    // below.
    for (std::size_t i = 0; i + 1 < p->heard.size(); ++i) {
        EXPECT_NEAR(p->heard[i].pitch, 1, 0.02f + 1e-6f);
    }
    EXPECT_FALSE(p->heard.back().particle);
    EXPECT_EQ(p->heard.back().pitch, 1);
}

TEST_F(ResourcePresenterTest, OverlappingGrantsNeverShowMoreThanValue) {
    TestCoins* p = MakePresenter<TestCoins>(0);
    p->value = 100;
    TestCoins::Add(MakeStart()->Transform(), 100); // 20 of 5
    Step(2, 0.1);
    p->value = 112; // a second grant of 12, made before the first has landed
    // The first 20 particles have flown 0.2 s of their 0.5 s. With 0.2 s of flight the second
    // grant lands at about 0.4 s, ahead of the first.
    p->startLifetime = eng::MinMaxValue::FromConstant(0.2f);
    TestCoins::Add(MakeStart()->Transform(), 12); // 12 of 1, landing first
    Step(10, 0.1);
    // 20 arrivals from the first grant and 12 from the second. Their steps add up to 20 * 5 + 12 *
    // 1 = 112, the final balance.
    ASSERT_EQ(shown.size(), 32U);
    for (float v : shown) {
        EXPECT_LE(v, 112);
    }
    EXPECT_FLOAT_EQ(p->currentValue, 112);
    EXPECT_EQ(Shown(p), "112");
}

TEST_F(ResourcePresenterTest, WithoutAParticleToSendTheNumberJumpsAndTheFinishSoundsAtOnce) {
    struct Case {
        bool renderer;
        int maxParticles;
    };
    for (const Case& c : std::vector<Case>{{false, 20}, {true, 0}, {true, -5}}) {
        // The counter belongs to the fixture and would otherwise carry over from the previous
        // case.
        finished = 0;
        TestCoins* p = MakePresenter<TestCoins>(1, c.renderer);
        p->maxParticles = c.maxParticles;
        p->value = 41;
        TestCoins::Add(MakeStart()->Transform(), 40);
        // No Step has run since Add, so the number, the event and the sound must all have come
        // from within the call.
        EXPECT_EQ(Shown(p), "41") << c.renderer << " " << c.maxParticles;
        EXPECT_EQ(finished, 1);
        ASSERT_EQ(p->heard.size(), 1U);
        EXPECT_FALSE(p->heard[0].particle);
        // Takes this presenter out of its kind's list, so the next case's Add reaches just the new
        // one.
        p->SceneObject().SetActive(false);
    }
}

TEST_F(ResourcePresenterTest, NothingHappensForAGrantOfZeroOrLessAndRemoveRefreshesAtOnce) {
    TestCoins* p = MakePresenter<TestCoins>(10);
    p->value = 50;
    for (int amount : {0, -1}) {
        TestCoins::Add(MakeStart()->Transform(), amount);
    }
    Step(2, 0.1);
    EXPECT_TRUE(p->particleRenderer->particles.empty());
    // The value is already 50, but the text still reads 10: a grant of zero or less does not even
    // refresh the number.
    EXPECT_EQ(Shown(p), "10");
    EXPECT_EQ(finished, 0);
    p->value = 4;
    TestCoins::Remove(6);
    EXPECT_EQ(Shown(p), "4");
    EXPECT_TRUE(p->heard.empty()) << "no animation, no sound";
}

TEST_F(ResourcePresenterTest, EveryThirdArrivalSoundsCountedPerKind) {
    TestCoins* coins = MakePresenter<TestCoins>(100);
    TestGems* gems = MakePresenter<TestGems>(100);
    std::vector<int> coinSounds;
    for (int arrival = 1; arrival <= 10; ++arrival) {
        const int before = coins->ParticleSounds();
        // Arrivals are reported directly, without a grant, so one sound more or less can be pinned
        // to one arrival.
        coins->ParticleArrived();
        if (coins->ParticleSounds() > before) {
            coinSounds.push_back(arrival);
        }
        // With a counter shared between kinds this gem would take the second place, and the coins
        // would sound at 1, 3, 6 and 9 instead of 1, 4, 7 and 10.
        if (arrival == 1) {
            gems->ParticleArrived(); // a gem arriving between coins neither sounds for them nor skips
        }
    }
    EXPECT_EQ(coinSounds, (std::vector<int>{1, 4, 7, 10}));
    EXPECT_EQ(gems->ParticleSounds(), 1) << "the gems' first arrival sounds";
}

TEST_F(ResourcePresenterTest, AddReachesOnlyTheEnabledPresentersOfItsKind) {
    TestCoins* a = MakePresenter<TestCoins>(0);
    TestCoins* b = MakePresenter<TestCoins>(0);
    TestGems* gem = MakePresenter<TestGems>(0);
    b->SceneObject().SetActive(false);
    // Disabling b has removed it from the list that Add walks. The gem is absent because its kind
    // keeps a list of its own.
    EXPECT_EQ(TestCoins::KindState().all, (std::vector<TestCoins*>{a}));
    a->value = b->value = gem->value = 5;
    TestCoins::Add(MakeStart()->Transform(), 5);
    EXPECT_EQ(a->particleRenderer->particles.size(), 5U);
    EXPECT_TRUE(b->particleRenderer->particles.empty());
    EXPECT_TRUE(gem->particleRenderer->particles.empty());
}

TEST_F(ResourcePresenterTest, ParticlesLeaveAPauseApartUnlessTheRateIsATenthOrLess) {
    struct Case {
        float rate;
        std::size_t afterHalfASecond;
    };
    for (const Case& c : std::vector<Case>{{10, 6}, {0.1f, 20}}) {
        TestCoins* p = MakePresenter<TestCoins>(0);
        p->burst = false;
        p->rateOverTime = c.rate;
        // A flight far longer than the test keeps particles from arriving, so the size of the list
        // equals the number that has left.
        p->startLifetime = eng::MinMaxValue::FromConstant(100);
        p->value = 20;
        TestCoins::Add(MakeStart()->Transform(), 20);
        // The first particle leaves within Add itself. At 10 per second the others wait, while a
        // rate of 0.1 sends all 20 at once.
        EXPECT_EQ(p->particleRenderer->particles.size(), c.rate > 1 ? 1U : 20U) << c.rate;
        Step(10, 0.05);
        // Leaving at 0, 0.1, ..., 0.5 s; the last one may wait for the next frame.
        EXPECT_LE(p->particleRenderer->particles.size(), c.afterHalfASecond) << c.rate;
        EXPECT_GE(p->particleRenderer->particles.size() + 1, c.afterHalfASecond) << c.rate;
        p->SceneObject().SetActive(false);
    }
}

TEST_F(ResourcePresenterTest, UiGrantsStartWithinHalfTheElementAroundItAndShakeTheNumberForATenth) {
    TestCoins* p = MakePresenter<TestCoins>(0);
    p->value = 10;
    TestCoins::Add(MakeStart({100, 50}, {40, 20})->Transform(), 10);
    ASSERT_EQ(p->particleRenderer->particles.size(), 10U);
    for (const auto& particle : p->particleRenderer->particles) {
        // Inside the ellipse of half the element's size around its centre, relative to the renderer.
        const float dx = (particle.startPoint.x - 100) / 20, dy = (particle.startPoint.y - 50) / 10;
        // Dividing by half the size, 20 by 10, turns the ellipse into a unit circle: a start at
        // (110, 55) gives 0.25 + 0.25 = 0.5. The small margin allows for float rounding.
        EXPECT_LE(dx * dx + dy * dy, 1 + 1e-4f) << particle.startPoint.x << ", " << particle.startPoint.y;
    }
    // Starts the shake without waiting for a flight. The three frames below take 0.15 s, less than
    // the 0.5 s flight, so no real arrival can restart it before it settles.
    p->ParticleArrived();
    Step(1, 0.05);
    EXPECT_NE(p->text->Transform().LocalScale(), (eng::Vector3{1, 1, 1})) << "shaking";
    Step(2, 0.05);
    EXPECT_EQ(p->text->Transform().LocalScale(), (eng::Vector3{1, 1, 1})) << "settled after 0.1 s";
}

TEST_F(ResourcePresenterTest, AWorldObjectStartsTheWorldEmission) {
    TestCoins* p = MakePresenter<TestCoins>(0);
    p->value = 3;
    eng::SceneObject* pickup = World().CreateObject("Pickup");
    // The pickup was given no RectTransform, so there is no element size to spread the starts
    // over. The test asks just for finite start points.
    TestCoins::Add(pickup->Transform(), 3);
    ASSERT_EQ(p->particleRenderer->particles.size(), 3U);
    for (const auto& particle : p->particleRenderer->particles) {
        EXPECT_TRUE(std::isfinite(particle.startPoint.x) && std::isfinite(particle.startPoint.y));
    }
}

TEST_F(ResourcePresenterTest, TheConvertFunctionIsPerKind) {
    // Set before the presenters are made, because enabling one already converts and shows its
    // value.
    TestCoins::SetConvertFunction([](float v) { return "c" + DefaultConvert(v); });
    TestCoins* coins = MakePresenter<TestCoins>(7);
    TestGems* gems = MakePresenter<TestGems>(7);
    EXPECT_EQ(Shown(coins), "c7");
    EXPECT_EQ(Shown(gems), "7");
}

} // namespace
} // namespace Infrastructure
