// The graphics menu's option mapping: which display modes become resolutions (4:3 at 32
// bits, ten listed), the chooser each value starts on, and what accepting writes: only
// the choosers the player moved, so a brightness of 75 % that no chooser shows stays 75 %
// when the menu is accepted unchanged; and which changes wait for the next start.

#include "frontend/pc/GraphicsOptions.h"

#include <gtest/gtest.h>

namespace graphics_options_test {

namespace {

using namespace graphicsoptions;

// The option mapping is tested as plain functions over values, with no menu or display. A list of
// modes is filtered to resolutions, StartValues turns options into chooser positions, and Applied
// compares the chosen positions with the starting ones and writes back only those that differ. The
// mode list built here serves the limit of ten: each pass adds three modes for one width, so 36
// entries give 12 widths, 640 to 1344. The widths are multiples of 64, so the heights divide
// exactly.
std::vector<DisplayModeEntry> ManyModes() {
    std::vector<DisplayModeEntry> modes;
    // Twelve 4:3 modes at 32 bits, with others of other shapes and depths between them.
    for (uint32_t w = 640; modes.size() < 36; w += 64) {
        modes.push_back({w, w * 3 / 4, 32});
        modes.push_back({w, w * 9 / 16, 32});
        modes.push_back({w, w * 3 / 4, 16});
    }
    return modes;
}

TEST(GraphicsOptions, OnlyFourByThreeModesOfThirtyTwoBitsAreResolutions) {
    // Three modes drop out: 800x600 for its 16 bits, 1280x720 and 1280x1024 for their shape. The
    // others keep their order, which makes 1024 index 1.
    const std::vector<DisplayModeEntry> modes = {{640, 480, 32}, {800, 600, 16}, {1280, 720, 32},
                                                 {1024, 768, 32}, {1280, 1024, 32}, {1600, 1200, 32}};
    const std::vector<DisplayModeEntry> resolutions = ResolutionModes(modes);
    ASSERT_EQ(resolutions.size(), 3u);
    EXPECT_EQ(resolutions[0].width, 640u);
    EXPECT_EQ(resolutions[1].width, 1024u);
    EXPECT_EQ(resolutions[2].width, 1600u);
    EXPECT_EQ(ResolutionIndex(resolutions, 1024), 1);
    EXPECT_EQ(ResolutionIndex(resolutions, 800), -1);
}

TEST(GraphicsOptions, WithMoreThanTenModesTheFirstTenAreListedAndALaterWidthStartsOnTheFirst) {
    const std::vector<DisplayModeEntry> resolutions = ResolutionModes(ManyModes());
    ASSERT_EQ(resolutions.size(), 12u) << "every matching mode is counted";
    GraphicsOptions o;
    int32_t start[CHOOSER_COUNT];
    // Index 9 is 640 + 9 * 64 = 1216, the last width with a place in the chooser; index 11, used
    // below, is 1344.
    o.screenWidth = int32_t(resolutions[9].width);
    StartValues(o, resolutions, start);
    EXPECT_EQ(start[RESOLUTION], 9) << "the tenth is listed";
    o.screenWidth = int32_t(resolutions[11].width);
    StartValues(o, resolutions, start);
    // Position 0 stands for 640 here, so writing it back would change the width. Passing the same
    // array as start and chosen shows that an unmoved chooser writes nothing.
    EXPECT_EQ(start[RESOLUTION], 0) << "the twelfth has no text to start on";
    // Accepted unchanged, that width stays.
    EXPECT_EQ(Applied(o, resolutions, start, start).screenWidth, o.screenWidth);
}

TEST(GraphicsOptions, EachValueStartsOnItsChooserAndTheChoosersWriteTheirValues) {
    struct Case {
        int32_t samples, multisampleValue;
    } samples[] = {{0, 0}, {2, 1}, {4, 2}, {8, 0}};
    for (const Case& c : samples) {
        // A count with no chooser value, such as 8, falls back to 0, and 0 maps back to no
        // samples. The mapping therefore loses such values, and only the comparison with the start
        // position preserves them.
        EXPECT_EQ(MultisampleValue(c.samples), c.multisampleValue) << c.samples;
    }
    EXPECT_EQ(MultisampleSamples(0), 0);
    EXPECT_EQ(MultisampleSamples(1), 2);
    EXPECT_EQ(MultisampleSamples(2), 4);
    struct Brightness {
        int32_t percent, value;
    } brightness[] = {{40, 0}, {60, 1}, {100, 2}, {130, 3}, {75, 0}, {150, 0}};
    // There is no rounding to the nearest value: 75 lies between 60 and 100 but goes to 0, as does
    // 150 above the range.
    for (const Brightness& b : brightness) EXPECT_EQ(BrightnessValue(b.percent), b.value) << b.percent;
    const int32_t percents[] = {40, 60, 100, 130};
    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(BrightnessPercent(v), percents[v]);
    struct Detail {
        int32_t lod, value;
    } detail[] = {{0, 2}, {1, 1}, {2, 0}, {5, 0}};
    for (const Detail& d : detail) {
        // The scale runs the other way: value = 2 - lod for 0 to 2, so the finest lod is the
        // highest choice. A lod of 5 shows as 0.
        EXPECT_EQ(DetailValue(d.lod), d.value) << d.lod;
    }
    EXPECT_EQ(DetailLod(2), 0);
    EXPECT_EQ(DetailLod(1), 1);
    EXPECT_EQ(DetailLod(0), 2);
}

TEST(GraphicsOptions, AcceptingUnchangedKeepsABrightnessThatNoChooserShows) {
    const std::vector<DisplayModeEntry> resolutions = ResolutionModes({{640, 480, 32}, {1024, 768, 32}});
    GraphicsOptions o;
    o.screenWidth = 1024;
    o.brightness = 75;
    // Brightness 75, lod 5 and 8 samples all show as position 0. Written back from there they
    // would become 40, 2 and 0.
    o.minimumLod = 5;
    o.multisample = 8;
    int32_t start[CHOOSER_COUNT];
    StartValues(o, resolutions, start);
    EXPECT_EQ(start[BRIGHTNESS], 0) << "shown as the first value";
    const GraphicsOptions after = Applied(o, resolutions, start, start);
    EXPECT_EQ(after.brightness, 75);
    EXPECT_EQ(after.minimumLod, 5);
    EXPECT_EQ(after.multisample, 8);
    EXPECT_EQ(after.screenWidth, 1024);
    // The answer comes from comparing the options before and after, so an unchanged accept asks
    // for nothing.
    EXPECT_FALSE(NeedsRestart(o, after));
}

TEST(GraphicsOptions, AMovedChooserWritesItsValueAndTheFirstThreeAskForARestart) {
    const std::vector<DisplayModeEntry> resolutions = ResolutionModes({{640, 480, 32}, {1024, 768, 32}});
    GraphicsOptions o;
    o.screenWidth = 640;
    int32_t start[CHOOSER_COUNT];
    StartValues(o, resolutions, start);
    // Each value differs from where its chooser starts, since an equal one would count as not
    // moved. From the defaults, brightness 100 starts on 2 and lod 0 on 2, so 1 is a move for
    // both.
    struct Case {
        int32_t chooser, value;
        bool restart;
    } cases[] = {{RESOLUTION, 1, true}, {MULTISAMPLE, 2, true}, {SECOND_VALUE, 1, true}, {PROJECTORS, 3, false},
                 {MATERIALS, 1, false}, {TEXTURE_FILTER, 1, false}, {BRIGHTNESS, 1, false}, {DETAIL, 1, false}};
    for (const Case& c : cases) {
        int32_t chosen[CHOOSER_COUNT];
        // Every chooser starts unmoved, and then just one is changed.
        for (int32_t i = 0; i < CHOOSER_COUNT; ++i) chosen[i] = start[i];
        chosen[c.chooser] = c.value;
        const GraphicsOptions after = Applied(o, resolutions, start, chosen);
        EXPECT_EQ(NeedsRestart(o, after), c.restart) << c.chooser;
        // Each check covers both sides: the moved chooser's value arrives, as brightness 1 gives
        // 60, and in the other cases the field keeps its old value.
        EXPECT_EQ(after.screenWidth, c.chooser == RESOLUTION ? 1024 : 640);
        EXPECT_EQ(after.multisample, c.chooser == MULTISAMPLE ? 4 : 0);
        EXPECT_EQ(after.brightness, c.chooser == BRIGHTNESS ? 60 : 100);
        EXPECT_EQ(after.minimumLod, c.chooser == DETAIL ? 1 : 0);
        EXPECT_EQ(after.projectorLevel, c.chooser == PROJECTORS ? 3 : 0);
    }
}

} // namespace

} // namespace graphics_options_test
