// The speech queue and lip-sync, on banks whose PlayEntry only records what would
// play: limits, priorities and interruption, conversations, time-outs, intervals and
// the phoneme walk.
#include "SpeechBytes.h"
#include "StreamTestSupport.h"

#include "core/RandNum.h"
#include "shell/GameClock.h"

namespace speech_queue_test {

using namespace streamtest;
using namespace speechtest;

namespace {

// Adds to the stream fixture a tear-down for speech state and helpers that read the playing line
// or advance the queue by a span of time. Time passes for the queue only when a test calls
// UpdateQueue itself or through Run.
struct SpeechQueue : StreamFixture {
    void TearDown() override {
        // This has to come before the base tear-down, which shuts speech down, deletes the banks
        // and closes the device. The hook is installed through a free function, so it isn't tied
        // to the fixture's lifetime and has to be cleared here.
        speech::Stop(true);
        speech::SetEmotionPlayHook(nullptr);
        StreamFixture::TearDown();
    }
    // An empty string means that no line is playing, so tests compare with "" to check for
    // silence.
    static std::string Playing() {
        SpeechRecord r{};
        return speech::GetCurrent(&r) ? r.line->name : "";
    }
    // Seconds of queue updates in steps of 1/60 s.
    static void Run(float seconds) {
        // Adding 0.5 rounds to the nearest step instead of cutting off: 2.9 s gives 174 steps even
        // if the float product falls just below 174.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
            speech::UpdateQueue(kStep);
        }
    }
};

// Outlives a single test, so the test that reads it clears it first.
std::vector<std::string> g_Emotions;
// Ignores the emotion set it is given, so a test may pass a pointer that is not a real set. The
// suffix records that the flag was true.
bool RecordEmotion(CharacterEmotions*, const char* name, bool playing) {
    g_Emotions.push_back(std::string(name) + (playing ? " playing" : ""));
    return true;
}

} // namespace

// Checks the queue's capacity, then the other grounds for refusing a line. UpdateQueue is not
// called here, so accepted lines stay waiting and the counts show exactly what was taken.
TEST_F(SpeechQueue, NineteenWaitAndATwentiethLineIsRefused) {
    TestBank bank(HeaderBytes({LineBytes{"line"}}, {{0, 0, 0, 1}}, {}));
    for (int i = 0; i < 19; ++i) {
        EXPECT_TRUE(bank.QueueLine("line", nullptr, nullptr, 1.0f)) << i;
    }
    EXPECT_EQ(speech::GetFreeQueueSlots(), 0);
    EXPECT_FALSE(bank.QueueLine("line", nullptr, nullptr, 1.0f));
    EXPECT_EQ(speech::GetQueuedCount(), 19);
    EXPECT_TRUE(speech::IsBusy());
    speech::ClearQueue();
    EXPECT_FALSE(speech::IsBusy());
    // Missing lines, a probability not met, and a play limit reached are refused too.
    LineBytes limited{"limited"};
    // The count already stands at the limit, 2 of 2, so the line is refused when it is queued, not
    // later when its turn comes.
    limited.playLimit = 2;
    limited.playCount = 2;
    TestBank other(HeaderBytes({limited}, {{0, 0, 0, 1}}, {}));
    EXPECT_FALSE(bank.QueueLine("absent", nullptr, nullptr, 1.0f));
    // A probability of -1 is used for a sure refusal, as 1 is for a sure acceptance, so neither
    // check depends on the draw.
    EXPECT_FALSE(bank.QueueLine("line", nullptr, nullptr, -1.0f));
    EXPECT_FALSE(other.QueueLine("limited", nullptr, nullptr, 1.0f));
    EXPECT_EQ(speech::GetQueuedCount(), 0);
    EXPECT_TRUE(bank.QueueLine(nullptr, nullptr, nullptr, 1.0f)) << "null: the first line";
}

