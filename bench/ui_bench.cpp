// Frame time of a busy UI: 10 UI particle emitters keeping 200 particles each alive (wobble, drift,
// colour and size over life) and 50 images, each moved, turned and tinted every frame by the kit's
// motion widgets (UiAutoMove, AutoRotateAlways, UiColorAnimation) as the engine steps them, drawn at
// 720 x 1280 on the offscreen GL back end. The target is at most 2 ms of main-thread time per frame: the CPU column of
// UiFrame is the benchmark thread's own CPU time, while Time (real time) includes waiting for the rasteriser. Run with
// LP_NUM_THREADS=2 for the figure of a two-core machine (Mesa's software rasteriser):
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 build/release/bench/ui_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/offscreen_gl.h"
#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/render/camera.h"
#include "platform/render/gl_render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/ui_painter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "widgets/motion_color.h"
#include "widgets/motion_curves.h"
#include "widgets/ui_particles.h"

namespace {

using namespace eng;

// Eases from -amplitude to +amplitude in `seconds` and back again, for ever.
AnimationCurve Swing(float amplitude, float seconds) {
    AnimationCurve c = AnimationCurve::EaseInOut(0, -amplitude, seconds, amplitude);
    c.postWrapMode = WrapMode::PingPong;
    return c;
}

// One image with the three motion widgets of a lively screen: a wander around where it was placed,
// a full turn every 3 s and a colour ping-pong. They wake with the object, as from a template.
void AddAnimatedImage(World& world, Transform& parent, Random& rng) {
    SceneObject* o = world.CreateObject("Moving", &parent);
    o->SetActive(false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetSizeDelta({48, 48});
    rt->SetAnchoredPosition({rng.Range(-300.0f, 300.0f), rng.Range(-580.0f, 580.0f)});
    o->AddComponent<Image>();
    auto* move = o->AddComponent<Torvik::UiAutoMove>();
    move->rangeX = Swing(30, 1);
    move->rangeY = Swing(30, 1.3f);
    auto* turn = o->AddComponent<Torvik::AutoRotateAlways>();
    turn->rangeZ = AnimationCurve::Linear(0, 0, 3, 360);
    turn->rangeZ.postWrapMode = WrapMode::Loop;
    auto* tint = o->AddComponent<Torvik::UiColorAnimation>();
    tint->color = Gradient::FromTwoColors(Color::HSVToRGB(rng.Value(), 0.5f, 1), Color::HSVToRGB(rng.Value(), 0.8f, 1));
    tint->speed = 0.5f;
    o->SetActive(true);
}

// One emission per 1/60-s frame (a rate above the frame rate emits once a frame) for 200/60 s of life.
constexpr float kLifetime = 200.0f / 60.0f;

struct UiScene {
    ManualRealClock clock;
    std::unique_ptr<World> world;
    std::unique_ptr<RenderBackend> backend;
    std::unique_ptr<RenderSystem> renderer;
    std::unique_ptr<UiSystem> ui;
    std::unique_ptr<UiPainter> painter;
    std::vector<Torvik::UiParticleRenderer*> effects;

    // gl false: the null back end, which draws nothing.
    bool Build(benchmark::State& state, bool gl) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WorldSettings ws;
        ws.realClock = &clock;
        world = std::make_unique<World>(ws);
        if (gl) {
            backend = orra::bench::OffscreenGlBackend(state, 720, 1280);
            if (backend == nullptr) {
                return false;
            }
        } else {
            backend = std::make_unique<NullRenderBackend>(Vector2Int{720, 1280});
        }
        renderer = std::make_unique<RenderSystem>(*backend);
        renderer->Attach(*world);
        Input::SetScreenSize({720, 1280});
        ui = std::make_unique<UiSystem>(*world);
        painter = std::make_unique<UiPainter>(*renderer);
        world->CreateObject("Camera")->AddComponent<Camera>();

        auto* canvas = world->CreateObject("Hud")->AddComponent<Canvas>();
        Random rng(11);
        for (int i = 0; i < 10; ++i) {
            SceneObject* o = world->CreateObject("Effect", &canvas->Transform());
            auto* rt = o->AddComponent<RectTransform>();
            const int column = i % 2, row = i / 2;
            rt->SetAnchoredPosition({static_cast<float>(column) * 300 - 150, static_cast<float>(row) * 240 - 480});
            rt->SetSizeDelta({120, 120});
            auto* r = o->AddComponent<Torvik::UiParticleRenderer>();
            r->spriteSize = {6, 6};
            r->colorOverLife = MinMaxColor::FromGradient(Gradient::FromTwoColors({1, 0.8f, 0.2f, 1}, {1, 0.2f, 0, 0}));
            r->sizeOverLife = MinMaxValue::FromTwoCurves(1, AnimationCurve::Linear(0, 1, 1, 0.2f),
                                                         AnimationCurve::Linear(0, 1.5f, 1, 0.5f));
            r->rotateOverLife = MinMaxValue::FromTwoConstants(-180, 180);
            r->gravityOverLife = MinMaxValue::FromConstant(-3);
            r->noiseAmplitude = MinMaxValue::FromConstant(0.5f);
            r->noiseFrequency = MinMaxValue::FromConstant(4);
            auto* e = o->AddComponent<Torvik::UiParticleEmitter>();
            e->rateOverTime = 1000;
            e->startLifetime = MinMaxValue::FromConstant(kLifetime);
            e->startSpeed = MinMaxValue::FromTwoConstants(20, 60);
            e->emitShape = Torvik::EmitShape::Circle;
            effects.push_back(r);
        }
        for (int i = 0; i < 50; ++i) {
            AddAnimatedImage(*world, canvas->Transform(), rng);
        }
        // Until every emitter keeps its full 200.
        for (int i = 0; i < 240; ++i) {
            world->Frame(1.0 / 60.0);
        }
        return true;
    }

    double LiveParticles() const {
        std::size_t n = 0;
        for (const Torvik::UiParticleRenderer* r : effects) {
            n += r->particles.size();
        }
        return static_cast<double>(n);
    }
};

// gl 1: the offscreen GL back end; 0: the null back end, so the figure is the main thread's update,
// emission, layout and UI geometry alone.
void UiFrame(benchmark::State& state) {
    UiScene scene;
    if (!scene.Build(state, state.range(0) != 0)) {
        return;
    }
    for (auto _ : state) {
        // Presenting waits until the previous frame is rasterised, so each iteration pays for one whole
        // frame of rasterising, overlapped with building the next as on a GPU.
        scene.world->Frame(1.0 / 60.0);
    }
    const RenderStats& s = scene.renderer->Stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["particles"] = scene.LiveParticles();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
}
BENCHMARK(UiFrame)->ArgName("gl")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace
