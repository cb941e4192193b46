// The picture writer (PNG files into picture records) and the font builder (TrueType
// files into font records), checked against libpng's and FreeType's own reading of the
// same files, and their manifest lines in the archive writer.

#include "ArchiveWriter.h"
#include "FontBuilder.h"
#include "Headless.h"
#include "PictureWriter.h"

#include <png.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace picture_font_writer_test {

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uint32_t Word(const std::vector<uint8_t>& r, size_t at) {
    return uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 | uint32_t(r[at + 3]) << 24;
}

uint16_t Half(const std::vector<uint8_t>& r, size_t at) { return uint16_t(r[at] | r[at + 1] << 8); }

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

float Float(const std::vector<uint8_t>& r, size_t at) {
    uint32_t v = Word(r, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Writes a PNG of the given RGBA bytes (or grey bytes) with libpng.
bool WritePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels, bool grey) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

TEST(PictureWriter, APngBecomesAnA8R8G8B8PictureOfOneLevel) {
    TempDir dir;
    // Red, green, half-transparent blue / white, black, transparent.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128,
                                       255, 255, 255, 255, 0, 0, 0, 255, 10, 20, 30, 0};
    ASSERT_TRUE(WritePng(dir.file("p.png"), 3, 2, rgba, false));
    std::vector<uint8_t> record;
    std::string error;
    ASSERT_TRUE(picturewriter::PictureFromPng(dir.file("p.png"), &record, &error)) << error;
    ASSERT_EQ(record.size(), 20u + 6 * 4);
    EXPECT_EQ(Word(record, 0), 3u);
    EXPECT_EQ(Word(record, 4), 2u);
    EXPECT_EQ(Word(record, 8), 1u);
    EXPECT_EQ(Word(record, 12), 0u);
    EXPECT_EQ(Word(record, 16), 21u);
    const uint32_t expected[6] = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu, 0xFFFFFFFFu, 0xFF000000u, 0x000A141Eu};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(record, 20 + 4 * size_t(i)), expected[i]) << i;

    // A grey picture is opaque grey.
    ASSERT_TRUE(WritePng(dir.file("g.png"), 2, 1, {0x40, 0xC0}, true));
    ASSERT_TRUE(picturewriter::PictureFromPng(dir.file("g.png"), &record, &error)) << error;
    EXPECT_EQ(Word(record, 20), 0xFF404040u);
    EXPECT_EQ(Word(record, 24), 0xFFC0C0C0u);
}

TEST(PictureWriter, FilesItCannotUseAreNamed) {
    TempDir dir;
    dir.write("text.png", "not a picture");
    std::vector<uint8_t> wide(5000, 0);
    ASSERT_TRUE(WritePng(dir.file("wide.png"), 5000, 1, wide, true));
    for (const std::string name : {"missing.png", "text.png", "wide.png"}) {
        std::vector<uint8_t> record;
        std::string error;
        EXPECT_FALSE(picturewriter::PictureFromPng(dir.file(name), &record, &error)) << name;
        EXPECT_NE(error.find(dir.file(name)), std::string::npos) << error;
    }
}

class FontBuilderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, kFontFile, 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, 16);
        std::string error;
        ASSERT_TRUE(fontbuilder::BuildFont(kFontFile, 16, &record, &error)) << error;
        n = Half(record, 0);
        lineHeight = Half(record, 2);
        pages = Half(record, 4);
        kerning = 6 + 28 * size_t(n);
        map = kerning + size_t(n) * n;
    }
    void TearDown() override {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    int Advance(uint32_t unicode) {
        FT_Load_Char(face, unicode, FT_LOAD_DEFAULT);
        return int((face->glyph->advance.x + 32) >> 6);
    }
    uint32_t Glyph(uint8_t code) const { return record[map + code]; }
    uint32_t GlyphAdvance(uint32_t g) const { return Word(record, 6 + 28 * size_t(g) + 4); }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> record;
    uint32_t n = 0, lineHeight = 0, pages = 0;
    size_t kerning = 0, map = 0;
};

