// One fixed step (0.02 s) of a busy level watched by N enemies, headless, with the game's own Vision
// and FieldOfView. The level: a 40 x 40 floor and its 4 walls, 30 box obstacles on the obstacle
// layer, 15 static destructible boxes, 60 dynamic dirt pieces (0.2 x 0.1 x 0.2, 0.1 kg), all placed
// from seed 7; the robot, a dynamic sphere (0.5 m, 1 kg) pushed toward a point circling at radius
// 10, with a vacuum trigger of 1.5 m that counts what enters it; N capsule enemies (colliders
// without a body, as in the enemy templates) walking 6 x 6 squares at 2 m/s. Each enemy's cone (60
// degrees, 10 m, a ray every 3 degrees: 21 rays in one batched query, 4 bisection rays per edge) is
// rebuilt every 0.05 s, and its vision searches every 0.1 s (a sphere overlap of the view radius and
// a line-of-sight ray per candidate). The patrols are the game's Movement on paths round the squares
// (and back), without navigation agents, which only pursuits use.
//
// Each iteration is one frame of exactly one fixed step, after a two-second warm-up. Counters: the
// per-step minimum and median ("step_min_ms", "step_median_ms"), the mean of the fixed phase, the
// enemies that saw the robot during the run, the first enemy's walking speed, the dirt the vacuum
// took, and the heap allocations of one cone rebuild in steady state ("allocs_per_rebuild",
// measured before the run; -1 in sanitizer builds, which keep their own allocator).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/game_bench_world.h"
#include "framework/helpers/spline.h"
#include "game/config/config.h"
#include "game/config/physics_layer.h"
#include "game/enemies/enemy_world.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/movement.h"
#include "game/enemies/vision.h"
#include "platform/core/time.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/resources/resources.h"

namespace {

// Heap allocations while `counting` is set.
bool counting = false;
long allocations = 0;

} // namespace

// Counted through the replaceable allocation functions; a sanitizer build keeps its own (and the
// counter reads -1 there).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;

namespace {
void* Allocate(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

constexpr float kStep = 0.02f;        // seconds, the game's fixed step
constexpr int kWarmUpSteps = 100;     // two seconds: dirt settles, every cone has been rebuilt
constexpr float kHalf = 20;           // metres, half the floor's side
constexpr float kCircleRadius = 10;   // metres, the robot's goal circles the centre at this radius
constexpr float kCircleSpeed = 0.25f; // radians per second of the goal
constexpr float kPatrolSide = 6;      // metres
constexpr float kPatrolSpeed = 2;     // metres per second
constexpr float kPushForce = 12;      // newtons per metre to the goal, capped below
constexpr float kMaxPush = 20;        // newtons

// Pushes its body toward a point that circles the floor's centre.
class CirclingPush final : public eng::Behaviour {
public:
    eng::Rigidbody* body = nullptr;
    void FixedUpdate() override {
        angle_ += kCircleSpeed * eng::Time::FixedDeltaTime();
        const eng::Vector3 goal{std::cos(angle_) * kCircleRadius, 0.5f, std::sin(angle_) * kCircleRadius};
        eng::Vector3 toGoal = goal - Transform().Position();
        toGoal.y = 0;
        body->AddForce(eng::Vector3::ClampMagnitude(toGoal * kPushForce - body->Velocity() * 2, kMaxPush));
    }

private:
    float angle_ = 0;
};

// The vacuum's trigger: counts what enters it.
class EntryCounter final : public eng::Component {
public:
    void OnTriggerEnter(eng::Collider&) override { ++entries; }
    long entries = 0;
};

// What the enemies see of the robot.
class BenchRobot final : public Orra::EnemyTarget {
public:
    eng::SceneObject* object = nullptr;
    eng::SceneObject& TargetObject() override { return *object; }
    int ModeFlags() const override { return kCleanerFlag; }
    bool IsGunActive() const override { return false; }
    void TakeEnemyHit(float, eng::Vector3) override {}
};

class BusyLevel {
public:
    explicit BusyLevel(int enemies) : game_("enemy-bench"), rng_(7) {
        game_.Start();
        eng::Time::SetFixedDeltaTime(kStep);
        Orra::Config::StaticData().enemySpeeds.pathSpeed = kPatrolSpeed;
        Orra::PhysicsLayer::NameLayers();
        const int obstacle = Orra::PhysicsLayer::Obstacle();
        eng::World& world = game_.World();

        Box("Floor", {0, -0.5f, 0}, {2 * kHalf, 1, 2 * kHalf}, eng::Layers::Default);
        for (int side = 0; side < 4; ++side) {
            const bool alongX = side < 2;
            const float at = (side % 2 == 0 ? 1.0f : -1.0f) * (kHalf + 0.25f);
            Box("Wall", alongX ? eng::Vector3{0, 0.6f, at} : eng::Vector3{at, 0.6f, 0},
                alongX ? eng::Vector3{2 * kHalf + 1, 1.2f, 0.5f} : eng::Vector3{0.5f, 1.2f, 2 * kHalf + 1}, obstacle);
        }
        for (int i = 0; i < 30; ++i) {
            const float w = rng_.Range(0.8f, 2.5f), d = rng_.Range(0.8f, 2.5f);
            Box("Obstacle", RandomPoint(0.6f), {w, 1.2f, d}, obstacle);
        }
        for (int i = 0; i < 15; ++i) {
            Box("Destructible", RandomPoint(0.4f), {0.8f, 0.8f, 0.8f}, eng::Layers::Default);
        }
        for (int i = 0; i < 60; ++i) {
            eng::SceneObject* dirt =
                Box("Dirt", RandomPoint(0.05f), {0.2f, 0.1f, 0.2f}, Orra::PhysicsLayer::Shredded());
            eng::Rigidbody::SettingsType body;
            body.mass = 0.1f;
            dirt->AddComponent<eng::Rigidbody>(body);
        }

        robot_.object = world.CreateObject("Robot");
        robot_.object->SetLayer(Orra::PhysicsLayer::Player());
        robot_.object->Transform().SetPosition({kCircleRadius, 0.5f, 0});
        robot_.object->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.5f});
        auto* push = robot_.object->AddComponent<CirclingPush>();
        push->body = robot_.object->AddComponent<eng::Rigidbody>();
        eng::SceneObject* vacuum = world.CreateObject("Vacuum", &robot_.object->Transform());
        eng::ColliderSettings trigger;
        trigger.isTrigger = true;
        vacuum->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{1.5f}, trigger);
        vacuum_ = vacuum->AddComponent<EntryCounter>();
        Orra::EnemyWorld::robot = [this]() -> Orra::EnemyTarget* { return &robot_; };
        Orra::EnemyWorld::isPlaying = [] { return true; };

