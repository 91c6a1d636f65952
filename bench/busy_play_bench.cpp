// One fixed step of the busy level with everything that bursts and spawns: the busiest packaged
// campaign level (Warehouse_10, navigation baked, every enemy present) played with the real robot
// template in Cleaner mode, steered by a held stick that turns slowly, its vacuum taking the dirt and
// its money collector the coins, the camera rig following. On top of the play, at a steady rhythm
// ahead of the robot (where it drives next): every 2 s a money spawner throws its coins, every 3 s a
// crate (0.8 m box) is shattered by the robot's ExplodeSystem, and every 5 s one enemy in turn bursts
// through the robot's HumanCrackSystem (its cracked body; the enemy keeps patrolling, so the count
// stays). So a minute of the run bursts as much as the whole level holds (each enemy once, a crate
// for each destructible marker). The stick is held at about a third, so the robot cleans up on its
// way rather than racing past, and it is healed below half health, so the play never stops.
//
// Each iteration is one headless frame of exactly one fixed step (50 Hz) after a five-second warm-up
// of the same play. Counters: the per-step minimum and median, the mean of the fixed phase, the
// enemies, what the run produced and took (coins grabbed, dirt pulled by the vacuum, shatters and
// bursts), and the live objects at the start and end of the timed run (pieces are pooled, so the
// growth is the not yet collected pieces of the run, not a leak).
// ORRA_BENCH_LEVEL names another campaign template.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/game_bench_world.h"
#include "game/config/play_info.h"
#include "game/enemies/enemy.h"
#include "game/play/explode_system.h"
#include "game/play/human_crack_system.h"
#include "game/play/money.h"
#include "game/play/player.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"

namespace {

constexpr float kStep = 0.02f;     // seconds, the game's fixed step
constexpr int kWarmUpSteps = 250;  // five seconds: coins have turned collectable, pieces are vacuumed
constexpr int kCoinEvery = 100;    // steps
constexpr int kShatterEvery = 150; // steps
constexpr int kCrackEvery = 250;   // steps
constexpr float kAhead = 1.5f;     // metres in front of the robot where things burst
constexpr float kCrateSide = 0.8f;
constexpr float kHealBelow = 50;
constexpr float kStick = 0.35f; // about 1.3 m/s: a robot cleaning up, not racing past

// Bursts and spawns ahead of the robot at the rhythm of the header.
class Bursts : public eng::Behaviour {
public:
    std::vector<Orra::Enemy*> enemies;
    Orra::MoneySpawner* spawner = nullptr;
    long shatters = 0, cracks = 0;

    void FixedUpdate() override {
        Orra::Player* robot = Orra::PlayInfo::PlayerObject().Get();
        if (robot == nullptr || !robot->Alive()) {
            return;
        }
        ++step_;
        if (robot->HP() < kHealBelow) {
            robot->SetHP(100);
        }
        const eng::Vector3 ahead = robot->Transform().Position() + robot->Transform().Forward() * kAhead;
        if (step_ % kCoinEvery == 0) {
            spawner->Transform().SetPosition(ahead);
            Orra::MoneySpawner::Spawner(spawner);
        }
        if (step_ % kShatterEvery == 0) {
            eng::SceneObject* crate =
                SceneObject().World().CreateObject("Crate", &Orra::Playground::Instance().Transform());
            crate->Transform().SetPosition(ahead + eng::Vector3{0, kCrateSide / 2, 0});
            crate->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{eng::Vector3::One() * kCrateSide});
            if (Orra::Player::GetExplodeSystem()->Explode(crate, [](int) {}) != nullptr) {
                ++shatters;
            }
        }
        if (step_ % kCrackEvery == 0 && !enemies.empty()) {
            Orra::Enemy* enemy = enemies[static_cast<std::size_t>(cracks) % enemies.size()];
            if (Orra::HumanCrackSystem::Of(robot->SceneObject()).CrackHuman(*enemy) != nullptr) {
                ++cracks;
            }
        }
    }

private:
    long step_ = 0;
};

class BusyPlay {
public:
    BusyPlay() : game_("busy-play-bench") {
        const char* level = std::getenv("ORRA_BENCH_LEVEL");
        path_ = level != nullptr && *level != '\0' ? level : "Levels/CampaignLevels/Warehouse_10";
        game_.Start();
        eng::Time::SetFixedDeltaTime(kStep);
        eng::World& world = game_.World();
        world.CreateObject("Stick")->AddComponent<orra::bench::HeldStick>()->deflection = kStick;
        game_.BuildCampaignLevel(path_, kStep);
        Orra::PlayInfo::PlayerObject().Get()->SetMode(Orra::PlayerMode::Cleaner);
        bursts_ = world.CreateObject("Bursts")->AddComponent<Bursts>();
        bursts_->spawner = world.CreateObject("Spawner")->AddComponent<Orra::MoneySpawner>();
        bursts_->enemies = world.FindObjectsOfType<Orra::Enemy>();
        game_.WarmUp(kWarmUpSteps, kStep);
    }

    void Frame() { game_.Frame(kStep); }
    double FixedSeconds() const { return game_.FixedSeconds(); }
    int FixedSteps() const { return game_.FixedSteps(); }
    std::size_t Objects() { return game_.World().ObjectCount(); }
    const Bursts& Made() const { return *bursts_; }
    const std::string& Path() const { return path_; }
    std::size_t Enemies() const { return bursts_->enemies.size(); }

private:
    orra::bench::GameBenchWorld game_;
    std::string path_;
    Bursts* bursts_ = nullptr;
};

void BM_BusyPlayStep(benchmark::State& state) {
    std::optional<BusyPlay> play;
    try {
        play.emplace();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const Orra::Stats before = Orra::PlayInfo::stats;
    const long shatters = play->Made().shatters, cracks = play->Made().cracks;
    const std::size_t objects = play->Objects();
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(state.max_iterations));
    double fixed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        play->Frame();
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        fixed += play->FixedSeconds();
        if (play->FixedSteps() != 1) {
            state.SkipWithError("a frame did not run exactly one fixed step");
            return;
        }
    }
    std::sort(steps.begin(), steps.end());
    const double n = static_cast<double>(std::max<std::size_t>(steps.size(), 1));
    state.SetLabel(play->Path());
    state.counters["step_min_ms"] = steps.empty() ? 0 : steps.front();
    state.counters["step_median_ms"] = steps.empty() ? 0 : steps[steps.size() / 2];
    state.counters["fixed_ms"] = 1e3 * fixed / n;
    state.counters["enemies"] = static_cast<double>(play->Enemies());
    state.counters["coins_grabbed"] = Orra::PlayInfo::stats.grabbedCoins - before.grabbedCoins;
    state.counters["dirt_pulled"] = Orra::PlayInfo::stats.pulledShreddedObjectCount - before.pulledShreddedObjectCount;
    state.counters["shatters"] = static_cast<double>(play->Made().shatters - shatters);
    state.counters["bursts"] = static_cast<double>(play->Made().cracks - cracks);
    state.counters["objects_start"] = static_cast<double>(objects);
    state.counters["objects_end"] = static_cast<double>(play->Objects());
}
BENCHMARK(BM_BusyPlayStep)->Iterations(3000)->Unit(benchmark::kMillisecond);

} // namespace
