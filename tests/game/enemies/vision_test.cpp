// The vision's state machine on a manual clock in a small physics scene with a stand-in robot: the
// sequence and timing of its states, which robot modes count, the music and the detection sound, a
// blind boss, the level not being played, the cone's colours and where the cone hangs.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_components.h"
#include "audio/audio_manager.h"
#include "audio/audio_player.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/game.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/enemies/enemy_world.h"
#include "game/enemies/vision.h"
#include "platform/audio/audio_assets.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/render_components.h"
#include "platform/render/renderer.h"
#include "platform/resources/asset_ref.h"
#include "platform/resources/component_registry.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/image.h"
#include "tests/game/null_audio.h"

namespace Orra {
namespace {

// Six of these frames make 0.12 s, a little more than the 0.1 s between two searches, so stepping
// by 6 lets at least one search run.
constexpr double kFrame = 0.02; // seconds: one fixed step per frame

// Plain public fields stand for what the vision asks of the robot, so a test can switch mode or
// gun between two frames. TargetObject() dereferences object, which therefore has to be set before
// the robot hook can hand this out; the fixture's constructor does it in that order.
class StandInRobot final : public EnemyTarget {
public:
    eng::SceneObject* object = nullptr;
    int mode = kCleanerFlag;
    bool gun = false;

    eng::SceneObject& TargetObject() override { return *object; }
    int ModeFlags() const override { return mode; }
    bool IsGunActive() const override { return gun; }
    // Hits are dropped: these tests follow detection and do not care about damage.
    void TakeEnemyHit(float, eng::Vector3) override {}
};

class VisionTest : public eng::testing::WorldTest {
protected:
    // The physics world is made in the initialiser list, so it exists before the body adds the
    // robot's collider.
    VisionTest() : physics_(std::make_unique<eng::PhysicsWorld>(World(), NoGravity())) {
        PhysicsLayer::NameLayers();
        robot_.object = World().CreateObject("Robot");
        robot_.object->SetLayer(PhysicsLayer::Player());
        robot_.object->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.4f});
        MoveRobot(kInSight);
        // Captures the fixture and returns the address of its own member, so the pointer holds for
        // as long as the test runs. A null return stands for a level whose robot is not there yet.
        EnemyWorld::robot = [this]() -> EnemyTarget* { return hasRobot_ ? &robot_ : nullptr; };
        EnemyWorld::isPlaying = [this] { return playing_; };
        // These flags are static and keep what the previous test left in them. Every test starts
        // with the level music on and the action music off, the pair that a first sighting flips.
        Torvik::Game::actionMusicPlaying = false;
        Torvik::Game::levelMusicPlaying = true;
        sharedCone_ = std::make_shared<eng::Material>(eng::ShaderKind::Cone);
    }

    // Without gravity nothing drops while a test steps through its frames, so the robot stays
    // exactly where MoveRobot put it.
    static eng::PhysicsSettings NoGravity() {
        eng::PhysicsSettings s;
        s.gravity = eng::Vector3::Zero();
        return s;
    }

    // An enemy at the origin facing +Z: its cone (reach 5, 60 degrees) half a metre up, a head symbol,
    // and the vision, whose fields are set before the object becomes active.
    Vision* MakeEnemy(int playerModeMask = EnemyTarget::kCleanerFlag, eng::Vector3 at = eng::Vector3::Zero()) {
        eng::SceneObject* enemy = World().CreateObject("Enemy");
        enemy->SetActive(false);
        enemy->Transform().SetPosition(at);
        eng::SceneObject* cone = World().CreateObject("Cone", &enemy->Transform());
        cone->Transform().SetLocalPosition({0, 0.5f, 0});
        cone->AddComponent<eng::MeshFilter>();
        // Every enemy gets the same material object, so a test can tell whether recolouring one
        // cone leaks into another or into the shared material.
        cone->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(sharedCone_);
        cone->AddComponent<FieldOfView>()->viewRadius = 5;
        eng::SceneObject* symbol = World().CreateObject("Indicator", &enemy->Transform());
        auto* indicator = symbol->AddComponent<VisionIndicator>();
        indicator->warningImage = World().CreateObject("?", &symbol->Transform())->AddComponent<eng::Image>();
        indicator->attackingImage = World().CreateObject("!", &symbol->Transform())->AddComponent<eng::Image>();
        auto* vision = enemy->AddComponent<Vision>();
        vision->playerModeMask = playerModeMask;
        // The robot was put on the Player layer in the constructor, which is how a search can find
        // it. Obstacles have a mask of their own, so the robot does not block the view of itself.
        vision->targetMask = static_cast<std::uint32_t>(PhysicsLayer::Mask(PhysicsLayer::Player()));
        vision->obstacleMask = static_cast<std::uint32_t>(PhysicsLayer::Mask(PhysicsLayer::Obstacle()));
        enemy->SetActive(true);
        return vision;
    }

