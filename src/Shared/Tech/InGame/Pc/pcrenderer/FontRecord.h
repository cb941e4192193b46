#pragma once
// The stored form of a font (archive entries of type 12, the "FONT" chunk), read into
// native records and checked before any texture is made from it.
//
// Record, little-endian: u16 n glyphs, u16 line height, u16 m textures; n glyph records
// of 28 bytes {u32 texture index, u32 advance, f32 left u, f32 right u, f32 top v,
// f32 bottom v, u32 reserved}; n x n bytes of kerning (byte [a][b]: the advance from
// glyph a to glyph b in pixels); 256 bytes of character map (the glyph of each
// character code; 254 a blank that draws nothing, 255 the glyph of code 1); then m
// pictures (scene/PictureRecord.h), the glyph pages.

#include "scene/PictureRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct FontGlyphRecord {
    uint32_t texture;  // index of the glyph's page
    uint32_t advance;  // the glyph cell's width in pixels
    float left, right, top, bottom;
    uint32_t reserved;
};

struct FontRecord {
    static constexpr uint8_t kBlank = 254;         // takes space, draws nothing
    static constexpr uint8_t kUseCodeOne = 255;    // drawn with the glyph of character code 1

    uint16_t glyphCount = 0;
    uint16_t lineHeight = 0;
    uint16_t textureCount = 0;
    std::vector<FontGlyphRecord> glyphs;
    const uint8_t* kerning = nullptr;  // glyphCount x glyphCount, in the record
    const uint8_t* charMap = nullptr;  // 256, in the record
    std::vector<PictureRecord> pages;
};

enum class FontReadResult {
    OK,
    // The font's own fields are damaged: the archive holding it is refused.
    BAD_RECORD,
    // A glyph page is not a valid picture: the font is left out.
    BAD_PICTURE,
};

// Reads and checks a font record: at least one glyph and one page, every glyph's page
// below the page count, the kerning table and the character map inside the record,
// every map entry a glyph, 254 or 255 (code 1 itself a glyph or 254), and every page a
// valid picture. The reason is logged with `name`.
FontReadResult ReadFontRecord(const uint8_t* data, size_t size, const char* name, FontRecord* font);
