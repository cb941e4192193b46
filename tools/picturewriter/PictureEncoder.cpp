/*
 * Turns a picture held as ARGB words into a record: header words first, then the pixel data, all
 * appended to one byte vector. EncodePicture checks the input and takes one of two paths. Paletted
 * pictures get a colour index, repeated palettes and one byte a pixel; other formats run a loop
 * that writes a level, halves the picture and writes again, through the DXT compressor or the
 * pixel packer. Nothing goes back to patch the header, so the level count is settled before it is
 * written.
 */
#include "PictureEncoder.h"

#include <squish.h>

#include <algorithm>
#include <map>

namespace picturewriter {

namespace {

void PutEncoded32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

bool IsDxt(uint32_t format) { return format == kFormatDxt1 || format == kFormatDxt3 || format == kFormatDxt5; }

// The next level: each pixel the average of (up to) four.
std::vector<uint32_t> Halve(const std::vector<uint32_t>& in, uint32_t w, uint32_t h) {
    // A side of 1 stays 1, and the min below then reads its single row or column twice, so the sum
    // still holds four samples. An odd side loses its last row or column: w = 5 gives hw = 2,
    // which reads columns 0 to 3.
    const uint32_t hw = std::max(1u, w / 2), hh = std::max(1u, h / 2);
    std::vector<uint32_t> out(size_t(hw) * hh);
    for (uint32_t y = 0; y < hh; ++y) {
        for (uint32_t x = 0; x < hw; ++x) {
            uint32_t sum[4] = {};
            for (uint32_t dy = 0; dy < 2; ++dy) {
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const uint32_t sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * y + dy);
                    const uint32_t c = in[size_t(sy) * w + sx];
                    for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
                }
            }
            uint32_t c = 0;
            // Adding 2 first rounds to nearest: 10, 20, 30 and 41 sum to 101, and 103 / 4 gives
            // 25. Four values of 255 give 1022 / 4 = 255, so no channel spills into the next.
            for (int k = 0; k < 4; ++k) c |= ((sum[k] + 2) / 4) << (8 * k);
            out[size_t(y) * hw + x] = c;
        }
    }
    return out;
}

void PutPixel(std::vector<uint8_t>& out, uint32_t format, uint32_t c) {
    const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
    case 21: PutEncoded32(out, c); break;
    case 22: PutEncoded32(out, 0xFF000000u | c); break;
    // Low bits are cut, not rounded: 0xFFFF8040 gives 31, 32 and 8, packed as 0xFC08.
    case 23: Put16(out, (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); break;
    case 25: Put16(out, (a >= 128 ? 0x8000u : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); break;
    // Format 26 lands here, as does any value without a case, so a new format needs its own case
    // above.
    default: Put16(out, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)); break;
    }
}

// Stored bytes of a DXT level: half a byte a pixel for DXT1, one for the others,
// truncated (the reader's size).
void PutDxtLevel(std::vector<uint8_t>& out, uint32_t format, const std::vector<uint32_t>& argb, uint32_t w,
                 uint32_t h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint32_t c = argb[i];
        rgba[4 * i] = uint8_t(c >> 16);
        rgba[4 * i + 1] = uint8_t(c >> 8);
        rgba[4 * i + 2] = uint8_t(c);
        rgba[4 * i + 3] = uint8_t(c >> 24);
    }
    const int flags = format == kFormatDxt1 ? squish::kDxt1 : format == kFormatDxt3 ? squish::kDxt3 : squish::kDxt5;
    std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(int(w), int(h), flags)));
    squish::CompressImage(rgba.data(), int(w), int(h), blocks.data(), flags);
    const size_t stored = format == kFormatDxt1 ? size_t(w) * h / 2 : size_t(w) * h;
    // squish rounds each side up to whole 4 x 4 blocks, so this cuts and does not pad: a 6 x 6
    // DXT1 level compresses to 4 blocks, 32 bytes, of which 18 are kept.
    blocks.resize(stored, 0);
    out.insert(out.end(), blocks.begin(), blocks.end());
}

} // namespace

uint32_t ParsePictureFormat(const std::string& word) {
    if (word == "DXT1") return kFormatDxt1;
    if (word == "DXT3") return kFormatDxt3;
    if (word == "DXT5") return kFormatDxt5;
    for (uint32_t f : {21u, 22u, 23u, 25u, 26u, 41u}) {
        if (word == std::to_string(f)) return f;
    }
    return 0;
}

bool EncodePicture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, uint32_t format,
                   uint32_t levels, uint32_t palettes, std::vector<uint8_t>* record, std::string* error) {
    std::vector<uint8_t>& r = *record;
    r.clear();
    if (argb.size() < size_t(width) * height || width == 0 || height == 0) {
        if (error) *error = "a picture without pixels";
        return false;
    }
    if (format == kFormatPaletted) {
        std::map<uint32_t, uint8_t> index;
        std::vector<uint32_t> colours;
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            if (index.count(argb[i])) continue;
            // Tested for new colours only, so exactly 256 pass and the index below stays within a
            // byte. Indices follow the order of first appearance.
            if (colours.size() == 256) {
                if (error) *error = "a paletted picture of more than 256 colours";
                return false;
            }
            index[argb[i]] = uint8_t(colours.size());
            colours.push_back(argb[i]);
        }
        palettes = std::clamp(palettes, 1u, 16u);
        for (uint32_t w : {width, height, 1u, 0u, format, palettes}) PutEncoded32(r, w);
        for (uint32_t p = 0; p < palettes; ++p) {
            for (uint32_t e = 0; e < 256; ++e) {
                // Entries past the last colour are zero. The bytes go out as red, green, blue,
                // alpha, unlike the blue-first pixel words of format 21.
                const uint32_t c = e < colours.size() ? colours[e] : 0;
                r.insert(r.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
            }
        }
        for (size_t i = 0; i < size_t(width) * height; ++i) r.push_back(index[argb[i]]);
        return true;
    }
    // A DXT level below 4 x 4 would store less than its block.
    uint32_t most = 1;
    const uint32_t floor = IsDxt(format) ? 4 : 1;
    while ((width >> most) >= floor && (height >> most) >= floor && most < 13) ++most;
    // A 16 x 16 DXT picture allows 3 levels (16, 8, 4). Other formats stop when the shorter side
    // reaches 1: 16 x 4 also allows 3.
    levels = std::clamp(levels, 1u, most);
    for (uint32_t w : {width, height, levels, 0u, format}) PutEncoded32(r, w);
    std::vector<uint32_t> level = argb;
    // These follow the size of the halved array and serve as its row stride. They equal the
    // shifted sizes below because the clamp on levels keeps both sides at 1 or more.
    uint32_t w = width, h = height;
    for (uint32_t l = 0; l < levels; ++l) {
        if (l > 0) {
            level = Halve(level, w, h);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        // The reader takes (width >> l) x (height >> l) pixels.
        const uint32_t lw = width >> l, lh = height >> l;
        if (IsDxt(format)) {
            PutDxtLevel(r, format, level, lw, lh);
            continue;
        }
        for (uint32_t y = 0; y < lh; ++y) {
            for (uint32_t x = 0; x < lw; ++x) PutPixel(r, format, level[size_t(y) * w + x]);
        }
    }
    return true;
}

} // namespace picturewriter