TEST_F(FontBuilderTest, TheMapFollowsWindows1252AndTheFace) {
    EXPECT_GT(n, 180u);
    EXPECT_LT(n, 254u);
    EXPECT_EQ(lineHeight, uint32_t(((face->size->metrics.ascender + 63) >> 6) - (face->size->metrics.descender >> 6)));
    EXPECT_EQ(Glyph(' '), 254u);
    EXPECT_EQ(Glyph(0xA0), 254u);
    for (uint8_t code : {0, 2, 10, 31, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Glyph(code), 255u) << int(code);
    ASSERT_LT(Glyph(1), n);  // the replacement glyph
    EXPECT_EQ(GlyphAdvance(Glyph(1)), uint32_t(Advance(0xFFFD)));
    const std::pair<uint8_t, uint32_t> pairs[] = {{'A', 'A'}, {'g', 'g'}, {0xE9, 0xE9}, {0x80, 0x20AC},
                                                  {0x99, 0x2122}, {0x9F, 0x178}, {0xFF, 0xFF}};
    for (const auto& [code, unicode] : pairs) {
        ASSERT_LT(Glyph(code), n) << int(code);
        EXPECT_EQ(GlyphAdvance(Glyph(code)), uint32_t(Advance(unicode))) << int(code);
    }
    EXPECT_EQ(fontbuilder::Cp1252ToUnicode(0x80), 0x20ACu);
    EXPECT_EQ(fontbuilder::Cp1252ToUnicode(0x81), 0u);
    EXPECT_EQ(fontbuilder::Cp1252ToUnicode('z'), uint32_t('z'));
}

// The kerning table holds full advances: the first glyph's advance plus FreeType's
// kerning of the pair, rounded.
TEST_F(FontBuilderTest, KerningHoldsFullAdvances) {
    const std::pair<char, char> pairs[] = {{'A', 'V'}, {'T', 'o'}, {'A', 'B'}, {'L', 'T'}};
    int kerned = 0;
    for (const auto& [a, b] : pairs) {
        FT_Vector delta{0, 0};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, uint8_t(a)), FT_Get_Char_Index(face, uint8_t(b)),
                       FT_KERNING_DEFAULT, &delta);
        const long expected = Advance(uint8_t(a)) + std::lround(double(delta.x) / 64.0);
        kerned += delta.x != 0 ? 1 : 0;
        EXPECT_EQ(record[kerning + Glyph(uint8_t(a)) * n + Glyph(uint8_t(b))], uint8_t(expected)) << a << b;
    }
    EXPECT_GT(kerned, 0);  // the face kerns at least one of these pairs
}

// Each glyph's cell on its page holds FreeType's rendering as the alpha of white pixels,
// the baseline at the ascender.
TEST_F(FontBuilderTest, PagesHoldFreeTypesRenderingOfEachGlyph) {
    ASSERT_GE(pages, 1u);
    const size_t page0 = map + 256;
    const uint32_t size = Word(record, page0);
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(Word(record, page0 + 16), 21u);
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    for (uint8_t code : {uint8_t('A'), uint8_t('g'), uint8_t('@')}) {
        const uint32_t g = Glyph(code);
        const size_t at = 6 + 28 * size_t(g);
        ASSERT_EQ(Word(record, at), 0u);  // on page 0 at this size
        const uint32_t x0 = uint32_t(std::lround(Float(record, at + 8) * float(size)));
        const uint32_t y0 = uint32_t(std::lround(Float(record, at + 16) * float(size)));
        EXPECT_FLOAT_EQ(Float(record, at + 12) - Float(record, at + 8), float(GlyphAdvance(g)) / float(size));
        EXPECT_FLOAT_EQ(Float(record, at + 20) - Float(record, at + 16), float(lineHeight) / float(size));
        FT_Load_Char(face, code, FT_LOAD_RENDER);
        const FT_Bitmap& b = face->glyph->bitmap;
        int checked = 0;
        for (unsigned row = 0; row < b.rows; ++row) {
            for (unsigned col = 0; col < b.width; ++col) {
                const int cx = face->glyph->bitmap_left + int(col), cy = ascender - face->glyph->bitmap_top + int(row);
                if (cx < 0 || cy < 0 || cx >= int(GlyphAdvance(g)) || cy >= int(lineHeight)) continue;
                const uint32_t pixel = Word(record, page0 + 20 + 4 * ((y0 + uint32_t(cy)) * size + x0 + uint32_t(cx)));
                EXPECT_EQ(pixel, uint32_t(b.buffer[ptrdiff_t(row) * b.pitch + col]) << 24 | 0x00FFFFFFu);
                ++checked;
            }
        }
        EXPECT_GT(checked, 20) << int(code);
    }
}

