#pragma once
// Reads a JPEG file back for tests: its size and its pixels as RGB bytes, top row first.

#include <cstdint>
#include <string>
#include <vector>

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// False when the file is missing or not a JPEG.
bool DecodeJpeg(const std::string& path, DecodedJpeg* out);
