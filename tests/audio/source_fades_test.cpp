#include "audio/source_fades.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "tests/audio/audio_fixture.h"

namespace audio_test {
namespace {

using Torvik::audio::SourceFades;

class FadeOwner final : public eng::Behaviour {
public:
    FadeOwner() : fades(*this) {}
    SourceFades fades;
};

class SourceFadesTest : public AudioFixture {
protected:
    SourceFadesTest() {
        eng::SceneObject* object = World().CreateObject("Fader");
        owner = object->AddComponent<FadeOwner>();
        source = object->AddComponent<eng::AudioSource>();
    }
    FadeOwner* owner = nullptr;
    eng::AudioSource* source = nullptr;
};

TEST_F(SourceFadesTest, DegenerateTimesAndTargetsEndAtOnceOnAPlayableVolume) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float seconds;
        float target;
        float expected;
    };
    for (const Case& c : {Case{"zero time", 0, 0.7f, 0.7f}, Case{"negative time", -1, 0.7f, 0.7f},
                          Case{"time not a number", kNaN, 0.7f, 0.7f}, Case{"target below 0", 1, -2, 0},
                          Case{"target not a number", 1, kNaN, 0}}) {
        source->SetVolume(0.3f);
        owner->fades.FadeTo(source, SourceFades::Constant(c.target), c.seconds);
        eng::Time::SetTimeScale(c.seconds > 0 ? 1.0f : 0.0f); // a jump needs no game time
        Step(c.seconds > 0 ? 30 : 1);
        EXPECT_EQ(source->Volume(), c.expected) << c.name;
        EXPECT_FALSE(owner->fades.IsFading(source)) << c.name;
    }
}

TEST_F(SourceFadesTest, ANewFadeReplacesTheRunningOneAndCancelKeepsTheVolume) {
    source->SetVolume(0);
    owner->fades.FadeTo(source, SourceFades::Constant(1), 1);
    RunFor(0.5);
    owner->fades.FadeTo(source, SourceFades::Constant(0), 1);
    RunFor(0.25);
    EXPECT_NEAR(source->Volume(), 0.25f, 1e-3f); // only the fade-out moves it
    owner->fades.Cancel(source);
    EXPECT_FALSE(owner->fades.IsFading(source));
    RunFor(0.5);
    EXPECT_NEAR(source->Volume(), 0.25f, 1e-3f);
}

TEST_F(SourceFadesTest, TheTargetIsReadAtEveryStepAndReachedCallsBackOnce) {
    float target = 1;
    int reached = 0;
    source->SetVolume(0);
    owner->fades.FadeTo(
        source, [&] { return target; }, 1, [&](eng::AudioSource&) { ++reached; });
    RunFor(0.25);
    target = 0.1f;
    RunFor(0.5);
    EXPECT_EQ(source->Volume(), 0.1f);
    EXPECT_EQ(reached, 1);
    RunFor(0.5);
    EXPECT_EQ(reached, 1);
}

TEST_F(SourceFadesTest, AFadeWhoseSourceIsDestroyedJustEnds) {
    const eng::Ref<eng::AudioSource> ref = source;
    owner->fades.FadeTo(source, SourceFades::Constant(1), 1);
    World().Destroy(source);
    Step(3);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(owner->fades.IsFading(ref));
}

} // namespace
} // namespace audio_test
