#pragma once
// The graphics options as the graphics menu shows them: the renderer's values, the
// chooser value each one starts on, and the value each chooser writes back.
//
//   item 0  resolution       the 4:3 modes of 32 bits per pixel, in the device's order
//                            (at most ten listed; the rest are counted only)
//   item 1  anti-aliasing    off; 2 samples and 4 samples where the device has them
//   item 2  second value     off, on (the device's vertical sync)
//   item 3  projectors       off, low, medium, high (the projector level)
//   item 4  materials        off, on
//   item 5  texture filter   bilinear, trilinear; anisotropic where the device filters
//                            so; the best where its largest anisotropy is 3 or more
//   item 6  brightness       40, 60, 100, 130 percent
//   item 7  detail           the minimum level of detail 2, 1, 0
// A value that matches no chooser value starts on the first; it is written back only
// when the player moves that chooser.

#include <cstdint>
#include <vector>

struct GraphicsOptions {
    int32_t screenWidth = 640;
    int32_t multisample = 0;  // 0, 2 or 4 samples
    int32_t secondValue = 0;  // 0 or 1
    int32_t projectorLevel = 0;
    int32_t materialOption = 0;
    int32_t textureFilter = 0;
    int32_t brightness = 100; // percent (the renderer's brightness x 100, truncated)
    int32_t minimumLod = 0;
};

struct DisplayModeEntry {
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;
};

namespace graphicsoptions {

constexpr int32_t CHOOSER_COUNT = 8;
constexpr int32_t MAX_RESOLUTIONS = 10;
enum Chooser : int32_t {
    RESOLUTION = 0,
    MULTISAMPLE = 1,
    SECOND_VALUE = 2,
    PROJECTORS = 3,
    MATERIALS = 4,
    TEXTURE_FILTER = 5,
    BRIGHTNESS = 6,
    DETAIL = 7,
};

// The 4:3 32-bit modes in order (all of them; the menu lists the first ten).
std::vector<DisplayModeEntry> ResolutionModes(const std::vector<DisplayModeEntry>& modes);
// The index of the mode of that width among them, or -1.
int32_t ResolutionIndex(const std::vector<DisplayModeEntry>& resolutions, int32_t width);

int32_t MultisampleValue(int32_t samples);
int32_t MultisampleSamples(int32_t value);
int32_t BrightnessValue(int32_t percent);
int32_t BrightnessPercent(int32_t value);
int32_t DetailValue(int32_t minimumLod);
int32_t DetailLod(int32_t value);

// The chooser values the options start on (resolution: its index among `resolutions`,
// 0 when none has the width).
void StartValues(const GraphicsOptions& options, const std::vector<DisplayModeEntry>& resolutions,
                 int32_t values[CHOOSER_COUNT]);
// The options after the choosers: only a chooser whose value differs from its start
// changes its option; the others keep the options' values as they are.
GraphicsOptions Applied(const GraphicsOptions& options, const std::vector<DisplayModeEntry>& resolutions,
                        const int32_t start[CHOOSER_COUNT], const int32_t chosen[CHOOSER_COUNT]);
// Whether the new options take effect only at the next start (the resolution, the
// anti-aliasing or the second value changed).
bool NeedsRestart(const GraphicsOptions& before, const GraphicsOptions& after);

} // namespace graphicsoptions