    void MoveRobot(eng::Vector3 at) { robot_.object->Transform().SetPosition(at); }
    void Frames(int n) { Step(n, kFrame); }
    // Reads the material the renderer really draws with in slot 0, not sharedCone_, so a change
    // made on this enemy's own instance shows here.
    static eng::Color ConeColor(Vision& vision) {
        return vision.GetFieldOfView()->viewMeshRenderer.Get()->DrawMaterial(0)->Color();
    }

    // Both points lie at the cone's height and 3 from an enemy at the origin, inside the reach of
    // 5. They differ only in angle: kInSight is straight ahead on +Z, kBehind is 180 degrees off
    // and so outside the 60 degree cone.
    static constexpr eng::Vector3 kInSight{0, 0.5f, 3};
    static constexpr eng::Vector3 kBehind{0, 0.5f, -3};

    // Held by pointer so that a test which destroys the world itself can let the physics go first.
    std::unique_ptr<eng::PhysicsWorld> physics_;
    StandInRobot robot_;
    bool hasRobot_ = true;
    bool playing_ = true;
    std::shared_ptr<eng::Material> sharedCone_;
};

TEST_F(VisionTest, ItAttacksAtTheFirstSearchThatSeesTheRobotAndWarnsAtTheFirstThatDoesNot) {
    Vision* vision = MakeEnemy();
    EXPECT_EQ(vision->State(), VisionState::Idle) << "idle as soon as it is created";
    std::vector<VisionState> previous;
    // The event passes the state being left, not the new one: Idle to Attacking to Warning to
    // Attacking is recorded as Idle, Attacking, Warning. Subscribing after MakeEnemy() leaves out
    // anything raised during creation.
    eng::Subscription sub = vision->onStateChanged.Subscribe([&](VisionState s) { previous.push_back(s); });

    Frames(4); // 0.08 s: no search yet
    EXPECT_EQ(vision->State(), VisionState::Idle);
    Frames(2); // the search at 0.1 s
    EXPECT_EQ(vision->State(), VisionState::Attacking);
    EXPECT_EQ(vision->TargetObject(), robot_.object);

    Frames(2);
    EXPECT_EQ(vision->State(), VisionState::Attacking) << "a robot in sight changes nothing";
    MoveRobot(kBehind);
    // The robot moved at 0.16 s and these frames end at 0.28 s, so the search due at about 0.2 s
    // falls among them.
    Frames(6); // the next search
    EXPECT_EQ(vision->State(), VisionState::Warning);

    Frames(50); // a hidden robot never sends Warning back to Idle
    EXPECT_EQ(vision->State(), VisionState::Warning);
    MoveRobot(kInSight);
    Frames(6);
    EXPECT_EQ(vision->State(), VisionState::Attacking);
    EXPECT_EQ(previous, (std::vector<VisionState>{VisionState::Idle, VisionState::Attacking, VisionState::Warning}));
}

TEST_F(VisionTest, ACleanerOnlyMaskIgnoresAKillerUntilTheGunIsOnAndThenReactsToBothModes) {
    Vision* vision = MakeEnemy(EnemyTarget::kCleanerFlag);
    robot_.mode = EnemyTarget::kKillerFlag;
    // 0.4 s, long enough for several searches, so Idle here means that the robot was looked at and
    // passed over.
    Frames(20);
    EXPECT_EQ(vision->State(), VisionState::Idle) << "a killer is not what this enemy watches for";
    EXPECT_FALSE(vision->HasSeenPlayer());

    robot_.gun = true;
    Frames(6);
    EXPECT_EQ(vision->State(), VisionState::Attacking) << "an active gun always counts";
    EXPECT_EQ(vision->playerModeMask, Vision::kAllModes);

    robot_.gun = false;
    // Put back to Idle by hand with the gun off and the robot still a killer. The first mask would
    // ignore it, so the attack that follows can only come from the widened playerModeMask.
    vision->SetVisionState(VisionState::Idle);
    Frames(6);
    EXPECT_EQ(vision->State(), VisionState::Attacking) << "after the first sighting both modes count";
}

