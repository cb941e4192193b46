#pragma once
// Comparing a region of a frame read back with an expected picture, pixel by pixel with
// a tolerance; on a mismatch the frame and a diff are written as for RegionIs.

#include "tests/platform/d3d9/ImageCheck.h"

#include <cstdio>
#include <string>
#include <vector>

// An expected picture of `width` x `height` RGB words (0x00RRGGBB).
struct ExpectedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    uint32_t& at(int x, int y) { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// Every pixel of the frame at (x0 + x, y0 + y) within `tolerance` of the picture's pixel
// in each of R, G and B. Pixels outside the frame are skipped.
inline testing::AssertionResult RegionMatches(const TestImage& image, int x0, int y0, const ExpectedPicture& expected,
                                              int tolerance, bool save = true) {
    int bad = 0, bx = -1, by = -1;
    uint32_t firstBad = 0, firstExpected = 0;
    std::vector<bool> marks(image.argb.size(), false);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const int fx = x0 + x, fy = y0 + y;
            if (fx < 0 || fy < 0 || fx >= image.width || fy >= image.height) continue;
            const uint32_t c = image.at(fx, fy), e = expected.at(x, y);
            for (int shift = 0; shift <= 16; shift += 8) {
                if (std::abs(int((c >> shift) & 0xFF) - int((e >> shift) & 0xFF)) > tolerance) {
                    if (bad++ == 0) {
                        bx = fx;
                        by = fy;
                        firstBad = c;
                        firstExpected = e;
                    }
                    marks[size_t(fy) * size_t(image.width) + size_t(fx)] = true;
                    break;
                }
            }
        }
    }
    if (bad == 0) return testing::AssertionSuccess();
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d pixels differ in the %dx%d region at (%d,%d); first (%d,%d) is %08X, expected %06X", bad,
                  expected.width, expected.height, x0, y0, bx, by, firstBad, firstExpected);
    return MismatchFailure(image, marks, text, save);
}

// Whether any pixel of [x0, x1) x [y0, y1) has a channel above `threshold`.
inline bool AnyInk(const TestImage& image, int x0, int y0, int x1, int y1, int threshold = 40) {
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
            const uint32_t c = image.at(x, y);
            if (int((c >> 16) & 0xFF) > threshold || int((c >> 8) & 0xFF) > threshold || int(c & 0xFF) > threshold) {
                return true;
            }
        }
    }
    return false;
}
