// The single-pass screen filters on the GL-backed device: a picture cleared into the
// back buffer in blocks, one filter applied, the presented frame read back and compared
// with the filters' formulas.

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
    TestImage Apply(uint32_t id) {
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

}  // namespace
