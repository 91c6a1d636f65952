/*
 * Turns the current mode's template into a running level and takes it down again. PreLoad empties
 * the host and leaves a delayed routine that calls Load. Load then creates the level copy, the
 * robot and the enemies in that order, storing each result that later steps look up through the
 * static accessors, and finishes in BeforeIdle. The accessors go through one global reference,
 * while counters and several power-up flags live in PlayInfo, so gameplay objects can report
 * without holding a playground. Clear resets the members and the counters between levels.
 */
#include "game/play/playground.h"

#include <algorithm>
#include <array>
#include <exception>

#include "game/config/analytics.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_world.h"
#include "game/play/level_config.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/screen_joystick.h"
#include "game/play/spawn_points.h"
#include "game/play/stain.h"
#include "game/play/weapons.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace Orra {

namespace {

// A checked reference rather than a raw pointer, so Instance() can notice that the object has gone
// and look for another.
eng::Ref<Playground> gInstance;

// The bool exists only so that the registration runs during static initialisation. The registered
// reset drops the reference held from an earlier run.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] { gInstance = nullptr; });
    return true;
}();

// Alive() does not cover a robot that has died in play, which is why the robot hook below tests
// IsDead() as well.
Player* LivePlayer() {
    Player* player = PlayInfo::PlayerObject().Get();
    return player != nullptr && player->Alive() ? player : nullptr;
}

// The folder and number of the template the current mode builds.
struct LevelChoice {
    // A view that owns no text, so it must point at storage that outlives the choice, such as the
    // Factory path constants.
    std::string_view folder;
    int index = 0;
};

// PreLoad and Load each ask for themselves. If the mode changes during the delay, Load builds the
// new choice and overwrites the level name PreLoad stored.
LevelChoice ChooseLevel() {
    switch (PlayInfo::level.mode) {
    case Info::Level::Mode::Bonus:
        return {Factory::BONUS_LEVEL_PATH, Playground::LevelIndex()};
    case Info::Level::Mode::Challenging:
        return {Factory::CHALLENGE_LEVEL_PATH, Playground::LevelIndex()};
    case Info::Level::Mode::Campaign:
        break;
    }
    return {Factory::CAMPAIGN_LEVEL_PATH, Playground::LevelIndex()};
}

// Enemies reach the level and the robot through these. Each hook asks the playground of the moment
// (Instance()) when it runs, so a playground made later serves the same hooks.
// A dead enemy's key starts at a tenth of its size and grows as it hops out (Key::Setup).
constexpr float kDroppedKeyScale = 0.1f;

void InstallEnemyHooks() {
    // The hooks are assigned, not added, so a second playground's Awake replaces them with equal
    // ones and nothing fires twice.
    EnemyWorld::bloodStain = Stain::SpawnBlood;
    EnemyWorld::isPlaying = [] { return Playground::State() == PlayingState::Playing; };
    EnemyWorld::robot = []() -> EnemyTarget* {
        Player* player = LivePlayer();
        return player != nullptr && !player->IsDead() ? player : nullptr;
    };
    EnemyWorld::shoot = [](int bulletId, const eng::SceneObject& muzzle, eng::Vector3 target, float force,
                           float damage) {
        // A missing bullet template costs one shot and a log line, and the enemy's own update goes
        // on. Exceptions other than FactoryError still pass through.
        try {
            Bullet* bullet = Factory::Assets::CreateBullet<Bullet>(bulletId, &Playground::Instance().Transform());
            bullet->Setup(muzzle, target, force, damage, false);
        } catch (const FactoryError& e) {
            eng::Log::Error(std::string("[Playground] An enemy shot without a bullet: ") + e.what());
        }
    };
    EnemyWorld::spawnKey = [](eng::Vector3 position) {
        Orra::LevelConfig* level = Playground::LevelConfig();
        // Falls back to the playground when no level is stored. Either way the key sits below the
        // playground and goes when its children are destroyed.
        eng::Transform* parent = level != nullptr ? &level->Transform() : &Playground::Instance().Transform();
        try {
            Factory::Assets::CreateKey<Key>(0, parent)->Setup(position, kDroppedKeyScale);
        } catch (const FactoryError& e) {
            eng::Log::Error(std::string("[Playground] A dropped key without a template: ") + e.what());
        }
    };
}

} // namespace