TEST_F(VisionTest, OnlyTheFirstSeerPlaysTheDetectionSoundAndOnlyTheLastSeerGoneBringsTheLevelMusicBack) {
    testing::NullAudio audio(World());
    Step();
    // The voices already playing before any enemy exists. The checks below compare against this
    // number, so they do not depend on how many voices the music takes.
    const int quiet = audio.Voices();
    const std::string action = Factory::Musics::GetActionMusicIndex();
    const std::string level = Factory::Musics::GetMusicLevelIndex();
    for (int number = 0; number < 6; ++number) {
        PlayInfo::level.number = number;
        EXPECT_NE(Factory::Musics::GetMusicLevelIndex(), action) << "a shared tag would make the switch a no-op";
    }
    // The loop leaves the number at 5; it goes back to 0 before any enemy is made, so the return
    // of the level music below is checked for level 0.
    PlayInfo::level.number = 0;

    Vision* first = MakeEnemy();
    // Seen from (1, 0, 0) the robot is about 3.2 away and 18 degrees off +Z, so this enemy sees it
    // as well as the first one does.
    Vision* second = MakeEnemy(EnemyTarget::kCleanerFlag, {1, 0, 0});
    Frames(6);
    ASSERT_EQ(first->State(), VisionState::Attacking);
    ASSERT_EQ(second->State(), VisionState::Attacking);
    EXPECT_EQ(audio.Voices(), quiet + 1) << "one detection sound for two seers";
    EXPECT_EQ(Vision::NumberOfEnemySeenByPlayer(), 2);
    EXPECT_EQ(Torvik::AudioManager::CurrentTag(), action);
    EXPECT_TRUE(Torvik::Game::actionMusicPlaying);
    EXPECT_FALSE(Torvik::Game::levelMusicPlaying);

    // The seer is destroyed while still Attacking, without passing through Warning or Idle, so its
    // removal itself has to take it out of the count.
    World().Destroy(&first->SceneObject());
    Frames(1);
    EXPECT_EQ(Vision::NumberOfEnemySeenByPlayer(), 1);
    EXPECT_EQ(Torvik::AudioManager::CurrentTag(), action) << "a seer still lives";
    World().Destroy(&second->SceneObject());
    Frames(1);
    EXPECT_EQ(Vision::NumberOfEnemySeenByPlayer(), 0);
    EXPECT_EQ(Torvik::AudioManager::CurrentTag(), level);
    EXPECT_FALSE(Torvik::Game::actionMusicPlaying);
    EXPECT_TRUE(Torvik::Game::levelMusicPlaying);

    MakeEnemy();
    Frames(6);
    // One voice more than the single detection sound above: the count fell to 0 in between, so
    // this enemy is a first seer again.
    EXPECT_EQ(audio.Voices(), quiet + 2) << "with no seer left the next one plays it again";
    // The world goes before the audio system its sources play on.
    audio.Detach();
    physics_.reset();
    // After Detach() the destructor of audio finds no world and does nothing, which lets audio
    // outlive the world to the end of this scope.
    DestroyWorld();
}

