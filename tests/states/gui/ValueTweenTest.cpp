// Tweens and pulses: landing on the target, pausing, the triangle wave, wrapping and
// settling.

#include "states/StateServices.h"
#include "states/gui/ValueTween.h"

#include <gtest/gtest.h>

#include <cmath>

namespace value_tween_test {

namespace {

// Steps ValueTween and Pulse by chosen times and compares value, direction and return after the
// steps. A tween moves towards its target at a fixed rate and reports arrival; a pulse swings
// between min and max, reflecting or wrapping at the bounds, or settles on a target. Update takes
// the time directly, while UpdateFrame reads it from the source given to States.
TEST(ValueTweenTest, MovesAtItsRateAndLandsExactlyOnTheTarget) {
    ValueTween t{0.0f, 1.0f, 2.0f, false};
    EXPECT_FALSE(t.Update(0.25f));
    EXPECT_FLOAT_EQ(t.value, 0.5f);
    EXPECT_TRUE(t.Update(0.3f)) << "a step past the target lands on it";
    EXPECT_EQ(t.value, 1.0f);
    EXPECT_TRUE(t.Update(0.1f)) << "already there: true without moving";
    EXPECT_EQ(t.value, 1.0f);
    // The same tween turns round: 0.5 s at 2 per second takes it from 1 to 0, a distance of 1 from
    // the target, so 1.01 counts as near and 1.0 does not.
    t.target = -1.0f;
    EXPECT_FALSE(t.Update(0.5f));
    EXPECT_FLOAT_EQ(t.value, 0.0f);
    EXPECT_TRUE(t.IsNear(1.01f));
    EXPECT_FALSE(t.IsNear(1.0f)) << "the bounds are open";
    EXPECT_TRUE(t.Update(0.5f));
    EXPECT_EQ(t.value, -1.0f);
    t.paused = true;
    EXPECT_FALSE(t.Update(1.0f)) << "paused: false even at the target";
    t.target = 5.0f;
    EXPECT_FALSE(t.Update(1.0f));
    EXPECT_EQ(t.value, -1.0f);
}

TEST(ValueTweenTest, UpdateFrameUsesTheStepTime) {
    float step = 0.5f;
    States::SetStepTimeSource(&step);
    ValueTween t{0.0f, 10.0f, 4.0f, false};
    t.UpdateFrame();
    EXPECT_FLOAT_EQ(t.value, 2.0f);
    Pulse p;
    p.UpdateFrame();
    EXPECT_FLOAT_EQ(p.value, 1.0f);
    // The source points at the local step, so it must be cleared before the test returns.
    States::SetStepTimeSource(nullptr);
}

TEST(PulseTest, AUnitPulseRisesForOneSecondAndFallsForOne) {
    Pulse p;
    EXPECT_EQ(p.min, 0.0f);
    EXPECT_EQ(p.max, 1.0f);
    p.value = 0.0f;
    // Sums of 1/64 carry no rounding, so step 64 lands exactly on 1 and step 128 exactly on 0.
    const float dt = 1.0f / 64.0f; // exact in binary
    float highest = 0.0f;
    int peakStep = 0;
    for (int i = 1; i <= 128; ++i) {
        p.Update(dt);
        if (p.value > highest) {
            highest = p.value;
            peakStep = i;
        }
        EXPECT_GE(p.value, 0.0f);
        EXPECT_LE(p.value, 1.0f);
    }
    EXPECT_EQ(peakStep, 64);
    EXPECT_EQ(highest, 1.0f);
    EXPECT_EQ(p.value, 0.0f) << "back down after two seconds";
    // Overshooting the top reflects: 0.9 + 0.25 becomes 0.85, falling.
    p.value = 0.9f;
    p.rising = 1;
    p.Update(0.25f);
    EXPECT_NEAR(p.value, 0.85f, 1e-6f);
    EXPECT_EQ(p.rising, 0);
    // And the bottom: 0.1 - 0.25 becomes 0.15, rising.
    p.value = 0.1f;
    p.Update(0.25f);
    EXPECT_NEAR(p.value, 0.15f, 1e-6f);
    EXPECT_EQ(p.rising, 1);
}

TEST(PulseTest, WrapOutOfBoundsPausedAndSettling) {
    Pulse angle(true);
    EXPECT_FLOAT_EQ(angle.max, 1.5707964f);
    EXPECT_FLOAT_EQ(angle.min, -1.5707964f);
    EXPECT_FLOAT_EQ(angle.value, 0.5f);
    Pulse p;
    p.wrap = 1;
    p.value = 0.9f;
    // 0.9 + 0.25 = 1.15 passes the top, and 1 - 1.15 + 0 gives -0.15.
    p.Update(0.25f);
    EXPECT_NEAR(p.value, -0.15f, 1e-6f) << "max - value + min";
    p.Update(0.05f);
    EXPECT_NEAR(p.value, -0.1f, 1e-6f) << "below the range it climbs back";
    EXPECT_EQ(p.rising, 1);
    Pulse above;
    above.value = 2.0f;
    // A value outside the range is not snapped back: it falls at the normal rate, 2.0 to 1.5.
    above.Update(0.5f);
    EXPECT_FLOAT_EQ(above.value, 1.5f);
    EXPECT_EQ(above.rising, 0);
    above.paused = 1;
    above.Update(0.5f);
    EXPECT_FLOAT_EQ(above.value, 1.5f);
    above.paused = 0;
    above.settling = 1;
    above.settleTarget = 0.4f;
    // Twenty steps of 0.1 cover 2.0, more than the 1.1 from 1.5 to 0.4.
    for (int i = 0; i < 20; ++i) above.Update(0.1f);
    EXPECT_FLOAT_EQ(above.value, 0.4f) << "settled and no longer bouncing";
    above.settleTarget = 0.7f;
    above.Update(0.2f);
    EXPECT_FLOAT_EQ(above.value, 0.6f);
}

}  // namespace

} // namespace value_tween_test
