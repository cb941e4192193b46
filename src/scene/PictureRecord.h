#pragma once
// The stored form of a picture (the image of archive entries of type 1, each texture of
// a font, the world map's picture).
//
// Record, little-endian: u32 width, u32 height, u32 levels, u32 reserved, u32 Direct3D
// format, then the levels one after another, level l being (width >> l) x (height >> l)
// pixels, rows top first, at the format's size per pixel (the byte count truncated).
//
// A picture is read into a PictureRecord (pointers into the record, nothing copied)
// and checked before any texture is made from it.

#include "scene/ChunkCursor.h"

#include <cstddef>
#include <cstdint>

struct PictureLevel {
    uint32_t width;   // (picture width >> level)
    uint32_t height;  // (picture height >> level)
    uint32_t pitch;   // bytes per row
    const uint8_t* pixels;
};

struct PictureRecord {
    static constexpr uint32_t kMaxSide = 4096;
    static constexpr uint32_t kMaxLevels = 13;  // log2(4096) + 1

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levelCount = 0;
    uint32_t reserved = 0;
    uint32_t format = 0;  // D3DFORMAT
    PictureLevel levels[kMaxLevels] = {};
};

// Bytes per pixel of the formats a picture may be stored in directly (A8R8G8B8,
// X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4); 0 for every other format.
uint32_t PictureBytesPerPixel(uint32_t format);

// Reads one picture at the cursor and moves the cursor past it. False (the cursor
// unchanged, the reason logged with `name`) unless the width and height are 1-4096,
// the levels 1 to log2 of the larger side + 1, the format one of those above and every
// level's pixels inside the record.
bool ReadPictureRecord(ChunkCursor* cursor, const char* name, PictureRecord* picture);
