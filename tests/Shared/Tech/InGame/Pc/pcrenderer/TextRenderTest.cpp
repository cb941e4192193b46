// Text on the GL-backed device in SDL's offscreen driver, in the demo font (DejaVu Sans
// at 16 pixels, made by the font builder): glyph cells read back and compared with
// FreeType's own rendering of each glyph, and texts wrapped, right-aligned, justified,
// broken by #N, #B and #-, with a glyph font and clipped.

#include "FontBuilder.h"
#include "PictureCheck.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "core/LString.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "tests/support/Headless.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace text_render_test {

namespace {

const char* const kDemoFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType's rendering of one glyph at a size, placed in a font cell as the font
// builder's pages hold it: the pen at the cell's left edge, the baseline at the
// ascender, white ink of the glyph's coverage over black.
class Reference {
public:
    explicit Reference(int pixels) {
        FT_Init_FreeType(&m_Library);
        FT_New_Face(m_Library, kDemoFontFile, 0, &m_Face);
        if (m_Face) FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pixels));
    }
    ~Reference() {
        if (m_Face) FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }
    bool ok() const { return m_Face != nullptr; }
    int ascender() const { return int((m_Face->size->metrics.ascender + 63) >> 6); }
    int lineHeight() const { return ascender() - int(m_Face->size->metrics.descender >> 6); }
    int advance(uint32_t unicode) const {
        FT_Load_Char(m_Face, unicode, FT_LOAD_DEFAULT);
        return int((m_Face->glyph->advance.x + 32) >> 6);
    }
    ExpectedPicture cell(uint32_t unicode, uint32_t colour = 0xFFFFFF) const {
        ExpectedPicture p;
        p.width = advance(unicode);
        p.height = lineHeight();
        p.rgb.assign(size_t(p.width) * size_t(p.height), 0);
        FT_Load_Char(m_Face, unicode, FT_LOAD_RENDER);
        const FT_Bitmap& b = m_Face->glyph->bitmap;
        const int left = m_Face->glyph->bitmap_left, top = ascender() - m_Face->glyph->bitmap_top;
        for (unsigned row = 0; row < b.rows; ++row) {
            for (unsigned col = 0; col < b.width; ++col) {
                const int x = left + int(col), y = top + int(row);
                if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
                const uint32_t a = b.buffer[ptrdiff_t(row) * b.pitch + col];
                uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    out |= ((((colour >> shift) & 0xFF) * a + 127) / 255) << shift;
                }
                p.at(x, y) = out;
            }
        }
        return p;
    }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

Font* BuildDemoFont(int pixels) {
    std::vector<uint8_t> record;
    std::string error;
    if (!fontbuilder::BuildFont(kDemoFontFile, pixels, &record, &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    Font* font = nullptr;
    EXPECT_TRUE(Font::Read(record.data(), record.size(), "DEMOFONT", &font));
    return font;
}

class TextRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        lstring::InitSlots(200);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        font.reset(BuildDemoFont(16));
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(reference.ok());
        ASSERT_EQ(font->GetLineHeight(), reference.lineHeight());
    }
    void TearDown() override {
        Font::SetClipRect(nullptr);
        Font::SetGlyphFont(nullptr);
        font.reset();
        GrClose();
        lstring::Release();
    }
    void Frame(const std::function<void()>& draw) {
        renderer->beginFrame(7);
        draw();
        ASSERT_GE(renderer->renderFrame(true), 0);
        ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    }
    void Text(const char* text, Rect rect, uint8_t flags = 0) {
        font->SetFlags(flags);
        TextSize size{};
        font->Draw(&size, lstring(text, true), rect, 1000);
    }
    int Advance(const char* text) { return font->GetWidth(lstring(text, false)); }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::unique_ptr<Font> font;
    Reference reference{16};
    TestImage image;
};

// Each glyph cell shows FreeType's rendering of the glyph: letters, accents, symbols,
// the euro sign of Windows-1252 and the replacement glyph of code 1.
TEST_F(TextRenderTest, GlyphCellsMatchFreeTypesRendering) {
    const uint32_t codes[] = {'A', 'g', 'W', '@', 0xE9, 0x80, '$', 1};
    const uint32_t unicode[] = {'A', 'g', 'W', '@', 0xE9, 0x20AC, '$', 0xFFFD};
    Frame([&] {
        font->BeginDraw();
        for (int i = 0; i < 8; ++i) font->DrawChar(codes[i], float(40 + 40 * i), 40.0f, 1000, 0xFFFFFFFFu);
        font->EndDraw();
    });
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(RegionMatches(image, 40 + 40 * i, 40, reference.cell(unicode[i]), 8)) << "code " << codes[i];
    }
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 38, 0xFF000000u, 0));
    // The check can fail: the cell of 'A' is not FreeType's 'V'.
    EXPECT_FALSE(RegionMatches(image, 40, 40, reference.cell('V'), 8, false));

    // In a colour: the glyph's coverage of that colour.
    Frame([&] {
        font->BeginDraw();
        font->DrawChar('A', 100.0f, 100.0f, 1000, 0xFFFFCC00u);
        font->EndDraw();
    });
    EXPECT_TRUE(RegionMatches(image, 100, 100, reference.cell('A', 0xFFCC00), 8));
}

