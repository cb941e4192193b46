// libFuzzer target for the reading of font records (archive entry type 12) and picture
// records (type 1 and each font page) into their native records: the input is read as
// a font and, from its start, as a picture. Whatever the reader accepts is walked to
// its last byte, so that a pointer or size outside the input is caught here.

#include "Shared/Tech/InGame/Pc/pcrenderer/FontRecord.h"
#include "scene/PictureRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const uint8_t* g_Begin = nullptr;
const uint8_t* g_End = nullptr;

// Reads every byte of [p, p + n), which must lie inside the input.
uint32_t Walk(const uint8_t* p, size_t n) {
    if (n == 0) return 0;
    if (p < g_Begin || p + n > g_End) abort();
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

uint32_t WalkPicture(const PictureRecord& picture) {
    uint32_t sum = 0;
    if (picture.format == kPictureFormatPaletted) {
        if (picture.paletteCount < 1 || picture.paletteCount > PictureRecord::kMaxPalettes) abort();
        sum += Walk(picture.palettes, size_t(picture.paletteCount) * PictureRecord::kPaletteBytes);
        return sum + Walk(picture.indices, size_t(picture.width) * picture.height);
    }
    for (uint32_t l = 0; l < picture.levelCount; ++l) {
        const PictureLevel& level = picture.levels[l];
        if (level.pitch != PicturePitch(picture.format, level.width)) abort();
        if (level.bytes != PictureLevelBytes(picture.format, level.width, level.height)) abort();
        sum += Walk(level.pixels, level.bytes);
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_Begin = data;
    g_End = data + size;
    volatile uint32_t sink = 0;
    FontRecord font;
    if (ReadFontRecord(data, size, "fuzz", &font) == FontReadResult::OK) {
        const size_t n = font.glyphs.size();
        if (n != font.glyphCount || font.pages.size() != font.textureCount) abort();
        sink = sink + Walk(font.kerning, n * n) + Walk(font.charMap, 256);
        for (int c = 0; c < 256; ++c) {
            const uint8_t g = font.charMap[c];
            if (g >= n && g != FontRecord::kBlank && g != FontRecord::kUseCodeOne) abort();
        }
        for (const FontGlyphRecord& g : font.glyphs) {
            if (g.texture >= font.textureCount) abort();
        }
        for (const PictureRecord& page : font.pages) sink = sink + WalkPicture(page);
    }
    ChunkCursor cursor(data, size);
    PictureRecord picture;
    if (ReadPictureRecord(&cursor, "fuzz", &picture)) {
        if (cursor.Position() > size) abort();
        sink = sink + WalkPicture(picture);
    }
    (void)sink;
    return 0;
}
