// The screen filters on the GL-backed device: a picture cleared into the back buffer in
// blocks, one filter applied (over a few frames for the motion blurs), the presented
// frame read back and compared with the filters' formulas.

#include "TestWindow.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"
#include "TestSettings.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace filter_render_test {

namespace {

class FilterRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        ASSERT_NE(manager->screenCopy(), nullptr);
    }
    void TearDown() override {
        GrClose();
        EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    }
    // Fills [x0, x1) x [y0, y1) of the back buffer with a colour.
    void Fill(LONG x0, LONG y0, LONG x1, LONG y1, uint32_t argb) {
        const D3DRECT r = {x0, y0, x1, y1};
        renderer->device()->Clear(1, &r, D3DCLEAR_TARGET, argb, 1.0f, 0);
    }
    TestImage Apply(uint32_t id, float parameter = 0.0f) {
        manager->filter(id)->parameter = parameter;
        manager->enableFilter(id);
        manager->applyFilters();
        Direct3D::getInstance()->present();
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    GrFilterManager* manager = GrFilterManager::getInstance();
};

testing::AssertionResult Near(uint32_t got, int r, int g, int b, int tolerance = 4) {
    const int c[3] = {int(got >> 16 & 0xFF), int(got >> 8 & 0xFF), int(got & 0xFF)};
    const int e[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(c[i] - e[i]) > tolerance) {
            return testing::AssertionFailure() << std::hex << got << " is not near " << std::dec << r << "," << g
                                               << "," << b;
        }
    }
    return testing::AssertionSuccess();
}

TEST_F(FilterRenderTest, OneTapFiltersFollowTheirFormulas) {
    struct Case {
        uint32_t id;
        int red[3];    // of pure red
        int white[3];  // of white
        int blue[3];   // of (64, 128, 255)
    };
    const Case cases[] = {
        {3, {77, 77, 77}, {255, 255, 255}, {123, 123, 123}},  // grey of red 0.3
        {4, {0, 255, 255}, {0, 0, 0}, {191, 127, 0}},         // negative
        {7, {125, 62, 20}, {255, 241, 199}, {172, 110, 67}},   // sepia of white (1, 0.946, 0.779)
    };
    for (const Case& c : cases) {
        Fill(0, 0, 320, 480, 0xFFFF0000u);
        Fill(320, 0, 640, 480, 0xFFFFFFFFu);
        Fill(100, 200, 200, 300, 0xFF4080FFu);
        const TestImage image = Apply(c.id);
        EXPECT_TRUE(Near(image.at(40, 40), c.red[0], c.red[1], c.red[2])) << "filter " << c.id;
        EXPECT_TRUE(Near(image.at(500, 400), c.white[0], c.white[1], c.white[2])) << "filter " << c.id;
        EXPECT_TRUE(Near(image.at(150, 250), c.blue[0], c.blue[1], c.blue[2])) << "filter " << c.id;
    }
}

TEST_F(FilterRenderTest, EdgeFiltersMarkAStepOfAnEighthAndKeepFlatAreas) {
    // A step of luminance 0.125 (grey 96 to grey 128) along x = 320.
    for (uint32_t id : {2u, 5u}) {
        Fill(0, 0, 320, 480, 0xFF606060u);
        Fill(320, 0, 640, 480, 0xFF808080u);
        const TestImage image = Apply(id);
        if (id == 2) {
            EXPECT_TRUE(Near(image.at(100, 100), 96, 96, 96));
            EXPECT_TRUE(Near(image.at(500, 100), 128, 128, 128));
        } else {
            EXPECT_TRUE(Near(image.at(100, 100), 255, 255, 255));
            EXPECT_TRUE(Near(image.at(500, 100), 255, 255, 255));
        }
        // The pixels either side of the step see it between their diagonal neighbours.
        EXPECT_TRUE(Near(image.at(320, 100), 0, 0, 0) || Near(image.at(319, 100), 0, 0, 0)) << "filter " << id;
    }
}

TEST_F(FilterRenderTest, SharpenKeepsFlatAreasAndLiftsAStep) {
    Fill(0, 0, 640, 240, 0xFF404040u);
    Fill(0, 240, 640, 480, 0xFF808080u);
    const TestImage image = Apply(6);
    EXPECT_TRUE(Near(image.at(300, 100), 64, 64, 64));
    EXPECT_TRUE(Near(image.at(300, 400), 128, 128, 128));
    // Just below the step the pixel above is darker: 4 x 128 - 64 - 128 - 128 = 192.
    EXPECT_TRUE(Near(image.at(300, 240), 192, 192, 192));
}

// The motion blur mixes the picture with the history by p: a still picture is kept, and
// what leaves a place fades to half each frame.
TEST_F(FilterRenderTest, MotionBlurTrailHalvesEachFrame) {
    auto still = [&] {
        Fill(0, 0, 640, 480, 0xFF000000u);
        Fill(100, 100, 300, 300, 0xFFFFFFFFu);
        return Apply(8, 0.5f);
    };
    TestImage image;
    for (int frame = 0; frame < 10; ++frame) image = still();
    EXPECT_TRUE(Near(image.at(200, 200), 255, 255, 255));
    EXPECT_TRUE(Near(image.at(500, 400), 0, 0, 0));
    // The block leaves: its place shows 1/2, 1/4, 1/8 of white.
    for (int expected : {128, 64, 32}) {
        Fill(0, 0, 640, 480, 0xFF000000u);
        image = Apply(8, 0.5f);
        EXPECT_TRUE(Near(image.at(200, 200), expected, expected, expected)) << expected;
        EXPECT_TRUE(Near(image.at(500, 400), 0, 0, 0));
    }
}

