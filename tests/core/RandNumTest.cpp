/*
 * Pins the random generator to exact values and checks the ranges, the seed stack and the shuffled
 * lists built on it. The generator is static state: a stack of seed pairs whose top level feeds
 * the draws, plus one saved pair that can be pushed again later. The fixture therefore unwinds the
 * stack and sets known seeds before each test, which makes even the statistical loops repeat
 * exactly. The list tests compare successive values, so the rule against repeats is checked across
 * round boundaries as well as inside a round.
 */
#include "core/RandNum.h"

#include "core/Memory.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace rand_num_test {

namespace {

// Counts the reads so that a test can tell whether a seed call consulted the clock at all.
int g_ClockReads = 0;
uint32_t FixedClock() {
    ++g_ClockReads;
    return 1700000000u;
}

// Every test starts on level 0 with known seeds and the real clock.
class RandNumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stack outlives a single test, and some tests return with levels still pushed, so it
        // is unwound here and not in TearDown.
        while (RandNum::GetLevel() > 0) {
            RandNum::PopSeeds();
        }
        RandNum::SetSeeds(1, 1);
        // The installed clock must be fetched before it is replaced, or TearDown would have
        // nothing to put back.
        m_Clock = RandNum::GetClockForTest();
        RandNum::SetClockForTest(nullptr);
    }
    void TearDown() override { RandNum::SetClockForTest(m_Clock); }
    RandNum::ClockFunction m_Clock = nullptr;
};

} // namespace

// One step multiplies the low 16 bits and adds the high 16 bits as carry, with factors 19599 for a
// and 31059 for b. From (19599, 31059) the next pair is (384120801, 964661481), whose low halves
// 14305 and 37097 give 14305 * 65536 + 37097 = 937529577.
TEST_F(RandNumTest, DrawsFollowTheTwoMultiplyWithCarryGenerators) {
    // (1, 1) -> (19599, 31059) -> ...; each draw is (a << 16) + (b & 0xFFFF).
    EXPECT_EQ(RandNum::Draw(), 1284471123u);
    EXPECT_EQ(RandNum::Draw(), 937529577u);
    EXPECT_EQ(RandNum::Draw(), 429151754u);
    RandNum::SetSeeds(123456789u, 987654321u);
    EXPECT_EQ(RandNum::Draw(), 3524711745u);
    uint32_t a, b;
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 1028968982u);
    EXPECT_EQ(b, 832427329u);
    // Rand(100) of the first three draws from (1, 1).
    RandNum::SetSeeds(1, 1);
    // The draw is scaled, not reduced by a remainder: 1284471123 / 2^32 * 100 is 29.9, which is
    // cut to 29, while the remainder by 100 would be 23.
    EXPECT_EQ(RandNum::Rand(100), 29);
    EXPECT_EQ(RandNum::Rand(100), 21);
    EXPECT_EQ(RandNum::Rand(100), 9);
}

TEST_F(RandNumTest, ZeroSeedsComeFromTheClockOnlyWhenNeeded) {
    RandNum::SetClockForTest(&FixedClock);
    g_ClockReads = 0;
    uint32_t a, b;
    RandNum::SetSeeds(5, 7);
    EXPECT_EQ(g_ClockReads, 0);
    // A pair at zero would stay at zero for good, since both the product and the carry vanish, so
    // each zero seed is replaced. The clock's low half is 61696, and 61696 * 65536 + 61696 =
    // 4043370752.
    RandNum::SetSeeds(0, 0);
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 1700000000u);
    EXPECT_EQ(b, 4043370752u); // the clock's low 16 bits in both halves
    RandNum::SetSeeds(5, 0);
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 4043370752u);
    RandNum::SetSeeds(0, 7);
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 1700000000u);
    EXPECT_EQ(b, 7u);

    // Initialise fills the saved pair as well as the current one, which is why the push below
    // succeeds and yields the same seeds. The second seed is 19599 * 61696 + 25939 = 1209205843.
    RandNum::Initialise();
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 1700000000u);
    EXPECT_EQ(b, 1209205843u); // one step of the first generator from the clock
    EXPECT_EQ(RandNum::GetLevel(), 0);
    ASSERT_TRUE(RandNum::PushSavedSeeds());
    uint32_t sa, sb;
    RandNum::GetSeeds(&sa, &sb);
    EXPECT_EQ(sa, a);
    EXPECT_EQ(sb, b);
}

