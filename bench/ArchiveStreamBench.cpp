// Throughput of the archive streaming worker against a plain sequential read of the
// same 64 MiB packed data file, in the same run (the file is in the page cache for
// both). The goal is at least 0.8 of the plain read.
#include "BestSeconds.h"
#include "core/Memory.h"
#include "shell/pc/PCArchiveFile.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Has to stay a whole multiple of kChunk, as MakeFile writes whole chunks and WorkerReadChunked
// divides by it, and has to fit an int32_t for the worker's requests.
constexpr int64_t kSize = 64ll * 1024 * 1024;
constexpr int32_t kChunk = 1024 * 1024;

std::string g_Path;
// The one target of all four ways of reading, so they can only run one after another.
uint8_t* g_Buffer = nullptr;

// Writes kSize bytes to a new temporary file and sets g_Path only when all of them are written.
// mkstemp puts the real name into pattern.
bool MakeFile() {
    char pattern[] = "/tmp/gravonne-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        return false;
    }
    std::vector<uint8_t> block(kChunk);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    for (int64_t written = 0; written < kSize; written += kChunk) {
        // A short write counts as a failure, so the file is never left in use at less than its
        // full size.
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            close(fd);
            return false;
        }
    }
    close(fd);
    g_Path = pattern;
    return true;
}

bool PlainRead() {
    const int fd = open(g_Path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    int64_t total = 0;
    while (total < kSize) {
        // Asks for all that is left; the kernel may give less, and the loop then goes on from
        // there.
        const ssize_t got = read(fd, g_Buffer + total, static_cast<size_t>(kSize - total));
        if (got <= 0) {
            break;
        }
        total += got;
    }
    close(fd);
    return total == kSize;
}

// The same in 1 MiB read calls, for comparison with the chunked requests.
bool PlainReadChunked() {
    const int fd = open(g_Path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    int64_t total = 0;
    while (total < kSize) {
        // Asks for a full chunk even after a short read. The file is exactly kSize long, so the
        // last call stops at its end and not past the buffer.
        const ssize_t got = read(fd, g_Buffer + total, kChunk);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    close(fd);
    return total == kSize;
}

// The whole file as one request, the way an archive is streamed.
bool WorkerRead() {
    PCArchiveFile file;
    file.OpenRange(0, static_cast<int32_t>(kSize));
    file.ReadAsync(g_Buffer, static_cast<int32_t>(kSize));
    // Polls and gives up its time slice between looks, so the wait ends soon after the read does,
    // at the price of a busy thread.
    while (!file.IsReadDone()) {
        std::this_thread::yield();
    }
    // Done only means that the request has ended; the byte count tells whether the whole file
    // came.
    return file.GetAsyncBytesRead() == kSize;
}

// 64 requests of 1 MiB queued at once.
bool WorkerReadChunked() {
    // Sized once and never grown, so the file objects stay in place while their requests are
    // pending.
    std::vector<PCArchiveFile> files(kSize / kChunk);
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].OpenRange(static_cast<int64_t>(i) * kChunk, kChunk);
        // Each request fills its own slice: i = 3 reads from 3 MiB in the file to 3 MiB in the
        // buffer.
        files[i].ReadAsync(g_Buffer + i * kChunk, kChunk);
    }
    bool ok = true;
    // Waits for each file even after one has failed, so no request is still filling the buffer
    // when the files go out of scope.
    for (auto& f : files) {
        f.WaitUntilDone();
        ok = ok && f.GetAsyncBytesRead() == kChunk;
    }
    return ok;
}

void BM_PlainSequentialRead(benchmark::State& state) {
    for (auto _ : state) {
        if (!PlainRead()) {
            state.SkipWithError("plain read failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_PlainSequentialReadChunked(benchmark::State& state) {
    for (auto _ : state) {
        if (!PlainReadChunked()) {
            state.SkipWithError("plain read failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_WorkerStreamWhole(benchmark::State& state) {
    for (auto _ : state) {
        if (!WorkerRead()) {
            state.SkipWithError("streamed read failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_WorkerStreamChunked(benchmark::State& state) {
    for (auto _ : state) {
        if (!WorkerReadChunked()) {
            state.SkipWithError("streamed read failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// Real time is used because the streamed reads are done by the worker, and the calling thread's
// CPU time would leave that work out.
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSequentialReadChunked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerStreamWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerStreamChunked)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!MakeFile()) {
        fprintf(stderr, "could not write the 64 MiB test file\n");
        return 1;
    }
    g_Buffer = static_cast<uint8_t*>(MemAllocAligned(static_cast<size_t>(kSize), 4096));
    // The manager is opened on the finished file, and before the first WorkerRead, whose ranges
    // are offsets into that file.
    if (g_Buffer == nullptr || !PCArchiveFileManager::openManager(g_Path.c_str())) {
        fprintf(stderr, "could not set up the worker\n");
        unlink(g_Path.c_str());
        return 1;
    }
    memset(g_Buffer, 0, static_cast<size_t>(kSize)); // fault the pages in before timing
    PlainRead();                                     // and bring the file into the page cache

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each worker time is set beside the plain read with the same request size, whole with whole
    // and 1 MiB with 1 MiB.
    const double plain = BestSeconds(PlainRead, 5);
    const double whole = BestSeconds(WorkerRead, 5);
    const double plainChunked = BestSeconds(PlainReadChunked, 5);
    const double chunked = BestSeconds(WorkerReadChunked, 5);
    const double mib = static_cast<double>(kSize) / (1024.0 * 1024.0);
    printf("plain read      %8.1f MiB/s\n", mib / plain);
    // Both read the same bytes, so the ratio of speeds is the times turned over: 10 ms plain and
    // 12.5 ms for the worker give 0.80, just at the goal.
    printf("worker, whole   %8.1f MiB/s  ratio %.2f\n", mib / whole, plain / whole);
    printf("plain, 1 MiB    %8.1f MiB/s\n", mib / plainChunked);
    printf("worker, 1 MiB   %8.1f MiB/s  ratio %.2f to the plain 1 MiB reads\n", mib / chunked, plainChunked / chunked);

    // The manager is closed before the buffer its requests wrote to is freed and its file is
    // removed.
    PCArchiveFileManager::closeManager();
    MemFreeAligned(g_Buffer);
    unlink(g_Path.c_str());
    return 0;
}