TEST_F(TextRenderTest, WrappedRightAlignedAndJustifiedTexts) {
    const int lh = font->GetLineHeightPixels();
    // "wrap these": "wrap" fits 85 pixels, "wrap these" does not.
    ASSERT_LT(Advance("wrap"), 85);
    ASSERT_GT(Advance("wrap these"), 85);
    const int rightWidth = Advance("Right");
    TextSize justified{};
    font->SetFlags(TextStyle::JUSTIFY);
    font->Measure(&justified, lstring("a b c#Nlonger words here", true), {20, 300, 400, 100});
    Frame([&] {
        Text("wrap these words", {20, 100, 85, 100});
        Text("Right", {300, 100, 300, 40}, TextStyle::ALIGN_RIGHT);
        Text("a b c#Nlonger words here", {20, 300, 400, 100}, TextStyle::JUSTIFY);
    });
    EXPECT_TRUE(RegionMatches(image, 20, 100, reference.cell('w'), 8));
    EXPECT_TRUE(RegionMatches(image, 20, 100 + lh, reference.cell('t'), 8));  // "these" starts line 2
    EXPECT_FALSE(AnyInk(image, 20 + Advance("wrap") + 2, 100, 120, 100 + lh - 4));
    // Right-aligned: ends at the rectangle's right edge.
    EXPECT_TRUE(RegionMatches(image, 600 - rightWidth, 100, reference.cell('R'), 8));
    EXPECT_FALSE(AnyInk(image, 300, 100, 600 - rightWidth - 1, 140));
    EXPECT_FALSE(AnyInk(image, 601, 100, 640, 140));
    // Justified: the first line's blanks stretch it to the widest line; the last line
    // (the widest here) is as it is.
    EXPECT_TRUE(RegionMatches(image, 20 + justified.width - Advance("c"), 300, reference.cell('c'), 8));
    EXPECT_TRUE(RegionMatches(image, 20, 300 + lh, reference.cell('l'), 8));
}

TEST_F(TextRenderTest, NewLineBreakAndSoftHyphenCodes) {
    const int lh = font->GetLineHeightPixels();
    ASSERT_LT(Advance("soft-"), 60);
    ASSERT_GT(Advance("softhyph"), 60);
    Frame([&] {
        Text("One#NHas", {20, 20, 300, 100});
        Text("ab#Bcdefghij", {20, 100, Advance("abcd"), 100});
        Text("soft#-hyphen", {20, 200, 60, 100});
        Text("soft#-hyphen", {300, 200, 300, 100});
    });
    EXPECT_TRUE(RegionMatches(image, 20, 20, reference.cell('O'), 8));
    EXPECT_TRUE(RegionMatches(image, 20, 20 + lh, reference.cell('H'), 8));
    EXPECT_TRUE(RegionMatches(image, 20, 100 + lh, reference.cell('c'), 8));  // wrapped at #B
    // The hyphen shows where the line ends at it, and only there.
    EXPECT_TRUE(RegionMatches(image, 20 + Advance("soft"), 200, reference.cell('-'), 8));
    EXPECT_TRUE(RegionMatches(image, 20, 200 + lh, reference.cell('h'), 8));
    EXPECT_TRUE(RegionMatches(image, 300 + Advance("soft"), 200, reference.cell('h'), 8));
}

TEST_F(TextRenderTest, GlyphCodesDrawWithTheGlyphFontCentredOnTheLine) {
    std::unique_ptr<Font> icons(BuildDemoFont(24));
    ASSERT_NE(icons, nullptr);
    Reference large(24);
    Font::SetGlyphFont(icons.get());
    const int shift = int(std::floor((icons->GetLineHeightPixels() - font->GetLineHeightPixels()) / 2.0));
    Frame([&] { Text("x#@Oy", {100, 100, 300, 100}); });
    EXPECT_TRUE(RegionMatches(image, 100, 100, reference.cell('x'), 8));
    EXPECT_TRUE(RegionMatches(image, 100 + Advance("x"), 100 - shift, large.cell('O'), 8));
    EXPECT_TRUE(RegionMatches(image, 100 + Advance("x") + large.advance('O'), 100, reference.cell('y'), 8));
}

TEST_F(TextRenderTest, ClippedTextShowsOnlyInsideTheClipRectangle) {
    const Rect clip = {400, 300, 37, 10};
    Frame([&] {
        Font::SetClipRect(&clip);
        Text("CLIPPED TEXT", {400, 295, 200, 40});
        Font::SetClipRect(nullptr);
    });
    EXPECT_TRUE(AnyInk(image, 400, 300, 437, 310));
    EXPECT_FALSE(AnyInk(image, 380, 280, 640, 300));
    EXPECT_FALSE(AnyInk(image, 380, 310, 640, 340));
    EXPECT_FALSE(AnyInk(image, 437, 300, 640, 310));
    // Inside, the pixels are those of the unclipped glyph.
    ExpectedPicture c = reference.cell('C');
    ExpectedPicture inside;
    inside.width = c.width;
    inside.height = 10;
    inside.rgb.assign(c.rgb.begin() + 5 * c.width, c.rgb.begin() + 15 * c.width);
    EXPECT_TRUE(RegionMatches(image, 400, 300, inside, 8));
}

}  // namespace

} // namespace text_render_test
