// Fonts on a recording device: the checks of the font record, glyph widths and kerning,
// the characters drawn as cells of their pages, and the text layout (wrapping, codes,
// alignment, justification, glyph fonts, clipping, the line slots).

#include "BatchReader.h"
#include "FontBytes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "TestSettings.h"
#include "core/LString.h"
#include "scene/Material.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace font_test {

namespace {

HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

// Glyph indices of PlainFontLayout.
int GlyphIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    if (c == '-') return 36;
    if (c == '?') return 37;
    return 38;
}

// One drawn glyph cell as queued (six vertices).
struct Cell {
    float x, y, w, h, depth;
    int glyph;  // from the left u: glyph g starts at g / 16
    uint32_t colour;
    uint32_t batch;
    float u0, u1;
};

std::vector<Cell> Cells(GameRendererImpl* r) {
    std::vector<Cell> cells;
    for (uint32_t b = 0; b < r->screenBatchCount(); ++b) {
        std::vector<QueuedVertex> v = ScreenBatchVertices(r, b);
        for (size_t i = 0; i + 6 <= v.size(); i += 6) {
            cells.push_back({v[i].x, v[i].y, v[i + 1].x - v[i].x, v[i + 2].y - v[i].y, v[i].depth,
                             int(std::lround(v[i].u * 16.0f)), v[i].colour, b, v[i].u, v[i + 1].u});
        }
    }
    return cells;
}

std::string Glyphs(const std::vector<Cell>& cells) {
    std::string s;
    for (const Cell& c : cells) {
        for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-?")) {
            if (GlyphIndex(ch) == c.glyph) s += ch;
        }
    }
    return s;
}

struct FontTest : testing::Test {
    FontTest() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void SetUp() override {
        lstring::InitSlots(200);
        renderer->setup(true);
        GrOpen(0, FakeWindow());
        ASSERT_TRUE(GrIsOpen());
        renderer->beginFrame(7);
        font = Make(PlainFontLayout());
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        Font::SetClipRect(nullptr);
        Font::SetGlyphFont(nullptr);
        delete font;
        renderer->resetQueues(true);
        GrClose();
        lstring::Release();
        TestSettingsClear();
    }
    static Font* Make(const TestFontLayout& layout) {
        std::vector<uint8_t> bytes = FontBytes(layout);
        Font* f = nullptr;
        EXPECT_TRUE(Font::Read(bytes.data(), bytes.size(), "TEST", &f));
        return f;
    }
    TextSize Measure(const char* text, Rect rect) {
        TextSize size{-1, -1};
        font->Measure(&size, lstring(text, true), rect);
        return size;
    }
    std::vector<Cell> Draw(const char* text, Rect rect, uint32_t depth = 100) {
        renderer->resetQueues(true);
        TextSize size{};
        font->Draw(&size, lstring(text, true), rect, depth);
        return Cells(renderer);
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::unique_ptr<FakeDirect3DScope> fake;
    Font* font = nullptr;
};

// ---- The record ----

TEST_F(FontTest, DamagedFontRecordsAreRefusedAndBadPagesLeaveTheFontOut) {
    const std::vector<uint8_t> good = FontBytes(PlainFontLayout());
    const size_t n = PlainFontLayout().glyphs.size();
    const size_t kerning = 6 + 28 * n, map = kerning + n * n;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        FontReadResult expected;
    };
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    auto cut = [&](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + long(length)); };
    TestFontLayout nothing;
    nothing.map.clear();
    const Case cases[] = {
        {"well formed", good, FontReadResult::OK},
        {"no glyphs", FontBytes(nothing), FontReadResult::BAD_RECORD},
        {"no pages", with(4, 0), FontReadResult::BAD_RECORD},
        {"glyph on page 1 of 1", with(6 + 28 * 3, 1), FontReadResult::BAD_RECORD},
        {"header cut short", cut(5), FontReadResult::BAD_RECORD},
        {"kerning cut short", cut(kerning + n * n - 1), FontReadResult::BAD_RECORD},
        {"map cut short", cut(map + 255), FontReadResult::BAD_RECORD},
        {"map names glyph n", with(map + 'A', uint8_t(n)), FontReadResult::BAD_RECORD},
        {"map names glyph 253", with(map + 'A', 253), FontReadResult::BAD_RECORD},
        {"code 1 refers to itself", with(map + 1, 255), FontReadResult::BAD_RECORD},
        {"page missing", cut(map + 256 + 10), FontReadResult::BAD_PICTURE},
        {"page of format 41", with(map + 256 + 16, 41), FontReadResult::BAD_PICTURE},
    };
    for (const Case& c : cases) {
        LogCapture log;
        FontRecord record;
        EXPECT_EQ(ReadFontRecord(c.bytes.data(), c.bytes.size(), "F", &record), c.expected) << c.what;
        Font* f = nullptr;
        EXPECT_EQ(Font::Read(c.bytes.data(), c.bytes.size(), "F", &f), c.expected != FontReadResult::BAD_RECORD)
            << c.what;
        EXPECT_EQ(f != nullptr, c.expected == FontReadResult::OK) << c.what;
        delete f;
        if (c.expected != FontReadResult::OK) {
            EXPECT_TRUE(log.contains("font \"F\"")) << c.what;
        }
    }
}

