// Dialogs with a font of fixed metrics (12-pixel lines, 10-pixel characters): the height
// that follows the text, margins and padding, the text's colour, rectangle and depth,
// faint dialogs, fade-in dialogs and the refused 8-bit texts.

#include "FakePrinter.h"
#include "GuiFixture.h"
#include "states/gui/Dialog.h"

namespace dialog_test {

namespace {

using DialogTest = GuiFixture;

// 25 characters: 250 pixels, three lines in a 100-pixel text area.
const char kThreeLines[] = "abcdefghijklmnopqrstuvwxy";

TEST_F(DialogTest, TheHeightFollowsTheMeasuredTextWithBorderMarginsAndPadding) {
    // The font is declared before the dialogs and so destroyed after them, which matters because a
    // dialog still calls its font when it goes.
    FakePrinter font(12, 10);
    lstring text(kThreeLines, false);
    Dialog d;
    EXPECT_EQ(d.GetBorderWidth(), 2);
    d.SetFont(&font);
    // Less two borders of 2, the width of 104 leaves 100 for the text, so its 250 pixels wrap into
    // three lines. The height of 10 is only a start value that the text replaces.
    d.SetRect(100, 100, 1000, 104, 10, true);
    d.SetText(&text);
    // Setting the font and the rectangle measured nothing, as there was no text yet.
    EXPECT_EQ(font.measures, 1);
    EXPECT_FLOAT_EQ(d.GetHeight(), 3 * 12 + 4) << "three lines plus the two borders";
    EXPECT_FLOAT_EQ(d.GetTargetHeight(), 40.0f);

    FadeInDialog f;
    f.SetFont(&font);
    f.SetRect(100, 100, 1000, 104, 10, true);
    f.SetText(&text);
    EXPECT_FLOAT_EQ(f.GetHeight(), 40.0f + 2 * 12) << "two line heights taller";

    Dialog m;
    m.SetFont(&font);
    m.SetMargins(5, 5, 3, 7);
    m.SetLinePadding(0.5f);
    // 114 less the borders (4) and the side margins (5 + 5) is again 100, so the text keeps its
    // three lines.
    m.SetRect(0, 0, 1000, 114, 10, true);
    m.SetText(&text);
    // Padding of half a line above and below (2 x 6), three lines (36), borders (4) and the top
    // and bottom margins (3 + 7) make 62.
    EXPECT_FLOAT_EQ(m.GetHeight(), 12 + 36 + 4 + 10);
    const Rect r = m.GetTextRect();
    EXPECT_EQ(r.x, 2 + 5);
    EXPECT_EQ(r.y, 2 + 3);
    EXPECT_EQ(r.w, 110 - 10);
    // The 48 pixels left are the three lines and the padding: the text rectangle excludes borders
    // and margins but not the line padding.
    EXPECT_EQ(r.h, 62 - 4 - 10);
}

TEST_F(DialogTest, DrawingPutsTheBoxUnderTheTextInTheDialogsStyleAndColour) {
    FakePrinter font(12, 10);
    lstring text(kThreeLines, false);
    Dialog d;
    d.SetFont(&font);
    d.SetTextColour(255, 128, 0, 255);
    d.SetTextFlags(TextStyle::ALIGN_RIGHT);
    d.SetRect(100, 100, 1000, 104, 10, true);
    d.SetText(&text);
    d.SetOpacity(0.5f, true);
    d.Draw();
    std::vector<QueuedRect> rects = TakeRects();
    // The fill and four border strips. ASSERT stops the test here, before an element that may not
    // exist is read.
    ASSERT_EQ(rects.size(), 5u);
    // The box goes one below the dialog's depth of 1000 and the text one above it.
    EXPECT_EQ(rects[0].depth, 999);
    ASSERT_EQ(font.draws.size(), 1u);
    const FakePrinter::DrawCall& call = font.draws[0];
    EXPECT_EQ(call.depth, 1001u);
    EXPECT_EQ(call.text, kThreeLines);
    EXPECT_EQ(call.rect.x, 102);
    EXPECT_EQ(call.rect.y, 102);
    EXPECT_EQ(call.rect.w, 100);
    EXPECT_EQ(call.style.flags, TextStyle::ALIGN_RIGHT);
    // 127.5 x (1, 1, 0.502, 0).
    EXPECT_EQ(call.style.colour, 0x7F7F4000u);
    EXPECT_EQ(d.GetContentHeight(), 40);
    EXPECT_EQ(d.GetTextWidth(), 100);
    // The dialog's style stays current until the dialog goes, which puts the font back.
    EXPECT_EQ(&font.CurrentStyle(), &d.GetTextStyle());
}

TEST_F(DialogTest, AFaintDialogDrawsNothingAndOneWithoutFontOrTextOnlyItsBox) {
    FakePrinter font(12, 10);
    lstring text(kThreeLines, false);
    Dialog d;
    d.SetFont(&font);
    d.SetRect(0, 0, 1000, 104, 50, true);
    d.SetText(&text);
    // The opacity is low but not zero, and still both the box and the text are left out.
    d.SetOpacity(0.01f, true);
    d.Draw();
    EXPECT_TRUE(TakeRects().empty());
    EXPECT_TRUE(font.draws.empty());

    Dialog bare;
    bare.SetRect(0, 0, 1000, 104, 50, true);
    bare.Draw();
    EXPECT_EQ(TakeRects().size(), 5u);
    // With no font there is no line height to work from, so the height given stays even though
    // automatic height is on.
    EXPECT_FLOAT_EQ(bare.GetHeight(), 50.0f);

    Dialog noText;
    noText.SetFont(&font);
    noText.SetMargins(0, 0, 4, 6);
    noText.SetLinePadding(1.0f);
    noText.SetRect(0, 0, 1000, 104, 50, true);
    noText.Draw();
    EXPECT_EQ(TakeRects().size(), 5u);
    EXPECT_TRUE(font.draws.empty());
    // A font alone is enough to replace the height: 50 becomes 38 although there is no text.
    EXPECT_FLOAT_EQ(noText.GetHeight(), 24 + 4 + 10) << "two padding lines, the borders and the margins";
}

TEST_F(DialogTest, WithoutAutoHeightTheHeightStaysButTheNeededHeightIsReported) {
    FakePrinter font(12, 10);
    lstring text(kThreeLines, false);
    Dialog d;
    // Switched off before the text is set, because setting a text is what would otherwise measure
    // it and change the height.
    d.SetAutoHeight(false);
    d.SetFont(&font);
    d.SetRect(0, 0, 1000, 104, 20, true);
    d.SetText(&text);
    d.Draw();
    EXPECT_FLOAT_EQ(d.GetHeight(), 20.0f);
    EXPECT_EQ(d.GetContentHeight(), 40);
    // The 40 pixels reported above (3 x 12 + 4) were therefore found without a measuring call.
    EXPECT_EQ(font.measures, 0);
}

TEST_F(DialogTest, EightBitTextsAreRefusedAndAFadeInDialogFadesEachNewText) {
    FakePrinter font(12, 10);
    lstring text(kThreeLines, false);
    FadeInDialog f;
    f.SetFont(&font);
    f.SetRect(0, 0, 1000, 104, 20, true);
    LogCapture log;
    f.SetText("plain");
    EXPECT_TRUE(log.contains("Dialog::SetText(char *txt) is unsupported\n"));
    EXPECT_EQ(f.GetText(), nullptr);
    EXPECT_FLOAT_EQ(f.GetOpacity(), 1.0f) << "a visible dialog is not restarted by a refused text";

    f.SetText(&text);
    EXPECT_FLOAT_EQ(f.GetOpacity(), 0.0f) << "invisible at once";
    EXPECT_FLOAT_EQ(f.GetTargetOpacity(), 1.0f);
    f.Update();
    // One step covers 1/60 x 50 x 0.1 = 8.3 % of the remaining distance, which is the whole way
    // from 0 to 1 here.
    EXPECT_NEAR(f.GetOpacity(), 50.0f / 60.0f * 0.1f, 1e-5f) << "then it fades in at the fade rate";
    for (int i = 0; i < 200; ++i) f.Update();
    EXPECT_FLOAT_EQ(f.GetOpacity(), 1.0f);
    // Setting the same text again counts as a new text and restarts the fade.
    f.SetText(&text);
    EXPECT_FLOAT_EQ(f.GetOpacity(), 0.0f);
    f.SetText("again");
    EXPECT_FLOAT_EQ(f.GetOpacity(), 0.0f);
    // The refused text leaves the earlier one in place. The dialog holds the caller's pointer, so
    // the string has to live as long as the dialog uses it.
    EXPECT_EQ(f.GetText(), &text);

    Dialog d;
    d.SetText("plain");
    EXPECT_EQ(d.GetText(), nullptr);
}

TEST_F(DialogTest, ADialogPutsItsFontBackOnItsOwnStyleWhenItGoes) {
    FakePrinter font(12, 10);
    lstring text(kThreeLines, false);
    {
        Dialog d;
        d.SetFont(&font);
        d.SetRect(0, 0, 1000, 104, 20, true);
        d.SetText(&text);
        d.Draw();
        // Forgets the style calls made so far, so that the single one found after the scope is the
        // destructor's.
        font.styleCalls.clear();
    }
    ASSERT_EQ(font.styleCalls.size(), 1u);
    // A null style is what sends the font back to its own.
    EXPECT_EQ(font.styleCalls[0], nullptr);
    EXPECT_EQ(&font.CurrentStyle(), &font.OwnStyle());
    TextStyle style;
    style.colour = 0x80102030u;
    Dialog s;
    s.SetTextStyle(style);
    EXPECT_EQ(s.GetTextStyle().colour, 0x80102030u);
}

}  // namespace

} // namespace dialog_test
