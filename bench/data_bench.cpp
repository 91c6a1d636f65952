// Parsing and writing a save-sized document (about 100 KB) through the DOM and through field records.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/fields.h"

namespace {

struct Pickup {
    std::string id;
    float x = 0.0f;
    float y = 0.0f;
    std::int64_t takenAt = 0;
    bool rare = false;
    ENG_FIELDS(id, x, y, takenAt, rare)
};

struct Save {
    std::string player = "robot";
    std::vector<Pickup> pickups;
    std::vector<int> scores;
    ENG_FIELDS(player, pickups, scores)
};

Save MakeSave() {
    Save s;
    for (int i = 0; i < 1200; ++i) {
        s.pickups.push_back(Pickup{"pickup-" + std::to_string(i), static_cast<float>(i) * 0.37f,
                                   -static_cast<float>(i) / 7.0f, 1700000000000LL + i, i % 5 == 0});
        s.scores.push_back(i * 31 % 1000);
    }
    return s;
}

const std::string& SaveText() {
    static const std::string text = eng::ToJson(MakeSave());
    return text;
}

void BM_ParseDocument(benchmark::State& state) {
    const std::string& text = SaveText();
    for (auto _ : state) {
        auto parsed = eng::json::Parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDocument);

void BM_WriteDocument(benchmark::State& state) {
    const eng::json::Value value = *eng::json::Parse(SaveText());
    for (auto _ : state) {
        std::string text = eng::json::Write(value);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SaveText().size()));
}
BENCHMARK(BM_WriteDocument);

void BM_WriteRecord(benchmark::State& state) {
    const Save save = MakeSave();
    for (auto _ : state) {
        std::string text = eng::ToJson(save);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SaveText().size()));
}
BENCHMARK(BM_WriteRecord);

void BM_ReadRecord(benchmark::State& state) {
    const std::string& text = SaveText();
    for (auto _ : state) {
        Save save;
        benchmark::DoNotOptimize(eng::FromJson(text, save));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadRecord);

} // namespace
