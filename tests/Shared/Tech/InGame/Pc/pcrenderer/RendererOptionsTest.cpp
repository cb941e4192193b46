// The renderer's options: defaults by capability, the settings blob and its limits.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "TestSettings.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

namespace renderer_options_test {

namespace {

// Packs each word as four bytes, lowest first, so 1024 becomes 00 04 00 00. The cast to unsigned
// comes before the shift so that a negative word such as -7 gives its two's complement bytes, F9
// FF FF FF.
std::vector<uint8_t> Blob(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> blob;
    for (int32_t w : words) {
        for (int i = 0; i < 4; ++i) blob.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    }
    return blob;
}

// Undoes Blob for one word. The index is not checked, so the blob must hold at least index * 4 + 4
// bytes. The bytes are widened to unsigned first, so a high byte of 0x80 or more never shifts into
// a sign bit.
int32_t Word(const std::vector<uint8_t>& blob, size_t index) {
    return int32_t(uint32_t(blob[index * 4]) | uint32_t(blob[index * 4 + 1]) << 8 |
                   uint32_t(blob[index * 4 + 2]) << 16 | uint32_t(blob[index * 4 + 3]) << 24);
}

// Puts the fake Direct3D in place before a test body runs and empties the settings on both sides
// of it. The renderer is one shared object, so options left by one test stay until setup or
// setDefaultOptions replaces them.
struct RendererOptionsTest : testing::Test {
    RendererOptionsTest() {
        FakeConfig config;
        // The last mode is 5:4 while the others are 4:3, which lets the width test tell a height
        // computed from the width from one copied out of the mode.
        config.adapters.push_back(
            MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}, {1024, 768, D3DFMT_X8R8G8B8}, {1280, 1024, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    ~RendererOptionsTest() override { TestSettingsClear(); }
    std::unique_ptr<FakeDirect3DScope> fake;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
};

TEST_F(RendererOptionsTest, SavedDisplayWidthSetsTheScreenAtStartUp) {
    struct Case {
        int32_t saved;
        float width, height;
    };
    // Saved widths below 640, zero and negative ones included, come up to 640, and 99999 comes
    // down to 1280, the widest mode of the adapter. The height is three quarters of the width, so
    // 1280 gives 960 and not the mode's 1024.
    const Case cases[] = {{1024, 1024, 768}, {640, 640, 480}, {100, 640, 480}, {0, 640, 480}, {-7, 640, 480},
                          {99999, 1280, 960}};
    for (const Case& c : cases) {
        TestSettingsSetRenderer(Blob({c.saved}));
        renderer->setup(true);
        EXPECT_FLOAT_EQ(renderer->screenWidth(), c.width) << c.saved;
        EXPECT_FLOAT_EQ(renderer->screenHeight(), c.height) << c.saved;
        // The option itself must hold the limited width too: after a saved 99999 it reads 1280.
        EXPECT_EQ(renderer->getDisplayWidth(), int32_t(c.width)) << c.saved;
    }
}

TEST_F(RendererOptionsTest, WithoutABlobTheDefaultsStand) {
    renderer->setup(true);
    EXPECT_FLOAT_EQ(renderer->screenWidth(), 640.0f);
    EXPECT_FLOAT_EQ(renderer->screenHeight(), 480.0f);
    EXPECT_EQ(renderer->getTextureFilter(), 1);
    EXPECT_EQ(GameRendererImpl::getEnvMapMode(), 3);
}

TEST_F(RendererOptionsTest, BlobWordsReachTheirOptionsAndAShortBlobKeepsTheRest) {
    // Word order: 0 display width, 1 and 2 environment map size and mode, 3 glow, 5 projector
    // level, 8 material, 10 multisamples, 12 texture filter, 13 vertical sync, 14 minimum LOD, 15
    // brightness in percent.
    TestSettingsSetRenderer(Blob({800, 512, 2, 7, 0, 1, 0, 0, 5, 0, 4, 0, 3, 1, 2, 75}));
    renderer->setup(true);
    EXPECT_EQ(GameRendererImpl::getEnvMapSize(), 512);
    EXPECT_EQ(GameRendererImpl::getEnvMapMode(), 2);
    EXPECT_EQ(renderer->getGlowQuality(), 7);
    EXPECT_EQ(renderer->getProjectorLevel(), 1);
    EXPECT_EQ(renderer->getMaterialOption(), 5);
    EXPECT_EQ(Direct3D::getInstance()->m_MultisampleSamples, 4);
    EXPECT_EQ(renderer->getTextureFilter(), 3);
    EXPECT_EQ(Direct3D::getInstance()->m_VerticalSync, 1);
    EXPECT_EQ(renderer->getMinimumLod(), 2);
    EXPECT_FLOAT_EQ(GrGetBrightness(), 0.75f);

    // The first blob left filter 3, glow 7 and brightness 0.75 behind. Setup has to go back to the
    // defaults before it applies the two words, or those old values would show in the checks
    // below.
    TestSettingsSetRenderer(Blob({1024, 128}));  // two words only
    renderer->setup(true);
    EXPECT_FLOAT_EQ(renderer->screenWidth(), 1024.0f);
    EXPECT_EQ(GameRendererImpl::getEnvMapSize(), 128);
    EXPECT_EQ(renderer->getTextureFilter(), 1);
    EXPECT_EQ(renderer->getGlowQuality(), 2);
    EXPECT_FLOAT_EQ(GrGetBrightness(), 1.0f);
}

TEST_F(RendererOptionsTest, BrightnessIsClampedOnLoadAndRoundTripsWithoutDrift) {
    // Word 15 is a percentage limited to 0.1 to 1.9: 100000 would be 1000.0 and -40 would be -0.4.
    // The first entry must keep its std::pair, because the braced entries after it take their type
    // from it.
    for (auto [saved, expected] : {std::pair{100000, 1.9f}, {-40, 0.1f}, {0, 0.1f}}) {
        TestSettingsSetRenderer(Blob({640, 256, 3, 2, 1, 3, 1, 1, 1, 1, 0, 1, 1, 0, 0, saved}));
        renderer->setup(true);
        EXPECT_FLOAT_EQ(GrGetBrightness(), expected) << saved;
    }
    // As a float, 1.3 lies slightly below 1.3, so a percentage cut down instead of rounded could
    // become 129 and slip further with each save and load. Five rounds would show such a drift.
    GrSetBrightness(1.3f);
    for (int round = 0; round < 5; ++round) {
        renderer->saveOptions();
        EXPECT_EQ(Word(TestSettingsRenderer(), 15), 130);
        renderer->setup(true);
        EXPECT_NEAR(GrGetBrightness(), 1.3f, 1e-6);
    }
}

TEST_F(RendererOptionsTest, SaveWritesAllSixteenWords) {
    renderer->setup(true);
    renderer->setScreenWidth(1024, false);
    renderer->setProjectorLevel(1);
    GrSetBrightness(0.6f);
    // With the old file gone, the existence check below can pass only if saveOptions itself writes
    // one.
    TestSettingsRemoveFile();
    renderer->saveOptions();
    const std::vector<uint8_t>& blob = TestSettingsRenderer();
    // Sixteen words of four bytes. This has to stop the test on a mismatch, since Word reads
    // without a bounds check.
    ASSERT_EQ(blob.size(), 64u);
    EXPECT_TRUE(TestSettingsFileExists()) << "the settings file is written";
    EXPECT_EQ(Word(blob, 0), 1024);
    EXPECT_EQ(Word(blob, 1), 256);
    EXPECT_EQ(Word(blob, 2), 3);
    EXPECT_EQ(Word(blob, 5), 1);
    EXPECT_EQ(Word(blob, 12), 1);
    EXPECT_EQ(Word(blob, 15), 60);
    // The new width waits for the next start.
    EXPECT_FLOAT_EQ(renderer->screenWidth(), 640.0f);
}

TEST_F(RendererOptionsTest, DefaultsFollowTheShaderCapabilities) {
    struct Case {
        DWORD vs, ps;
        int32_t projector, shadow, glow, trails, postFilter, lod;
        float brightness;
    };
    // The last row, with pixel shaders but no vertex shaders, separates the two: glow, shadows and
    // the post filter come on, while projector, trails, LOD and brightness stay as with no
    // shaders. Going from version 1 to 2 raises only the shadow level, from 2 to 3.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 1, 0.6f},
        {1, 1, 1, 2, 2, 1, 1, 0, 1.0f},
        {2, 2, 1, 3, 2, 1, 1, 0, 1.0f},
        {0, 1, 0, 1, 1, 0, 1, 1, 0.6f},
    };
    for (const Case& c : cases) {
        // The capabilities change under an already made fake, and setup is not called, so
        // setDefaultOptions has to read the adapter again on each call.
        fake->config().adapters[0].caps = ShaderCaps(c.vs, c.ps);
        renderer->setDefaultOptions();
        EXPECT_EQ(renderer->getProjectorOption(), c.projector) << c.vs << c.ps;
        EXPECT_EQ(renderer->getProjectorLevel(), c.shadow) << c.vs << c.ps;
        EXPECT_EQ(renderer->getGlowQuality(), c.glow) << c.vs << c.ps;
        EXPECT_EQ(renderer->getLightTrailOption(), c.trails) << c.vs << c.ps;
        EXPECT_EQ(renderer->getPostFilterOption(), c.postFilter) << c.vs << c.ps;
        EXPECT_EQ(renderer->getBloomOption(), c.postFilter) << c.vs << c.ps;
        EXPECT_EQ(renderer->getFilterRequestOption(), c.postFilter) << c.vs << c.ps;
        EXPECT_EQ(renderer->getMinimumLod(), c.lod) << c.vs << c.ps;
        EXPECT_EQ(renderer->getMaterialOption(), 1);
        EXPECT_FLOAT_EQ(GrGetBrightness(), c.brightness);
        EXPECT_EQ(renderer->getDisplayWidth(), 640);
    }
}

TEST_F(RendererOptionsTest, EnvironmentMapSizeAndRefresh) {
    renderer->setup(true);
    // Drops a refresh that setup may have left pending, so that the next check sees only what
    // setEnvMapSize does.
    renderer->takeEnvMapRefresh();
    renderer->setEnvMapSize(256, false);  // unchanged: nothing happens
    EXPECT_FALSE(renderer->takeEnvMapRefresh());
    // Taking a refresh also clears it: one size change answers true once, then false.
    renderer->setEnvMapSize(128, false);
    EXPECT_TRUE(renderer->takeEnvMapRefresh());
    EXPECT_FALSE(renderer->takeEnvMapRefresh());
    renderer->setEnvMapSize(1 << 30, true);
    EXPECT_EQ(GameRendererImpl::getEnvMapSize(), 2048);
    renderer->requestEnvMapRefresh(1);
    EXPECT_TRUE(renderer->takeEnvMapRefresh());
}

TEST_F(RendererOptionsTest, ResetOfAClosedRendererDoesNothingToTheDevice) {
    // The test means nothing on an open renderer, where a reset would reach the device. When
    // closed, reset still reports success and the fake counts no device reset.
    ASSERT_FALSE(renderer->isOpen());
    EXPECT_TRUE(renderer->reset());
    EXPECT_EQ(fake->log().resets, 0);
}

}  // namespace

} // namespace renderer_options_test
