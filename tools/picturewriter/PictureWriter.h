#pragma once
// Writer of picture records (the image of archive entries of type 1 and the glyph pages
// of fonts): u32 width, u32 height, u32 levels, u32 reserved 0, u32 format, then the
// pixels of each level, rows top first.
//
// The pictures written are one level of A8R8G8B8 (format 21: each pixel a little-endian
// 0xAARRGGBB word) or, where memory is tight, A4R4G4B4 (format 26: each pixel a
// little-endian 16-bit word of the four channels' top four bits, alpha highest).

#include <cstdint>
#include <string>
#include <vector>

namespace picturewriter {

constexpr uint32_t kFormatA8R8G8B8 = 21;
constexpr uint32_t kFormatA4R4G4B4 = 26;
constexpr uint32_t kMaxSide = 4096;

// The record of a width x height picture of ARGB words, top row first.
std::vector<uint8_t> PictureRecord(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                                   uint32_t format = kFormatA8R8G8B8);

// Reads a PNG file (any colour type and depth, converted to 8 bits per channel with
// alpha) into ARGB words; false with a reason naming the file when it cannot be read or
// is larger than 4096 on a side.
bool ReadPng(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint32_t>* argb,
             std::string* error);

// ReadPng, then PictureRecord.
bool PictureFromPng(const std::string& path, std::vector<uint8_t>* record, std::string* error,
                    uint32_t format = kFormatA8R8G8B8);
// The format named by a manifest word ("A8R8G8B8" or "A4R4G4B4"); 0 for any other.
uint32_t FormatFromName(const std::string& name);

} // namespace picturewriter
