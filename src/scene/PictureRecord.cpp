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
    for (uint32_t m = p.width > p.height ? p.width : p.height; m > 1; m >>= 1) ++fullChain;
    if (p.levelCount < 1 || p.levelCount > fullChain) {
        DebugPrint("ERROR: picture \"%s\": %u levels for a picture of %u x %u (1 to %u)\n", name, p.levelCount,
                   p.width, p.height, fullChain);
        return false;
    }
    const uint32_t bytesPerPixel = PictureBytesPerPixel(p.format);
    if (bytesPerPixel == 0) {
        DebugPrint("ERROR: picture \"%s\": format %u is not a picture format\n", name, p.format);
        return false;
    }
    for (uint32_t l = 0; l < p.levelCount; ++l) {
        PictureLevel& level = p.levels[l];
        level.width = p.width >> l;
        level.height = p.height >> l;
        level.pitch = level.width * bytesPerPixel;
        const size_t bytes = static_cast<size_t>(level.pitch) * level.height;
        level.pixels = c.Here();
        if (!c.Skip(bytes)) {
            DebugPrint("ERROR: picture \"%s\": the pixels of level %u run past the end of the record\n", name, l);
            return false;
        }
    }
    *picture = p;
    *cursor = c;
    return true;
}
