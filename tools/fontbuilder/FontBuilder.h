#pragma once
// The font builder (FreeType): a TrueType font at one pixel size into the record of an
// archive font (entry type 12).
//
// Every character of Windows-1252 that the face has becomes a glyph: FreeType's
// anti-aliased rendering of it as the alpha of white pixels in a cell as wide as its
// advance and as high as the line (ascender to descender), the baseline at the
// ascender. The cells are packed into 256 x 256 glyph pages (A8R8G8B8 pictures), one
// pixel apart. The kerning table holds, for every pair, the first glyph's advance plus
// FreeType's kerning of the pair, rounded (0 when that is negative). The character map
// sends each code to its glyph: the blanks (32 and 160) to 254, codes the face lacks
// (the control codes among them) to 255, and code 1 to a replacement glyph (U+FFFD, or
// '?' when the face has no U+FFFD).
//
// Key caps: a code may instead get a key-cap picture, for the button font whose codes
// name the keys in prompts. The cap is a box as high as the line with a one-pixel
// border and a faint face, its label (UTF-8, e.g. "ESC" or an arrow) in the same face
// at two thirds of the size centred inside; its advance is the label's width plus
// the box, and it is not kerned.
//
// An outline face (the back half of an outlined text, drawn under its inner face) is
// the same face at the same size with each glyph's outline stroked: its glyphs, cells,
// advances, kerning, line height and character map are the inner face's own, so that
// both lay a text out alike and every pixel of an inner glyph lies on its outline.

#include <cstdint>
#include <string>
#include <vector>

namespace fontbuilder {

constexpr uint32_t kPageSize = 256;

struct KeyCap {
    uint8_t code;      // the Windows-1252 code the cap takes over (33-255)
    std::string label; // UTF-8
};

// The Unicode code point of a Windows-1252 code; 0 for the five codes it leaves out.
uint32_t Cp1252ToUnicode(uint8_t code);

// The record of the font file at `pixels` pixels per em. False with a reason naming the
// file when it cannot be read, the size is not 1-255, or an advance (or a glyph with its
// kerning) passes 255 pixels at this size, or a key cap's code is out of range or its
// label is empty or has a character the face lacks.
// The pages are A8R8G8B8 pictures, or pictures of another stored format (A4R4G4B4
// takes half the memory) when asked.
bool BuildFont(const std::string& path, int pixels, std::vector<uint8_t>* record, std::string* error,
               uint32_t pageFormat = 21, const std::vector<KeyCap>& keyCaps = {});

// The outline face of the font file at `pixels` pixels per em: each glyph rendered with
// its outline stroked `radius` pixels to either side (round joins) laid over it, cut
// to the glyph's cell. False as BuildFont, and for a radius that is not above 0 and up
// to 8 pixels.
// Key caps are laid out as the inner face's and not stroked.
bool BuildOutlineFont(const std::string& path, int pixels, float radius, std::vector<uint8_t>* record,
                      std::string* error, uint32_t pageFormat = 21, const std::vector<KeyCap>& keyCaps = {});

} // namespace fontbuilder
