// The GUI element: the three movement modes, the aligned areas, the bordered box and
// its 2b + 2 rule, opacity in the drawn colours, the setters' limits and notifications,
// and the clipped rectangle.

#include "GuiFixture.h"
#include "states/gui/GUIElement.h"

#include <cmath>

namespace gui_element_test {

namespace {

using GUIElementTest = GuiFixture;

// Counts the change notifications.
class Watched : public GUIElement {
public:
    int moves = 0, resizes = 0, colours = 0, speeds = 0;
    void OnMove(bool) override { ++moves; }
    void OnResize(bool) override { ++resizes; }
    void OnColourChanged(bool) override { ++colours; }
    void OnMoveSpeedChanged() override { ++speeds; }
};

class Exposed : public GUIElement {
public:
    float Progress() const { return moveProgress; }
};

TEST_F(GUIElementTest, EasingCoversItsShareOfTheDistanceAndSnapsWithinSixTenthsOfAPixel) {
    GUIElement e;
    e.SetPosition(0, 0, true);
    e.SetPosition(100, 0, false);
    e.Update();
    // 1/60 x 50 x 0.05 = 4.17 % of the remaining distance per step.
    EXPECT_NEAR(e.GetX(), 100.0f * (2.5f / 60.0f), 1e-4f);
    int steps = 1;
    while (e.GetX() != 100.0f && steps < 1000) {
        const float before = e.GetX();
        e.Update();
        ++steps;
        if (e.GetX() != 100.0f) {
            EXPECT_GE(100.0f - e.GetX(), 0.6f) << "no step ends within 0.6 of the target without snapping";
        } else {
            EXPECT_LT(100.0f - (before + (100.0f - before) * (2.5f / 60.0f)), 0.6f);
        }
    }
    // The remaining distance 100 x 0.9583^n falls below 0.6 after 121 steps.
    EXPECT_EQ(steps, 121);
}

TEST_F(GUIElementTest, ConstantSpeedMovesEachAxisOnItsOwn) {
    GUIElement e;
    e.SetMoveSpeed(100.0f, GUIElement::MOVE_CONSTANT);
    e.SetPosition(0, 0, true);
    e.SetPosition(50, 200, false);
    for (int i = 0; i < 30; ++i) e.Update(); // half a second
    EXPECT_FLOAT_EQ(e.GetX(), 50.0f) << "x reached first and stays";
    EXPECT_NEAR(e.GetY(), 50.0f, 1e-3f);
    for (int i = 0; i < 100; ++i) e.Update();
    EXPECT_FLOAT_EQ(e.GetY(), 200.0f);
    // A negative speed stands still in this mode; the easing mode limits to 0..1.
    e.SetMoveSpeed(-5.0f, GUIElement::MOVE_CONSTANT);
    e.SetPosition(0, 0, false);
    e.Update();
    EXPECT_FLOAT_EQ(e.GetX(), 50.0f);
}

TEST_F(GUIElementTest, AcceleratingModeGainsSpeedAlongTheLineAndResetsAtTheTarget) {
    Exposed e;
    e.SetMoveSpeed(600.0f, GUIElement::MOVE_ACCELERATE);
    e.SetPosition(0, 0, true);
    e.SetPosition(300, 400, false); // a 3-4-5 line of 500 pixels
    float last = 0.0f, lastStep = 0.0f;
    int steps = 0;
    while ((e.GetX() != 300.0f || e.GetY() != 400.0f) && steps < 600) {
        e.Update();
        ++steps;
        const float travelled = std::hypot(e.GetX(), e.GetY());
        const float step = travelled - last;
        if (e.GetY() < 399.0f) {
            EXPECT_GT(step, lastStep) << "each step is longer than the one before";
            EXPECT_NEAR(e.GetX() / e.GetY(), 0.75f, 1e-3f) << "along the straight line";
        }
        last = travelled;
        lastStep = step;
    }
    // progress after n steps is 10n px/s, so n(n+1)/2 x 10/60 >= 500 at n = 77.
    EXPECT_EQ(steps, 77);
    EXPECT_FLOAT_EQ(e.Progress(), 0.0f) << "at the target the running speed goes back to 0";
}

TEST_F(GUIElementTest, AlignmentPlacesTheBoxAndTheClientAreaLiesInsideTheBorder) {
    struct Case {
        int h, v;
        int left, top;
    } cases[] = {{0, 3, 100, 50}, {1, 1, 75, 35}, {2, 4, 50, 20}, {4, 2, 50, 20}, {3, 0, 100, 50}};
    for (const Case& c : cases) {
        GUIElement e;
        e.SetAlignment(c.h, c.v);
        e.SetRect(100, 50, 1000, 50, 30, true);
        int32_t left, top, w, h;
        e.GetOuterArea(&left, &top, &w, &h);
        EXPECT_EQ(left, c.left) << c.h;
        EXPECT_EQ(top, c.top) << c.v;
        EXPECT_EQ(w, 50);
        EXPECT_EQ(h, 30);
        e.SetBorderWidth(3);
        const Rect client = e.GetClientRect();
        EXPECT_EQ(client.x, c.left + 3);
        EXPECT_EQ(client.y, c.top + 3);
        EXPECT_EQ(client.w, 44);
        EXPECT_EQ(client.h, 24);
    }
    GUIElement small;
    small.SetBorderWidth(-2);
    EXPECT_EQ(small.GetBorderWidth(), 0);
    small.SetBorderWidth(10);
    small.SetRect(0, 0, 1000, 8, 8, true);
    EXPECT_EQ(small.GetClientRect().w, 0) << "sizes do not go below 0";
    // The target client area comes from the targets.
    small.SetRect(40, 40, 1000, 100, 60, false);
    EXPECT_EQ(small.GetTargetClientRect().x, 50);
    EXPECT_EQ(small.GetTargetClientRect().w, 80);
}

TEST_F(GUIElementTest, TheBoxIsFillAndFourStripsOnlyWhenTwiceTheBorderPlusTwoIsLessThanASide) {
    GUIElement e;
    e.SetColour(255, 0, 0, 255, true);
    e.SetColour2(0, 0, 255, 255, true);
    // Width 4, height 3, border 1: 2b + 2 = 4 is not less than either: one rectangle.
    e.SetRect(10, 20, 1000, 4, 3, true);
    e.Draw();
    std::vector<QueuedRect> one = TakeRects();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (QueuedRect{10, 20, 4, 3, 999, 0xFF0000FFu}));
    // Width 5: the fill one pixel into the border, then left, right, top and bottom.
    e.SetRect(10, 20, 1000, 5, 3, true);
    e.Draw();
    std::vector<QueuedRect> five = TakeRects();
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[0], (QueuedRect{10, 20, 5, 3, 999, 0xFFFF0000u}));
    EXPECT_EQ(five[1], (QueuedRect{10, 20, 1, 3, 999, 0xFF0000FFu}));
    EXPECT_EQ(five[2], (QueuedRect{14, 20, 1, 3, 999, 0xFF0000FFu}));
    EXPECT_EQ(five[3], (QueuedRect{10, 20, 5, 1, 999, 0xFF0000FFu}));
    EXPECT_EQ(five[4], (QueuedRect{10, 22, 5, 1, 999, 0xFF0000FFu}));
    // A border of 3 on a 40 x 20 box, centred.
    e.SetBorderWidth(3);
    e.SetAlignment(1, 1);
    e.SetRect(100, 100, 500, 40, 20, true);
    e.Draw();
    std::vector<QueuedRect> wide = TakeRects();
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0], (QueuedRect{82, 92, 36, 16, 499, 0xFFFF0000u}));
    EXPECT_EQ(wide[2], (QueuedRect{117, 90, 3, 20, 499, 0xFF0000FFu}));
    EXPECT_EQ(wide[4], (QueuedRect{82, 107, 36, 3, 499, 0xFF0000FFu}));
    // Without a border only the fill.
    e.SetBorderWidth(0);
    e.Draw();
    EXPECT_EQ(TakeRects().size(), 1u);
}

