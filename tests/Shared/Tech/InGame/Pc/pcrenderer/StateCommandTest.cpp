// The command list, the flush against the applied record and the renderer's writers,
// on a recording device.

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

namespace state_command_test {

namespace {

// Drives the Direct3D singleton against a fake device that logs its calls as text. A setter
// compares a new value with the requested record and, if it differs, updates the record and queues
// a command; flushStates then works through the list and calls the device where the applied record
// differs. Some kinds skip one or both comparisons, and forcing overrides them. The later tests
// call the renderer's writers and mostly read the requested record, which shows their result
// without a flush.
HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

// The default limit of 16 is above the 4 that the highest filter option tested here asks for, so
// it does not interfere; WriterCaps passes 2 to make it count.
FakeConfig OneAdapter(DWORD maxAnisotropy = 16) {
    FakeConfig config;
    config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
    config.adapters[0].caps.MaxAnisotropy = maxAnisotropy;
    return config;
}

struct StateCommandTest : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(d3d->open(FakeWindow(), 640, 480, 32, 1));
        // Opening the device sends the whole default state, so the log is emptied to let a test
        // count its own calls only.
        fake.log().clear();
    }
    void TearDown() override { d3d->release(); }
    // Members are built in this order, so the fake is installed before the singleton is fetched.
    // TearDown releases the device while the fake still exists.
    FakeDirect3DScope fake{OneAdapter()};
    Direct3D* d3d = Direct3D::getInstance();
};

