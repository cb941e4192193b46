#pragma once
// A rectangle of the 640 x 480 virtual screen: left, top, width and height in pixels.

#include <cstdint>

struct Rect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};
