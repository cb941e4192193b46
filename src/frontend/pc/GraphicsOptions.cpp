/*
 * Translates between the renderer's settings and the small numbers the graphics menu's choosers
 * hold, keeping no state of its own. The list ResolutionModes returns has to be the one given to
 * both StartValues and Applied, since a resolution choice is an index into it. Applied needs the
 * start values as well as the chosen ones, and its result can be compared with the old options by
 * NeedsRestart.
 */
#include "frontend/pc/GraphicsOptions.h"

#include <cstddef>

namespace graphicsoptions {

std::vector<DisplayModeEntry> ResolutionModes(const std::vector<DisplayModeEntry>& modes) {
    std::vector<DisplayModeEntry> out;
    for (const DisplayModeEntry& m : modes) {
        // Multiplying across keeps the 4:3 test exact in integers: 1024x768 gives 3072 on both
        // sides and stays, 1280x1024 gives 3840 against 4096 and is dropped.
        if (m.bitsPerPixel == 32 && m.width * 3 == m.height * 4) out.push_back(m);
    }
    return out;
}

int32_t ResolutionIndex(const std::vector<DisplayModeEntry>& resolutions, int32_t width) {
    for (size_t i = 0; i < resolutions.size(); ++i) {
        // Of several modes with the same width the first wins.
        if (int32_t(resolutions[i].width) == width) return int32_t(i);
    }
    return -1;
}

int32_t MultisampleValue(int32_t samples) { return samples == 2 ? 1 : samples == 4 ? 2 : 0; }
int32_t MultisampleSamples(int32_t value) { return value == 1 ? 2 : value == 2 ? 4 : 0; }
// A percentage outside the table, such as 75, becomes value 0, which BrightnessPercent would turn
// into 40.
int32_t BrightnessValue(int32_t percent) { return percent == 60 ? 1 : percent == 100 ? 2 : percent == 130 ? 3 : 0; }
int32_t BrightnessPercent(int32_t value) {
    static constexpr int32_t kPercent[4] = {40, 60, 100, 130};
    return value >= 0 && value < 4 ? kPercent[value] : 40;
}
// The scale is reversed: level 0 is the finest and gives the highest value, 2.
int32_t DetailValue(int32_t minimumLod) { return minimumLod == 0 ? 2 : minimumLod == 1 ? 1 : 0; }
int32_t DetailLod(int32_t value) { return value == 2 ? 0 : value == 1 ? 1 : 2; }

void StartValues(const GraphicsOptions& o, const std::vector<DisplayModeEntry>& resolutions,
                 int32_t values[CHOOSER_COUNT]) {
    const int32_t resolution = ResolutionIndex(resolutions, o.screenWidth);
    // A mode found at index 10 or later is not in the menu's list, so the chooser starts on 0.
    values[RESOLUTION] = resolution >= 0 && resolution < MAX_RESOLUTIONS ? resolution : 0;
    values[MULTISAMPLE] = MultisampleValue(o.multisample);
    values[SECOND_VALUE] = o.secondValue != 0 ? 1 : 0;
    values[PROJECTORS] = o.projectorLevel;
    values[MATERIALS] = o.materialOption;
    values[TEXTURE_FILTER] = o.textureFilter;
    values[BRIGHTNESS] = BrightnessValue(o.brightness);
    values[DETAIL] = DetailValue(o.minimumLod);
}

GraphicsOptions Applied(const GraphicsOptions& options, const std::vector<DisplayModeEntry>& resolutions,
                        const int32_t start[CHOOSER_COUNT], const int32_t chosen[CHOOSER_COUNT]) {
    GraphicsOptions o = options;
    // Protects settings the choosers cannot show: a brightness of 75 starts on 0 and stays 75 if
    // the chooser ends on 0, instead of becoming 40.
    const auto moved = [&](int32_t chooser) { return chosen[chooser] != start[chooser]; };
    if (moved(RESOLUTION) && chosen[RESOLUTION] >= 0 && size_t(chosen[RESOLUTION]) < resolutions.size()) {
        o.screenWidth = int32_t(resolutions[size_t(chosen[RESOLUTION])].width);
    }
    if (moved(PROJECTORS)) o.projectorLevel = chosen[PROJECTORS];
    if (moved(MULTISAMPLE)) o.multisample = MultisampleSamples(chosen[MULTISAMPLE]);
    if (moved(SECOND_VALUE)) o.secondValue = chosen[SECOND_VALUE];
    if (moved(MATERIALS)) o.materialOption = chosen[MATERIALS];
    if (moved(TEXTURE_FILTER)) o.textureFilter = chosen[TEXTURE_FILTER];
    if (moved(DETAIL)) o.minimumLod = DetailLod(chosen[DETAIL]);
    if (moved(BRIGHTNESS)) o.brightness = BrightnessPercent(chosen[BRIGHTNESS]);
    return o;
}

bool NeedsRestart(const GraphicsOptions& before, const GraphicsOptions& after) {
    return before.screenWidth != after.screenWidth || before.multisample != after.multisample ||
           before.secondValue != after.secondValue;
}

} // namespace graphicsoptions
