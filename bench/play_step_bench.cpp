// One fixed step of play in the busiest packaged campaign level (Warehouse_10: 30 x 24 m, 13 enemies
// with the boss, navigation baked): the robot in Killer mode, steered each step the way the joystick
// steers it (a held stick whose direction turns slowly, so the robot sweeps the room rather than
// resting against a wall), every enemy present, the camera rig following, physics and navigation
// stepping. One iteration is one headless frame of exactly one fixed step (50 Hz); the counters are
// the share of it spent in the fixed phase ("fixed_ms"), the robot's mean speed over the run
// ("robot_m_per_s": it really drives), the enemies built, and whether the robot still lived at the end.
// ORRA_BENCH_LEVEL names another campaign template ("Levels/CampaignLevels/Kitchen_1").

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/game_bench_world.h"
#include "game/config/play_info.h"
#include "game/play/player.h"
#include "platform/core/time.h"

namespace {

constexpr float kStep = 0.02f; // seconds, the game's fixed step

class Play {
public:
    Play() : game_("play-step-bench") {
        const char* level = std::getenv("ORRA_BENCH_LEVEL");
        path_ = level != nullptr && *level != '\0' ? level : "Levels/CampaignLevels/Warehouse_10";
        game_.Start();
        eng::Time::SetFixedDeltaTime(kStep);
        game_.World().CreateObject("Stick")->AddComponent<orra::bench::HeldStick>();
        game_.BuildCampaignLevel(path_, kStep);
        Orra::PlayInfo::PlayerObject().Get()->SetMode(Orra::PlayerMode::Killer);
        Frame(); // the first step of play starts every component waiting for its Start
    }

    void Frame() { game_.Frame(kStep); }
    double FixedSeconds() const { return game_.FixedSeconds(); }
    int FixedSteps() const { return game_.FixedSteps(); }
    const std::string& Path() const { return path_; }
    // Metres the robot has covered on the ground plane since the last call.
    float RobotTravel() {
        const Orra::Player* robot = Orra::PlayInfo::PlayerObject().Get();
        if (robot == nullptr) {
            return 0;
        }
        const eng::Vector3 at = robot->Transform().Position();
        const float travel = eng::Vector3{at.x - last_.x, 0, at.z - last_.z}.Magnitude();
        last_ = at;
        return travel;
    }
    bool RobotAlive() const {
        const Orra::Player* robot = Orra::PlayInfo::PlayerObject().Get();
        return robot != nullptr && robot->Alive() && !robot->IsDead();
    }

private:
    orra::bench::GameBenchWorld game_;
    std::string path_;
    eng::Vector3 last_;
};

void BM_PlayStep(benchmark::State& state) {
    std::optional<Play> play;
    try {
        play.emplace();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    double fixed = 0, travel = 0;
    play->RobotTravel();
    for (auto _ : state) {
        play->Frame();
        fixed += play->FixedSeconds();
        travel += play->RobotTravel();
        if (play->FixedSteps() != 1) {
            state.SkipWithError("a frame did not run exactly one fixed step");
            return;
        }
    }
    state.SetLabel(play->Path());
    state.counters["fixed_ms"] =
        1e3 * fixed / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["robot_alive"] = play->RobotAlive() ? 1 : 0;
    state.counters["robot_m_per_s"] =
        travel / (kStep * static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    state.counters["enemies"] = Orra::PlayInfo::stats.numberOfEnemyAtStartLevel;
}
BENCHMARK(BM_PlayStep)->Unit(benchmark::kMillisecond);

} // namespace
