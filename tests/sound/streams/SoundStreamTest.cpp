// Sound streams: the worker playing a file through the loopback device segment by
// segment, decoding (loop, start times) against vorbisfile's own output, damaged
// tracks, and memory ranges.
#include "StreamTestSupport.h"

#include "core/Memory.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace sound_stream_test {

using namespace streamtest;

namespace {

// vorbisfile's own decode of a file, from `seconds` on (16-bit little-endian).
std::string PlainDecode(const std::string& path, double seconds = 0.0) {
    // ADD_FAILURE is used because an ASSERT needs a void function. A file that cannot be opened
    // marks the test failed and gives an empty string.
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        ADD_FAILURE() << "vorbisfile cannot open " << path;
        return {};
    }
    // A start of 0 skips the seek, so the whole-file decode is one straight read from the first
    // page.
    if (seconds > 0.0) {
        EXPECT_EQ(ov_time_seek(&vf, seconds), 0);
    }
    std::string pcm;
    char buffer[4096];
    int section = 0;
    long n = 0;
    // ov_read may hand back fewer bytes than the buffer holds, so only n bytes are appended. The
    // arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. It returns 0 at the end and
    // a negative value on an error, and both end the loop.
    while ((n = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0) {
        pcm.append(buffer, static_cast<size_t>(n));
    }
    // This also closes the file that ov_fopen opened.
    ov_clear(&vf);
    return pcm;
}

// The length is passed explicitly because PCM is full of zero bytes, which would cut a C string
// short. The result is a copy, so it can be kept across later Decode calls.
std::string SegmentBytes(const SoundStream& s) {
    return std::string(reinterpret_cast<const char*>(s.GetSegment()), s.GetSegmentBytes());
}

// Ogg's page checksum (polynomial 0x04C11DB7, no reflection), over the page with its
// checksum field zeroed.
uint32_t OggCrc(const std::string& page) {
    // The register starts at 0, takes the highest bit first and has no final inversion, so common
    // CRC-32 routines give other values. Reading each char as unsigned keeps bytes from 0x80 up
    // from sign-extending over the whole register.
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int b = 0; b < 8; ++b) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// The first page's identification header with a rate of 0, its checksum put right.
std::string WithRateZero(std::string ogg) {
    // Byte 26 of an Ogg page holds its segment count and the segment sizes follow from byte 27, so
    // the page is 27 + count + the sum of the sizes. A Vorbis identification packet of 30 bytes in
    // one segment gives 27 + 1 + 30 = 58. The string must hold that whole page, as no index is
    // checked.
    const size_t segments = static_cast<unsigned char>(ogg[26]);
    size_t pageBytes = 27 + segments;
    for (size_t i = 0; i < segments; ++i) {
        pageBytes += static_cast<unsigned char>(ogg[27 + i]);
    }
    // The 12 skipped bytes are 1 + 6 + 4 + 1, so with one segment the rate lies at bytes 40 to 43.
    const size_t rateAt = 27 + segments + 12; // packet type, "vorbis", version, channels
    for (int i = 0; i < 4; ++i) {
        ogg[rateAt + i] = 0;
    }
    // The page is copied after the rate is cleared, so the new checksum covers the changed bytes.
    // The checksum field, bytes 22 to 25, is zeroed only in this copy.
    std::string page = ogg.substr(0, pageBytes);
    for (int i = 0; i < 4; ++i) {
        page[22 + i] = 0;
    }
    const uint32_t crc = OggCrc(page);
    // Stored low byte first. With a stale checksum libogg would drop the page, and the test would
    // meet a missing header instead of a rate of 0.
    for (int i = 0; i < 4; ++i) {
        ogg[22 + i] = static_cast<char>(crc >> (8 * i));
    }
    return ogg;
}

} // namespace

using Streams = StreamFixture;

