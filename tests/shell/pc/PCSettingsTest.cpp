/*
 * Saves and loads the settings file, which holds two controller blobs, a renderer blob and a sound
 * blob, and checks what PCSettings keeps in memory after success, absence and damage. The expected
 * files are put together byte by byte by the helpers here, so the format is checked independently
 * of the code that writes it. The fixture redirects the documents folder to a temporary one before
 * each test. Loading is all or nothing: a good file replaces the four blobs, a damaged one empties
 * them, and a missing one leaves them untouched.
 */
#include "shell/pc/PCSettings.h"

#include "core/Memory.h"
#include "Headless.h"
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pc_settings_test {

namespace {

// Least significant byte first, whatever the machine's own order: 10 becomes 0A 00 00 00.
std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return s;
}

// Neighbouring bytes differ by 7, so shifted or cut data does not compare equal: seed 'a' with
// three bytes gives "aho".
std::string Bytes(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(seed + i * 7);
    }
    return s;
}

// A settings file: version, count, then each blob as its size and bytes.
std::string SettingsFile(uint32_t version, uint32_t count, const std::vector<std::string>& blobs) {
    // The count is passed in separately from the blobs so that tests can make the two disagree. In
    // a good file it is 2 although four blobs follow, because it covers the controller blobs and
    // not the renderer and sound ones.
    std::string s = U32(version) + U32(count);
    for (const std::string& b : blobs) {
        s += U32(static_cast<uint32_t>(b.size())) + b;
    }
    return s;
}

// Two calls: a null buffer asks for the full size, then a buffer of exactly that size receives the
// bytes. An empty blob reports size 0 and gives an empty string.
std::string Renderer(PCSettings& settings) {
    uint32_t size = 0;
    settings.GetRendererData(nullptr, &size, 0);
    std::string s(size, '\0');
    settings.GetRendererData(s.data(), &size, size);
    return s;
}
std::string Sound(PCSettings& settings) {
    uint32_t size = 0;
    settings.GetSoundData(nullptr, &size, 0);
    std::string s(size, '\0');
    settings.GetSoundData(s.data(), &size, size);
    return s;
}
std::string Controller(PCSettings& settings, int player) {
    uint32_t size = 0;
    settings.GetControllerData(nullptr, &size, 0, player);
    std::string s(size, '\0');
    settings.GetControllerData(s.data(), &size, size, player);
    return s;
}

class PCSettingsTest : public ::testing::Test {
protected:
    // The override has to come first, since setUp() reads it to work out and create the save
    // folder that the helpers below write into.
    void SetUp() override {
        SetDocumentsFolderOverride(m_Dir.path().c_str());
        GamePaths::getInstance()->setUp();
    }
    void TearDown() override { SetDocumentsFolderOverride(nullptr); }

    // Spelled out here instead of asking PCSettings, so that a wrong location would be noticed.
    std::string FilePath() const { return m_Dir.file("Gravonne/GVHX.cfg"); }
    void WriteFile(const std::string& content) const { m_Dir.write("Gravonne/GVHX.cfg", content); }
    std::string ReadFile() const { return m_Dir.read("Gravonne/GVHX.cfg"); }
    // Puts something in every blob, so that a load visibly clears or keeps them.
    static void Fill(PCSettings& settings) {
        settings.SetControllerData("pad", 3, 0);
        settings.SetControllerData("keys", 4, 1);
        settings.SetRendererData("gfx", 3);
        settings.SetSoundData("snd", 3);
    }
    static void ExpectAllEmpty(PCSettings& settings) {
        // Starts at a value no empty blob has, which shows that the getter writes 0 even when it
        // returns false.
        uint32_t size = 99;
        EXPECT_FALSE(settings.GetControllerData(nullptr, &size, 0, 0));
        EXPECT_EQ(size, 0u);
        EXPECT_FALSE(settings.GetControllerData(nullptr, &size, 0, 1));
        EXPECT_FALSE(settings.GetRendererData(nullptr, &size, 0));
        EXPECT_FALSE(settings.GetSoundData(nullptr, &size, 0));
        EXPECT_EQ(size, 0u);
    }

    TempDir m_Dir;
};

} // namespace