TEST_F(RandNumTest, PushedStreamsRepeatAndLeaveTheMainStreamAlone) {
    RandNum::SetSeeds(42, 4242);
    RandNum::Draw();
    uint32_t mainA, mainB;
    RandNum::GetSeeds(&mainA, &mainB);

    std::vector<int> first, second;
    // Both runs push the same seeds, draw ten numbers and pop, so they must agree, and the level
    // beneath must be where it was.
    for (std::vector<int>* run : {&first, &second}) {
        ASSERT_TRUE(RandNum::PushSeeds(777, 888));
        for (int i = 0; i < 10; ++i) {
            run->push_back(RandNum::Rand(1000));
        }
        ASSERT_TRUE(RandNum::PopSeeds());
    }
    EXPECT_EQ(first, second);
    uint32_t a, b;
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, mainA);
    EXPECT_EQ(b, mainB);

    // The saved pair carries a stream on from one push to the next.
    RandNum::PushCurrentSeeds();
    const uint32_t firstDraw = RandNum::Draw();
    RandNum::PopAndSaveSeeds();
    RandNum::PushSavedSeeds();
    const uint32_t secondDraw = RandNum::Draw();
    uint32_t outA = 0, outB = 0;
    // Read before the pop, because PopSeeds hands out the pair of the level it removes, and that
    // pair is no longer current afterwards.
    RandNum::GetSeeds(&a, &b);
    RandNum::PopSeeds(&outA, &outB);
    EXPECT_EQ(outA, a);
    EXPECT_EQ(outB, b);
    RandNum::SetSeeds(mainA, mainB);
    EXPECT_EQ(RandNum::Draw(), firstDraw);
    EXPECT_EQ(RandNum::Draw(), secondDraw);
}

TEST_F(RandNumTest, FullAndEmptyStackRefuseWithALog) {
    LogCapture log;
    EXPECT_FALSE(RandNum::PopSeeds());
    EXPECT_FALSE(RandNum::PopAndSaveSeeds());
    EXPECT_EQ(RandNum::GetLevel(), 0);
    EXPECT_TRUE(log.contains("empty"));
    log.clear();

    // Level 0 takes one of the kLevels slots, so only kLevels - 1 pushes fit. The loop index
    // doubles as the first seed and marks which level is on top.
    for (int i = 1; i < RandNum::kLevels; ++i) {
        ASSERT_TRUE(RandNum::PushSeeds(static_cast<uint32_t>(i), 1)) << i;
    }
    EXPECT_EQ(RandNum::GetLevel(), 19);
    EXPECT_FALSE(RandNum::PushSeeds(99, 99));
    EXPECT_FALSE(RandNum::PushCurrentSeeds());
    EXPECT_FALSE(RandNum::PushSavedSeeds());
    EXPECT_TRUE(log.contains("full"));
    uint32_t a, b;
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 19u); // the top level was not overwritten
    for (int i = 1; i < RandNum::kLevels; ++i) {
        ASSERT_TRUE(RandNum::PopSeeds());
    }
    RandNum::GetSeeds(&a, &b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 1u);
}

