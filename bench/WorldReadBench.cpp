// Reading a generated 1 MiB trading-world text (the demo world's records repeated as
// root entries) through the record reader, beside the script reader tokenising the
// same bytes in the same run (both report bytes per second).

#include "TokeniseBench.h"
#include "core/ScriptReader.h"
#include "trading/world/GameWorld.h"
#include "trading/world/ObjRefTable.h"
#include "trading/world/WorldTypes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The least length of the benchmark text: WorldText adds whole copies of the demo file until it is
// reached, so the text runs past it by less than one copy.
constexpr size_t WORLD_BYTES = 1u << 20;

// Built on the first call and kept, so both benchmarks run over the same bytes and the file is
// read once.
const std::string& WorldText() {
    static std::string text = [] {
        std::ifstream in(GV_SOURCE_DIR "/gamescripts/GameWorld.txt", std::ios::binary);
        std::stringstream demo;
        demo << in.rdbuf();
        const std::string one = demo.str();
        // A missing file also ends up here as an empty string, and the loop below would never
        // finish adding nothing.
        if (one.empty()) {
            std::abort();
        }
        std::string s;
        // Room for the overshoot, so appending never reallocates: a file of 300,000 bytes is added
        // four times, giving 1,200,000.
        s.reserve(WORLD_BYTES + one.size());
        while (s.size() < WORLD_BYTES) {
            s += one;
        }
        return s;
    }();
    return text;
}

int IgnoreErrors(const char*) {
    return 0;
}

void BM_WorldRecordRead(benchmark::State& state) {
    const std::string& text = WorldText();
    // Made outside the loop, so its construction is not timed and each pass reads into the same
    // object.
    std::unique_ptr<GameWorld> world(new GameWorld());
    int32_t reports = 0;
    for (auto _ : state) {
        ResetWorldArrayIndices();
        ObjRefTable table;
        table.AddRoot(GameWorld::ROOT_NAME, RecordValueAddress(world.get()), world->GetTypeDesc());
        ScriptReader reader;
        reader.SetErrorHook(&IgnoreErrors);
        reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "bench.txt");
        reader.SetParseHandler(&table);
        reader.Parse();
        reader.CloseAll();
        reports = table.GetReportCount();
        benchmark::DoNotOptimize(world.get());
    }
    if (reports != 0) {
        state.SkipWithError("the generated world text gave reports");
    }
    // The total over all passes, which the library divides by the time to give bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WorldRecordRead)->Unit(benchmark::kMillisecond);

void BM_ScriptReaderTokeniseWorld(benchmark::State& state) {
    TokeniseText(state, WorldText(), "bench.txt");
}
BENCHMARK(BM_ScriptReaderTokeniseWorld)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