TEST_F(PCSettingsTest, AllFourBlobsAreSavedAndReadBackIdentically) {
    // Four different sizes and seeds, so blobs stored in the wrong order or swapped between
    // players cannot pass.
    const std::string pad = Bytes(3, 'a'), keys = Bytes(100, 'k'), gfx = Bytes(64, 'g'), snd = Bytes(40, 's');
    {
        PCSettings settings;
        settings.SetControllerData(pad.data(), 3, 0);
        settings.SetControllerData(keys.data(), 100, 1);
        settings.SetRendererData(gfx.data(), 64);
        settings.SetSoundData(snd.data(), 40);
        settings.SaveSettings();
        EXPECT_EQ(settings.GetVersion(), 10u);
    }
    // The file comes to 231 bytes: 8 for version and count, then 4 bytes of size in front of 3,
    // 100, 64 and 40 bytes of data.
    EXPECT_EQ(ReadFile(), SettingsFile(10, 2, {pad, keys, gfx, snd}));
    EXPECT_FALSE(std::filesystem::exists(FilePath() + ".tmp"));

    PCSettings loaded;
    ASSERT_TRUE(loaded.LoadSettings());
    EXPECT_EQ(loaded.GetVersion(), 10u);
    EXPECT_EQ(Controller(loaded, 0), pad);
    EXPECT_EQ(Controller(loaded, 1), keys);
    EXPECT_EQ(Renderer(loaded), gfx);
    EXPECT_EQ(Sound(loaded), snd);

    // Saving what was loaded writes the same file again.
    const std::string before = ReadFile();
    loaded.SaveSettings();
    EXPECT_EQ(ReadFile(), before);
}

TEST_F(PCSettingsTest, EmptySettingsMakeATwentyFourByteFile) {
    PCSettings settings;
    settings.SaveSettings();
    // Version, count and four zero sizes make six 4-byte fields, 24 bytes in all.
    EXPECT_EQ(ReadFile(), U32(10) + U32(2) + U32(0) + U32(0) + U32(0) + U32(0));
    Fill(settings);
    // A valid file with empty blobs counts as a successful load and must clear what Fill stored,
    // unlike a missing file.
    EXPECT_TRUE(settings.LoadSettings());
    ExpectAllEmpty(settings);
}

TEST_F(PCSettingsTest, AMissingFileLeavesTheBlobsAlone) {
    PCSettings settings;
    Fill(settings);
    EXPECT_FALSE(settings.LoadSettings());
    EXPECT_EQ(Renderer(settings), "gfx");
    EXPECT_EQ(Controller(settings, 1), "keys");
    // The path is known even though no file was found there.
    EXPECT_NE(std::string(settings.GetPath()).find("GVHX.cfg"), std::string::npos);
}

TEST_F(PCSettingsTest, TheFileNameIsFoundWithoutRegardToCase) {
    // Only the case differs from the usual GVHX.cfg, which matters on file systems that tell the
    // two apart.
    m_Dir.write("Gravonne/gvhx.CFG", SettingsFile(10, 2, {"", "", "abc", ""}));
    PCSettings settings;
    ASSERT_TRUE(settings.LoadSettings());
    EXPECT_EQ(Renderer(settings), "abc");
}

TEST_F(PCSettingsTest, DamagedFilesGiveTheDefaultsAndNothingOfTheFile) {
    // Offsets in this 132-byte file: version 0, count 4, controller sizes 8 and 14, renderer size
    // 20, sound size 88, sound data from 92 to the end.
    const std::string good = SettingsFile(10, 2, {"p0", "p1", Bytes(64, 'g'), Bytes(40, 's')});
    // In the huge size case, adding 0xFFFFFFFF to position 12 in 32 bits would wrap round to 11
    // and seem to fit. The last case exceeds the limit by 24 bytes, the size of the header and the
    // four size fields.
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"version 9", SettingsFile(9, 2, {"", "", "gfx", ""})},
        {"three controller blobs", SettingsFile(10, 3, {"", "", "", "", ""})},
        {"empty file", ""},
        {"renderer size beyond the end", U32(10) + U32(2) + U32(0) + U32(0) + U32(1000) + Bytes(10, 'x')},
        {"huge controller size", U32(10) + U32(2) + U32(0xFFFFFFFFu) + Bytes(8, 'x')},
        {"sound size missing", U32(10) + U32(2) + U32(0) + U32(0) + U32(3) + "gfx"},
        {"bytes after the sound blob", SettingsFile(10, 2, {"", "", "gfx", "s"}) + "junk"},
        {"larger than any settings file", SettingsFile(10, 2, {"", "", std::string(PCSettings::kMaxFileBytes, 'z'), ""})},
    };
    for (const Case& c : cases) {
        WriteFile(c.content);
        PCSettings settings;
        Fill(settings);
        LogCapture log;
        EXPECT_FALSE(settings.LoadSettings()) << c.what;
        ExpectAllEmpty(settings);
        EXPECT_FALSE(log.text().empty()) << c.what;
    }
    // Every truncation of a good file is refused; none is half applied.
    for (size_t length = 0; length < good.size(); ++length) {
        // Lengths run from 0 to 131. At 92, for example, the sound size is complete and promises
        // 40 bytes that are not there.
        WriteFile(good.substr(0, length));
        PCSettings settings;
        Fill(settings);
        LogCapture log;
        EXPECT_FALSE(settings.LoadSettings()) << length;
        ExpectAllEmpty(settings);
    }
    // A single corrupted byte in the header or a size field is refused.
    for (size_t offset : {0u, 4u, 8u, 14u, 20u, 90u}) {
        // Offset 90 is the third byte of the sound size, so 0x01 there turns 40 into 65576.
        // Writing 0x00 there changes nothing, which is the case skipped below.
        for (int value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::string bad = good;
            bad[offset] = static_cast<char>(value);
            if (bad == good) {
                continue;
            }
            WriteFile(bad);
            PCSettings settings;
            LogCapture log;
            EXPECT_FALSE(settings.LoadSettings()) << offset << " " << value;
            ExpectAllEmpty(settings);
        }
    }
}