// A cut needs three things here: the playing line is interruptible, the new one may interrupt, and
// its priority is at least as high. "low" fails only on the last, with 4 against 5, while "cut"
// shows that 5 against 5 is enough.
TEST_F(SpeechQueue, AnInterruptingLineOfEqualPriorityCutsAnInterruptibleOneALowerOneWaits) {
    LineBytes a{"a"};
    a.priority = 5;
    a.interruptible = 1;
    LineBytes low{"low"};
    low.priority = 4;
    low.mayInterrupt = 1;
    LineBytes cut{"cut"};
    cut.priority = 5;
    cut.mayInterrupt = 1;
    TestBank bank(HeaderBytes({a, low, cut}, {{0, 0, 0, 1}}, {}));
    // The starting values differ from the rest pose of -1, -1 and 1, which the test expects after
    // the cut.
    LipSyncTarget mouth{nullptr, 0.3f, 4, 6};
    ASSERT_TRUE(bank.QueueLine("a", &mouth, nullptr, 1.0f));
    speech::UpdateQueue(kStep);
    EXPECT_EQ(Playing(), "a");
    ASSERT_TRUE(bank.QueueLine("low", nullptr, nullptr, 1.0f));
    speech::UpdateQueue(kStep);
    EXPECT_EQ(Playing(), "a") << "priority 4 does not cut priority 5";
    ASSERT_TRUE(bank.QueueLine("cut", nullptr, nullptr, 1.0f));
    // Record 0 is the playing line and waiting lines start at 1. "low" was queued earlier, so
    // finding "cut" here shows that priority outranks arrival.
    EXPECT_EQ(speech::GetRecord(1)->line, bank.FindLine("cut")) << "sorted ahead of the lower line";
    speech::UpdateQueue(kStep);
    EXPECT_EQ(Playing(), "cut");
    EXPECT_EQ(mouth.currentPhoneme, -1) << "the cut line's mouth is at rest";
    EXPECT_EQ(mouth.targetPhoneme, -1);
    EXPECT_EQ(mouth.blend, 1.0f);
    EXPECT_EQ(bank.played, (std::vector<std::string>{"a", "cut"}));
    // The line left is "low": it was passed over, not dropped, and the playing line is not
    // counted.
    EXPECT_EQ(speech::GetQueuedCount(), 1);
}

// QueueConversation takes the base name "talk" and queues the lines named with it plus _00A, _00B
// and _00C as linked parts. The test follows those links from queueing to the removal of the whole
// chain.
TEST_F(SpeechQueue, AConversationAlternatesItsSpeakersAndCuttingItsFirstPartDropsTheRest) {
    std::vector<LineBytes> lines;
    for (const char* name : {"talk_00A", "talk_00B", "talk_00C"}) {
        LineBytes l{name};
        l.priority = 3;
        lines.push_back(l);
    }
    TestBank bank(HeaderBytes(lines, {{0, 0, 0, 1}}, {}));
    LipSyncTarget x{};
    LipSyncTarget y{};
    // Set before queueing, because the parts take the speaker as they are queued; one call covers
    // the three of them.
    speech::SetPendingSpeaker(7);
    ASSERT_TRUE(bank.QueueConversation("talk", &x, &y, 1.0f));
    ASSERT_EQ(speech::GetQueuedCount(), 3);
    // The low bits hold the part number from 1. kMoreParts marks a part with another after it and
    // kContinuation one with another before it, so A has only the first, B has both and C only the
    // second.
    const uint32_t flags[] = {1 | speech::kMoreParts, 2 | speech::kContinuation | speech::kMoreParts,
                              3 | speech::kContinuation};
    LipSyncTarget* targets[] = {&x, &y, &x};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(speech::GetRecord(i + 1)->flags, flags[i]) << i;
        EXPECT_EQ(speech::GetRecord(i + 1)->target, targets[i]) << i;
        EXPECT_EQ(speech::GetRecord(i + 1)->speaker, 7) << i;
        EXPECT_EQ(speech::GetRecord(i + 1)->line, bank.GetLine(i));
    }
    EXPECT_EQ(speech::GetSpeakerPart(7), 1u) << "the first waiting part's number";
    speech::UpdateQueue(kStep);
    EXPECT_EQ(Playing(), "talk_00A");
    EXPECT_EQ(speech::GetSpeakerPart(7), 1u);
    // Speaker 8 has queued nothing, and 0 is the answer for that; it can't be mistaken for a part,
    // as parts count from 1.
    EXPECT_EQ(speech::GetSpeakerPart(8), 0u);
    speech::UpdateQueue(kStep);
    EXPECT_EQ(Playing(), "talk_00A") << "a later part never cuts the part before it";
    speech::Stop(false);
    EXPECT_EQ(Playing(), "");
    EXPECT_EQ(speech::GetQueuedCount(), 0) << "B and C went with A";

    // Too many parts for the free slots: nothing is queued.
    TestBank filler(HeaderBytes({LineBytes{"f"}}, {{0, 0, 0, 1}}, {}));
    // Of the 19 places 17 are taken, which leaves two for three parts. The count must stay at 17:
    // a conversation goes in whole or not at all, so A and B are not queued without C.
    for (int i = 0; i < 17; ++i) {
        filler.QueueLine("f", nullptr, nullptr, 1.0f);
    }
    EXPECT_FALSE(bank.QueueConversation("talk", &x, &y, 1.0f));
    EXPECT_EQ(speech::GetQueuedCount(), 17);
}

