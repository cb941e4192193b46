// Looking up random ids of a loaded 10 000-string text section with text::Get,
// beside an std::unordered_map<uint32_t, const lstring*> of the same strings in the
// same run. Goal: text::Get no slower than the map.

#include "core/FileList.h"
#include "core/Text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kStrings = 10000;
constexpr size_t kLookups = 4096;

// Appends v low byte first whatever the host's byte order: 10000 (0x2710) becomes 10 27 00 00.
void PutU32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s->push_back(static_cast<char>(v >> (8 * i)));
    }
}

// Section 7 loaded from a table of kStrings 8-bit strings, and the random ids.
struct Fixture {
    std::vector<uint32_t> ids;
    // Points at the strings text::Get refers to rather than copies, so section 7 has to stay
    // loaded while the map is in use.
    std::unordered_map<uint32_t, const lstring*> map;
    Fixture() {
        char pattern[] = "/tmp/gravonne-bench-text-XXXXXX";
        // The process moves into a fresh folder and stays there, because the table is written
        // under a relative name.
        const char* folder = mkdtemp(pattern);
        if (folder == nullptr || chdir(folder) != 0) {
            abort();
        }
        std::string head = std::string("LDA0") + std::string(12, '\0');
        PutU32(&head, kStrings);
        std::string data;
        for (uint32_t i = 0; i < kStrings; ++i) {
            // Offsets count from the start of the string data, not of the file. "String number 0
            // #D1" takes 19 bytes and its terminator one, so the second offset is 20.
            PutU32(&head, static_cast<uint32_t>(data.size()));
            data += "String number " + std::to_string(i) + " #D1";
            data.push_back('\0');
        }
        PutU32(&head, 0);
        const std::string table = head + data;
        FILE* f = fopen("text0007.lda", "wb");
        fwrite(table.data(), 1, table.size(), f);
        fclose(f);
        int32_t r = text::LOAD_BUSY;
        // LoadSection is called again for as long as it reports busy; Get is used only after it
        // reports done.
        while (r == text::LOAD_BUSY) {
            r = text::LoadSection(7);
        }
        if (r != text::LOAD_DONE) {
            abort();
        }
        for (uint32_t i = 0; i < kStrings; ++i) {
            const uint32_t id = text::MakeId(7, i);
            map[id] = &text::Get(id);
        }
        // The fixed seed gives the same ids in each run, and both benchmarks walk this one list.
        std::mt19937 random(12345);
        for (size_t i = 0; i < kLookups; ++i) {
            ids.push_back(text::MakeId(7, random() % kStrings));
        }
    }
};

Fixture& Shared() {
    // Built on the first call, which each benchmark makes before its timed loop, so loading is not
    // measured.
    static Fixture fixture;
    return fixture;
}

void BM_TextGet(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        for (uint32_t id : f.ids) {
            benchmark::DoNotOptimize(&text::Get(id));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}

void BM_UnorderedMap(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        for (uint32_t id : f.ids) {
            const auto found = f.map.find(id);
            // Ids are drawn below kStrings and the map holds all of those, so each lookup hits;
            // the end check still counts in the map's time.
            benchmark::DoNotOptimize(found == f.map.end() ? &text::Undefined() : found->second);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}

BENCHMARK(BM_TextGet);
BENCHMARK(BM_UnorderedMap);

} // namespace

BENCHMARK_MAIN();
