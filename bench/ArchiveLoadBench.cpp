// Creating and mapping a generated archive of 100k entries (animations with their float
// and quantised tracks, divided by labels), beside the time to read the archive's bytes from the
// same file in the same run.
#include "BestSeconds.h"
#include "ArchiveWriter.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "scene/SceneArchiveTypes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A ceiling for the list built below, which ends at 99998 entries because it grows by four or five
// at a time.
constexpr int kEntries = 100000;
std::string g_Folder;
std::string g_File;
size_t g_Bytes = 0;

// Builds and writes the archive on the first call, and installs what loading needs. Both
// benchmarks and main call it, since a benchmark filter may leave either benchmark out; once the
// archive is made, later calls return at once.
bool MakeArchive() {
    if (!g_File.empty()) {
        return true;
    }
    char pattern[] = "/tmp/gravonne-bench-arc-XXXXXX";
    if (!mkdtemp(pattern)) {
        return false;
    }
    g_Folder = pattern;
    std::vector<arcwriter::Entry> entries;
    entries.reserve(kEntries);
    int n = 0;
    // Room for five is asked for because a round that starts a new label adds five entries, the
    // others four. The last round is n = 24874.
    while (static_cast<int>(entries.size()) + 5 <= kEntries - 1) {
        // A label goes before every 50 rounds: n = 0 gives GROUP0 and n = 50 gives GROUP1.
        if (n % 50 == 0) {
            entries.push_back({255, "GROUP" + std::to_string(n / 50), {}, 0});
        }
        // Each name carries n, so a lookup by name has one entry to find.
        entries.push_back({41, "TABLE" + std::to_string(n), arcwriter::TableRecord(n, 1.5f, 3), 0});
        entries.push_back({48, "CURVE" + std::to_string(n), arcwriter::CurveRecord(2, 1, 1), 0});
        entries.push_back({49, "SETA" + std::to_string(n), arcwriter::SetRecord(3, 1), 0});
        entries.push_back({49, "SETB" + std::to_string(n), arcwriter::SetRecord(1, 1), 0});
        ++n;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    g_File = g_Folder + "/BIG.arc";
    FILE* f = fopen(g_File.c_str(), "wb");
    if (!f) {
        return false;
    }
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    g_Bytes = bytes.size();
    // Has to be done before the first LoadArchive; being here, it is done once for all the
    // callers.
    ArchivePC::Install();
    // Animations and their tracks are the scene's entry types.
    RegisterSceneArchiveTypes();
    return true;
}

void BM_ReadArchiveBytes(benchmark::State& state) {
    if (!MakeArchive()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    // Allocated and zeroed before the timed loop, so the reads don't pay for fresh memory.
    std::vector<uint8_t> buffer(g_Bytes);
    for (auto _ : state) {
        const int fd = open(g_File.c_str(), O_RDONLY);
        size_t total = 0;
        // read may return less than asked, so it goes on from where it stopped; 0 (end of file) or
        // -1 (an error) ends the loop.
        while (total < g_Bytes) {
            const ssize_t got = read(fd, buffer.data() + total, g_Bytes - total);
            if (got <= 0) {
                break;
            }
            total += static_cast<size_t>(got);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes));
}
BENCHMARK(BM_ReadArchiveBytes)->Unit(benchmark::kMillisecond);

void BM_LoadCreateMapUnload(benchmark::State& state) {
    if (!MakeArchive()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    const std::string name = "#" + g_Folder + "/BIG";
    for (auto _ : state) {
        Archive* archive = LoadArchive(name.c_str());
        if (!archive || archive->GetState() != ARCHIVE_LOADED) {
            state.SkipWithError("the archive did not load");
            break;
        }
        // Rounds run up to n = 24874, so this table exists; about 80400 entries lie before it,
        // some four fifths of the list.
        benchmark::DoNotOptimize(static_cast<ArchivePC*>(archive)->GetTable("TABLE19999"));
        // Releasing and unloading stay inside the loop, so their cost counts as part of each load.
        ReleaseArchive(&archive);
        UnloadAllArchives();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes));
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_LoadCreateMapUnload)->Unit(benchmark::kMillisecond);

} // namespace

// Best of many rounds of each, in the same run, and their ratio (goal: at most 3).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Makes the archive here if a filter kept both benchmarks from running.
    if (!MakeArchive()) {
        return 1;
    }
    std::vector<uint8_t> buffer(g_Bytes);
    const std::string name = "#" + g_Folder + "/BIG";
    const double readTime = BestSeconds(
        [&] {
            const int fd = open(g_File.c_str(), O_RDONLY);
            size_t total = 0;
            while (total < g_Bytes) {
                const ssize_t got = read(fd, buffer.data() + total, g_Bytes - total);
                if (got <= 0) {
                    break;
                }
                total += static_cast<size_t>(got);
            }
            close(fd);
        },
        200);
    // Times the whole cycle, lookup and unloading included, against a read that includes opening
    // and closing the file. A cycle of 6 ms over a read of 2 ms prints 3.00, just at the goal.
    const double load = BestSeconds(
        [&] {
            Archive* archive = LoadArchive(name.c_str());
            benchmark::DoNotOptimize(static_cast<ArchivePC*>(archive)->GetTable("TABLE19999"));
            ReleaseArchive(&archive);
            UnloadAllArchives();
        },
        200);
    printf("read %.3f ms, load %.3f ms: %.2f times the read\n", readTime * 1e3, load * 1e3, load / readTime);
    return 0;
}