// Three limits run while one line blocks the queue: 3 s for the waiter, 5 s for the first part and
// 0 for the second. The checks fall at 2.9, 3.1 and 5.1 s, a tenth of a second clear of the
// limits, so rounding in the summed steps can't decide them.
TEST_F(SpeechQueue, ALineThatWaitsTooLongIsDroppedButAContinuationNeverTimesOutAlone) {
    LineBytes blocker{"blocker"};
    // The blocker must keep playing throughout, so that lines can leave the queue only by timing
    // out and not by being played.
    blocker.interruptible = 0;
    LineBytes waiter{"waiter"};
    waiter.maxWait = 3;
    LineBytes first{"pair_00A"};
    first.maxWait = 5;
    LineBytes second{"pair_00B"};
    // The shortest limit of the three, yet this part has to last exactly as long as the one it
    // continues.
    second.maxWait = 0;
    TestBank bank(HeaderBytes({blocker, waiter, first, second}, {{0, 0, 0, 1}}, {}));
    ASSERT_TRUE(bank.QueueLine("blocker", nullptr, nullptr, 1.0f));
    speech::UpdateQueue(kStep);
    ASSERT_EQ(Playing(), "blocker");
    ASSERT_TRUE(bank.QueueLine("waiter", nullptr, nullptr, 1.0f));
    ASSERT_TRUE(bank.QueueConversation("pair", nullptr, nullptr, 1.0f));
    ASSERT_EQ(speech::GetQueuedCount(), 3);
    Run(2.9f);
    EXPECT_EQ(speech::GetQueuedCount(), 3) << "the continuation with a wait of 0 stays";
    Run(0.2f);
    EXPECT_EQ(speech::FindQueued(&bank, bank.FindLine("waiter")), -1) << "dropped after three seconds";
    EXPECT_EQ(speech::GetQueuedCount(), 2);
    // Brings the wait to 5.1 s, past the first part's limit of 5.
    Run(2.0f);
    EXPECT_EQ(speech::GetQueuedCount(), 0) << "the first part timed out and took the continuation";
    EXPECT_EQ(Playing(), "blocker");
}

// The interval delays a repeat but doesn't refuse it: the second QueueLine succeeds and the line
// waits. It is held at 1.9 s after the first start and plays by 2.1 s.
TEST_F(SpeechQueue, ALinePlayedAgainWaitsForItsMinimumInterval) {
    LineBytes again{"again"};
    again.minInterval = 2;
    TestBank bank(HeaderBytes({again}, {{0, 0, 0, 1}}, {}));
    ASSERT_TRUE(bank.QueueLine("again", nullptr, nullptr, 1.0f));
    speech::UpdateQueue(kStep);
    EXPECT_EQ(Playing(), "again");
    // Entry 0 is the playing line. The bank only records plays, so no stream ends by itself and
    // the test has to remove the entry.
    speech::RemoveEntry(0, false); // it has finished
    ASSERT_TRUE(bank.QueueLine("again", nullptr, nullptr, 1.0f));
    Run(1.9f);
    EXPECT_EQ(Playing(), "") << "within two seconds of its last start";
    Run(0.2f);
    EXPECT_EQ(Playing(), "again");
    EXPECT_EQ(bank.played.size(), 2u);
}

// Speech draws must leave the seeds of RandNum as they were, or queueing a line would shift the
// random sequence that other code gets from it. The second half checks when the emotion hook is
// called.
TEST_F(SpeechQueue, SpeechDrawsUseTheirOwnSeedsAndTheEmotionHookHearsQueuedLines) {
    TestBank bank(HeaderBytes({LineBytes{"hello"}}, {{0, 0, 0, 1}}, {}));
    uint32_t a = 0;
    uint32_t b = 0;
    RandNum::GetSeeds(&a, &b);
    int queued = 0;
    for (int i = 0; i < 200; ++i) {
        queued += bank.QueueLine("hello", nullptr, nullptr, 0.5f) ? 1 : 0;
        // Emptying the queue on each pass keeps a full queue from refusing lines; otherwise the
        // count would stop at 19 and say nothing about the probability.
        speech::ClearQueue();
    }
    // At 0.5 about 100 of 200 are expected, with a standard deviation near 7, so limits of 60 and
    // 140 are more than five deviations away and chance won't fail the test.
    EXPECT_GT(queued, 60);
    EXPECT_LT(queued, 140);
    uint32_t a2 = 0;
    uint32_t b2 = 0;
    RandNum::GetSeeds(&a2, &b2);
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
    g_Emotions.clear();
    int emotions = 0;
    CharacterEmotions* set = reinterpret_cast<CharacterEmotions*>(&emotions);
    EXPECT_TRUE(bank.QueueLine("hello", nullptr, set, 1.0f)) << "no hook installed: nothing plays, the line queues";
    speech::SetEmotionPlayHook(RecordEmotion);
    EXPECT_TRUE(bank.QueueLine("hello", nullptr, set, 1.0f));
    EXPECT_TRUE(bank.QueueLine("hello", nullptr, nullptr, 1.0f));
    // Of the three queued lines only the second had both a hook installed and an emotion set, so
    // there is one entry.
    EXPECT_EQ(g_Emotions, (std::vector<std::string>{"hello playing"}));
}

