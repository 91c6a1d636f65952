// Baking the navigation mesh of a 40 x 40 m level with 50 obstacles (the bake runs during level
// load), and path queries on it.

#include <benchmark/benchmark.h>

#include "platform/math/random.h"
#include "platform/navigation/nav_mesh.h"

namespace {

using namespace eng;

NavMeshGeometry Level(int obstacles) {
    NavMeshGeometry g;
    g.AddBox({0, -0.5f, 0}, {40, 1, 40});
    Random rng(7);
    for (int i = 0; i < obstacles; ++i) {
        const Vector3 size{rng.Range(0.8f, 3.0f), rng.Range(0.5f, 2.5f), rng.Range(0.8f, 3.0f)};
        const Vector3 at{rng.Range(-18.0f, 18.0f), size.y / 2, rng.Range(-18.0f, 18.0f)};
        g.AddBox(at, size, Quaternion::Euler(0, rng.Range(0.0f, 90.0f), 0));
    }
    return g;
}

void BM_Bake40x40With50Obstacles(benchmark::State& state) {
    const NavMeshGeometry g = Level(50);
    int polys = 0;
    for (auto _ : state) {
        auto nav = NavMesh::Build(g);
        if (!nav) {
            state.SkipWithError(nav.Message().c_str());
            return;
        }
        polys = (*nav)->PolygonCount();
    }
    state.counters["polygons"] = polys;
}
BENCHMARK(BM_Bake40x40With50Obstacles)->Unit(benchmark::kMillisecond);

void BM_PathAcrossTheLevel(benchmark::State& state) {
    auto nav = NavMesh::Build(Level(50));
    if (!nav) {
        state.SkipWithError(nav.Message().c_str());
        return;
    }
    Random rng(3);
    NavMeshPath path;
    for (auto _ : state) {
        const Vector3 a{rng.Range(-19.0f, 19.0f), 0, rng.Range(-19.0f, 19.0f)};
        const Vector3 b{rng.Range(-19.0f, 19.0f), 0, rng.Range(-19.0f, 19.0f)};
        benchmark::DoNotOptimize((*nav)->CalculatePath(a, b, path));
    }
}
BENCHMARK(BM_PathAcrossTheLevel)->Unit(benchmark::kMicrosecond);

} // namespace
