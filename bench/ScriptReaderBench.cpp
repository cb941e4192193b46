// Tokenising a generated 32 MiB script, beside `wc -w` over the same file in the
// same run (both report bytes per second).

#include "TokeniseBench.h"
#include "core/ScriptReader.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A floor, not an exact size: Script() stops after the block that reaches 33,554,432 bytes, so the
// text ends with a whole block.
constexpr size_t SCRIPT_BYTES = 32u << 20;

// A level-script-like text: keywords, numbers, scopes, quoted names and comments.
const std::string& Script()
{
    static std::string text = [] {
        std::string s;
        // One block is well under 256 bytes, so the last one, which may cross the limit, still
        // fits without a reallocation.
        s.reserve(SCRIPT_BYTES + 256);
        unsigned n = 0;
        while (s.size() < SCRIPT_BYTES) {
            ++n;
            s += "MOVER-TYPE \"truck_";
            // The four remainders have different periods, so blocks vary while the text stays the
            // same on every run. Block 1000 gets truck_23, POS 0.25, -61.5 and cab_16.
            s += std::to_string(n % 977);
            s += "\" {\n\tPOS ";
            s += std::to_string(n % 1000);
            s += ".25 -";
            s += std::to_string(n % 313);
            s += ".5 12.0 ; position in metres\n\tARCHIVE trucks\\cab_";
            s += std::to_string(n % 41);
            s += ".arc MASS 1500 SCALE 1.0e+0\n}\n";
        }
        return s;
    }();
    return text;
}

const std::string& ScriptPath()
{
    static std::string path = [] {
        std::string p = "/tmp/gv-bench-script-XXXXXX";
        // mkstemp replaces the X characters in place, so p holds the real file name afterwards.
        int fd = mkstemp(p.data());
        if (fd < 0) {
            std::abort();
        }
        const std::string& s = Script();
        size_t done = 0;
        // write may take fewer bytes than it is offered; done keeps the position so that the next
        // call carries on from there.
        while (done < s.size()) {
            ssize_t w = write(fd, s.data() + done, s.size() - done);
            if (w <= 0) {
                std::abort();
            }
            done += static_cast<size_t>(w);
        }
        close(fd);
        std::atexit([] { unlink(ScriptPath().c_str()); });
        return p;
    }();
    return path;
}

void BM_ScriptReaderTokenise(benchmark::State& state)
{
    TokeniseText(state, Script(), "bench.ls");
}
BENCHMARK(BM_ScriptReaderTokenise)->Unit(benchmark::kMillisecond);

// The same through the file layer: the file is read into a pooled memory file first.
void BM_ScriptReaderTokeniseFile(benchmark::State& state)
{
    const std::string& path = ScriptPath();
    size_t tokens = 0;
    for (auto _ : state) {
        ScriptReader reader;
        if (!reader.OpenFile(path.c_str())) {
            state.SkipWithError("script file not opened");
            break;
        }
        tokens = 0;
        for (;;) {
            reader.NextToken();
            // Both tests are needed: the last token can be read with the end already reached and
            // must still be counted.
            if (!reader.HasToken() && reader.IsEnd()) {
                break;
            }
            ++tokens;
        }
        reader.CloseAll();
        benchmark::DoNotOptimize(tokens);
    }
    // The count restarts in each iteration, so this is the number for one pass over the file, not
    // a total.
    state.counters["tokens"] = static_cast<double>(tokens);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_ScriptReaderTokeniseFile)->Unit(benchmark::kMillisecond);

// `wc -w` of the same file, for comparison (C locale; process start included).
void BM_WcWords(benchmark::State& state)
{
    std::string command = "LC_ALL=C wc -w < " + ScriptPath() + " > /dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("wc -w failed");
            break;
        }
        auto end = std::chrono::steady_clock::now();
        // The work happens in a child process, whose CPU time is not this process's own, so the
        // wall time around the call is handed over by hand.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_WcWords)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