std::string_view PlayingStateName(PlayingState state) {
    // The order must follow the enum's values, since the value is the index: Playing is 2 and
    // reads the third name. A negative value turns into a huge index and gives "Unknown".
    static constexpr std::array<std::string_view, 5> kNames = {"BeforeIdle", "Idle", "Playing", "End", "Shop"};
    const auto index = static_cast<std::size_t>(state);
    return index < kNames.size() ? kNames[index] : std::string_view("Unknown");
}

// Never fails for want of a playground, so the static accessors can use the result unchecked. Even
// a plain State() call can therefore create the object. The scene search runs only when the stored
// reference is no longer alive.
Playground& Playground::Instance() {
    if (Playground* p = gInstance.Get(); p != nullptr && p->Alive()) {
        return *p;
    }
    eng::World& world = eng::World::Current();
    Playground* found = world.FindObjectOfType<Playground>();
    if (found == nullptr) {
        found = world.CreateObject("Playground")->AddComponent<Playground>();
    }
    gInstance = found;
    return *found;
}

void Playground::Awake() {
    // The first live playground keeps the role. A later one still subscribes below, so the handler
    // compares itself with gInstance.
    if (!gInstance.Alive()) {
        gInstance = this;
    }
    InstallEnemyHooks();
    // The enemies sit in the layer below and report their deaths through their own event.
    enemyDied_ = Enemy::OnAnyDied().Subscribe([this](Enemy&) {
        if (gInstance.Get() == this) { // a second playground must not count the death again
            DieEnemy();
        }
    });
}

void Playground::OnDestroy() {
    // A duplicate that is destroyed must not clear the reference to the one in use.
    if (gInstance.Get() == this) {
        gInstance = nullptr;
    }
}

// Null before Load has stored a level and after Clear, so callers need a check or a fallback
// parent.
Orra::LevelConfig* Playground::LevelConfig() {
    Orra::LevelConfig* level = Instance().levelConfig_.Get();
    return level != nullptr && level->Alive() ? level : nullptr;
}

PlayingState Playground::State() {
    return Instance().state_;
}

Orra::Elevator* Playground::Elevator() {
    Orra::Elevator* elevator = Instance().elevator_.Get();
    return elevator != nullptr && elevator->Alive() ? elevator : nullptr;
}

// --- Counters ---

void Playground::EndLevel() {
    // state_ is not touched here; EndGame is what moves it to End.
    PlayInfo::OnEndLevel().SafeInvoke();
}

void Playground::AddPulledDirtyObject(int count) {
    // The count changes before the event, so listeners read the new total.
    PlayInfo::stats.pulledShreddedObjectCount += count;
    PlayInfo::OnCleanlinessChanged().SafeInvoke();
}

void Playground::AddShreddedObject(int count) {
    PlayInfo::stats.shreddedObjectCount += count;
}

void Playground::SubShreddedObject(int count) {
    PlayInfo::stats.shreddedObjectCount -= count;
}

void Playground::AddExplodableObject(int count) {
    PlayInfo::stats.explodableObjectCountAtStartLevel += count;
}

void Playground::AddExplodedObject(int count) {
    PlayInfo::stats.explodedObjectCount += count;
}

void Playground::SetAutoMode(bool autoMode) {
    // Written to the gameplay config rather than to the level, so Clear does not undo it.
    Config::Gameplay().autoMode = autoMode;
}

void Playground::DieEnemy() {
    // Lowered before the event: when the last enemy dies, listeners already read 0.
    PlayInfo::stats.remainEnemy -= 1;
    PlayInfo::OnEnemyDied().SafeInvoke();
}

// --- Paths, elevator, power-ups ---

Torvik::Spline* Playground::CreateSpline(eng::SceneObject& root) {
    Torvik::Spline* spline = root.GetComponent<Torvik::Spline>();
    if (spline == nullptr) {
        return nullptr;
    }
    Orra::LevelConfig* level = LevelConfig();
    eng::Transform* parent = level != nullptr ? &level->Transform() : &Instance().Transform();
    eng::SceneObject* path = root.World().CreateObject("Path", parent);
    path->Transform().SetPositionAndRotation(spline->Transform().Position(), spline->Transform().Rotation());

    auto* moved = path->AddComponent<Torvik::Spline>();
    moved->automatic = spline->automatic;
    moved->parts = spline->parts;
    moved->power = spline->power;
    // Copied before the old spline is destroyed, because the loop below still needs the points.
    // Only the Spline component is destroyed; `root` stays.
    const std::vector<Torvik::SplinePoint*> points = spline->Points();
    root.World().Destroy(spline);
    for (Torvik::SplinePoint* point : points) {
        point->Transform().SetParent(&path->Transform(), true);
    }
    return moved;
}

