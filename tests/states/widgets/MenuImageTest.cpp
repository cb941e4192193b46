// The picture widgets' animation by the numbers: alpha bounds, pop timings, the scale
// and colour pulses, the spin, the glow counts, and the stages and cycles of no length.

#include "Headless.h"
#include "states/StateServices.h"
#include "states/widgets/MenuImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace menu_image_test {

namespace {

// The tests drive real image widgets through simulated time and read back alpha, scale, angle,
// colour and flags, without drawing. The fixture lends the state services a pointer to its step
// length, so Update takes no argument and moves a widget on by one step of a 60th of a second. Its
// Run helper turns seconds into whole steps, and most checks allow about a step or two of drift
// around a turning point. Where a stage or fade must have ended, the run goes a little past its
// nominal end and the value is compared as exact.
constexpr float kDt = 1.0f / 60.0f;

struct WidgetTest : testing::Test {
    // The source is the address of this fixture's own member, so TearDown has to clear it before
    // the fixture is destroyed, or the services would keep a dangling pointer.
    void SetUp() override { States::SetStepTimeSource(&dt); }
    void TearDown() override { States::SetStepTimeSource(nullptr); }
    // Updates for `seconds` (whole steps) and returns the steps run.
    template <class W>
    static int Run(W& widget, float seconds) {
        // Rounds to the nearest step: 0.1 s is 6 steps, and 0.04 s, being 2.4 steps, runs 2.
        // Truncating could lose a step when the quotient lands just under a whole number.
        const int steps = int(std::lround(seconds / kDt));
        for (int i = 0; i < steps; ++i) widget.Update();
        return steps;
    }
    float dt = kDt;
};

// The setters return whether the requested value was in range, but store the clamped one either
// way: 0.75 + 0.5 gives false and leaves 1.0.
TEST_F(WidgetTest, AlphaIsHeldWithinZeroAndOne) {
    MenuImage image;
    EXPECT_FALSE(image.SetAlpha(1.5f));
    EXPECT_FLOAT_EQ(image.GetAlpha(), 1.0f);
    EXPECT_FALSE(image.SetAlpha(-0.2f));
    EXPECT_FLOAT_EQ(image.GetAlpha(), 0.0f);
    EXPECT_TRUE(image.SetAlpha(0.5f));
    EXPECT_TRUE(image.AddAlpha(0.25f));
    EXPECT_FALSE(image.AddAlpha(0.5f));
    EXPECT_FLOAT_EQ(image.GetAlpha(), 1.0f);
    EXPECT_FALSE(image.SubtractAlpha(2.0f));
    EXPECT_FLOAT_EQ(image.GetAlpha(), 0.0f);
    // A = int(alpha channel x alpha), truncated; the channels as stored.
    image.SetColour(10, 20, 30, 200);
    // 200 x 0.5 is 100, or 0x64, above the untouched 0A 14 1E. Below, 200 x 0.999 is 199.8, which
    // rounding would turn into 200.
    image.SetAlpha(0.5f);
    EXPECT_EQ(image.GetColourARGB(), 0x640A141Eu);
    image.SetAlpha(0.999f);
    EXPECT_EQ(image.GetColourARGB() >> 24, 199u);
}

TEST_F(WidgetTest, NewAnimImageIsCentredAndInvisible) {
    MenuAnimImage image;
    EXPECT_EQ(image.GetHAlign(), 1);
    EXPECT_EQ(image.GetVAlign(), 1);
    EXPECT_EQ(image.scaleX, 0.0f);
    EXPECT_EQ(image.scaleY, 0.0f);
    image.Update();
    // With no animation started, Update leaves the scale at zero, so the image has no size until
    // something sets it.
    EXPECT_EQ(image.scaleX, 0.0f);
    EXPECT_EQ(image.GetCurrentColour(), 0xFFFFFFFFu);
}

TEST_F(WidgetTest, PopWaitsGrowsToItsPeakThenSettles) {
    MenuAnimImage image;
    // Waits 0.6 s, grows to 1.25 over 0.2 s, then settles to 1.0 over 0.08 s, ending at 0.88 s.
    // Growth covers about 0.104 a step, which is why the checks on the way up allow 0.11.
    image.StartPop(0.6f, 0.2f, 0.08f, 1.25f, 0.0f, 1.0f);
    // Both stages are flagged from the start, although the second takes effect only once the first
    // has peaked.
    EXPECT_EQ(image.GetAnimFlags() & 0x3Fu, MenuAnimImage::STAGE1_RUNNING | MenuAnimImage::STAGE2_RUNNING);
    Run(image, 0.6f);
    EXPECT_NEAR(image.scaleX, 0.0f, 0.07f) << "still waiting (to within a step)";
    Run(image, 0.1f);
    EXPECT_NEAR(image.scaleX, 0.625f, 0.11f) << "half way up";
    EXPECT_FLOAT_EQ(image.scaleX, image.scaleY);
    Run(image, 0.1f);
    EXPECT_NEAR(image.scaleX, 1.25f, 0.11f) << "the peak at 0.8 s";
    Run(image, 0.04f);
    EXPECT_NEAR(image.scaleX, 1.125f, 0.11f) << "half way down (to within two steps)";
    Run(image, 0.1f);
    EXPECT_FLOAT_EQ(image.scaleX, 1.0f);
    EXPECT_FLOAT_EQ(image.scaleY, 1.0f);
    EXPECT_EQ(image.GetAnimFlags() & (MenuAnimImage::STAGE1_RUNNING | MenuAnimImage::STAGE2_RUNNING), 0u);
}

// A stage of no length must not divide by its duration: it lands on its end value in the first
// Update and clears its flag. An axis marked as kept ignores its end value, so x stays 0 here and
// y later stays 2 instead of going to 3.
TEST_F(WidgetTest, StagesOfNoDurationEndAtTheirEndValue) {
    MenuAnimImage image;
    image.SetScaleAnim(0.0f, 0.0f, 0.3f, 2.0f, false, true); // keep x
    image.Update();
    EXPECT_FLOAT_EQ(image.scaleY, 2.0f);
    EXPECT_FLOAT_EQ(image.scaleX, 0.0f);
    EXPECT_EQ(image.GetAnimFlags() & MenuAnimImage::STAGE1_RUNNING, 0u);
    image.SetSecondScaleAnim(0.0f, 0.0f, 0.5f, 3.0f, true, false); // keep y
    image.Update();
    EXPECT_FLOAT_EQ(image.scaleX, 0.5f);
    EXPECT_FLOAT_EQ(image.scaleY, 2.0f);
    EXPECT_FALSE(std::isnan(image.scaleX));
}

TEST_F(WidgetTest, FinishDuringAPopGivesScaleOneAndKeepsTheColourPulse) {
    MenuAnimImage image;
    image.StartPop(0.0f, 0.2f, 0.08f, 1.25f, 0.0f, 1.0f);
    image.SetColourPulse(0.0f, 1.0f, 0xFF000000u, 0xFFFFFFFFu, 0.0f);
    Run(image, 0.1f);
    // Stops the pop about half way up and goes straight to the resting scale of 1.0, not to the
    // 1.25 peak. Only the pop ends; the colour pulse is left running.
    image.FinishAnimations();
    EXPECT_FLOAT_EQ(image.scaleX, 1.0f);
    Run(image, 0.1f);
    EXPECT_FLOAT_EQ(image.scaleX, 1.0f);
    EXPECT_FLOAT_EQ(image.scaleY, 1.0f);
    EXPECT_NE(image.GetAnimFlags() & MenuAnimImage::COLOUR_PULSE_RUNNING, 0u);
    const uint32_t before = image.GetCurrentColour();
    Run(image, 0.05f);
    EXPECT_NE(image.GetCurrentColour(), before) << "the colour still pulses";
}

TEST_F(WidgetTest, ScalePulseSwingsOncePerPeriodFromItsPhase) {
    MenuAnimImage falling, rising;
    falling.SetScalePulse(0.0f, 1.6f, 0.9f, 1.1f, 0.0f);
    rising.SetScalePulse(0.0f, 1.6f, 0.9f, 1.1f, 3.14159265f);
    falling.Update();
    rising.Update();
    EXPECT_LT(falling.scaleX, 1.0f) << "phase 0 shrinks first";
    EXPECT_GT(rising.scaleX, 1.0f - 1e-6f) << "phase pi grows first";
    // One full swing in 1.6 s: low after 0.4 s, high after 1.2 s, back at the middle at 1.6 s.
    MenuAnimImage pulse;
    // The period is 96 steps, so the extremes fall on whole steps, 24 and 72, and the tolerance
    // can be as tight as 0.001.
    pulse.SetScalePulse(0.0f, 1.6f, 0.9f, 1.1f, 0.0f);
    float low = 2.0f, high = 0.0f;
    for (int i = 0; i < 96; ++i) {
        pulse.Update();
        low = std::min(low, pulse.scaleX);
        high = std::max(high, pulse.scaleX);
    }
    EXPECT_NEAR(low, 0.9f, 1e-3f);
    EXPECT_NEAR(high, 1.1f, 1e-3f);
    EXPECT_NEAR(pulse.scaleX, 1.0f, 1e-3f);
    // A delay holds it.
    MenuAnimImage delayed;
    delayed.SetScalePulse(0.5f, 1.6f, 0.9f, 1.1f, 0.0f);
    Run(delayed, 0.45f);
    // During the delay the scale keeps its initial 0; it is not moved to the pulse's middle of
    // 1.0.
    EXPECT_EQ(delayed.scaleX, 0.0f);
}

TEST_F(WidgetTest, ColourPulseBlendsBetweenItsColours) {
    MenuAnimImage image;
    // A stored colour far from both pulse colours shows that the current colour comes from the
    // pulse while it runs.
    image.SetColour(1, 2, 3, 4);
    // The phase is a quarter turn, which starts the pulse at its second colour, red. Half of the 2
    // s period later it is at the first, blue.
    image.SetColourPulse(0.0f, 2.0f, 0xFF0000FFu, 0xFFFF0000u, 1.5707963f);
    image.Update(); // near the top: colour B
    const uint32_t c = image.GetCurrentColour();
    EXPECT_GE((c >> 16) & 0xFFu, 250u);
    EXPECT_LE(c & 0xFFu, 5u);
    Run(image, 1.0f); // half a period later: colour A
    const uint32_t d = image.GetCurrentColour();
    EXPECT_LE((d >> 16) & 0xFFu, 5u);
    EXPECT_GE(d & 0xFFu, 250u);
}

TEST_F(WidgetTest, SpinWrapsIntoAFullTurn) {
    MenuAnimImage image;
    // 5 s at 90 degrees a second is 450, wrapped to 90; the first argument adds nothing to the
    // angle. A backward spin wraps too, from -45 to 315.
    image.SetSpin(7.0f, 90.0f);
    Run(image, 5.0f);
    EXPECT_NEAR(image.GetAngle(), 90.0f, 0.01f);
    MenuAnimImage back;
    back.SetSpin(0.0f, -45.0f);
    Run(back, 1.0f);
    EXPECT_NEAR(back.GetAngle(), 315.0f, 0.01f);
}

TEST_F(WidgetTest, GlowBlinksItsCountThenHolds) {
    MenuGlowImage glow;
    EXPECT_EQ(glow.GetMode(), MenuGlowImage::MODE_HOLD);
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 0.0f);
    // The 2 s cycle is one rise and one fall of 1 s each. A count of 1 gives one whole cycle and
    // then a last rise, so the glow ends lit after about 3 s.
    glow.SetMotion(0.0f, 2.0f, 1);
    Run(glow, 0.5f);
    EXPECT_NEAR(glow.GetAlpha(), 0.5f, 0.02f);
    Run(glow, 0.5f);
    EXPECT_NEAR(glow.GetAlpha(), 1.0f, 0.02f) << "up in 1 s";
    Run(glow, 1.0f);
    EXPECT_NEAR(glow.GetAlpha(), 0.0f, 0.02f) << "down in 1 s";
    Run(glow, 1.0f);
    EXPECT_NEAR(glow.GetAlpha(), 1.0f, 0.05f) << "up in 1 s (to within the turning steps)";
    Run(glow, 0.05f);
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 1.0f);
    EXPECT_EQ(glow.GetMode(), MenuGlowImage::MODE_HOLD);
    Run(glow, 2.0f);
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 1.0f) << "holds";
    // Fading out after a delay, with no extra blink.
    glow.SetFadeOutMotion(0.3f, 2.0f, 0);
    // The 0.3 s delay is 18 steps at full alpha. The fade then needs 60 steps, and the 63 run
    // below leave three spare.
    Run(glow, 0.3f);
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 1.0f);
    Run(glow, 1.05f);
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 0.0f);
    EXPECT_EQ(glow.GetMode(), MenuGlowImage::MODE_HOLD);
}

// Without a cycle length there is no ramp to step along, so the three blinks are skipped and one
// Update reaches the end alpha: 1 for the normal motion, 0 for the fade out.
TEST_F(WidgetTest, GlowOfNoCycleJumpsToItsEndAlpha) {
    MenuGlowImage glow;
    glow.SetMotion(0.0f, 0.0f, 3);
    glow.Update();
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 1.0f);
    EXPECT_EQ(glow.GetMode(), MenuGlowImage::MODE_HOLD);
    glow.SetFadeOutMotion(0.0f, 0.0f, 3);
    glow.Update();
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 0.0f);
    // Replaces the alpha held after the fade, and is read back after the next Update.
    glow.SetMode2Alpha(0.4f);
    glow.Update();
    EXPECT_FLOAT_EQ(glow.GetAlpha(), 0.4f);
}

} // namespace

} // namespace menu_image_test
