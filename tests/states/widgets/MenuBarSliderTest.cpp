// The bar slider: steps and their clamp at the ends, the 259 messages with their values,
// the arrows' shades and pulses after a change, key repeat with acceleration, and the
// label, arrows, track and fill it draws (materials that record their draws).

#include "GuiFixture.h"
#include "MenuTestSupport.h"
#include "scene/PCMaterial.h"
#include "states/gui/MenuDialog.h"
#include "states/widgets/MenuBarSlider.h"

#include <cmath>
#include <vector>

namespace menu_bar_slider_test {

namespace {

constexpr float kPi = 3.14159265f;

// A picture of a given size that records its draws.
struct RecordingMaterial : PCMaterial {
    RecordingMaterial(int32_t w, int32_t h) : w(w), h(h) {}
    int32_t GetWidth() const override { return w; }
    int32_t GetHeight() const override { return h; }
    struct Call {
        int32_t x, y, w, h;
        uint32_t depth, colour;
        bool operator==(const Call& o) const {
            return x == o.x && y == o.y && w == o.w && h == o.h && depth == o.depth && colour == o.colour;
        }
    };
    void Draw2D(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, uint32_t colour, bool) override {
        rects.push_back({x, y, dw, dh, depth, colour});
    }
    void DrawVertices2D(const ScreenVertex* v, int32_t count) override { quads.emplace_back(v, v + count); }
    int32_t w, h;
    std::vector<Call> rects;
    std::vector<std::vector<ScreenVertex>> quads;
};

// A dialog that keeps every message its items send.
struct RecordingDialog : MenuDialog {
    bool FilterMessage(States::GSMessage* message) override {
        sent.push_back(*message);
        return true;
    }
    std::vector<int32_t> Values(int32_t code) const {
        std::vector<int32_t> out;
        for (const States::GSMessage& m : sent)
            if (m.code == code) out.push_back(m.value);
        return out;
    }
    std::vector<States::GSMessage> sent;
};

struct BarSlider : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        dialog.GetItemList().Resize(2);
    }
    // A focused slider of the dialog, read from the test's pad.
    MenuBarSlider& Make(int32_t min, int32_t max, int32_t step, int32_t value) {
        auto* slider = new MenuBarSlider(u"Music", 0, min, max, step, value);
        dialog.GetItemList().AddItem(slider, false);
        slider->GetKeyRepeat().SetController(&slot);
        slider->ForceFocus();
        return *slider;
    }
    // One step: the update and the dialog's layout pass.
    void Step(MenuBarSlider& slider) {
        slider.Update();
        slider.Arrange();
        pad.NextStep();
    }
    void Tap(MenuBarSlider& slider, int button) {
        pad.Press(button);
        Step(slider);
        pad.Release(button);
    }
    menutest::FakeController pad;
    Controller* slot = &pad;
    RecordingDialog dialog;
};