TEST_F(PCSettingsTest, GettersCopyAtMostTheirCapacity) {
    PCSettings settings;
    const std::string gfx = Bytes(64, 'g');
    settings.SetRendererData(gfx.data(), 64);
    char buffer[32];
    // The filler marks bytes the getter must not touch; buffer[16] is the first one past the
    // capacity given.
    memset(buffer, '#', sizeof(buffer));
    uint32_t size = 0;
    LogCapture log;
    // With a buffer, the size reports the bytes copied, 16 of 64, and the shortened copy still
    // returns true. With a null buffer, as further down, it reports the full 64.
    EXPECT_TRUE(settings.GetRendererData(buffer, &size, 16));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::string(buffer, 16), gfx.substr(0, 16));
    EXPECT_EQ(buffer[16], '#');
    EXPECT_TRUE(log.contains("cut"));

    EXPECT_TRUE(settings.GetRendererData(nullptr, &size, 0));
    EXPECT_EQ(size, 64u);
    memset(buffer, '#', sizeof(buffer));
    // The size pointer may be null, and a capacity of 0 writes nothing.
    EXPECT_TRUE(settings.GetRendererData(buffer, nullptr, 0));
    EXPECT_EQ(buffer[0], '#');

    // Players other than 0 and 1 have no blob.
    settings.SetControllerData("x", 1, 2);
    settings.SetControllerData("x", 1, -1);
    EXPECT_FALSE(settings.GetControllerData(buffer, &size, sizeof(buffer), 2));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(settings.GetControllerData(buffer, &size, sizeof(buffer), -1));
}

TEST_F(PCSettingsTest, SettersReplaceClearAndSurviveNoMemory) {
    PCSettings settings;
    settings.SetSoundData("abcd", 4);
    settings.SetSoundData("wxyz", 4); // same size: the block is reused
    EXPECT_EQ(Sound(settings), "wxyz");
    settings.SetSoundData("ab", 2);
    EXPECT_EQ(Sound(settings), "ab");
    // Null data clears the blob whatever size comes with it, and so does a size of 0 with valid
    // data.
    settings.SetSoundData(nullptr, 5);
    EXPECT_EQ(Sound(settings), "");
    settings.SetSoundData("ab", 0);
    EXPECT_EQ(Sound(settings), "");

    LogCapture log;
    // A countdown of 1 makes the next allocation fail; setting 0 afterwards switches the failure
    // off before anything else needs memory.
    SetAllocationFailureCountdown(1);
    settings.SetRendererData("abc", 3);
    SetAllocationFailureCountdown(0);
    EXPECT_EQ(Renderer(settings), "");
    EXPECT_TRUE(log.contains("no memory"));

    Fill(settings);
    settings.ClearSettings();
    ExpectAllEmpty(settings);
}

TEST_F(PCSettingsTest, AFailedSaveIsLoggedAndKeepsNoHalfFile) {
    PCSettings settings;
    Fill(settings);
    // setUp() made this folder and saving does not make it again, so the file cannot be created.
    std::filesystem::remove_all(m_Dir.file("Gravonne"));
    LogCapture log;
    settings.SaveSettings();
    EXPECT_TRUE(log.contains("not saved"));
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

} // namespace pc_settings_test
