// The outlined font with two printers of fixed metrics: the outline drawn first in the
// style's shadow colour, the inner font two depth steps in front in the style's colour,
// the styles handed on and given back, the measures of the inner font, and nothing at
// all until both fonts are attached. Also the two program-wide drawers.

#include "FakePrinter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"

#include <gtest/gtest.h>

namespace outlined_font_test {

namespace {

struct OutlinedFontTest : testing::Test {
    void SetUp() override { lstring::InitSlots(50); }
    void TearDown() override { lstring::Release(); }
};

TEST_F(OutlinedFontTest, TheOutlineDrawsFirstInTheShadowColourAndTheInnerTwoStepsInFront) {
    FakePrinter inner(12, 10), outline(14, 11);
    OutlinedFont f;
    f.AttachFonts(&inner, &outline);
    TextStyle style;
    style.colour = 0xFFFFFF00u;
    style.shadowColour = 0xFF000000u;
    style.flags = TextStyle::ALIGN_CENTRE;
    style.scale = 1.5f;
    f.UseStyle(&style);
    EXPECT_EQ(&f.CurrentStyle(), &style);
    EXPECT_EQ(&inner.CurrentStyle(), &style) << "the style is handed to both fonts";
    EXPECT_EQ(&outline.CurrentStyle(), &style);
    lstring text("HELLO", false);
    TextSize size{};
    f.Draw(&size, text, {10, 20, 300, 40}, 5000);
    ASSERT_EQ(outline.draws.size(), 1u);
    ASSERT_EQ(inner.draws.size(), 1u);
    EXPECT_EQ(outline.draws[0].depth, 5000u);
    EXPECT_EQ(outline.draws[0].style.colour, 0xFF000000u);
    EXPECT_EQ(outline.draws[0].style.flags, TextStyle::ALIGN_CENTRE) << "a copy of the current style";
    EXPECT_EQ(inner.draws[0].depth, 5002u);
    EXPECT_EQ(inner.draws[0].style.colour, 0xFFFFFF00u);
    EXPECT_EQ(size.width, 5 * 16) << "the outline font's laid-out size (11 x 1.5 per character)";
    EXPECT_EQ(&inner.CurrentStyle(), &style) << "both get the current style back";
    EXPECT_EQ(&outline.CurrentStyle(), &style);
    EXPECT_EQ(style.colour, 0xFFFFFF00u) << "the caller's style is not changed";

    // Measures and line heights are the inner font's: 12 x 1.5 + 0.5, truncated.
    EXPECT_EQ(f.GetLineHeightPixels(), 18);
    EXPECT_EQ(f.GetLineHeight(), 12);
    EXPECT_EQ(f.GetWidth(text), 5 * 15);
    f.Measure(&size, text, {0, 0, 300, 40});
    EXPECT_EQ(inner.measures, 1);
    EXPECT_EQ(outline.measures, 0);
    EXPECT_EQ(f.GetCharWidth('A'), 0.0f);
    EXPECT_EQ(f.GetPairAdvance('A', 'V'), 0.0f);

    // Null: the drawer's own style, and each font back on its own.
    f.UseStyle(nullptr);
    EXPECT_EQ(&f.CurrentStyle(), &f.OwnStyle());
    EXPECT_EQ(&inner.CurrentStyle(), &inner.OwnStyle());
    EXPECT_EQ(&outline.CurrentStyle(), &outline.OwnStyle());
    // The setters write the drawer's own style and end with the same null.
    inner.styleCalls.clear();
    f.SetColour(0xFF00FF00u);
    EXPECT_EQ(f.OwnStyle().colour, 0xFF00FF00u);
    ASSERT_EQ(inner.styleCalls.size(), 1u);
    EXPECT_EQ(inner.styleCalls[0], nullptr);
}

TEST_F(OutlinedFontTest, WithoutBothFontsNothingIsDrawnAndWithoutTheInnerEveryMeasureIsZero) {
    FakePrinter inner(12, 10);
    OutlinedFont f;
    lstring text("HELLO", false);
    TextSize size{7, 7};
    f.Draw(&size, text, {0, 0, 100, 20}, 100);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    f.Measure(&size, text, {0, 0, 100, 20});
    EXPECT_EQ(size.height, 0);
    EXPECT_EQ(f.GetLineHeightPixels(), 0);
    EXPECT_EQ(f.GetWidth("abc"), 0);
    f.AttachFonts(&inner, nullptr);
    f.Draw(&size, text, {0, 0, 100, 20}, 100);
    EXPECT_TRUE(inner.draws.empty());
    EXPECT_EQ(f.GetLineHeightPixels(), 12);
    // The two drawers of the program exist from the start, without fonts.
    EXPECT_EQ(OutlinedFont::Medium().InnerFont(), nullptr);
    EXPECT_NE(&OutlinedFont::Medium(), &OutlinedFont::Small());
    EXPECT_EQ(&OutlinedFont::Small().CurrentStyle(), &OutlinedFont::Small().OwnStyle());
}

}  // namespace

} // namespace outlined_font_test