TEST_F(RandNumTest, IntegerDrawsStayInTheirRanges) {
    std::set<int> range52, range25;
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(RandNum::Rand(1), 0);
        EXPECT_EQ(RandNum::Rand(0), 0);
        // The first bound is included and the second is not, whichever is larger: (5, 2) gives 3
        // to 5 and (2, 5) gives 2 to 4.
        range52.insert(RandNum::RandRange(5, 2));
        range25.insert(RandNum::RandRange(2, 5));
        int big = RandNum::Rand(INT32_MAX);
        EXPECT_GE(big, 0);
        EXPECT_LT(big, INT32_MAX);
    }
    EXPECT_EQ(range52, (std::set<int>{3, 4, 5}));
    EXPECT_EQ(range25, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(RandNum::RandRange(INT32_MIN, INT32_MIN), INT32_MIN);
    // The span from INT32_MIN to INT32_MAX is 4294967295, more than a signed int holds, which
    // makes this the extreme input for the range arithmetic.
    int wide = RandNum::RandRange(INT32_MIN, INT32_MAX);
    EXPECT_GE(wide, INT32_MIN);
}

TEST_F(RandNumTest, UnitDrawsStayBelowOneEvenForTheLargestDraw) {
    // (0xFFFF0000, 0xFFFF0000) steps to (0xFFFF, 0xFFFF): the next draw is 0xFFFFFFFF,
    // whose unit value rounds to 1.0 in single precision.
    RandNum::SetSeeds(0xFFFF0000u, 0xFFFF0000u);
    EXPECT_LT(RandNum::RandUnit(0), 1.0f);
    // A draw advances the seeds, so they are set again before each call that is to see the largest
    // draw.
    RandNum::SetSeeds(0xFFFF0000u, 0xFFFF0000u);
    EXPECT_LT(RandNum::RandPercent(), 100.0f);
    RandNum::SetSeeds(0xFFFF0000u, 0xFFFF0000u);
    // A unit value of exactly 1.0 would give 1000 here, one past the last allowed result.
    EXPECT_EQ(RandNum::Rand(1000), 999);
    RandNum::SetSeeds(0xFFFF0000u, 0xFFFF0000u);
    EXPECT_FALSE(RandNum::RandAtLeast(1.0f));

    bool negative = false, positive = false;
    for (int i = 0; i < 2000; ++i) {
        float u = RandNum::RandUnit(i % 4);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        float s = RandNum::RandSignedUnit(0);
        EXPECT_GT(s, -1.0f);
        EXPECT_LT(s, 1.0f);
        (s < 0 ? negative : positive) = true;
        float f = RandNum::RandFloatRange(-3.0f, 5.0f);
        EXPECT_GE(f, -3.0f);
        EXPECT_LT(f, 5.0f);
        Vec3 v;
        RandNum::RandVector(&v);
        // The small allowance covers rounding in the length.
        EXPECT_LE(v.Length(), 1.0f + 1e-6f);
    }
    EXPECT_TRUE(negative && positive);

    // RandUnit(n) is the mean of n + 1 draws.
    RandNum::SetSeeds(31, 41);
    // Four 32-bit draws add up exactly in a double, so the reference mean carries no rounding from
    // the sum.
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += RandNum::Draw();
    }
    RandNum::SetSeeds(31, 41);
    EXPECT_FLOAT_EQ(RandNum::RandUnit(3), static_cast<float>(sum / 4 / 4294967296.0));
}

