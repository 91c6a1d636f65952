// One fixed step of a busy level: dynamic bodies pushed around, trigger volumes, walking agents,
// ray casts (20 m, nearly level, 1 m above the floor) and sphere overlaps (2 m), at 1x, 2x and 4x
// the counts (the floor grows with them, so the density stays the same), plus each part on its own.

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace eng;

struct Counts {
    int bodies = 200;
    int triggers = 100;
    int agents = 50;
    int rays = 2000;
    int overlaps = 200;
    int obstacles = 50;
};

class Counter final : public Component {
public:
    void OnTriggerEnter(Collider&) override { ++events; }
    void OnTriggerStay(Collider&) override { ++events; }
    void OnTriggerExit(Collider&) override { ++events; }
    long events = 0;
};

class BusyLevel {
public:
    BusyLevel(Counts c, float scale) : counts_(c), rng_(42) {
        ws_.realClock = &clock_;
        world_ = std::make_unique<World>(ws_);
        physics_ = std::make_unique<PhysicsWorld>(*world_);
        NavigationSettings ns;
        ns.maxAgents = c.agents + 8;
        nav_ = std::make_unique<NavigationSystem>(*world_, ns);
        half_ = 20.0f * std::sqrt(scale);

        SceneObject* level = world_->CreateObject("level");
        auto box = [&](const char* name, Vector3 at, Vector3 size, bool trigger) {
            SceneObject* o = world_->CreateObject(name, &level->Transform());
            o->Transform().SetPosition(at);
            ColliderSettings common;
            common.isTrigger = trigger;
            o->AddComponent<BoxCollider>(BoxCollider::Settings{size}, common);
            return o;
        };
        box("floor", {0, -0.5f, 0}, {2 * half_, 1, 2 * half_}, false);
        for (int i = 0; i < c.obstacles; ++i) {
            box("crate", RandomPoint(0.75f), {1.5f, 1.5f, 1.5f}, false);
        }
        for (int i = 0; i < c.triggers; ++i) {
            box("zone", RandomPoint(1.0f), {2, 2, 2}, true)->AddComponent<Counter>();
        }
        NavMeshSurface::SettingsType ss;
        ss.collectChildren = true;
        level->AddComponent<NavMeshSurface>(ss)->BuildNavMesh();

        for (int i = 0; i < c.bodies; ++i) {
            SceneObject* o = world_->CreateObject("dirt");
            o->Transform().SetPosition(RandomPoint(0.3f + rng_.Range(0.0f, 2.0f)));
            o->AddComponent<SphereCollider>(SphereCollider::Settings{0.25f});
            bodies_.push_back(o->AddComponent<Rigidbody>());
        }
        for (int i = 0; i < c.agents; ++i) {
            SceneObject* o = world_->CreateObject("enemy");
            NavMeshHit hit;
            nav_->SamplePosition(RandomPoint(0), 3, hit);
            o->Transform().SetPosition(hit.position);
            agents_.push_back(o->AddComponent<NavMeshAgent>());
        }
        // Let the bodies land before measuring.
        for (int i = 0; i < 50; ++i) {
            Step();
        }
    }

    Vector3 RandomPoint(float y) { return {rng_.Range(-half_ + 1, half_ - 1), y, rng_.Range(-half_ + 1, half_ - 1)}; }

    // Game code of one step: pushes, new destinations, then the physics and navigation step.
    void Step() {
        Push();
        Steer();
        physics_->FixedStep(0.02f);
        nav_->FixedStep(0.02f);
    }
    void Push() {
        for (Rigidbody* b : bodies_) {
            b->AddForce({rng_.Range(-3.0f, 3.0f), 0, rng_.Range(-3.0f, 3.0f)});
        }
    }
    void Steer() {
        for (NavMeshAgent* a : agents_) {
            if (a->RemainingDistance() < 0.5f || !a->HasPath()) {
                a->SetDestination(RandomPoint(0));
            }
        }
    }