TEST(FontBuilder, RefusesSizesAndFilesItCannotUse) {
    TempDir dir;
    dir.write("bad.ttf", "not a font");
    std::vector<uint8_t> record;
    std::string error;
    EXPECT_FALSE(fontbuilder::BuildFont(dir.file("missing.ttf"), 16, &record, &error));
    EXPECT_NE(error.find(dir.file("missing.ttf")), std::string::npos) << error;
    EXPECT_FALSE(fontbuilder::BuildFont(dir.file("bad.ttf"), 16, &record, &error));
    EXPECT_NE(error.find(dir.file("bad.ttf")), std::string::npos) << error;
    EXPECT_FALSE(fontbuilder::BuildFont(kFontFile, 0, &record, &error));
    EXPECT_FALSE(fontbuilder::BuildFont(kFontFile, 256, &record, &error));
    // At 200 pixels the per-mille sign's advance passes 255.
    EXPECT_FALSE(fontbuilder::BuildFont(kFontFile, 200, &record, &error));
    EXPECT_NE(error.find("passes 255"), std::string::npos) << error;
}

// An outline face and its inner face compared: the same record up to the glyph pages
// (glyph cells, advances, kerning, line height, character map), every page pixel at
// least as covered in the outline, and the outline's extra ink within `reach` pixels of
// the inner ink. The number of pixels the outline adds.
int CompareOutline(const std::vector<uint8_t>& inner, const std::vector<uint8_t>& outline, int reach) {
    const uint32_t n = Half(inner, 0), pageCount = Half(inner, 4);
    const size_t pages = 6 + 28 * size_t(n) + size_t(n) * n + 256;
    EXPECT_EQ(inner.size(), outline.size());
    if (inner.size() != outline.size() || inner.size() < pages) return 0;
    EXPECT_TRUE(std::equal(inner.begin(), inner.begin() + std::ptrdiff_t(pages), outline.begin()))
        << "the glyphs, advances, kerning, line height and map are the inner face's";
    int added = 0;
    size_t at = pages;
    for (uint32_t p = 0; p < pageCount; ++p) {
        const uint32_t size = Word(inner, at);
        EXPECT_EQ(Word(inner, at + 16), Word(outline, at + 16)) << "the same stored format";
        // The alpha of a pixel; for A4R4G4B4 pages the top nibble of the 16-bit word.
        const bool wide = Word(inner, at + 16) == 21;
        auto alpha = [&](const std::vector<uint8_t>& r, int x, int y) -> int {
            if (x < 0 || y < 0 || x >= int(size) || y >= int(size)) return 0;
            const size_t i = size_t(y) * size + size_t(x);
            return wide ? r[at + 20 + 4 * i + 3] : (r[at + 20 + 2 * i + 1] >> 4) * 17;
        };
        for (int y = 0; y < int(size); ++y) {
            for (int x = 0; x < int(size); ++x) {
                const int in = alpha(inner, x, y), out = alpha(outline, x, y);
                if (out < in) {
                    ADD_FAILURE() << "page " << p << " pixel " << x << "," << y << ": inner " << in << ", outline " << out;
                    return added;
                }
                if (out == 0 || in > 0) continue;
                ++added;
                bool near = false;
                for (int dy = -reach; dy <= reach && !near; ++dy)
                    for (int dx = -reach; dx <= reach && !near; ++dx) near = alpha(inner, x + dx, y + dy) > 0;
                if (!near) {
                    ADD_FAILURE() << "page " << p << " pixel " << x << "," << y << " is outline far from any glyph";
                    return added;
                }
            }
        }
        at += 20 + size_t(size) * size * (wide ? 4 : 2);
    }
    return added;
}

TEST(FontBuilder, AnOutlineLineStrokesItsInnerFontsGlyphsInTheSameCells) {
    TempDir dir;
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest(std::string("font IN ") + kFontFile + " 12\noutline OUT IN 1\n" +
                                             "font IN4 " + kFontFile + " 16 26\noutline OUT4 IN4 1.5\n",
                                         dir.path(), &entries, &error))
        << error;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].type, 12);
    EXPECT_EQ(entries[1].name, "OUT");
    EXPECT_GT(CompareOutline(entries[0].record, entries[1].record, 2), 500) << "a ring round every glyph";
    EXPECT_GT(CompareOutline(entries[2].record, entries[3].record, 2), 500) << "in the inner font's page format";

    const std::string bad[] = {"outline O NONE 1\n", std::string("font IN ") + kFontFile + " 12\noutline O IN 0\n",
                               std::string("font IN ") + kFontFile + " 12\noutline O IN 9\n",
                               std::string("font IN ") + kFontFile + " 12\noutline O IN\n",
                               std::string("outline O IN 1\nfont IN ") + kFontFile + " 12\n"};
    for (const std::string& text : bad) {
        std::vector<arcwriter::Entry> ignored;
        EXPECT_FALSE(arcwriter::ParseManifest(text, dir.path(), &ignored, &error)) << text;
    }
}

