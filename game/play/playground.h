#pragma once
// The scene object that hosts the level being played: it clears the previous level, builds the next
// one from its template, creates the robot, the enemies and the boss, keeps the level's state,
// applies power-ups, and relays what gameplay objects report to the level counters (PlayInfo::stats).
// Every object of a level is one of its children, so destroying its children clears the level.
//
// One level, driven by the mode logic: Clear(), PreLoad() (Load() follows after the configured
// delay), SetState(Playing) when the player starts, EndGame() when the level is decided.
//
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "framework/helpers/spline.h"
#include "framework/ui/base.h"
#include "game/config/power_up.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

namespace Orra {

class Elevator;
class LevelConfig;

enum class PlayingState : std::int32_t {
    BeforeIdle = 0, // just built; the camera shows the opening flight
    Idle = 1,       // waits on the main menu
    Playing = 2,
    End = 3,  // won or lost
    Shop = 4, // the shop shows the robot over the level
};

// "BeforeIdle", "Idle", "Playing", "End", "Shop".
std::string_view PlayingStateName(PlayingState state);

class Playground : public Torvik::Base {
public:
    // The set instance, else one found among the scene objects, else a new object "Playground".
    static Playground& Instance();

    static Orra::LevelConfig* LevelConfig();
    static PlayingState State();
    static Orra::Elevator* Elevator();

    // Level counters (PlayInfo::stats).
    static void EndLevel(); // raises PlayInfo::OnEndLevel
    static void AddPulledDirtyObject(int count);
    static void AddShreddedObject(int count);
    static void SubShreddedObject(int count);
    static void AddExplodableObject(int count);
    static void AddExplodedObject(int count);
    static void SetAutoMode(bool autoMode);

    // Moves the path of `root` (its Spline and the SplinePoints below it) into the level as a new object
    // "Path", at the spline's world pose, the points keeping their world positions; none when `root`
    // has no Spline. The path then stays in place while the enemy walks away from its spawn point.
    static Torvik::Spline* CreateSpline(eng::SceneObject& root);
    static void SetEvalator(Orra::Elevator* elevator);
    static void ActiveRevived();
    static const std::vector<PowerUpType>& GetActivePowerUps();
    // Applies one power-up, records its type, and logs "FTUE_first_power_up" the first time.
    static void ActivePowerUp(const PowerUpConfig& config);

    // The template number the current mode builds: campaign max(CampaignLevel, 1) - 1 (a damaged
    // counter reads 0), bonus 0, challenge the current challenge level.
    static int LevelIndex();

    // Destroys the level copy, forgets the elevator, the robot and the power-ups, zeroes the counters
    // a new level starts from, and cancels a Load still waiting.
    void Clear();
    // Destroys every child, names the level to come (PlayInfo::level.name) and schedules Load after
    // StaticData().levelDelayLoad seconds; a Load scheduled before is replaced.
    void PreLoad();
    // Builds the level of the current mode (see the header comment). A missing template or spawn
    // point throws out of here and leaves the level half built.
    void Load();
    void SetState(PlayingState state);
    void BeforeIdle() { SetState(PlayingState::BeforeIdle); }
    // To Idle, unless playing or in the shop.
    void Idle();
    void Play() { SetState(PlayingState::Playing); }
    void GoToShop() { SetState(PlayingState::Shop); }
    void EndGame();
    // One enemy less; raises PlayInfo::OnEnemyDied.
    void DieEnemy();

    // A Load is scheduled and has not run yet.
    bool LoadPending() const;

    void Awake() override;
    void OnDestroy() override;

private:
    void CleanUp();

    eng::Ref<Orra::LevelConfig> levelConfig_;
    eng::Ref<Orra::Elevator> elevator_;
    std::vector<PowerUpType> powerUps_;
    PlayingState state_ = PlayingState::BeforeIdle;
    eng::RoutineHandle pendingLoad_;
    eng::Subscription enemyDied_; // Enemy::OnAnyDied -> DieEnemy
};

} // namespace Orra
