#include "platform/animation/legacy_animation.h"

#include <gtest/gtest.h>

#include "tests/platform/animation/animation_test_helpers.h"

namespace eng::testing {
namespace {

class LegacyAnimationTest : public RobotTest {
protected:
    LegacyAnimationTest() {
        anim = robot->AddComponent<LegacyAnimation>();
        anim->AddClip(HoldClip("Low", "Body/Arm", "localPosition.x", 0));
        anim->AddClip(HoldClip("High", "Body/Arm", "localPosition.x", 10));
        anim->AddClip(HoldClip("Pop", "Body/Arm", "localPosition.x", 4, 0.5f, WrapMode::Once));
    }
    float ArmX() const { return arm->Transform().LocalPosition().x; }
    LegacyAnimation* anim;
};

TEST_F(LegacyAnimationTest, CrossFadeBlendsTwoClips) {
    ASSERT_TRUE(anim->Play("Low"));
    anim->Advance(0.125f);
    ASSERT_TRUE(anim->CrossFade("High", 1.0f));
    anim->Advance(0.5f);
    EXPECT_FLOAT_EQ(ArmX(), 5.0f);
    EXPECT_TRUE(anim->IsPlaying("Low"));
    anim->Advance(0.5f);
    EXPECT_FLOAT_EQ(ArmX(), 10.0f);
    anim->Advance(0.125f);
    EXPECT_FALSE(anim->IsPlaying("Low"));
    EXPECT_TRUE(anim->IsPlaying("High"));
}

TEST_F(LegacyAnimationTest, OnceClipStopsAtItsEndAndPlayStopsTheOthers) {
    anim->Play("High");
    anim->Play("Pop");
    EXPECT_FALSE(anim->IsPlaying("High"));
    EXPECT_FLOAT_EQ(ArmX(), 4.0f);
    anim->Advance(0.25f);
    EXPECT_TRUE(anim->IsPlaying());
    anim->Advance(0.25f);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_FLOAT_EQ(ArmX(), 4.0f); // the last pose stays
}

TEST_F(LegacyAnimationTest, StopRewindAndUnknownNames) {
    anim->Play("High");
    anim->Advance(0.25f);
    EXPECT_DOUBLE_EQ(anim->State("High")->time, 0.25);
    anim->Rewind();
    EXPECT_DOUBLE_EQ(anim->State("High")->time, 0.0);
    EXPECT_TRUE(anim->IsPlaying("High"));
    anim->Stop();
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_FALSE(anim->Play("Nope"));
    EXPECT_FALSE(anim->CrossFade("Nope"));
}

TEST_F(LegacyAnimationTest, PlaysItsDefaultClipAutomaticallyAndFiresEvents) {
    AnimationClipDesc d;
    d.name = "Spin";
    d.length = 1;
    d.wrapMode = WrapMode::Loop;
    d.events = {{0.5f, "Kick"}};
    SceneObject* key = CreateObject("Key");
    auto* recorder = key->AddComponent<EventRecorder>();
    auto* spin = key->AddComponent<LegacyAnimation>();
    spin->AddClip(*AnimationClip::Create(d));
    EXPECT_EQ(spin->DefaultClip(), "Spin");
    Step(1, 0.125); // Start plays the default clip
    EXPECT_TRUE(spin->IsPlaying("Spin"));
    for (int i = 0; i < 16; ++i) {
        spin->Advance(0.125f);
    }
    EXPECT_EQ(recorder->Count("Kick"), 2);
}

} // namespace
} // namespace eng::testing
