// Frame overhead of the world: per-frame dispatch to many components, and object churn.

#include <benchmark/benchmark.h>

#include "platform/core/world.h"

namespace {

// The cheapest possible per-frame callback: what is left is the dispatch itself.
class Ticker : public eng::Behaviour {
public:
    void Update() override { ++ticks; }
    std::int64_t ticks = 0;
};

// Overrides all four per-frame phases.
class FullTicker : public eng::Behaviour {
public:
    void FixedUpdate() override { ++ticks; }
    void Update() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
    void OnEndOfFrame() override { ++ticks; }
    std::int64_t ticks = 0;
};

template <class T>
void FrameWithComponents(benchmark::State& state) {
    eng::ManualRealClock clock;
    eng::WorldSettings ws;
    ws.realClock = &clock;
    eng::World world(ws);
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        world.CreateObject("o")->AddComponent<T>();
    }
    world.Frame(0.02);
    for (auto _ : state) {
        world.Frame(0.02); // one fixed step per frame
    }
    const int callbacksPerFrame = std::is_same_v<T, FullTicker> ? 4 : 1;
    // Seconds per callback, printed with an SI prefix ("3.1n" is 3.1 ns).
    state.counters["s/callback"] =
        benchmark::Counter(static_cast<double>(n) * callbacksPerFrame,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameUpdateOnly(benchmark::State& state) {
    FrameWithComponents<Ticker>(state);
}
void BM_FrameAllPhases(benchmark::State& state) {
    FrameWithComponents<FullTicker>(state);
}

BENCHMARK(BM_FrameUpdateOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAllPhases)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Creating and destroying objects with components every frame (bullets, pick-ups).
void BM_CreateDestroyPerFrame(benchmark::State& state) {
    eng::ManualRealClock clock;
    eng::WorldSettings ws;
    ws.realClock = &clock;
    eng::World world(ws);
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            eng::SceneObject* o = world.CreateObject("bullet");
            o->AddComponent<Ticker>();
            world.Destroy(o);
        }
        world.Frame(0.02);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateDestroyPerFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
