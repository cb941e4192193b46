#pragma once
// Reading the frame number back from a clip picture: eight cells, four columns by two
// rows, left to right and top row first; cell i is white when bit 7 - i is set.
// The picture is 24-bit RGB with its rows bottom-up, `pitch` bytes apart.

#include <cstddef>
#include <cstdint>

inline int ClipFrameNumber(const uint8_t* rows, int width, int height, int pitch) {
    int number = 0;
    for (int cell = 0; cell < 8; ++cell) {
        const int x = (2 * (cell % 4) + 1) * width / 8;
        const int yFromTop = (2 * (cell / 4) + 1) * height / 4;
        const uint8_t* p = rows + size_t(height - 1 - yFromTop) * size_t(pitch) + size_t(x) * 3;
        const int grey = (p[0] + p[1] + p[2]) / 3;
        number = number << 1 | (grey > 128 ? 1 : 0);
    }
    return number;
}
