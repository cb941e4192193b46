/*
 * Turns one font file at one pixel size into a byte record of glyph cells, kerning, character map
 * and page pictures. Build does the work for both public entry points: it measures the line, lays
 * out key-cap labels, picks glyphs for the codes, packs their cells, draws them and then writes
 * the record. A glyph's place in the glyph list is its identity throughout, indexing the kerning
 * table and stored in the character map. The FreeType face is shared state: its current pixel size
 * and single glyph slot change as the steps run, so their order matters.
 */
#include "FontBuilder.h"

#include "PictureEncoder.h"
#include "PictureWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace fontbuilder {

namespace {

// The two marks share the character map's byte with glyph indices, so indices must stay below 254;
// Build checks this once the glyph list is complete.
constexpr uint8_t kBlank = 254;
constexpr uint8_t kMissing = 255;
constexpr uint32_t kEmptyPixel = 0x00FFFFFFu; // transparent white, so that filtering adds no dark fringe

// Indexed by code - 0x80, for 0x80 to 0x9F only. A 0 marks a code with no character, which Build
// leaves as missing.
const uint16_t kHighCodes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Owns the FreeType handles, so every early return in Build releases them. The stroker and the
// face belong to the library and must go before it; handles that were never made stay null and are
// skipped.
struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    ~Library() {
        if (stroker) {
            FT_Stroker_Done(stroker);
        }
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

// The first two fields are set when the glyph is chosen; page, x and y stay 0 until the packing
// loop places the cell. A key cap has index 0, which must not be used to load or kern it, so users
// test cap first.
struct Glyph {
    uint32_t index;   // FreeType's glyph index
    uint32_t advance; // pixels
    uint32_t page = 0;
    uint32_t x = 0, y = 0;
    int cap = -1; // the key cap it draws, or -1 for the face's own glyph
};

// A key cap ready to draw: the face's glyphs of its label at the label size.
struct CapLayout {
    std::vector<FT_UInt> letters;
    uint32_t labelWidth = 0;
};

// The code points of a UTF-8 text; false when it is not well formed.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out) {
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        // The lead byte's high bits give the number of continuation bytes; a stray continuation
        // byte such as 0x80 matches no pattern and gives -1. The length test below then keeps the
        // inner loop inside the text.
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || text.size() - i < static_cast<size_t>(extra) + 1) {
            return false;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes.
        // For C3 89, 0xC3 & 0x1F is 3, and 3 << 6 | 9 gives 0xC9.
        uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            const uint8_t next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3Fu);
        }
        out->push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12. Put32 follows the
// same order.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutF32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    // Copying the bits avoids reading a float through an integer pointer, which the language does
    // not allow.
    std::memcpy(&bits, &f, 4);
    Put32(out, bits);
}

} // namespace

// Outside 0x80 to 0x9F the code is its own code point; inside, the table decides, so 0x92 reads
// entry 18 and gives 0x2019.
uint32_t Cp1252ToUnicode(uint8_t code) {
    if (code >= 0x80 && code < 0xA0) {
        return kHighCodes[code - 0x80];
    }
    return code;
}

namespace {

// Copies an 8-bit coverage bitmap into a glyph's cell, its left edge `left` pixels right
// of the pen and its top row `top` pixels below the top of the line; what lies outside
// the cell is cut off. Where a pixel is already covered the larger coverage stays.
void PutBitmap(const FT_Bitmap& bitmap, int left, int top, const Glyph& g, int lineHeight, uint32_t pageSize,
               std::vector<uint32_t>* page) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int cy = top + static_cast<int>(row);
        if (cy < 0 || cy >= lineHeight) {
            continue;
        }
        // The pitch is signed and may be wider than the row, so rows are stepped by it and not by
        // the width; the cast keeps the product signed.
        const unsigned char* in = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int cx = left + static_cast<int>(column);
            if (cx < 0 || cx >= static_cast<int>(g.advance)) {
                continue;
            }
            const size_t at =
                static_cast<size_t>(g.y + static_cast<uint32_t>(cy)) * pageSize + g.x + static_cast<uint32_t>(cx);
            // Taking the larger alpha lets a glyph and its stroke be laid in the same cell in turn
            // without the second weakening the first. The colour stays white, as in empty pixels.
            const uint32_t alpha = std::max<uint32_t>(in[column], (*page)[at] >> 24);
            (*page)[at] = alpha << 24 | 0x00FFFFFFu;
        }
    }
}