TEST_F(FontTest, ReadingTakesPagesGlyphsAndTheWidestAdvance) {
    EXPECT_EQ(font->GlyphCount(), 39u);
    EXPECT_EQ(font->TextureCount(), 1u);
    EXPECT_EQ(font->GetLineHeight(), 20);
    EXPECT_EQ(font->WidestAdvance(), 14);
    EXPECT_STREQ(font->Texture(0)->m_Name, "FONT");
    EXPECT_EQ(font->CurrentStyle().colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(font->CurrentStyle().scale, 1.0f);
    EXPECT_EQ(font->BlendMode(), 2);
}

// ---- Widths ----

TEST_F(FontTest, PairAdvancesFollowKerningSpacingAndBlanks) {
    TestFontLayout layout = PlainFontLayout();
    layout.kerning.push_back({uint32_t(GlyphIndex('A')), uint32_t(GlyphIndex('V')), 7});
    std::unique_ptr<Font> f(Make(layout));
    EXPECT_FLOAT_EQ(f->GetPairAdvance('A', 'V'), 7.0f);
    EXPECT_FLOAT_EQ(f->GetPairAdvance('A', 'B'), 10.0f);
    EXPECT_FLOAT_EQ(f->GetPairAdvance('A', ' '), 10.0f);  // a glyph before a blank: its advance
    EXPECT_FLOAT_EQ(f->GetPairAdvance(' ', 'A'), 6.0f);   // a blank: a third of the line height
    f->SetSpacing(3);
    EXPECT_FLOAT_EQ(f->GetPairAdvance('A', 'V'), 10.0f);
    EXPECT_FLOAT_EQ(f->GetPairAdvance(' ', 'A'), 9.0f);
    f->SetFixedPitch(0);
    EXPECT_FLOAT_EQ(f->GetPairAdvance('A', 'V'), 14.0f);  // the widest glyph
    f->SetFixedPitch(12);
    EXPECT_FLOAT_EQ(f->GetPairAdvance(' ', 'V'), 12.0f);
    TextStyle style;
    style.Init(0xFF00FF00u, 0, 2.0f, 4u << 8);  // space width 4, scale 2
    f->SetStyle(style);
    EXPECT_FLOAT_EQ(f->GetPairAdvance(' ', 'A'), 8.0f);
    EXPECT_FLOAT_EQ(f->GetPairAdvance('A', 'V'), 14.0f);
    EXPECT_FLOAT_EQ(f->GetCharWidth('A'), 20.0f);
    EXPECT_FLOAT_EQ(f->GetCharWidth(' '), 0.0f);
    EXPECT_EQ(f->GetLineHeightPixels(), 40);
    EXPECT_EQ(f->GetLineHeight(), 20);
}

TEST_F(FontTest, MapEntriesUpperCaseOnlyAndLineCounts) {
    EXPECT_EQ(font->GlyphOf(1), uint32_t(GlyphIndex('?')));
    EXPECT_EQ(font->GlyphOf('a'), uint32_t(GlyphIndex('?')));  // 255: the glyph of code 1
    EXPECT_EQ(font->GlyphOf(' '), uint32_t(FontRecord::kBlank));
    EXPECT_EQ(font->GlyphOf(0x263A), uint32_t(GlyphIndex('?')));  // beyond 8 bits
    font->SetUpperCaseOnly(true);
    EXPECT_EQ(font->GlyphOf('a'), uint32_t(GlyphIndex('A')));
    EXPECT_EQ(font->GlyphOf(233), font->GlyphOf(201));  // é drawn as É
    EXPECT_EQ(font->GlyphOf('{'), uint32_t(GlyphIndex('?')));

    font->SetLineSpacing(4);
    EXPECT_EQ(font->GetLinesInHeight(19), 0u);
    EXPECT_EQ(font->GetLinesInHeight(20), 1u);
    EXPECT_EQ(font->GetLinesInHeight(43), 1u);
    EXPECT_EQ(font->GetLinesInHeight(44), 2u);
    EXPECT_EQ(font->GetTextHeight(3), 68);
    font->SetScale(0.5f);
    EXPECT_EQ(font->GetTextHeight(3), 34);
}

// ---- Characters ----

TEST_F(FontTest, CharactersAreCellsOfTheirPagesAndOffScreenOnesAreNotQueued) {
    TestFontLayout layout = PlainFontLayout();
    layout.pages = 2;
    layout.glyphs[GlyphIndex('Z')].page = 1;
    std::unique_ptr<Font> f(Make(layout));
    f->BeginDraw();
    f->DrawChar('A', -10.0f, 0.0f, 50, 0xFF123456u);  // entirely left of the screen
    f->DrawChar('A', 0.0f, 480.0f, 50, 0xFF123456u);  // below it
    f->DrawChar(' ', 5.0f, 5.0f, 50, 0xFF123456u);    // a blank draws nothing
    f->DrawChar('A', 5.0f, 6.0f, 50, 0xFF123456u);
    f->DrawChar('B', 15.0f, 6.0f, 50, 0xFF123456u);
    f->DrawChar('Z', 25.0f, 6.0f, 50, 0xFF123456u);
    f->EndDraw();
    ASSERT_EQ(renderer->screenBatchCount(), 2u);  // A and B share a batch; Z's page is another
    EXPECT_EQ(renderer->screenBatches()[0]->stages[0].texture, f->Texture(0));
    EXPECT_EQ(renderer->screenBatches()[1]->stages[0].texture, f->Texture(1));
    EXPECT_EQ(renderer->screenBatches()[0]->blendMode, 2);
    std::vector<QueuedVertex> v = ScreenBatchVertices(renderer, 0);
    ASSERT_EQ(v.size(), 12u);
    // (x, y), (x + w, y), (x, y + h), (x + w, y), (x + w, y + h), (x, y + h)
    const float corners[6][2] = {{5, 6}, {15, 6}, {5, 26}, {15, 6}, {15, 26}, {5, 26}};
    const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].u, uv[i][0] / 16.0f) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].v, uv[i][1]) << i;
        EXPECT_EQ(v[size_t(i)].colour, 0xFF123456u);
        EXPECT_FLOAT_EQ(v[size_t(i)].depth, 50.0f);
    }

    // A scale of 2 doubles the cell.
    renderer->resetQueues(true);
    f->SetScale(2.0f);
    f->BeginDraw();
    f->DrawChar('A', 0.0f, 0.0f, 50, 0xFFFFFFFFu);
    f->EndDraw();
    std::vector<Cell> cells = Cells(renderer);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_FLOAT_EQ(cells[0].w, 20.0f);
    EXPECT_FLOAT_EQ(cells[0].h, 40.0f);
}

