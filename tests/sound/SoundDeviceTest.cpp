// The sound device: settings from the hardware and the settings file, EAX opening
// and closing, the reverb presets, and the volume-to-attenuation curve.
#include "SoundTestSupport.h"

#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"
#include "shell/pc/PCSettings.h"
#include "sound/Sound3d.h"
#include "sound/pc/Sound3dSlot.h"

#include <vector>

namespace sound_device_test {

using namespace soundtest;

namespace {

// Packs the words as four bytes each, in the layout of the sound blob, so a vector can be written
// to a settings file or compared with what was saved.
std::string Words(const std::vector<int32_t>& words) {
    std::string s(4 * words.size(), '\0');
    for (size_t i = 0; i < words.size(); ++i) {
        Put32(s, 4 * i, static_cast<uint32_t>(words[i]));
    }
    return s;
}

// A settings file of version 10 whose only blob is the sound blob.
void WriteSettings(TempDir& docs, const std::string& soundBlob) {
    std::string file(8, '\0');
    Put32(file, 0, 10);
    Put32(file, 4, 2);
    // Three zero sizes come first, so the earlier blobs are empty and the sound blob follows them
    // with its own size in front.
    for (int i = 0; i < 3; ++i) {
        file += std::string(4, '\0');
    }
    std::string size(4, '\0');
    Put32(size, 0, static_cast<uint32_t>(soundBlob.size()));
    docs.write("Gravonne/GVHX.cfg", file + size + soundBlob);
}

// Returns a copy, so a test can change one word and pass the whole set to ApplySettings without
// writing into the device's own array.
std::vector<int32_t> Settings(const SoundDevice* d) {
    return std::vector<int32_t>(d->GetSettings(), d->GetSettings() + SoundDevice::kSettingCount);
}

// Opens no device itself, so each case can set the hardware count or a failure switch first. The
// documents folder is redirected to docs, which is where WriteSettings puts the file that
// LoadSettings reads.
struct DeviceOnly : ::testing::Test {
    void SetUp() override {
        CoInitialize(nullptr);
        DirectSoundUseLoopback(44100);
        SetDocumentsFolderOverride(docs.path().c_str());
        GamePaths::getInstance()->setUp();
    }
    void TearDown() override {
        // The device closes while the loopback and COM are still up. The overrides that follow are
        // global and would otherwise carry over into later tests.
        SoundDevice::GetInstance()->Close();
        PCSettings::GetInstance()->ClearSettings();
        SetDocumentsFolderOverride(nullptr);
        DirectSoundSetHardware3dBuffers(-1);
        DirectSoundDisableEfx(false);
        DirectSoundUseLoopback(0);
        CoUninitialize();
    }
    TempDir docs;
};

} // namespace

TEST_F(DeviceOnly, TheHardwareCountGivesTheDefaultLimitAndAlgorithm) {
    struct {
        // A count of 0 is taken as 8. The limit is rounded down, 12 to 8 and 40 to 32, and stops
        // at 64. The algorithm cannot be derived from the limit: 64 and 255 buffers both give a
        // limit of 64, but only the first selects 2.
        int hardware;
        int32_t counted, limit, algorithm;
    } cases[] = {{40, 40, 32, 0}, {64, 64, 64, 2}, {0, 8, 8, 0}, {255, 255, 64, 0}, {12, 12, 8, 0}};
    SoundDevice* d = SoundDevice::GetInstance();
    for (const auto& c : cases) {
        DirectSoundSetHardware3dBuffers(c.hardware);
        ASSERT_TRUE(d->Open(nullptr)) << c.hardware;
        EXPECT_EQ(d->GetHardware3dBuffers(), c.counted) << c.hardware;
        EXPECT_EQ(d->GetSetting(SoundDevice::SETTING_3D_LIMIT), c.limit) << c.hardware;
        EXPECT_EQ(d->GetSetting(SoundDevice::SETTING_3D_ALGORITHM), c.algorithm) << c.hardware;
        // The other defaults, with an empty settings file.
        EXPECT_EQ(std::vector<int32_t>(d->GetSettings(), d->GetSettings() + 8),
                  (std::vector<int32_t>{8192, 14745, 11468, 4, 0, 85, 100, 85}));
        // The count is set before each Open, so the device has to be closed between cases for the
        // next count to be taken up.
        d->Close();
        EXPECT_FALSE(d->IsCreated());
        EXPECT_EQ(Sound::GetEffectsVolume(), 0);
    }
}

TEST_F(DeviceOnly, TheSoundBlobReplacesTheDefaultsAndBadWordsTakeTheirs) {
    // With 64 buffers the defaults for the last two words are 64 and 2, which is what the short
    // blob and the bad words below fall back to.
    DirectSoundSetHardware3dBuffers(64);
    SoundDevice* d = SoundDevice::GetInstance();
    // A blob of two words replaces two settings and leaves eight defaults. A limit of 0 or 1000
    // and an algorithm of 3 or -1 are each replaced on their own, while the good words beside them
    // stay. An eleventh word is ignored.
    struct {
        std::string blob;
        std::vector<int32_t> expected;
        const char* log;
    } cases[] = {
        {Words({1, 2, 3, 9, 0, 5, 6, 7, 16, 1}), {1, 2, 3, 9, 0, 5, 6, 7, 16, 1}, nullptr},
        {Words({1, 2}), {1, 2, 11468, 4, 0, 85, 100, 85, 64, 2}, nullptr},
        {Words({1, 2, 3, 4, 0, 5, 6, 7, 0, 3}), {1, 2, 3, 4, 0, 5, 6, 7, 64, 2}, "setting 8"},
        {Words({1, 2, 3, 4, 0, 5, 6, 7, 1000, -1}), {1, 2, 3, 4, 0, 5, 6, 7, 64, 2}, "setting 9"},
        {Words({1, 2, 3, 4, 0, 5, 6, 7, 8, 0, 99}), {1, 2, 3, 4, 0, 5, 6, 7, 8, 0}, nullptr}, // 44 bytes
    };
    for (const auto& c : cases) {
        WriteSettings(docs, c.blob);
        ASSERT_TRUE(PCSettings::GetInstance()->LoadSettings());
        LogCapture log;
        ASSERT_TRUE(d->Open(nullptr));
        EXPECT_EQ(Settings(d), c.expected) << c.blob.size();
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        d->Close();
    }
    // Saving writes the ten words as the sound blob.
    ASSERT_TRUE(d->Open(nullptr));
    d->SaveSettings();
    // Clearing and loading again makes the check read the file and not the settings still in
    // memory.
    PCSettings::GetInstance()->ClearSettings();
    ASSERT_TRUE(PCSettings::GetInstance()->LoadSettings());
    uint8_t blob[40] = {};
    uint32_t size = 0;
    ASSERT_TRUE(PCSettings::GetInstance()->GetSoundData(blob, &size, sizeof(blob)));
    // The last case supplied 44 bytes. Only the device's ten words are saved, so the 99 is gone
    // and the size is 40.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blob), size), Words({1, 2, 3, 4, 0, 5, 6, 7, 8, 0}));
}

TEST_F(DeviceOnly, AFailedOpenLeavesNoDevice) {
    DirectSoundFailNextOpen(true);
    LogCapture log;
    SoundDevice* d = SoundDevice::GetInstance();
    EXPECT_FALSE(d->Open(nullptr));
    EXPECT_FALSE(d->IsCreated());
    EXPECT_TRUE(log.contains("DIRECT SOUND 9: FAILED TO CREATE SOUND BUFFER!!!"));
    // Close must also cope with a device that was never created. The failure switch covers one
    // open, so the next one succeeds.
    d->Close();
    EXPECT_TRUE(d->Open(nullptr)) << "a later open works";
}

TEST_F(DeviceOnly, EaxIsProbedAtCreationAndFollowsTheSwitch) {
    SoundDevice* d = SoundDevice::GetInstance();
    LogCapture log;
    ASSERT_TRUE(d->Open(nullptr));
    EXPECT_TRUE(d->IsEaxSupported());
    EXPECT_FALSE(d->IsEaxActive()) << "the switch is off by default";
    EXPECT_TRUE(log.contains("DIRECT SOUND 9: EAX 4.0 Closed"));
    DirectSoundReverbInfo reverb{};
    ASSERT_TRUE(DirectSoundGetReverbInfo(&reverb));
    EXPECT_FALSE(reverb.active);

    // Support and activity are separate: the probe at opening found EAX, but the setting decides
    // whether it runs. ApplySettings takes the full set of words, so the current ones are copied
    // and one is changed.
    std::vector<int32_t> words = Settings(d);
    words[SoundDevice::SETTING_EAX] = 1;
    d->ApplySettings(words.data());
    EXPECT_TRUE(d->IsEaxActive());
    EXPECT_TRUE(log.contains("DIRECT SOUND 9: EAX 4.0 Initialized"));
    ASSERT_TRUE(DirectSoundGetReverbInfo(&reverb));
    EXPECT_TRUE(reverb.active);

    // Environment 3: a large room with no diffusion.
    Sound::SetEnvironment(3);
    EXPECT_TRUE(log.contains("EAX : Environment Change 3"));
    ASSERT_TRUE(DirectSoundGetReverbInfo(&reverb));
    EXPECT_FLOAT_EQ(reverb.density, 1.0f);
    EXPECT_FLOAT_EQ(reverb.diffusion, 0.0f);
    // Levels are in hundredths of a decibel, so the linear gain is 10^(level / 2000): -1100 gives
    // about 0.282 and -3900 about 0.0112.
    EXPECT_NEAR(reverb.gain, std::pow(10.0f, -1100 / 2000.0f), 1e-5f);
    EXPECT_NEAR(reverb.gainHF, std::pow(10.0f, -3900 / 2000.0f), 1e-6f);
    EXPECT_FLOAT_EQ(reverb.decayTime, 2.13f);
    EXPECT_FLOAT_EQ(reverb.reflectionsDelay, 0.3f);
    EXPECT_FLOAT_EQ(reverb.hfReference, 4399.1f);
    EXPECT_EQ(reverb.decayHFLimit, 0);
    Sound::SetEnvironment(9); // ignored
    ASSERT_TRUE(DirectSoundGetReverbInfo(&reverb));
    // The decay time of environment 3 is still in place, which shows that the unknown number
    // changed nothing.
    EXPECT_FLOAT_EQ(reverb.decayTime, 2.13f);

    // Switching off restores the generic environment first, then closes.
    words[SoundDevice::SETTING_EAX] = 0;
    d->ApplySettings(words.data());
    EXPECT_FALSE(d->IsEaxActive());
    EXPECT_TRUE(d->IsEaxSupported());
    ASSERT_TRUE(DirectSoundGetReverbInfo(&reverb));
    EXPECT_FALSE(reverb.active);
    EXPECT_FLOAT_EQ(reverb.decayTime, 1.49f);
}

TEST_F(DeviceOnly, WithoutEfxEaxStaysOff) {
    DirectSoundDisableEfx(true);
    SoundDevice* d = SoundDevice::GetInstance();
    ASSERT_TRUE(d->Open(nullptr));
    EXPECT_FALSE(d->IsEaxSupported());
    std::vector<int32_t> words = Settings(d);
    words[SoundDevice::SETTING_EAX] = 1;
    d->ApplySettings(words.data());
    EXPECT_FALSE(d->IsEaxActive());
    // The setting keeps the value asked for even though EAX cannot run, so the setting alone does
    // not tell whether it is active.
    EXPECT_EQ(d->GetSetting(SoundDevice::SETTING_EAX), 1);
}

TEST(SoundVolume, TheCurveFromLevelToAttenuation) {
    // Each halving costs 600, so 0.0625, four halvings, gives -2400. Below that the curve falls
    // faster: 0.03125 gives -4200, midway between -2400 and the floor of -6000 at zero. NAN counts
    // as silence and infinity as full level.
    struct {
        float level;
        int32_t attenuation;
    } cases[] = {{0.5f, -600},   {0.03125f, -4200}, {1.5f, 0},    {-1.0f, -6000},    {0.0f, -6000},
                 {1.0f, 0},      {0.0625f, -2400},  {0.96875f, -27}, {NAN, -6000}, {INFINITY, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Sound::LevelToAttenuation(c.level), c.attenuation) << c.level;
    }
}

TEST(SoundVolume, VolumesThroughTheEffectsVolumeAndTheCategories) {
    // There is no fixture here, so the test starts the core itself and frees the voices at its
    // end.
    Sound::InitCore(1, 1);
    Sound::SetEffectsVolume(0);
    EXPECT_EQ(Sound::VolumeToAttenuation(16383, -2), 0) << "streams ignore the effects volume";
    Sound::SetEffectsVolume(8192);
    EXPECT_EQ(Sound::VolumeToAttenuation(16383, -2), 0);
    // 8192 / 16383 is slightly more than one half, so the result may differ a little from -600.
    // Category -1 follows the effects volume without a multiplier of its own.
    EXPECT_NEAR(Sound::VolumeToAttenuation(16383, -1), -600, 2);
    Sound::SetEffectsVolume(16383);
    Sound::SetCategoryVolume(3, 0.5f);
    // The category's multiplier counts once: 0.5 is -600, not -1200.
    EXPECT_EQ(Sound::VolumeToAttenuation(16383, 3), -600);
    EXPECT_EQ(Sound::VolumeToAttenuation(16383, 0), 0);
    EXPECT_EQ(Sound::VolumeToAttenuation(16383, 9), 0) << "past the last category: effects volume only";
    EXPECT_EQ(Sound::VolumeToAttenuation(0, 0), -6000);
    LogCapture log;
    Sound::SetEffectsVolume(70000);
    // Both ends are clamped: 70000 becomes the full 16383 and -5 becomes 0.
    EXPECT_EQ(Sound::GetEffectsVolume(), 16383);
    Sound::SetEffectsVolume(-5);
    EXPECT_EQ(Sound::GetEffectsVolume(), 0);
    EXPECT_TRUE(log.contains("clipped"));
    Sound::FreeVoices();
}

} // namespace sound_device_test
