/*
 * Checks clip playback by random choice, by id and in sequence, and a colour animation on an
 * image. The clip tests share a fixture with one object, three clips and a seeded random source;
 * playback advances with the world's frames, so remaining lengths and clip times are read after
 * running it for a known time. The colour tests build a new image and animation as needed and
 * mostly step the animation directly, which keeps its times exact. The start at a random time is
 * the exception: it depends on the first world frame.
 */
#include "widgets/ui_helpers_animation.h"

#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/animation/animation_clip.h"
#include "platform/animation/legacy_animation.h"
#include "platform/math/random.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/image.h"

namespace {

using Torvik::OldUIColorAnimation;
using Torvik::SequentialAnimation;
using Torvik::SimpleAnimation;

// The clip animates nothing; its name and length are all that the tests need.
eng::AnimationClipPtr Clip(const std::string& name, float length) {
    eng::AnimationClipDesc d;
    d.name = name;
    d.length = length;
    return *eng::AnimationClip::Create(d);
}

// A legacy animation with a 1-s "Idle" (id 1), a 1-s "Wave" (id 2), both in group 0 with chances 3
// and 1, and a 2-s "Jump" (id 3) alone in group 1.
class SimpleAnimationTest : public eng::testing::WorldTest {
protected:
    SimpleAnimationTest() {
        eng::SceneObject* o = World().CreateObject("Hero");
        legacy = o->AddComponent<eng::LegacyAnimation>(eng::LegacyAnimation::Settings{false, ""});
        legacy->AddClip(Clip("Idle", 1));
        legacy->AddClip(Clip("Wave", 1));
        legacy->AddClip(Clip("Jump", 2));
        anim = o->AddComponent<SimpleAnimation>();
        anim->target = legacy;
        // The last three numbers of an entry are its id, its group and its chance.
        anim->animations = {
            {"idle", "Idle", {}, 1, 0, 3}, {"wave", "Wave", {}, 2, 0, 1}, {"jump", "Jump", {}, 3, 1, 1}};
        // `random` is declared further down, but its initializer has run before this constructor
        // body, so its address can be handed over here. The fixed seed gives the same picks on
        // each run.
        anim->SetRandom(&random);
        Step();
    }
    eng::LegacyAnimation* legacy = nullptr;
    SimpleAnimation* anim = nullptr;
    eng::Random random{2024};
};

TEST_F(SimpleAnimationTest, RandomPicksFollowTheChances) {
    std::map<int, int> picks;
    for (int i = 0; i < 4000; ++i) {
        anim->PlayRandom(0, SimpleAnimation::Mode::StopPrevious);
        ++picks[anim->CurrentId()];
    }
    // Must come before the reads below, because operator[] would add missing ids with a count of 0
    // and hide a wrong pick. It also makes sure that the divisor is not zero.
    ASSERT_EQ(picks.size(), 2u) << "only entries of the group";
    // Chances of 3 and 1 mean about 3000 and 1000 of the 4000 picks; the tolerance allows for the
    // random spread.
    const double ratio = static_cast<double>(picks[1]) / picks[2];
    EXPECT_NEAR(ratio, 3.0, 0.3) << picks[1] << " : " << picks[2];
    EXPECT_TRUE(legacy->IsPlaying(anim->CurrentState()->name));
}

TEST_F(SimpleAnimationTest, DiscardNextKeepsTheCurrentClipWhileItHasTimeLeft) {
    anim->PlayRandom(1, SimpleAnimation::Mode::DiscardNext);
    ASSERT_EQ(anim->CurrentId(), 3);
    EXPECT_FLOAT_EQ(anim->RemainingLength(), 2.0f);
    // The jump lasts 2 s, so 0.5 s are left and requests for the other group must be dropped.
    RunFor(1.5);
    for (int i = 0; i < 50; ++i) {
        anim->PlayRandom(0, SimpleAnimation::Mode::DiscardNext);
        ASSERT_EQ(anim->CurrentId(), 3) << "the jump still has half a second";
    }
    // 2.1 s in total: the jump has no time left, so the next request is accepted.
    RunFor(0.6);
    anim->PlayRandom(0, SimpleAnimation::Mode::DiscardNext);
    EXPECT_NE(anim->CurrentId(), 3);

    // The same pick only renews the remaining length; the clip goes on where it was.
    anim->PlayById(3, false);
    RunFor(0.5);
    // Group 1 holds only the jump, so this pick is bound to be the clip that is already playing.
    anim->PlayRandom(1, SimpleAnimation::Mode::StopPrevious);
    EXPECT_EQ(anim->CurrentId(), 3);
    EXPECT_FLOAT_EQ(anim->RemainingLength(), 2.0f);
    // The clip's own time is still 0.5 although the remaining length is back at 2, so the two must
    // not be taken for the same clock.
    EXPECT_NEAR(legacy->State("Jump")->time, 0.5, 0.02);
    anim->PlayRandom(3, SimpleAnimation::Mode::StopPrevious); // an empty group changes nothing
    EXPECT_EQ(anim->CurrentId(), 3);
}

TEST_F(SimpleAnimationTest, PlayByIdStopAndTheirGuards) {
    anim->PlayById(3, true);
    EXPECT_TRUE(legacy->IsPlaying("Jump"));
    RunFor(0.5);
    anim->PlayById(3, true);
    EXPECT_NEAR(anim->RemainingLength(), 1.5f, 0.02f) << "justOnce leaves a playing id alone";
    // Without justOnce the same id is accepted again and the full 2 s are counted anew.
    anim->PlayById(3, false);
    EXPECT_FLOAT_EQ(anim->RemainingLength(), 2.0f);
    anim->PlayById(42, false);
    EXPECT_EQ(anim->CurrentId(), 3) << "no entry with that id: nothing";

    anim->Stop();
    EXPECT_FALSE(legacy->IsPlaying());
    // After Stop an id of -1 and a null state stand for nothing playing, so callers must check
    // CurrentState before using it.
    EXPECT_EQ(anim->CurrentId(), -1);
    EXPECT_EQ(anim->CurrentState(), nullptr);
    anim->Stop(); // stopping twice is harmless
}

TEST_F(SimpleAnimationTest, SequentialAnimationCyclesWheneverNothingPlays) {
    auto* seq = World().CreateObject("Sequence")->AddComponent<SequentialAnimation>();
    seq->target = legacy;
    Step(); // an empty list does nothing
    EXPECT_FALSE(legacy->IsPlaying());

    seq->animations = {"Wave", "Jump"};
    std::string order;
    std::string last;
    // 390 frames at 60 per second are 6.5 s. Two rounds of 1 s + 2 s take 6 s, so the loop ends
    // half a second into the fifth clip.
    for (int i = 0; i < 60 * 6 + 30; ++i) {
        Step();
        for (const char* name : {"Wave", "Jump"}) {
            const eng::ClipPlayback* s = legacy->State(name);
            // During a change two clips can be enabled at once. The target weight picks the one
            // being faded in, and comparing with `last` records a clip when it takes over, not on
            // each frame.
            if (s->enabled && s->targetWeight > 0 && last != name) {
                last = name;
                order += std::string(name) + " ";
            }
        }
    }
    EXPECT_EQ(order, "Wave Jump Wave Jump Wave ") << "1 s, 2 s, 1 s, 2 s, then the fifth";
}

class ColorAnimationTest : public eng::testing::WorldTest {
protected:
    // A fresh animation from black transparent to white opaque over `length` seconds, at time 0.
    OldUIColorAnimation* Make(float length) {
        // Each call makes a new object and points `image` at it, so checks through `image` concern
        // the latest animation only.
        eng::SceneObject* o = World().CreateObject("Glow");
        image = o->AddComponent<eng::Image>();
        // Four different values, none of them equal to a gradient value used in the tests, show
        // which channels a copy mode has left alone.
        image->SetColor({0.1f, 0.2f, 0.3f, 0.4f});
        auto* anim = o->AddComponent<OldUIColorAnimation>();
        anim->graphic = image;
        anim->gradient = eng::Gradient::FromTwoColors({0, 0, 0, 0}, {1, 1, 1, 1});
        anim->randomTime = false;
        anim->length = length;
        return anim;
    }
    eng::Image* image = nullptr;
};

TEST_F(ColorAnimationTest, TimeRunsOverTheLengthByWrapMode) {
    using Wrap = OldUIColorAnimation::WrapMode;
    struct Case {
        Wrap wrap;
        float speed;
        std::vector<float> times; // after each second, in steps of 0.25 s
    };
    // Length 2 s.
    const Case cases[] = {
        {Wrap::Once, 1, {1, 2, 2, 2}},
        {Wrap::Loop, 1, {1, 2, 0.75f, 1.75f}}, // 2.25 jumps back to 0
        {Wrap::PingPong, 1, {1, 2, 1, 0}},
        {Wrap::PingPong, 2, {2, 0, 2, 0}},
    };
    // With Loop at speed 1 the time may stand at 2, the full length. The next step of 0.25 goes
    // past it and restarts at 0, and three more steps give 0.75. PingPong at speed 2 moves 0.5 per
    // step, so it is at 2 after one second and back at 0 after the next.
    for (const Case& c : cases) {
        OldUIColorAnimation* anim = Make(2);
        anim->wrapMode = c.wrap;
        anim->speed = c.speed;
        std::vector<float> times;
        for (int second = 0; second < 4; ++second) {
            for (int i = 0; i < 4; ++i) {
                // Calls the component itself, not the fixture's Step, so no world frame runs and
                // the time moves by exactly these amounts.
                anim->Step(0.25f);
            }
            times.push_back(anim->Time());
        }
        // Exact comparison works because steps of 0.25 and 0.5 add up without rounding.
        EXPECT_EQ(times, c.times) << static_cast<int>(c.wrap) << " speed " << c.speed;
        // The gradient's alpha runs from 0 to 1, so alpha is the fraction of the length: a time of
        // 1.75 of 2 gives 0.875.
        EXPECT_NEAR(image->Color().a, times.back() / 2, 1e-5f) << "written at time / length";
    }
}

TEST_F(ColorAnimationTest, CopyModesAndAZeroLength) {
    using Copy = OldUIColorAnimation::CopyMode;
    struct Case {
        Copy mode;
        eng::Color expected;
    };
    // Half of the 1 s length puts each gradient channel at 0.5, so a value other than 0.5 in an
    // expected colour is one the image had before.
    for (const Case& c : {Case{Copy::All, {0.5f, 0.5f, 0.5f, 0.5f}}, Case{Copy::RGB, {0.5f, 0.5f, 0.5f, 0.4f}},
                          Case{Copy::A, {0.1f, 0.2f, 0.3f, 0.5f}}}) {
        OldUIColorAnimation* anim = Make(1);
        anim->copyMode = c.mode;
        anim->Step(0.5f);
        const eng::Color got = image->Color();
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k], c.expected[k], 1e-5f) << static_cast<int>(c.mode) << " channel " << k;
        }
    }

    // Time divided by a length of 0 has no usable value, so this case needs its own answer: the
    // colour at the start of the gradient.
    OldUIColorAnimation* anim = Make(0);
    anim->Step(0.5f);
    EXPECT_EQ(image->Color(), (eng::Color{0, 0, 0, 0})) << "a zero length holds the start colour, without NaN";
}

TEST_F(ColorAnimationTest, RandomTimeStartsWithinTheLengthAndTheFirstFrameWrites) {
    OldUIColorAnimation* anim = Make(3);
    anim->randomTime = true;
    // A frame of zero length lets the component start and write its colour without moving the time
    // on, so Time still shows the random start.
    Step(1, 0);
    EXPECT_GE(anim->Time(), 0.0f);
    EXPECT_LE(anim->Time(), 3.0f);
    // The alpha matches the random time, not 0, so the colour was written after the time had been
    // picked.
    EXPECT_NEAR(image->Color().a, anim->Time() / 3, 1e-4f);
}

} // namespace
