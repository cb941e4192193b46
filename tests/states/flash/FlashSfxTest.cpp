// The flash sound player on a loopback sound device: sample names by number, voice
// rotation, stopping, and category 0 lowered while flash sounds play.

#include "SoundTestSupport.h"
#include "states/flash/FlashSfx.h"

namespace flash_sfx_test {

using namespace soundtest;

namespace {

struct FlashSfxTest : SoundFixture {
    SampleArchive* WriteBank() {
        std::vector<Record> records;
        std::string raw;
        for (int i = 1; i <= 10; ++i) {
            char name[8];
            snprintf(name, sizeof(name), "%03d", i);
            Record r;
            r.name = name;
            r.offset = uint32_t(raw.size());
            const std::string pcm = Pcm(22050);  // one second: still busy while the test runs
            r.length = uint32_t(pcm.size());
            raw += pcm;
            records.push_back(r);
        }
        Write("movie_sfx", records, raw);
        return Load("movie_sfx");
    }
    void TearDown() override {
        g_FlashSoundVolume = 1.0f;
        Sound::SetCategoryVolume(0, 1.0f);
        SoundFixture::TearDown();
    }
};

TEST_F(FlashSfxTest, SamplesByNumberAndVoiceRotation) {
    SampleArchive* bank = WriteBank();
    ASSERT_EQ(bank->GetState(), SoundArchive::STATE_READY);
    FlashSfx sfx;
    EXPECT_FALSE(sfx.IsPlaying());
    sfx.Play(nullptr, 0, false);
    EXPECT_FALSE(sfx.HasPlayed());
    // Eight plays fill voices 1..7 then 0; the ninth takes over the eighth's voice.
    for (int n = 0; n < 8; ++n) {
        sfx.Play(bank, n, false);
    }
    EXPECT_TRUE(sfx.IsPlaying());
    EXPECT_EQ(sfx.GetNextVoice(), 0);
    EXPECT_EQ(sfx.GetVoiceSound(1), 0);
    EXPECT_EQ(sfx.GetVoiceSound(0), 7);
    sfx.Play(bank, 9, false);  // sample "010"
    EXPECT_EQ(sfx.GetNextVoice(), 0);
    EXPECT_EQ(sfx.GetVoiceSound(0), 9);
    EXPECT_EQ(sfx.GetVoiceSound(1), 0);
    // Stopping sound 0 frees its voice, which the next play takes.
    sfx.Stop(0);
    sfx.Play(bank, 4, true);
    EXPECT_EQ(sfx.GetNextVoice(), 1);
    sfx.StopAll();
    EXPECT_FALSE(sfx.IsPlaying());
}

TEST_F(FlashSfxTest, CategoryZeroIsLoweredWhilePlayingAndRestoredAfter) {
    SampleArchive* bank = WriteBank();
    g_FlashSoundVolume = 0.75f;
    FlashSfx sfx;
    sfx.SetBank(bank);
    sfx.BeginFrame();
    EXPECT_EQ(Sound::GetCategoryVolume(0), 1.0f);
    FlashSoundTarget& target = sfx;
    target.Play(2u, true);
    EXPECT_EQ(sfx.GetVoiceSound(1), 2);
    EXPECT_EQ(Sound::GetCategoryVolume(0), 0.75f);
    sfx.BeginFrame();  // still playing
    EXPECT_EQ(Sound::GetCategoryVolume(0), 0.75f);
    target.Stop(2u);
    sfx.BeginFrame();
    EXPECT_EQ(Sound::GetCategoryVolume(0), 1.0f);
}

}  // namespace

} // namespace flash_sfx_test
