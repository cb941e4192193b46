// The device wrapper against a test double of the Direct3D 9 object.

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>

namespace direct3_d_test {

namespace {

HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

// Each test gets a fresh wrapper. Teardown also runs when a failed ASSERT leaves the test body
// early, so the wrapper is released on that path too.
struct Direct3DTest : testing::Test {
    void TearDown() override { d3d.release(); }
    Direct3D d3d;
};

TEST_F(Direct3DTest, PrefersTheModeWithTheRequestedBitsAndKeepsAnA8R8G8B8BackBuffer) {
    FakeConfig config;
    // The two 1024 x 768 modes differ only in format, so asking for 32 bits is what decides
    // between them.
    config.adapters.push_back(
        MakeAdapter({{1024, 768, D3DFMT_X8R8G8B8}, {1024, 768, D3DFMT_R5G6B5}, {800, 600, D3DFMT_R5G6B5}}));
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 1024, 768, 32, 1));
    EXPECT_EQ(d3d.currentMode().displayFormat, D3DFMT_X8R8G8B8);
    // Display and back buffer formats differ on purpose: the screen mode has no alpha, the back
    // buffer does.
    EXPECT_EQ(fake.log().lastParams.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(fake.log().lastParams.BackBufferWidth, 1024u);
    EXPECT_EQ(fake.log().lastParams.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_TRUE(d3d.hasStencil());
    EXPECT_EQ(d3d.isOpen(), 1);
}

// A mode replaces the current choice only if it is no farther off in either direction. For 1200 x
// 700, the 1280 x 1024 mode is 80 off in width against 176 for 1024 x 768, but 324 off in height
// against 68, so 1024 x 768 stays.
TEST_F(Direct3DTest, ModeChoiceNeverTradesOneDistanceForAnother) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter(
        {{640, 480, D3DFMT_X8R8G8B8}, {1024, 768, D3DFMT_X8R8G8B8}, {1280, 1024, D3DFMT_X8R8G8B8}}));
    FakeDirect3DScope fake(config);
    struct Case {
        uint32_t w, h, expectW, expectH;
    };
    const Case cases[] = {
        {1100, 760, 1024, 768},   // 1280 x 1024 is farther in width and height
        {1200, 700, 1024, 768},   // 1280 x 1024 is closer in width but farther in height
        {2000, 2000, 1280, 1024},
        {100, 100, 640, 480},
    };
    for (const Case& c : cases) {
        // The same wrapper is opened again for each case with no release between, so open must
        // also cope with a wrapper that is already open.
        ASSERT_TRUE(d3d.open(FakeWindow(), c.w, c.h, 32, 1));
        EXPECT_EQ(d3d.currentMode().width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(d3d.currentMode().height, c.expectH) << c.w << "x" << c.h;
    }
}

// The device is created on the default adapter, so its mode comes from there even
// when another adapter matches better.
TEST_F(Direct3DTest, ModeIsChosenOnTheAdapterTheDeviceUses) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{800, 600, D3DFMT_X8R8G8B8}}));
    // The second adapter matches the request exactly, so a search over both adapters would return
    // 1024 instead of 800.
    config.adapters.push_back(MakeAdapter({{1024, 768, D3DFMT_X8R8G8B8}}));
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 1024, 768, 32, 1));
    EXPECT_EQ(d3d.currentMode().width, 800u);
    EXPECT_EQ(d3d.currentMode().adapterIndex, 0u);
    ASSERT_EQ(fake.log().createAdapters.size(), 1u);
    EXPECT_EQ(fake.log().createAdapters[0], 0u);
    // The second adapter is still listed; it is only kept out of the mode choice.
    EXPECT_EQ(d3d.adapters().size(), 2u);
}

TEST_F(Direct3DTest, ListsModesFrom640x480OnceEach) {
    FakeConfig config;
    // 320 x 240 and 640 x 400 fall below the minimum (the latter in height only) and 1024 x 768
    // appears twice, which leaves two modes. 640 x 480 is given last but expected first, so the
    // list is also ordered.
    config.adapters.push_back(MakeAdapter({{1024, 768, D3DFMT_X8R8G8B8},
                                           {320, 240, D3DFMT_X8R8G8B8},
                                           {1024, 768, D3DFMT_X8R8G8B8},
                                           {640, 400, D3DFMT_X8R8G8B8},
                                           {640, 480, D3DFMT_X8R8G8B8}}));
    config.adapters.push_back(MakeAdapter({{800, 600, D3DFMT_X8R8G8B8}}));
    config.adapters[1].capsFail = true;  // left out of the list
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, 1));
    ASSERT_EQ(d3d.adapters().size(), 1u);
    const auto& modes = d3d.adapters()[0].modes;
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].width, 640u);
    EXPECT_EQ(modes[1].width, 1024u);
    EXPECT_EQ(modes[0].multisampleMask, 6u);
}