TEST_F(VisionTest, ABlindVisionKeepsItsStateButStillCountsTheSighting) {
    Vision* vision = MakeEnemy(EnemyTarget::kCleanerFlag);
    // Set after the object became active but before the first search at 0.1 s, so no state change
    // slips through.
    vision->isBlind = true;
    int changes = 0;
    eng::Subscription sub = vision->onStateChanged.Subscribe([&](VisionState) { ++changes; });
    Frames(6);
    EXPECT_EQ(vision->State(), VisionState::Idle);
    EXPECT_EQ(changes, 0);
    // The side effects that come before the refused change, in their order.
    EXPECT_EQ(vision->playerModeMask, Vision::kAllModes);
    EXPECT_TRUE(Torvik::Game::actionMusicPlaying);
    EXPECT_EQ(vision->TargetObject(), robot_.object);
    // The sighting is remembered apart from the state: it is true here although the vision is
    // still Idle.
    EXPECT_TRUE(vision->HasSeenPlayer());
    EXPECT_EQ(Vision::NumberOfEnemySeenByPlayer(), 1);

    // The robot never left the view, so the next search asks for Attacking again and this time the
    // change is accepted.
    vision->isBlind = false;
    Frames(6);
    EXPECT_EQ(vision->State(), VisionState::Attacking);
}

TEST_F(VisionTest, SearchesChangeNothingOutsidePlayOrWithoutARobot) {
    struct Case {
        const char* name;
        bool playing;
        bool robot;
    };
    // Each case runs twice over one enemy: first it must not notice the robot while the condition
    // holds, then it becomes a seer in normal play and must not lose the robot when the condition
    // returns.
    for (const Case c : {Case{"not playing", false, true}, Case{"no robot yet", true, false}}) {
        SCOPED_TRACE(c.name);
        playing_ = c.playing;
        hasRobot_ = c.robot;
        Vision* vision = MakeEnemy();
        Frames(20);
        EXPECT_EQ(vision->State(), VisionState::Idle);
        EXPECT_EQ(vision->TargetObject(), nullptr);
        EXPECT_EQ(vision->playerModeMask, EnemyTarget::kCleanerFlag);
        EXPECT_FALSE(vision->HasSeenPlayer());
        EXPECT_FALSE(Torvik::Game::actionMusicPlaying);

        // Nor does a seer lose sight while the level is not played.
        playing_ = true;
        hasRobot_ = true;
        Frames(6);
        ASSERT_EQ(vision->State(), VisionState::Attacking);
        playing_ = c.playing;
        hasRobot_ = c.robot;
        // In normal play this move would bring Warning at the next search; here 0.4 s of frames
        // must leave the state alone.
        MoveRobot(kBehind);
        Frames(20);
        EXPECT_EQ(vision->State(), VisionState::Attacking);
        // The next case expects the action music to be off and the robot to be in view. So this
        // seer has to be gone, with a frame run for its removal, and the robot moved back before
        // the loop goes on.
        World().Destroy(&vision->SceneObject());
        MoveRobot(kInSight);
        Frames(1);
    }
}

TEST_F(VisionTest, TwoStateChangesWithinASecondEndInTheLaterColourOnThisConeOnly) {
    const Model::FieldOfViewColor& colors = Config::StaticData().fieldOfViewColors;
    // With equal colours the final check would pass even if the wrong fade had won.
    ASSERT_NE(colors.Attacking, colors.Warning);
    // Outside play the searches change nothing, so the states here are just those the test sets.
    playing_ = false;
    Vision* vision = MakeEnemy();
    Vision* other = MakeEnemy(EnemyTarget::kCleanerFlag, {5, 0, 0});
    const eng::Color shared = sharedCone_->Color();
    // 1.2 s, enough for the fade to the Idle colour to end before the first change.
    Frames(60);
    EXPECT_EQ(ConeColor(*vision), colors.Idle);

    vision->SetVisionState(VisionState::Attacking);
    Frames(25); // 0.5 s into the first fade
    vision->SetVisionState(VisionState::Warning);
    Frames(30); // the first fade ends and sets its colour; the second goes on from there
    EXPECT_NE(ConeColor(*vision), colors.Warning);
    // Counted from the change to Warning, 0.6 s had passed at the check above and 1.2 s have
    // passed after these frames, which is longer than a fade.
    Frames(30);
    EXPECT_EQ(ConeColor(*vision), colors.Warning);
    EXPECT_EQ(ConeColor(*other), colors.Idle) << "each cone has its own material instance";
    EXPECT_EQ(sharedCone_->Color(), shared);
}

