// Scrolling text boxes with a hand-made font of 20-pixel lines in the small-text style
// (line spacing -3, so a line starts 17 pixels below the one before): the lines laid
// out, the first line and the arrows as the player presses and holds up and down, the
// easing and the held speed, the arrows hidden for good, and what is drawn.

#include "BatchReader.h"
#include "FontBytes.h"
#include "GuiFixture.h"
#include "MenuTestSupport.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "input/Controllers.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/widgets/MenuValueButton.h"

#include <set>
#include <string>

namespace menu_value_button_test {

namespace {

// Twelve lines "A" to "L".
const char16_t* const kTwelve = u"A#NB#NC#ND#NE#NF#NG#NH#NI#NJ#NK#NL";

struct ScrollText : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        const std::vector<uint8_t> bytes = FontBytes(PlainFontLayout());
        ASSERT_TRUE(Font::Read(bytes.data(), bytes.size(), "TEST", &font));
        ASSERT_NE(font, nullptr);
        OutlinedFont::Small().AttachFonts(font, font);
        savedStyle = GSMenuGraphics::SmallTextStyle;
        GSMenuGraphics::SmallTextStyle.lineSpacing = -3;
        savedPad = g_Controllers[0];
        g_Controllers[0] = &pad;
    }
    void TearDown() override {
        g_Controllers[0] = savedPad;
        GSMenuGraphics::SmallTextStyle = savedStyle;
        OutlinedFont::Small().AttachFonts(nullptr, nullptr);
        Font::SetClipRect(nullptr);
        delete font;
        GuiFixture::TearDown();
    }
    // A box of five lines: 4 x 17 + 20 + 10 = 98 pixels high.
    template <class Box> void Place(Box& box) {
        int32_t w = 0, h = 0;
        box.GetPreferredSize(&w, &h);
        box.SetBorderWidth(0);
        box.SetRect(100, 100, 500, 300, h, true);
    }
    // One update with a fresh press of `button` (released before the next).
    template <class Box> void Tap(Box& box, int button) {
        pad.Press(button);
        box.Update();
        pad.NextStep();
        pad.Release(button);
    }
    // The letters of the glyph cells queued since the last reset, top to bottom.
    std::string DrawnLetters() {
        std::set<std::pair<float, char>> cells;
        for (uint32_t b = 0; b < renderer->screenBatchCount(); ++b) {
            const std::vector<QueuedVertex> v = ScreenBatchVertices(renderer, b);
            for (size_t i = 0; i + 6 <= v.size(); i += 6) {
                cells.insert({v[i].y, char('A' + int(std::lround(v[i].u * 16.0f)))});
            }
        }
        std::string letters;
        for (const auto& c : cells)
            if (letters.empty() || letters.back() != c.second) letters += c.second;
        return letters;
    }
    float TopCellY() {
        float top = 1e9f;
        for (uint32_t b = 0; b < renderer->screenBatchCount(); ++b) {
            const std::vector<QueuedVertex> v = ScreenBatchVertices(renderer, b);
            for (const QueuedVertex& q : v) top = std::min(top, q.y);
        }
        return top;
    }

    Font* font = nullptr;
    TextStyle savedStyle;
    Controller* savedPad = nullptr;
    menutest::FakeController pad;
};

TEST_F(ScrollText, TheBoxMeasuresFiveLinesAndNeverTakesTheFocus) {
    MenuValueButton box(kTwelve, 5);
    int32_t w = 0, h = 0;
    box.GetPreferredSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 98);
    EXPECT_TRUE(box.IsDisabled());
    EXPECT_EQ(box.LineOffset(0), 3) << "((20 - 3) x -1 + 20)";
    EXPECT_EQ(box.LineOffset(7), 122);

    // Without a font: 64 high; without a label nothing is laid out.
    MenuValueButton bare(nullptr, 5);
    bare.SetTextFont(nullptr);
    bare.GetPreferredSize(&w, &h);
    EXPECT_EQ(h, 64);
    bare.Update();
    EXPECT_EQ(bare.GetLineCount(), 0);
    // A drawer whose fonts are missing (no shared menu archive) lays nothing out, even
    // right after another text's layout.
    OutlinedFont noFonts;
    MenuValueButton detached(kTwelve, 5);
    detached.SetTextFont(&noFonts);
    TextSize size{};
    font->Measure(&size, lstring("A#NB#NC", true), {0, 0, 300, 300});
    detached.Update();
    EXPECT_EQ(detached.GetLineCount(), 0);
    EXPECT_FALSE(detached.CanScrollDown());
}

