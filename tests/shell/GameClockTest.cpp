/*
 * Drives the fixed-step counter, the paired second and millisecond game times, and the timers that
 * measure real time. The step and setter tests work on global clock state, so they hold a
 * ClockReset for their scope. The timer tests install a fake clock over g_NowNs and remove it at
 * the end; g_NowNs itself carries over from one test to the next.
 */
#include "platform/win32/Time.h"
#include "shell/GameClock.h"
#include "shell/pc/PCTimer.h"

#include <gtest/gtest.h>

namespace game_clock_test {

namespace {
constexpr float kStep = 1.0f / 60.0f;

struct ClockReset {
    ClockReset() { GameClock::ResetAll(); }
    ~ClockReset() { GameClock::ResetAll(); }
};

uint64_t g_NowNs = 0;
uint64_t FakeNow() { return g_NowNs; }
} // namespace

TEST(GameClock, CountsFixedStepsAndCarriesTheRest) {
    struct Case {
        float remainder;
        float frame;
        uint32_t steps;
        float carried; // in steps
    } cases[] = {
        {0.0f, 2.5f * kStep, 2, 0.5f},   // two and a half steps: 2 run, half carried
        {0.0f, 0.21f, 10, 0.6f},          // 12.6 steps: 10 run, 2 dropped, 0.6 carried
        {0.0f, 0.01f, 1, 0.6f},           // less than a step still runs one, all of it carried
        {0.01f, 0.01f, 1, 0.2f},          // 0.02 s: 1 step, 0.0033 s carried
        {0.5f * kStep, 0.5f * kStep, 1, 0.0f},
        {0.0f, 0.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        ClockReset reset;
        g_StepRemainder = c.remainder;
        EXPECT_EQ(GameClock::CountFixedSteps(c.frame), c.steps) << c.frame;
        EXPECT_NEAR(g_StepRemainder / kStep, c.carried, 1e-3) << c.frame;
        // Holds even for the 12.6-step frame, where whole steps are dropped, so a long frame
        // leaves no backlog for the next.
        EXPECT_LT(g_StepRemainder, kStep);
    }
}

TEST(GameClock, OneStepPerFrameWithoutFixedStepping) {
    ClockReset reset;
    g_FixedStepping = 0;
    // A non-zero remainder shows that it is left untouched rather than cleared; with fixed
    // stepping, 0.5 s would be 30 steps.
    g_StepRemainder = 0.25f * kStep;
    EXPECT_EQ(GameClock::CountFixedSteps(0.5f), 1u);
    EXPECT_FLOAT_EQ(g_StepRemainder, 0.25f * kStep);
}

TEST(GameClock, SettersKeepSecondsAndMillisecondsTogether) {
    ClockReset reset;
    GameClock::SetStepTime(kStep);
    // 1/60 s is 16.67 ms, and the fraction is cut off, not rounded to 17.
    EXPECT_EQ(g_StepTimeMs, 16u);
    GameClock::SetTimeSeconds(12.3456f);
    EXPECT_EQ(g_GameTimeMs, 12345u);
    GameClock::SetTimeMs(2500);
    EXPECT_FLOAT_EQ(g_GameTimeSeconds, 2.5f);
    GameClock::Pause();
    EXPECT_EQ(g_GamePaused, 1);
    GameClock::Resume();
    EXPECT_EQ(g_GamePaused, 0);
}

TEST(Stopwatch, TickCountWrapStillGivesTheElapsedTime) {
    SetPerformanceCounterAvailable(false);
    SetFakeClock(FakeNow);
    g_NowNs = 1'000'000'000ull;
    // Make the tick count sit 100 ms before it wraps.
    const DWORD ticksNow = static_cast<DWORD>(g_NowNs / 1000000ull);
    // The count starts at 0xFFFFFFFF - 99. After 250 ms it has wrapped to 150, and only an
    // unsigned 32-bit difference gives 250.
    SetTickCountOffset(0xFFFFFFFFu - ticksNow - 99u);
    Stopwatch watch;
    watch.init();
    EXPECT_EQ(watch.mode(), 1);
    watch.start();
    g_NowNs += 250'000'000ull;
    EXPECT_DOUBLE_EQ(watch.elapsedMs(), 250.0);
    SetTickCountOffset(0);
    SetPerformanceCounterAvailable(true);
    SetFakeClock(nullptr);
}

TEST(FrameLimiter, WaitsForOneStepAndMeasuresTheFrame) {
    // A clock that moves 1 ms each time it is read.
    SetFakeClock([] { return g_NowNs += 1'000'000ull; });
    float rate = 0.0f, frameTime = 0.0f;
    FrameLimiter limiter;
    limiter.init(kStep, &rate, &frameTime);
    limiter.stopwatch().start();
    limiter.wait();
    EXPECT_GE(frameTime, kStep);
    // The clock moves in 1 ms reads, so the wait overshoots 16.67 ms slightly.
    EXPECT_LT(frameTime, kStep + 0.0015f);
    EXPECT_NEAR(rate, 1.0f / frameTime, 1e-3);
    // A frame that already took longer returns at once with its length.
    g_NowNs += 100'000'000ull;
    // The stopwatch is not started again here: each wait also begins the next frame's measurement.
    limiter.wait();
    EXPECT_NEAR(frameTime, 0.1f, 0.003f);
    SetFakeClock(nullptr);
}

TEST(PCTimer, RecordsPauseAndTheTimeOfTheResume) {
    SetFakeClock(FakeNow);
    g_NowNs = 10'000'000'000ull;
    PCTimer timer;
    EXPECT_FALSE(timer.IsPaused());
    g_NowNs += 2'000'000'000ull;
    timer.Pause();
    // Pauses do not nest: the single Resume below ends both.
    timer.Pause();
    EXPECT_TRUE(timer.IsPaused());
    g_NowNs += 3'000'000'000ull;
    timer.Resume();
    EXPECT_FALSE(timer.IsPaused());
    // Counted from construction with the pause included: 2 s running plus 3 s paused.
    EXPECT_NEAR(timer.ElapsedAtLastResumeMs(), 5000.0, 1e-6);
    SetFakeClock(nullptr);
}

} // namespace game_clock_test