TEST_F(FontTest, ClippedCharactersShrinkWithTheirTextureCoordinates) {
    const Rect clip = {0, 0, 25, 100};
    Font::SetClipRect(&clip);
    std::vector<Cell> cells = Draw("ABCD", {0, 0, 200, 100});
    ASSERT_EQ(Glyphs(cells), "ABC");  // D lies outside
    EXPECT_FLOAT_EQ(cells[2].x, 20.0f);
    EXPECT_FLOAT_EQ(cells[2].w, 5.0f);
    EXPECT_FLOAT_EQ(cells[2].u0, 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(cells[2].u1, 2.5f / 16.0f);
    Rect got{};
    EXPECT_TRUE(Font::ClipRect(&got));
    EXPECT_EQ(got.w, 25);
    Font::SetClipRect(nullptr);
    EXPECT_FALSE(Font::ClipRect(&got));
    EXPECT_EQ(Glyphs(Draw("ABCD", {0, 0, 200, 100})), "ABCD");
}

// ---- Layout ----

TEST_F(FontTest, WordsWrapAtBlanksWhichDoNotCountInTheWidth) {
    TextSize size = Measure("HELLO EARTH", {0, 0, 60, 100});
    EXPECT_EQ(size.width, 50);
    EXPECT_EQ(size.height, 40);
    std::vector<Cell> cells = Draw("HELLO EARTH", {30, 40, 60, 100});
    ASSERT_EQ(Glyphs(cells), "HELLOEARTH");
    EXPECT_FLOAT_EQ(cells[5].x, 30.0f);  // E starts the second line
    EXPECT_FLOAT_EQ(cells[5].y, 60.0f);
    EXPECT_FLOAT_EQ(cells[4].y, 40.0f);

    // Wide enough: one line with the blank's six pixels.
    size = Measure("HELLO EARTH", {0, 0, 200, 100});
    EXPECT_EQ(size.width, 106);
    EXPECT_EQ(size.height, 20);
    // An empty text: no width, one line.
    EXPECT_EQ(Measure("", {0, 0, 100, 100}).width, 0);
    EXPECT_EQ(Measure("", {0, 0, 100, 100}).height, 20);
    font->SetScale(1.5f);
    EXPECT_EQ(Measure("", {0, 0, 100, 100}).height, 30);
    // A word longer than the line is not split; it runs past the edge.
    font->SetScale(1.0f);
    EXPECT_EQ(Measure("ABCDEFGH", {0, 0, 35, 100}).width, 80);
    // Unless any character may end a line.
    font->SetWrapMode(TextStyle::WRAP_ANYWHERE);
    size = Measure("ABCDEFGH", {0, 0, 35, 100});
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 60);
}

