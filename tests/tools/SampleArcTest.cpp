// The sample-archive writer: the bytes it lays out, WAV input, manifests and the
// program.
#include "SampleArcWriter.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace sample_arc_test {

namespace {
// Assembles a little-endian word. The top byte is widened to uint32_t before its shift, because a
// byte of 128 or more shifted left by 24 as a promoted int would not fit. There is no bounds
// check, so callers check the size first.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// The braces build the string from a list of characters, so zero bytes are kept rather than ending
// it.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
// Builds a WAV with a 44-byte header. The byte rate is worked out from the other arguments: 8000
// Hz, 2 channels and 16 bits give 32000. Values are not checked, so a test can also ask for a
// format the reader refuses.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data) {
    const std::string fmt = Le16(format) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
                            Le16(static_cast<uint16_t>(channels * bits / 8)) + Le16(bits);
    const std::string body = "WAVE" + std::string("fmt ") + Le32(16) + fmt + "data" + Le32(static_cast<uint32_t>(data.size())) + data;
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}
} // namespace

TEST(SampleArcWriter, RecordsAtTheirOffsetsWithUnreadFieldsZero) {
    samplearc::Archive archive;
    samplearc::Sample a;
    a.name = "sixteen_chars_ab";
    a.priority = 9;
    a.loop = 1;
    a.restart = 1;
    a.rate = 11025;
    a.minDistance = 3;
    a.maxDistance = 400;
    a.userWord = 0xABCD;
    a.pcm = {1, -2, 3};
    samplearc::Sample b;
    b.name = "never";
    b.neverStarts = true;
    samplearc::Sample c;
    c.name = "c";
    c.pcm = {7};
    archive.samples = {a, b, c};
    std::vector<uint8_t> hdr, raw;
    std::string error;
    ASSERT_TRUE(samplearc::Build(archive, &hdr, &raw, &error)) << error;
    // Records of 64 bytes follow a 32-byte header, so the three start at 32, 96 and 160. The
    // assertion must stop the test here on a short buffer, since the reads below index without
    // checks.
    ASSERT_EQ(hdr.size(), 32u + 3 * 64);
    EXPECT_EQ(U32(hdr, 8), 3u);
    EXPECT_EQ(U32(hdr, 12), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&hdr[32]), 16), "sixteen_chars_ab");
    EXPECT_EQ(hdr[48], 0) << "terminated";
    EXPECT_EQ(hdr[49], 9);
    EXPECT_EQ(hdr[50], 1);
    EXPECT_EQ(hdr[51], 1);
    EXPECT_EQ(U32(hdr, 52), 11025u);
    EXPECT_EQ(U32(hdr, 56), 0u);
    // The length is in bytes: three 16-bit samples make 6.
    EXPECT_EQ(U32(hdr, 64), 6u);
    EXPECT_EQ(U16(hdr, 68), 3);
    EXPECT_EQ(U16(hdr, 70), 400);
    EXPECT_EQ(U16(hdr, 80), 0xABCD);
    // Probes bytes in the header and in the gaps between the first record's fields; 79 and 82 sit
    // on either side of the 16-bit user word at 80.
    for (size_t at : {60u, 72u, 79u, 82u, 95u, 0u, 4u, 16u, 28u}) {
        EXPECT_EQ(hdr[at], 0) << at;
    }
    EXPECT_EQ(U32(hdr, 96 + 32), 0xFFFFFFFFu) << "a sample that never starts";
    // The sample that never starts adds nothing to the raw data, so the third begins right after
    // the first one's 6 bytes.
    EXPECT_EQ(U32(hdr, 160 + 24), 6u) << "the next sample's data follows";
    EXPECT_EQ(raw, (std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 3, 0, 7, 0}));
    // Sixteen characters fit in front of the terminator; a seventeenth is refused, not cut off.
    archive.samples[0].name = std::string(17, 'x');
    EXPECT_FALSE(samplearc::Build(archive, &hdr, &raw, &error));
}