        const auto cone = eng::Resources::Load<eng::Material>("Materials/ViewCone");
        for (int i = 0; i < enemies; ++i) {
            AddEnemy(RandomPoint(0), cone);
        }
        game_.WarmUp(kWarmUpSteps, kStep);
    }

    void Frame() { game_.Frame(kStep); }
    double FixedSeconds() const { return game_.FixedSeconds(); }
    int FixedSteps() const { return game_.FixedSteps(); }
    long VacuumEntries() const { return vacuum_->entries; }
    // Metres the first enemy walked since the last call.
    float PatrolTravel() {
        const eng::Vector3 at = visions_.front()->Transform().Position();
        const float travel = eng::Vector3::Distance(at, lastPatrol_);
        lastPatrol_ = at;
        return travel;
    }
    int Seers() const {
        return static_cast<int>(
            std::count_if(visions_.begin(), visions_.end(), [](const Orra::Vision* v) { return v->HasSeenPlayer(); }));
    }

    // Heap allocations of one rebuild of every cone, in steady state, per cone.
    double AllocationsPerRebuild() {
        if (!kCountsAllocations) {
            return -1;
        }
        for (Orra::Vision* v : visions_) {
            v->GetFieldOfView()->CreateMesh();
        }
        allocations = 0;
        counting = true;
        for (Orra::Vision* v : visions_) {
            v->GetFieldOfView()->CreateMesh();
        }
        counting = false;
        return static_cast<double>(allocations) / static_cast<double>(std::max<std::size_t>(visions_.size(), 1));
    }