TEST_F(FontTest, BreakAndNewLineCodes) {
    TextSize size = Measure("AB#NCD", {0, 0, 300, 100});
    EXPECT_EQ(size.height, 40);
    EXPECT_EQ(size.width, 20);
    EXPECT_EQ(Measure("ABCDEFGHIJ", {0, 0, 90, 100}).height, 20);
    size = Measure("ABCDEFGH#BIJ", {0, 0, 90, 100});  // #B: an invisible place to wrap
    EXPECT_EQ(size.height, 40);
    EXPECT_EQ(size.width, 80);
    std::vector<Cell> cells = Draw("ABCDEFGH#BIJ", {0, 0, 90, 100});
    EXPECT_EQ(Glyphs(cells), "ABCDEFGHIJ");
    EXPECT_FLOAT_EQ(cells[8].x, 0.0f);
    EXPECT_FLOAT_EQ(cells[8].y, 20.0f);
    // Argument codes and unknown codes draw nothing and take no room.
    EXPECT_EQ(Glyphs(Draw("A#D1B#QC", {0, 0, 300, 100})), "ABC");
}

TEST_F(FontTest, ASoftHyphenShowsOnlyWhereALineEndsAtIt) {
    std::vector<Cell> cells = Draw("ABCDE#-FGHIJ", {0, 0, 70, 100});
    EXPECT_EQ(Glyphs(cells), "ABCDE-FGHIJ");
    EXPECT_FLOAT_EQ(cells[5].x, 50.0f);
    EXPECT_FLOAT_EQ(cells[5].y, 0.0f);
    EXPECT_FLOAT_EQ(cells[6].y, 20.0f);
    EXPECT_EQ(Measure("ABCDE#-FGHIJ", {0, 0, 70, 100}).width, 60);  // the hyphen counts
    EXPECT_EQ(Glyphs(Draw("ABCDE#-FGHIJ", {0, 0, 300, 100})), "ABCDEFGHIJ");
}

TEST_F(FontTest, AlignmentPlacesLinesAndTheBlock) {
    font->SetFlags(TextStyle::ALIGN_RIGHT);
    std::vector<Cell> cells = Draw("AB CD#NE", {100, 50, 200, 100});
    ASSERT_EQ(Glyphs(cells), "ABCDE");
    EXPECT_FLOAT_EQ(cells[0].x, 254.0f);  // "AB CD" is 46 wide
    EXPECT_FLOAT_EQ(cells[3].x + cells[3].w, 300.0f);
    EXPECT_FLOAT_EQ(cells[4].x, 290.0f);
    font->SetFlags(TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_BOTTOM);
    cells = Draw("AB", {100, 50, 200, 100});
    EXPECT_FLOAT_EQ(cells[0].x, 190.0f);
    EXPECT_FLOAT_EQ(cells[0].y, 130.0f);
    font->SetFlags(TextStyle::ALIGN_MIDDLE);
    font->SetVerticalOffset(3);
    cells = Draw("AB", {100, 50, 200, 100});
    EXPECT_FLOAT_EQ(cells[0].y, 87.0f);  // 50 + (100 - 20) / 2 - 3
}

// The blanks of every line but the last share what the line lacks of the widest.
TEST_F(FontTest, JustifiedLinesReachTheWidest) {
    font->SetFlags(TextStyle::JUSTIFY | TextStyle::ALIGN_RIGHT);  // alignment is not applied
    // Lines: "AAAAA" (50), "B C" (26), "DDDDD" (50), "E" (10, the last).
    std::vector<Cell> cells = Draw("AAAAA B C DDDDD E", {0, 0, 60, 200});
    ASSERT_EQ(Glyphs(cells), "AAAAABCDDDDDE");
    EXPECT_FLOAT_EQ(cells[5].x, 0.0f);   // B
    EXPECT_FLOAT_EQ(cells[6].x, 40.0f);  // C: 10 + 6 + the 24 missing pixels
    EXPECT_FLOAT_EQ(cells[6].y, 20.0f);
    EXPECT_FLOAT_EQ(cells[12].x, 0.0f);  // E, the last line, as it is
}