// Two seconds of 16-bit stereo at 44.1 kHz are 352,800 bytes, or 12 segments. The three segments
// written at first and the four refills stay well short of the end, so no silent segment enters
// the counts.
TEST_F(Streams, AFilePlaysThroughThreeSegmentsRefilledAsEachIsPlayed) {
    Write("track.ogg", Ogg(2, 44100, 2.0f));
    SoundStream stream;
    stream.Open("track.ogg", 0, 0);
    stream.SetVolume(Sound::kMaxVolume);
    stream.Play(SoundStream::MODE_FILE, false);
    BeginPlay(stream);
    EXPECT_EQ(stream.GetSegmentsWritten(), 3u) << "the buffer is filled before it plays";
    IDirectSoundBuffer8* buffer = stream.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    DirectSoundSourceInfo info = Info(buffer);
    EXPECT_TRUE(info.streaming);
    EXPECT_TRUE(info.playing);
    EXPECT_EQ(info.queuedSegments, 3);
    EXPECT_EQ(info.bufferBytes, 29400) << "file mode: 29,400-byte segments";
    EXPECT_NEAR(info.gain, 1.0f, 1e-4f) << "full volume, not scaled by the effects volume";
    // Four rounds go past the three segments first queued, so the last one plays audio that was
    // decoded during playback.
    for (int k = 1; k <= 4; ++k) {
        PlaySegment(stream);
        EXPECT_EQ(stream.GetSegmentsWritten(), 3u + k) << "one decode per played segment";
        EXPECT_EQ(Info(buffer).queuedSegments, 3) << "the played segment was queued again";
    }
    // The stream's volume ignores the effects volume.
    Sound::SetEffectsVolume(0);
    stream.SetVolume(Sound::kMaxVolume / 2);
    // Attenuation is in hundredths of a decibel, so the gain is 10^(attenuation / 2000); -600
    // would give about 0.5.
    EXPECT_NEAR(Info(buffer).gain, std::pow(10.0f, Sound::VolumeToAttenuation(Sound::kMaxVolume / 2, -2) / 2000.0f),
                1e-4f);
    // The floor rules out a match between two values that are both close to 0, which is what
    // scaling by an effects volume of 0 would give.
    EXPECT_GT(Info(buffer).gain, 0.1f);
    // WaitForStop returns with the worker already gone, so the checks after it need no WaitUntil.
    stream.WaitForStop();
    EXPECT_FALSE(stream.HasWorker());
    EXPECT_FALSE(stream.IsReady());
    EXPECT_FALSE(stream.IsStopRequested()) << "the worker cleared the request as it ended";
}

TEST_F(Streams, ANonLoopingStreamEndsAfterThreeSilentSegments) {
    // 0.5 s of 44.1 kHz stereo: 88,200 bytes, three segments of 29,400.
    Write("short.ogg", Ogg(2, 44100, 0.5f));
    SoundStream stream;
    stream.Open("short.ogg", 0, 0);
    stream.Play(SoundStream::MODE_FILE, false);
    BeginPlay(stream);
    int played = 0;
    // The limit of 20 turns a stream that never finishes into a failed check instead of an endless
    // loop.
    while (stream.GetState() == SoundStream::STATE_PLAY && played < 20) {
        PlaySegment(stream);
        ++played;
    }
    EXPECT_EQ(stream.GetState(), SoundStream::STATE_FINISHED);
    // Exactly three segments of audio: the next decode finds the end (a silent
    // segment), then three silent segments are written, and the stream has finished
    // once the audio and the first silent segment have played.
    EXPECT_EQ(played, 4);
    // Three segments are written before playback and one after each of the four played: the fourth
    // finds the end of the data, and the fifth to seventh are the closing silence.
    EXPECT_EQ(stream.GetSegmentsWritten(), 3u + 1u + 3u);
    // The state can read FINISHED while the worker is still on its way out, so its end is waited
    // for separately.
    ASSERT_TRUE(WaitUntil([&] { return !stream.HasWorker(); })) << "a finished stream's worker ends";
    EXPECT_FALSE(stream.IsStarted());
    // Damaged tracks also end in STATE_FINISHED; this flag is what tells a normal end from a
    // failed one.
    EXPECT_FALSE(stream.HasFailed());
    stream.Play(SoundStream::MODE_FILE, false);
    EXPECT_FALSE(stream.HasWorker()) << "a finished stream needs a new Open";
}

