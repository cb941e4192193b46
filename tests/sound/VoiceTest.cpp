// The voice pools through the handles and Sound::Update, checked at the OpenAL
// sources: gains from the curve, loop time-outs, stealing, the 3D buffer limit,
// distances, muting, categories, restarts, pausing and stopping.
#include "SoundTestSupport.h"

#include "sound/Sound3d.h"
#include "sound/SoundListener.h"
#include "sound/pc/Sound3dSlot.h"
#include "sound/pc/SoundSlot.h"
#include "sound/pc/VoicePool.h"

#include <memory>

namespace voice_test {

using namespace soundtest;

namespace {

struct Voices : SoundFixture {
    explicit Voices(int hardware3d = -1) : SoundFixture(hardware3d) {}
    void SetUp() override {
        SoundFixture::SetUp();
        Write("fx",
              {Record{"beep", 50, 0, 0, 22050, 0, 4000, 1, 100},     // 0.09 s one-shot
               Record{"hum", 50, 1, 0, 22050, 4000, 8000, 1, 100},   // a loop
               Record{"keep", 50, 0, 0, 22050, 0, 44100, 1, 100},    // 1 s, Play does not rewind
               Record{"again", 50, 0, 1, 22050, 0, 44100, 1, 100},   // 1 s, Play rewinds
               Record{"low", 40, 1, 0, 22050, 4000, 8000, 1, 100},
               Record{"high", 60, 1, 0, 22050, 4000, 8000, 1, 100}},
              Pcm(22050));
        archive = Load("fx");
        ASSERT_NE(archive, nullptr);
        ASSERT_EQ(archive->GetState(), SoundArchive::STATE_READY);
        listener = Sound::AllocListener();
        ASSERT_EQ(listener, Sound::GetListener(0));
    }
    void TearDown() override {
        Sound::FreeListener(&listener);
        SoundFixture::TearDown();
    }
    static IDirectSoundBuffer8* Buffer(const Sound& s) { return s.GetSlot() ? s.GetSlot()->GetBuffer() : nullptr; }
    static IDirectSoundBuffer8* Buffer(const Sound3d& s) {
        return s.GetSlot() ? s.GetSlot()->GetBuffers().buffer : nullptr;
    }
    // A 3D handle bound, given a voice at `position` and played.
    bool Start3d(Sound3d& s, const char* sample, const Vec3& position) {
        if (!s.GetSample() && !s.SetSample(archive, sample, true)) {
            return false;
        }
        if (!s.AcquireSlot()) {
            return false;
        }
        s.SetPosition(position);
        s.Play();
        return true;
    }