private:
    eng::SceneObject* Box(const char* name, eng::Vector3 at, eng::Vector3 size, int layer) {
        eng::SceneObject* o = game_.World().CreateObject(name);
        o->Transform().SetPosition(at);
        o->SetLayer(layer);
        o->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{size});
        return o;
    }
    eng::Vector3 RandomPoint(float y) {
        return {rng_.Range(-kHalf + 2, kHalf - 2 - kPatrolSide), y, rng_.Range(-kHalf + 2, kHalf - 2 - kPatrolSide)};
    }

    // Round a 6 x 6 square from `corner`, ending half a metre short of it: the patrol walks it and
    // back, and an end on its start would turn it at once.
    Torvik::Spline* SquarePath(eng::Vector3 corner) {
        const eng::Vector3 points[] = {corner, corner + eng::Vector3{0, 0, kPatrolSide},
                                       corner + eng::Vector3{kPatrolSide, 0, kPatrolSide},
                                       corner + eng::Vector3{kPatrolSide, 0, 0}, corner + eng::Vector3{0.5f, 0, 0}};
        eng::SceneObject* path = game_.World().CreateObject("Path");
        for (std::size_t i = 0; i < std::size(points); ++i) {
            const eng::Vector3 next =
                i + 1 < std::size(points) ? points[i + 1] : points[i] + (points[i] - points[i - 1]);
            eng::SceneObject* marker = game_.World().CreateObject("Marker", &path->Transform());
            marker->Transform().SetPositionAndRotation(points[i], eng::Quaternion::LookRotation(next - points[i]));
            marker->AddComponent<Torvik::SplinePoint>();
        }
        return path->AddComponent<Torvik::Spline>();
    }

    void AddEnemy(eng::Vector3 corner, const std::shared_ptr<eng::Material>& material) {
        eng::World& world = game_.World();
        eng::SceneObject* enemy = world.CreateObject("Enemy");
        enemy->SetActive(false);
        enemy->SetLayer(Orra::PhysicsLayer::Enemy());
        enemy->Transform().SetPosition(corner);
        eng::CapsuleCollider::Settings capsule;
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        eng::ColliderSettings common;
        common.center = {0, 0.9f, 0};
        // As in the enemy templates: a collider without a body, moved by its walker.
        enemy->AddComponent<eng::CapsuleCollider>(capsule, common);
        auto* legs = enemy->AddComponent<Orra::Movement>();

        eng::SceneObject* holder = world.CreateObject("Vision", &enemy->Transform());
        eng::SceneObject* cone = world.CreateObject("ViewCone", &holder->Transform());
        cone->Transform().SetLocalPosition({0, 0.1f, 0});
        cone->AddComponent<eng::MeshFilter>();
        cone->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(material);
        auto* fov = cone->AddComponent<Orra::FieldOfView>();
        fov->viewRadius = 10;
        fov->viewAngle = 60;
        fov->meshResolution = 1.0f / 3; // a ray every 3 degrees
        fov->edgeResolveIterations = 4;
        auto* vision = holder->AddComponent<Orra::Vision>();
        vision->playerModeMask = Orra::EnemyTarget::kCleanerFlag;
        vision->targetMask = static_cast<std::uint32_t>(Orra::PhysicsLayer::Mask(Orra::PhysicsLayer::Player()));
        vision->obstacleMask = static_cast<std::uint32_t>(Orra::PhysicsLayer::Mask(Orra::PhysicsLayer::Obstacle()));
        enemy->SetActive(true);
        legs->Setup(SquarePath(corner));
        visions_.push_back(vision);
    }

    orra::bench::GameBenchWorld game_;
    eng::Random rng_;
    BenchRobot robot_;
    EntryCounter* vacuum_ = nullptr;
    std::vector<Orra::Vision*> visions_;
    eng::Vector3 lastPatrol_;
};

void BM_EnemyStep(benchmark::State& state) {
    std::optional<BusyLevel> level;
    try {
        level.emplace(static_cast<int>(state.range(0)));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double allocs = level->AllocationsPerRebuild();
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(state.max_iterations));
    double fixed = 0, patrol = 0;
    level->PatrolTravel();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        level->Frame();
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        fixed += level->FixedSeconds();
        patrol += level->PatrolTravel();
        if (level->FixedSteps() != 1) {
            state.SkipWithError("a frame did not run exactly one fixed step");
            return;
        }
    }
    std::sort(steps.begin(), steps.end());
    const double n = static_cast<double>(std::max<std::size_t>(steps.size(), 1));
    state.counters["step_min_ms"] = steps.empty() ? 0 : steps.front();
    state.counters["step_median_ms"] = steps.empty() ? 0 : steps[steps.size() / 2];
    state.counters["fixed_ms"] = 1e3 * fixed / n;
    state.counters["seers"] = level->Seers();
    state.counters["patrol_m_per_s"] = patrol / (kStep * n);
    state.counters["vacuum_entries"] = static_cast<double>(level->VacuumEntries());
    state.counters["allocs_per_rebuild"] = allocs;
}
BENCHMARK(BM_EnemyStep)->Arg(12)->Arg(200)->Iterations(3000)->Unit(benchmark::kMillisecond);

} // namespace
