// Highlights and sprite arrays: the highlight's pulse and fixed levels, its placement by
// size, proportions and anchors, and the turned draw; the array's entries, bounding box,
// showing and hiding, and what it draws (sprites that record their draws); the pad, the
// focus label and the gauge.

#include "BatchReader.h"
#include "GuiFixture.h"
#include "MenuTestSupport.h"
#include "input/Controllers.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "scene/PCMaterial.h"
#include "states/widgets/MenuHighlight.h"
#include "states/widgets/MenuFocusLabel.h"
#include "states/widgets/MenuItemArray.h"
#include "states/widgets/MenuValuePad.h"

#include <string>
#include <vector>

namespace menu_highlight_test {

namespace {

struct Picture : PCMaterial {
    Picture(int32_t w, int32_t h) : w(w), h(h) {}
    int32_t GetWidth() const override { return w; }
    int32_t GetHeight() const override { return h; }
    void Draw2D(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, uint32_t colour, bool) override {
        calls.push_back({"rect", x, y, dw, dh, depth, colour, 0.0f});
    }
    void Draw2DRotated(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, float angle,
                       uint32_t colour) override {
        calls.push_back({"turned", x, y, dw, dh, depth, colour, angle});
    }
    struct Call {
        std::string kind;
        int32_t x, y, w, h;
        uint32_t depth, colour;
        float angle;
    };
    int32_t w, h;
    std::vector<Call> calls;
};

// A sprite of a given size that records how it was asked to draw.
struct RecordingSprite : Sprite2D {
    RecordingSprite(int32_t w, int32_t h) : Sprite2D(nullptr, "REC"), w(w), h(h) {}
    int32_t GetWidth() const override { return w; }
    int32_t GetHeight() const override { return h; }
    void DrawSized(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, uint32_t colour) override {
        log.push_back("sized " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dw) + "x" +
                      std::to_string(dh) + " z" + std::to_string(depth) + " " + std::to_string(colour >> 24));
    }
    void DrawAt(int32_t x, int32_t y, uint32_t depth) override {
        log.push_back("at " + std::to_string(x) + "," + std::to_string(y) + " z" + std::to_string(depth));
    }
    void DrawTriangles(const SpriteVertex* v, int32_t count) override { triangles.assign(v, v + count); }
    int32_t w, h;
    std::vector<std::string> log;
    std::vector<SpriteVertex> triangles;
};

using Highlight = GuiFixture;

TEST_F(Highlight, PulsesBetweenItsLevelsOrEasesToAFixedOneAndAFrozenPulseStands) {
    MenuHighlight h;
    // Defaults: from 0.5 rising at 1.8 a second, reflected at 1.0 and at 0.5.
    float highest = 0.0f, lowest = 2.0f;
    int turns = 0;
    bool rising = true;
    for (int i = 0; i < 120; ++i) { // two seconds
        h.Update();
        highest = std::max(highest, h.pulseValue);
        lowest = std::min(lowest, h.pulseValue);
        if (h.pulseRising != rising) {
            ++turns;
            rising = h.pulseRising;
        }
    }
    EXPECT_LE(highest, 1.0f);
    EXPECT_GE(lowest, 0.5f);
    // 0.5 each way at 1.8 a second: a turn every 0.278 s, 7 in two seconds.
    EXPECT_EQ(turns, 7);
    EXPECT_NEAR(h.level, h.pulseValue, 0.031f) << "the level follows the pulse";

    // Not pulsing, not the alternative: down to 0.5 at 1.8 a second, and it stays.
    MenuHighlight fixed;
    fixed.pulsing = false;
    fixed.Update();
    EXPECT_NEAR(fixed.level, 1.0f - 1.8f / 60.0f, 1e-5f);
    for (int i = 0; i < 30; ++i) fixed.Update();
    EXPECT_FLOAT_EQ(fixed.level, 0.5f);
    fixed.useAlt = true;
    fixed.altLevel = 0.8f;
    for (int i = 0; i < 30; ++i) fixed.Update();
    EXPECT_FLOAT_EQ(fixed.level, 0.8f);

    // Frozen: the pulse keeps its value; the level still eases toward it.
    MenuHighlight frozen;
    frozen.frozen = true;
    frozen.pulseValue = 0.7f;
    for (int i = 0; i < 30; ++i) frozen.Update();
    EXPECT_FLOAT_EQ(frozen.pulseValue, 0.7f);
    EXPECT_FLOAT_EQ(frozen.level, 0.7f);
}

TEST_F(Highlight, PlacementFollowsSizeProportionsAndAnchorsAndATurnCentresIt) {
    Picture pic(64, 32);
    MenuHighlight h;
    h.SetMaterial(&pic, false);
    h.SetBorderWidth(0);
    h.SetRect(100, 50, 300, 100, 20, true);
    struct Case {
        bool fit, keep;
        uint8_t anchor;
        int32_t insetX, insetY;
        Rect expected;
    };
    const Case cases[] = {
        {false, true, 0x12, 0, 0, {119, 45, 64, 32}}, // its own size, centred: 150 - 32 + 1, 60 - 16 + 1
        {true, true, 0x12, 0, 0, {131, 51, 40, 20}},  // 64 x 32 in 100 x 20: 40 x 20
        {true, false, 0x12, 0, 0, {101, 51, 100, 20}},
        {false, true, 0x01 | 0x08, 3, 4, {103, 54, 64, 32}},
        {false, true, 0x04 | 0x20, 3, 4, {133, 34, 64, 32}}, // 100 + 100 - 3 - 64, 50 + 20 - 4 - 32
        {false, true, 0x00, 0, 0, {119, 45, 64, 32}},        // no bit on an axis: centred
    };
    for (const Case& c : cases) {
        h.fitToElement = c.fit;
        h.keepAspect = c.keep;
        h.anchor = c.anchor;
        h.insetX = c.insetX;
        h.insetY = c.insetY;
        Rect r;
        h.GetPlacement(&r);
        EXPECT_EQ(r.x, c.expected.x) << int(c.anchor) << " fit " << c.fit;
        EXPECT_EQ(r.y, c.expected.y) << int(c.anchor) << " fit " << c.fit;
        EXPECT_EQ(r.w, c.expected.w) << int(c.anchor) << " fit " << c.fit;
        EXPECT_EQ(r.h, c.expected.h) << int(c.anchor) << " fit " << c.fit;
    }
    // A tall box: the height limits instead (64 x 32 in 30 x 100: 30 x 15).
    h.SetSize(30, 100, true);
    h.fitToElement = true;
    h.keepAspect = true;
    Rect tall;
    h.GetPlacement(&tall);
    EXPECT_EQ(tall.w, 30);
    EXPECT_EQ(tall.h, 15);

    // Drawn in white at level x opacity; an angle turns it about the centre whatever
    // the anchor.
    h.SetSize(100, 20, true);
    h.fitToElement = false;
    h.level = 0.5f;
    h.SetOpacity(0.5f, true);
    h.Draw();
    ASSERT_EQ(pic.calls.size(), 1u);
    EXPECT_EQ(pic.calls[0].kind, "rect");
    EXPECT_EQ(pic.calls[0].colour, 0x3FFFFFFFu);
    EXPECT_EQ(pic.calls[0].x, 119);
    EXPECT_EQ(pic.calls[0].depth, 300u);
    h.angle = 90;
    h.Draw();
    ASSERT_EQ(pic.calls.size(), 2u);
    EXPECT_EQ(pic.calls[1].kind, "turned");
    EXPECT_EQ(pic.calls[1].x, 150);
    EXPECT_EQ(pic.calls[1].y, 60);
    EXPECT_EQ(pic.calls[1].w, 64);
    EXPECT_FLOAT_EQ(pic.calls[1].angle, 90.0f);
    // No material: nothing; sizing to the material at once.
    MenuHighlight none;
    none.Draw();
    none.SetMaterial(&pic, true);
    EXPECT_FLOAT_EQ(none.GetWidth(), 64.0f);
    EXPECT_FLOAT_EQ(none.GetHeight(), 32.0f);
}

using ItemArray = GuiFixture;

TEST_F(ItemArray, EntriesSizeTheArrayAndShowOrHideWithinTheRange) {
    RecordingSprite chip(20, 10), big(30, 40);
    MenuItemArray a;
    a.SetCount(3);
    EXPECT_EQ(a.GetCount(), 3);
    a.SetEntry(0, &chip, 5, 5, 0, -1, -1);
    a.SetEntry(1, &big, 40, -10, 3, 50, 20);
    // Box from (5, -10) to (90, 15).
    EXPECT_FLOAT_EQ(a.GetWidth(), 85.0f);
    EXPECT_FLOAT_EQ(a.GetHeight(), 25.0f);
    a.SetEntry(5, &big, 0, 0, 0, 1, 1);
    a.SetEntry(-1, &big, 0, 0, 0, 1, 1);
    EXPECT_FLOAT_EQ(a.GetWidth(), 85.0f) << "outside the range: nothing changes";
    EXPECT_EQ(a.GetSprite(5), nullptr);
    EXPECT_EQ(a.GetEntry(3), nullptr);
    EXPECT_EQ(a.GetSprite(1), &big);

    uint32_t lo = 0, hi = 0;
    a.SetDepth(100);
    a.GetDepthRange(&lo, &hi);
    EXPECT_EQ(lo, 100u);
    EXPECT_EQ(hi, 103u);

    a.Highlight(2, true);
    EXPECT_FALSE(a.GetEntry(0)->shown);
    EXPECT_TRUE(a.GetEntry(2)->shown);
    a.ShowPrevious(true);
    EXPECT_TRUE(a.GetEntry(1)->shown);
    EXPECT_FALSE(a.GetEntry(2)->shown);
    a.Highlight(0, true);
    a.ShowPrevious(false);
    EXPECT_TRUE(a.GetEntry(2)->shown) << "before the first: the last";
    EXPECT_TRUE(a.GetEntry(0)->shown);
    a.HideEntry(0);
    a.HideEntry(7);
    EXPECT_FALSE(a.GetEntry(0)->shown);

    a.SetCount(-4);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetEntry(0), nullptr);
    a.Highlight(0, true);
    a.ShowPrevious(true);
    a.Draw();
    EXPECT_FALSE(a.WasDrawn());
}

