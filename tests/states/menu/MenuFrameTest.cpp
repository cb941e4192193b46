// The menu frame's mesh (corner placement and scaling, mitres at square, straight and
// hairpin corners, the fill strip's order and texture range, bounds per outline) and
// the button-prompt bar (ten prompts, one per button, the panel's order, Layout
// spawning the panel's state, which ends at least 0.3 s after the button's release).

#include "GuiFixture.h"
#include "GuiStates.h"
#include "MenuTestSupport.h"
#include "input/Controllers.h"
#include "states/menu/GSButtonStack.h"
#include "states/menu/MenuFrame.h"

#include <cmath>

namespace menu_frame_test {

namespace {

using MenuFrameTest = GuiFixture;

struct XY {
    float x, y;
};

XY At(const PCMaterial::ScreenVertex& v) { return {v.x, v.y}; }

void ExpectNear(XY got, XY want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

// A frame at (100, 50), 200 x 100 outside a border of 5: client (105, 55, 190, 90).
void Place(MenuFrame* frame, int32_t w = 200, int32_t h = 100) {
    frame->SetRect(100, 50, 1000, w, h, true);
    frame->BuildMesh();
}

TEST_F(MenuFrameTest, PointsHangFromTheirCornersAndANarrowRectangleScalesTheOffsets) {
    MenuFrame frame;
    frame.ShapeStandard(); // dx from -45 to 0, dy from -23 to 15
    EXPECT_EQ(frame.GetBoundsWidth(), 45);
    EXPECT_EQ(frame.GetBoundsHeight(), 38);
    Place(&frame);
    // Wide enough: offsets kept. Point 2 (-17, 15) of the bottom-right corner.
    EXPECT_EQ(frame.GetPoint(2).x, 105 + 190 - 17);
    EXPECT_EQ(frame.GetPoint(2).y, 55 + 90 + 15);
    EXPECT_EQ(frame.GetPoint(7).x, 105 + 190 - 45); // (-45, -11) of the top right
    EXPECT_EQ(frame.GetPoint(7).y, 55 - 11);
    // Client 30 x 19 (outer 40 x 29): x offsets scale by 30 / 45, y offsets by 19 / 38.
    Place(&frame, 40, 29);
    EXPECT_EQ(frame.GetPoint(7).x, 105 + 30 - 30);
    EXPECT_EQ(frame.GetPoint(2).x, int(-17.0f * 30.0f / 45.0f + 105.0f) + 30) << "truncated before the corner is added";
    EXPECT_EQ(frame.GetPoint(2).y, int(7.5f + 55.0f) + 19);
    EXPECT_EQ(frame.GetPoint(7).y, int(-5.5f + 55.0f));
}

TEST_F(MenuFrameTest, MitresPushSquareCornersDiagonallyStraightRunsAlongTheNormalAndHairpinsStayFinite) {
    MenuFrame frame;
    frame.Reset(); // border 5, shadow extra 4, shadow offset (5, 5)
    frame.AddPoint(0, 0, MenuFrame::TOP_LEFT);
    frame.AddPoint(0, 45, MenuFrame::TOP_LEFT); // half way down the left edge (client height 90)
    frame.AddPoint(0, 0, MenuFrame::BOTTOM_LEFT);
    frame.AddPoint(0, 0, MenuFrame::BOTTOM_RIGHT);
    frame.AddPoint(0, 0, MenuFrame::TOP_RIGHT);
    Place(&frame);
    const PCMaterial::ScreenVertex* border = frame.GetBorderVertices();
    const PCMaterial::ScreenVertex* shadow = frame.GetShadowVertices();
    // Top left (105, 55), a right angle: f = 1 / sin 45; the pair lies on the diagonal,
    // 3 f inside and 5 f outside, that is 3 and 5 pixels along each axis.
    ExpectNear(At(border[0]), {108, 58}, "inner");
    ExpectNear(At(border[1]), {100, 50}, "outer");
    // The shadow: 4 inside, 5 + 4 outside, then moved by (5, 5).
    ExpectNear(At(shadow[0]), {114, 64}, "shadow inner");
    ExpectNear(At(shadow[1]), {101, 51}, "shadow outer");
    // The mid point of the left edge: f = 1 and the pair across the edge.
    ExpectNear(At(border[2]), {108, 100}, "straight inner");
    ExpectNear(At(border[3]), {100, 100}, "straight outer");
    // The strip closes on the first pair again.
    ExpectNear(At(border[10]), At(border[0]), "closing inner");
    ExpectNear(At(border[11]), At(border[1]), "closing outer");
    EXPECT_EQ(border[0].depth, 1000u);
    EXPECT_EQ(shadow[0].depth, 992u);
    EXPECT_EQ(frame.GetFillVertices()[0].depth, 998u);
    EXPECT_EQ(border[4].u, 2.0f);
    EXPECT_EQ(border[4].v, 1.0f);
    EXPECT_EQ(border[5].v, 0.0f);
    EXPECT_EQ(shadow[4].v, 0.875f);
    EXPECT_EQ(shadow[5].v, 0.125f);

    // A hairpin: the last point's two neighbours lie on one side. The factor is capped at
    // 8, so the pair lies 3 x 8 and 5 x 8 pixels away along the shared direction.
    MenuFrame pin;
    pin.Reset();
    pin.AddPoint(0, 0, MenuFrame::TOP_LEFT);
    pin.AddPoint(50, 0, MenuFrame::TOP_LEFT);
    pin.AddPoint(100, 0, MenuFrame::TOP_LEFT);
    Place(&pin);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(std::isfinite(pin.GetBorderVertices()[i].x) && std::isfinite(pin.GetBorderVertices()[i].y)) << i;
        ASSERT_TRUE(std::isfinite(pin.GetShadowVertices()[i].x)) << i;
    }
    ExpectNear(At(pin.GetBorderVertices()[4]), {205 + 24, 55}, "hairpin inner");
    ExpectNear(At(pin.GetBorderVertices()[5]), {205 - 40, 55}, "hairpin outer");
}

TEST_F(MenuFrameTest, TheFillZigZagsFromBothEndsWithTheTextureFromItsLeftAndBottom) {
    MenuFrame frame;
    frame.ShapeSmall(); // 7 points
    Place(&frame);
    const int order[] = {0, 1, 6, 2, 5, 3, 4};
    const PCMaterial::ScreenVertex* fill = frame.GetFillVertices();
    float minX = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(fill[i].x, float(frame.GetPoint(order[i]).x)) << i;
        EXPECT_EQ(fill[i].y, float(frame.GetPoint(order[i]).y)) << i;
        minX = std::min(minX, fill[i].x);
        maxY = std::max(maxY, fill[i].y);
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(fill[i].u, (fill[i].x - minX) / 512.0f);
        EXPECT_FLOAT_EQ(fill[i].v, 1.0f - (maxY - fill[i].y) / 512.0f);
        EXPECT_EQ(fill[i].colour, 0xFAAAAAAAu) << "the fill colour (170, 170, 170, 250)";
    }
    EXPECT_EQ(frame.GetBorderVertices()[0].colour, 0xFF410F06u) << "the border colour (65, 15, 6)";
    EXPECT_EQ(frame.GetShadowVertices()[0].colour, 0x80FFFFFFu);
    // Half faded: alphas follow the opacity.
    frame.SetOpacity(0.5f, true);
    frame.BuildMesh();
    EXPECT_EQ(frame.GetFillVertices()[0].colour >> 24, 125u);
    EXPECT_EQ(frame.GetShadowVertices()[0].colour >> 24, 64u);
}

TEST_F(MenuFrameTest, EachOutlineHasItsOwnBoundsAndAFourteenthPointIsIgnored) {
    MenuFrame frame;
    frame.ShapeDialog(); // reaches -100
    EXPECT_EQ(frame.GetBoundsWidth(), 100);
    frame.ShapeStandard();
    EXPECT_EQ(frame.GetBoundsWidth(), 45) << "a reshaped frame scales to its own outline";
    frame.ShapeTall(40);
    EXPECT_EQ(frame.GetPointCount(), 13);
    frame.AddPoint(500, 500, MenuFrame::TOP_LEFT);
    EXPECT_EQ(frame.GetPointCount(), 13);
    EXPECT_EQ(frame.GetBoundsWidth(), 84 + 48) << "from -48 to 84; the refused point does not count";
    frame.ShapeTall(0);
    EXPECT_EQ(frame.GetPointCount(), 9) << "no tab";
    frame.ShapeButtonBar(46); // a = 69, b = 92
    EXPECT_EQ(frame.GetPoint(5).dx, 69);
    EXPECT_EQ(frame.GetPoint(6).dx, 92);
    frame.ShapeWide();
    EXPECT_EQ(frame.GetBorderWidth(), 3);
    frame.ShapeStoreTab(2);
    EXPECT_EQ(frame.GetPointCount(), 8);
    frame.ShapeStoreTab(7);
    EXPECT_EQ(frame.GetPointCount(), 4);
}

TEST_F(MenuFrameTest, WithoutItsMaterialsAFrameDrawsThePlainBoxAndFollowKeepsItsOwnBorder) {
    MenuFrame frame;
    frame.ShapeStandard(); // no shared archive: no materials
    Place(&frame);
    TakeRects();
    frame.Draw();
    EXPECT_FALSE(TakeRects().empty()) << "the element box";

    GUIElement panel;
    panel.SetRect(10, 20, 500, 300, 200, true);
    panel.SetBorderWidth(1);
    panel.SetColour2(1, 2, 3, 255, true);
    panel.SetOpacity(0.25f, true);
    frame.Follow(panel);
    EXPECT_EQ(frame.GetBorderWidth(), 5);
    EXPECT_EQ(frame.GetBorderVertices()[0].colour & 0xFFFFFFu, 0x410F06u);
    EXPECT_EQ(frame.GetOpacity(), 0.25f);
    EXPECT_EQ(frame.GetPoint(0).x, 15) << "placed over the panel's rectangle, inside its own border";
    EXPECT_EQ(frame.GetPoint(0).y, 25);
}

// ---- The button-prompt bar ----

struct ButtonStackTest : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        g_Controllers[0] = &pad;
        root.Start();
        GSButtonStack::ClearCachedCodes();
        stack.Init();
    }
    void TearDown() override {
        root.KillChildState();
        g_Controllers[0] = nullptr;
        GuiFixture::TearDown();
    }
    menutest::FakeController pad; // glyph code of a button: 1000 + button
    TestRoot root;
    GSButtonStack stack;
};