// The blend is the share of the way from the current pair's time to the next one's. At 1150 the
// line is 150 ms in, between the pairs at 100 and 200, so it is (150 - 100) / 100 = 0.5 from
// phoneme 5 towards -1.
TEST_F(SpeechQueue, LipSyncWalksTheTakesTimeline) {
    // The take's counted pairs {3, 0 ms} and {5, 100 ms}, and the closing pair {-1, 200 ms}.
    LineBytes line{"say"};
    TestBank bank(HeaderBytes({line}, {{0, 2, 0, 1}}, {3, 0, 5, 100, -1, 200}));
    LipSyncTarget mouth{nullptr, 0.0f, 0, 0};
    ASSERT_TRUE(bank.QueueLine("say", &mouth, nullptr, 1.0f));
    speech::UpdateQueue(kStep);
    ASSERT_EQ(Playing(), "say");
    speech::UpdateLipSync();
    EXPECT_EQ(mouth.currentPhoneme, -1) << "at rest until the stream has started";
    speech::SetStartTime(1000);
    // The second case steps back in time from 1050 to 1000, so the place on the timeline must
    // follow from the clock and not from a cursor that only moves on. At 1200 the closing pair is
    // reached: the mouth rests and the start time becomes -1.
    struct {
        uint32_t now;
        int32_t current;
        int32_t target;
        float blend;
        int64_t start;
    } cases[] = {{1050, 3, 5, 0.5f, 1000}, {1000, 3, 5, 0.0f, 1000}, {1150, 5, -1, 0.5f, 1000},
                 {1199, 5, -1, 0.99f, 1000}, {1200, -1, -1, 1.0f, -1}};
    for (const auto& c : cases) {
        GameClock::SetTimeMs(c.now);
        speech::UpdateLipSync();
        EXPECT_EQ(mouth.currentPhoneme, c.current) << c.now;
        EXPECT_EQ(mouth.targetPhoneme, c.target) << c.now;
        EXPECT_NEAR(mouth.blend, c.blend, 1e-6f) << c.now;
        EXPECT_EQ(speech::GetStartTime(), c.start) << c.now;
        // Reaching the end clears the start time, so it is set again for whatever case follows.
        speech::SetStartTime(1000);
    }
    // A phoneme outside -1..10 is logged and taken as -1.
    TestBank bad(HeaderBytes({LineBytes{"bad"}}, {{0, 1, 0, 1}}, {12, 0, 4, 100}), "Bad");
    // Ends "say", so that the next update can start "bad" at once.
    speech::Stop(true);
    ASSERT_TRUE(bad.QueueLine("bad", &mouth, nullptr, 1.0f));
    speech::UpdateQueue(kStep);
    speech::SetStartTime(1000);
    GameClock::SetTimeMs(1050);
    LogCapture log;
    speech::UpdateLipSync();
    EXPECT_TRUE(log.contains("i = 0, curr phon = 12")) << log.text();
    EXPECT_TRUE(log.contains("bad CURRENT state"));
    EXPECT_EQ(mouth.currentPhoneme, -1);
    EXPECT_EQ(mouth.targetPhoneme, 4);
    // The clock is halfway between the pairs, where the first case above gave 0.5, but with the
    // current phoneme replaced by -1 the blend is 1.
    EXPECT_EQ(mouth.blend, 1.0f);
    // The game clock is shared by the tests, so it is put back to 0.
    GameClock::SetTimeMs(0);
}

// The deleted bank's lines are queued before and after the kept one, so removal has to deal with
// entries on both sides of a survivor. Left behind, they would point to a bank that no longer
// exists.
TEST_F(SpeechQueue, ADeletedBankTakesItsWaitingLinesWithIt) {
    TestBank keep(HeaderBytes({LineBytes{"keep"}}, {{0, 0, 0, 1}}, {}), "Keep");
    {
        TestBank gone(HeaderBytes({LineBytes{"gone"}}, {{0, 0, 0, 1}}, {}), "Gone");
        ASSERT_TRUE(gone.QueueLine("gone", nullptr, nullptr, 1.0f));
        ASSERT_TRUE(keep.QueueLine("keep", nullptr, nullptr, 1.0f));
        ASSERT_TRUE(gone.QueueLine("gone", nullptr, nullptr, 1.0f));
    }
    ASSERT_EQ(speech::GetQueuedCount(), 1);
    EXPECT_EQ(speech::GetRecord(1)->bank, &keep);
}