// The demo's menu assets as the archive writer makes them from their manifest.
class DemoMenuFonts : public testing::Test {
protected:
    void SetUp() override {
        const std::string folder = std::string(GV_SOURCE_DIR) + "/data/archives";
        std::string error;
        ASSERT_TRUE(
            arcwriter::ParseManifest(ReadText(folder + "/GLOBALMENUASSETS.manifest"), folder, &entries, &error))
            << error;
    }
    std::vector<arcwriter::Entry> entries;
};

// Every outline face of the demo's menu assets is its inner face stroked, so that an
// outlined text's two layers lay out alike.
TEST_F(DemoMenuFonts, TheOutlineFacesAreTheirInnerFacesStroked) {
    auto font = [&](const std::string& name) -> const std::vector<uint8_t>* {
        for (const arcwriter::Entry& e : entries)
            if (e.type == 12 && e.name == name) return &e.record;
        return nullptr;
    };
    int pairs = 0;
    for (const arcwriter::Entry& e : entries) {
        const size_t at = e.name.find("Outline");
        if (e.type != 12 || at == std::string::npos) continue;
        const std::string inner = e.name.substr(0, at) + "Inner";
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t>* record = font(inner);
        ASSERT_NE(record, nullptr) << inner;
        EXPECT_GT(CompareOutline(*record, e.record, 2), 300);
        ++pairs;
    }
    EXPECT_EQ(pairs, 2) << "mediumOutline and smallOutline";
}

// The prompts name their keys by the codes 131-140 of the button font (Return, Space,
// Backspace, Esc, the four arrows, F1, the mouse). The demo's button font draws each as
// a key cap: a box whose sides run down the cell's first and last columns, with the
// key's name inside, instead of the face's own "ƒ", "„", "…" or "‹".
TEST_F(DemoMenuFonts, TheButtonFontDrawsTheKeyCodesAsKeyCaps) {
    const std::vector<uint8_t>* record = nullptr;
    for (const arcwriter::Entry& e : entries)
        if (e.type == 12 && e.name == "ButtonFont") record = &e.record;
    ASSERT_NE(record, nullptr);
    const std::vector<uint8_t>& r = *record;
    const uint32_t n = Half(r, 0), lineHeight = Half(r, 2);
    const size_t map = 6 + 28 * size_t(n) + size_t(n) * n, page0 = map + 256;
    const uint32_t size = Word(r, page0), format = Word(r, page0 + 16);
    ASSERT_TRUE(format == 21 || format == 26) << format;  // A8R8G8B8, or A4R4G4B4 as the demo stores it
    auto alpha = [&](uint32_t page, uint32_t x, uint32_t y) -> uint32_t {
        EXPECT_EQ(page, 0u);
        const size_t pixel = size_t(y) * size + x;
        return format == 21 ? Word(r, page0 + 20 + 4 * pixel) >> 24 : (Half(r, page0 + 20 + 2 * pixel) >> 12) * 17u;
    };
    for (int code = 131; code <= 140; ++code) {
        SCOPED_TRACE(code);
        const uint32_t g = r[map + size_t(code)];
        ASSERT_LT(g, n);
        const size_t at = 6 + 28 * size_t(g);
        const uint32_t advance = Word(r, at + 4);
        ASSERT_GT(advance, 6u);
        // The prompt panel centres a key 20 pixels left of its text: a wider cap runs into it.
        EXPECT_LE(advance, 40u);
        const uint32_t x0 = uint32_t(std::lround(Float(r, at + 8) * float(size)));
        const uint32_t y0 = uint32_t(std::lround(Float(r, at + 16) * float(size)));
        // Both sides of the box are solid over the middle half of the line.
        int sides = 0, inside = 0;
        for (uint32_t y = lineHeight / 4; y < lineHeight * 3 / 4; ++y) {
            sides += alpha(Word(r, at), x0, y0 + y) == 255 && alpha(Word(r, at), x0 + advance - 1, y0 + y) == 255;
        }
        EXPECT_EQ(sides, int(lineHeight * 3 / 4 - lineHeight / 4));
        // The name stands inside, clear of the sides.
        for (uint32_t y = 3; y + 3 < lineHeight; ++y) {
            for (uint32_t x = 3; x + 3 < advance; ++x) inside += alpha(Word(r, at), x0 + x, y0 + y) > 200;
        }
        EXPECT_GT(inside, 4);
    }
}