TEST_F(ScrollText, ThreeLinesInFiveNeverScrollTwelveRunFromZeroToSevenAndTheArrowsFollow) {
    MenuArrowValueButton shortText(u"A#NB#NC", 5);
    Place(shortText);
    shortText.Update();
    EXPECT_EQ(shortText.GetLineCount(), 3);
    for (int i = 0; i < 3; ++i) Tap(shortText, 25);
    EXPECT_EQ(shortText.GetFirstLine(), 0);
    EXPECT_FALSE(shortText.Arrows().Up().IsShownFlag());
    EXPECT_FALSE(shortText.Arrows().Down().IsShownFlag());

    MenuArrowValueButton box(kTwelve, 5);
    Place(box);
    box.Update();
    EXPECT_EQ(box.GetLineCount(), 12);
    EXPECT_FALSE(box.Arrows().Up().IsShownFlag());
    EXPECT_TRUE(box.Arrows().Down().IsShownFlag()) << "more text below";
    // The arrows sit 15 pixels above and below the box, centred, 10 depth units nearer.
    EXPECT_EQ(box.Arrows().GetSpacing(), 15);
    EXPECT_FLOAT_EQ(box.Arrows().Up().GetTargetX(), 250.0f);
    EXPECT_FLOAT_EQ(box.Arrows().Up().GetTargetY(), 85.0f);
    EXPECT_FLOAT_EQ(box.Arrows().Down().GetTargetY(), 100.0f + 98.0f + 15.0f);
    EXPECT_EQ(box.Arrows().Down().GetDepth(), 510u);

    for (int i = 1; i <= 7; ++i) {
        Tap(box, 25);
        EXPECT_EQ(box.GetFirstLine(), i);
    }
    EXPECT_TRUE(box.Arrows().Up().IsShownFlag());
    EXPECT_FALSE(box.Arrows().Down().IsShownFlag()) << "at 7 the last line shows";
    Tap(box, 25);
    EXPECT_EQ(box.GetFirstLine(), 7) << "a down press at the end does nothing";
    // The down arrow shrinks away in 0.2 s (12 steps) and stays at nothing.
    for (int i = 0; i < 14; ++i) box.Update();
    EXPECT_FLOAT_EQ(box.Arrows().Down().scaleX, 0.0f);
    EXPECT_FLOAT_EQ(box.Arrows().Up().scaleX, 1.0f) << "popped in";

    Tap(box, 24);
    EXPECT_EQ(box.GetFirstLine(), 6);
    EXPECT_TRUE(box.Arrows().Down().IsShownFlag());
}

