// The content of a save: a career of the demo world, the volumes and the first
// controller's bindings go through a save and a load unchanged, in the order profile,
// volumes, controller record; a load fails, without applying the volumes or the
// bindings, when the record is bad, the data is cut short or holds more than the
// career.
#include "InputFixture.h"
#include "ProfileSaveLayout.h"
#include "SaveBytes.h"
#include "TradeTestSupport.h"

#include "frontend/ControllerConfigBackup.h"
#include "frontend/MusicTheme.h"
#include "gameplay/ingame/SerializeCareer.h"
#include "sound/Sound.h"
#include "sound/Speech.h"
#include "trading/world/HiddenObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace serialize_career_test {

namespace {

using savebytes::Bytes;

// Runs SerializeCareer in both directions over one demo world and compares what comes back. The
// fixture sets known values, Save turns them into archive bytes, ChangeEverything replaces them,
// and Load feeds bytes back. An old value afterwards therefore proves that the load wrote it, and
// a changed value proves that a failed load left it alone. The layout and damage tests work on the
// bare data, which savebytes::Archive packs again before a load.
constexpr int kButton = 9;
constexpr uint32_t kF5 = 0x3F;
constexpr uint32_t kF6 = 0x40;

class CareerSave : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(world.ReadDemo(), 0);
        g_HiddenObjects.Clear();
        // The theme holds a plain pointer to the record, and this fixture's record dies with the
        // test. The earlier pointer is kept so that TearDown can put it back.
        savedRecord = MusicTheme::Current().GetControllerConfig();
        MusicTheme::Current().SetControllerConfig(&record);
        Start();

        PlayerProfile& p = world.profile();
        p.StartCareer(800);
        p.SetName("TRUCKER1");
        p.GetCareer().m_Cash = 4321;
        SetVolumes(1000, 2000, 3000);
        Player(0)->SetBinding(kButton, 0, GUID_SysKeyboard, kF5, false);
        // The record takes the bindings as they stand at this moment, so the capture has to follow
        // SetBinding to hold kF5. The size check keeps the later blob comparisons from passing on
        // zero bytes.
        record.Capture();
        ASSERT_GT(record.size(0), 0u);
    }
    // EndRun comes first because a test may stop with a save still prepared, as the last one here
    // does on purpose.
    void TearDown() override {
        savebytes::EndRun();
        MusicTheme::Current().SetControllerConfig(savedRecord);
        MusicTheme::Current().Clear();
        InputTest::TearDown();
    }

    // The setters change the theme alone; Apply hands the values on to Sound and speech, which the
    // tests read back separately.
    static void SetVolumes(int32_t effects, int32_t music, int32_t speech) {
        MusicTheme& t = MusicTheme::Current();
        t.SetEffectsVolume(effects);
        t.SetMusicVolume(music);
        t.SetSpeechVolume(speech);
        t.Apply();
    }

    // On a save the career is written between Prepare and Process. The bytes are copied before
    // EndRun because GetBase points into the run's own buffer. The checks are EXPECT, since ASSERT
    // cannot be used in a function that returns a value.
    static Bytes Save() {
        EXPECT_EQ(GFS::Prepare(GFS::MODE_SAVE, 80000, 0.076f, false, nullptr), 1);
        EXPECT_TRUE(SerializeCareer());
        EXPECT_EQ(GFS::Process(false), 1);
        Bytes archive(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
        savebytes::EndRun();
        return archive;
    }

    // A false result must mean that SerializeCareer refused the content. An archive refused
    // earlier is reported as a failure of its own, so a test that expects false cannot pass for
    // that reason.
    static bool Load(const Bytes& archive) {
        if (!savebytes::BeginLoad(archive)) {
            ADD_FAILURE() << "the archive itself was refused";
            return false;
        }
        const bool ok = SerializeCareer();
        savebytes::EndRun();
        return ok;
    }

    // Another career, other volumes and another binding, also in the record.
    void ChangeEverything() {
        PlayerProfile& p = world.profile();
        p.NewProfile();
        p.GetCareer().m_Cash = 1;
        SetVolumes(16383, 16383, 16383);
        Player(0)->SetBinding(kButton, 0, GUID_SysKeyboard, kF6, false);
        // Capturing again puts kF6 in the record as well as in the live binding, so a good load
        // has to replace both.
        record.Capture();
    }

    TradeWorld world;
    ControllerConfigBackup record;
    ControllerConfigBackup* savedRecord = nullptr;
};

TEST_F(CareerSave, ALoadGivesBackTheProfileTheVolumesAndTheBindings) {
    const Bytes saved = Save();
    ChangeEverything();
    // From here on the old values can come only from the archive, as ChangeEverything has
    // overwritten them.
    ASSERT_TRUE(Load(saved));

    PlayerProfile& p = world.profile();
    EXPECT_STREQ(p.m_PlayerName, "TRUCKER1");
    EXPECT_EQ(p.GetCareer().m_Cash, 4321);
    EXPECT_EQ(p.GetCareer().m_Character, 29);
    EXPECT_FALSE(p.IsChanged());
    const MusicTheme& t = MusicTheme::Current();
    EXPECT_EQ(t.GetEffectsVolume(), 1000);
    EXPECT_EQ(t.GetMusicVolume(), 2000);
    EXPECT_EQ(t.GetSpeechVolume(), 3000);
    EXPECT_EQ(Sound::GetEffectsVolume(), 1000);
    EXPECT_EQ(speech::GetVolume(), 3000);
    // This reads the controller's live binding and not the record, so it shows that the loaded
    // record was also applied.
    EXPECT_EQ(Player(0)->GetBinding(kButton, 0).code, kF5);
    // Saving again gives the same bytes: nothing was lost on the way.
    EXPECT_EQ(Save(), saved);
}

