#pragma once
// Picture records in every stored format: A8R8G8B8 (21), X8R8G8B8 (22), R5G6B5 (23),
// A1R5G5B5 (25), A4R4G4B4 (26), paletted (41: up to 16 palettes of the picture's
// colours, each a copy; the last is the reference that recolouring starts from) and
// DXT1, DXT3, DXT5 (libsquish). Further levels are 2 x 2 box averages; DXT pictures get
// no level below 4 x 4.

#include <cstdint>
#include <string>
#include <vector>

namespace picturewriter {

constexpr uint32_t kFormatPaletted = 41;
constexpr uint32_t kFormatDxt1 = 0x31545844u;
constexpr uint32_t kFormatDxt3 = 0x33545844u;
constexpr uint32_t kFormatDxt5 = 0x35545844u;

// "21", "22", "23", "25", "26", "41", "DXT1", "DXT3", "DXT5" to the format value; 0
// for anything else.
uint32_t ParsePictureFormat(const std::string& word);

// The record of a width x height picture of ARGB words in `format`, with `levels`
// levels (1 for paletted pictures; cut for DXT) and `palettes` palettes (paletted
// only, 1-16). False with a reason when the picture cannot be stored so (a paletted
// picture of more than 256 colours).
bool EncodePicture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, uint32_t format,
                   uint32_t levels, uint32_t palettes, std::vector<uint8_t>* record, std::string* error);

} // namespace picturewriter