TEST_F(FontTest, GlyphCodesUseTheGlyphFontCentredOnTheLine) {
    TestFontLayout icons;
    icons.lineHeight = 30;
    icons.glyphs.push_back({uint8_t('X'), 16, 0});
    icons.map.push_back({1, 0});
    std::unique_ptr<Font> glyphFont(Make(icons));
    Font::SetGlyphFont(glyphFont.get());
    font->SetColour(0x80112233u);
    std::vector<Cell> cells = Draw("A#@XB", {0, 0, 300, 100});
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(renderer->screenBatchCount(), 3u);  // the font's batch ends around the glyph
    EXPECT_EQ(renderer->screenBatches()[1]->stages[0].texture, glyphFont->Texture(0));
    EXPECT_FLOAT_EQ(cells[1].x, 10.0f);
    EXPECT_NEAR(cells[1].y, -5.0f, 1e-3f);  // half of 30 - 20 above the line
    EXPECT_FLOAT_EQ(cells[1].w, 16.0f);
    EXPECT_EQ(cells[1].colour, 0x80FFFFFFu);  // white, the style's alpha
    EXPECT_EQ(cells[0].colour, 0x80112233u);
    EXPECT_FLOAT_EQ(cells[2].x, 26.0f);
    // Without a glyph font the main font draws the character.
    Font::SetGlyphFont(nullptr);
    EXPECT_EQ(Glyphs(Draw("A#@XB", {0, 0, 300, 100})), "AXB");
}

// The layout keeps 64 lines; the lines of a longer text stay on the last slot.
TEST_F(FontTest, TextsLongerThan64LinesStayOnTheLastLine) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "A#N";
    text += "B";
    EXPECT_EQ(Measure(text.c_str(), {0, 0, 300, 480}).height, 64 * 20);
    font->SetScale(0.25f);  // lines 5 pixels apart: all of them on the screen
    std::vector<Cell> cells = Draw(text.c_str(), {0, 0, 300, 480});
    ASSERT_EQ(cells.size(), 71u);
    int onLast = 0;
    for (const Cell& c : cells) onLast += c.y == 63 * 5.0f ? 1 : 0;
    EXPECT_EQ(onLast, 71 - 63);
    EXPECT_FLOAT_EQ(cells.back().y, 315.0f);
}

TEST_F(FontTest, WidthsOfStringsWithAndWithoutCodes) {
    EXPECT_EQ(font->GetWidth(lstring("AB CD", true)), 46);
    EXPECT_EQ(font->GetWidth(lstring("A#NBC", true)), 20);
    EXPECT_EQ(font->GetWidth("A#NBC"), 50);  // codes off: '#' and 'N' are characters
    EXPECT_EQ(font->GetWidth(static_cast<const char*>(nullptr)), 0);
}

TEST_F(FontTest, APairDrawsItsSecondFontUnderTheMainOne) {
    std::unique_ptr<Font> shadow(Make(PlainFontLayout()));
    FontPair pair(font, shadow.get());
    pair.SetColour(0xFF000000u);
    renderer->resetQueues(true);
    TextSize size{};
    pair.Draw(&size, lstring("AB", true), {10, 10, 200, 100}, 500);
    std::vector<Cell> cells = Cells(renderer);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].colour, 0xFF000000u);
    EXPECT_FLOAT_EQ(cells[0].depth, 500.0f);
    EXPECT_FLOAT_EQ(cells[2].depth, 502.0f);
    EXPECT_EQ(size.width, 20);
    EXPECT_EQ(pair.GetLineHeightPixels(), 20);
    EXPECT_EQ(pair.GetWidth("AB"), 20);
    EXPECT_FLOAT_EQ(pair.GetCharWidth('A'), 0.0f);
    EXPECT_FLOAT_EQ(pair.GetPairAdvance('A', 'B'), 0.0f);
    // Making a style current makes it current on both fonts.
    TextStyle big;
    big.scale = 2.0f;
    pair.UseStyle(&big);
    EXPECT_FLOAT_EQ(font->CurrentStyle().scale, 2.0f);
    EXPECT_FLOAT_EQ(shadow->CurrentStyle().scale, 2.0f);
    font->UseStyle(nullptr);
}

}  // namespace

} // namespace font_test
