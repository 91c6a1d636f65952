// The robot's presentation: skins colour each robot's own material instances and pick a body by a
// wrapped index, the mode hum cross-fades from wherever a cancelled fade left it, and the moving loop
// never gets louder than its profile.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "game/config/factory.h"
#include "game/play/player_presentation.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/testing/world_fixture.h"

namespace Orra {
namespace {

// At 0.02 s a frame, the frame counts in the audio tests convert to time: 25 steps are 0.5 s and
// 60 are 1.2 s.
constexpr double kDt = 0.02;
const eng::Color kRed{1, 0, 0, 1};
const eng::Color kGreen{0, 1, 0, 1};
const eng::Color kBlue{0, 0, 1, 1};
const eng::Color kGrey{0.5f, 0.5f, 0.5f, 1};
const eng::Color kBlack{0, 0, 0, 1};

// Three body shapes, each with three material slots and a face point; a shell and a blade.
class VisualSkinTest : public eng::testing::WorldTest {
protected:
    // One separate material per slot. All robots of a test are built on these same three, so a
    // colour written to a shared material instead of a robot's own would show up on the other
    // robot and in shared_ itself.
    VisualSkinTest() {
        for (auto& m : shared_) {
            m = std::make_shared<eng::Material>(eng::ShaderKind::Lit);
        }
    }

    // Gives the new child the first `slots` shared materials; `slots` must not exceed 3, the size
    // of shared_, or the iterator range runs past the array.
    eng::MeshRenderer* Renderer(eng::SceneObject* parent, const std::string& name, int slots) {
        auto* r = World().CreateObject(name, &parent->Transform())->AddComponent<eng::MeshRenderer>();
        r->SetSharedMaterials(std::vector<std::shared_ptr<eng::Material>>(shared_.begin(), shared_.begin() + slots));
        return r;
    }
    // Each body carries its own face point, 1 higher than the previous body's, so the height of
    // the face alone tells which body it was placed on. A count of 0 leaves the body list empty,
    // with the shell and blade still there to be coloured.
    VisualSkin* NewRobot(int bodyCount = 3) {
        eng::SceneObject* robot = World().CreateObject("Robot");
        auto* skin = robot->AddComponent<VisualSkin>();
        skin->face = World().CreateObject("Face", &robot->Transform());
        skin->bodyRenderers = {Renderer(robot, "Shell", 1)};
        skin->blades = {Renderer(robot, "Blade", 2)};
        for (int i = 0; i < bodyCount; ++i) {
            eng::MeshRenderer* body = Renderer(robot, "Body" + std::to_string(i), 3);
            eng::SceneObject* point = World().CreateObject("FacePoint", &body->Transform());
            point->Transform().SetLocalPosition({0, 1.0f + static_cast<float>(i), 0});
            skin->bodies.emplace_back(body);
        }
        // The three roles take different slots of a body's three, so a mix-up between them changes
        // a colour the tests read.
        skin->bodyMatIndex = 0;
        skin->minorFrameMatIndex = 1;
        skin->mainFrameMatIndex = 2;
        return skin;
    }
    // Only the body index and body colour vary; the other parts have fixed, distinct colours, so a
    // part coloured from the wrong field is noticed.
    static SkinConfig::SkinModel Skin(int bodyIndex, eng::Color body) {
        return {.bodyIndex = bodyIndex, .body = body, .blade = kGrey, .mainFrame = kGreen, .minorFrame = kBlack};
    }

