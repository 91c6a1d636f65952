// Frame time of a busy rendered frame on the offscreen GL back end: 2,000 mesh renderers of 20
// distinct meshes, 30 view-cone meshes rebuilt every frame, 200 UI images and 50 texts, 720 x 1280.
// Run with LP_NUM_THREADS=2 for the figure of a two-core machine (Mesa's software rasteriser):
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 build/release/bench/render_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/offscreen_gl.h"
#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/render/camera.h"
#include "platform/render/gl_render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_painter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace eng;

// Rebuilds its cone mesh every frame, like a guard's view cone that follows walls.
class ConeBuilder final : public Behaviour {
public:
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    float phase = 0;
    void Update() override {
        phase += 0.05f;
        Primitives::BuildViewCone(*mesh, 60 + 20 * std::sin(phase), 4, 24);
    }
};

struct BusyScene {
    ManualRealClock clock;
    std::unique_ptr<World> world;
    std::unique_ptr<GlRenderBackend> backend;
    std::unique_ptr<RenderSystem> renderer;
    std::unique_ptr<UiSystem> ui;
    std::unique_ptr<UiPainter> painter;

    // detail 0: every prop at most 48 triangles (a phone level's props); 1: 12 to 400 triangles.
    bool Build(benchmark::State& state, int detail) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WorldSettings ws;
        ws.realClock = &clock;
        world = std::make_unique<World>(ws);
        backend = orra::bench::OffscreenGlBackend(state, 720, 1280);
        if (backend == nullptr) {
            return false;
        }
        renderer = std::make_unique<RenderSystem>(*backend);
        renderer->Attach(*world);
        Input::SetScreenSize({720, 1280});
        ui = std::make_unique<UiSystem>(*world);
        painter = std::make_unique<UiPainter>(*renderer);

        SceneObject* cam = world->CreateObject("Camera");
        cam->Transform().SetPosition({0, 30, -45});
        cam->Transform().LookAt({0, 0, 5});
        cam->AddComponent<Camera>();
        SceneObject* light = world->CreateObject("Light");
        light->Transform().SetRotation(Quaternion::Euler(50, 30, 0));
        light->AddComponent<Light>();

        std::vector<std::shared_ptr<Mesh>> meshes;
        if (detail == 0) {
            meshes = {Primitives::Cube(), Primitives::Quad(), Primitives::Cone(8), Primitives::Cylinder(6),
                      Primitives::Sphere(6, 4)};
            for (int i = 0; meshes.size() < 20; ++i) {
                meshes.push_back(i % 3 == 0   ? Primitives::Cone(3 + i % 9)
                                 : i % 3 == 1 ? Primitives::Cylinder(3 + i % 5)
                                              : Primitives::Sphere(4 + i % 3, 3 + i % 2));
            }
        } else {
            meshes = {Primitives::Cube(), Primitives::Quad(), Primitives::Cone(12), Primitives::Cylinder(12),
                      Primitives::Capsule(12, 4)};
            for (int i = 0; meshes.size() < 20; ++i) {
                meshes.push_back(i % 2 == 0 ? Primitives::Sphere(6 + i, 4 + i / 2) : Primitives::Cylinder(5 + i));
            }
        }
        std::vector<std::shared_ptr<Material>> materials;
        for (int i = 0; i < 5; ++i) {
            auto m = std::make_shared<Material>(ShaderKind::Lit);
            m->SetColor(Color::HSVToRGB(static_cast<float>(i) / 5.0f, 0.6f, 0.9f));
            materials.push_back(m);
        }
        for (int i = 0; i < 2000; ++i) {
            SceneObject* o = world->CreateObject("Prop");
            const int column = i % 50, row = i / 50; // a 50-wide grid
            o->Transform().SetPosition({static_cast<float>(column - 25) * 1.6f, 0, static_cast<float>(row) * 1.6f});
            o->Transform().SetLocalScale({0.8f, 0.8f, 0.8f});
            o->AddComponent<MeshFilter>()->mesh = meshes[static_cast<std::size_t>(i % 20)];
            o->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[static_cast<std::size_t>(i % 5)]);
        }
        auto coneMat = std::make_shared<Material>(ShaderKind::Cone);
        coneMat->SetColor({1, 0.9f, 0.2f, 0.5f});
        for (int i = 0; i < 30; ++i) {
            SceneObject* o = world->CreateObject("Cone");
            const int column = i % 10, row = i / 10; // a 10-wide grid
            o->Transform().SetPosition({static_cast<float>(column - 5) * 7.0f, 0.05f, static_cast<float>(row) * 20.0f});
            o->Transform().SetRotation(Quaternion::Euler(0, static_cast<float>(i) * 37.0f, 0));
            auto* builder = o->AddComponent<ConeBuilder>();
            o->AddComponent<MeshFilter>()->mesh = builder->mesh;
            o->AddComponent<MeshRenderer>()->SetSharedMaterial(coneMat);
        }
        auto* canvas = world->CreateObject("Hud")->AddComponent<Canvas>();
        Random rng(7);
        for (int i = 0; i < 200; ++i) {
            SceneObject* o = world->CreateObject("Icon", &canvas->Transform());
            auto* rt = o->AddComponent<RectTransform>();
            rt->SetAnchoredPosition({rng.Range(-330.0f, 330.0f), rng.Range(-600.0f, 600.0f)});
            rt->SetSizeDelta({40, 40});
            o->AddComponent<Image>()->SetColor(Color::HSVToRGB(rng.Value(), 0.5f, 1));
        }
        for (int i = 0; i < 50; ++i) {
            SceneObject* o = world->CreateObject("Label", &canvas->Transform());
            auto* rt = o->AddComponent<RectTransform>();
            rt->SetAnchoredPosition({rng.Range(-250.0f, 250.0f), rng.Range(-600.0f, 600.0f)});
            rt->SetSizeDelta({220, 40});
            auto* t = o->AddComponent<Text>();
            t->SetText("Score " + std::to_string(i * 137));
            t->SetFontSize(24);
        }
        for (int i = 0; i < 3; ++i) {
            world->Frame(1.0 / 60.0); // uploads and atlas warm-up
        }
        return true;
    }
};

void BusyRenderedFrame(benchmark::State& state) {
    BusyScene scene;
    if (!scene.Build(state, static_cast<int>(state.range(0)))) {
        return;
    }
    for (auto _ : state) {
        // Presenting waits until the previous frame is rasterised, so each iteration pays for one whole
        // frame of rasterising, overlapped with building the next as on a GPU.
        scene.world->Frame(1.0 / 60.0);
    }
    const RenderStats& s = scene.renderer->Stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["triangles"] = static_cast<double>(s.triangles);
}
BENCHMARK(BusyRenderedFrame)
    ->ArgName("detail")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// The CPU side alone: building the frame (gathering, sorting, batching, UI geometry), no GL.
void BuildBusyFrame(benchmark::State& state) {
    BusyScene scene;
    if (!scene.Build(state, 1)) {
        return;
    }
    for (auto _ : state) {
        RenderFrame f = scene.renderer->BuildFrame({720, 1280});
        benchmark::DoNotOptimize(f.passes.data());
    }
}
BENCHMARK(BuildBusyFrame)->Unit(benchmark::kMillisecond);

} // namespace