TEST_F(ScrollText, AfterAPressTheOffsetEasesByATenthHeldItRepeatsEvery04SecondsAt40PixelsASecond) {
    MenuValueButton box(kTwelve, 5);
    Place(box);
    box.Update();
    EXPECT_NEAR(box.GetScrollPos(), 0.3f, 1e-5f) << "a tenth of the way to 3";
    Tap(box, 25); // first line 1: target 20
    EXPECT_NEAR(box.GetScrollPos(), 0.3f * 0.9f + 2.0f, 1e-4f);
    const float before = box.GetScrollPos();
    box.Update();
    EXPECT_NEAR(box.GetScrollPos(), before * 0.9f + 2.0f, 1e-4f);
    int steps = 1;
    while (box.GetScrollPos() != 20.0f && steps < 200) {
        box.Update();
        ++steps;
    }
    EXPECT_FLOAT_EQ(box.GetScrollPos(), 20.0f) << "eased onto the line, not a pixel short of it";
    EXPECT_NEAR(steps, 36, 2) << "0.9 to the power of the steps brings 18 pixels under half a pixel";

    // Held: one line at the press, the next 0.4 s (24 steps) later, then every 0.4 s.
    pad.Press(25);
    box.Update();
    pad.NextStep();
    EXPECT_EQ(box.GetFirstLine(), 2);
    std::vector<int> moves;
    float last = box.GetScrollPos();
    bool steady = true;
    for (int s = 1; s <= 60; ++s) {
        const int line = box.GetFirstLine();
        box.Update();
        if (box.GetFirstLine() != line) moves.push_back(s);
        if (box.GetScrollPos() < float(box.LineOffset(box.GetFirstLine())))
            steady = steady && std::fabs(box.GetScrollPos() - last - 40.0f / 60.0f) < 1e-3f;
        last = box.GetScrollPos();
    }
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(moves[0], 24, 1);
    EXPECT_NEAR(moves[1] - moves[0], 24, 1);
    EXPECT_TRUE(steady) << "40 pixels a second while held";
    EXPECT_EQ(box.GetFirstLine(), 4);
    pad.Release(25);

    // Up at the first line: the repeat timer is reset, nothing else changes.
    MenuValueButton top(kTwelve, 5);
    Place(top);
    pad.held[24] = 1.0f;
    for (int i = 0; i < 5; ++i) top.Update();
    pad.Release(24);
    EXPECT_NEAR(top.GetRepeatTimer(), 0.4f - 4.0f / 60.0f, 1e-5f) << "held at the top: the timer ran on";
    Tap(top, 24);
    EXPECT_FLOAT_EQ(top.GetRepeatTimer(), 0.4f);
    EXPECT_EQ(top.GetFirstLine(), 0);
}

TEST_F(ScrollText, ToldToDisappearTheArrowsShrinkAndNeverShowAgain) {
    MenuArrowValueButton box(kTwelve, 5);
    Place(box);
    for (int i = 0; i < 3; ++i) Tap(box, 25);
    for (int i = 0; i < 20; ++i) box.Update();
    ASSERT_FLOAT_EQ(box.Arrows().Up().scaleX, 1.0f);
    EXPECT_FALSE(box.Disappear());
    EXPECT_FALSE(box.IsFadingOut()) << "the box itself stays";
    for (int i = 0; i < 20; ++i) box.Update();
    EXPECT_FLOAT_EQ(box.Arrows().Up().scaleX, 0.0f);
    EXPECT_FLOAT_EQ(box.Arrows().Down().scaleX, 0.0f);
    Tap(box, 24);
    Tap(box, 25);
    for (int i = 0; i < 20; ++i) box.Update();
    EXPECT_FALSE(box.Arrows().Up().IsShownFlag());
    EXPECT_FLOAT_EQ(box.Arrows().Up().scaleX, 0.0f);
    EXPECT_FLOAT_EQ(box.Arrows().Down().scaleX, 0.0f);
}

TEST_F(ScrollText, TheTextDrawsClippedToTheBoxFromTheFirstLine) {
    MenuValueButton box(kTwelve, 5);
    Place(box); // text box 105..293 wide 290, from y 105, 88 high; clip 106..192
    box.textColour = 0xFF102030u;
    box.SetOpacity(0.5f, true);
    for (int i = 0; i < 200; ++i) box.Update();
    ASSERT_EQ(int(box.GetScrollPos()), 3);
    TakeRects();
    box.Draw();
    // Line 0 is drawn from 105 - 3; the clip cuts it at 106. Five lines show, and the
    // top 2 pixels of the sixth (at 102 + 85 = 187).
    EXPECT_EQ(DrawnLetters(), "ABCDEF");
    EXPECT_FLOAT_EQ(TopCellY(), 106.0f);
    bool colour = false;
    for (uint32_t b = 0; b < renderer->screenBatchCount(); ++b)
        for (const QueuedVertex& v : ScreenBatchVertices(renderer, b)) colour |= v.colour == 0x80102030u;
    EXPECT_TRUE(colour) << "the text colour with the opacity's alpha";
    renderer->resetQueues(true);
    renderer->beginFrame(7);

    for (int i = 0; i < 2; ++i) Tap(box, 25);
    for (int i = 0; i < 200; ++i) box.Update();
    ASSERT_EQ(int(box.GetScrollPos()), 37);
    box.Draw();
    EXPECT_EQ(DrawnLetters(), "CDEFGH");
    EXPECT_FLOAT_EQ(TopCellY(), 106.0f);
}

} // namespace

} // namespace menu_value_button_test