    std::array<std::shared_ptr<eng::Material>, 3> shared_;
};

TEST_F(VisualSkinTest, ColoursGoToEachRobotsOwnMaterialsAndNeverToAnotherRobot) {
    VisualSkin* first = NewRobot();
    VisualSkin* second = NewRobot();
    // The models are named variables because SetConfig writes the wrapped index back into the one
    // it is given.
    SkinConfig::SkinModel red = Skin(1, kRed);
    SkinConfig::SkinModel blue = Skin(2, kBlue);
    first->SetConfig(red);
    second->SetConfig(blue);

    EXPECT_EQ(first->bodyRenderers[0]->DrawMaterial(0)->Color(), kRed);
    EXPECT_EQ(second->bodyRenderers[0]->DrawMaterial(0)->Color(), kBlue);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(first->blades[0]->DrawMaterial(slot)->Color(), kGrey) << "every slot of a blade";
    }
    const eng::MeshRenderer* body = first->bodies[1].Get();
    EXPECT_EQ(body->DrawMaterial(0)->Color(), kRed);   // bodyMatIndex
    EXPECT_EQ(body->DrawMaterial(1)->Color(), kBlack); // minorFrameMatIndex
    EXPECT_EQ(body->DrawMaterial(2)->Color(), kGreen); // mainFrameMatIndex
    // The second robot shows body 2, so its body 1 is hidden here and must still have turned blue.
    EXPECT_EQ(second->bodies[1]->DrawMaterial(0)->Color(), kBlue) << "a hidden body is coloured too";
    for (const auto& m : shared_) {
        EXPECT_EQ(m->Color(), eng::Color::White()) << "the shared materials are untouched";
    }
}

TEST_F(VisualSkinTest, TheBodyIndexWrapsToTheBodiesAndIsWrittenBack) {
    // With three bodies, 7 leaves remainder 1. Negative indices wrap upwards: -7 % 3 is -1 in C++,
    // and adding 3 gives 2. With no bodies there is nothing to divide by, so 5 must come back
    // unchanged.
    const struct {
        int bodies, index, shown;
    } cases[] = {{3, 7, 1}, {3, 3, 0}, {3, 0, 0}, {3, -1, 2}, {3, -7, 2}, {1, 4, 0}, {0, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.bodies));
        VisualSkin* skin = NewRobot(c.bodies);
        SkinConfig::SkinModel model = Skin(c.index, kRed);
        skin->SetConfig(model);
        EXPECT_EQ(model.bodyIndex, c.shown) << "written back";
        EXPECT_EQ(skin->bodyRenderers[0]->DrawMaterial(0)->Color(), kRed) << "coloured with or without bodies";
        for (int i = 0; i < c.bodies; ++i) {
            EXPECT_EQ(skin->bodies[static_cast<std::size_t>(i)]->SceneObject().ActiveSelf(), i == c.shown) << i;
        }
        // Body i has its face point at height 1 + i, so showing body 2 puts the face at 3. Without
        // bodies there is no face point to compare with.
        if (c.bodies > 0) {
            EXPECT_NEAR(skin->face->Transform().Position().y, 1.0f + static_cast<float>(c.shown), 1e-5f)
                << "the face sits on the shown body";
        }
        World().Destroy(&skin->SceneObject());
    }
}

// The two loops with stand-in profiles: a moving sound whose volume is a range, and two hums.
class PlayerAudioTest : public eng::testing::WorldTest {
protected:
    PlayerAudioTest() {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        EXPECT_TRUE(eng::Resources::Configure());
        eng::AudioSystemSettings silent;
        silent.device.kind = eng::AudioDeviceKind::Null;
        audio_ = std::make_unique<eng::AudioSystem>(silent);
        World().AddSystem(audio_.get(), eng::AudioSystem::kOrder);
        SoundEffects::PlayerAudioClip& clips = Factory::Instance().soundEffects.playerAudioClips;
        clips.moving = Profile("Moving", eng::MinMaxValue::FromTwoConstants(0.2f, 0.4f));
        clips.killerMode = Profile("Killer", eng::MinMaxValue::FromConstant(0.7f));
        clips.cleanerMode = Profile("Cleaner", eng::MinMaxValue::FromConstant(0.6f));
        controller_ = World().CreateObject("Robot")->AddComponent<PlayerAudioController>();
    }
    // The robot goes, and a frame runs, while the audio system is still in the world. The system
    // is removed here because the world was given a bare pointer, and audio_ frees the object as
    // soon as this body ends.
    ~PlayerAudioTest() override {
        World().Destroy(&controller_->SceneObject());
        Step();
        World().RemoveSystem(audio_.get());
    }
    SoundProfile Profile(const std::string& name, eng::MinMaxValue volume) {
        auto profile = std::make_shared<Torvik::AudioPlayerProfile>();
        // The clip takes the profile's name, which is how ModeClip tells the two hums apart.
        profile->clip = eng::AssetRef<eng::AudioClip>(name, eng::AudioClip::FromSamples(name, 1, 48000, {0, 0.1f}));
        profile->volume = volume;
        return SoundProfile(name, profile);
    }
    // Dereferences the source and its clip, so the tests call it only after StartPlaying.
    const std::string& ModeClip() const { return controller_->modeSource->Clip()->Name(); }
    float ModeVolume() const { return controller_->modeSource->Volume(); }

    std::unique_ptr<eng::AudioSystem> audio_;
    PlayerAudioController* controller_ = nullptr;
};

TEST_F(PlayerAudioTest, TheMovingLoopIsCappedAtItsProfilesUpperVolumeEveryFrame) {
    controller_->StartPlaying();
    ASSERT_NE(controller_->movingSource.Get(), nullptr);
    EXPECT_TRUE(controller_->movingSource->IsPlaying());
    // The loop starts silent and becomes audible only through SetMovingVolume.
    EXPECT_EQ(controller_->movingSource->Volume(), 0);
    // The profile's range is 0.2 to 0.4. A volume drawn from it would almost surely miss 0.4 in
    // one of twenty tries, so repeating the call separates a fixed cap from a random one.
    for (int frame = 0; frame < 20; ++frame) {
        controller_->SetMovingVolume(5);
        EXPECT_FLOAT_EQ(controller_->movingSource->Volume(), 0.4f) << "the range's upper value, never a draw";
    }
    // 0.1 is under the range's lower value of 0.2 and still passes unchanged: the profile sets a
    // ceiling, not a floor.
    controller_->SetMovingVolume(0.1f);
    EXPECT_FLOAT_EQ(controller_->movingSource->Volume(), 0.1f);
    controller_->StopPlaying();
    EXPECT_FALSE(controller_->movingSource->IsPlaying());
    EXPECT_FALSE(controller_->modeSource->IsPlaying());
}