    void Queries() {
        Rays(20);
        Overlaps();
    }
    void Rays(float length) {
        for (int i = 0; i < counts_.rays; ++i) {
            const Vector3 from = RandomPoint(1.0f);
            const Vector3 dir = Vector3{rng_.Range(-1.0f, 1.0f), -0.1f, rng_.Range(-1.0f, 1.0f)};
            RaycastHit hit;
            benchmark::DoNotOptimize(physics_->Raycast(Ray(from, dir), hit, length, LayerMask::Everything(),
                                                       i % 2 == 0 ? QueryTriggers::Ignore : QueryTriggers::Collide));
        }
    }
    void Overlaps() {
        std::array<Collider*, 50> buffer{};
        for (int i = 0; i < counts_.overlaps; ++i) {
            benchmark::DoNotOptimize(physics_->OverlapSphere(RandomPoint(0.5f), 2.0f, buffer));
        }
    }

    PhysicsWorld& Physics() { return *physics_; }
    NavigationSystem& Nav() { return *nav_; }

private:
    Counts counts_;
    Random rng_;
    ManualRealClock clock_;
    WorldSettings ws_;
    std::unique_ptr<World> world_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NavigationSystem> nav_;
    std::vector<Rigidbody*> bodies_;
    std::vector<NavMeshAgent*> agents_;
    float half_ = 20;
};

Counts Scaled(int k) {
    Counts c;
    c.bodies *= k;
    c.triggers *= k;
    c.agents *= k;
    c.rays *= k;
    c.overlaps *= k;
    c.obstacles *= k;
    return c;
}

void BM_BusyFixedStep(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    BusyLevel level(Scaled(k), static_cast<float>(k));
    for (auto _ : state) {
        level.Step();
        level.Queries();
    }
    state.SetLabel(std::to_string(200 * k) + " bodies, " + std::to_string(100 * k) + " triggers, " +
                   std::to_string(50 * k) + " agents, " + std::to_string(2000 * k) + " rays, " +
                   std::to_string(200 * k) + " overlaps");
}
BENCHMARK(BM_BusyFixedStep)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The parts of the 1x step as the busy step runs them: without the queries; the pushed bodies'
// physics step; the agents steered to new destinations and stepped.
void BM_BusyStepWithoutQueries(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Step();
    }
}
BENCHMARK(BM_BusyStepWithoutQueries)->Unit(benchmark::kMicrosecond);

void BM_BusyPhysicsStepOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Push();
        level.Physics().FixedStep(0.02f);
    }
}
BENCHMARK(BM_BusyPhysicsStepOnly)->Unit(benchmark::kMicrosecond);

void BM_BusyAgentsStepOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Steer();
        level.Nav().FixedStep(0.02f);
    }
}
BENCHMARK(BM_BusyAgentsStepOnly)->Unit(benchmark::kMicrosecond);

// The queries of the busy step, after an untimed step each.
void BM_BusyQueriesOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        state.PauseTiming();
        level.Step();
        state.ResumeTiming();
        level.Queries();
    }
}
BENCHMARK(BM_BusyQueriesOnly)->Unit(benchmark::kMicrosecond);

// The parts of the 1x step, each alone, on the level at rest.
void BM_PhysicsStepOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Physics().FixedStep(0.02f);
    }
}
BENCHMARK(BM_PhysicsStepOnly)->Unit(benchmark::kMicrosecond);

void BM_AgentsStepOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Nav().FixedStep(0.02f);
    }
}
BENCHMARK(BM_AgentsStepOnly)->Unit(benchmark::kMicrosecond);

void BM_QueriesOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Queries();
    }
}
BENCHMARK(BM_QueriesOnly)->Unit(benchmark::kMicrosecond);

// 2,000 rays of the given length (metres), half of them ignoring triggers.
void BM_RaysOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Rays(static_cast<float>(state.range(0)));
    }
}
BENCHMARK(BM_RaysOnly)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_OverlapsOnly(benchmark::State& state) {
    BusyLevel level(Scaled(1), 1);
    for (auto _ : state) {
        level.Overlaps();
    }
}
BENCHMARK(BM_OverlapsOnly)->Unit(benchmark::kMicrosecond);

} // namespace
