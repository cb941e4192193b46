#pragma once
// The script reader tokenising a text in memory to its end, once per benchmark
// iteration; reports the bytes per second and the tokens of one pass.

#include "core/ScriptReader.h"

#include <benchmark/benchmark.h>

#include <string>

inline void TokeniseText(benchmark::State& state, const std::string& text, const char* name) {
    size_t tokens = 0;
    for (auto _ : state) {
        ScriptReader reader;
        reader.OpenBuffer(text.data(), static_cast<int>(text.size()), name);
        tokens = 0;
        for (;;) {
            reader.NextToken();
            if (!reader.HasToken() && reader.IsEnd()) {
                break;
            }
            ++tokens;
        }
        reader.CloseAll();
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = static_cast<double>(tokens);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
