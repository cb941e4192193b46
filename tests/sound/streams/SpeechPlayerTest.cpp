// The speech player with real banks from the speech-bank writer: a queued line's take
// streams from memory through the loopback device, its start time drives lip-sync,
// and its end (or a take that cannot play) takes the line out of the queue.
#include "SpeechBankWriter.h"
#include "StreamTestSupport.h"

#include "shell/GameClock.h"

#include <cstdio>

namespace speech_player_test {

using namespace streamtest;

namespace {

// Names are copied into strings, so the list does not depend on a line staying in memory.
std::vector<std::pair<SpeechBank*, std::string>> g_Finished;
void RecordFinished(SpeechBank* bank, SpeechLine* line) { g_Finished.emplace_back(bank, line ? line->name : ""); }

struct SpeechPlayer : StreamFixture {
    SpeechBank* bank = nullptr;

    void SetUp() override {
        StreamFixture::SetUp();
        g_Finished.clear();
        speech::s_LineFinished = RecordFinished;
        GameClock::SetTimeMs(0);
    }
    void TearDown() override {
        // The bank is released while the fixture it was loaded under is still set up.
        SpeechBank::Release(&bank);
        GameClock::SetTimeMs(0);
        StreamFixture::TearDown();
    }
    // Builds both files from a manifest and updates until the bank is loaded. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void LoadBank(const std::string& name, const std::string& manifest) {
        speechbank::Bank parsed;
        std::string error;
        ASSERT_TRUE(speechbank::ParseManifest(manifest, &parsed, &error)) << error;
        std::vector<uint8_t> header;
        std::vector<uint8_t> streams;
        ASSERT_TRUE(speechbank::Build(parsed, &header, &streams, &error)) << error;
        Write(name + ".hdr", std::string(header.begin(), header.end()));
        Write(name + ".spd", std::string(streams.begin(), streams.end()));
        bank = SpeechBank::Reference(name.c_str());
        for (int i = 0; i < 10 && !bank->IsLoaded(); ++i) {
            SpeechBank::UpdateAll(kStep);
        }
        ASSERT_TRUE(bank->IsLoaded());
    }
    static SoundStream* Stream() { return SpeechStream::GetInstance()->GetStream(); }
    // Steps until the take's stream exists (the line starts, the player carries out
    // the stop and then the start that it posted), then until it plays.
    void StartLine() {
        // The stream does not exist until a start has been carried out, so a null pointer is
        // expected for the first steps.
        for (int i = 0; i < 5 && Stream() == nullptr; ++i) {
            Step();
        }
        ASSERT_NE(Stream(), nullptr);
        BeginPlay(*Stream());
    }
    void PlayToTheEnd() {
        // Bounded, so a take that never ends fails the check below instead of hanging.
        for (int i = 0; i < 40 && Stream()->GetState() == SoundStream::STATE_PLAY; ++i) {
            PlaySegment(*Stream());
        }
        ASSERT_EQ(Stream()->GetState(), SoundStream::STATE_FINISHED);
    }
    static std::string Playing() {
        SpeechRecord r{};
        return speech::GetCurrent(&r) ? r.line->name : "";
    }
};

} // namespace