TEST_F(PlayerAudioTest, ASecondModeChangeDropsTheFirstFadeAndContinuesFromTheVolumeReached) {
    controller_->StartPlaying(); // no robot: the Cleaner's hum
    Step(60, kDt);
    ASSERT_EQ(ModeClip(), "Cleaner");
    EXPECT_FLOAT_EQ(ModeVolume(), 0.6f);
    EXPECT_TRUE(controller_->modeSource->IsPlaying());

    controller_->PlaySoundByPlayerMode(PlayerMode::Killer);
    Step(10, kDt); // 0.2 s into the fade-out
    // The fade began at 0.6, and the bounds make sure it is caught partway, neither barely started
    // nor finished.
    const float reached = ModeVolume();
    EXPECT_LT(reached, 0.5f);
    EXPECT_GT(reached, 0.3f);
    // Going back to Cleaner means the clip should never change. Had the first fade survived, it
    // would have reached its end after 0.3 s more, 15 frames into the loop below, and switched to
    // Killer there.
    controller_->PlaySoundByPlayerMode(PlayerMode::Cleaner);
    float last = reached;
    for (int frame = 0; frame < 25; ++frame) { // the new fade-out, 0.5 s
        Step(1, kDt);
        // The small tolerance absorbs float rounding; a fade restarted from the full 0.6 would
        // exceed it at once.
        EXPECT_LE(ModeVolume(), last + 1e-6f) << "frame " << frame << ": no jump back up";
        last = ModeVolume();
        EXPECT_EQ(ModeClip(), "Cleaner") << "frame " << frame << ": the first fade never switched";
    }
    Step(5, kDt); // the pause before the restart
    EXPECT_FLOAT_EQ(ModeVolume(), PlayerAudioController::FADED_OUT_VOLUME);
    // Another 0.6 s covers the rest of the pause and the rise to the Cleaner profile's 0.6.
    Step(30, kDt);
    EXPECT_FLOAT_EQ(ModeVolume(), 0.6f);
    EXPECT_TRUE(controller_->modeSource->IsPlaying());

    controller_->PlaySoundByPlayerMode(PlayerMode::Killer);
    // 1.4 s leaves room for a whole uninterrupted change: fade-out, pause, clip switch and rise.
    // The cancelled one above needed 1.2 s from its second call.
    Step(70, kDt);
    EXPECT_EQ(ModeClip(), "Killer");
    EXPECT_FLOAT_EQ(ModeVolume(), 0.7f);
}

using RobotAnimationTest = eng::testing::WorldTest;

TEST_F(RobotAnimationTest, TheRobotsModeAndGunSwitchReachItsAnimationSwitches) {
    // The smallest controller with both parameters. Its single state has no transitions, so
    // nothing consumes the trigger before the test reads it.
    auto controller = eng::AnimatorController::FromJson(R"({"name": "Robot",
        "parameters": [{"name": "killing", "type": "Bool"}, {"name": "GunTrigger", "type": "Trigger"}],
        "defaultState": "Idle", "states": [{"name": "Idle"}]})");
    ASSERT_TRUE(controller) << controller.Message();
    eng::SceneObject* robot = World().CreateObject("Robot");
    robot->AddComponent<eng::Animator>()->SetController(*controller);
    auto* animation = robot->AddComponent<RobotAnimationController>();
    auto* player = robot->AddComponent<Player>();
    // Runs the components' start, in which the animation controller finds the Animator added
    // beside it; the mode changes below rely on that reference.
    Step();
    ASSERT_NE(animation->animator.Get(), nullptr) << "its own animator, taken when it starts";
    // No frame runs between these calls and the checks, so each switch must reach the animator
    // within the call itself.
    player->SetMode(PlayerMode::Killer);
    EXPECT_TRUE(animation->animator->GetBool(RobotAnimationController::ANIM_STATE_BOOL_KEY));
    player->SetMode(PlayerMode::Cleaner);
    EXPECT_FALSE(animation->animator->GetBool(RobotAnimationController::ANIM_STATE_BOOL_KEY));
    player->SetActiveGun(true);
    EXPECT_TRUE(animation->animator->GetBool(RobotAnimationController::ANIM_STATE_TRIGGER_GUN));
}

} // namespace
} // namespace Orra