TEST(SampleArcWriter, WavFilesAreMixedDownTo16BitMono) {
    std::vector<int16_t> pcm;
    uint32_t rate = 0;
    std::string error;
    ASSERT_TRUE(samplearc::ReadWav(Bytes(Wav(1, 2, 8000, 16, Le16(1000) + Le16(3000) + Le16(0xFFFF) + Le16(1))), &pcm,
                                   &rate, &error))
        << error;
    EXPECT_EQ(rate, 8000u);
    // Each stereo pair is averaged: 1000 and 3000 give 2000, and 0xFFFF, which is -1, with 1 gives
    // 0.
    EXPECT_EQ(pcm, (std::vector<int16_t>{2000, 0}));
    // 8-bit WAV data is unsigned around 128, so 0xFF becomes (255 - 128) * 256 = 32512. The
    // explicit length keeps the trailing zero byte in the string.
    ASSERT_TRUE(samplearc::ReadWav(Bytes(Wav(1, 1, 22050, 8, std::string("\x80\xFF\x00", 3))), &pcm, &rate, &error));
    EXPECT_EQ(pcm, (std::vector<int16_t>{0, 32512, -32768}));
    EXPECT_FALSE(samplearc::ReadWav(Bytes(Wav(3, 1, 22050, 32, std::string(8, '\0'))), &pcm, &rate, &error));
    EXPECT_FALSE(samplearc::ReadWav(Bytes("RIFX0000WAVE"), &pcm, &rate, &error));
    // The data chunk still declares 100 bytes, but only 90 remain after the cut.
    std::string cut = Wav(1, 1, 22050, 16, std::string(100, '\0'));
    cut.resize(cut.size() - 10);
    EXPECT_FALSE(samplearc::ReadWav(Bytes(cut), &pcm, &rate, &error));
    EXPECT_NE(error.find("past the end"), std::string::npos);
}

TEST(SampleArcWriter, ManifestsNameFieldsAndSegments) {
    TempDir dir;
    dir.write("in.wav", Wav(1, 1, 16000, 16, Le16(5) + Le16(6)));
    samplearc::Archive archive;
    std::string error;
    ASSERT_TRUE(samplearc::ParseManifest("# archive: sounds\n"
                                         "# a comment\n"
                                         "sample one priority=7 loop=1 restart=0 min=2 max=90 user=4 tone=1000:0.5\n"
                                         "sample two rate=11025 tone=500:0.1,800:0.2 noise=0.1\n"
                                         "sample three wav=in.wav\n"
                                         "sample four length=never\n",
                                         dir.path(), &archive, &error))
        << error;
    // The first line names the archive although it starts like a comment.
    EXPECT_EQ(archive.name, "sounds");
    ASSERT_EQ(archive.samples.size(), 4u);
    const samplearc::Sample& one = archive.samples[0];
    EXPECT_EQ(one.priority, 7);
    EXPECT_EQ(one.loop, 1);
    EXPECT_EQ(one.maxDistance, 90);
    EXPECT_EQ(one.rate, 22050u);
    // With no rate given, 22050 applies: half a second is 11025 samples.
    EXPECT_EQ(one.pcm.size(), 11025u);
    // Each segment drops its fraction separately: 0.1 s at 11025 Hz is 1102.5, kept as 1102. Noise
    // is appended after the tones, not mixed over them.
    EXPECT_EQ(archive.samples[1].pcm.size(), 1102u + 2205u + 1102u);
    EXPECT_EQ(archive.samples[2].rate, 16000u);
    EXPECT_EQ(archive.samples[2].pcm, (std::vector<int16_t>{5, 6}));
    EXPECT_TRUE(archive.samples[3].neverStarts);
    // Names that differ only in case count as duplicates, hence the refused a and A.
    const char* bad[] = {"sample x volume=3\n",       "sample seventeen_chars_xx\n", "sample a\nsample A\n",
                         "sample x loop=2\n",         "sample x rate=50\n",          "sample x tone=abc:1\n",
                         "sample x wav=missing.wav\n", "noise x\n",                  "sample x priority=-1\n"};
    for (const char* text : bad) {
        EXPECT_FALSE(samplearc::ParseManifest(text, dir.path(), &archive, &error)) << text;
        EXPECT_NE(error.find("line"), std::string::npos) << text;
    }
}

TEST(SampleArcProgram, WritesTheArchiveFilesAndRefusesBadManifests) {
    TempDir dir;
    dir.write("menu.samples", "sample click tone=1000:0.01\n");
    dir.write("bad.samples", "sample\n");
    const std::string exe = GV_SAMPLEARC_EXE;
    ASSERT_EQ(std::system((exe + " " + dir.file("menu.samples") + " " + dir.path()).c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("menu.hdr")), 96u);
    // 0.01 s at the default 22050 Hz is 220 whole samples of two bytes each.
    EXPECT_EQ(std::filesystem::file_size(dir.file("menu.raw")), 440u);
    EXPECT_NE(std::system((exe + " " + dir.file("bad.samples") + " " + dir.path() + " 2>/dev/null").c_str()), 0);
}

} // namespace sample_arc_test