TEST_F(ButtonStackTest, TenPromptsPerFrameOnePerButtonSortedByGroupThenNewestFirst) {
    LogCapture log;
    stack.StartFrame();
    EXPECT_EQ(GSButtonStack::CachedCode(0), 1028u);
    EXPECT_EQ(GSButtonStack::CachedCode(3), 1031u);
    const int buttons[] = {45, 29, 12, 28, 31, 50};
    for (int b : buttons) EXPECT_TRUE(stack.AddToStack(b, uint32_t(100 + b)));
    EXPECT_FALSE(stack.AddToStack(29, 7)) << "one prompt per button";
    EXPECT_FALSE(log.contains("full"));
    for (int b = 60; b < 64; ++b) EXPECT_TRUE(stack.AddToStack(b, 1));
    EXPECT_FALSE(stack.AddToStack(70, 1));
    EXPECT_TRUE(log.contains("[GSButtonStack::AddToStack] WARNING: Button stack full\n"));
    EXPECT_EQ(stack.EndFrame(), 10);

    stack.Layout(nullptr);
    EXPECT_EQ(stack.GetMode(), GSButtonStack::MODE_PANEL);
    // select, back, second alternative, then the others from the newest.
    const int want[] = {28, 29, 31, 63, 62, 61, 60, 50, 12, 45};
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(stack.GetDisplay(i), nullptr);
        EXPECT_EQ(stack.GetDisplay(i)->code, uint32_t(1000 + want[i])) << i;
    }
    EXPECT_EQ(stack.GetDisplay(1)->group, 1);
    EXPECT_EQ(stack.GetDisplay(3)->group, 4);
    EXPECT_EQ(stack.GetHeight(), float(stack.GetLineHeight() + 10 * (stack.GetLineHeight() + 6)));

    // The next frame keeps this one's prompts as the previous ones.
    stack.StartFrame();
    EXPECT_EQ(stack.GetPrevious(0).code, 1045u);
    EXPECT_EQ(stack.GetCurrent(0).slot, -1);
    EXPECT_EQ(stack.EndFrame(), 0);
    stack.Layout(nullptr);
    EXPECT_EQ(stack.GetMode(), GSButtonStack::MODE_HINT) << "no prompts: no panel";
}

