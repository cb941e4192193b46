/*
 * Walks a fixed table of coloured lines and submits each one as a filled rectangle one pixel
 * thick.
 */
#include "shell/SafeAreaGuides.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include <cstdint>

namespace {

struct GuideLine {
    int32_t x, y, w, h;
    uint32_t colour;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

// Start plus length is exclusive: the green verticals begin at row 32 and run 416 rows, so they
// end on row 447, that of the lower green line.
const GuideLine kGuides[] = {
    {0, -16, 640, 1, kWhite}, {0, 495, 640, 1, kWhite}, {0, 0, 1, 512, kWhite},   {639, 0, 1, 512, kWhite},
    {0, 0, 640, 1, kRed},     {0, 479, 640, 1, kRed},   {0, 16, 640, 1, kBlue},   {0, 463, 640, 1, kBlue},
    {16, 32, 608, 1, kGreen}, {16, 447, 608, 1, kGreen}, {16, 32, 1, 416, kGreen}, {624, 32, 1, 416, kGreen},
};

}  // namespace

void DrawSafeAreaGuides() {
    for (const GuideLine& g : kGuides) {
        GrDrawFilledRect(g.x, g.y, 65535, g.w, g.h, g.colour);
    }
}