// The two files differ in channels and rate, so the stream's format shows which one is playing.
TEST_F(Streams, OpeningANewNameEndsTheWorkerAndTheNextPlayStartsTheNewFile) {
    Write("first.ogg", Ogg(2, 44100, 3.0f));
    Write("second.ogg", Ogg(1, 22050, 3.0f));
    SoundStream stream;
    stream.Open("first.ogg", 0, 0);
    stream.Play(SoundStream::MODE_FILE, false);
    BeginPlay(stream);
    EXPECT_EQ(stream.GetChannels(), 2);
    // Open does not wait for the old worker; it only requests the stop. The test lets that request
    // clear before the next Play, so that Play starts a new worker on the new name.
    stream.Open("second.ogg", 0, 0);
    EXPECT_TRUE(stream.IsStopRequested());
    ASSERT_TRUE(WaitUntil([&] { return !stream.IsStopRequested(); })) << "the old worker ended";
    EXPECT_FALSE(stream.HasWorker());
    stream.Play(SoundStream::MODE_FILE, false);
    BeginPlay(stream);
    EXPECT_EQ(stream.GetChannels(), 1);
    EXPECT_EQ(stream.GetRate(), 22050);
    const DirectSoundSourceInfo info = Info(stream.GetBuffer());
    EXPECT_TRUE(info.playing);
    // File-mode segments are fixed in bytes, not in time: 29,400 bytes last 1/6 s in the first
    // format and 2/3 s in this one.
    EXPECT_EQ(info.bufferBytes, 29400) << "a buffer made for the new format";
    PlaySegment(stream);
    EXPECT_EQ(stream.GetState(), SoundStream::STATE_PLAY);
}

TEST_F(Streams, PauseStopsTheBufferAndPlayCarriesOn) {
    Write("track.ogg", Ogg(2, 44100, 3.0f));
    SoundStream stream;
    stream.Open("track.ogg", 0, 0);
    stream.Play(SoundStream::MODE_FILE, false);
    BeginPlay(stream);
    PlaySegment(stream);
    stream.Pause();
    EXPECT_FALSE(stream.IsStarted()) << "the buffer stops at once";
    const DirectSoundSourceInfo paused = Info(stream.GetBuffer());
    EXPECT_TRUE(paused.paused);
    // The count is read before rendering, so any segment decoded during the pause would show as a
    // difference.
    const uint64_t written = stream.GetSegmentsWritten();
    // Three segments' worth of frames would drain the whole queue if the buffer were still
    // playing.
    Render(3 * SegmentFrames(stream));
    EXPECT_EQ(Info(stream.GetBuffer()).byteOffset, paused.byteOffset) << "nothing plays while paused";
    EXPECT_EQ(stream.GetSegmentsWritten(), written) << "nothing more while paused";
    stream.Play(SoundStream::MODE_FILE, false);
    // Play leaves the restart to the worker, so the test waits for it, whereas Pause takes effect
    // before it returns.
    ASSERT_TRUE(WaitUntil([&] { return stream.IsStarted(); }));
    EXPECT_TRUE(Info(stream.GetBuffer()).playing);
    EXPECT_EQ(Info(stream.GetBuffer()).queuedSegments, 3) << "it carries on, the played segment refilled";
    stream.Stop();
    EXPECT_FALSE(stream.IsStarted());
    EXPECT_FALSE(Info(stream.GetBuffer()).playing);
    Render(SegmentFrames(stream));
    // A memory stream differs here: its worker ends after Stop, as the memory stream test below
    // checks.
    EXPECT_TRUE(stream.HasWorker()) << "a stopped file stream keeps its worker";
}