TEST_F(CareerSave, TheVolumesAndTheRecordFollowTheProfile) {
    const Bytes data = savebytes::Data(Save());
    const auto items = profilelayout::Items(0);
    // The profile ends where its last item ends. After it come 12 bytes of volumes, 8 bytes for
    // the record count and blob size, the blob itself, and 32 bytes of cameras: 4 for the count
    // and 7 times 4 for the words.
    const size_t profileEnd = static_cast<size_t>(items.back().offset + items.back().size);
    const uint32_t blob = record.size(0);
    // The speed cameras close it: the count 7 and a zero word for each.
    ASSERT_EQ(data.size(), profileEnd + 12 + 8 + blob + 32);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 11), "PROFILEDATA");
    EXPECT_EQ(savebytes::GetU32(data, profileEnd), 1000u);
    EXPECT_EQ(savebytes::GetU32(data, profileEnd + 4), 2000u);
    EXPECT_EQ(savebytes::GetU32(data, profileEnd + 8), 3000u);
    EXPECT_EQ(savebytes::GetU32(data, profileEnd + 12), 1u);
    EXPECT_EQ(savebytes::GetU32(data, profileEnd + 16), blob);
    EXPECT_EQ(std::memcmp(&data[profileEnd + 20], record.block(0), blob), 0);
    EXPECT_EQ(savebytes::GetU32(data, profileEnd + 20 + blob), 7u);
    for (size_t at = profileEnd + 24 + blob; at < data.size(); at += 4) EXPECT_EQ(savebytes::GetU32(data, at), 0u);
}

TEST_F(CareerSave, ASaveThatEndsBeforeTheSpeedCamerasStillLoads) {
    const Bytes data = savebytes::Data(Save());
    ChangeEverything();
    // Dropping exactly 32 bytes removes the camera count along with its seven words, so the data
    // ends cleanly behind the blob.
    const Bytes older(data.begin(), data.end() - 32);
    EXPECT_TRUE(Load(savebytes::Archive(older)));
    EXPECT_EQ(MusicTheme::Current().GetEffectsVolume(), 1000);
    // A cut inside the cameras' items is a damaged save.
    LogCapture log;
    // Four bytes less leaves the count at 7 with six words behind it, and reading the seventh runs
    // past the end.
    const Bytes cut(data.begin(), data.end() - 4);
    EXPECT_FALSE(Load(savebytes::Archive(cut)));
    EXPECT_TRUE(log.contains("Read past the end")) << log.text();
}

TEST_F(CareerSave, ABadSaveFailsAndAppliesNeitherVolumesNorBindings) {
    const Bytes data = savebytes::Data(Save());
    // Counted back from the end, this is the record count word, and the blob size follows 4 bytes
    // later. It has to be worked out before ChangeEverything, whose capture may change the
    // record's size.
    const size_t countAt = data.size() - 32 - 8 - record.size(0);
    ChangeEverything();
    const uint32_t defaultSize = record.size(0);
    const Bytes defaultBlob(record.block(0), record.block(0) + defaultSize);

    Bytes threeEntries = data;
    savebytes::SetU32(threeEntries, countAt, 3);
    Bytes oversize = data;
    savebytes::SetU32(oversize, countAt + 4, 4097);
    // 33 bytes are the 32 of the cameras and the last byte of the blob. A cut of 32 would be
    // accepted as a save without cameras.
    Bytes cutShort(data.begin(), data.end() - 33);
    Bytes longer = data;
    longer.push_back(0);
    const struct {
        const char* name;
        Bytes data;
        const char* log;
    } cases[] = {
        {"a count of 3", threeEntries, "3 entries"},
        {"a size of 4097", oversize, "4097 bytes"},
        {"the blob cut short", cutShort, "Read past the end"},
        {"a byte after the career", longer, "the career took"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(Load(savebytes::Archive(c.data)));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        // The volumes stand before the record in the data, so a load that applied them while
        // reading would show 1000 here.
        EXPECT_EQ(MusicTheme::Current().GetEffectsVolume(), 16383);
        EXPECT_EQ(Sound::GetEffectsVolume(), 16383);
        EXPECT_EQ(speech::GetVolume(), 16383);
        EXPECT_EQ(Player(0)->GetBinding(kButton, 0).code, kF6);
        // The sizes must match before memcmp, which reads defaultSize bytes from both blocks.
        ASSERT_EQ(record.size(0), defaultSize);
        EXPECT_EQ(std::memcmp(record.block(0), defaultBlob.data(), defaultSize), 0);
    }
}

TEST_F(CareerSave, NothingHappensWithoutARunOrAProfile) {
    LogCapture log;
    EXPECT_FALSE(SerializeCareer());
    EXPECT_TRUE(log.contains("no save or load is active")) << log.text();
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 80000, 0.076f, false, nullptr), 1);
    // The run is active now, so the missing profile is the only reason left to fail. A profile is
    // created again at the end so that the teardown does not run without one.
    PlayerProfile::Destroy();
    EXPECT_FALSE(SerializeCareer());
    EXPECT_TRUE(log.contains("no player profile")) << log.text();
    EXPECT_NE(PlayerProfile::Create(), nullptr);
}

} // namespace

} // namespace serialize_career_test
