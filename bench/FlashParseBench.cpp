// Parsing a generated 16 MiB flash movie (FL1) with every check, beside reading the
// same file's bytes from the page cache in the same run. Goal: the parse takes at most
// five times the read.
#include "BestSeconds.h"
#include "Fl1Writer.h"
#include "states/flash/FlashFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 16u << 20;
std::string g_File;
std::vector<uint8_t> g_Bytes;

// Builds the movie once, with g_File as the mark that it exists. The same bytes are kept twice: in
// g_Bytes for Parse and on disk for ReadFile.
bool MakeMovie() {
    if (!g_File.empty()) {
        return true;
    }
    fl1writer::Movie movie;
    movie.version = 5;
    movie.imageCount = 8;
    movie.labels = {{0, "intro_start"}, {10, "intro_end"}};
    // 64 entries per table cover the indices 0 to 59 that the frame's words use. The first
    // placement field cycles through 1 to 8, in step with imageCount.
    for (int i = 0; i < 64; ++i) {
        movie.colours.push_back({1, 1, 1, 1});
        movie.placements.push_back({static_cast<uint32_t>(i % 8 + 1), 1, 2, 3, 4});
        movie.translations.push_back({1, 2});
        movie.shapes.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }
    std::vector<uint16_t> frame;
    for (int i = 0; i < 60; ++i) {
        frame.push_back(fl1writer::Word(fl1writer::kSetColour, i));
        frame.push_back(fl1writer::Word(fl1writer::kSetTranslation, i));
        frame.push_back(fl1writer::Word(fl1writer::kDrawImage, i));
        frame.push_back(fl1writer::Word(fl1writer::kDrawShape, i));
    }
    // Sizes the movie by its frames: 240 words and one more make 241, or 482 bytes, so 16777216 /
    // 482 gives 34807 identical frames.
    const size_t frames = kTargetBytes / (2 * (frame.size() + 1));
    movie.frames.assign(frames, frame);
    std::string error;
    if (!fl1writer::Build(movie, &g_Bytes, &error)) {
        return false;
    }
    // mkdtemp writes the directory's name over the Xs, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/gravonne-bench-fl1-XXXXXX";
    if (!mkdtemp(pattern)) {
        return false;
    }
    g_File = std::string(pattern) + "/big.fl1";
    FILE* f = fopen(g_File.c_str(), "wb");
    if (!f) {
        return false;
    }
    fwrite(g_Bytes.data(), 1, g_Bytes.size(), f);
    fclose(f);
    return true;
}

// The buffer's size decides how much is read, so the caller sizes it to the file first. Opening
// and closing are part of the measured time.
void ReadFile(std::vector<uint8_t>* buffer) {
    const int fd = open(g_File.c_str(), O_RDONLY);
    size_t total = 0;
    while (total < buffer->size()) {
        // read may return fewer bytes than asked, so each call carries on at total; end of file or
        // an error ends the loop.
        const ssize_t got = read(fd, buffer->data() + total, buffer->size() - total);
        if (got <= 0) {
            break;
        }
        total += static_cast<size_t>(got);
    }
    close(fd);
}

// Parses from memory, so no file access enters its time, and a refused movie aborts instead of
// yielding a figure.
void Parse() {
    FlashFile movie;
    if (!movie.ParseData(g_Bytes.data(), g_Bytes.size())) {
        abort();
    }
    benchmark::DoNotOptimize(movie.GetFrameCount());
}

void BM_ReadFl1Bytes(benchmark::State& state) {
    if (!MakeMovie()) {
        state.SkipWithError("cannot write the movie");
        return;
    }
    // Allocated and zero-filled before the loop, which keeps that cost out of the read's time.
    std::vector<uint8_t> buffer(g_Bytes.size());
    for (auto _ : state) {
        ReadFile(&buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes.size()));
}

void BM_ParseFl1(benchmark::State& state) {
    if (!MakeMovie()) {
        state.SkipWithError("cannot write the movie");
        return;
    }
    for (auto _ : state) {
        Parse();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_Bytes.size()));
    std::vector<uint8_t> buffer(g_Bytes.size());
    const double read = BestSeconds([&] { ReadFile(&buffer); }, 5);
    const double parse = BestSeconds(Parse, 5);
    state.counters["parse_over_read"] = parse / read;
}

BENCHMARK(BM_ReadFl1Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFl1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