TEST_F(ItemArray, DrawsStretchedNaturalAndMirroredEntriesOrThePlainBoxAndNothingOffScreen) {
    RecordingSprite chip(20, 10), odds(16, 16);
    MenuItemArray a;
    a.SetCount(3);
    a.SetEntry(0, &chip, 0, 0, 2, 40, 20);
    a.SetEntry(1, &odds, 50, 4, 0, 0, 0);
    a.Update(); // no border
    a.SetRect(100, 200, 300, 66, 24, true);
    a.SetColour(255, 255, 255, 200, true);
    a.SetOpacity(0.5f, true);
    a.Draw();
    EXPECT_TRUE(a.WasDrawn());
    ASSERT_EQ(chip.log.size(), 1u);
    EXPECT_EQ(chip.log[0], "sized 100,200 40x20 z302 100");
    ASSERT_EQ(odds.log.size(), 1u);
    EXPECT_EQ(odds.log[0], "at 150,204 z300");

    // Mirrored: two triangles of the element's size with the texture swapped.
    a.flipX = true;
    odds.log.clear();
    a.Draw();
    EXPECT_TRUE(odds.log.empty());
    ASSERT_EQ(odds.triangles.size(), 6u);
    EXPECT_EQ(odds.triangles[0].x, 150);
    EXPECT_EQ(odds.triangles[0].y, 204);
    EXPECT_FLOAT_EQ(odds.triangles[0].u, 1.0f);
    EXPECT_FLOAT_EQ(odds.triangles[0].v, 0.0f);
    EXPECT_EQ(odds.triangles[2].x, 150 + 66);
    EXPECT_EQ(odds.triangles[2].y, 204 + 24);
    EXPECT_FLOAT_EQ(odds.triangles[2].u, 0.0f);
    EXPECT_FLOAT_EQ(odds.triangles[2].v, 1.0f);

    // Placed off the screen: nothing, and not drawn.
    chip.log.clear();
    a.SetPosition(700, 200, true);
    a.Draw();
    EXPECT_FALSE(a.WasDrawn());
    EXPECT_TRUE(chip.log.empty());

    // Shown entries all empty: the plain element box.
    MenuItemArray empty;
    empty.SetCount(2);
    empty.SetRect(10, 20, 50, 30, 40, true);
    TakeRects();
    empty.Draw();
    EXPECT_TRUE(empty.WasDrawn());
    EXPECT_FALSE(TakeRects().empty());
}