void Playground::SetEvalator(Orra::Elevator* elevator) {
    Instance().elevator_ = elevator;
}

void Playground::ActiveRevived() {
    // Sets the same flag as an ExtraLife power-up, but adds nothing to the recorded list and sends
    // no analytics.
    PlayInfo::player.revivePowerUp = true;
}

const std::vector<PowerUpType>& Playground::GetActivePowerUps() {
    return Instance().powerUps_;
}

// Some types act on the live robot and the others only set flags in PlayInfo. Without a robot,
// Heal, Speed and Rage change nothing, yet the type is still recorded.
void Playground::ActivePowerUp(const PowerUpConfig& config) {
    Player* player = LivePlayer();
    switch (config.type) {
    case PowerUpType::ExtraLife:
        PlayInfo::player.revivePowerUp = true;
        break;
    case PowerUpType::Heal:
        if (player != nullptr) {
            player->Heal(config.value);
            // Copies the robot's own figure after healing instead of adding the value a second
            // time.
            PlayInfo::player.hp = player->HP();
        }
        break;
    case PowerUpType::Gun:
        PlayInfo::player.hasGun = true;
        break;
    case PowerUpType::Speed:
        if (player != nullptr) {
            player->SpeedUp(config.value);
        }
        break;
    case PowerUpType::Rage:
        if (player != nullptr) {
            player->ActiveRage(config.value);
        }
        break;
    case PowerUpType::Blindness:
        // The value is a percentage taken off: 0 leaves the factor at 1 and 100 brings it to 0.
        PlayInfo::level.enemyVisionFactor = (100 - config.value) / 100;
        break;
    case PowerUpType::FrontCamera:
        PlayInfo::player.frontCamera = true;
        break;
    case PowerUpType::Laser: // recorded only
    case PowerUpType::Money: // the power-up card pays the coins
        break;
    }
    if (player == nullptr &&
        (config.type == PowerUpType::Heal || config.type == PowerUpType::Speed || config.type == PowerUpType::Rage)) {
        eng::Log::Warning("[Playground] " + PowerUpTypeName(config.type) + " activated without a robot");
    }
    Instance().powerUps_.push_back(config.type);
    Analytics::FirstPowerUp();
}

// --- The level ---

int Playground::LevelIndex() {
    // Campaign levels count from 1 and templates from 0, so counter 5 builds template 4, while 0
    // and 1 both build template 0.
    switch (PlayInfo::level.mode) {
    case Info::Level::Mode::Bonus:
        return 0;
    case Info::Level::Mode::Challenging:
        return Profile::CurrentChallengeLevel();
    case Info::Level::Mode::Campaign:
        break;
    }
    // The protected counter reads 0 when it was tampered with; level 1 is then played again rather
    // than asking for template -1.
    return std::max(Profile::CampaignLevel(), 1) - 1;
}

bool Playground::LoadPending() const {
    // A stored handle alone is not enough, since the routine behind it may have ended, so the
    // scheduler is asked too.
    return pendingLoad_ && eng::World::Current().Scheduler().IsRunning(pendingLoad_);
}

void Playground::Clear() {
    // Cancelled first, or the waiting Load would later build a level into the host just cleared.
    if (pendingLoad_) {
        StopRoutine(pendingLoad_);
        pendingLoad_ = {};
    }
    if (Orra::LevelConfig* level = levelConfig_.Get()) {
        level->SceneObject().World().Destroy(&level->SceneObject());
    }
    levelConfig_ = nullptr;
    elevator_ = nullptr;
    Enemy::Clear(); // the level's enemies go with it
    PlayInfo::PlayerObject() = nullptr;
    powerUps_.clear();
    PlayInfo::player.revivePowerUp = false;
    PlayInfo::stats.remainEnemy = 0;
    PlayInfo::stats.shreddedObjectCount = 0;
    PlayInfo::stats.explodableObjectCountAtStartLevel = 0;
    PlayInfo::stats.pulledShreddedObjectCount = 0;
}

void Playground::CleanUp() {
    // Pieces of broken furniture are parented under the playground, so they go with the children.
    PlayInfo::level.cleaning = true;
    eng::SceneObject& self = SceneObject();
    for (const auto& child : self.Children()) {
        self.World().Destroy(child.get());
    }
}