TEST_F(GUIElementTest, OpacityScalesTheColoursAndAFaintBoxDrawsNothing) {
    GUIElement e;
    e.SetColour(200, 100, 50, 255, true);
    e.SetColour2(255, 255, 255, 128, true);
    e.SetRect(0, 0, 1000, 100, 50, true);
    e.SetOpacity(0.5f, true);
    EXPECT_EQ(e.GetColourARGB(), 0x7F643219u); // 127.5 x (1, 0.784, 0.392, 0.196)
    e.Draw();
    std::vector<QueuedRect> half = TakeRects();
    ASSERT_EQ(half.size(), 5u);
    EXPECT_EQ(half[0].colour, 0x7F643219u);
    EXPECT_EQ(half[1].colour, 0x407F7F7Fu);
    // 255 x 0.007 x 1 = 1.79 truncates to 1: neither colour is drawn.
    e.SetOpacity(0.007f, true);
    e.Draw();
    EXPECT_TRUE(TakeRects().empty());
}

TEST_F(GUIElementTest, SettersKeepTheirLimitsAndNotifyOnlyWhileNotifyIsSet) {
    Watched e;
    e.SetColour(300, 20, 20, 255, false);
    e.SetColour(-1, 20, 20, 255, true);
    EXPECT_FLOAT_EQ(e.GetFillColour().r, 0.125f) << "a channel outside 0-255 keeps its value";
    EXPECT_FLOAT_EQ(e.GetFillColour().g, 20.0f / 255.0f);
    EXPECT_EQ(e.colours, 2);
    e.SetOpacity(1.0f, false);
    EXPECT_EQ(e.colours, 2) << "the current target: no notification";
    e.SetOpacity(0.5f, false);
    EXPECT_EQ(e.colours, 3);
    e.SetFadeRate(4.0f);
    e.SetMoveSpeed(3.0f, GUIElement::MOVE_EASE);
    e.SetNotify(false);
    e.SetPosition(1, 1, true);
    e.SetSize(5, 5, true);
    e.SetAlpha(10, true);
    EXPECT_EQ(e.moves, 0);
    EXPECT_EQ(e.resizes, 0);
    EXPECT_EQ(e.colours, 3);
    EXPECT_EQ(e.speeds, 1);
    e.SetNotify(true);
    e.SetDepth(70000);
    EXPECT_EQ(e.GetDepth(), 70000u) << "depths are stored unchanged";
    EXPECT_EQ(e.moves, 1);
    // The fade rate was limited to 1: a fade of a step covers 1/60 x 50 = 83 %.
    e.Update();
    EXPECT_NEAR(e.GetOpacity(), 1.0f - 0.5f * (50.0f / 60.0f), 1e-4f);
    e.Update();
    EXPECT_FLOAT_EQ(e.GetOpacity(), 0.5f) << "snapped within 0.05";
    EXPECT_TRUE(e.IsAtTargetOpacity(0.0f));
    e.SetSize(100, 100, false);
    EXPECT_FALSE(e.IsAtTargetSize(0.1f));
    for (int i = 0; i < 400; ++i) e.Update();
    EXPECT_TRUE(e.IsAtTargetSize(0.0f));
}

