// The root's screen fade: clamping, timing at 2.0 level units per second, the reached
// flag one step after arrival, instant and paused fades, and the quad it queues.

#include "GuiFixture.h"
#include "frontend/GlobalTopState.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "shell/GameClock.h"
#include "states/StateServices.h"
#include "world/World.h"
#include "world/land/Land.h"

namespace top_state_fade_test {

namespace {

// Runs each test on the global top state at a fixed step of 1/60 s, so one UpdateFade moves the
// level by 2.0 / 60 = 1/30. TearDown destroys that object, and root must not be used after it.
struct Fade : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        GameClock::SetStepTime(1.0f / 60.0f);
        root = &GetGlobalTopState();
        root->ResetFade();
    }
    void TearDown() override {
        DestroyGlobalTopState();
        GameClock::ResetAll();
        GuiFixture::TearDown();
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) root->UpdateFade();
    }
    GlobalTopState* root = nullptr;
};

TEST_F(Fade, TargetsAreClampedAndAFadeToBlackTakesHalfASecond) {
    root->SetFade(1.5f, false, false, 0);
    EXPECT_EQ(root->GetFadeTarget(), 1.0f);
    EXPECT_FALSE(root->IsFadeDone());
    // 2.0 units a second at 1/60 s a step: 30 steps to black; the flag follows a step later.
    Updates(29);
    // 29 steps reach only 29/30, about 0.967. The exact compare after the thirtieth needs the
    // level to land on its target, because thirty float additions of 1/30 need not add up to
    // exactly 1.
    EXPECT_LT(root->GetFadeLevel(), 1.0f);
    Updates(1);
    EXPECT_EQ(root->GetFadeLevel(), 1.0f);
    EXPECT_FALSE(root->IsFadeDone());
    Updates(1);
    EXPECT_TRUE(root->IsFadeDone());

    // A target within 0.01 of the current one starts nothing.
    root->SetFade(0.995f, false, false, 0);
    EXPECT_TRUE(root->IsFadeDone());

    root->SetFade(-1.0f, false, false, 0);
    EXPECT_EQ(root->GetFadeTarget(), 0.0f);
    EXPECT_FALSE(root->IsFadeDone());
    // The way down has the same rate: 1 - 15/30 = 0.5.
    Updates(15);
    EXPECT_NEAR(root->GetFadeLevel(), 0.5f, 1e-4f);
}

TEST_F(Fade, AnInstantFadeSetsTheLevelButIsDoneOnlyAfterTheNextUpdate) {
    root->SetFade(1.0f, true, false, 0);
    EXPECT_EQ(root->GetFadeLevel(), 1.0f);
    EXPECT_FALSE(root->IsFadeDone());
    Updates(1);
    EXPECT_TRUE(root->IsFadeDone());
}

TEST_F(Fade, APausedClockHoldsTheFadeUnlessItWasAskedToGoOn) {
    root->SetPaused(true);
    root->SetFade(1.0f, false, false, 0);
    Updates(10);
    EXPECT_EQ(root->GetFadeLevel(), 0.0f);
    EXPECT_FALSE(root->IsFadeDone());
    // The target is 1.0 already, so only the third argument, which lets the fade go on while
    // paused, is new. The level then leaves 0 and makes 10 of its 30 steps.
    root->SetFade(1.0f, false, true, 0);
    Updates(10);
    EXPECT_NEAR(root->GetFadeLevel(), 10.0f / 30.0f, 1e-4f);
    root->SetPaused(false);
    // Asking for the same target again keeps the level reached: one step leads from 10/30 to
    // 11/30, not back to 1/30.
    root->SetFade(1.0f, false, false, 0);
    Updates(1);
    EXPECT_NEAR(root->GetFadeLevel(), 11.0f / 30.0f, 1e-4f);
}

TEST_F(Fade, ThePauseReachesTheRendererAndTheStateTimersExceptDuringALevelLoad) {
    struct Case {
        bool paused, levelLoad;
        uint8_t rendererPaused;
    };
    root->Tick(); // set up: from now on every tick runs Control and Update
    for (const Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{true, true, 0}, Case{false, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "paused " << c.paused << ", level load " << c.levelLoad);
        Land::SetLevelLoadUnderWay(c.levelLoad);
        // Both globals start at the opposite of what is expected, so a Tick that writes nothing
        // fails. With pause and level load together the renderer runs on while the state timers
        // stop.
        g_RendererPaused = c.rendererPaused ? 0 : 1;
        States::SetTimersPaused(!c.paused);
        root->SetPaused(c.paused);
        root->Tick();
        EXPECT_EQ(g_RendererPaused, c.rendererPaused);
        EXPECT_EQ(States::TimersPaused(), c.paused);
    }
    Land::SetLevelLoadUnderWay(false);
    States::SetTimersPaused(false);
    g_RendererPaused = 0;
}

TEST_F(Fade, TheQuadCoversItsRegionWithAlphaLevelTimes254AndNothingAtOrBelowOneFiftyFirst) {
    struct Case {
        float level;
        int32_t region;
        std::vector<QueuedRect> expected;
    };
    const Case cases[] = {
        {1.0f, 0, {{0, 0, 640, 480, 65445, 0xFE000000u}}},
        {0.5f, 1, {{0, 0, 320, 480, 65445, 0x7F000000u}}},
        {1.0f, 2, {{320, 0, 320, 480, 65445, 0xFE000000u}}},
        {1.0f, 3, {{0, 0, 640, 240, 65445, 0xFE000000u}}},
        {1.0f, 4, {{0, 240, 640, 240, 65445, 0xFE000000u}}},
        // 0.0196 is at or below 1/51: nothing; 0.02 x 254 = 5.08.
        {0.0196f, 0, {}},
        {0.0f, 0, {}},
        {0.02f, 0, {{0, 0, 640, 480, 65445, 0x05000000u}}},
    };
    for (const Case& c : cases) {
        // An instant fade needs no update before it is drawn. The alpha loses its fraction: 0.5 x
        // 254 = 127 = 0x7F, and 5.08 gives 5. Regions 2, 3 and 4 come in a row at level 1.0, so a
        // new region must count even when the target stays the same.
        root->SetFade(c.level, true, false, c.region);
        root->DrawFade();
        EXPECT_EQ(TakeRects(), c.expected) << "level " << c.level << ", region " << c.region;
    }
}

} // namespace

} // namespace top_state_fade_test
