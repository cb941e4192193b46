// The replay recorder: run-length pairs, the 8-bit analog coding, the buffer's end,
// playback, the land-block visits and their counter, and the saved form (sizes and
// indices checked on loading).

#include "Headless.h"
#include "core/GFS.h"
#include "core/RandNum.h"
#include "vehicle/ReplayManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace replay_test {

namespace {

// Drives the one static ReplayManager that the tests share, so each test starts from a fresh
// 4096-byte, four-block recorder. Values go in through channels, which write into one common byte
// stream, and come out of the same calls once Play has been called. Playback therefore has to
// repeat the calls in the order they were recorded. Land-block visits are kept apart from that
// stream and are stored per block. Save and Load carry the whole recorder through a GFS memory
// block, so a test can change single bytes before loading.
struct Replay : testing::Test {
    void SetUp() override {
        ReplayManager::Initialise(4096, 4);
        ReplayManager::ResetVisits();
    }
    void TearDown() override {
        // The channels are members of the fixture and become listed when coded, so they leave the
        // list before they are destroyed.
        a.Unlink();
        b.Unlink();
        // One test has already released the recorder itself, so this also has to work a second
        // time.
        ReplayManager::Release();
    }
    // The bytes written after the seeds.
    static std::vector<int> Pairs() {
        const uint8_t* buffer = ReplayManager::GetBuffer();
        // The two 32-bit seeds fill the first 8 bytes. The position must be at least 8 here, so
        // call this only after StartRecording; without a recording the position is -1.
        return std::vector<int>(buffer + 8, buffer + ReplayManager::GetPosition());
    }
    ReplayChannel a, b;
};

TEST_F(Replay, AHeldValueWritesPairsOfUpTo256StepsAndPlaysBackEveryStep) {
    RandNum::SetSeeds(11, 22);
    ReplayManager::StartRecording();
    for (int i = 0; i < 300; ++i) {
        // Set again on each pass because CodeAnalog overwrites it with the coded value.
        float v = 0.5f;
        ReplayManager::CodeAnalog(&a, &v);
    }
    ReplayManager::End();
    // Each pair is a value and its number of repeats after the first step: 0.5 x 255 is cut to
    // 127, 255 repeats cover 256 steps, and 43 repeats cover the other 44.
    EXPECT_EQ(Pairs(), (std::vector<int>{127, 255, 127, 43}));
    // Different seeds, so that getting 11 and 22 back can only come from the recording.
    RandNum::SetSeeds(1, 2);
    ReplayManager::Play();
    uint32_t s1 = 0, s2 = 0;
    RandNum::GetSeeds(&s1, &s2);
    EXPECT_EQ(s1, 11u) << "the recording's seeds come back";
    EXPECT_EQ(s2, 22u);
    for (int i = 0; i < 300; ++i) {
        // An input unlike the recorded one shows that playback replaces it.
        float v = 0.9f;
        ReplayManager::CodeAnalog(&a, &v);
        ASSERT_EQ(v, 0.49803924560546875f) << i;
    }
    // Past the end of the data playback ends and the caller's value stays (coded in
    // eight bits: 229 / 255).
    float v = 0.9f;
    ReplayManager::CodeAnalog(&a, &v);
    EXPECT_EQ(v, 229.0f * 0.003921568859368563f);
    EXPECT_EQ(ReplayManager::s_Mode, ReplayManager::ENDED);
}

TEST_F(Replay, AnalogValuesAreCodedInEightBitsInEveryModeButOff) {
    struct Case {
        float in, out;
    } cases[] = {{0.5f, 0.49803924560546875f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-1.0f, 0.003921568859368563f}};
    float untouched = 0.73f;
    ReplayManager::CodeAnalog(&a, &untouched);
    EXPECT_EQ(untouched, 0.73f) << "off: the value is left alone";
    EXPECT_FALSE(a.IsListed());
    ReplayManager::StartRecording();
    // Coding multiplies by 255 and drops the fraction. -1.0 is not clamped: -255 wraps to 1 in a
    // byte and comes back as 1 / 255.
    for (const Case& c : cases) {
        float v = c.in;
        ReplayManager::CodeAnalog(&a, &v);
        EXPECT_EQ(v, c.out) << c.in;
    }
    EXPECT_TRUE(a.IsListed());
    ReplayManager::End();
    float ended = 0.5f;
    ReplayManager::CodeAnalog(&a, &ended);
    EXPECT_EQ(ended, 0.49803924560546875f);
}

TEST_F(Replay, ChannelsInterleaveTheirPairsAndFlagsThatChangeWriteAPairEachStep) {
    ReplayManager::StartRecording();
    for (int step = 0; step < 3; ++step) {
        float held = 0.2f;
        bool flag = step % 2 == 0;
        ReplayManager::CodeAnalog(&a, &held);
        ReplayManager::CodeBool(&b, &flag);
    }
    // A's pair, B's pair, B's pair, B's pair; A's repeat counts its two later steps.
    EXPECT_EQ(Pairs(), (std::vector<int>{51, 2, 1, 0, 0, 0, 1, 0}));
    ReplayManager::End();
    ReplayManager::Play();
    // Each channel uses up its own run before taking the next pair: A reads once and B three
    // times, in the order they were written.
    for (int step = 0; step < 3; ++step) {
        float held = 0.0f;
        bool flag = false;
        ReplayManager::CodeAnalog(&a, &held);
        ReplayManager::CodeBool(&b, &flag);
        EXPECT_EQ(held, 51.0f * 0.003921568859368563f);
        EXPECT_EQ(flag, step % 2 == 0) << step;
    }
}

TEST_F(Replay, ASixteenByteBufferHoldsTheSeedsAndTwoPairs) {
    ReplayManager::Initialise(16, 1);
    ReplayManager::StartRecording();
    for (int i = 0; i < 3; ++i) {
        // Neighbouring values differ by one code, so no call can extend a run and each needs a new
        // pair.
        float v = static_cast<float>(i) / 255.0f;
        ReplayManager::CodeAnalog(&a, &v);
    }
    EXPECT_EQ(ReplayManager::s_Mode, ReplayManager::ENDED);
    // 8 bytes of seeds and two pairs of 2 make 12. The third value ends the recording without
    // moving the position.
    EXPECT_EQ(ReplayManager::GetPosition(), 12);
    // A recorder without a buffer stays off.
    ReplayManager::Initialise(0, 1);
    LogCapture log;
    ReplayManager::StartRecording();
    EXPECT_EQ(ReplayManager::s_Mode, ReplayManager::OFF);
    EXPECT_TRUE(log.contains("no buffer to record into"));
}

TEST_F(Replay, TheVisitCounterMovesUpToTheOldestOpenVisit) {
    int32_t n = 0;
    ReplayManager::BeginVisit(3, &n, nullptr);
    ReplayManager::BeginVisit(3, &n, nullptr);
    // Cancelling takes the number that BeginVisit handed out as well as the block.
    ReplayManager::CancelVisit(3, n);
    // Block 3 holds visit 2, blocks 1 and 2 visits 3 and 5 (block 0's 4 is cancelled).
    ReplayManager::BeginVisit(3, &n, nullptr);
    EXPECT_EQ(n, 2);
    ReplayManager::BeginVisit(1, &n, nullptr);
    ReplayManager::BeginVisit(0, &n, nullptr);
    ReplayManager::BeginVisit(2, &n, nullptr);
    EXPECT_EQ(n, 5);
    // The number is written out because n has since been overwritten with block 2's 5.
    ReplayManager::CancelVisit(0, 4);
    EXPECT_EQ(ReplayManager::GetVisitCounter(), 2) << "stays at the oldest open visit";
    ReplayManager::EndVisit(3, 1.0f, 0);
    EXPECT_EQ(ReplayManager::GetVisitCounter(), 3);
    ReplayManager::EndVisit(1, 1.0f, 0);
    // Skips 4, which was cancelled, and lands on block 2's visit.
    EXPECT_EQ(ReplayManager::GetVisitCounter(), 5);
    ReplayManager::EndVisit(2, 1.0f, 0);
    EXPECT_EQ(ReplayManager::GetVisitCounter(), 6) << "no open block: one step only";
}

TEST_F(Replay, VisitsAreStoredWhileRecordingAndGivenBackWhilePlayingUpToThirty) {
    ReplayManager::StartRecording();
    for (int i = 0; i < 32; ++i) {
        // A new capture on each pass, so a warning from an earlier visit is not counted again.
        LogCapture log;
        EXPECT_EQ(ReplayManager::BeginVisit(2, nullptr, nullptr), 0.0f);
        EXPECT_EQ(log.contains("THIS REPLAY WILL NOT WORK DUE TO TOO MANY VISITS"), i >= 30) << i;
        ReplayManager::EndVisit(2, 0.5f * static_cast<float>(i), 100 + i);
    }
    EXPECT_EQ(ReplayManager::GetVisit(2)->index, 30) << "the index stops at 30";
    ReplayManager::End();
    ReplayManager::Play();
    // Playback starts again at the first visit, and BeginVisit alone moves to the next one; no
    // EndVisit is needed.
    for (int i = 0; i < 30; ++i) {
        int32_t value = 0;
        EXPECT_EQ(ReplayManager::BeginVisit(2, nullptr, &value), 0.5f * static_cast<float>(i));
        EXPECT_EQ(value, 100 + i);
    }
    LogCapture log;
    // The 31st visit has no stored entry: 6666.0 marks the failure and playback ends.
    EXPECT_EQ(ReplayManager::BeginVisit(2, nullptr, nullptr), 6666.0f);
    EXPECT_TRUE(log.contains("THERE WAS A REPLAY ERROR DUE TO TOO MANY VISITS"));
    EXPECT_EQ(ReplayManager::s_Mode, ReplayManager::ENDED);
    // Many more visits never carry the index outside its table.
    for (int i = 0; i < 300; ++i) ReplayManager::BeginVisit(2, nullptr, nullptr);
    EXPECT_EQ(ReplayManager::GetVisit(2)->index, 30);
    // Uninitialised, the visit calls answer 0.0 and the counter -1.
    ReplayManager::Release();
    EXPECT_EQ(ReplayManager::BeginVisit(2, nullptr, nullptr), 0.0f);
    EXPECT_EQ(ReplayManager::GetVisitCounter(), -1);
}

// Saves the recorder into bytes, or loads it from them.
std::vector<uint8_t> Save() {
    EXPECT_EQ(GFS::Prepare(GFS::MODE_SAVE, 1 << 16, 1.0f, false, nullptr), 1);
    EXPECT_TRUE(ReplayManager::Serialise());
    // When saving, Process follows Serialise; when loading, it comes first. The bytes are copied
    // out before Destroy gives up the block.
    EXPECT_EQ(GFS::Process(false), 1);
    std::vector<uint8_t> bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    GFS::Destroy();
    return bytes;
}

bool Load(const std::vector<uint8_t>& bytes) {
    // The block is made exactly as large as the saved bytes, which the copy below relies on.
    EXPECT_EQ(GFS::Prepare(GFS::MODE_LOAD, static_cast<int32_t>(bytes.size()), 1.0f, false, nullptr), 1);
    memcpy(GFS::GetBase(), bytes.data(), bytes.size());
    EXPECT_EQ(GFS::Process(true), 1);
    const bool ok = ReplayManager::Serialise();
    // Serialise may have closed the block already, so it is destroyed only while still active.
    if (GFS::IsActive()) GFS::Destroy();
    return ok;
}

TEST_F(Replay, ASavedRecordingLoadsIntoARecorderOfItsSizesOnly) {
    ReplayManager::StartRecording();
    for (int i = 0; i < 5; ++i) {
        // Five different values give five pairs, so the saved position is 8 + 5 x 2 = 18.
        float v = static_cast<float>(i) / 255.0f;
        ReplayManager::CodeAnalog(&a, &v);
        ReplayManager::BeginVisit(1, nullptr, nullptr);
        ReplayManager::EndVisit(1, static_cast<float>(i), i);
    }
    ReplayManager::End();
    const std::vector<uint8_t> saved = Save();
    // A fresh recorder of the same sizes takes it and plays it back.
    ReplayManager::Initialise(4096, 4);
    ASSERT_TRUE(Load(saved));
    ReplayManager::Play();
    for (int i = 0; i < 5; ++i) {
        float v = 0.0f;
        ReplayManager::CodeAnalog(&a, &v);
        EXPECT_EQ(v, static_cast<float>(i) * 0.003921568859368563f);
        // Starts at a value no visit stored, so a missing write would show.
        int32_t value = -1;
        EXPECT_EQ(ReplayManager::BeginVisit(1, nullptr, &value), static_cast<float>(i));
        EXPECT_EQ(value, i);
    }
    // Other sizes, a position outside the buffer and a visit index outside its table are
    // refused: the recorder keeps its own data and stays off.
    struct Case {
        uint32_t size;
        int32_t blocks;
        int patchAt; // -1: none
        uint8_t patch;
        const char* logged;
    } cases[] = {
        {2048, 4, -1, 0, "is not loaded"},
        {4096, 3, -1, 0, "is not loaded"},
        {4096, 4, 20 + 8 + 3, 0x7F, "damaged"},                            // position's top byte
        {4096, 4, 20 + 8 + 4 + 4096 + 1 + 4 + 244 + 240, 31, "damaged"}, // block 1's visit index
    };
    for (const Case& c : cases) {
        // Starting afresh drops what an earlier case or the playback above left, so the position
        // is -1 before each load.
        ReplayManager::Initialise(c.size, c.blocks);
        std::vector<uint8_t> bytes = saved;
        // Byte 31 set to 0x7F turns position 18 into 0x7F000012, far beyond 4096. Byte 4617 lies
        // after block 0's 244 bytes and block 1's 30 visits of 8 bytes; 31 there is one more than
        // the index can reach while recording.
        if (c.patchAt >= 0) bytes[static_cast<size_t>(c.patchAt)] = c.patch;
        LogCapture log;
        EXPECT_FALSE(Load(bytes)) << c.logged;
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_EQ(ReplayManager::s_Mode, ReplayManager::OFF);
        EXPECT_EQ(ReplayManager::GetPosition(), -1) << "nothing was taken";
    }
}

} // namespace

} // namespace replay_test