TEST_F(GUIElementTest, CopyFromTakesTheChosenGroups) {
    GUIElement a, b;
    a.SetRect(10, 20, 300, 40, 50, true);
    a.SetBorderWidth(4);
    a.SetAlignment(1, 1);
    a.SetColour(1, 2, 3, 4, true);
    b.CopyFrom(a, true, false, false);
    EXPECT_FLOAT_EQ(b.GetX(), 10.0f);
    EXPECT_EQ(b.GetDepth(), 300u);
    EXPECT_EQ(b.GetHAlign(), 1);
    EXPECT_FLOAT_EQ(b.GetWidth(), 0.0f);
    b.CopyFrom(a, false, true, true);
    EXPECT_FLOAT_EQ(b.GetWidth(), 40.0f);
    EXPECT_EQ(b.GetBorderWidth(), 4);
    EXPECT_EQ(b.GetColourARGB(), a.GetColourARGB());
}

TEST_F(GUIElementTest, AClippedRectIsCutToItsWindowAxisByAxis) {
    struct Case {
        Rect box, clip;
        bool red;
        uint32_t green;
        bool drawn;
        QueuedRect expected;
    } cases[] = {
        // Starts left of the window and ends right of it: moved and cut on the left only.
        {{10, 10, 200, 20}, {50, 0, 100, 100}, false, 0, true, {50, 10, 160, 20, 700, 0x800000FFu}},
        // Ends beyond the window: cut at its end.
        {{60, 80, 50, 50}, {0, 0, 100, 100}, false, 1, true, {60, 80, 40, 20, 700, 0x8000FF00u}},
        // Inside: unchanged; red needs green as well.
        {{20, 20, 10, 10}, {0, 0, 100, 100}, true, 1, true, {20, 20, 10, 10, 700, 0x80FF0000u}},
        {{20, 20, 10, 10}, {0, 0, 100, 100}, true, 0, true, {20, 20, 10, 10, 700, 0x800000FFu}},
        // Wholly outside the window: nothing.
        {{300, 20, 10, 10}, {0, 0, 100, 100}, false, 0, false, {}},
    };
    for (const Case& c : cases) {
        ClippedRect r;
        r.Draw();
        EXPECT_TRUE(TakeRects().empty()) << "nothing before Setup";
        r.Setup(c.red, c.box, 700, 0.5f, c.clip, c.green);
        r.Update();
        r.Draw();
        std::vector<QueuedRect> rects = TakeRects();
        if (!c.drawn) {
            EXPECT_TRUE(rects.empty());
            continue;
        }
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0], c.expected);
    }
    ClippedRect r;
    int32_t w = -1, h = -1;
    r.GetPreferredSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(GUIElementTest, RectSetInflateAndContains) {
    Rect r;
    EXPECT_EQ(r.x + r.y + r.w + r.h, 0);
    r.Set(10, 20, 30, 40).Inflate(2);
    EXPECT_EQ(r.x, 8);
    EXPECT_EQ(r.w, 34);
    r.Inflate(-2, 3);
    EXPECT_EQ(r.y, 15);
    EXPECT_EQ(r.h, 50);
    EXPECT_TRUE(r.Contains(10, 15));
    EXPECT_TRUE(r.Contains(40, 65)) << "edges included";
    EXPECT_FALSE(r.Contains(41, 20));
}

}  // namespace

} // namespace gui_element_test
