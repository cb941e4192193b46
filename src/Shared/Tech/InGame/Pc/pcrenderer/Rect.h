#pragma once
// A rectangle of the 640 x 480 virtual screen: left, top, width and height in pixels.
// A new rectangle is all zeros.

#include <cstdint>

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    Rect& Set(int32_t left, int32_t top, int32_t width, int32_t height) {
        x = left;
        y = top;
        w = width;
        h = height;
        return *this;
    }
    // Grows the rectangle by n on every side (a negative n shrinks it).
    Rect& Inflate(int32_t n) { return Inflate(n, n); }
    Rect& Inflate(int32_t dx, int32_t dy) {
        x -= dx;
        y -= dy;
        w += 2 * dx;
        h += 2 * dy;
        return *this;
    }
    // Edges included: x <= px <= x + w and y <= py <= y + h.
    bool Contains(int32_t px, int32_t py) const {
        return int64_t(x) <= px && px <= int64_t(x) + w && int64_t(y) <= py && py <= int64_t(y) + h;
    }
};