    SampleArchive* archive = nullptr;
    SoundListener* listener = nullptr;
};

// A device with 8 hardware 3D buffers: the 3D buffer limit is 8.
struct Limit8 : Voices {
    Limit8() : Voices(8) {}
};

} // namespace

TEST(VoiceSort, CocktailPassesAsTheModesAsk) {
    // Ints stand for voices; a pair swaps when the front one is larger.
    struct {
        std::vector<int> in;
        int mode;
        std::vector<int> out;
    } cases[] = {
        {{3, 1, 2}, 1, {1, 2, 3}},    // one forward pass carries the 3 to the back
        {{2, 3, 1}, 1, {2, 1, 3}},    // and only one pass
        {{2, 3, 1}, 2, {1, 2, 3}},    // one backward pass carries the 1 to the front
        {{3, 2, 1}, 5, {1, 2, 3}},    // forward, repeated until settled
        {{4, 3, 2, 1}, 6, {1, 3, 4, 2}}, // backward repeats narrow from the top: the 4 stays short
        {{3, 1, 1}, 6, {1, 3, 1}},
        {{1}, 7, {1}},
    };
    for (auto& c : cases) {
        std::vector<int> values = c.in;
        std::vector<int*> pointers;
        for (int& v : values) {
            pointers.push_back(&v);
        }
        CocktailSortVoices(pointers.data(), static_cast<int>(pointers.size()), c.mode,
                           [](const int& a, const int& b) { return a > b; });
        std::vector<int> got;
        for (int* p : pointers) {
            got.push_back(*p);
        }
        EXPECT_EQ(got, c.out) << "mode " << c.mode;
    }
}

TEST_F(Voices, APlainVoicePlaysAtTheCurvesGainUntilItsSampleEnds) {
    Sound s;
    ASSERT_TRUE(s.SetSample(archive, "beep", true));
    ASSERT_TRUE(s.AcquireSlot());
    EXPECT_EQ(SoundSlot::GetSorted(15), s.GetSlot()) << "a bound voice moves to the back";
    ASSERT_NE(Buffer(s), nullptr);
    s.SetVolume(8192);
    s.SetPitch(2.0f);
    s.Play();
    Step();
    DirectSoundSourceInfo info = Info(Buffer(s));
    EXPECT_TRUE(info.playing);
    EXPECT_TRUE(info.relative);
    EXPECT_FALSE(info.looping);
    // Effects volume 16383 x volume 8192 / 16383^2 is level 0.50003: -599 on the curve.
    EXPECT_NEAR(info.gain, Gain(-599), 1e-5f);
    EXPECT_NEAR(info.pitch, 2.0f, 1e-6f);
    EXPECT_EQ(s.GetSlot()->GetIndex(), 15);
    Render(4000); // the 2000 frames at twice the rate, and more
    Step();
    EXPECT_EQ(s.GetSlot(), nullptr) << "the ended one-shot gave its voice back";
    EXPECT_EQ(SoundSlot::GetSorted(0)->GetHandle(), nullptr);
}

TEST_F(Voices, ALoopPlayedOnceSoundsForTheLoopTimeOut) {
    Sound s;
    ASSERT_TRUE(s.SetSample(archive, "hum", true));
    ASSERT_TRUE(s.AcquireSlot());
    s.Play();
    Step();
    ASSERT_NE(Buffer(s), nullptr);
    EXPECT_TRUE(Info(Buffer(s)).looping);
    Step();
    EXPECT_NE(s.GetSlot(), nullptr) << "0.04 s not yet over";
    Step();
    EXPECT_EQ(s.GetSlot(), nullptr) << "three steps of 1/60 s pass 0.04 s";
    // Played every step it goes on.
    ASSERT_TRUE(s.AcquireSlot());
    for (int i = 0; i < 20; ++i) {
        s.Play();
        Step();
    }
    ASSERT_NE(s.GetSlot(), nullptr);
    EXPECT_TRUE(Info(Buffer(s)).playing);
    // A voice acquired and never played goes at the next update.
    Sound idle;
    ASSERT_TRUE(idle.SetSample(archive, "keep", true));
    ASSERT_TRUE(idle.AcquireSlot());
    Step();
    EXPECT_EQ(idle.GetSlot(), nullptr);
}

TEST_F(Voices, TheFrontVoiceIsTakenUnlessItIsMoreImportant) {
    std::vector<std::unique_ptr<Sound>> hums;
    for (int i = 0; i < 16; ++i) {
        hums.push_back(std::make_unique<Sound>());
        ASSERT_TRUE(hums.back()->SetSample(archive, "hum", true));
        ASSERT_TRUE(hums.back()->AcquireSlot());
        hums.back()->Play();
    }
    Step();
    Sound low, high;
    ASSERT_TRUE(low.SetSample(archive, "low", true));
    ASSERT_TRUE(high.SetSample(archive, "high", true));
    EXPECT_FALSE(low.AcquireSlot()) << "every voice plays something more important";
    ASSERT_TRUE(high.AcquireSlot());
    int held = 0;
    for (auto& h : hums) {
        held += h->GetSlot() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(held, 15);
    // Raising a priority sorts the voice toward the back; lowering it toward the front.
    high.SetPriority(200);
    EXPECT_EQ(SoundSlot::GetSorted(15), high.GetSlot());
    high.SetPriority(1);
    EXPECT_EQ(SoundSlot::GetSorted(0), high.GetSlot());
}

TEST_F(Voices, PlayRewindsAPlayingVoiceOnlyWithTheRestartFlag) {
    Sound keep, again;
    ASSERT_TRUE(keep.SetSample(archive, "keep", true));
    ASSERT_TRUE(again.SetSample(archive, "again", true));
    for (Sound* s : {&keep, &again}) {
        ASSERT_TRUE(s->AcquireSlot());
        s->Play();
    }
    Step();
    Render(8820); // 0.2 s: 4410 frames of the 22050 Hz samples
    EXPECT_NEAR(Info(Buffer(keep)).byteOffset, 8820, 64);
    keep.Play();
    again.Play();
    Step();
    EXPECT_NEAR(Info(Buffer(keep)).byteOffset, 8820, 64) << "carries on";
    EXPECT_LT(Info(Buffer(again)).byteOffset, 64) << "starts again";
}

TEST_F(Voices, VolumesAreClampedAsWholeIntegers) {
    Sound s;
    Sound3d t;
    ASSERT_TRUE(s.SetSample(archive, "hum", true));
    ASSERT_TRUE(t.SetSample(archive, "hum", true));
    ASSERT_TRUE(s.AcquireSlot());
    ASSERT_TRUE(t.AcquireSlot());
    LogCapture log;
    s.SetVolume(70000); // not 70000 & 0xFFFF = 4464
    EXPECT_EQ(s.GetSlot()->GetVolume(), 16383);
    EXPECT_TRUE(log.contains("WARNING volume clipped at maximum for sample hum"));
    s.SetVolume(-70000);
    EXPECT_EQ(s.GetSlot()->GetVolume(), 0);
    EXPECT_TRUE(log.contains("WARNING volume clipped at minimum for sample hum"));
    t.SetVolume(65537);
    EXPECT_EQ(t.GetSlot()->GetVolume(), 16383);
    t.SetVolume(4000);
    EXPECT_EQ(t.GetSlot()->GetVolume(), 4000);
}

TEST_F(Limit8, TheNinthOfEqualPriorityWaitsAndAMoreImportantOneTakesABuffer) {
    EXPECT_EQ(device->GetSetting(SoundDevice::SETTING_3D_LIMIT), 8);
    Sound3d hums[9];
    for (Sound3d& h : hums) {
        ASSERT_TRUE(Start3d(h, "hum", Vec3{0, 0, 10}));
    }
    Step();
    EXPECT_EQ(Sound3dSlot::GetLiveBufferCount(), 8);
    EXPECT_EQ(DirectSoundLiveSources(), 8);
    int waiting = 0;
    for (Sound3d& h : hums) {
        ASSERT_NE(h.GetSlot(), nullptr);
        if (!h.GetSlot()->IsLive()) {
            ++waiting;
            EXPECT_TRUE(h.GetSlot()->IsStartRequested()) << "it keeps its start request";
        }
    }
    EXPECT_EQ(waiting, 1);
    Sound3d high;
    ASSERT_TRUE(Start3d(high, "high", Vec3{0, 0, 10}));
    for (Sound3d& h : hums) {
        h.Play();
    }
    Step();
    EXPECT_EQ(Sound3dSlot::GetLiveBufferCount(), 8);
    ASSERT_TRUE(high.GetSlot()->IsLive());
    EXPECT_TRUE(Info(Buffer(high)).playing);
}

TEST_F(Voices, APositionalVoiceStartsOnlyWithinItsMaximumDistance) {
    Sound3d s;
    ASSERT_TRUE(Start3d(s, "beep", Vec3{150, 0, 0}));
    EXPECT_FLOAT_EQ(s.GetSlot()->GetDistance(), 150.0f) << "measured from the listener in use";
    Step();
    EXPECT_FALSE(s.GetSlot()->IsLive());
    EXPECT_TRUE(s.GetSlot()->IsStartRequested());
    // Bound without a forward sort, the voice stood at the front; the sorts at the end
    // of each update bring it within the update's reach over a few steps.
    listener->SetPosition(Vec3{60, 0, 0});
    for (int i = 0; i < 16 && !s.GetSlot()->IsLive(); ++i) {
        Step();
    }
    ASSERT_TRUE(s.GetSlot()->IsLive());
    EXPECT_FLOAT_EQ(s.GetSlot()->GetDistance(), 90.0f);
    DirectSoundSourceInfo info = Info(Buffer(s));
    EXPECT_TRUE(info.playing);
    // World x is negated for DirectSound, whose z is OpenAL's -z.
    EXPECT_EQ(info.position[0], -150.0f);
    EXPECT_EQ(info.referenceDistance, 1.0f);
    EXPECT_EQ(info.maxDistance, 100.0f);
    DirectSoundListenerInfo l{};
    ASSERT_TRUE(DirectSoundGetListenerInfo(&l));
    EXPECT_EQ(l.position[0], -60.0f);
    EXPECT_EQ(l.at[2], -1.0f);
    EXPECT_FALSE(l.deferring) << "Sound::Update commits once at its end";
    s.SetPosition(Vec3{1, 2, 3});
    s.SetVelocity(Vec3{4, 5, NAN});
    Step();
    info = Info(Buffer(s));
    EXPECT_EQ(info.position[0], -1.0f);
    EXPECT_EQ(info.position[1], 2.0f);
    EXPECT_EQ(info.position[2], -3.0f);
    EXPECT_EQ(info.velocity[0], 0.0f) << "a velocity that is not finite is zero";
    // The one-shot ends: its buffer goes and the voice is free.
    Render(44100);
    Step();
    EXPECT_EQ(s.GetSlot(), nullptr);
    EXPECT_EQ(Sound3dSlot::GetLiveBufferCount(), 0);
}

TEST_F(Voices, ASkippedPlayingVoiceIsMutedAndKeepsFollowing) {
    Sound3d s;
    ASSERT_TRUE(Start3d(s, "hum", Vec3{0, 0, 10}));
    Step();
    ASSERT_TRUE(Info(Buffer(s)).playing);
    EXPECT_NEAR(Info(Buffer(s)).gain, 1.0f, 1e-6f);
    // Volume 0: silent at the buffer, not left at its old volume.
    s.SetVolume(0);
    s.SetPosition(Vec3{0, 0, 20});
    s.Play();
    Step();
    EXPECT_TRUE(s.GetSlot()->IsMuted());
    EXPECT_EQ(Info(Buffer(s)).gain, 0.0f);
    EXPECT_EQ(Info(Buffer(s)).position[2], -20.0f) << "still following its position";
    s.SetVolume(16383);
    s.Play();
    Step();
    EXPECT_FALSE(s.GetSlot()->IsMuted());
    EXPECT_NEAR(Info(Buffer(s)).gain, 1.0f, 1e-6f);
    // Beyond the maximum distance the same.
    listener->SetPosition(Vec3{0, 0, 200});
    s.Play();
    Step();
    EXPECT_EQ(Info(Buffer(s)).gain, 0.0f);
    s.SetPosition(Vec3{0, 0, 30});
    s.Play();
    Step();
    EXPECT_EQ(Info(Buffer(s)).position[2], -30.0f);
    listener->SetPosition(Vec3{0, 0, 0});
    s.Play();
    Step();
    EXPECT_NEAR(Info(Buffer(s)).gain, 1.0f, 1e-6f);
}

TEST_F(Voices, ACategoryScalesAPositionalVoiceOnce) {
    Sound3d s;
    ASSERT_TRUE(Start3d(s, "hum", Vec3{0, 0, 10}));
    s.SetCategory(3);
    Sound::SetCategoryVolume(3, 0.5f);
    s.SetVolume(16000);
    Step();
    // 16383 x 0.5 x 16000 / 16383^2 = 0.48831: -621 on the curve (twice scaled, 0.24416
    // would give -1223).
    EXPECT_NEAR(Info(Buffer(s)).gain, Gain(-621), 1e-5f);
    // A change of the category reaches the playing voice at the next update.
    Sound::SetCategoryVolume(3, 1.0f);
    s.SetVolume(16383);
    s.Play();
    Step();
    EXPECT_NEAR(Info(Buffer(s)).gain, 1.0f, 1e-6f);
    LogCapture log;
    s.SetCategory(8);
    EXPECT_TRUE(log.contains("INVALID CATAGORY 8"));
    EXPECT_EQ(s.GetCategory(), 3);
}

TEST_F(Voices, APositionalLoopStopsAfterItsTimeOutThenGoes) {
    Sound3d s;
    ASSERT_TRUE(Start3d(s, "hum", Vec3{0, 0, 10}));
    Step();
    Step();
    ASSERT_TRUE(Info(Buffer(s)).playing);
    Step();
    ASSERT_NE(s.GetSlot(), nullptr) << "first the buffer stops";
    EXPECT_FALSE(Info(Buffer(s)).playing);
    Step();
    EXPECT_EQ(s.GetSlot(), nullptr) << "then the voice goes";
    EXPECT_EQ(Sound3dSlot::GetLiveBufferCount(), 0);
}

TEST_F(Voices, EaxFeedsTheReverbFromPositionalVoicesWhileOpen) {
    std::vector<int32_t> words(device->GetSettings(), device->GetSettings() + SoundDevice::kSettingCount);
    words[SoundDevice::SETTING_EAX] = 1;
    device->ApplySettings(words.data());
    ASSERT_TRUE(device->IsEaxActive());
    Sound3d s;
    ASSERT_TRUE(Start3d(s, "hum", Vec3{0, 0, 10}));
    Step();
    ASSERT_TRUE(s.GetSlot()->IsLive());
    EXPECT_NE(s.GetSlot()->GetBuffers().properties, nullptr);
    EXPECT_TRUE(Info(Buffer(s)).eaxSend);
    words[SoundDevice::SETTING_EAX] = 0;
    device->ApplySettings(words.data());
    EXPECT_EQ(s.GetSlot(), nullptr) << "switching EAX off stops the positional voices";
    Sound3d t;
    ASSERT_TRUE(Start3d(t, "hum", Vec3{0, 0, 10}));
    Step();
    EXPECT_FALSE(Info(Buffer(t)).eaxSend);
}

TEST_F(Voices, PausingHoldsTheVoicesWhileArchivesGoOnAndStopAllFreesEveryVoice) {
    Sound s;
    Sound3d t;
    ASSERT_TRUE(s.SetSample(archive, "hum", true));
    ASSERT_TRUE(s.AcquireSlot());
    s.Play();
    ASSERT_TRUE(Start3d(t, "hum", Vec3{0, 0, 10}));
    Step();
    device->SetPauseToggleRequest(true);
    Step();
    EXPECT_TRUE(device->IsPaused());
    EXPECT_FALSE(Info(Buffer(s)).playing);
    EXPECT_FALSE(Info(Buffer(t)).playing);
    // Another archive, released while paused, still goes.
    Write("other", {Record{"x", 50, 0, 0, 22050, 0, 4}}, Pcm(2));
    SampleArchive* other = Load("other");
    SampleArchive::Release(&other);
    Step(10); // no Play: paused voices do not time out
    EXPECT_FALSE(SampleArchive::Exists("other"));
    ASSERT_NE(s.GetSlot(), nullptr);
    ASSERT_NE(t.GetSlot(), nullptr);
    device->SetPauseToggleRequest(true);
    Step();
    EXPECT_FALSE(device->IsPaused());
    EXPECT_TRUE(Info(Buffer(s)).playing);
    EXPECT_TRUE(Info(Buffer(t)).playing);

    Sound::StopAllVoices();
    EXPECT_EQ(s.GetSlot(), nullptr);
    EXPECT_EQ(t.GetSlot(), nullptr);
    EXPECT_EQ(Sound3dSlot::GetLiveBufferCount(), 0);
    EXPECT_EQ(DirectSoundLiveSources(), 0);
    Sound::ResumeAllVoices(); // nothing: owners play their sounds again
    EXPECT_EQ(s.GetSlot(), nullptr);
}

} // namespace voice_test
