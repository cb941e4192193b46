// Reading a generated global physics file of 20 000 paths, 20 000 action points (half
// of them junctions) and 5 000 regions into the land's objects (the file checked
// whole, then every path, junction, placed point and region made; their release is not
// timed), beside the time to read the file's bytes from disk in the same run, as the
// archive loader reads a file: its size asked, a new aligned buffer of that size, one
// read to the end (the buffer's release is not timed either).
#include "core/Memory.h"
#include "LevelWriter.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPaths = 20000;
constexpr int kJunctions = 10000;
constexpr int kPoints = 10000;
constexpr int kRegions = 5000;

std::vector<uint8_t> g_Bytes;
std::string g_File;

// A grid of junctions joined by roads, crate spots between them and square regions.
bool MakeFile() {
    if (!g_File.empty()) return true;
    levelwriter::Level level;
    for (int i = 0; i < kJunctions; ++i) {
        levelwriter::Junction j;
        j.position[0] = 50.0f * static_cast<float>(i % 100);
        j.position[2] = 50.0f * static_cast<float>(i / 100);
        level.junctions.push_back(j);
    }
    for (int i = 0; i < kPaths; ++i) {
        levelwriter::Path p;
        p.from = i % kJunctions;
        p.to = (i % kJunctions) + (i < kJunctions ? 1 : 100);
        if (p.to >= kJunctions) p.to = -1;
        p.length = 50.0f;
        level.paths.push_back(p);
    }
    for (int i = 0; i < kPoints; ++i) {
        levelwriter::Point p;
        p.type = static_cast<int16_t>(600 + i % 3);
        p.position[0] = 25.0f + 50.0f * static_cast<float>(i % 100);
        level.points.push_back(p);
    }
    for (int i = 0; i < kRegions; ++i) {
        levelwriter::Region r;
        r.pairs[0] = {static_cast<int16_t>(i % 7 == 0 ? 21 : 0), static_cast<int16_t>(i % 57)};
        const float x = 64.0f * static_cast<float>(i % 70), z = 64.0f * static_cast<float>(i / 70);
        r.vertices = {x, z, x + 64, z, x + 64, z + 64, x, z + 64};
        level.regions.push_back(r);
    }
    std::string error;
    if (!levelwriter::Check(level, &error)) {
        fprintf(stderr, "gphybin bench: %s\n", error.c_str());
        return false;
    }
    g_Bytes = levelwriter::Build(level);
    char pattern[] = "/tmp/gravonne-bench-gphybin-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_File = std::string(pattern) + "/gphybin";
    FILE* f = fopen(g_File.c_str(), "wb");
    if (!f) return false;
    fwrite(g_Bytes.data(), 1, g_Bytes.size(), f);
    fclose(f);
    return true;
}

// The file's bytes in a new buffer (null when it could not be read whole); the caller
// frees it with MemFreeAligned.
uint8_t* ReadBytes() {
    const int fd = open(g_File.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat info {};
    uint8_t* buffer = nullptr;
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        const size_t size = static_cast<size_t>(info.st_size);
        buffer = static_cast<uint8_t*>(MemAllocAligned(size, 16));
        size_t total = 0;
        while (buffer && total < size) {
            const ssize_t got = read(fd, buffer + total, size - total);
            if (got <= 0) break;
            total += static_cast<size_t>(got);
        }
        if (buffer && total != size) {
            MemFreeAligned(buffer);
            buffer = nullptr;
        }
    }
    close(fd);
    return buffer;
}

void RemoveFile() {
    if (g_File.empty()) return;
    unlink(g_File.c_str());
    rmdir(g_File.substr(0, g_File.rfind('/')).c_str());
    g_File.clear();
}

void BM_ReadFileBytes(benchmark::State& state) {
    if (!MakeFile()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    for (auto _ : state) {
        uint8_t* buffer = ReadBytes();
        if (buffer == nullptr) {
            state.SkipWithError("the file could not be read whole");
            return;
        }
        benchmark::DoNotOptimize(buffer);
        state.PauseTiming();
        MemFreeAligned(buffer);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes.size()));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

// The check and layout alone, without making the objects.
void BM_DecodeGphybin(benchmark::State& state) {
    if (!MakeFile()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    GphybinLayout layout;
    for (auto _ : state) {
        const char* reason = nullptr;
        benchmark::DoNotOptimize(DecodeGphybin(g_Bytes.data(), g_Bytes.size(), &layout, &reason));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes.size()));
}
BENCHMARK(BM_DecodeGphybin)->Unit(benchmark::kMillisecond);

void BM_ReadGlobalPhyData(benchmark::State& state) {
    if (!MakeFile()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    for (auto _ : state) {
        if (!Land::ReadGlobalPhyData(g_Bytes.data(), g_Bytes.size(), "bench")) {
            state.SkipWithError("the file was refused");
            return;
        }
        state.PauseTiming();
        Land::ReleaseGlobalPhyData();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes.size()));
    state.counters["paths"] = kPaths;
}
BENCHMARK(BM_ReadGlobalPhyData)->Unit(benchmark::kMillisecond);

} // namespace

// Best of many rounds of each, in the same run, and their ratio (goal: at most 3).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!MakeFile()) return 1;
    // Both timed alike: the best of 200 rounds, what each makes released untimed.
    double readTime = 1e30;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        uint8_t* buffer = ReadBytes();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (buffer == nullptr) {
            fprintf(stderr, "gphybin bench: %s could not be read whole\n", g_File.c_str());
            RemoveFile();
            return 1;
        }
        readTime = s < readTime ? s : readTime;
        MemFreeAligned(buffer);
    }
    double load = 1e30;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool read = Land::ReadGlobalPhyData(g_Bytes.data(), g_Bytes.size(), "bench");
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Land::ReleaseGlobalPhyData();
        if (!read) {
            fprintf(stderr, "gphybin bench: the file was refused\n");
            RemoveFile();
            return 1;
        }
        load = s < load ? s : load;
    }
    RemoveFile();
    printf("%zu bytes: read %.3f ms, decode %.3f ms: %.2f times the read\n", g_Bytes.size(), readTime * 1e3,
           load * 1e3, load / readTime);
    return 0;
}