TEST_F(ButtonStackTest, UnbalancedFramesAreLoggedAndIgnored) {
    LogCapture log;
    EXPECT_EQ(stack.EndFrame(), 0);
    EXPECT_TRUE(log.contains("[GSButtonStack::StartFrame] WARNING: Button stack EndFrame called while not in frame"));
    stack.StartFrame();
    stack.AddToStack(28, 59);
    stack.StartFrame();
    EXPECT_TRUE(log.contains("StartFrame called while already in frame - ignoring it"));
    EXPECT_EQ(stack.EndFrame(), 1) << "the second start did not clear the frame";
}

TEST_F(ButtonStackTest, LayoutSpawnsThePanelStateWhichEndsAtLeastATenthOfASecondPastItsMinimum) {
    stack.StartFrame();
    stack.AddToStack(28, 59);
    stack.EndFrame();
    stack.Layout(&root);
    root.Tick();
    auto* panel = dynamic_cast<GSButtonStackState*>(root.GetChild());
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->GetName(), "GSButtonStackState");

    // A tap: button 71 is already up. The state still shows for 0.3 s.
    int steps = 1;
    while (root.GetChild() != nullptr && steps < 100) {
        root.Tick();
        ++steps;
    }
    EXPECT_GE(float(steps) * stepTime, GSButtonStackState::kMinShowTime);
    EXPECT_LE(float(steps) * stepTime, GSButtonStackState::kMinShowTime + 4 * stepTime);
    EXPECT_EQ(stack.GetMode(), GSButtonStack::MODE_HINT);
    EXPECT_TRUE(stack.InFrame()) << "its clean-up starts the next frame";
    stack.EndFrame();

    // Held for a second: the state stays while the button is down and ends after release.
    stack.StartFrame();
    stack.AddToStack(29, 56);
    stack.EndFrame();
    pad.Press(71);
    stack.Layout(&root);
    for (int i = 0; i < 60; ++i) root.Tick();
    EXPECT_NE(root.GetChild(), nullptr);
    pad.Release(71);
    root.Tick();
    root.Tick();
    EXPECT_EQ(root.GetChild(), nullptr);
}

} // namespace

} // namespace menu_frame_test