TEST_F(Streams, SegmentsMatchVorbisfilesOwnDecodeAndALoopStartsAgainAtTheFirstByte) {
    Write("loop.ogg", Ogg(2, 44100, 0.4f, 330.0f));
    const std::string plain = PlainDecode("loop.ogg");
    // 0.4 s is 17,640 frames of 4 bytes, or 2.4 segments, so the end of the track falls inside the
    // third segment.
    ASSERT_EQ(plain.size(), 70560u);
    SoundStream stream;
    stream.Open("loop.ogg", 0, 0);
    // Play is what stores the loop flag; its worker is ended again before decoding here.
    stream.Play(SoundStream::MODE_FILE, true);
    // OpenSource and Decode run on the test's own thread from here on, so no worker may still be
    // using the stream.
    stream.WaitForStop();
    // The loop flag has to survive this second Open, or the fourth Decode below would not return
    // to the start.
    stream.Open("loop.ogg", 0, 0);
    ASSERT_TRUE(stream.OpenSource(SoundStream::MODE_FILE));
    std::string decoded;
    for (int k = 0; k < 3; ++k) {
        stream.Decode();
        decoded += SegmentBytes(stream);
    }
    EXPECT_FALSE(stream.IsEndOfData()) << "a looping stream never runs out";
    // 70,560 bytes of audio, the rest of the third segment silent, then the track again.
    EXPECT_EQ(decoded.substr(0, plain.size()), plain);
    // Two segments take 58,800 bytes of audio and the third the last 11,760, which leaves 17,640
    // bytes of silence.
    EXPECT_EQ(decoded.substr(plain.size()), std::string(3 * 29400 - plain.size(), '\0'));
    stream.Decode();
    // The repeat begins on a segment boundary; the gap in the third segment is not filled from the
    // start of the track.
    EXPECT_EQ(SegmentBytes(stream), plain.substr(0, 29400));
    stream.CloseSource();
}

TEST_F(Streams, StartTimesAtOrPastTheLengthWrapByTheRemainder) {
    // 2 s of 22.05 kHz mono; the Part's 250 s on a 100 s track is the same remainder.
    Write("wrap.ogg", Ogg(1, 22050, 2.0f, 200.0f));
    // On a 2 s track, 5.0 leaves 1.0 and exactly 2.0 leaves 0.0, while 0.5 is used as given. A
    // negative start becomes 0 and not a negative remainder. The value 1e300 checks that a huge
    // start is reduced without passing through an integer.
    struct {
        double start;
        double expected;
    } cases[] = {{5.0, 1.0}, {2.0, 0.0}, {0.5, 0.5}, {-3.0, 0.0}, {1e300, std::fmod(1e300, 2.0)}};
    for (const auto& c : cases) {
        const std::string plain = PlainDecode("wrap.ogg", c.expected);
        SoundStream stream;
        stream.Open("wrap.ogg", 0, 0);
        ASSERT_TRUE(stream.OpenSource(SoundStream::MODE_FILE));
        // Set before the first Decode, so the first segment already begins at the wrapped time.
        stream.SetStartTime(c.start);
        stream.Decode();
        // The latest expected start, 1.0 s, still leaves 44,100 bytes, so a full segment is
        // compared in each case.
        const size_t n = std::min<size_t>(plain.size(), 29400);
        EXPECT_EQ(SegmentBytes(stream).substr(0, n), plain.substr(0, n)) << c.start;
        stream.CloseSource();
    }
}

TEST_F(Streams, DamagedTracksFinishAtOnceWithALog) {
    const std::string good = Ogg(1, 22050, 1.0f);
    // Each case names the text expected in the log, so a track refused for another reason than the
    // intended one is noticed. The 60-byte cut falls just after the first page, which is 58 bytes
    // long in a Vorbis stream.
    struct {
        const char* what;
        std::string bytes;
        const char* log;
    } cases[] = {
        {"not Vorbis", std::string(4000, 'x'), "is not an Ogg Vorbis stream"},
        {"truncated in its headers", good.substr(0, 60), "is not an Ogg Vorbis stream"},
        {"truncated in its audio", good.substr(0, good.size() / 2), "is not an Ogg Vorbis stream"},
        {"three channels", Ogg(3, 22050, 1.0f), "3 channels"},
        {"rate 0", WithRateZero(good), "is not an Ogg Vorbis stream"},
        {"empty", std::string(), "could not be opened"},
    };
    for (const auto& c : cases) {
        Write("bad.ogg", c.bytes);
        // A new capture for each case keeps a message from an earlier track from satisfying the
        // check.
        LogCapture log;
        SoundStream stream;
        // The case without bytes opens a name this test never writes, so it covers a file that
        // cannot be opened.
        stream.Open(c.bytes.empty() ? "missing.ogg" : "bad.ogg", 0, 0);
        stream.Play(SoundStream::MODE_FILE, false);
        // No mixing at all: the stream finishes by itself.
        ASSERT_TRUE(WaitUntil([&] { return stream.GetState() == SoundStream::STATE_FINISHED && !stream.HasWorker(); }))
            << c.what;
        EXPECT_TRUE(stream.HasFailed()) << c.what;
        EXPECT_FALSE(stream.IsStarted()) << c.what;
        EXPECT_TRUE(log.contains(c.log)) << c.what << ": " << log.text();
    }
}