TEST(ArchiveWriterManifest, ImageAndFontLinesMakeEntriesOfTypes1And12) {
    TempDir dir;
    ASSERT_TRUE(WritePng(dir.file("pointer.png"), 2, 2, std::vector<uint8_t>(16, 255), false));
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest(std::string("image POINTER pointer.png\nfont SMALL ") + kFontFile + " 10\n",
                                         dir.path(), &entries, &error))
        << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, 1);
    EXPECT_EQ(entries[0].name, "POINTER");
    EXPECT_EQ(Word(entries[0].record, 0), 2u);
    EXPECT_EQ(entries[1].type, 12);
    EXPECT_EQ(entries[1].name, "SMALL");
    EXPECT_GT(Half(entries[1].record, 0), 100u);

    const std::string bad[] = {"image P missing.png\n", "image P\n", "font F missing.ttf 12\n",
                               std::string("font F ") + kFontFile + "\n", std::string("font F ") + kFontFile + " 300\n",
                               // Key caps: no label, a code past 255 or a blank, a letter the
                               // face lacks, a label that is not UTF-8, a format after a cap.
                               std::string("font F ") + kFontFile + " 10 131=\n",
                               std::string("font F ") + kFontFile + " 10 300=X\n",
                               std::string("font F ") + kFontFile + " 10 32=X\n",
                               std::string("font F ") + kFontFile + " 10 131=\xE4\xB8\xAD\n",
                               std::string("font F ") + kFontFile + " 10 131=\xE4\xB8\n",
                               std::string("font F ") + kFontFile + " 10 131=X 26\n"};
    for (const std::string& text : bad) {
        std::vector<arcwriter::Entry> ignored;
        EXPECT_FALSE(arcwriter::ParseManifest(text, dir.path(), &ignored, &error)) << text;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    arcwriter::ParseManifest("image P missing.png\n", dir.path(), &entries, &error);
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

// The HUD's lines: the speedometer layout as its 52 bytes, and a world map as its twelve
// words before its picture.
TEST(HudLines, DialsAndWorldMapLinesWriteTheirRecords) {
    TempDir dir;
    ASSERT_TRUE(WritePng(dir.file("map.png"), 4, 2, std::vector<uint8_t>(4 * 2 * 4, 0x80), false));
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest("dials DialsOffset pivotx=64 pivoty=-3 needlev=0.875 base=135 permph=2 "
                                         "sweep=1.5\nworldmap WorldMap -100 50 0.5 2 map.png\n",
                                         dir.path(), &entries, &error))
        << error;
    ASSERT_EQ(entries.size(), 2u);
    const std::vector<uint8_t>& d = entries[0].record;
    EXPECT_EQ(entries[0].type, 0);
    EXPECT_EQ(entries[0].name, "DialsOffset");
    ASSERT_EQ(d.size(), 52u);
    EXPECT_EQ(std::count(d.begin(), d.begin() + 24, 0), 24);
    EXPECT_EQ(Word(d, 24), 64u);
    EXPECT_EQ(Word(d, 28), 0xFFFFFFFDu);
    EXPECT_EQ(Float(d, 32), 0.5f) << "needleu defaults to the middle";
    EXPECT_EQ(Float(d, 36), 0.875f);
    EXPECT_EQ(Float(d, 40), 135.0f);
    EXPECT_EQ(Float(d, 44), 2.0f);
    EXPECT_EQ(Float(d, 48), 1.5f);
    const std::vector<uint8_t>& w = entries[1].record;
    EXPECT_EQ(entries[1].type, 17);
    ASSERT_EQ(w.size(), 48u + 20u + 4u * 2u * 4u);
    EXPECT_EQ(Word(w, 0), 0u);
    EXPECT_EQ(Float(w, 4), -100.0f);
    EXPECT_EQ(Float(w, 8), -92.0f) << "minimum x + 4 pixels / 0.5 a unit";
    EXPECT_EQ(Float(w, 12), 50.0f);
    EXPECT_EQ(Float(w, 16), 51.0f);
    EXPECT_EQ(Float(w, 20), 0.5f);
    EXPECT_EQ(Float(w, 24), 2.0f);
    for (size_t at = 28; at < 48; at += 4) EXPECT_EQ(Word(w, at), 0u) << at;
    EXPECT_EQ(Word(w, 48), 4u) << "the picture follows: its width";
    EXPECT_EQ(Word(w, 64), 21u);
    for (const char* bad : {"dials D pivotx=1.5\n", "dials D speed=3\n", "dials\n", "worldmap W 0 0 0 1 map.png\n",
                            "worldmap W 0 0 1 1 missing.png\n", "worldmap W 0 0 1\n", "worldmap W 0 0 1 1 map.png 41\n"}) {
        std::vector<arcwriter::Entry> ignored;
        EXPECT_FALSE(arcwriter::ParseManifest(bad, dir.path(), &ignored, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

}  // namespace

} // namespace picture_font_writer_test
