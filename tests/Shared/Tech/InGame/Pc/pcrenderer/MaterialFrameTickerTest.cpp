// The material frame ticker: list order after removal, one advance per tick time, the
// first count a new object receives, and the 64-record limit.

#include "Shared/Tech/InGame/Pc/pcrenderer/MaterialFrameTicker.h"

#include <gtest/gtest.h>

#include <vector>

namespace material_frame_ticker_test {

namespace {

struct Target : FrameTickTarget {
    std::vector<int32_t> frames;
    void SetFrame(int32_t frame) override { frames.push_back(frame); }
};

TEST(MaterialFrameTickerTest, RemovalMovesTheLastEntryIntoTheGap) {
    MaterialFrameTicker t;
    Target a, b, c;
    t.Add(&a);
    t.Add(&b);
    t.Add(&c);
    t.Remove(&a);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.ActiveAt(0), &c);
    EXPECT_EQ(t.ActiveAt(1), &b);
    EXPECT_EQ(t.Find(&a), -1);
    t.Remove(&a);  // not registered: nothing changes
    EXPECT_EQ(t.Count(), 2);
}

TEST(MaterialFrameTickerTest, UpdatesAdvanceOncePerTickTime) {
    MaterialFrameTicker t;
    Target a;
    t.Add(&a);
    t.Update(1.0f, 0.5f);
    t.Update(1.0f, 0.5f);  // same time: below the next tick
    EXPECT_EQ(a.frames, (std::vector<int32_t>{1}));
    t.Update(1.5f, 0.5f);
    EXPECT_EQ(a.frames, (std::vector<int32_t>{1, 2}));
    Target b;
    t.Add(&b);
    EXPECT_EQ(t.CounterAt(t.Find(&b)), 0);
    t.Update(2.0f, 0.5f);
    EXPECT_EQ(b.frames, (std::vector<int32_t>{1}));
}

TEST(MaterialFrameTickerTest, ARegistrationBeyondSixtyFourIsRefused) {
    MaterialFrameTicker t;
    std::vector<Target> targets(65);
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(t.Add(&targets[size_t(i)]));
    EXPECT_FALSE(t.Add(&targets[64]));
    EXPECT_EQ(t.Count(), 64);
    t.Remove(&targets[10]);
    EXPECT_TRUE(t.Add(&targets[64]));  // a freed record is used again
    EXPECT_EQ(t.Find(&targets[64]), 63);
}

}  // namespace

} // namespace material_frame_ticker_test