// Lays the glyph's outline, stroked by the stroker, into its cell as PutBitmap does
// (FreeType's left and top place it). False when FreeType cannot stroke or render it.
bool PutStroke(FT_Face face, FT_Stroker stroker, const Glyph& g, int ascender, int lineHeight, uint32_t pageSize,
               std::vector<uint32_t>* page) {
    // Loaded again without rendering, because the caller's FT_LOAD_RENDER has turned the slot into
    // a bitmap and the stroker needs an outline.
    if (FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
        return false;
    }
    // The last argument of both calls makes FreeType free the glyph it replaces on success, so
    // glyph is the one object left to release, whether or not both steps worked.
    const bool ok =
        FT_Glyph_Stroke(&glyph, stroker, 1) == 0 && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
    if (ok) {
        const auto* stroke = reinterpret_cast<const FT_BitmapGlyphRec*>(glyph);
        PutBitmap(stroke->bitmap, stroke->left, ascender - stroke->top, g, lineHeight, pageSize, page);
    }
    FT_Done_Glyph(glyph);
    return ok;
}

// Sets one pixel of a glyph's cell to at least `alpha`.
void Cover(const Glyph& g, uint32_t cx, uint32_t cy, uint32_t alpha, uint32_t pageSize, std::vector<uint32_t>* page) {
    const size_t at = static_cast<size_t>(g.y + cy) * pageSize + g.x + cx;
    (*page)[at] = std::max(alpha, (*page)[at] >> 24) << 24 | 0x00FFFFFFu;
}

// Draws a key cap into its cell: the box (rounded by its half-covered corners, a faint
// face inside) and the label centred in it, the label's ink centred on the line.
bool PutKeyCap(FT_Face face, const CapLayout& cap, const Glyph& g, int lineHeight, uint32_t pageSize,
               std::vector<uint32_t>* page) {
    const uint32_t w = g.advance, h = static_cast<uint32_t>(lineHeight);
    // Above 6 rows the box leaves the first and last row of the line empty: a height of 19 gives
    // rows 1 to 17. Smaller lines use their full height.
    const uint32_t top = h > 6 ? 1 : 0, bottom = h > 6 ? h - 2 : h - 1;
    for (uint32_t y = top; y <= bottom; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const bool edgeX = x == 0 || x + 1 == w, edgeY = y == top || y == bottom;
            Cover(g, x, y, edgeX && edgeY ? 0x60u : edgeX || edgeY ? 0xFFu : 0x38u, pageSize, page);
        }
    }
    // The label's ink from its highest to its lowest row, to centre it.
    int inkTop = INT32_MIN, inkBottom = INT32_MAX;
    // Two passes are needed: the baseline depends on the ink of all letters, and each load
    // overwrites the face's one glyph slot. Letters without ink are left out of the measure.
    for (FT_UInt index : cap.letters) {
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            return false;
        }
        if (face->glyph->bitmap.rows == 0) {
            continue;
        }
        inkTop = std::max(inkTop, face->glyph->bitmap_top);
        inkBottom = std::min(inkBottom, face->glyph->bitmap_top - static_cast<int>(face->glyph->bitmap.rows));
    }
    // No letter had ink, so the box alone is the finished cap; going on would compute with the
    // starting extremes.
    if (inkTop == INT32_MIN) {
        return true;
    }
    // Ink rows are counted upwards from the baseline. With a line of 20, inkTop 9 and inkBottom
    // -1, the ink is 10 high and the baseline is 5 + 9 = 14, leaving 5 rows above and 5 below.
    const int baseline = (lineHeight - (inkTop - inkBottom)) / 2 + inkTop;
    int pen = static_cast<int>(w - cap.labelWidth) / 2;
    for (FT_UInt index : cap.letters) {
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            return false;
        }
        PutBitmap(face->glyph->bitmap, pen + face->glyph->bitmap_left, baseline - face->glyph->bitmap_top, g,
                  lineHeight, pageSize, page);
        pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    return true;
}