TEST_F(StateCommandTest, DefaultStateIsSentWithForcingAtCreation) {
    // SetUp has already cleared the log of the first opening, so the device is opened again on a
    // second fake to record the creation calls.
    FakeDirect3DScope again(OneAdapter());
    ASSERT_TRUE(d3d->open(FakeWindow(), 640, 480, 32, 1));
    const FakeLog& log = again.log();
    EXPECT_EQ(log.count("SetVertexShaderConstantF"), 96u);
    EXPECT_EQ(log.count("SetPixelShaderConstantF"), 8u);
    EXPECT_EQ(log.count("SetSamplerState"), 16u * 5u);
    // The trailing space keeps longer names that begin the same way, such as SetTextureStageState,
    // out of the count.
    EXPECT_EQ(log.count("SetTexture "), 8u);
    EXPECT_EQ(log.count("LightEnable"), 8u);
    EXPECT_EQ(log.count("SetRenderState 14 1"), 1u);  // D3DRS_ZWRITEENABLE
    EXPECT_FALSE(d3d->forcing());
    EXPECT_EQ(d3d->commandCount(), 0u);
    EXPECT_EQ(d3d->applied().renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
}

TEST_F(StateCommandTest, WritersSkipWhatIsAlreadyRequestedAndFlushSkipsWhatIsApplied) {
    d3d->setRenderState(D3DRS_ZWRITEENABLE, 0);
    d3d->setRenderState(D3DRS_ZWRITEENABLE, 0);
    EXPECT_EQ(d3d->commandCount(), 1u);
    d3d->flushStates();
    EXPECT_EQ(fake.log().count("SetRenderState 14 0"), 1u);
    // The flush empties the list but leaves the requested record as it is, so the same value is
    // still skipped afterwards.
    d3d->setRenderState(D3DRS_ZWRITEENABLE, 0);
    EXPECT_EQ(d3d->commandCount(), 0u);
    d3d->setRenderState(D3DRS_ZWRITEENABLE, 1);
    EXPECT_EQ(d3d->commandCount(), 1u);
    d3d->flushStates();

    // A texture set and set back before the flush: two commands, no device call.
    auto* texture = reinterpret_cast<IDirect3DBaseTexture9*>(uintptr_t(0x40));
    fake.log().clear();
    // Each call differs from the value requested just before it, so both are queued. The flush
    // goes by the value requested last, which is the null already applied; sending each queued
    // value in turn would give two calls.
    d3d->setTexture(3, texture);
    d3d->setTexture(3, nullptr);
    EXPECT_EQ(d3d->commandCount(), 2u);
    d3d->flushStates();
    EXPECT_EQ(fake.log().count("SetTexture"), 0u);
    EXPECT_EQ(d3d->commandCount(), 0u);
}

TEST_F(StateCommandTest, AlwaysSentKindsAndForcing) {
    D3DMATRIX m{};
    d3d->setTransform(D3DTS_VIEW, m);
    d3d->setTransform(D3DTS_VIEW, m);
    d3d->setFVF(D3DFVF_XYZ);
    d3d->setVertexDeclaration(nullptr);
    d3d->flushStates();
    EXPECT_EQ(fake.log().count("SetTransform 2"), 2u);
    EXPECT_EQ(fake.log().count("SetFVF"), 1u);
    EXPECT_EQ(fake.log().count("SetVertexDeclaration"), 1u);

    fake.log().clear();
    // Forcing has two checks to override: the setter would drop a value already requested, and the
    // flush one already applied. It therefore stays on until the flush is done.
    d3d->setForcing(true);
    d3d->setRenderState(D3DRS_CULLMODE, D3DCULL_CCW);  // already applied
    d3d->setSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d3d->flushStates();
    d3d->setForcing(false);
    EXPECT_EQ(fake.log().count("SetRenderState 22 3"), 1u);
    EXPECT_EQ(fake.log().count("SetSamplerState 0 1 1"), 1u);
}

TEST_F(StateCommandTest, StreamsAndViewportsCompareAllTheirValues) {
    auto* vb = reinterpret_cast<IDirect3DVertexBuffer9*>(uintptr_t(0x80));
    d3d->setStreamSource(0, vb, 0, 32);
    d3d->flushStates();
    d3d->setStreamSource(0, vb, 0, 32);
    EXPECT_EQ(d3d->commandCount(), 0u);
    // Only the offset differs from the applied source, 64 instead of 0, and that alone must cause
    // a new call.
    d3d->setStreamSource(0, vb, 64, 32);
    d3d->flushStates();
    EXPECT_EQ(fake.log().count("SetStreamSource 0 64 32"), 1u);
    D3DVIEWPORT9 vp = {0, 0, 320, 240, 0.0f, 1.0f};
    d3d->setViewport(vp);
    d3d->setViewport(vp);  // always queued, sent once: the second finds it applied
    d3d->flushStates();
    EXPECT_EQ(fake.log().count("SetViewport 0 0 320 240"), 1u);
}

TEST_F(StateCommandTest, AFullListRefusesChangesWithOneLogLinePerFrame) {
    LogCapture log;
    for (uint32_t i = 0; i < Direct3D::kCommandCapacity; ++i) {
        // The value alternates 1, 0, 1, 0, so it differs from the previous request each time and
        // no call is skipped before the list is full.
        d3d->setRenderState(D3DRS_ALPHAREF, (i + 1) & 1);
    }
    EXPECT_EQ(d3d->commandCount(), Direct3D::kCommandCapacity);
    DWORD before = d3d->requested().renderStates[D3DRS_FOGCOLOR];
    d3d->setRenderState(D3DRS_FOGCOLOR, before + 1);
    // Two refusals with different values, so that the single log line counted below cannot come
    // from the second call being skipped as a duplicate.
    d3d->setRenderState(D3DRS_FOGCOLOR, before + 2);
    EXPECT_EQ(d3d->commandCount(), Direct3D::kCommandCapacity);
    // The refused change is not half made: the requested record keeps the old value.
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_FOGCOLOR], before);
    size_t lines = 0;
    for (size_t p = log.text().find("command list full"); p != std::string::npos;
         p = log.text().find("command list full", p + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    // The flush empties the list and newCommandFrame starts the next frame, after which the same
    // state can be changed again.
    d3d->flushStates();
    d3d->newCommandFrame();
    d3d->setRenderState(D3DRS_FOGCOLOR, before + 3);
    EXPECT_EQ(d3d->commandCount(), 1u);
}

TEST_F(StateCommandTest, PixelConstantsNeedPixelShaders) {
    const float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each register of four floats is a command of its own: c2 gets 1 to 4 and c3 gets 5 to 8.
    d3d->setPixelConstants(2, c, 2);
    EXPECT_EQ(d3d->commandCount(), 2u);
    // A range that does not fit is refused whole: c7 itself would fit, yet the count stays at 2. A
    // count of zero queues nothing either.
    d3d->setPixelConstants(7, c, 2);  // would run past c7
    d3d->setPixelConstants(0, c, 0);
    EXPECT_EQ(d3d->commandCount(), 2u);
    d3d->flushStates();
    EXPECT_EQ(fake.log().count("SetPixelShaderConstantF 3 1"), 1u);
    EXPECT_FLOAT_EQ(d3d->applied().pixelConstants[3][3], 8.0f);
}

// The renderer's writers go through the same Direct3D singleton that d3d points to, so their
// effect can be read from its requested record.
struct WriterTest : StateCommandTest {
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
};

TEST_F(WriterTest, BlendModesSetTheirStates) {
    struct Case {
        int mode;
        DWORD enable, op, src, dst, test, ref;
    };
    // Mode 1 subtracts the source, scaled by its alpha, from the destination. Mode 3 adds source
    // times destination twice, so a source of 0.5 leaves the destination as it was: 2 * 0.5 * d =
    // d. Modes 0 and 6 turn the alpha test off but still set the reference.
    const Case cases[] = {
        {0, 1, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0, 1},
        {1, 1, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, 1},
        {2, 1, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 1},
        {3, 1, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 1, 1},
        {6, 1, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, 1},
    };
    for (const Case& c : cases) {
        renderer->setBlendMode(c.mode);
        const DWORD* rs = d3d->requested().renderStates;
        EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], c.enable) << c.mode;
        EXPECT_EQ(rs[D3DRS_BLENDOP], c.op) << c.mode;
        EXPECT_EQ(rs[D3DRS_SRCBLEND], c.src) << c.mode;
        EXPECT_EQ(rs[D3DRS_DESTBLEND], c.dst) << c.mode;
        EXPECT_EQ(rs[D3DRS_ALPHATESTENABLE], c.test) << c.mode;
        EXPECT_EQ(rs[D3DRS_ALPHAREF], c.ref) << c.mode;
    }
    for (int mode : {5, -1, 4, 99}) {
        // Mode 2 first turns blending on and sets the reference to 1, so a fallback that wrote
        // nothing would fail the checks in each round.
        renderer->setBlendMode(2);
        renderer->setBlendMode(mode);
        const DWORD* rs = d3d->requested().renderStates;
        EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], 0u) << mode;
        EXPECT_EQ(rs[D3DRS_ALPHATESTENABLE], 1u) << mode;
        EXPECT_EQ(rs[D3DRS_ALPHAREF], 128u) << mode;
    }
}

