// The star strip's capacity, filling and emptying by the numbers and what it draws, and
// the scroll arrows' show, pulse and hide timings and arrow turns.

#include "Headless.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/widgets/MenuStarStrip.h"

#include <gtest/gtest.h>

#include <vector>

namespace menu_star_strip_test {

namespace {

// A star picture of a given size that records what it is asked to draw.
struct FakeStar : PCMaterial {
    FakeStar(int32_t w, int32_t h) : w(w), h(h) {}
    int32_t GetWidth() const override { return w; }
    int32_t GetHeight() const override { return h; }
    // This call carries no size, so the star's own is recorded.
    void Draw2DNatural(int32_t x, int32_t y, uint32_t) override { natural.push_back({x, y, w, h}); }
    // Position is stored as passed, which for this call is the centre of the star and not its top
    // left corner. Depth, angle and colour are dropped.
    void Draw2DRotated(int32_t x, int32_t y, uint32_t, int32_t dw, int32_t dh, float, uint32_t) override {
        rotated.push_back({x, y, dw, dh});
    }
    struct Call {
        int32_t x, y, w, h;
    };
    int32_t w, h;
    std::vector<Call> natural, rotated;
};

struct StarStripTest : testing::Test {
    void SetUp() override { States::SetStepTimeSource(&dt); }
    void TearDown() override { States::SetStepTimeSource(nullptr); }
    // The services hold this member's address, so a test can assign another step length after
    // SetUp and the widgets pick it up.
    float dt = 0.005f;
};

TEST_F(StarStripTest, A384PixelStripOf16PixelStarsFillsIn036SecondsAndEmptiesToMinusOne) {
    FakeStar star(12, 16);
    MenuStarStrip strip;
    strip.SetMaterial(&star);
    // The requested width of 50 gives way to the star's 12; the height sets the capacity, 384 / 16
    // = 24.
    strip.SetSize(50, 384, true);
    EXPECT_EQ(strip.GetWidth(), 12.0f) << "always one star wide";
    EXPECT_EQ(strip.GetCapacity(), 24);
    strip.secondsPerStar = 0.015f;
    strip.Restart();
    EXPECT_TRUE(strip.IsFilling());
    int steps = 0;
    // The step limit makes a strip that never finishes fail the checks below instead of hanging
    // the run.
    while (strip.IsFilling() && steps < 1000) {
        strip.Update();
        ++steps;
    }
    // 0.36 s is 72 steps of 5 ms; the step after the last star turns the strip idle.
    EXPECT_NEAR(float(steps) * dt, 0.36f, 2.5f * dt);
    EXPECT_EQ(strip.GetLitCount(), 24);
    EXPECT_EQ(strip.GetState(), MenuStarStrip::STATE_IDLE);
    EXPECT_TRUE(strip.HasReached(24));
    EXPECT_TRUE(strip.HasReached(25)) << "beyond the capacity";

    strip.StartEmptying();
    // The last star stops counting as lit as soon as emptying starts, since it is the one now
    // shrinking. Going from 23 to -1 still takes 24 stars' time, and the final -1 is why even a
    // count of 0 is no longer reached.
    EXPECT_EQ(strip.GetLitCount(), 23);
    steps = 0;
    while (strip.IsEmptying() && steps < 1000) {
        strip.Update();
        ++steps;
    }
    EXPECT_NEAR(float(steps) * dt, 0.36f, 2.5f * dt);
    EXPECT_EQ(strip.GetLitCount(), -1);
    EXPECT_EQ(strip.GetState(), MenuStarStrip::STATE_IDLE);
    EXPECT_FALSE(strip.HasReached(0));
}

TEST_F(StarStripTest, DrawsLitStarsDownTheColumnAndTheGrowingOneFromItsCentre) {
    FakeStar star(12, 16);
    MenuStarStrip strip;
    strip.SetMaterial(&star);
    strip.SetBorderWidth(0);
    // 100 / 16 is 6.25, and only whole stars count.
    strip.SetRect(100, 40, 500, 0, 100, true); // capacity 6
    strip.secondsPerStar = 0.02f;
    strip.Restart();
    // 9 steps of 5 ms are 45 ms, and at 20 ms a star that is 2.25 stars.
    for (int i = 0; i < 9; ++i) strip.Update(); // 2 stars and a quarter
    ASSERT_EQ(strip.GetLitCount(), 2);
    strip.Draw();
    ASSERT_EQ(star.natural.size(), 2u);
    EXPECT_EQ(star.natural[1].x, 100);
    EXPECT_EQ(star.natural[1].y, 56);
    ASSERT_EQ(star.rotated.size(), 1u);
    EXPECT_EQ(star.rotated[0].x, 106);
    // The lit stars start at y 40 and 56, so the third row starts at 72 and its centre is 8 lower.
    // Growing about the centre keeps the star in place as it widens.
    EXPECT_EQ(star.rotated[0].y, 72 + 8);
    // Computed from the strip's own fraction because of the truncation: a fraction a hair under
    // 0.25 would give 2, not 3.
    EXPECT_EQ(star.rotated[0].w, int(12 * strip.GetFraction()));
    EXPECT_NEAR(strip.GetFraction(), 0.25f, 1e-3f);

    star.natural.clear();
    star.rotated.clear();
    // Lights all six at once, with no Update needed.
    strip.Fill();
    strip.Draw();
    EXPECT_EQ(star.natural.size(), 6u);
    EXPECT_TRUE(star.rotated.empty()) << "a full strip grows no star";
}

TEST_F(StarStripTest, AStarOfNoHeightOrAStripLowerThanAStarHoldsNoStars) {
    FakeStar flat(12, 0);
    MenuStarStrip strip;
    strip.SetMaterial(&flat);
    strip.SetSize(12, 100, true);
    // A height of zero must not be divided by; the capacity becomes 0, and Restart then has
    // nothing to fill and leaves the strip idle.
    EXPECT_EQ(strip.GetCapacity(), 0);
    strip.Restart();
    EXPECT_FALSE(strip.IsFilling());
    strip.Update();
    strip.Draw();
    EXPECT_TRUE(flat.natural.empty() && flat.rotated.empty());

    FakeStar star(12, 16);
    strip.SetMaterial(&star);
    strip.SetSize(12, 10, true);
    EXPECT_EQ(strip.GetCapacity(), 0);
    strip.StartEmptying();
    EXPECT_FALSE(strip.IsEmptying());
    // A count beyond the capacity is reported as reached, so code waiting for a star that cannot
    // fit is not held up for ever.
    EXPECT_TRUE(strip.HasReached(1));

    MenuStarStrip noPicture; // no shared archive: no star
    noPicture.SetSize(12, 100, true);
    EXPECT_EQ(noPicture.GetCapacity(), 0);
    noPicture.Draw();
}

TEST_F(StarStripTest, ArrowsAreShownAfter06SecondsPulseThenAndAreGone04SecondsAfterHide) {
    // Takes effect although SetUp has already run, because the source is a pointer to this member.
    dt = 1.0f / 60.0f;
    FakeStar picture(20, 20);
    MenuScrollArrows arrows, plain;
    arrows.Init(MenuScrollArrows::MODE_MIRRORED);
    plain.Init(MenuScrollArrows::MODE_PLAIN);
    for (MenuScrollArrows* a : {&arrows, &plain}) {
        a->Button().SetImage(&picture, true);
        a->Arrow().SetImage(&picture, true);
    }
    arrows.Place(200, 100, 600, true);
    EXPECT_TRUE(arrows.IsPlaced());
    EXPECT_EQ(arrows.Arrow().GetDepth(), 602u);
    arrows.Show();
    plain.Show();
    EXPECT_FALSE(arrows.IsShown());
    // Steps both pairs together so that their pulses can be compared at the same moment.
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            arrows.Update();
            plain.Update();
        }
    };
    run(33); // 0.55 s
    EXPECT_FALSE(arrows.IsShown()) << "the arrow is still popping";
    run(7); // 0.67 s
    EXPECT_TRUE(arrows.IsShown());
    // True while the arrows are in view: it tells that no settle is running, so it means gone only
    // when asked after Hide.
    EXPECT_TRUE(arrows.IsHidden()) << "both settles have ended";
    const uint32_t pulse = MenuAnimImage::SCALE_PULSE_RUNNING | MenuAnimImage::COLOUR_PULSE_RUNNING;
    EXPECT_EQ(arrows.Button().GetAnimFlags() & pulse, pulse);
    run(20); // about a quarter period into the pulse
    // The mirrored pair swings opposite to the plain one.
    EXPECT_LT((arrows.Button().scaleX - 1.0f) * (plain.Button().scaleX - 1.0f), -0.001f);

    // Read before Hide, which stops the pulse and shrinks from the current scale instead of from
    // 1.0.
    const float from = arrows.Button().scaleX;
    arrows.Hide();
    EXPECT_FALSE(arrows.IsHidden());
    EXPECT_EQ(arrows.Button().GetAnimFlags() & pulse, 0u);
    run(12); // 0.2 s: half way
    EXPECT_NEAR(arrows.Arrow().scaleX, from / 2.0f, 0.05f);
    // 25 steps in all, about 0.417 s, one step past the 0.4 s the hide takes.
    run(13);
    EXPECT_TRUE(arrows.IsHidden());
    EXPECT_EQ(arrows.Button().scaleX, 0.0f);
    EXPECT_EQ(arrows.Arrow().scaleY, 0.0f);
}

} // namespace

} // namespace menu_star_strip_test