// An own volume belongs to the line's record, where -1 means that it has none and plays at the
// speech volume. So 2000 applies while "own" plays and 8000 returns for "plain", with no need to
// restore anything.
TEST_F(SpeechQueue, ALineGivenItsOwnVolumePlaysAtItWhileTheSpeechVolumeStays) {
    TestBank bank(HeaderBytes({LineBytes{"own"}, LineBytes{"plain"}}, {{0, 0, 0, 1}}, {}));
    speech::SetVolume(8000);
    speech::SetNextLineVolume(2000);
    ASSERT_TRUE(bank.QueueLine("own", nullptr, nullptr, 1.0f));
    ASSERT_TRUE(bank.QueueLine("plain", nullptr, nullptr, 1.0f));
    EXPECT_EQ(speech::GetRecord(1)->volume, 2000);
    EXPECT_EQ(speech::GetRecord(2)->volume, -1) << "only the next line takes it";
    speech::UpdateQueue(kStep);
    speech::UpdateQueue(kStep);
    ASSERT_EQ(Playing(), "own");
    EXPECT_EQ(speech::GetPlayingVolume(), 2000);
    EXPECT_EQ(speech::GetAppliedVolume(), 2000);
    EXPECT_EQ(speech::GetVolume(), 8000) << "the speech volume is not touched";
    // Once it has gone, the next line plays at the speech volume.
    speech::Stop(false);
    speech::UpdateQueue(kStep);
    speech::UpdateQueue(kStep);
    ASSERT_EQ(Playing(), "plain");
    EXPECT_EQ(speech::GetPlayingVolume(), 8000);
    EXPECT_EQ(speech::GetAppliedVolume(), 8000);
    // Out-of-range volumes are kept within 0..16383.
    speech::SetNextLineVolume(99999);
    ASSERT_TRUE(bank.QueueLine("own", nullptr, nullptr, 1.0f));
    // "plain" is still playing as entry 0, so the new line is record 1; its 99999 was cut to 16383
    // on the way in.
    EXPECT_EQ(speech::GetRecord(1)->volume, 16383);
    // Set back for later tests, as the fixture's set-up sets only the music volume itself.
    speech::SetVolume(speech::kMaxVolume);
}

// Two paths could still write to the mouth: the lip-sync update, which at 50 ms would give 3, 5
// and 0.5, and the stop, which would set the rest pose of -1, -1 and 1. The start values of 7, 8
// and 0.25 match neither, so finding them at the end rules out both.
TEST_F(SpeechQueue, AMouthThatIsForgottenIsWrittenNoMore) {
    LineBytes line{"say"};
    TestBank bank(HeaderBytes({line, LineBytes{"next"}}, {{0, 2, 0, 1}}, {3, 0, 5, 100, -1, 200}));
    LipSyncTarget mouth{nullptr, 0.25f, 7, 8};
    LipSyncTarget other{nullptr, 0.0f, 0, 0};
    ASSERT_TRUE(bank.QueueLine("say", &mouth, nullptr, 1.0f));
    speech::UpdateQueue(kStep);
    ASSERT_EQ(Playing(), "say");
    ASSERT_TRUE(bank.QueueLine("next", &mouth, nullptr, 1.0f));
    ASSERT_TRUE(bank.QueueLine("say", &other, nullptr, 1.0f));
    // Its speaker goes: neither the playing line nor the waiting one writes into it.
    speech::ForgetTarget(&mouth);
    // The waiting line itself stays queued and only loses its target, so a speaker that goes
    // doesn't silence its speech.
    EXPECT_EQ(speech::GetRecord(1)->target, nullptr);
    EXPECT_EQ(speech::GetRecord(2)->target, &other) << "another speaker's mouth is kept";
    speech::SetStartTime(1000);
    GameClock::SetTimeMs(1050);
    speech::UpdateLipSync();
    speech::Stop(true);
    EXPECT_EQ(mouth.currentPhoneme, 7);
    EXPECT_EQ(mouth.targetPhoneme, 8);
    EXPECT_EQ(mouth.blend, 0.25f);
    GameClock::SetTimeMs(0);
}

} // namespace speech_queue_test