TEST_F(WriterTest, TextureFilterOptions) {
    struct Case {
        int32_t option;
        DWORD min, mag, mip, aniso;
    };
    const Case cases[] = {
        {1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1},
        {2, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 2},
        {3, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 4},
        {0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, 1},
    };
    for (const Case& c : cases) {
        renderer->setTextureFilterOption(c.option);
        // The option is a setting of the renderer; this call applies it to one sampler, here
        // number 2.
        renderer->setTextureFilter(2);
        const DWORD* ss = d3d->requested().samplerStates[2];
        EXPECT_EQ(ss[D3DSAMP_MINFILTER], c.min) << c.option;
        EXPECT_EQ(ss[D3DSAMP_MAGFILTER], c.mag) << c.option;
        EXPECT_EQ(ss[D3DSAMP_MIPFILTER], c.mip) << c.option;
        EXPECT_EQ(ss[D3DSAMP_MAXANISOTROPY], c.aniso) << c.option;
    }
    // The renderer is a singleton and outlives the test, so the option is put back to 1.
    renderer->setTextureFilterOption(1);
}

// This needs its own fake with reduced capabilities, so it opens and releases the device itself
// instead of using the fixture. Option 3 asks for 4 and gets the device's 2, and without filter
// capabilities magnification falls back from anisotropic to linear.
TEST(WriterCaps, AnisotropyIsLimitedByTheDevice) {
    FakeConfig config = OneAdapter(2);
    config.adapters[0].caps.TextureFilterCaps = 0;
    FakeDirect3DScope fake(config);
    Direct3D* d3d = Direct3D::getInstance();
    ASSERT_TRUE(d3d->open(FakeWindow(), 640, 480, 32, 1));
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    renderer->setTextureFilterOption(3);
    renderer->setTextureFilter(0);
    EXPECT_EQ(d3d->requested().samplerStates[0][D3DSAMP_MAXANISOTROPY], 2u);
    EXPECT_EQ(d3d->requested().samplerStates[0][D3DSAMP_MAGFILTER], DWORD(D3DTEXF_LINEAR));
    renderer->setTextureFilterOption(1);
    d3d->release();
}

TEST_F(WriterTest, DepthWritersAndEnvironmentConstant) {
    // The test being off shows in the compare function: ALWAYS passes at any depth, while
    // LESSEQUAL also passes a pixel at equal depth.
    renderer->setDepthTest(0);
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
    renderer->setDepthTest(1);
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESSEQUAL));
    renderer->setDepthWrite(0);
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_ZWRITEENABLE], 0u);
    renderer->setEnvMapConstant(2.0f, 3.0f, 4.0f);
    const float* c16 = d3d->requested().vertexConstants[16];
    EXPECT_FLOAT_EQ(c16[0], 15.0f);
    EXPECT_FLOAT_EQ(c16[1], 0.5f);
    EXPECT_FLOAT_EQ(c16[2], 4.0f);
    EXPECT_FLOAT_EQ(c16[3], 0.0f);
}

TEST_F(WriterTest, FrameDefaultsQueueOnlyWhatChanged) {
    // The first round and its flush bring the applied record to the defaults, so the second round
    // shows what repeating them costs.
    renderer->setFrameDefaults();
    d3d->flushStates();
    fake.log().clear();
    renderer->setFrameDefaults();
    // A second round queues the always-sent material and the alpha reference that the
    // defaults set to 64 and blend mode -1 sets back to 128; the device gets the material only.
    EXPECT_EQ(d3d->commandCount(), 3u);
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_ALPHAREF], 128u);
    d3d->flushStates();
    ASSERT_EQ(fake.log().calls.size(), 1u);
    EXPECT_EQ(fake.log().calls[0], "SetMaterial");
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_CLIPPING], 0u);
    EXPECT_FLOAT_EQ(d3d->requested().material.Power, 32.0f);
}

}  // namespace

} // namespace state_command_test
