// Building a level from its template and clearing it again, the way the main menu prepares every
// level: the template is cloned under the playground, its markers create the robot, the enemies and
// the boss and are removed, and the navigation mesh is baked from the level as built. Reported: time
// per build, time per clear (with the frame that frees the level), and the growth of the process's
// resident memory over 100 build and clear cycles ("rss_growth_kib").
//
// The level is the busiest packaged campaign level (Warehouse_10: 30 x 24 m, the most enemies and the
// boss), or the template ORRA_BENCH_LEVEL names ("Levels/CampaignLevels/Kitchen_1"), or, with
// ORRA_BENCH_LEVEL=fixture, a fixture this program writes (a 20 x 20 m room, furniture, dirt, four
// patrolling enemies and a boss) on the packaged robot and enemies.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/game_bench_world.h"
#include "framework/http/resource_files.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/level_config.h"
#include "game/play/playground.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/resources/resources.h"

namespace {

namespace fs = std::filesystem;

std::string Object(int id, const std::string& name, const std::string& body) {
    return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name + "\", " + body + "}";
}

std::string At(float x, float z, float yaw = 0) {
    return R"("transform": {"position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
           R"(], "rotation": [0, )" + std::to_string(yaw) + ", 0]}";
}

std::string Box(float sx, float sy, float sz, bool trigger = false) {
    return R"({"type": "BoxCollider", "fields": {"isTrigger": )" + std::string(trigger ? "true" : "false") +
           R"(, "size": {"x": )" + std::to_string(sx) + R"(, "y": )" + std::to_string(sy) + R"(, "z": )" +
           std::to_string(sz) + "}}}";
}

// The fixture level: floor, four walls, twelve crates, forty dirt pieces, a player spawn, four enemy
// spawns with three-point paths, a boss with two stations, the elevator and the dead zone.
std::string FixtureLevel() {
    int id = 100;
    std::string props, dirt, markers, stations;
    for (int i = 0; i < 12; ++i) {
        props += (i ? "," : "") +
                 Object(++id, "Crate",
                        At(-7.0f + 1.2f * static_cast<float>(i), 5) + R"(, "layer": "Obstacle", "components": [)" +
                            Box(0.8f, 0.8f, 0.8f) + R"(, {"type": "ExplodableObject"}])");
    }
    props += "," + Object(++id, "Elevator",
                          At(8, 8) + R"(, "components": [)" + Box(2, 2, 2, true) + R"(, {"type": "Elevator"}])");
    for (int i = 0; i < 40; ++i) {
        dirt +=
            (i ? "," : "") +
            Object(
                ++id, "Dirt",
                At(-8.0f + 0.4f * static_cast<float>(i), -4.0f + static_cast<float>(i % 5)) +
                    R"(, "layer": "Shredded", "components": [{"type": "SphereCollider", "fields": {"radius": 0.12}}])");
    }
    markers = Object(++id, "PlayerSpawn", At(0, -8) + R"(, "components": [{"type": "PlayerSpawnPoint"}])");
    for (int i = 0; i < 4; ++i) {
        std::string points;
        for (int p = 0; p < 3; ++p) {
            points += (p ? "," : "") + Object(++id, "Point",
                                              At(static_cast<float>(p), static_cast<float>(p % 2)) +
                                                  R"(, "components": [{"type": "SplinePoint"}])");
        }
        markers += "," + Object(++id, "Guard",
                                At(-6.0f + 4.0f * static_cast<float>(i), 0, 90) +
                                    R"(, "components": [{"type": "EnemySpawnPoint", "fields": {"enemyId": )" +
                                    std::to_string(i % 2) + R"(}}, {"type": "Spline"}], "children": [)" + points + "]");
    }
    const int s1 = ++id, s2 = ++id;
    markers +=
        "," + Object(++id, "BossSpawn",
                     At(0, 6) + R"(, "components": [{"type": "BossFightSpawnPoint", "fields": {"points": [{"ref": )" +
                         std::to_string(s1) + R"(}, {"ref": )" + std::to_string(s2) + "}]}}]");
    stations = Object(s1, "Station", At(-5, 7)) + "," + Object(s2, "Station", At(5, 7));

    return R"({"format": 1, "root": {"id": 1, "name": "Fixture_1", "components": [{"type": "LevelConfig"}], "children": [)" +
           Object(2, "Floor", R"("transform": {"position": [0, -0.1, 0]}, "components": [)" + Box(20, 0.2f, 20) + "]") +
           "," +
           Object(3, "Walls",
                  R"("layer": "Obstacle", "children": [)" +
                      Object(4, "North", At(0, 10) + R"(, "components": [)" + Box(20, 1.2f, 0.4f) + "]") + "," +
                      Object(5, "South", At(0, -10) + R"(, "components": [)" + Box(20, 1.2f, 0.4f) + "]") + "," +
                      Object(6, "East", At(10, 0) + R"(, "components": [)" + Box(0.4f, 1.2f, 20) + "]") + "," +
                      Object(7, "West", At(-10, 0) + R"(, "components": [)" + Box(0.4f, 1.2f, 20) + "]") + "]") +
           "," +
           Object(
               8, "Navigation",
               R"("components": [{"type": "NavMeshSurface", "id": 9, "enabled": false}, {"type": "Navigator", "fields": {"surface": {"ref": 9}}}])") +
           "," + Object(10, "Props", R"("children": [)" + props + "]") + "," +
           Object(11, "Dirt", R"("children": [)" + dirt + "]") + "," +
           Object(12, "Markers", R"("children": [)" + markers + "]") + "," +
           Object(13, "BossStations", R"("children": [)" + stations + "]") + "," +
           Object(14, "Deadzone", R"("components": [)" + Box(22, 4, 22, true) + R"(, {"type": "Deadzone"}])") + "]}}";
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string Root(const std::string& components, const std::string& layer) {
    return R"({"format": 1, "root": {"id": 1, "name": "Body", "layer": ")" + layer + R"(", "components": [)" +
           components + R"(, {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.6}}]}})";
}

// Writes the fixture tree (with the build's configuration assets) and lists it.
void WriteFixture(const fs::path& root, const fs::path& packaged) {
    for (const char* asset : {"Config.json", "Core.json"}) {
        fs::create_directories(root / "Configs");
        fs::copy_file(packaged / "Configs" / asset, root / "Configs" / asset, fs::copy_options::overwrite_existing);
    }
    const std::string agent = R"({"type": "NavMeshAgent"})";
    Write(root / "Player/Robot_0.json", Root(R"({"type": "Player"}, {"type": "Rigidbody"})", "Player"));
    Write(root / "Enemies/1_Melee.json", Root(R"({"type": "MeleeEnemy"}, )" + agent, "Enemy"));
    Write(root / "Enemies/2_Ranged.json", Root(R"({"type": "RangeEnemy"}, )" + agent, "Enemy"));
    Write(root / "BossFights/1_Boss.json", Root(R"({"type": "BossFight"}, )" + agent, "Enemy"));
    Write(root / "Levels/CampaignLevels/Fixture_1.json", FixtureLevel());
    eng::ResultOf<Torvik::ResourceFiles> list = Torvik::ResourceFiles::Scan(root);
    if (!list) {
        throw std::runtime_error(list.Message());
    }
    Write(root / "Configs/ResourceFiles.json", list->ToJsonText());
}

// The mode and campaign counter that make the playground build `path`.
void Choose(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    using Mode = Orra::Info::Level::Mode;
    const std::vector<Torvik::ResourceFiles::File> files = Torvik::ResourceFiles::FindAll(folder, false);
    int index = -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].path == path) {
            index = static_cast<int>(i);
        }
    }
    if (index < 0) {
        throw std::runtime_error("not in the resource list: " + path);
    }
    if (folder == Orra::Factory::BONUS_LEVEL_PATH) {
        if (index != 0) {
            throw std::runtime_error("bonus levels are always template 0 of their folder: " + path);
        }
        Orra::PlayInfo::level.mode = Mode::Bonus;
    } else if (folder == Orra::Factory::CHALLENGE_LEVEL_PATH) {
        Orra::PlayInfo::level.mode = Mode::Challenging;
        Orra::Profile::SetCurrentChallengeLevel(index);
    } else if (folder == Orra::Factory::CAMPAIGN_LEVEL_PATH) {
        Orra::PlayInfo::level.mode = Mode::Campaign;
        Orra::Profile::SetCampaignLevel(index + 1);
    } else {
        throw std::runtime_error("not a level folder: " + folder);
    }
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Bench {
public:
    Bench() : game_("level-bench") {
        const char* level = std::getenv("ORRA_BENCH_LEVEL");
        const std::string chosen = level != nullptr && *level != '\0' ? level : "Levels/CampaignLevels/Warehouse_10";
        path_ = chosen == "fixture" ? "Levels/CampaignLevels/Fixture_1" : chosen;
        if (chosen == "fixture") {
            WriteFixture(game_.Scratch() / "resources", eng::Resources::Root());
            eng::Resources::SetRoot(game_.Scratch() / "resources");
        }
        game_.Start();
        Orra::Config::StaticData().levelDelayLoad = 0; // built at once, inside PreLoad
        playground_ = game_.World().CreateObject("Playground")->AddComponent<Orra::Playground>();
    }

    // Clear, build, and the frames until the navigator has baked (its Start, then the next frame).
    void Build() {
        Orra::PlayInfo::Reset();
        Choose(path_);
        playground_->Clear();
        playground_->PreLoad();
        Frame();
        Frame();
        Orra::LevelConfig* level = Orra::Playground::LevelConfig();
        if (level == nullptr || !game_.FirstError().empty()) {
            throw std::runtime_error(path_ + " was not built: " + game_.FirstError());
        }
        const auto* surface = level->SceneObject().GetComponentInChildren<eng::NavMeshSurface>();
        if (surface == nullptr || surface->NavMesh() == nullptr) {
            throw std::runtime_error(path_ + ": no navigation mesh was baked");
        }
    }
    // The level and the robot destroyed, and the frame that frees them.
    void Clear() {
        playground_->Clear();
        for (const auto& child : playground_->SceneObject().Children()) {
            game_.World().Destroy(child.get());
        }
        Frame();
    }
    const std::string& Path() const { return path_; }

private:
    void Frame() { game_.Frame(1.0 / 60.0); }

    orra::bench::GameBenchWorld game_;
    std::string path_;
    Orra::Playground* playground_ = nullptr;
};