// At p = 0 the picture comes back alone, sampled on texel corners (a half-pixel 2 x 2
// average), and the history is still refreshed: p = 1 then shows only that history.
TEST_F(FilterRenderTest, MotionBlurAtZeroShowsThePictureAndStillKeepsIt) {
    Fill(0, 0, 320, 480, 0xFF000000u);
    Fill(320, 0, 640, 480, 0xFFFFFFFFu);
    TestImage image = Apply(8, 0.0f);
    EXPECT_TRUE(Near(image.at(318, 100), 0, 0, 0));
    EXPECT_TRUE(Near(image.at(320, 100), 128, 128, 128));
    EXPECT_TRUE(Near(image.at(322, 100), 255, 255, 255));
    Fill(0, 0, 640, 480, 0xFFFF0000u);
    image = Apply(8, 1.0f);
    EXPECT_TRUE(Near(image.at(100, 100), 0, 0, 0));
    EXPECT_TRUE(Near(image.at(500, 100), 255, 255, 255));
}

// The edge motion blur with p = 0.8 over a white history shows on a black picture the
// mix itself: 0.8 at the border, 0.8 x 192/255 at the quarter points and 0.8 x 32/255 at
// the centre. The two motion blurs share the history: the plain one at p = 0 leaves the
// white picture there.
TEST_F(FilterRenderTest, EdgeMotionBlurWeighsTheBorderMost) {
    Fill(0, 0, 640, 480, 0xFFFFFFFFu);
    Apply(8, 0.0f);
    Fill(0, 0, 640, 480, 0xFF000000u);
    const TestImage image = Apply(9, 0.8f);
    const struct {
        int x, y, value;
    } points[] = {{1, 1, 204},     {320, 1, 204},   {638, 240, 204},  {1, 240, 204},   {320, 478, 204},
                  {160, 120, 154}, {480, 120, 154}, {160, 360, 154},  {480, 360, 154}, {320, 240, 26}};
    for (const auto& p : points) {
        EXPECT_TRUE(Near(image.at(p.x, p.y), p.value, p.value, p.value)) << p.x << "," << p.y;
    }
}

// The blur at p = 0 is the picture alone (sampled as the motion blur samples it); at
// p = 1 it is the blurred 256 x 256 copy alone: flat areas keep their colour and a hard
// step spreads over several pixels either side.
TEST_F(FilterRenderTest, BlurAtZeroAndOne) {
    for (float p : {0.0f, 1.0f}) {
        Fill(0, 0, 320, 480, 0xFF000000u);
        Fill(320, 0, 640, 480, 0xFFFFFFFFu);
        const TestImage image = Apply(10, p);
        EXPECT_TRUE(Near(image.at(100, 240), 0, 0, 0)) << p;
        EXPECT_TRUE(Near(image.at(540, 240), 255, 255, 255)) << p;
        EXPECT_TRUE(Near(image.at(320, 240), 128, 128, 128, 12)) << p;
        // Pixels strictly between black and white, and the step's symmetry about 320.
        int between = 0;
        for (int d = 1; d < 16; ++d) {
            const int left = int(image.at(320 - d, 240) & 0xFF), right = int(image.at(320 + d, 240) & 0xFF);
            between += (left > 8 && left < 247 ? 1 : 0) + (right > 8 && right < 247 ? 1 : 0);
            EXPECT_NEAR(left + right, 255, 12) << "p " << p << " at " << d;
        }
        if (p == 0.0f) {
            EXPECT_EQ(between, 0);  // only the half-pixel average at 320
        } else {
            EXPECT_GE(between, 8);  // the blur reaches a few texels of 256 (2.5 pixels each) either side
        }
    }
}

// The bloom with the frame's parameter 0.45: nothing below the threshold 0.55 changes;
// above it the luminance of the excess, times the colour, is blurred and added.
TEST_F(FilterRenderTest, BloomAddsWhatIsAboveItsThreshold) {
    Fill(0, 0, 640, 480, 0xFF000000u);
    Fill(20, 40, 180, 200, 0xFF808080u);   // 0.5: below the threshold
    Fill(240, 40, 400, 200, 0xFFFF9999u);  // (1, 0.6, 0.6)
    Fill(460, 40, 620, 200, 0xFF999999u);  // 0.6 grey
    Fill(200, 300, 440, 440, 0xFFFFFFFFu);
    const TestImage image = Apply(0, 0.45f);
    EXPECT_TRUE(Near(image.at(100, 120), 128, 128, 128));
    // h = (0.45, 0.05, 0.05), b = 0.17: (1, 0.6 + 0.17 x 0.6, ...)
    EXPECT_TRUE(Near(image.at(320, 120), 255, 179, 179));
    // h = b = 0.05: 0.6 + 0.05 x 0.6 = 0.63
    EXPECT_TRUE(Near(image.at(540, 120), 161, 161, 161));
    EXPECT_TRUE(Near(image.at(320, 370), 255, 255, 255));
    // White adds 0.45 of itself, spread by the blur into the black around it.
    const int halo = int(image.at(198, 370) & 0xFF);
    EXPECT_GT(halo, 6);
    EXPECT_LT(halo, 0.45 * 255 / 2);
    EXPECT_TRUE(Near(image.at(188, 370), 0, 0, 0));
    EXPECT_TRUE(Near(image.at(100, 400), 0, 0, 0));
}

}  // namespace

} // namespace filter_render_test
