/*
 * Reads a stored font from a byte buffer and checks it before the caller gets any of it. One
 * cursor moves through the header, the glyph records, the kerning table, the character map and the
 * pages, so the reads must stay in that order. The result is built in a local record and moved to
 * the caller at the end; a failed read leaves the caller's record as it was.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/FontRecord.h"

#include "core/DebugPrint.h"

FontReadResult ReadFontRecord(const uint8_t* data, size_t size, const char* name, FontRecord* font) {
    if (!name) name = "";
    ChunkCursor c(data, size);
    FontRecord f;
    if (!c.ReadU16(&f.glyphCount) || !c.ReadU16(&f.lineHeight) || !c.ReadU16(&f.textureCount)) {
        DebugPrint("ERROR: font \"%s\": the record ends inside its header\n", name);
        return FontReadResult::BAD_RECORD;
    }
    if (f.glyphCount < 1 || f.textureCount < 1) {
        DebugPrint("ERROR: font \"%s\": %u glyphs on %u pages (at least one of each)\n", name, f.glyphCount,
                   f.textureCount);
        return FontReadResult::BAD_RECORD;
    }
    const size_t n = f.glyphCount;
    // This one test covers the glyph loop and both skips below, which is why their results are not
    // checked. 100 glyphs need 2800 + 10000 + 256 = 13056 bytes.
    if (c.Remaining() < n * 28 + n * n + 256) {
        DebugPrint("ERROR: font \"%s\": %u glyphs, their kerning table and the character map do not fit in the "
                   "record\n",
                   name, f.glyphCount);
        return FontReadResult::BAD_RECORD;
    }
    f.glyphs.resize(n);
    for (size_t g = 0; g < n; ++g) {
        FontGlyphRecord& r = f.glyphs[g];
        c.ReadU32(&r.texture);
        c.ReadU32(&r.advance);
        c.ReadF32(&r.left);
        c.ReadF32(&r.right);
        c.ReadF32(&r.top);
        c.ReadF32(&r.bottom);
        c.ReadU32(&r.reserved);
        if (r.texture >= f.textureCount) {
            DebugPrint("ERROR: font \"%s\": glyph %zu is on page %u of %u\n", name, g, r.texture, f.textureCount);
            return FontReadResult::BAD_RECORD;
        }
    }
    // The kerning and charMap pointers lead into data itself, so the buffer must outlive the font.
    f.kerning = c.Here();
    c.Skip(n * n);
    f.charMap = c.Here();
    c.Skip(256);
    for (int code = 0; code < 256; ++code) {
        const uint8_t glyph = f.charMap[code];
        // With 100 glyphs, the values 0 to 99, 254 and 255 pass and 100 to 253 fail.
        if (glyph >= n && glyph != FontRecord::kBlank && glyph != FontRecord::kUseCodeOne) {
            DebugPrint("ERROR: font \"%s\": character %d maps to glyph %u of %u\n", name, code, glyph, f.glyphCount);
            return FontReadResult::BAD_RECORD;
        }
    }
    // Code 1 is what 255 stands for: it must be a glyph (or a blank) itself.
    if (f.charMap[1] == FontRecord::kUseCodeOne) {
        DebugPrint("ERROR: font \"%s\": character 1 refers to itself\n", name);
        return FontReadResult::BAD_RECORD;
    }
    f.pages.resize(f.textureCount);
    for (PictureRecord& page : f.pages) {
        if (!ReadPictureRecord(&c, name, &page)) {
            DebugPrint("ERROR: font \"%s\": a glyph page is not a picture; the font is left out\n", name);
            return FontReadResult::BAD_PICTURE;
        }
    }
    *font = std::move(f);
    return FontReadResult::OK;
}
