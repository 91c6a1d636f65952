// Whole plays of shipped levels, started from the main menu and played through the screens' buttons
// and the touch stick, headless: what a person does, from START to the next menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "framework/ui/game_manager.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/game.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/play/crackable.h"
#include "game/play/level_config.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/stain.h"
#include "game/play/weapons.h"
#include "game/screens/result_screens.h"
#include "game/screens/state_main.h"
#include "game/screens/state_playing.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/toggle.h"
#include "services/profile/profile.h"
#include "tests/game/play/play_harness.h"

namespace Orra::testing {
namespace {

template <class T>
T* Open() {
    if (auto* popup = dynamic_cast<T*>(Torvik::GameManager::CurrentPopup())) {
        return popup;
    }
    return dynamic_cast<T*>(Torvik::GameManager::CurrentState());
}

// Frames until the screen T is on top; null when it did not open within `seconds`.
template <class T>
T* WaitFor(PlayHarness& play, double seconds = 5) {
    for (double waited = 0; waited <= seconds; waited += play.FrameSeconds()) {
        if (T* screen = Open<T>()) {
            return screen;
        }
        play.Frames(1);
    }
    return nullptr;
}

// A person reads the screen before pressing: the button is tapped once its screen has shown.
void Press(PlayHarness& play, const eng::Ref<eng::Button>& button) {
    play.Seconds(1);
    ASSERT_NE(button.Get(), nullptr);
    auto* rect = button.Get()->SceneObject().GetComponent<eng::RectTransform>();
    ASSERT_NE(rect, nullptr);
    play.Tap(*rect);
}

// The win screen's way on: continue, or no-thanks when coins grabbed brought the gauge's offer. Its
// buttons show a second after it opens, and come into place a second later.
void Continue(PlayHarness& play, const State_Win& win) {
    play.Seconds(1);
    const eng::Button* next = win.nextButton.Get();
    Press(play, next != nullptr && next->SceneObject().ActiveSelf() ? win.nextButton : win.noButton);
}

// The analytics calls whose line names `event`.
std::vector<std::string> Calls(const PlayHarness& play, const std::string& event) {
    std::vector<std::string> found;
    for (const std::string& line : play.AnalyticsLines()) {
        if (line.find("\"" + event + "\"") != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST(LevelFlow, ALostLevelIsRetriedWithItsCountersAndAFullRobot) {
    PlayHarness play;
    Player* robot = &play.StartFromMenu();
    const int level = Infrastructure::Profile::Level();
    const int campaignLevel = Profile::CampaignLevel();
    const std::string levelName = PlayInfo::level.name;
    ASSERT_TRUE(play.DriveTo(robot->Transform().Position() + eng::Vector3{1.5f, 0, 1.5f}, 0.5f, 5));
    // The robot waits in its corner: the guard whose patrol passes it sees it, runs at it and beats it.
    for (double waited = 0; waited < 40 && !robot->IsDead(); waited += 0.5) {
        play.Seconds(0.5);
    }
    ASSERT_TRUE(robot->IsDead()) << "the enemies never beat a robot that stood still";

    Popup_Prelose* prelose = WaitFor<Popup_Prelose>(play);
    ASSERT_NE(prelose, nullptr) << "a death without an extra life offers the second chance";
    Press(play, prelose->nothankButton);
    State_Lose* lose = WaitFor<State_Lose>(play);
    ASSERT_NE(lose, nullptr);
    play.Seconds(1); // its buttons show a second after it opens
    Press(play, lose->tryAgainButton);
    ASSERT_NE(WaitFor<State_Main>(play), nullptr);
    EXPECT_EQ(Infrastructure::Profile::Level(), level);
    EXPECT_EQ(Profile::CampaignLevel(), campaignLevel);

    robot = &play.StartFromMenu();
    EXPECT_EQ(PlayInfo::level.name, levelName) << "the same template again";
    EXPECT_EQ(robot->Health(), MortalObject::kMaxHealth);
    EXPECT_FALSE(robot->IsDead());
    const std::vector<std::string> starts = Calls(play, "level_start");
    const std::vector<std::string> ends = Calls(play, "level_end");
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(Count(starts, "\"current_level\":1,"), 2) << "a retry reports the same level counter";
    EXPECT_NE(ends[0].find("\"success\":\"lose\""), std::string::npos) << ends[0];
    EXPECT_NE(ends[0].find("\"hp\":\"0\""), std::string::npos) << ends[0];
    EXPECT_EQ(play.FirstNonFinitePose(), "");
}

TEST(LevelFlow, ACampaignLevelIsWonThroughTheElevatorAndTheNextStartsWithTheHealthKept) {
    PlayHarness play{{.checkPosesEveryFrame = false}};
    Player* robot = &play.StartFromMenu();
    const int level = Infrastructure::Profile::Level();
    const int campaignLevel = Profile::CampaignLevel();
    const std::string firstLevel = PlayInfo::level.name;
    State_Playing* playing = Open<State_Playing>();
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(playing->modeToggle.Get(), nullptr);
    play.Seconds(1);
    play.Tap(*playing->modeToggle.Get()->SceneObject().GetComponent<eng::RectTransform>());
    ASSERT_EQ(robot->Mode(), PlayerMode::Killer) << "the mode switch, tapped";
    robot->Damage(30, robot->Transform().Position() + eng::Vector3{0, 0, -1}); // an enemy's hit
    const float kept = robot->HP();

    ASSERT_NE(Playground::Elevator(), nullptr);
    const eng::Vector3 exit = Playground::Elevator()->Transform().Position();
    EXPECT_FALSE(play.DriveTo(exit, 0.6f, 6)) << "the exit stays shut while enemies live";
    ASSERT_TRUE(play.KillEnemies(PlayInfo::stats.remainEnemy)) << PlayInfo::stats.remainEnemy << " enemies left";
    EXPECT_EQ(Open<State_Win>(), nullptr) << "killing is not winning";
    // Every enemy the blade killed burst into its cracked body and left its blood on the floor.
    const auto killed = static_cast<std::size_t>(PlayInfo::stats.numberOfEnemyAtStartLevel);
    EXPECT_EQ(eng::World::Current().FindObjectsOfType<Crackable>().size(), killed);
    EXPECT_EQ(eng::World::Current().FindObjectsOfType<Stain>().size(), killed);
    // To the doorway (the doors face the elevator's forward), then in.
    ASSERT_TRUE(play.DriveTo(exit + Playground::Elevator()->Transform().Forward() * 2.0f, 0.4f, 30));
    // The elevator takes the robot on its way in and switches the stick off: how far the robot
    // rolls on inside is up to the physics.
    play.DriveTo(exit, 0.6f, 5);
    for (int i = 0; i < 30 && !Playground::Elevator()->IsTrigger(); ++i) {
        play.Frames(1);
    }
    ASSERT_TRUE(Playground::Elevator()->IsTrigger());

    // A ranged enemy's last bullet, still in flight when the elevator took the robot.
    eng::SceneObject* muzzle = eng::World::Current().CreateObject("Muzzle");
    const eng::Vector3 at = robot->Transform().Position();
    muzzle->Transform().SetPosition(at + eng::Vector3{1.2f, 0.5f, 0});
    auto* bullet = Factory::Assets::CreateBullet<Bullet>(1, &Playground::Instance().Transform());
    ASSERT_NE(bullet, nullptr);
    bullet->Setup(*muzzle, at + eng::Vector3{0, 0.5f, 0}, 8, 500, false);
    State_Win* win = WaitFor<State_Win>(play, 3);
    ASSERT_NE(win, nullptr);
    EXPECT_FLOAT_EQ(robot->HP(), kept) << "no damage once the elevator took the robot";
    EXPECT_TRUE(play.NonFinitePoses().empty());
    const std::vector<std::string> ends = Calls(play, "level_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NE(ends[0].find("\"success\":\"win\""), std::string::npos) << ends[0];
    EXPECT_NE(ends[0].find("\"toggle_count\":\"2\""), std::string::npos) << ends[0];

    Continue(play, *win);
    ASSERT_NE(WaitFor<State_Main>(play), nullptr);
    EXPECT_EQ(Infrastructure::Profile::Level(), level + 1);
    EXPECT_EQ(Profile::CampaignLevel(), campaignLevel + 1);
    robot = &play.StartFromMenu();
    EXPECT_NE(PlayInfo::level.name, firstLevel) << "the next campaign template";
    EXPECT_FLOAT_EQ(robot->HP(), kept) << "a campaign carries the robot's health on";
    EXPECT_FALSE(robot->IsDead());
}

// Bonus levels come at the bonus rule's levels; the countdown is a minute of game time.
struct BonusPlay {
    PlayHarness play{{.frameSeconds = 0.05, .checkPosesEveryFrame = false}};
    Player* robot = nullptr;

    BonusPlay() {
        Infrastructure::Profile::SetLevel(Config::StaticData().bonus.minLevel);
        robot = &play.StartFromMenu();
    }
    bool InBonusLevel() const { return PlayInfo::level.IsBonus(); }
};

TEST(LevelFlow, ABonusLevelIsWonWhenItsCountdownRunsOut) {
    BonusPlay bonus;
    ASSERT_TRUE(bonus.InBonusLevel());
    const int level = Infrastructure::Profile::Level();
    const int campaignLevel = Profile::CampaignLevel();
    const auto* config = dynamic_cast<const BonusLevelConfig*>(Playground::LevelConfig());
    ASSERT_NE(config, nullptr);
    bonus.play.Seconds(config->time - 1.0);
    EXPECT_EQ(Open<State_Win>(), nullptr) << "still playing a second before the end";
    State_Win* win = WaitFor<State_Win>(bonus.play, 2);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(bonus.play.NonFinitePoses().empty());
    const std::vector<std::string> ends = Calls(bonus.play, "level_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NE(ends[0].find("\"level\":\"bonus\""), std::string::npos) << ends[0];
    EXPECT_NE(ends[0].find("\"success\":\"win\""), std::string::npos) << ends[0];
    EXPECT_EQ(Calls(bonus.play, "level_start").size(), 1u) << "the bonus offer reports a bonus level's start, once";

    Continue(bonus.play, *win);
    ASSERT_NE(WaitFor<State_Main>(bonus.play), nullptr);
    EXPECT_EQ(Infrastructure::Profile::Level(), level + 1);
    EXPECT_EQ(Profile::CampaignLevel(), campaignLevel) << "a bonus level uses no campaign template";
}

TEST(LevelFlow, ABonusLevelLeftThroughTheElevatorIsNotFinishedAgainByItsCountdown) {
    BonusPlay bonus;
    ASSERT_TRUE(bonus.InBonusLevel());
    ASSERT_NE(Playground::Elevator(), nullptr);
    const eng::Vector3 exit = Playground::Elevator()->Transform().Position();
    bonus.play.DriveTo(exit, 0.6f, 30); // ends when the elevator takes the robot and the stick goes off
    ASSERT_TRUE(Playground::Elevator()->IsTrigger()) << "the bonus exit is open from the start";
    State_Win* win = WaitFor<State_Win>(bonus.play, 3);
    ASSERT_NE(win, nullptr);
    const eng::Ref<State_Win> shown = win;
    bonus.play.Seconds(65); // past the countdown
    EXPECT_EQ(Open<State_Win>(), shown.Get()) << "the win screen is not rebuilt";
    EXPECT_EQ(Calls(bonus.play, "level_end").size(), 1u);
}

// The first campaign level left to itself: its guards walk their patrols, the one whose path comes near
// the robot's corner sees it and runs at it with the action music playing, and the level music comes
// back once that spotter is killed.
TEST(LevelFlow, TheGuardsPatrolAndTheLastSpotterKilledBringsTheLevelMusicBack) {
    PlayHarness play;
    play.StartFromMenu();
    std::vector<std::pair<eng::Ref<Enemy>, eng::Vector3>> guards;
    for (Enemy* e : Enemy::AllAlive()) {
        guards.emplace_back(e, e->Transform().Position());
    }
    ASSERT_FALSE(guards.empty());
    const std::string levelMusic = Factory::Musics::GetMusicLevelIndex();
    Enemy* spotter = nullptr;
    for (double t = 0; t < 20 && spotter == nullptr; t += 0.5) {
        play.Seconds(0.5);
        for (Enemy* e : Enemy::AllAlive()) {
            if (e->Vision() != nullptr && e->Vision()->State() == VisionState::Attacking) {
                spotter = e;
            }
        }
    }
    for (const auto& [guard, spawn] : guards) {
        ASSERT_TRUE(guard.Alive());
        const eng::Vector3 d = guard.Get()->Transform().Position() - spawn;
        EXPECT_GT(std::hypot(d.x, d.z), 0.5f) << guard.Get()->Name() << " never left its spawn point";
    }
    ASSERT_NE(spotter, nullptr) << "nobody saw the robot in its corner";
    EXPECT_EQ(spotter->Movement()->State(), MovementState::Following);
    EXPECT_EQ(spotter->animationState, AnimationState::Running);
    EXPECT_EQ(Vision::NumberOfEnemySeenByPlayer(), 1);
    EXPECT_TRUE(Torvik::Game::actionMusicPlaying);

    const eng::Ref<Enemy> dying(spotter);
    for (int hit = 0; hit < 8 && dying.Alive(); ++hit) {
        spotter->Damage(-1, spotter->Transform().Position());
    }
    ASSERT_TRUE(spotter->isDead) << "an attacking melee guard shrugs off three hits, not eight";
    play.Frames(2);
    EXPECT_EQ(Vision::NumberOfEnemySeenByPlayer(), 0);
    EXPECT_FALSE(Torvik::Game::actionMusicPlaying);
    EXPECT_EQ(Torvik::AudioManager::CurrentTag(), levelMusic);
    EXPECT_EQ(play.FirstNonFinitePose(), "");
}

} // namespace
} // namespace Orra::testing
