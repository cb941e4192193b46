#pragma once
// Writer of picture records (the image of archive entries of type 1 and the glyph pages
// of fonts): u32 width, u32 height, u32 levels, u32 reserved 0, u32 format, then the
// pixels of each level, rows top first.
//
// The pictures written are A8R8G8B8 (format 21), one level: each pixel a little-endian
// 0xAARRGGBB word.

#include <cstdint>
#include <string>
#include <vector>

namespace picturewriter {

constexpr uint32_t kFormatA8R8G8B8 = 21;
constexpr uint32_t kMaxSide = 4096;

// The record of a width x height picture of ARGB words, top row first.
std::vector<uint8_t> PictureRecord(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// Reads a PNG file (any colour type and depth, converted to 8 bits per channel with
// alpha) into ARGB words; false with a reason naming the file when it cannot be read or
// is larger than 4096 on a side.
bool ReadPng(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint32_t>* argb,
             std::string* error);

// ReadPng, then PictureRecord.
bool PictureFromPng(const std::string& path, std::vector<uint8_t>* record, std::string* error);

} // namespace picturewriter
