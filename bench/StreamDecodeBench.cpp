// Decoding a generated 60 s stereo 44.1 kHz track (the demo music's generator) through
// SoundStream::Decode into 29,400-byte segments, beside a plain ov_read loop over the
// same file, in the same run. Goal: the stream decodes at 0.8 of the plain loop's
// speed or better.

#include "BestSeconds.h"
#include "OggVorbisWriter.h"
#include "sound/pc/SoundStream.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_Folder;
std::string g_File;
size_t g_PcmBytes = 0;

bool MakeTrack() {
    // Both benchmarks and main call this; once the name is set, the existing track is used again.
    if (!g_File.empty()) {
        return true;
    }
    char pattern[] = "/tmp/gravonne-bench-stream-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr) {
        return false;
    }
    g_Folder = folder;
    g_File = g_Folder + "/track.ogg";
    oggvorbis::TrackDesc desc;
    desc.seconds = 60.0f;
    desc.seed = 11;
    std::vector<uint8_t> ogg;
    std::string error;
    if (!oggvorbis::Encode(oggvorbis::GenerateMusic(desc), desc.channels, desc.rate, 0.2f, &ogg, &error)) {
        fprintf(stderr, "bench: %s\n", error.c_str());
        return false;
    }
    std::ofstream out(g_File, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    // Four bytes a frame, two channels of 16 bits: 60 * 44100 * 4 = 10,584,000 bytes, or 360
    // segments of 29,400.
    g_PcmBytes = static_cast<size_t>(desc.seconds * static_cast<float>(desc.rate)) * 4u;
    return static_cast<bool>(out);
}

// Opens, decodes and closes the track in one pass, so opening is timed here just as it is in
// DecodePlain. Returns 0 when the source does not open.
size_t DecodeWithStream(SoundStream& stream) {
    const std::string name = "#" + g_File;
    stream.Open(name.c_str(), 0, 0);
    if (!stream.OpenSource(SoundStream::MODE_FILE)) {
        return 0;
    }
    size_t segments = 0;
    while (!stream.IsEndOfData()) {
        stream.Decode();
        benchmark::DoNotOptimize(stream.GetSegment());
        ++segments;
    }
    stream.CloseSource();
    // Counts whole segments, so a partly filled last one is included at full size; the reported
    // speed uses g_PcmBytes instead.
    return segments * stream.GetSegmentBytes();
}

size_t DecodePlain() {
    OggVorbis_File vf;
    if (ov_fopen(g_File.c_str(), &vf) != 0) {
        return 0;
    }
    // The same size as one stream segment, so both sides write into a buffer of equal length.
    static char buffer[29400];
    size_t total = 0;
    int section = 0;
    long n = 0;
    // Asks for little-endian, 16-bit, signed samples. ov_read may return less than a full buffer,
    // 0 at the end and a negative number on an error, and the last two both end the loop.
    while ((n = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0) {
        benchmark::DoNotOptimize(buffer);
        total += static_cast<size_t>(n);
    }
    // Also closes the file that ov_fopen opened.
    ov_clear(&vf);
    return total;
}

void BM_SoundStreamDecode(benchmark::State& state) {
    if (!MakeTrack()) {
        state.SkipWithError("no track");
        return;
    }
    // Created once outside the timed loop; each iteration opens and closes the source on the same
    // object.
    SoundStream* stream = new SoundStream;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeWithStream(*stream));
    }
    delete stream;
    // Based on decoded bytes, as in BM_PlainOvRead, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_PcmBytes));
}
BENCHMARK(BM_SoundStreamDecode)->Unit(benchmark::kMillisecond);

void BM_PlainOvRead(benchmark::State& state) {
    if (!MakeTrack()) {
        state.SkipWithError("no track");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodePlain());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_PcmBytes));
}
BENCHMARK(BM_PlainOvRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A filter may have skipped both benchmarks, so the track is made here if it does not exist
    // yet.
    if (!MakeTrack()) {
        return 1;
    }
    SoundStream* stream = new SoundStream;
    // The best of seven passes for each side. The ratio is plain time over stream time: 80 ms
    // against 100 ms gives 0.8, exactly the goal, and higher is faster.
    const double plain = BestSeconds([] { DecodePlain(); }, 7);
    const double decode = BestSeconds([&] { DecodeWithStream(*stream); }, 7);
    delete stream;
    printf("60 s track: plain ov_read %.1f ms, SoundStream::Decode %.1f ms, speed ratio %.2f (goal at least 0.8)\n",
           plain * 1000.0, decode * 1000.0, plain / decode);
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(g_File.c_str());
    rmdir(g_Folder.c_str());
    return 0;
}