template <class F>
bool Guarded(benchmark::State& state, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

void BM_BuildLevel(benchmark::State& state) {
    std::optional<Bench> bench;
    if (!Guarded(state, [&] { bench.emplace(); })) {
        return;
    }
    for (auto _ : state) {
        if (!Guarded(state, [&] { bench->Build(); })) {
            return;
        }
        state.PauseTiming();
        bench->Clear();
        state.ResumeTiming();
    }
    state.SetLabel(bench->Path());
    state.counters["enemies"] = Orra::PlayInfo::stats.numberOfEnemyAtStartLevel;
    state.counters["dirt"] = Orra::PlayInfo::stats.shreddedObjectAtStartLevel;
}
BENCHMARK(BM_BuildLevel)->Unit(benchmark::kMillisecond);

void BM_ClearLevel(benchmark::State& state) {
    std::optional<Bench> bench;
    if (!Guarded(state, [&] { bench.emplace(); })) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!Guarded(state, [&] { bench->Build(); })) {
            return;
        }
        state.ResumeTiming();
        bench->Clear();
    }
    state.SetLabel(bench->Path());
}
BENCHMARK(BM_ClearLevel)->Unit(benchmark::kMillisecond);

// 100 build and clear cycles per iteration; the counter is the resident memory gained over the first
// iteration's cycles, after one warm-up cycle (caches of templates and the like are filled by then).
void BM_HundredBuildClearCycles(benchmark::State& state) {
    std::optional<Bench> bench;
    if (!Guarded(state, [&] {
            bench.emplace();
            bench->Build();
            bench->Clear();
        })) {
        return;
    }
    long growth = -1;
    for (auto _ : state) {
        const long before = ResidentKiB();
        for (int i = 0; i < 100; ++i) {
            if (!Guarded(state, [&] {
                    bench->Build();
                    bench->Clear();
                })) {
                return;
            }
        }
        if (growth < 0) {
            growth = ResidentKiB() - before;
        }
    }
    state.SetLabel(bench->Path());
    state.counters["rss_growth_kib"] = static_cast<double>(growth);
}
BENCHMARK(BM_HundredBuildClearCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