TEST_F(VisionTest, TheSymbolShowsExclamationWhileAttackingAndQuestionWhileWarning) {
    playing_ = false;
    Vision* vision = MakeEnemy();
    Frames(1);
    VisionIndicator* indicator = vision->Indicator();
    ASSERT_NE(indicator, nullptr);
    // Gives the pair (question mark, exclamation mark) from the objects' own active flags, the
    // same order as in the table below.
    auto shown = [&] {
        return std::pair{indicator->warningImage.Get()->SceneObject().ActiveSelf(),
                         indicator->attackingImage.Get()->SceneObject().ActiveSelf()};
    };
    EXPECT_EQ(shown(), std::pair(false, false));
    struct Case {
        VisionState state;
        bool warning;
        bool attacking;
    };
    // The rows run in order on one vision and build on each other: None has to keep the picture
    // that the Attacking row left.
    const Case cases[] = {
        {VisionState::Attacking, false, true},
        {VisionState::None, false, true}, // unchanged
        {VisionState::Warning, true, false},
        {VisionState::Idle, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        vision->SetVisionState(c.state);
        EXPECT_EQ(shown(), std::pair(c.warning, c.attacking));
    }
}

TEST_F(VisionTest, TheConeHangsAtTheHeadAboveItsOriginAndComesBackToItsFirstPlace) {
    Vision* vision = MakeEnemy();
    eng::SceneObject* head = World().CreateObject("Head", &vision->Transform());
    head->Transform().SetLocalPosition({0.3f, 1.6f, 0.2f});
    eng::Transform& cone = vision->GetFieldOfView()->Transform();

    // The cone moves over to the head's x and z but keeps its world height of 0.5; with the head
    // at 1.6 that gives a local y of 0.5 - 1.6 = -1.1.
    vision->SetParent(head);
    EXPECT_EQ(cone.Parent(), &head->Transform());
    EXPECT_NEAR(cone.LocalPosition().x, 0, 1e-6f);
    EXPECT_NEAR(cone.LocalPosition().y, -1.1f, 1e-5f) << "kept its height in the world";
    EXPECT_NEAR(cone.LocalPosition().z, 0, 1e-6f);

    // The head is turned before the cone comes back, so a cone that merely kept its world rotation
    // would fail the identity check below.
    head->Transform().SetLocalEulerAngles({0, 40, 0});
    vision->SetParent(nullptr);
    EXPECT_EQ(cone.Parent(), &vision->Transform());
    EXPECT_EQ(cone.LocalPosition(), (eng::Vector3{0, 0.5f, 0}));
    EXPECT_EQ(cone.LocalRotation(), eng::Quaternion::Identity());
}

TEST_F(VisionTest, AConeDrawsWithItsAuthoredMaterialEvenWhenTheVisionWakesBeforeItsRenderer) {
    eng::render::Register(eng::ComponentRegistry::Global()); // the material loader
    playing_ = false;
    // Built by hand instead of with MakeEnemy(): the vision is on the parent before the cone and
    // its renderer exist, which gives the waking order under test.
    eng::SceneObject* enemy = World().CreateObject("Enemy");
    enemy->SetActive(false);
    auto* vision = enemy->AddComponent<Vision>();
    eng::SceneObject* cone = World().CreateObject("Cone", &enemy->Transform());
    cone->AddComponent<eng::MeshFilter>();
    const auto authored = eng::AssetRef<eng::Material>::Load("Materials/ViewCone");
    ASSERT_TRUE(authored);
    // Given as an asset reference, not through SetSharedMaterial() as in MakeEnemy(), so the
    // vision meets a renderer that has only been told which asset to use.
    cone->AddComponent<eng::MeshRenderer>()->materials = {authored};
    cone->AddComponent<FieldOfView>();
    enemy->SetActive(true);
    ASSERT_EQ(vision->GetFieldOfView(), cone->GetComponent<FieldOfView>());

    Frames(60);
    const eng::Material* drawn = cone->GetComponent<eng::MeshRenderer>()->DrawMaterial(0);
    EXPECT_EQ(drawn->Shader(), eng::ShaderKind::Cone) << "the authored material, not a default one";
    // Together with the shader check this shows that the fade to Idle ran on the very material
    // being drawn.
    EXPECT_EQ(drawn->Color(), Config::StaticData().fieldOfViewColors.Idle);
}

} // namespace
} // namespace Orra