TEST_F(BarSlider, StepsAreClampedToTheRangeAndEachChangePostsItsValue) {
    struct Case {
        int32_t min, max, step, value, button;
        int32_t expected;
        bool posted;
        float leftShade, rightShade;
    };
    const Case cases[] = {
        {0, 10, 1, 10, 27, 10, false, 1.0f, 0.5f}, // at the top: nothing, the right arrow dims
        {0, 10, 1, 5, 27, 6, true, 1.0f, 1.0f},
        {0, 10, 5, 9, 27, 10, true, 1.0f, 0.5f},   // an overshooting step ends at the top
        {0, 10, 3, 2, 26, 0, true, 0.5f, 1.0f},
        {-5, 5, 2, -5, 26, -5, false, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        dialog.sent.clear();
        MenuBarSlider& slider = Make(c.min, c.max, c.step, c.value);
        Tap(slider, c.button);
        EXPECT_EQ(slider.GetValue(), c.expected) << c.value << " by " << c.step;
        const std::vector<int32_t> values = dialog.Values(MENU_VALUE_CHANGED);
        if (c.posted) {
            ASSERT_EQ(values.size(), 1u) << c.value;
            EXPECT_EQ(values[0], c.expected);
            EXPECT_EQ(dialog.sent.back().itemId, slider.GetId());
        } else {
            EXPECT_TRUE(values.empty()) << c.value;
        }
        EXPECT_FLOAT_EQ(slider.LeftShade().target, c.leftShade) << c.value;
        EXPECT_FLOAT_EQ(slider.RightShade().target, c.rightShade) << c.value;
        dialog.GetItemList().Clear(true);
    }

    // Without the focus left and right do nothing; SetValue posts nothing.
    MenuBarSlider& idle = Make(0, 10, 1, 5);
    idle.ClearForceFocus();
    dialog.sent.clear();
    Tap(idle, 27);
    EXPECT_EQ(idle.GetValue(), 5);
    idle.SetValue(7);
    Step(idle);
    EXPECT_EQ(idle.GetValue(), 7);
    EXPECT_TRUE(dialog.Values(MENU_VALUE_CHANGED).empty());
    // Pressed posts 1, focus gained and lost 3 and 4, released nothing.
    idle.ForceFocus();
    idle.ForcePress();
    Step(idle);
    idle.ClearForceFocus();
    Step(idle);
    std::vector<int32_t> codes;
    for (const States::GSMessage& m : dialog.sent) codes.push_back(m.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{MENU_FOCUS_GAINED, MENU_PRESSED, MENU_FOCUS_LOST}));
}

TEST_F(BarSlider, AfterAChangeTheArrowOnItsSideShrinksTheOtherPulsesAndHalfASecondLaterBothAreFull) {
    MenuBarSlider& slider = Make(0, 10, 1, 5);
    // For the first half second both arrows pulse.
    for (int i = 0; i < 20; ++i) Step(slider);
    EXPECT_EQ(slider.LeftPulse().settling, 0);
    EXPECT_EQ(slider.RightPulse().settling, 0);
    for (int i = 0; i < 20; ++i) Step(slider);
    EXPECT_FLOAT_EQ(slider.LeftPulse().settleTarget, kPi / 2.0f);
    EXPECT_GT(slider.LeftPulse().settling, 0);

    Tap(slider, 27); // 5 -> 6
    EXPECT_GT(slider.LeftPulse().settling, 0);
    EXPECT_NEAR(slider.LeftPulse().settleTarget, -kPi / 2.0f + 0.6f * kPi, 1e-5f);
    EXPECT_EQ(slider.RightPulse().settling, 0) << "the right arrow pulses";
    for (int i = 0; i < 20; ++i) Step(slider);
    // Settled: |sin(0.1 pi)| = 0.309, so the arrow is (1.309) / 2 = 65 % of its size.
    EXPECT_NEAR((std::fabs(std::sin(slider.LeftPulse().value)) + 1.0f) * 0.5f, 0.654f, 0.01f);
    for (int i = 0; i < 70; ++i) Step(slider);
    EXPECT_FLOAT_EQ(slider.LeftPulse().value, kPi / 2.0f);
    EXPECT_FLOAT_EQ(slider.RightPulse().value, kPi / 2.0f);

    // At the bottom the left arrow's shade eases to 0.5 at 3 a second.
    Tap(slider, 26);
    for (int i = 0; i < 5; ++i) Tap(slider, 26);
    EXPECT_EQ(slider.GetValue(), 0);
    for (int i = 0; i < 12; ++i) Step(slider);
    EXPECT_FLOAT_EQ(slider.LeftShade().value, 0.5f);
    EXPECT_FLOAT_EQ(slider.RightShade().value, 1.0f);
}