// The three small widgets no screen builds yet: the pad's cursor, the label's looks and
// the gauge's gradient between its caps.
struct SmallWidgets : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        saved = g_Controllers[0];
        g_Controllers[0] = &pad;
        FocusManager::SetCurrentGroup(&group);
    }
    void TearDown() override {
        g_Controllers[0] = saved;
        GuiFixture::TearDown();
    }
    template <class W> void Step(W& widget) {
        FocusManager::BeginFrame(800, 600);
        widget.Update();
        FocusManager::EndFrame();
    }
    menutest::FakeController pad;
    Controller* saved = nullptr;
    ControlGroup group;
};

TEST_F(SmallWidgets, ThePadMovesItsCursorWithTheStickTheLabelFollowsItsFocusTheGaugeFillsBetweenItsCaps) {
    MenuValuePad valuePad;
    valuePad.SetRect(100, 100, 10, 200, 100, true);
    valuePad.SetRanges(0.0f, 100.0f, -1.0f, 1.0f);
    Step(valuePad);
    ASSERT_TRUE(valuePad.GetControl().IsFocused());
    pad.held[27] = 1.0f; // right, fully
    pad.held[24] = 0.5f; // up, half
    for (int i = 0; i < 30; ++i) Step(valuePad);
    EXPECT_NEAR(valuePad.GetPositionX(), 0.5f, 1e-4f);
    EXPECT_NEAR(valuePad.GetPositionY(), -0.25f, 1e-4f);
    EXPECT_NEAR(valuePad.GetValueX(), 75.0f, 1e-2f);
    for (int i = 0; i < 60; ++i) Step(valuePad);
    EXPECT_FLOAT_EQ(valuePad.GetPositionX(), 1.0f) << "held within the box";
    pad.held.clear();
    group.Clear();

    MenuFocusLabel label;
    EXPECT_EQ(label.GetCurrentLook(), MenuFocusLabel::LOOK_NORMAL);
    label.SetRect(10, 10, 10, 100, 20, true);
    Step(label);
    EXPECT_EQ(label.GetCurrentLook(), MenuFocusLabel::LOOK_FOCUSED);
    FocusManager::PressFocused();
    label.Update();
    EXPECT_EQ(label.GetCurrentLook(), MenuFocusLabel::LOOK_PRESSED);
    group.Clear();

    RecordingSprite left(8, 20), right(8, 20);
    MenuBarGauge gauge;
    gauge.SetEntry(MenuBarGauge::LEFT_CAP, &left, 0, 0, 0, -1, -1);
    gauge.SetEntry(MenuBarGauge::RIGHT_CAP, &right, 92, 0, 0, -1, -1);
    gauge.leftColour = 0xFFFF0000u;
    gauge.rightColour = 0xFF0000FFu;
    gauge.Update();
    gauge.SetPosition(200, 300, true);
    renderer->resetQueues(true);
    renderer->beginFrame(7);
    gauge.Draw();
    EXPECT_EQ(left.log.size(), 1u);
    EXPECT_EQ(right.log.size(), 1u);
    // One batch of two triangles from 208 to 292, red on the left, blue on the right.
    bool gradient = false;
    for (uint32_t b = 0; b < renderer->screenBatchCount(); ++b) {
        const std::vector<QueuedVertex> v = ScreenBatchVertices(renderer, b);
        if (v.size() != 6) continue;
        gradient = std::lround(v[0].x) == 208 && v[0].colour == 0xFFFF0000u && std::lround(v[1].x) == 292 &&
                   v[1].colour == 0xFF0000FFu;
    }
    EXPECT_TRUE(gradient);
}

} // namespace

} // namespace menu_highlight_test