// An outline of 0 means a plain face. The record is left alone until the cells are drawn, but a
// failure while pages are encoded or the size is checked leaves it partly filled. The error
// pointer may be null.
bool Build(const std::string& path, int pixels, float outline, std::vector<uint8_t>* record, std::string* error,
           uint32_t pageFormat, const std::vector<KeyCap>& keyCaps) {
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (pixels < 1 || pixels > 255) {
        return fail("font " + path + ": size " + std::to_string(pixels) + " is not 1-255 pixels");
    }
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        return fail("FreeType could not be started");
    }
    if (FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0) {
        return fail("cannot read the font file " + path);
    }
    FT_Face face = ft.face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        return fail("font " + path + " has no size of " + std::to_string(pixels) + " pixels");
    }
    if (outline > 0.0f) {
        if (FT_Stroker_New(ft.library, &ft.stroker) != 0) {
            return fail("FreeType could not make a stroker");
        }
        // The radius is passed in 64ths of a pixel, so 1.5 becomes 96.
        FT_Stroker_Set(ft.stroker, static_cast<FT_Fixed>(std::lround(outline * 64.0f)), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    // The ascender is rounded up and the descender down, so that the line holds both: 14.2 and
    // -3.3 become 15 and -4, a line of 19. They are read here, before the key caps change the
    // face's size.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>(face->size->metrics.descender >> 6); // negative
    const int lineHeight = std::max(1, ascender - descender);
    // The line height is stored in 16 bits.
    if (lineHeight > 0xFFFF) {
        return fail("font " + path + ": line height too large");
    }

    // The key caps' labels, laid out at two thirds of the size.
    const int labelPixels = std::max(6, pixels * 2 / 3);
    std::vector<CapLayout> caps(keyCaps.size());
    int capOfCode[256];
    std::fill(capOfCode, capOfCode + 256, -1);
    if (!keyCaps.empty()) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(labelPixels)) != 0) {
            return fail("font " + path + " has no size of " + std::to_string(labelPixels) + " pixels for key caps");
        }
        for (size_t c = 0; c < keyCaps.size(); ++c) {
            const KeyCap& k = keyCaps[c];
            const std::string which = "font " + path + ": key cap " + std::to_string(k.code);
            std::vector<uint32_t> label;
            // The character map loop starts at 32 and settles the two blanks before it looks for
            // caps, so a cap on 32, 160 or a lower code would never be used.
            if (k.code < 33 || k.code == 0x7F || k.code == 0xA0) {
                return fail(which + " is not a printing code");
            }
            if (k.label.empty() || !DecodeUtf8(k.label, &label)) {
                return fail(which + " has no label, or one that is not UTF-8");
            }
            long width = 0;
            for (uint32_t unicode : label) {
                const FT_UInt index = FT_Get_Char_Index(face, unicode);
                if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
                    return fail(which + ": the face has no character U+" + std::to_string(unicode) + " of its label");
                }
                caps[c].letters.push_back(index);
                // Each advance is rounded on its own, just as PutKeyCap moves its pen, so the
                // measured width matches the drawn one.
                width += (face->glyph->advance.x + 32) >> 6;
            }
            caps[c].labelWidth = static_cast<uint32_t>(std::max(0L, width));
            // If a code is listed twice, the later cap takes it.
            capOfCode[k.code] = static_cast<int>(c);
        }
        // Back to the full size before any ordinary glyph is measured.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
            return fail("font " + path + " has no size of " + std::to_string(pixels) + " pixels");
        }
    }
    const uint32_t capPadding = 2;

    // Which characters get a glyph, and the glyph of the replacement code 1.
    std::vector<Glyph> glyphs;
    uint8_t charMap[256];
    std::memset(charMap, kMissing, sizeof charMap);
    // Appends without looking for duplicates, so a face glyph reached through two codes gets two
    // cells. It returns the new index, or -1 with nothing appended.
    auto addGlyph = [&](uint32_t unicode) -> int {
        const FT_UInt index = FT_Get_Char_Index(face, unicode);
        if (index == 0) {
            return -1;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
            return -1;
        }
        // FreeType gives the advance in 64ths of a pixel; adding 32 rounds to the nearest, so 650
        // becomes 10 and 672 becomes 11.
        const long advance = (face->glyph->advance.x + 32) >> 6;
        glyphs.push_back({index, static_cast<uint32_t>(std::max(0L, advance))});
        return static_cast<int>(glyphs.size() - 1);
    };
    int replacement = addGlyph(0xFFFD);
    if (replacement < 0) {
        replacement = addGlyph('?');
    }
    if (replacement < 0) {
        return fail("font " + path + " has neither U+FFFD nor '?' for characters it lacks");
    }
    // The replacement is the first glyph added, so its index is 0.
    charMap[1] = static_cast<uint8_t>(replacement);
    for (int code = 32; code < 256; ++code) {
        if (code == 0x20 || code == 0xA0) {
            charMap[code] = kBlank;
            continue;
        }
        if (const int c = capOfCode[code]; c >= 0) {
            // Two pixels of padding and one of border on each side: a label 20 wide gives a cap 26
            // wide, with the label starting at x = 3.
            glyphs.push_back({0, caps[static_cast<size_t>(c)].labelWidth + 2 * capPadding + 2});
            glyphs.back().cap = c;
            charMap[code] = static_cast<uint8_t>(glyphs.size() - 1);
            continue;
        }
        const uint32_t unicode = Cp1252ToUnicode(static_cast<uint8_t>(code));
        if (code == 0x7F || unicode == 0) {
            // The code keeps the kMissing it was filled with.
            continue;
        }
        const int g = addGlyph(unicode);
        if (g >= 0) {
            charMap[code] = static_cast<uint8_t>(g);
        }
    }
    const size_t n = glyphs.size();
    // At most 253 glyphs pass, so their indices cannot collide with 254 or 255.
    if (n >= kBlank) {
        return fail("font " + path + " has more glyphs than the character map can name");
    }
    for (const Glyph& g : glyphs) {
        if (g.advance > 255) {
            return fail("font " + path + ": an advance of " + std::to_string(g.advance) + " pixels passes 255 at " +
                        std::to_string(pixels) + " pixels");
        }
    }

    // The kerning table: full advances.
    std::vector<uint8_t> kerning(n * n, 0);
    const bool kerned = FT_HAS_KERNING(face);
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = 0; b < n; ++b) {
            long full = glyphs[a].advance;
            FT_Vector delta{0, 0};
            if (kerned && glyphs[a].cap < 0 && glyphs[b].cap < 0 &&
                FT_Get_Kerning(face, glyphs[a].index, glyphs[b].index, FT_KERNING_DEFAULT, &delta) == 0) {
                full += std::lround(static_cast<double>(delta.x) / 64.0);
            }
            if (full > 255) {
                return fail("font " + path + ": a kerned advance of " + std::to_string(full) + " pixels passes 255");
            }
            kerning[a * n + b] = static_cast<uint8_t>(std::max(0L, full));
        }
    }

    // Pack the cells into pages.
    uint32_t pageSize = kPageSize;
    uint32_t widest = 1;
    for (const Glyph& g : glyphs) {
        widest = std::max(widest, g.advance);
    }
    // Doubling keeps the page square and its side a power of two while making room for the largest
    // cell and its gap: a line height of 300 gives 512.
    while (pageSize < static_cast<uint32_t>(lineHeight) + 1 || pageSize < widest + 1) {
        pageSize *= 2;
    }
    uint32_t page = 0, x = 0, y = 0;
    for (Glyph& g : glyphs) {
        // The gap after a cell is not counted here, so a cell may end flush with the page's edge.
        // On a 256 page, x = 250 with an advance of 10 would reach 260 and starts a new row.
        if (x + g.advance > pageSize) {
            x = 0;
            y += static_cast<uint32_t>(lineHeight) + 1;
        }
        // With a line of 19 on a 256 page, rows start at 0, 20 and so on to 220; the next, at 240,
        // would end at 259 and so opens a new page.
        if (y + static_cast<uint32_t>(lineHeight) > pageSize) {
            ++page;
            x = 0;
            y = 0;
        }
        g.page = page;
        g.x = x;
        g.y = y;
        x += g.advance + 1;
    }
    const uint32_t pageCount = page + 1;
    std::vector<std::vector<uint32_t>> pages(pageCount,
                                             std::vector<uint32_t>(static_cast<size_t>(pageSize) * pageSize, kEmptyPixel));

    // Render each glyph into its cell: the pen at the cell's left edge, the baseline at
    // the ascender; what lies outside the cell is cut off. An outline face lays the
    // stroke over the glyph itself, so that it covers every pixel of the glyph however
    // thick its strokes are.
    for (const Glyph& g : glyphs) {
        // Caps wait for the later pass, because their labels need the face at another size.
        if (g.cap >= 0) {
            continue;
        }
        if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER) != 0) {
            return fail("font " + path + ": a glyph could not be rendered");
        }
        PutBitmap(face->glyph->bitmap, face->glyph->bitmap_left, ascender - face->glyph->bitmap_top, g, lineHeight,
                  pageSize, &pages[g.page]);
        // Glyphs without ink have nothing to stroke and would otherwise risk failing the whole
        // font.
        if (ft.stroker == nullptr || face->glyph->bitmap.rows == 0) {
            continue;
        }
        if (!PutStroke(face, ft.stroker, g, ascender, lineHeight, pageSize, &pages[g.page])) {
            return fail("font " + path + ": a glyph could not be stroked");
        }
    }

    if (!keyCaps.empty()) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(labelPixels)) != 0) {
            return fail("font " + path + " has no size of " + std::to_string(labelPixels) + " pixels for key caps");
        }
        for (const Glyph& g : glyphs) {
            if (g.cap >= 0 &&
                !PutKeyCap(face, caps[static_cast<size_t>(g.cap)], g, lineHeight, pageSize, &pages[g.page])) {
                return fail("font " + path + ": a key cap's label could not be rendered");
            }
        }
    }

    std::vector<uint8_t>& r = *record;
    r.clear();
    // A reader needs this order: three 16-bit counts, 28 bytes for each glyph, the n * n kerning
    // bytes, the 256-byte character map, then the page pictures.
    Put16(r, static_cast<uint16_t>(n));
    Put16(r, static_cast<uint16_t>(lineHeight));
    Put16(r, static_cast<uint16_t>(pageCount));
    const float size = static_cast<float>(pageSize);
    for (const Glyph& g : glyphs) {
        Put32(r, g.page);
        Put32(r, g.advance);
        // Cell edges are stored as fractions of the page in the order left, right, top, bottom: x
        // = 20 with an advance of 10 on a 256 page gives 20/256 and 30/256.
        PutF32(r, static_cast<float>(g.x) / size);
        PutF32(r, static_cast<float>(g.x + g.advance) / size);
        PutF32(r, static_cast<float>(g.y) / size);
        PutF32(r, static_cast<float>(g.y + static_cast<uint32_t>(lineHeight)) / size);
        Put32(r, 0);
    }
    r.insert(r.end(), kerning.begin(), kerning.end());
    r.insert(r.end(), charMap, charMap + 256);
    for (const std::vector<uint32_t>& p : pages) {
        std::vector<uint8_t> picture;
        std::string why;
        // This format is written straight from the pixels; the others go through the encoder,
        // which can refuse with a reason.
        if (pageFormat == picturewriter::kFormatA8R8G8B8) {
            picture = picturewriter::PictureRecord(pageSize, pageSize, p);
        } else if (!picturewriter::EncodePicture(pageSize, pageSize, p, pageFormat, 1, 1, &picture, &why)) {
            return fail("font " + path + ": " + why);
        }
        r.insert(r.end(), picture.begin(), picture.end());
    }
    // The limit is the largest value that fits in 24 bits.
    if (r.size() > 0xFFFFFF) {
        return fail("font " + path + " at " + std::to_string(pixels) + " pixels is larger than an archive record");
    }
    return true;
}

} // namespace

bool BuildFont(const std::string& path, int pixels, std::vector<uint8_t>* record, std::string* error,
               uint32_t pageFormat, const std::vector<KeyCap>& keyCaps) {
    return Build(path, pixels, 0.0f, record, error, pageFormat, keyCaps);
}

bool BuildOutlineFont(const std::string& path, int pixels, float radius, std::vector<uint8_t>* record,
                      std::string* error, uint32_t pageFormat, const std::vector<KeyCap>& keyCaps) {
    // Written as a negated range so that a NaN radius is refused too. Zero must not pass, as Build
    // would take it as a request for a plain face.
    if (!(radius > 0.0f && radius <= 8.0f)) {
        if (error) {
            *error = "font " + path + ": an outline of " + std::to_string(radius) + " pixels is not above 0 and up to 8";
        }
        return false;
    }
    return Build(path, pixels, radius, record, error, pageFormat, keyCaps);
}

} // namespace fontbuilder
