// The audio settings and the controller configuration record in a save: the byte
// layout (three volumes, the entry count, each entry's size and blob), loads of good
// and bad records (a bad one changes and applies nothing), older saves without the
// record, and the record's capture and apply over the first controller.
#include "InputFixture.h"
#include "SaveBytes.h"

#include "frontend/ControllerConfigBackup.h"
#include "frontend/MusicTheme.h"
#include "sound/Sound.h"
#include "sound/Speech.h"

#include <gtest/gtest.h>

#include <string>

namespace saved_settings_test {

namespace {

using savebytes::Bytes;
using savebytes::PutU32;

// The data of a save of the settings: volumes, then the record as {count, then per
// entry its size and `size` bytes counting up from `first`}.
struct Entry {
    // Written as the entry's size and also used as the number of bytes that follow it.
    uint32_t size;
    // Counting wraps at 256: an entry of 4096 bytes from 2 ends in 1, since 2 + 4095 is 4097.
    uint8_t first;
};
// The count is written as given and not taken from the entries, so a test can make the two
// disagree.
Bytes SettingsData(uint32_t effects, uint32_t music, uint32_t speech, uint32_t count, std::vector<Entry> entries) {
    Bytes d;
    PutU32(d, effects);
    PutU32(d, music);
    PutU32(d, speech);
    PutU32(d, count);
    for (const Entry& e : entries) {
        PutU32(d, e.size);
        for (uint32_t i = 0; i < e.size; ++i) {
            d.push_back(static_cast<uint8_t>(e.first + i));
        }
    }
    return d;
}

// The checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
Bytes SaveSettings(MusicTheme& theme) {
    EXPECT_EQ(GFS::Prepare(GFS::MODE_SAVE, 80000, 0.076f, false, nullptr), 1);
    EXPECT_TRUE(theme.Serialize());
    EXPECT_EQ(GFS::Process(false), 1);
    // Skips the header, so the result can be compared with SettingsData. It has to be copied out
    // before EndRun closes the run.
    Bytes data(GFS::GetBase() + GFS::HEADER_BYTES, GFS::GetBase() + GFS::GetTotalSize());
    savebytes::EndRun();
    return data;
}

// Serialize runs only if the load could begin, but the run is ended either way, so a refused
// archive leaves nothing open for the next call. The same Serialize also writes, in SaveSettings.
bool LoadSettings(MusicTheme& theme, const Bytes& archive) {
    const bool ok = savebytes::BeginLoad(archive) && theme.Serialize();
    savebytes::EndRun();
    return ok;
}

class SavedSettings : public ::testing::Test {
protected:
    void SetUp() override {
        theme.SetControllerConfig(&record);
        // Known starting volumes that no load in these tests uses, so a later change can be put
        // down to the load.
        ApplyVolumes(1, 2, 3);
    }
    void TearDown() override { savebytes::EndRun(); }
    // Goes through a theme of its own, so the applied volumes change while the fixture's theme
    // keeps its values.
    static void ApplyVolumes(int32_t effects, int32_t music, int32_t speech) {
        MusicTheme v;
        v.SetEffectsVolume(effects);
        v.SetMusicVolume(music);
        v.SetSpeechVolume(speech);
        v.Apply();
    }
    // Declared before the theme, which holds a pointer to it: members are destroyed in reverse
    // order, so the record outlives the theme.
    ControllerConfigBackup record;
    MusicTheme theme;
};

TEST_F(SavedSettings, ASaveHoldsTheVolumesThenTheCountThenEachEntrysSizeAndBytes) {
    // A record read from bytes writes the same bytes again.
    const struct {
        const char* name;
        uint32_t count;
        std::vector<Entry> entries;
    } cases[] = {
        {"one entry", 1, {{3, 7}}},
        {"one entry without bindings", 1, {{0, 0}}},
        {"two entries, the first empty", 2, {{0, 0}, {5, 40}}},
        {"two full blocks", 2, {{4096, 1}, {4096, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = SettingsData(100, 200, 300, c.count, c.entries);
        ASSERT_TRUE(LoadSettings(theme, savebytes::Archive(data)));
        EXPECT_EQ(record.players(), static_cast<int>(c.count));
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(record.size(static_cast<int>(i)), c.entries[i].size);
            if (c.entries[i].size) {
                // The last byte shows that the whole blob arrived: for 5 bytes from 40 it is 44.
                EXPECT_EQ(record.block(static_cast<int>(i))[c.entries[i].size - 1],
                          static_cast<uint8_t>(c.entries[i].first + c.entries[i].size - 1));
            }
        }
        EXPECT_EQ(SaveSettings(theme), data);
    }
}

TEST_F(SavedSettings, SettingsWithoutARecordStillCarryAnEmptyOne) {
    MusicTheme bare;
    bare.SetEffectsVolume(5);
    bare.SetMusicVolume(6);
    bare.SetSpeechVolume(7);
    // With no record attached the save still holds a count of 1 and a size of 0, so its layout
    // stays the same for the reader.
    EXPECT_EQ(SaveSettings(bare), SettingsData(5, 6, 7, 1, {{0, 0}}));
}

TEST_F(SavedSettings, AGoodLoadTakesAndAppliesTheVolumesAndNormalisesTheCount) {
    ASSERT_TRUE(LoadSettings(theme, savebytes::Archive(SettingsData(1000, 2000, 3000, 0, {}))));
    EXPECT_EQ(theme.GetEffectsVolume(), 1000);
    EXPECT_EQ(theme.GetMusicVolume(), 2000);
    EXPECT_EQ(theme.GetSpeechVolume(), 3000);
    // The applied volumes are asked for separately, as a load could fill the theme and never pass
    // the values on.
    EXPECT_EQ(Sound::GetEffectsVolume(), 1000);
    EXPECT_EQ(speech::GetVolume(), 3000);
    // A stored count of 0 leaves one entry in use, holding nothing.
    EXPECT_EQ(record.players(), 1);
    EXPECT_TRUE(record.isEmpty(0));

    // Volumes out of range are kept within 0..16383.
    ASSERT_TRUE(LoadSettings(theme, savebytes::Archive(SettingsData(0xFFFFFFFFu, 20000, 16383, 1, {{0, 0}}))));
    // 0xFFFFFFFF reads as -1 in a signed volume and is raised to 0; 20000 is lowered to 16383.
    EXPECT_EQ(theme.GetEffectsVolume(), 0);
    EXPECT_EQ(theme.GetMusicVolume(), 16383);
}

// The volumes come before the record in the data, so by the time the record proves bad they have
// been read. The load must hold them back until the record is known to be good.
TEST_F(SavedSettings, ABadRecordFailsTheLoadAndChangesOrAppliesNothing) {
    ASSERT_TRUE(LoadSettings(theme, savebytes::Archive(SettingsData(100, 200, 300, 1, {{2, 9}}))));
    // Sets the applied volumes directly, so the comparison below does not hang on the first load
    // having applied them.
    ApplyVolumes(100, 200, 300);
    Bytes truncated = SettingsData(900, 900, 900, 1, {{10, 1}});
    // The entry still announces 10 bytes but just 9 follow.
    truncated.pop_back();
    Bytes cutInCount = SettingsData(900, 900, 900, 1, {});
    // The data is 16 bytes up to and including the count; cut to 14, it leaves two of the count's
    // four bytes.
    cutInCount.resize(cutInCount.size() - 2);
    // The sizes and counts sit just past what a good record holds, which is two entries of 4096
    // bytes, or far beyond it.
    const struct {
        const char* name;
        Bytes data;
        const char* log;
    } cases[] = {
        {"three entries", SettingsData(900, 900, 900, 3, {{1, 1}, {1, 1}, {1, 1}}), "3 entries"},
        {"a count far too large", SettingsData(900, 900, 900, 0x80000000u, {}), "entries"},
        {"an entry of 4097 bytes", SettingsData(900, 900, 900, 1, {{4097, 1}}), "4097 bytes"},
        {"the second entry too large", SettingsData(900, 900, 900, 2, {{1, 1}, {5000, 1}}), "5000 bytes"},
        {"a blob cut short", truncated, "Read past the end"},
        {"the count cut short", cutInCount, "Read past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(LoadSettings(theme, savebytes::Archive(c.data)));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_EQ(theme.GetEffectsVolume(), 100);
        EXPECT_EQ(theme.GetSpeechVolume(), 300);
        EXPECT_EQ(Sound::GetEffectsVolume(), 100);
        EXPECT_EQ(speech::GetVolume(), 300);
        EXPECT_EQ(record.players(), 1);
        EXPECT_EQ(record.size(0), 2u);
        // The good record was {2, 9}, so its bytes are 9 and 10 and the second is still 10.
        EXPECT_EQ(record.block(0)[1], 10);
    }
}

TEST_F(SavedSettings, ASaveOlderThanTheRecordLoadsTheVolumesAndAnEmptyRecord) {
    // Before 0.076 a save ends after the volumes.
    ASSERT_TRUE(LoadSettings(theme, savebytes::Archive(SettingsData(10, 20, 30, 2, {{1, 1}, {0, 0}}), 0.076f)));
    // Makes sure there is something to clear: two entries in use, the first with a byte in it.
    ASSERT_EQ(record.players(), 2);
    Bytes volumesOnly;
    PutU32(volumesOnly, 400);
    PutU32(volumesOnly, 500);
    PutU32(volumesOnly, 600);
    ASSERT_TRUE(LoadSettings(theme, savebytes::Archive(volumesOnly, 0.075f)));
    EXPECT_EQ(theme.GetMusicVolume(), 500);
    // The older save says nothing of the record, yet the previous one must not survive the load.
    EXPECT_EQ(record.players(), 1);
    EXPECT_TRUE(record.isEmpty(0));
    EXPECT_TRUE(record.isEmpty(1));
}

// --- The record over the first controller --------------------------------------------

class ControllerRecord : public InputTest {
protected:
    static constexpr int kButton = 9;
    // Two different keys, so a binding that was put back can be told from the one that replaced
    // it.
    static constexpr uint32_t kF5 = 0x3F;
    static constexpr uint32_t kF6 = 0x40;
    static uint32_t PrimaryCode(int button) { return Player(0)->GetBinding(button, 0).code; }
};

TEST_F(ControllerRecord, ConstructionHoldsOneEmptyEntry) {
    const ControllerConfigBackup fresh;
    EXPECT_EQ(fresh.players(), 1);
    EXPECT_TRUE(fresh.isEmpty(0));
    EXPECT_TRUE(fresh.isEmpty(1));
    // Block 1 is not in use yet, but its last byte can be read and is zero, so both blocks are
    // there and cleared from the start.
    EXPECT_EQ(fresh.block(1)[4095], 0);
}

TEST_F(ControllerRecord, ApplyPutsBackTheCapturedBindings) {
    Start();
    PCController* one = Player(0);
    one->SetBinding(kButton, 0, GUID_SysKeyboard, kF5, false);
    // Built with 2 but holding one player after Capture, which takes the first controller alone.
    ControllerConfigBackup record(2);
    record.Capture();
    EXPECT_EQ(record.players(), 1);
    uint8_t blob[4096];
    // An empty blob would make the comparison of bytes below pass without comparing anything.
    ASSERT_GT(record.size(0), 0u);
    EXPECT_EQ(record.size(0), one->SaveBindings(0, blob, sizeof blob));
    EXPECT_EQ(std::memcmp(blob, record.block(0), record.size(0)), 0);

    // Changes the key after the capture, so Apply has something to undo.
    one->SetBinding(kButton, 0, GUID_SysKeyboard, kF6, false);
    record.Apply();
    EXPECT_EQ(PrimaryCode(kButton), kF5);
    EXPECT_EQ(one->GetSelectedDevice(), 0);
}

TEST_F(ControllerRecord, ABlobTheControllerRefusesGivesTheKeyboardDefaults) {
    AddPad();
    Start();
    PCController* one = Player(0);
    // Starts away from device 0, so ending on it shows that the refused blob brought the keyboard
    // back.
    one->SelectDevice(2, true);
    // A blob naming a device that is not attached: the force-feedback byte, a GUID no
    // device has, no records.
    Bytes blob(21, 0);
    for (size_t i = 1; i < 17; ++i) {
        // Bytes 1 to 16 become 0xA1 to 0xB0; the four after them stay zero, for no records.
        blob[i] = static_cast<uint8_t>(0xA0 + i);
    }
    Bytes data;
    for (uint32_t v : {16383u, 16383u, 16383u, 1u, 21u}) {
        PutU32(data, v);
    }
    // Appended by hand, since SettingsData can only make blobs whose bytes count up.
    data.insert(data.end(), blob.begin(), blob.end());
    ControllerConfigBackup record;
    MusicTheme theme;
    theme.SetControllerConfig(&record);
    LogCapture log;
    ASSERT_TRUE(LoadSettings(theme, savebytes::Archive(data)));
    EXPECT_TRUE(log.contains("not attached")) << log.text();
    EXPECT_EQ(one->GetSelectedDevice(), 0);
    uint8_t applied[4096];
    uint8_t defaults[4096];
    const uint32_t n = one->SaveBindings(0, applied, sizeof applied);
    // The bindings left by the load were saved just above; they must be taken before this call,
    // which sets the keyboard's defaults to compare them with.
    one->SelectDevice(0, true);
    // Stops on a different length, as n is also the number of bytes compared next.
    ASSERT_EQ(one->SaveBindings(0, defaults, sizeof defaults), n);
    EXPECT_EQ(std::memcmp(applied, defaults, n), 0);
}

} // namespace

} // namespace saved_settings_test
