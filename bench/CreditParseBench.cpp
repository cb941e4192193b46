// Parsing a generated 1 MiB credits file (the credits writer's records: long text lines,
// colours, fonts and scales) with every check, beside a plain scan of the same bytes
// counting the record letters, in the same run. Goal: the parse takes at most five times
// the scan.
#include "BestSeconds.h"
#include "CreditWriter.h"
#include "frontend/CreditFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 1u << 20;
std::vector<uint8_t> g_Bytes;

bool MakeFile() {
    if (!g_Bytes.empty()) return true;
    // At most 9999 lines fit a file: long lines, and the style records between them.
    std::string source;
    const std::string words = "The quick road crew of the demo towns loaded every trailer twice ";
    for (int line = 0; line < 9000; ++line) {
        source += "colour 200 180 " + std::to_string(line % 256) + "\n";
        source += "font " + std::to_string(line % 3 + 1) + "\nscale 1.250\n";
        source += "text " + words + words.substr(0, size_t(line % 48)) + "\"" + std::to_string(line) + "\"\n";
    }
    std::vector<creditwriter::Record> records;
    std::string error;
    if (!creditwriter::ParseSource(source, &records, &error)) return false;
    g_Bytes = creditwriter::Build(records);
    return g_Bytes.size() >= kTargetBytes;
}

void Parse() {
    CreditRoll roll;
    if (ParseCreditRecords(g_Bytes.data(), g_Bytes.size(), &roll) != CreditParse::OK) abort();
    benchmark::DoNotOptimize(roll.lines.data());
}

void Scan() { benchmark::DoNotOptimize(CountCreditRecordLetters(g_Bytes.data(), g_Bytes.size())); }

void BM_ScanCreditLetters(benchmark::State& state) {
    if (!MakeFile()) {
        state.SkipWithError("cannot build the credits file");
        return;
    }
    for (auto _ : state) Scan();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes.size()));
}

void BM_ParseCredits(benchmark::State& state) {
    if (!MakeFile()) {
        state.SkipWithError("cannot build the credits file");
        return;
    }
    for (auto _ : state) Parse();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes.size()));
    const double scan = BestSeconds(Scan, 20);
    const double parse = BestSeconds(Parse, 20);
    state.counters["parse_over_scan"] = parse / scan;
    state.counters["file_bytes"] = double(g_Bytes.size());
}

BENCHMARK(BM_ScanCreditLetters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseCredits)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