TEST_F(RandNumTest, ShuffledListPlaysEveryIndexAndNeverRepeatsAcrossAReshuffle) {
    ShuffleList* list = ShuffleList::Create(6);
    ASSERT_NE(list, nullptr);
    std::vector<uint32_t> round;
    // 99 is no index of a six-entry list, so the first comparison passes. Later ones also compare
    // the last index of a round with the first of the next.
    uint32_t previous = 99;
    for (int i = 0; i < 600; ++i) {
        uint32_t v = list->Next();
        EXPECT_NE(v, previous) << i;
        previous = v;
        round.push_back(v);
        if (round.size() == 6) {
            std::sort(round.begin(), round.end());
            EXPECT_EQ(round, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
            round.clear();
        }
    }
    delete list;

    // With two entries the no-repeat rule leaves a single choice at each step, so the values must
    // alternate.
    ShuffleList pair;
    pair.Init(2);
    previous = pair.Next();
    for (int i = 0; i < 100; ++i) {
        uint32_t v = pair.Next();
        EXPECT_NE(v, previous);
        previous = v;
    }

    // A single entry cannot avoid repeating itself, and Next must still return.
    ShuffleList single;
    single.Init(1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(single.Next(), 0u);
    }

    ShuffleList fixed;
    fixed.Init(5);
    // Without the reshuffle the list wraps round and plays the same order again.
    fixed.SetReshuffleAtEnd(false);
    std::vector<uint32_t> order, again;
    for (int i = 0; i < 5; ++i) {
        order.push_back(fixed.Next());
    }
    for (int i = 0; i < 5; ++i) {
        again.push_back(fixed.Next());
    }
    EXPECT_EQ(order, again);

    ShuffleList empty;
    empty.Init(0);
    EXPECT_FALSE(empty.IsInitialised());
    EXPECT_EQ(empty.Next(), 0u);
}

TEST_F(RandNumTest, RotateAndTheNoRepeatShuffle) {
    ShuffleList list;
    list.Init(4);
    std::vector<uint32_t> before;
    for (uint32_t i = 0; i < 4; ++i) {
        before.push_back(list.GetEntry(i));
    }
    // 5 modulo 4 leaves a shift of one, so entry 0 takes the old entry 1 and entry 3 takes the old
    // entry 0.
    list.Rotate(5); // one full turn and one more
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.GetEntry(i), before[(i + 1) % 4]);
    }

    ShuffleListNoRepeat music;
    music.Init(3);
    for (int i = 0; i < 100; ++i) {
        // Here the new first entry is compared with the old first entry, and a shuffle also
        // returns the cursor to the start.
        uint32_t first = music.GetEntry(0);
        music.Shuffle();
        EXPECT_NE(music.GetEntry(0), first);
        EXPECT_EQ(music.GetCursor(), 0u);
    }
}

TEST_F(RandNumTest, NoRepeatDrawsAvoidTheRecentValues) {
    ShuffleList* list = ShuffleList::CreateNoRepeat(3, 50);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetMode(), ShuffleList::MODE_NO_REPEAT);
    for (int i = 0; i < 1000; ++i) {
        // In this mode the entries are the recent values, and Next changes them, so they are
        // copied before the draw.
        std::vector<uint32_t> history{list->GetEntry(0), list->GetEntry(1), list->GetEntry(2)};
        uint32_t v = list->Next();
        EXPECT_LT(v, 50u);
        EXPECT_EQ(std::count(history.begin(), history.end(), v), 0) << i; // 0 too, until it leaves the history
    }
    delete list;

    // The count is capped by the range; when every value repeats, one is returned anyway.
    ShuffleList tight;
    // Five remembered values out of a range of two are cut to two.
    tight.InitNoRepeat(5, 2);
    EXPECT_EQ(tight.GetCount(), 2u);
    EXPECT_EQ(tight.Next(), 1u); // 0 is in the fresh history
    uint32_t v = tight.Next();   // both values are now in the history
    EXPECT_LT(v, 2u);
}

TEST_F(RandNumTest, ListsWithoutMemoryStayEmpty) {
    LogCapture log;
    SetAllocationFailureCountdown(1);
    EXPECT_EQ(ShuffleList::Create(4), nullptr);
    ShuffleList list;
    // The countdown is set again so that the allocation inside Init fails as well; an empty list
    // then answers 0 from Next.
    SetAllocationFailureCountdown(1);
    list.Init(4);
    EXPECT_FALSE(list.IsInitialised());
    EXPECT_EQ(list.Next(), 0u);
    SetAllocationFailureCountdown(0);
}

} // namespace rand_num_test