TEST_F(BarSlider, HeldRightMovesAtThePressAfter04SecondsThenEvery005SecondsSpeedingUpTo002) {
    MenuBarSlider& slider = Make(0, 10000, 1, 0);
    pad.Press(27);
    std::vector<int> moves;
    int32_t last = slider.GetValue();
    for (int s = 0; s < 150; ++s) {
        Step(slider);
        if (slider.GetValue() != last) {
            moves.push_back(s);
            last = slider.GetValue();
        }
    }
    ASSERT_GE(moves.size(), 10u);
    EXPECT_EQ(moves[0], 0);
    EXPECT_EQ(moves[1], 24) << "0.4 s at 60 steps a second";
    EXPECT_EQ(moves[2] - moves[1], 3) << "then every 0.05 s";
    // A second of repeating later the interval is 0.02 s, which at 60 steps a second
    // is every second step.
    const size_t n = moves.size();
    for (size_t i = n - 5; i < n; ++i) EXPECT_EQ(moves[i] - moves[i - 1], 2) << "move " << i;
    EXPECT_EQ(int32_t(dialog.Values(MENU_VALUE_CHANGED).size()), int32_t(n));
}

TEST_F(BarSlider, DrawsTheArrowsOnlyWithTheFocusThenTheBoxTheTrackAndTheFill) {
    RecordingMaterial edge(8, 30), middle(16, 30), bar(16, 16), arrow(16, 20);
    MenuBarSlider& slider = Make(0, 10, 1, 5);
    slider.SetMaterials(&edge, &middle);
    slider.SetSliderMaterials(&bar, &arrow);
    slider.SetFont(nullptr);
    slider.SetBorderWidth(0);
    slider.SetRect(100, 100, 700, 200, 60, true);
    for (int i = 0; i < 60; ++i) Step(slider); // the arrows settle at full size
    slider.Draw();
    // Arrows 16 x 20 at full size, shade 1.0: the left from x 100, the right mirrored
    // ending at 100 + 200 - 8 - 8 + 15.
    ASSERT_EQ(arrow.quads.size(), 2u);
    const auto& left = arrow.quads[0];
    EXPECT_FLOAT_EQ(left[0].x, 100.0f);
    EXPECT_FLOAT_EQ(left[0].y, 120.0f);
    EXPECT_FLOAT_EQ(left[2].x, 115.0f);
    EXPECT_FLOAT_EQ(left[2].y, 139.0f);
    EXPECT_FLOAT_EQ(left[0].u, 0.0f);
    EXPECT_EQ(left[0].colour, 0xFFFFFFFFu);
    const auto& right = arrow.quads[1];
    EXPECT_FLOAT_EQ(right[0].x, 284.0f);
    EXPECT_FLOAT_EQ(right[0].u, 1.0f) << "mirrored";
    EXPECT_EQ(right[0].depth, 700u);
    // The box 12 pixels in on each side; the track from 112 + 8 - 10, 176 - 16 + 20 wide;
    // half of it filled in the focused yellow.
    EXPECT_EQ(edge.quads.size(), 2u);
    EXPECT_FLOAT_EQ(edge.quads[0][0].x, 112.0f);
    ASSERT_EQ(bar.rects.size(), 2u);
    EXPECT_EQ(bar.rects[0], (RecordingMaterial::Call{110, 100, 180, 60, 700, 0xFF000000u}));
    EXPECT_EQ(bar.rects[1], (RecordingMaterial::Call{110, 100, 90, 60, 702, 0xFFFFFF00u}));

    // Without the focus: no arrows, the dimmer fill.
    arrow.quads.clear();
    bar.rects.clear();
    slider.ClearForceFocus();
    slider.Draw();
    EXPECT_TRUE(arrow.quads.empty());
    ASSERT_EQ(bar.rects.size(), 2u);
    EXPECT_EQ(bar.rects[1].colour, 0xB4FFFF00u);

    // A range of one value draws no fill; a control narrower than two edges no bar.
    bar.rects.clear();
    slider.SetRange(3, 3, 1, 3);
    slider.SetMaterials(&edge, &middle);
    slider.SetSliderMaterials(&bar, &arrow);
    slider.Draw();
    EXPECT_EQ(bar.rects.size(), 1u);
    bar.rects.clear();
    slider.SetSize(15, 60, true);
    slider.Draw();
    EXPECT_TRUE(bar.rects.empty());
    // Without its box materials it draws nothing at all.
    slider.SetMaterials(nullptr, nullptr);
    slider.SetSize(200, 60, true);
    slider.Draw();
    EXPECT_TRUE(bar.rects.empty());
}

} // namespace

} // namespace menu_bar_slider_test
