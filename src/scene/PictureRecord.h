#pragma once
// The stored form of a picture (the image of archive entries of type 1, each texture of
// a font, the world map's picture).
//
// Record, little-endian: u32 width, u32 height, u32 levels, u32 reserved, u32 Direct3D
// format, then the levels one after another, level l being (width >> l) x (height >> l)
// pixels, rows top first, at the format's size per pixel (the byte count truncated:
// DXT1 takes half a byte a pixel, DXT2-DXT5 one; their rows are rows of 4 x 4 blocks).
// A paletted picture (format 41) holds instead: u32 palette count n, n palettes of 256
// entries of four bytes (red, green, blue, alpha), then width x height index bytes; it
// has one level whatever its level count says.
//
// A picture is read into a PictureRecord (pointers into the record, nothing copied)
// and checked before any texture is made from it.

#include "scene/ChunkCursor.h"

#include <cstddef>
#include <cstdint>

struct PictureLevel {
    uint32_t width;   // (picture width >> level)
    uint32_t height;  // (picture height >> level)
    uint32_t pitch;   // bytes per row (of blocks for DXT)
    const uint8_t* pixels;
    size_t bytes = 0; // stored bytes of the level
};

struct PictureRecord {
    static constexpr uint32_t kMaxSide = 4096;
    static constexpr uint32_t kMaxLevels = 13;  // log2(4096) + 1
    static constexpr uint32_t kMaxPalettes = 16;
    static constexpr uint32_t kPaletteBytes = 1024;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levelCount = 0;
    uint32_t reserved = 0;
    uint32_t format = 0;  // D3DFORMAT
    PictureLevel levels[kMaxLevels] = {};
    // Paletted pictures: the palettes kept (at most 16; the reader passes over any
    // beyond), each kPaletteBytes long, and the index bytes.
    uint32_t paletteCount = 0;
    const uint8_t* palettes = nullptr;
    const uint8_t* indices = nullptr;
};

constexpr uint32_t kPictureFormatPaletted = 41;  // D3DFMT_P8


// Bytes per pixel of the formats a picture may be stored in directly (A8R8G8B8,
// X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4); 0 for every other format.
uint32_t PictureBytesPerPixel(uint32_t format);
// The stored bytes of one level of a format (truncated; 0 for a format with no known
// size) and its pitch (a DXT row is a row of 4 x 4 blocks).
uint64_t PictureLevelBytes(uint32_t format, uint32_t width, uint32_t height);
uint32_t PicturePitch(uint32_t format, uint32_t width);
bool PictureIsCompressed(uint32_t format);

// Reads one picture at the cursor and moves the cursor past it (past every stored
// level and palette, whatever a texture later keeps). False (the cursor unchanged, the
// reason logged with `name`) unless the width and height are 1-4096, the levels 1 to
// log2 of the larger side + 1, the format one of those above, DXT1-DXT5 or paletted
// with at least one palette, and every byte inside the record. Palettes past 16 are
// passed over with a log line.
bool ReadPictureRecord(ChunkCursor* cursor, const char* name, PictureRecord* picture);