TEST_F(Direct3DTest, PresentParametersFollowTheOptionsInFullScreenOnly) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    // Only 2 samples are offered, so the request for 4 falls back to none. The windowed case asks
    // for 2 samples and vertical sync and gets neither.
    config.adapters[0].multisamples = {2};
    FakeDirect3DScope fake(config);
    struct Case {
        int32_t samples, vsync, fullScreen;
        D3DMULTISAMPLE_TYPE type;
        UINT interval;
    };
    const Case cases[] = {
        {4, 1, 1, D3DMULTISAMPLE_NONE, D3DPRESENT_INTERVAL_ONE},
        {2, 0, 1, D3DMULTISAMPLE_2_SAMPLES, D3DPRESENT_INTERVAL_IMMEDIATE},
        {2, 1, 0, D3DMULTISAMPLE_NONE, D3DPRESENT_INTERVAL_IMMEDIATE},
        {0x12, 0, 1, D3DMULTISAMPLE_NONE, D3DPRESENT_INTERVAL_IMMEDIATE},  // a damaged setting
    };
    for (const Case& c : cases) {
        d3d.m_MultisampleSamples = c.samples;
        d3d.m_VerticalSync = c.vsync;
        ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, c.fullScreen));
        EXPECT_EQ(fake.log().lastParams.MultiSampleType, c.type);
        EXPECT_EQ(fake.log().lastParams.PresentationInterval, c.interval);
        EXPECT_EQ(fake.log().lastParams.Windowed, c.fullScreen ? FALSE : TRUE);
    }
    EXPECT_TRUE(d3d.checkMultisample(0));
    EXPECT_TRUE(d3d.checkMultisample(1));
    // The adapter offers 2 samples, yet 1 is accepted here and 2 refused, so the argument should
    // not be read as a plain sample count.
    EXPECT_FALSE(d3d.checkMultisample(2));
}

TEST_F(Direct3DTest, CreationFallsBackThroughVertexProcessingKinds) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    // One result is used up per creation attempt. The third attempt has none scripted and
    // succeeds, so the device ends up with software processing.
    config.createResults = {E_FAIL, E_FAIL};
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, 1));
    const std::vector<DWORD> expected = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    EXPECT_EQ(fake.log().createBehaviours, expected);
    EXPECT_TRUE(d3d.softwareVertexProcessing());
    EXPECT_FALSE(d3d.hasHardwareVertexShaders());
}

TEST_F(Direct3DTest, HardwareProcessingWithoutPixelShadersIsRejected) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    config.adapters[0].caps = ShaderCaps(1, 0);
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, 1));
    // No creation failure is scripted, so the hardware device was made and then given up because
    // of its caps; the mixed one is kept although it has no pixel shaders either.
    ASSERT_EQ(fake.log().createBehaviours.size(), 2u);
    EXPECT_EQ(fake.log().createBehaviours[1], D3DCREATE_MIXED_VERTEXPROCESSING);
    EXPECT_FALSE(d3d.hasPixelShaders());
    // A count of 3 would mean the rejected hardware device was never released.
    EXPECT_EQ(fake.log().liveResources, 2);  // the object and the kept device
}

TEST_F(Direct3DTest, EveryFailedOpenLeavesItsErrorState) {
    struct Case {
        const char* what;
        std::vector<HRESULT> results;
        D3DCAPS9 caps;
        int32_t expected;
    };
    D3DCAPS9 noStreamOffset = ShaderCaps(1, 1);
    // DevCaps2 carries the stream offset capability, so clearing it makes the caps fall short even
    // though creation itself is not scripted to fail.
    noStreamOffset.DevCaps2 = 0;
    const HRESULT oom = D3DERR_OUTOFVIDEOMEMORY, na = D3DERR_NOTAVAILABLE;
    // The failing cases script three results because open tries three kinds of vertex processing;
    // with fewer, a later attempt would succeed.
    const Case cases[] = {
        {"below Direct3D 9 level", {}, noStreamOffset, DEVICE_ERROR_BELOW_LEVEL},
        {"out of video memory", {oom, oom, oom}, ShaderCaps(1, 1), DEVICE_ERROR_OUT_OF_MEMORY},
        {"no GL 3.3 context", {na, na, na}, ShaderCaps(1, 1), DEVICE_ERROR_BELOW_LEVEL},
        {"other failure", {E_FAIL, E_FAIL, E_FAIL}, ShaderCaps(1, 1), DEVICE_ERROR_OTHER},
    };
    for (const Case& c : cases) {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        config.adapters[0].caps = c.caps;
        config.createResults = c.results;
        FakeDirect3DScope fake(config);
        // The wrapper is shared by all cases, so the state left by the previous one is cleared
        // first.
        d3d.setErrorState(0);
        LogCapture log;
        EXPECT_FALSE(d3d.open(FakeWindow(), 640, 480, 32, 1)) << c.what;
        EXPECT_EQ(d3d.errorState(), c.expected) << c.what;
        EXPECT_TRUE(log.contains("Direct3D::open: Device creation failed\n")) << c.what;
        EXPECT_EQ(d3d.device(), nullptr);
        // Released by hand while the fake is still in place, so that its live count can be read: 0
        // means the Direct3D object went as well.
        d3d.release();
        EXPECT_EQ(fake.log().liveResources, 0) << c.what;
    }
}