TEST_F(SpeechPlayer, AQueuedLineStreamsItsTakeAndFinishesWithTheCallback) {
    LoadBank("Talk", "line hello priority=5\n"
                     "take seconds=0.6 syllables=2 seed=4 phonemes=2@100,-1@300,7@350,-1@550\n");
    // The phonemes start at 9, a value the take does not use, so the results below must come from
    // its timeline.
    LipSyncTarget mouth{nullptr, 0.0f, 9, 9};
    ASSERT_TRUE(bank->QueueLine("hello", &mouth, nullptr, 1.0f));
    // The clock moves after queueing and before the start, which tells the start time apart from
    // the time of the request.
    GameClock::SetTimeMs(5000);
    StartLine();
    EXPECT_EQ(Playing(), "hello");
    EXPECT_TRUE(SpeechStream::GetInstance()->IsBusy());
    EXPECT_STREQ(SpeechStream::GetInstance()->GetFileName(), "Talk.spd");
    EXPECT_EQ(Stream()->GetSegmentBytes(), 14700u);
    Step();
    EXPECT_EQ(speech::GetStartTime(), 5000) << "the game time when the stream started";
    // 200 ms into the take lies between 2@100 and -1@300, so the blend is (200 - 100) / (300 -
    // 100) = 0.5.
    GameClock::SetTimeMs(5000 + 200);
    Step();
    EXPECT_EQ(mouth.currentPhoneme, 2);
    EXPECT_EQ(mouth.targetPhoneme, -1);
    EXPECT_NEAR(mouth.blend, 0.5f, 1e-6f);
    // The speech volume reaches the playing take on the next update.
    speech::SetVolume(4000);
    Step();
    EXPECT_NEAR(Info(Stream()->GetBuffer()).gain,
                std::pow(10.0f, Sound::VolumeToAttenuation(4000, -2) / 2000.0f), 1e-5f);
    PlayToTheEnd();
    // The stream has finished, but the line leaves the queue and the callback runs only in the
    // next Step.
    EXPECT_TRUE(g_Finished.empty());
    Step();
    ASSERT_EQ(g_Finished.size(), 1u);
    EXPECT_EQ(g_Finished[0].first, bank);
    EXPECT_EQ(g_Finished[0].second, "hello");
    EXPECT_EQ(Playing(), "");
    EXPECT_FALSE(speech::IsBusy());
    EXPECT_EQ(bank->FindLine("hello")->playCount, 1);
}

TEST_F(SpeechPlayer, APausedLineKeepsItsPlaceAndCarriesOnWhenResumed) {
    LoadBank("Talk", "line long\ntake seconds=1.5 syllables=4 seed=2\n");
    ASSERT_TRUE(bank->QueueLine("long", nullptr, nullptr, 1.0f));
    StartLine();
    // One segment is played first, so the pause falls in the middle of the take.
    PlaySegment(*Stream());
    speech::Suspend();
    Step(2);
    EXPECT_TRUE(speech::IsPaused());
    EXPECT_FALSE(Stream()->IsStarted());
    EXPECT_TRUE(Info(Stream()->GetBuffer()).paused);
    // More steps show that a stream that has merely stopped for a pause is not taken for one that
    // has ended.
    Step(10);
    EXPECT_EQ(Playing(), "long") << "the paused line is still the one playing";
    EXPECT_TRUE(speech::IsLineActive());
    EXPECT_TRUE(g_Finished.empty());
    EXPECT_TRUE(speech::Resume());
    Step(2);
    EXPECT_FALSE(speech::IsPaused());
    // The stream is waited for again, because PlayToTheEnd expects it to be in its playing state.
    BeginPlay(*Stream());
    PlayToTheEnd();
    Step();
    ASSERT_EQ(g_Finished.size(), 1u);
    EXPECT_EQ(g_Finished[0].second, "long");
    EXPECT_FALSE(speech::IsBusy());
}

TEST_F(SpeechPlayer, ATakeThatCannotPlayCutsItsConversation) {
    LoadBank("Talk", "line chat_00A\ntake seconds=0.3 seed=1\n"
                     "line chat_00B\ntake seconds=0.3 seed=2\n");
    // Every take's bytes damaged: none is Vorbis any more.
    FILE* f = fopen("Talk.spd", "r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    const std::string junk(static_cast<size_t>(size), 'j');
    fwrite(junk.data(), 1, junk.size(), f);
    fclose(f);
    ASSERT_TRUE(bank->QueueConversation("chat", nullptr, nullptr, 1.0f));
    ASSERT_EQ(speech::GetQueuedCount(), 2);
    // StartLine is not used here, since it also waits for playback that this stream never reaches.
    for (int i = 0; i < 5 && Stream() == nullptr; ++i) {
        Step();
    }
    ASSERT_NE(Stream(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Stream()->GetState() == SoundStream::STATE_FINISHED; }));
    Step();
    EXPECT_EQ(Playing(), "");
    EXPECT_EQ(speech::GetQueuedCount(), 0) << "part B went with the part that could not play";
    // The callback runs for the part that was started; part B is dropped without one and without a
    // play being counted.
    ASSERT_EQ(g_Finished.size(), 1u);
    EXPECT_EQ(g_Finished[0].second, "chat_00A");
    EXPECT_EQ(bank->FindLine("chat_00B")->playCount, 0);
}

} // namespace speech_player_test
