/*
 * Parses a stored picture into pointers and sizes per level, checking its counts and sizes before
 * they are used. ReadPictureRecord works on a copy of the cursor and on a local record and assigns
 * both at the end, so a failed read leaves the caller's two objects as they were. The format
 * helpers supply level sizes and pitches and also decide which formats are accepted. The pixels
 * stay where they are, so the record's bytes have to outlive the PictureRecord.
 */
#include "scene/PictureRecord.h"

#include "core/DebugPrint.h"


uint32_t PictureBytesPerPixel(uint32_t format) {
    switch (format) {
    case 21:  // A8R8G8B8
    case 22:  // X8R8G8B8
        return 4;
    case 23:  // R5G6B5
    case 25:  // A1R5G5B5
    case 26:  // A4R4G4B4
        return 2;
    default:
        return 0;
    }
}

bool PictureIsCompressed(uint32_t format) {
    // The range alone would admit values such as 0x32000000; the mask demands the letters DXT in
    // the low three bytes, which leaves the digits 1 to 5 in the top one.
    return format >= 0x31545844u && format <= 0x35545844u && (format & 0x00FFFFFFu) == 0x00545844u;
}

uint64_t PictureLevelBytes(uint32_t format, uint32_t width, uint32_t height) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // Counted by pixels, not by whole blocks: a 2 x 2 DXT1 level gives 2 bytes and a 1 x 1 level
    // none.
    if (format == 0x31545844u) return pixels / 2;  // DXT1
    if (PictureIsCompressed(format)) return pixels;
    return pixels * PictureBytesPerPixel(format);
}

uint32_t PicturePitch(uint32_t format, uint32_t width) {
    // Rounds up to whole blocks: a width of 10 makes 3 blocks, so 24 bytes in DXT1 and 48 in the
    // others.
    if (PictureIsCompressed(format)) return ((width + 3) / 4) * (format == 0x31545844u ? 8u : 16u);
    return width * PictureBytesPerPixel(format);
}

bool ReadPictureRecord(ChunkCursor* cursor, const char* name, PictureRecord* picture) {
    if (!name) name = "";
    ChunkCursor c = *cursor;
    PictureRecord p;
    if (!c.ReadU32(&p.width) || !c.ReadU32(&p.height) || !c.ReadU32(&p.levelCount) || !c.ReadU32(&p.reserved) ||
        !c.ReadU32(&p.format)) {
        DebugPrint("ERROR: picture \"%s\": the record ends inside its header\n", name);
        return false;
    }
    if (p.width < 1 || p.width > PictureRecord::kMaxSide || p.height < 1 || p.height > PictureRecord::kMaxSide) {
        DebugPrint("ERROR: picture \"%s\": size %u x %u is outside 1-%u\n", name, p.width, p.height,
                   PictureRecord::kMaxSide);
        return false;
    }
    uint32_t fullChain = 1;
    // Counts the halvings down to 1: 256 x 64 gives 9 levels. The side limit checked above caps
    // this at 13, which keeps the level loop inside levels[].
    for (uint32_t m = p.width > p.height ? p.width : p.height; m > 1; m >>= 1) ++fullChain;
    if (p.levelCount < 1 || p.levelCount > fullChain) {
        DebugPrint("ERROR: picture \"%s\": %u levels for a picture of %u x %u (1 to %u)\n", name, p.levelCount,
                   p.width, p.height, fullChain);
        return false;
    }
    if (p.format == kPictureFormatPaletted) {
        uint32_t count = 0;
        if (!c.ReadU32(&count) || count == 0) {
            DebugPrint("ERROR: picture \"%s\": a paletted picture without palettes\n", name);
            return false;
        }
        p.palettes = c.Here();
        // The stored palettes are all passed before the count is cut, since the indices begin
        // after the last of them.
        if (!c.Skip(static_cast<size_t>(count) * PictureRecord::kPaletteBytes)) {
            DebugPrint("ERROR: picture \"%s\": its %u palettes run past the end of the record\n", name, count);
            return false;
        }
        if (count > PictureRecord::kMaxPalettes) {
            DebugPrint("WARNING: picture \"%s\": %u palettes, the last %u are left out\n", name, count,
                       count - PictureRecord::kMaxPalettes);
            count = PictureRecord::kMaxPalettes;
        }
        p.paletteCount = count;
        p.indices = c.Here();
        if (!c.Skip(static_cast<size_t>(p.width) * p.height)) {
            DebugPrint("ERROR: picture \"%s\": its palette indices run past the end of the record\n", name);
            return false;
        }
        p.levelCount = 1;
        p.levels[0] = {p.width, p.height, p.width, p.indices, static_cast<size_t>(p.width) * p.height};
        *picture = p;
        *cursor = c;
        return true;
    }
    if (PictureBytesPerPixel(p.format) == 0 && !PictureIsCompressed(p.format)) {
        DebugPrint("ERROR: picture \"%s\": format %u is not a picture format\n", name, p.format);
        return false;
    }
    for (uint32_t l = 0; l < p.levelCount; ++l) {
        PictureLevel& level = p.levels[l];
        // The shorter side can reach 0: level 7 of a 256 x 64 picture is 2 x 0 and takes no bytes.
        level.width = p.width >> l;
        level.height = p.height >> l;
        level.pitch = PicturePitch(p.format, level.width);
        level.bytes = static_cast<size_t>(PictureLevelBytes(p.format, level.width, level.height));
        level.pixels = c.Here();
        if (!c.Skip(level.bytes)) {
            DebugPrint("ERROR: picture \"%s\": the pixels of level %u run past the end of the record\n", name, l);
            return false;
        }
    }
    *picture = p;
    *cursor = c;
    return true;
}
