// Cost of instantiating a template and of copying a live tree: 201 objects, each with two components of
// a few fields, references between them. The budget is 1 ms per instance in a release build.

#include <string>

#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/data/math_json.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/template.h"

namespace {

struct Mover : eng::Behaviour {
    float speed = 1.0f;
    eng::Vector3 direction = eng::Vector3::Forward();
    int lane = 0;
    std::string label = "mover";
    ENG_FIELDS(speed, direction, lane, label)
};

struct Link : eng::Component {
    eng::Ref<eng::SceneObject> next;
    eng::Ref<Mover> mover;
    bool loop = false;
    ENG_FIELDS(next, mover, loop)
};

constexpr int kBranches = 10;
constexpr int kDepth = 20;
constexpr int kObjects = 1 + kBranches * kDepth;

// A root with ten branches of twenty nested objects each, every object linking to the one before it.
std::string MakeTemplate() {
    std::string out = R"({"format": 1, "root": {"id": 1, "name": "Root", "children": [)";
    int id = 2;
    for (int branch = 0; branch < kBranches; ++branch) {
        out += branch == 0 ? "" : ",";
        std::string closing;
        for (int depth = 0; depth < kDepth; ++depth) {
            const int self = id;
            id += 2;
            out += depth == 0 ? "" : ",\"children\": [";
            out += R"({"id": )" + std::to_string(self) + R"(, "name": "N)" + std::to_string(self) +
                   R"(", "transform": {"position": [1, 0, 0], "rotation": [0, 15, 0]}, "components": [)";
            out += R"({"type": "Mover", "id": )" + std::to_string(self + 1) +
                   R"(, "fields": {"speed": 2.5, "direction": {"x": 0, "y": 1, "z": 0}, "lane": 3, "label": "m"}},)";
            out += R"({"type": "Link", "fields": {"next": {"ref": )" + std::to_string(self == 2 ? 1 : self - 2) +
                   R"(}, "mover": {"ref": )" + std::to_string(self + 1) + R"(}, "loop": true}}])";
            closing.insert(0, depth == 0 ? "}" : "}]");
        }
        out += closing;
    }
    out += "]}}";
    return out;
}

struct Setup {
    eng::ManualRealClock clock;
    eng::World world;
    std::shared_ptr<eng::Template> tmpl;

    Setup() : world(Settings(clock)) {
        eng::ComponentRegistry::Global().Register<Mover>("Mover");
        eng::ComponentRegistry::Global().Register<Link>("Link");
        eng::TemplateSource source;
        source.path = "Bench/Tree";
        tmpl = *eng::Template::Parse(MakeTemplate(), source);
    }
    static eng::WorldSettings Settings(eng::ManualRealClock& clock) {
        eng::WorldSettings ws;
        ws.realClock = &clock;
        return ws;
    }
    // Frees the instances made so far, off the clock.
    void Clear(benchmark::State& state) {
        state.PauseTiming();
        for (const auto& root : world.CurrentScene().Roots()) {
            world.Destroy(root.get());
        }
        world.Frame(0.02);
        state.ResumeTiming();
    }
};

void InstantiateTemplate(benchmark::State& state) {
    Setup s;
    int made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eng::Instantiate(*s.tmpl));
        if (++made % 64 == 0) {
            s.Clear(state);
        }
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(InstantiateTemplate)->Unit(benchmark::kMicrosecond);

void CloneLiveTree(benchmark::State& state) {
    Setup s;
    eng::SceneObject* original = eng::Instantiate(*s.tmpl);
    s.world.MakePersistent(original);
    int made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eng::Clone(*original));
        if (++made % 64 == 0) {
            s.Clear(state);
        }
    }
}
BENCHMARK(CloneLiveTree)->Unit(benchmark::kMicrosecond);

// The first half of a copy: the template form of the live tree.
void WriteTemplateForm(benchmark::State& state) {
    Setup s;
    eng::SceneObject* original = eng::Instantiate(*s.tmpl);
    for (auto _ : state) {
        benchmark::DoNotOptimize(eng::Template::FromObject(*original));
    }
}
BENCHMARK(WriteTemplateForm)->Unit(benchmark::kMicrosecond);

} // namespace
