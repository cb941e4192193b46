// Reading a generated cut-scene file of 500 commands over 20 blocks (written by the
// cut-scene writer, every command type in turn) into its record, beside the script
// reader tokenising the same bytes to their end, in the same run. Goal: the read takes
// at most twice the tokenising.
#include "BestSeconds.h"
#include "CutWriter.h"
#include "camera/cutscene/CutSceneData.h"
#include "core/ScriptReader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::string g_Text;

// Builds the text once; a non-empty g_Text marks it as done. Both benchmarks call this first, so
// either one can run alone under a filter.
bool MakeFile() {
    if (!g_Text.empty()) return true;
    std::string d = "version 5.4\n";
    d += "mover 0 -1 1 -1 0 0 0 TRUCK1.csa arrive\nmover 40 -1 2 -1 0 0 0 HAND.csa wave nodes=head,spine,root\n";
    d += "camera -1 -1 0 0 0 CutSceneShot01 CutSceneCam01.arc fov=50\n";
    d += "sample inGameSounds 0 2\nsound 0 horn\nbank FESpeech_IN\nspeech 0 TornikSelected\n";
    d += "instance 0 sign\nparticle -100 dust\n";
    // T marks where an event's time goes. There are 15 entries, anim being listed twice, and the
    // modulo in the loop below has to match that number.
    const char* events[] = {"anim T 0 0 1 0", "play T 0 1.5", "speak T 0 1", "attach T 1000 a_b 0 c_d 0",
                            "engine T 0 0 1", "particles T 0 1", "randomshow T 0 0", "null T",
                            "bars T 1 0.5", "ambient T 10 20 30", "message T State TEXT 1",
                            "morph T 0 0 0 1 0.5 0.5 0.5", "visible T 0 1", "moverflag T 0 1", "anim T -1 0 1 0"};
    int n = 0;
    for (int line = 0; line < 4; ++line) {
        d += "line\n";
        for (int block = 0; block < 5; ++block) {
            d += "block\n";
            // n runs on across blocks while i restarts: 24 % 15 = 9, so the second block opens
            // with the ambient entry. 4 x 5 x 24 gives 480 events, and the 20 end lines bring that
            // to the 500 Read checks for.
            for (int i = 0; i < 24; ++i, ++n) {
                std::string e = events[n % 15];
                // Replaces the first T only, which leaves TEXT in the message entry whole. Times
                // run from 0.000000 to 2.300000, inside the block's end at 3.0.
                e.replace(e.find('T'), 1, std::to_string(0.1 * i));
                d += e + "\n";
            }
            d += "end 3.0\n";
        }
    }
    std::string error;
    return cutwriter::Write(d, &g_Text, &error);
}

void Read() {
    // A new record for every pass, so its construction and destruction count towards the read.
    CutSceneData data;
    if (CutScene::ReadText(g_Text.data(), static_cast<int32_t>(g_Text.size()), "bench.cut", data, nullptr) != 0 ||
        data.commandCount != 500) {
        abort();
    }
    benchmark::DoNotOptimize(data.commands[0]);
}

void Tokenise() {
    ScriptReader reader;
    reader.OpenBuffer(g_Text.data(), static_cast<int>(g_Text.size()), "bench.cut");
    size_t tokens = 0;
    while (reader.NextToken(), reader.HasToken()) ++tokens;
    reader.CloseAll();
    benchmark::DoNotOptimize(tokens);
}

void BM_TokeniseCutScene(benchmark::State& state) {
    if (!MakeFile()) {
        state.SkipWithError("cannot write the cut-scene file");
        return;
    }
    for (auto _ : state) Tokenise();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Text.size()));
}

void BM_ReadCutScene(benchmark::State& state) {
    if (!MakeFile()) {
        state.SkipWithError("cannot write the cut-scene file");
        return;
    }
    for (auto _ : state) Read();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Text.size()));
    // Both are measured here, after the timed loop, so the ratio does not depend on the other
    // benchmark having run.
    const double tokenise = BestSeconds(Tokenise, 50);
    const double read = BestSeconds(Read, 50);
    state.counters["read_over_tokenise"] = read / tokenise;
    state.counters["file_bytes"] = double(g_Text.size());
}

BENCHMARK(BM_TokeniseCutScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadCutScene)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