void Playground::PreLoad() {
    CleanUp();
    if (pendingLoad_) {
        StopRoutine(pendingLoad_);
        pendingLoad_ = {};
    }
    const LevelChoice choice = ChooseLevel();
    try {
        // Only looks the template up, so the name is known during the delay. If the lookup fails,
        // nothing is scheduled and LoadPending() stays false.
        PlayInfo::level.name = Factory::FileAt(choice.folder, choice.index).name;
    } catch (const FactoryError& e) {
        eng::Log::Error(std::string("[Playground] No level to build: ") + e.what());
        return;
    }
    pendingLoad_ = DelayCall(Config::StaticData().levelDelayLoad, [this] {
        // Forgotten before Load runs, so LoadPending() is already false inside it and a Clear or
        // PreLoad called from there does not stop the routine it is running in.
        pendingLoad_ = {};
        try {
            Load();
        } catch (const std::exception& e) {
            eng::Log::Error(std::string("[Playground] Building the level failed: ") + e.what());
        }
    });
}

// The order matters: level copy, robot, power-ups, enemies, boss, state. Each step relies on
// references stored by the earlier ones.
void Playground::Load() {
    PlayInfo::level.cleaning = false;
    const LevelChoice choice = ChooseLevel();
    Orra::LevelConfig* level = Factory::CreateIndexedAs<Orra::LevelConfig>(choice.folder, choice.index, &Transform());
    // Stored before the spawn points run: paths and coins are parented to the level copy.
    levelConfig_ = level;
    level->Setup();
    PlayInfo::level.name = level->SceneObject().Name();

    PlayerSpawnPoint* spawn = level->playerSpawnPoint.Get();
    // The level is already stored at this point, so Clear can still destroy the half-built copy
    // after the throw.
    if (spawn == nullptr) {
        throw FactoryError("Playground: " + level->SceneObject().Name() + " has no player spawn point");
    }
    // Stored before the enemies are created, since they follow the robot.
    PlayInfo::PlayerObject() = spawn->Setup(PlayInfo::player.id);

    // Has to follow the robot's creation, as Heal, Speed and Rage act on the live robot.
    if (PlayInfo::level.IsBonus()) {
        for (const Orra::LevelConfig::PowerUpSetting& setting : level->powerUps) {
            if (std::optional<PowerUpConfig> config = setting.GetConfig()) {
                ActivePowerUp(*config);
            } else {
                eng::Log::Warning("[Playground] The bonus power-up " + PowerUpTypeName(setting.type) +
                                  " has no definition; it is skipped");
            }
        }
    }

    for (const eng::Ref<EnemySpawnPoint>& point : level->spawnEnemies) {
        if (EnemySpawnPoint* p = point.Get()) {
            p->Setup();
        }
    }
    for (const eng::Ref<Enemy>& enemy : level->enemies) {
        if (Enemy* e = enemy.Get()) {
            e->Setup();
        }
    }
    if (BossFightSpawnPoint* boss = level->spawnBossFight.Get()) {
        boss->Setup();
    }
    level->ClearSpawnPoints();
    // Set after the spawn steps, so it replaces anything DieEnemy subtracted while the level was
    // being built.
    PlayInfo::stats.remainEnemy = PlayInfo::stats.numberOfEnemyAtStartLevel;
    SetState(PlayingState::BeforeIdle);
}

// --- State ---

void Playground::SetState(PlayingState state) {
    Player* player = LivePlayer();
    // Refused before anything is written, so the previous state and joystick setting stay. It also
    // guarantees that `player` is not null when SetupPlaying is called.
    if (state == PlayingState::Playing && player == nullptr) {
        eng::Log::Error("[Playground] SetState(Playing) without a robot: the level was not built; nothing changes");
        return;
    }
    eng::Log::Info("AAA SetState " + std::string(PlayingStateName(state)));
    // Switched off for every state, then on again only for Playing, once the robot is set up.
    ScreenJoystick::SetIsActive(false);
    // Stored before SetupPlaying, so code called from there that asks State() already gets
    // Playing.
    state_ = state;
    if (state == PlayingState::Playing) {
        player->SetupPlaying();
        ScreenJoystick::SetIsActive(true);
    }
}

void Playground::Idle() {
    // BeforeIdle and End pass through to Idle. A late call cannot interrupt a running level or
    // close the shop.
    if (state_ != PlayingState::Playing && state_ != PlayingState::Shop) {
        SetState(PlayingState::Idle);
    }
}

void Playground::EndGame() {
    // The state still becomes End when no robot is left; only the sound stop is skipped.
    if (Player* player = LivePlayer()) {
        player->StopSounds();
    }
    SetState(PlayingState::End);
}

} // namespace Orra