TEST_F(Direct3DTest, ResourceCreationRecordsTheErrorState) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, 1));
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // Changed after open so that only the resource calls fail, not the device creation.
    fake.config().resourceResult = E_OUTOFMEMORY;
    d3d.createTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    EXPECT_EQ(d3d.errorState(), DEVICE_ERROR_OUT_OF_MEMORY);
    d3d.createOffscreenSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr);  // the double refuses it
    EXPECT_EQ(d3d.errorState(), DEVICE_ERROR_OTHER);
    fake.config().resourceResult = D3D_OK;
    ASSERT_EQ(d3d.createTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The state describes the latest creation only: a success wipes out the earlier failure.
    EXPECT_EQ(d3d.errorState(), DEVICE_ERROR_NONE);
    texture->Release();
}

TEST_F(Direct3DTest, PresentTogglesParityAndReportsFailure) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, 1));
    EXPECT_EQ(d3d.present(), 1);
    EXPECT_EQ(d3d.present(), 0);
    fake.config().presentResult = D3DERR_DEVICELOST;
    // A failed present returns -1, which cannot be mistaken for the parity values 0 and 1.
    EXPECT_EQ(d3d.present(), -1);
}

TEST_F(Direct3DTest, ResetOnlyWhenTheDeviceIsNotFine) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, 0));
    struct Case {
        HRESULT level;
        const char* line;
        int resets;
    };
    const Case cases[] = {
        {D3D_OK, "D3D RESET : Device OK ", 0},
        {D3DERR_DEVICELOST, "D3D RESET : Device Lost\n", 1},
        {D3DERR_DEVICENOTRESET, "D3D RESET : Not Reset\n", 1},
        {E_FAIL, nullptr, 1},
    };
    for (const Case& c : cases) {
        fake.config().cooperativeLevel = c.level;
        // The fake's counter adds up over the cases, so it starts again from zero for each.
        fake.log().resets = 0;
        LogCapture log;
        // Presenting first moves the parity, so the 0 checked below shows that reset clears it,
        // even in the D3D_OK case where the device itself is not reset.
        d3d.present();
        // The device's own result is passed on when a reset is made; otherwise the answer is 0.
        EXPECT_EQ(d3d.reset(), c.resets ? fake.config().resetResult : 0);
        EXPECT_EQ(fake.log().resets, c.resets);
        EXPECT_EQ(d3d.frameParity(), 0);
        if (c.line) EXPECT_TRUE(log.contains(c.line));
        else EXPECT_FALSE(log.contains("D3D RESET"));
    }
    // The reset rebuilds the parameters from the current options (windowed: none apply).
    EXPECT_EQ(fake.log().lastParams.BackBufferWidth, 640u);
}

TEST(Direct3DGamma, RampIsFiniteAndIncreasingForAnyBrightness) {
    D3DGAMMARAMP ramp;
    Direct3D::buildGammaRamp(1.0f, &ramp);
    // At brightness 1 the curve sends 0.5 to 130/255. Solving 0.5^e = 130/255 gives e of about
    // 0.972, so entry 128 is about 33537.
    double e = std::log(130.0 / 255.0) / std::log(0.5);
    EXPECT_NEAR(ramp.red[128], std::pow(128.0 / 255.0, e) * 65535.0, 1.0);
    EXPECT_EQ(ramp.green[255], 65535);
    // Includes values below and above the usable range, and NaN, which fails every ordered
    // comparison and so can slip through a simple clamp.
    for (float b : {-1.0f, 0.0f, 0.001f, 0.6f, 1.3f, 1.97f, 2.0f, 100.0f, NAN}) {
        Direct3D::buildGammaRamp(b, &ramp);
        for (int i = 1; i < 256; ++i) {
            ASSERT_GE(ramp.red[i], ramp.red[i - 1]) << "brightness " << b << " entry " << i;
        }
        EXPECT_EQ(ramp.red[0], 0) << b;
        // Equal neighbours pass the check above, so a ramp of zeros would too; this entry rules
        // that out.
        EXPECT_GT(ramp.red[200], 0) << b;
    }
    EXPECT_FLOAT_EQ(Direct3D::clampBrightness(1.3f), 1.3f);
    EXPECT_FLOAT_EQ(Direct3D::clampBrightness(0.0f), 0.1f);
}

TEST_F(Direct3DTest, GammaGoesToTheDevice) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    FakeDirect3DScope fake(config);
    ASSERT_TRUE(d3d.open(FakeWindow(), 640, 480, 32, 1));
    d3d.setGammaFromBrightness(0.6f);
    EXPECT_EQ(fake.log().gammaCalls, 1);
    EXPECT_FLOAT_EQ(d3d.brightness(), 0.6f);
    // A linear ramp would hold 128 x 257 = 32896 here, so a value under 32768 lies below it.
    EXPECT_LT(fake.log().lastRamp.red[128], 32768);  // darker than linear
}

}  // namespace

} // namespace direct3_d_test
