// The demo sample archives of the game tree, read through its data-file index and
// packed data file as the game reads them.
#include "SoundTestSupport.h"

#include "core/FileList.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "sound/Sound3d.h"
#include "sound/SoundListener.h"
#include "sound/pc/Sound3dSlot.h"
#include "sound/pc/SoundSlot.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace demo_archives_test {

using namespace soundtest;

namespace {
// Without an assembled game tree the cases are skipped before the base SetUp runs. GoogleTest
// still calls TearDown after a skip, so TearDown looks at the device pointer and leaves at once
// when it is null.
struct DemoArchives : SoundFixture {
    void SetUp() override {
        const std::string index = std::string(GV_GAME_DATA_DIR) + "/cdfiles.dat";
        if (!std::filesystem::exists(index)) {
            GTEST_SKIP() << "the game tree has not been assembled";
        }
        SoundFixture::SetUp();
        // The demo's archives are larger than the fixture's 32 slots of 16 KB: the materials
        // alone hold every vehicle's and encounter's samples.
        T_ARCBANK::Release(&bank);
        // The new bank takes over the fixture's pointer, so LoadPacked streams into it. 64 slots
        // of 16384 bytes give 1 MB, twice the fixture's room.
        bank = T_ARCBANK::CreateSubBankKind3("test sounds");
        ASSERT_NE(bank, nullptr);
        bank->SetReleaseAtOnce(true);
        ASSERT_TRUE(bank->Allocate(64, 16384, 0));
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + index).c_str(), (std::string(GV_GAME_DATA_DIR) + "/").c_str()),
                  1);
    }
    void TearDown() override {
        if (device == nullptr) {
            return;
        }
        // The index and the archive file manager stay open until the fixture has been taken down,
        // then close in that order.
        SoundFixture::TearDown();
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    // Gives null when no archive could be started, otherwise one that is either ready or failed,
    // so callers check both. Each pass advances the archive by one update and then sleeps a
    // millisecond to let the reading thread work.
    SampleArchive* LoadPacked(const char* name) {
        SampleArchive* a = SoundArcBank_c::StreamArchive(bank, name, 0, -1);
        while (a && a->GetState() != SoundArchive::STATE_READY && a->GetState() != SoundArchive::STATE_FAILED) {  // until it settles, however busy the machine
            SampleArchive::UpdateAll(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return a;
    }
};
} // namespace

TEST_F(DemoArchives, FrontEndSoundsPlayAsPlainVoices) {
    SampleArchive* a = LoadPacked("frontEndSounds");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetState(), SoundArchive::STATE_READY);
    for (const char* name : {"cancel", "select", "rotate", "altselect", "error", "kerching"}) {
        const int i = a->FindSampleIndex(name, true);
        // A name that is not found gives a negative index, which must stop the test before it
        // reaches GetRecord.
        ASSERT_GE(i, 0) << name;
        EXPECT_TRUE(a->GetRecord(i)->usable) << name;
        EXPECT_GT(a->GetRecord(i)->length, 0u) << name;
    }
    Sound select;
    ASSERT_TRUE(select.SetSample(a, "select", true));
    ASSERT_TRUE(select.AcquireSlot());
    select.Play();
    Step();
    // The buffer holds two floats for each of the 2048 frames, so the peak below covers both
    // channels.
    std::vector<float> mix(2 * 2048);
    ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 2048));
    float peak = 0.0f;
    for (float v : mix) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.05f) << "it is heard";
}

TEST_F(DemoArchives, MaterialsArePositionalWithDistancesAndTheScrapeSkidAndSirensLoop) {
    SampleArchive* a = LoadPacked("materials");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetState(), SoundArchive::STATE_READY);
    int loops = 0;
    for (int i = 0; i < a->GetRecordCount(); ++i) {
        const SampleRecord* r = a->GetRecord(i);
        EXPECT_TRUE(r->usable) << r->name;
        EXPECT_GT(r->minDistance, 0) << r->name;
        EXPECT_GT(r->maxDistance, r->minDistance) << r->name;
        // The total checked below is 1 + 1 + 4 + 1 + 2 + 3 = 12. A looping sample added to or
        // taken from the archive changes it.
        loops += r->loop == 1 ? 1 : 0;
    }
    // An empty archive would pass through the loop above without a single check, so the count is
    // tested by itself.
    EXPECT_GE(a->GetRecordCount(), 2);
    EXPECT_EQ(loops, 12) << "the scrape, the tyre's skid, the four sirens, the helicopter's chop, the UFO's two hums "
                            "and the demo truck's three engine layers";
    SoundListener* listener = Sound::AllocListener();
    Sound3d metal;
    ASSERT_TRUE(metal.SetSample(a, "metal", true));
    ASSERT_TRUE(metal.AcquireSlot());
    metal.SetPosition(Vec3{0, 0, 10});
    metal.Play();
    Step();
    ASSERT_TRUE(metal.GetSlot()->IsLive());
    Sound::FreeListener(&listener);
}

} // namespace demo_archives_test