TEST_F(Streams, MemoryRangesAreCheckedAgainstTheFile) {
    const std::string bytes = "0123456789abcdef";
    Write("bank.spd", bytes);
    SoundStream stream;
    Cfile file;
    // Both ends are inclusive, so the 16-byte file allows 0..15, and 4..4 is a single byte. 10..9
    // is reversed, while 0..16 and 16..16 reach one byte too far. For 0xFFFFFFF0..15 the 32-bit
    // length last - first + 1 wraps to 32, so the ends must be checked and not just their
    // difference.
    struct {
        uint32_t first;
        uint32_t last;
        bool loads;
    } cases[] = {{0, 15, true}, {4, 4, true}, {10, 9, false}, {0, 16, false}, {16, 16, false}, {0xFFFFFFF0u, 15, false}};
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(stream.LoadMemoryRange(&file, "bank.spd", c.first, c.last), c.loads) << c.first << ".." << c.last;
        // The file must be closed again on success as well as on refusal.
        EXPECT_FALSE(file.IsOpen());
        // A refused range leaves a message and a loaded one leaves none.
        EXPECT_EQ(log.text().empty(), c.loads);
    }
    EXPECT_FALSE(stream.LoadMemoryRange(&file, "missing.spd", 0, 1));
    // A failed allocation refuses the range.
    {
        // The first allocation (the file's own) fails: the range is refused.
        LogCapture log;
        SetAllocationFailureCountdown(1);
        EXPECT_FALSE(stream.LoadMemoryRange(&file, "bank.spd", 0, 15));
        // Back to 0 before the log is checked, so the forced failure cannot reach later
        // allocations.
        SetAllocationFailureCountdown(0);
        EXPECT_FALSE(log.text().empty());
    }
}

TEST_F(Streams, AMemoryStreamPlaysItsRangeAndEndsItsWorkerWhenStopped) {
    const std::string take = Ogg(1, 22050, 2.0f);
    Write("bank.spd", std::string(100, 'z') + take + std::string(50, 'z'));
    SoundStream stream;
    // The last byte is inclusive, hence the - 1. The filler on both sides means that a range off
    // by its start would not begin with an Ogg page.
    stream.Open("bank.spd", 100, static_cast<uint32_t>(100 + take.size() - 1));
    stream.Play(SoundStream::MODE_MEMORY, false);
    BeginPlay(stream);
    EXPECT_EQ(stream.GetSegmentBytes(), 14700u) << "memory mode: 14,700-byte segments";
    // The take is 88,200 bytes of PCM, or six segments, so after one played segment it is Stop and
    // not the end of the data that ends the worker.
    PlaySegment(stream);
    stream.Stop(); // noticed at the worker's next wake, played segment or not
    ASSERT_TRUE(WaitUntil([&] { return !stream.HasWorker(); })) << "a stopped memory stream ends its worker";
    stream.Play(SoundStream::MODE_MEMORY, false);
    EXPECT_FALSE(stream.HasWorker()) << "the range must be opened again";

    // Bad ranges finish at once.
    for (uint32_t last : {50u, 100000u}) {
        SoundStream bad;
        bad.Open("bank.spd", 90, last);
        bad.Play(SoundStream::MODE_MEMORY, false);
        ASSERT_TRUE(WaitUntil([&] { return bad.GetState() == SoundStream::STATE_FINISHED && !bad.HasWorker(); }))
            << last;
        EXPECT_TRUE(bad.HasFailed());
    }
}

} // namespace sound_stream_test
