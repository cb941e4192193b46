// The delayed sound cue on a loopback sound device: its delay, playing once when the
// delay runs out, and staying silent (but played) when no voice can be had.

#include "SoundTestSupport.h"
#include "frontend/DelayedSoundCue.h"
#include "sound/pc/SoundSlot.h"
#include "states/StateServices.h"

#include <memory>

namespace delayed_sound_cue_test {

using namespace soundtest;

namespace {

struct Cue : SoundFixture {
    void SetUp() override {
        SoundFixture::SetUp();
        States::SetStepTimeSource(&stepTime);
        Record quiet;
        quiet.name = "pop";
        quiet.priority = 50;
        quiet.length = 4410;
        Record loud = quiet;
        loud.name = "siren";
        loud.priority = 200;
        loud.loop = 1;
        loud.offset = 4410;
        Write("cues", {quiet, loud}, Pcm(4410));
        archive = Load("cues");
        ASSERT_NE(archive, nullptr);
        ASSERT_EQ(archive->GetState(), SoundArchive::STATE_READY);
    }
    void TearDown() override {
        SampleArchive::Release(&archive);
        States::SetStepTimeSource(nullptr);
        SoundFixture::TearDown();
    }
    float stepTime = kStep;
    SampleArchive* archive = nullptr;
};

TEST_F(Cue, StartsSilentAtFullVolumeAndKeepsOnlyDelaysOfZeroOrMore) {
    DelayedSoundCue cue;
    EXPECT_FALSE(cue.HasPlayed());
    EXPECT_EQ(cue.GetDelay(), 0.0f);
    EXPECT_EQ(cue.GetVolume(), 16383);
    const std::pair<float, float> delays[] = {{0.5f, 0.5f}, {-0.25f, 0.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {2.3f, 2.3f}};
    for (const auto& [set, kept] : delays) {
        cue.SetDelay(set);
        EXPECT_EQ(cue.GetDelay(), kept) << set;
    }
    // A sample is bound only with both a bank and a name, and only when the bank has it.
    cue.SetSample(nullptr, "pop");
    EXPECT_FALSE(cue.HasSample());
    cue.SetSample(archive, nullptr);
    EXPECT_FALSE(cue.HasSample());
    cue.SetSample(archive, "nosuchsample");
    EXPECT_FALSE(cue.HasSample());
    cue.SetSample(archive, "pop");
    EXPECT_TRUE(cue.HasSample());
}

TEST_F(Cue, PlaysOnceInTheStepItsDelayRunsOutAndStopLetsGoOfTheSample) {
    DelayedSoundCue cue;
    cue.SetSample(archive, "pop");
    cue.SetDelay(0.5f);
    stepTime = 0.125f; // exact in binary: the delay reaches 0 in the fourth step
    int playedIn = 0;
    for (int step = 1; step <= 12 && playedIn == 0; ++step) {
        cue.Update();
        if (cue.HasPlayed()) playedIn = step;
    }
    EXPECT_EQ(playedIn, 4);
    stepTime = kStep;
    ASSERT_NE(cue.GetSound().GetSlot(), nullptr) << "it holds a voice";
    EXPECT_EQ(cue.GetSound().GetSlot()->GetVolume(), 16383);
    Step();
    Render(441);
    SoundSlot* voice = cue.GetSound().GetSlot();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(voice->GetBuffer(), nullptr);
    EXPECT_TRUE(Info(voice->GetBuffer()).playing);

    // Once the sound is over it is not played again, however long the cue runs.
    for (int i = 0; i < 30; ++i) {
        Render(735);
        Step();
    }
    EXPECT_EQ(cue.GetSound().GetSlot(), nullptr) << "the voice went when the sample ended";
    for (int i = 0; i < 30; ++i) cue.Update();
    EXPECT_EQ(cue.GetSound().GetSlot(), nullptr);

    cue.Stop();
    EXPECT_FALSE(cue.HasSample());
}

TEST_F(Cue, WithNoVoiceFreeItCountsAsPlayedAndStaysSilent) {
    // Every voice busy with a more important sound.
    std::vector<std::unique_ptr<Sound>> sirens;
    for (int i = 0; i < SoundSlot::GetCount(); ++i) {
        sirens.push_back(std::make_unique<Sound>());
        ASSERT_TRUE(sirens.back()->SetSample(archive, "siren", true));
        ASSERT_TRUE(sirens.back()->AcquireSlot()) << i;
        sirens.back()->Play();
    }
    DelayedSoundCue cue;
    cue.SetSample(archive, "pop");
    cue.Update();
    EXPECT_TRUE(cue.HasPlayed());
    EXPECT_EQ(cue.GetSound().GetSlot(), nullptr);
    // A voice freed later does not bring it back.
    sirens.clear();
    Step();
    cue.Update();
    EXPECT_EQ(cue.GetSound().GetSlot(), nullptr);
}

} // namespace

} // namespace delayed_sound_cue_test
