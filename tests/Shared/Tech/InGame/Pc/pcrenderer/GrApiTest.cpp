// The render API on a recording device: camera and projection numbers, cube-face views,
// the codes of cull and blend modes, lights, switches, the format tables, the immediate
// primitives as queued, the sky models and the lens flare's elements.

#include "scene/MeshGenerator.h"
#include "BatchReader.h"
#include "RecordingRenderer.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "TestSettings.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gr_api_test {

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// p x m for a row vector (x, y, z, 1).
void Apply(const D3DMATRIX& m, const float p[3], float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

struct GrApiTest : RecordingRendererTest {
    void SetUp() override {
        RecordingRendererTest::SetUp();
        renderer->setBlendMode2D(-1);
        GrSetViewport(0, 0, 640, 480, 0, 1);
        GrSetFieldOfView(90.0f);
        GrSetWorldMatrix(Identity());
        GrSetCameraMatrices(Identity());
    }
    void TearDown() override {
        renderer->resetQueues(true);
        renderer->setBlendMode2D(-1);
        renderer->setCullMode(3);
        GrSetLightingEnable(1);
        renderer->setLightingAllowed(1);
        GrSetLensFlareEnable(true);
        // The renderer outlives the test: its post filters are put back off, so that a
        // later test's frame draws no filter pass.
        renderer->setPostFilterKind(0);
        renderer->setPostFilterStrength(0.0f);
        renderer->setSecondPostFilterStrength(0.0f);
        GrFlushRenderTarget();
        RecordingRendererTest::TearDown();
    }
    // A sprite of a w x h picture.
    std::unique_ptr<Sprite2D> MakeSprite(uint32_t w, uint32_t h) {
        std::vector<uint8_t> bytes = PictureBytes(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFFFFFFFu));
        return std::unique_ptr<Sprite2D>(Sprite2D::Read(bytes.data(), bytes.size(), "SPRITE"));
    }

};

// ---- Camera and projection ----

// A camera at the origin with the identity orientation looks along +z; its left axis is
// +x, so +x appears on the left of the screen. Field of view 90 on a 4:3 viewport: the
// screen's left edge is x / z = 1, its top edge y / z = 0.75.
TEST_F(GrApiTest, ProjectsOntoTheVirtualScreenWithDepthsNearerLarger) {
    int32_t out[3];
    const float centre[3] = {0.0f, 0.0f, 10.0f};
    EXPECT_TRUE(GrProjectToScreen(centre, out));
    EXPECT_EQ(out[0], 320);
    EXPECT_EQ(out[1], 240);
    const float leftEdge[3] = {10.0f, 0.0f, 10.0f};
    EXPECT_TRUE(GrProjectToScreen(leftEdge, out));
    EXPECT_EQ(out[0], 0);
    const float topHalf[3] = {0.0f, 3.75f, 10.0f};
    EXPECT_TRUE(GrProjectToScreen(topHalf, out));
    EXPECT_EQ(out[1], 120);
    // Near clip 1, far clip 65535: at the far clip the depth is 0, at the near 65535.
    const float far[3] = {0.0f, 0.0f, 65535.0f};
    EXPECT_TRUE(GrProjectToScreen(far, out));
    EXPECT_EQ(out[2], 0);
    const float near[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(GrProjectToScreen(near, out));
    EXPECT_EQ(out[2], 65535);
    // Behind the camera: false, but the outputs are written.
    out[0] = out[1] = out[2] = 12345;
    const float behind[3] = {0.0f, 5.0f, -10.0f};
    EXPECT_FALSE(GrProjectToScreen(behind, out));
    EXPECT_EQ(out[1], 400);
    // The front test looks only at z / w: inside the near clip it is negative.
    const float tooNear[3] = {0.0f, 0.0f, 0.5f};
    EXPECT_FALSE(GrProjectToScreenFront(tooNear, out));
    EXPECT_TRUE(GrProjectToScreenFront(centre, out));
    // Off to the side: outside the clip volume.
    const float side[3] = {30.0f, 0.0f, 10.0f};
    EXPECT_FALSE(GrProjectToScreen(side, out));

    // GrProjectPoint with its own matrix leaves the outputs alone outside -w..w.
    D3DMATRIX m = Identity();
    int32_t mine[3] = {7, 7, 7};
    const float outside[3] = {2.0f, 0.0f, 0.5f};
    EXPECT_FALSE(GrProjectPoint(m, outside, mine));
    EXPECT_EQ(mine[0], 7);
    const float inside[3] = {0.5f, -0.5f, 0.5f};
    EXPECT_TRUE(GrProjectPoint(m, inside, mine));
    EXPECT_EQ(mine[0], 480);
    EXPECT_EQ(mine[1], 360);
    EXPECT_EQ(mine[2], 32768);
}

TEST_F(GrApiTest, CameraMatricesSetTheViewAndTheGridCell) {
    // Turned 90 degrees about y (forward +x, left +z), standing at (-0.5, 2, 40).
    D3DMATRIX camera{};
    camera.m[0][2] = 1.0f;
    camera.m[1][1] = 1.0f;
    camera.m[2][0] = 1.0f;
    camera.m[3][0] = -0.5f;
    camera.m[3][1] = 2.0f;
    camera.m[3][2] = 40.0f;
    camera.m[3][3] = 1.0f;
    GrSetCameraMatrices(camera);
    EXPECT_FLOAT_EQ(GrGetCameraPosition()[2], 40.0f);
    EXPECT_FLOAT_EQ(GrGetCameraOrientation()[2], 1.0f);
    // A point 5 ahead of the camera lies on the view's z axis at 5.
    const float ahead[3] = {4.5f, 2.0f, 40.0f};
    float v[4];
    Apply(renderer->viewMatrix(), ahead, v);
    EXPECT_NEAR(v[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v[1], 0.0f, 1e-5f);
    EXPECT_NEAR(v[2], 5.0f, 1e-5f);
    // Cells of 16: x / 16 truncated, one lower when negative; the flag cleared.
    EXPECT_EQ(GrCameraGridCell().x, -1);
    EXPECT_EQ(GrCameraGridCell().z, 2);
    EXPECT_EQ(GrCameraGridCell().flag, 0);
    camera.m[3][0] = 17.0f;
    camera.m[3][2] = -32.0f;
    GrCameraGridCell().flag = 1;
    GrSetCameraMatrices(camera);
    EXPECT_EQ(GrCameraGridCell().x, 1);
    EXPECT_EQ(GrCameraGridCell().z, -3);
    EXPECT_EQ(GrCameraGridCell().flag, 0);
}

TEST_F(GrApiTest, WorldMatrixKeepsItsRowsAndItsFourthColumnIsFixed) {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = float(i * 4 + j + 1);
    GrSetWorldMatrix(m);
    const D3DMATRIX& set = renderer->worldMatrix();
    EXPECT_FLOAT_EQ(set.m[1][2], 7.0f);
    EXPECT_FLOAT_EQ(set.m[0][3], 0.0f);
    EXPECT_FLOAT_EQ(set.m[3][3], 1.0f);
    D3DMATRIX back{};
    GrGetWorldMatrix(&back);
    EXPECT_FLOAT_EQ(back.m[3][0], 13.0f);
    EXPECT_FLOAT_EQ(back.m[3][3], 0.0f);
    EXPECT_FLOAT_EQ(back.m[2][3], 0.0f);
    GrSetWorldMatrix(back);
    EXPECT_EQ(std::memcmp(&renderer->worldMatrix(), &set, sizeof set), 0);

    // The rigid inverse undoes a rotation and translation.
    D3DMATRIX rigid{};
    rigid.m[0][1] = 1.0f;
    rigid.m[1][0] = -1.0f;
    rigid.m[2][2] = 1.0f;
    rigid.m[3][0] = 3.0f;
    rigid.m[3][1] = -2.0f;
    rigid.m[3][2] = 5.0f;
    rigid.m[3][3] = 1.0f;
    D3DMATRIX inverse{};
    GrInverseRigidMatrix(rigid, &inverse);
    const float p[3] = {1.0f, 2.0f, 3.0f};
    float q[4], r[4];
    Apply(rigid, p, q);
    Apply(inverse, q, r);
    EXPECT_NEAR(r[0], 1.0f, 1e-5f);
    EXPECT_NEAR(r[1], 2.0f, 1e-5f);
    EXPECT_NEAR(r[2], 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(inverse.m[0][3], 0.0f);
}

// Each face looks from the camera along its forward axis with its right and up axes;
// the stored orientation rebuilds the same view.
TEST_F(GrApiTest, CubeFaceViewsFollowTheFaceTable) {
    const float axes[6][3][3] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    GrSetCameraPosition(10.0f, 20.0f, 30.0f);
    for (int face = 0; face < 6; ++face) {
        GrSetCubeFaceView(face);
        EXPECT_TRUE(GrCubeFacePassActive());
        EXPECT_EQ(renderer->cullMode(), 2);
        const D3DMATRIX view = renderer->viewMatrix();
        for (int a = 0; a < 3; ++a) {
            const float p[3] = {10.0f + axes[face][a][0], 20.0f + axes[face][a][1], 30.0f + axes[face][a][2]};
            float v[4];
            Apply(view, p, v);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], a == k ? 1.0f : 0.0f, 1e-5f) << face << " axis " << a;
        }
        GrSetCameraPosition(10.0f, 20.0f, 30.0f);
        EXPECT_EQ(std::memcmp(&renderer->viewMatrix(), &view, sizeof view), 0) << face;
    }
    GrFlushRenderTarget();
    EXPECT_FALSE(GrCubeFacePassActive());
}

TEST_F(GrApiTest, FieldOfViewSetsTheRatioAndStretchesTheLevelOfDetail) {
    GrSetLodDistance(100.0f);
    GrSetFieldOfView(75.0f);
    EXPECT_NEAR(GrGetLodDistance(), 100.0f, 0.01f);
    GrSetFieldOfView(120.0f);
    EXPECT_FLOAT_EQ(GrGetLodDistance(), 100.0f);  // never below the reference
    EXPECT_NEAR(GrGetFieldOfView(), 120.0f, 1e-3f);
    GrSetFieldOfView(60.0f);
    const float expected = 100.0f * std::tan(0.6545f) / std::tan(float(M_PI) / 6.0f);
    EXPECT_NEAR(GrGetLodDistance(), expected, 0.01f);
    EXPECT_GT(GrGetLodDistance(), 100.0f);
    EXPECT_NEAR(GrGetLodScale(), expected / 100.0f, 1e-4f);
    GrSetNearClip(2.0f);
    GrSetFarClip(500.0f);
    EXPECT_FLOAT_EQ(GrGetNearClip(), 2.0f);
    EXPECT_FLOAT_EQ(GrGetFarClip(), 500.0f);
    EXPECT_FLOAT_EQ(renderer->projection().m[2][2], 500.0f / 498.0f);
    GrSetNearClip(1.0f);
    GrSetFarClip(65535.0f);
}

// ---- Codes, lights and switches ----

TEST_F(GrApiTest, CullAndBlendCodesMapOntoTheRenderersModes) {
    const int32_t cull[][2] = {{1, 2}, {2, 3}, {0, 1}, {5, 1}, {-1, 1}};
    for (const auto& c : cull) {
        GrSetCullMode(c[0]);
        EXPECT_EQ(renderer->cullMode(), c[1]) << c[0];
    }
    const int32_t blend[][2] = {{2, 2}, {-1, -1}, {0, 0}, {36, 0}, {1, 1}, {37, 1}, {3, 1}, {38, 1}};
    for (const auto& b : blend) {
        GrSetBlendMode(b[0]);
        EXPECT_EQ(renderer->blendMode2D(), b[1]) << b[0];
    }
}

TEST_F(GrApiTest, ColoursAndDirectionsRoundTrip) {
    GrSetAmbientColour(255, 128, 0);
    int32_t r = 0, g = 0, b = 0;
    GrGetAmbientColour(&r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 0);
    EXPECT_FLOAT_EQ(renderer->ambient()[3], 1.0f);
    GrSetUser2Colour(1, 2, 3);
    GrGetUser2Colour(&r, &g, &b);
    EXPECT_EQ(b, 3);
    EXPECT_FLOAT_EQ(renderer->lightColour(2)[0], 1.0f / 255.0f);

    float d[3];
    GrSetSunAngle(90.0f, 0.0f);
    GrGetLightDir(d);
    EXPECT_NEAR(d[0], 1.0f, 1e-6f);
    EXPECT_NEAR(d[2], 0.0f, 1e-6f);
    GrSetShadowDir(0.0f, 90.0f);
    GrGetShadowDir(d);
    EXPECT_NEAR(d[1], 1.0f, 1e-6f);
    GrSetUserDirVector(0.25f, 0.5f, 0.75f);
    GrGetUserDir(d);
    EXPECT_FLOAT_EQ(d[2], 0.75f);

    GrSetLightingEnable(5);
    EXPECT_EQ(renderer->lighting(), 1);
    renderer->setLightingAllowed(0);
    GrSetLightingEnable(5);
    EXPECT_EQ(renderer->lighting(), 0);
    EXPECT_EQ(GrGetLightingEnable(), 5u);
}

TEST_F(GrApiTest, SwitchesAndTheirAnswers) {
    GrSetFilterStrength(0.25f, 0.5f);
    EXPECT_FLOAT_EQ(renderer->postFilterStrength(), 0.5f);
    GrSetFilterStrengthScaled(0.5f);
    EXPECT_FLOAT_EQ(GrSetFilterStrengthScaled(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(renderer->postFilterStrength(), 0.95f);
    EXPECT_FLOAT_EQ(GrSetFilterStrengthScaled(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(renderer->postFilterStrength(), 0.55f);
    GrSetPostFilterKind(1);
    EXPECT_EQ(renderer->postFilterKind(), 1u);
    GrSetBlurStrength(0.3f);
    EXPECT_FLOAT_EQ(renderer->secondPostFilterStrength(), 0.3f);
    EXPECT_EQ(GrGetTvSystem(), 2);
    EXPECT_EQ(GrExchangeStateFlag(4), 0);
    EXPECT_EQ(GrExchangeStateFlag(0), 4);
    GrSetExtraPassFlag(9);
    EXPECT_TRUE(GrGetExtraPassFlag());
    GrSetExtraPassFlag(0);
    const int32_t saved = GameRendererImpl::getEnvMapMode();
    for (auto [mode, expected] : {std::pair{0, 0}, {3, 3}, {4, 6}, {7, 6}}) {
        renderer->setEnvMapMode(mode);
        EXPECT_EQ(GrGetCapabilityClass(), expected) << mode;
    }
    renderer->setEnvMapMode(saved);
    EXPECT_EQ(WaterCreatePatch(nullptr, 1, 2, 3, 4), -1);
    renderer->requestEnvMapRefresh(1);
    EXPECT_TRUE(GrTakeEnvMapRequest());
    EXPECT_FALSE(GrTakeEnvMapRequest());
}

TEST(GrFormats, SizesPitchesBitsAndChannels) {
    struct Case {
        uint32_t format;
        float bytes;
        uint32_t pitch256;
        uint32_t bits;
    };
    const Case cases[] = {
        {21, 4.0f, 1024, 32},  {22, 4.0f, 1024, 32}, {23, 2.0f, 512, 16},  {24, 0.0f, 0, 16},
        {25, 2.0f, 512, 0},    {26, 2.0f, 512, 0},   {41, 1.0f, 256, 0},   {D3DFMT_DXT1, 0.5f, 512, 0},
        {D3DFMT_DXT3, 1.0f, 1024, 0}, {D3DFMT_DXT5, 1.0f, 1024, 0}, {20, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GrGetFormatBytesPerPixel(c.format), c.bytes) << c.format;
        EXPECT_EQ(GrGetFormatPitch(c.format, 256), c.pitch256) << c.format;
        EXPECT_EQ(GrGetBitsPerPixel(c.format), c.bits) << c.format;
        EXPECT_EQ(GrIsCompressedFormat(c.format), c.format > 255) << c.format;
    }
    EXPECT_EQ(GrGetDepthBits(71), 32u);
    EXPECT_EQ(GrGetDepthBits(75), 32u);
    EXPECT_EQ(GrGetDepthBits(73), 16u);
    EXPECT_EQ(GrGetDepthBits(80), 16u);
    EXPECT_EQ(GrGetDepthBits(77), 0u);
    EXPECT_TRUE(GrHasStencil(73));
    EXPECT_TRUE(GrHasStencil(75));
    EXPECT_TRUE(GrHasStencil(79));
    EXPECT_FALSE(GrHasStencil(80));
    uint8_t r = 1, g = 1, b = 1;
    GrDecodePixel(23, 0xF81F, &r, &g, &b);
    EXPECT_EQ(r, 0xF8);
    EXPECT_EQ(g, 0x00);
    EXPECT_EQ(b, 0xF8);
    GrDecodePixel(25, 0x7C1F, &r, &g, &b);
    EXPECT_EQ(r, 0xF8);
    EXPECT_EQ(b, 0xF8);
    GrDecodePixel(21, 0x00123456, &r, &g, &b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
    GrDecodePixel(41, 0xFFFFFFFF, &r, &g, &b);
    EXPECT_EQ(r, 0x12);  // other formats write nothing
}

// ---- Immediate primitives ----

TEST_F(GrApiTest, FilledRectanglesOffTheScreenQueueNothing) {
    GrDrawFilledRect(640, 10, 100, 20, 20, 0xFFFFFFFFu);
    GrDrawFilledRect(-20, 10, 100, 20, 20, 0xFFFFFFFFu);  // x + width = 0
    GrDrawFilledRect(10, 480, 100, 20, 20, 0xFFFFFFFFu);
    GrDrawFilledRect(10, -5, 100, 20, 5, 0xFFFFFFFFu);
    EXPECT_EQ(renderer->screenBatchCount(), 0u);
    GrDrawFilledRect(639, 470, 1000, 5, 20, 0xFF112233u);
    ASSERT_EQ(renderer->screenBatchCount(), 2u);
    std::vector<QueuedVertex> a = ScreenBatchVertices(renderer, 0), b = ScreenBatchVertices(renderer, 1);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    const float expected[6][2] = {{639, 470}, {644, 470}, {639, 490}, {644, 470}, {644, 490}, {639, 490}};
    for (int i = 0; i < 6; ++i) {
        const QueuedVertex& v = i < 3 ? a[size_t(i)] : b[size_t(i - 3)];
        EXPECT_FLOAT_EQ(v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v.depth, 1000.0f);
        EXPECT_EQ(v.colour, 0xFF112233u);
    }
    EXPECT_EQ(renderer->screenBatches()[0]->primitiveType, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(renderer->screenBatches()[0]->batchClass, kScreenBatchClassOpaque);
    EXPECT_EQ(renderer->screenBatches()[0]->stages[0].texture, nullptr);
}

TEST_F(GrApiTest, VertexListsQueueWholeQuadsAndTriangleLists) {
    std::vector<GrScreenVertex> list(7);
    for (size_t i = 0; i < list.size(); ++i) list[i] = {float(i * 10), float(i), uint32_t(200 + i), 0xFF00FF00u, {}};
    GrDrawColouredQuads(list.data(), 7);
    ASSERT_EQ(renderer->screenBatchCount(), 1u);  // the three left over are ignored
    EXPECT_EQ(renderer->screenBatches()[0]->primitiveType, uint32_t(D3DPT_TRIANGLEFAN));
    EXPECT_EQ(renderer->screenBatches()[0]->primitiveCount, 2u);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 0)[3].x, 30.0f);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 0)[3].depth, 203.0f);

    GrDrawScreenTriangles(list.data(), 0);
    EXPECT_EQ(renderer->screenBatchCount(), 1u);
    GrDrawScreenTriangles(list.data(), 6);
    ASSERT_EQ(renderer->screenBatchCount(), 2u);
    EXPECT_EQ(renderer->screenBatches()[1]->primitiveCount, 2u);

    GrDrawLine(0, 0, 10, 100, 50, 10, 0xFFFF0000u);
    ASSERT_EQ(renderer->screenBatchCount(), 3u);
    EXPECT_EQ(renderer->screenBatches()[2]->primitiveType, uint32_t(D3DPT_LINELIST));
    EXPECT_EQ(renderer->screenBatches()[2]->primitiveCount, 1u);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 2)[1].y, 50.0f);

    const GrWorldVertex world[3] = {{0, 0, 2, 0xFFFFFFFFu, {}}, {1, 0, 4, 0xFFFFFFFFu, {}}, {0, 1, 6, 0xFFFFFFFFu, {}}};
    GrDrawWorldTriangles(world, 3);
    ASSERT_EQ(renderer->worldBatchCount(), 1u);
    const PrimitiveBatch* w = renderer->worldBatches()[0];
    EXPECT_EQ(w->batchClass, 16u);
    EXPECT_EQ(w->primitiveCount, 1u);
    EXPECT_FLOAT_EQ(w->depth, 4.0f);  // the average z

    MeshGenerator* mesh = GrCreateMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetInstance(), nullptr);
    EXPECT_EQ(mesh->BuildInstance(), nullptr);  // nothing set up yet
    delete mesh;
}

// ---- Sky models ----

struct SkyCall {
    T_INSTANCE* model;
    std::string what;
    float value;
    D3DMATRIX matrix;
    uint8_t layer;
    uint8_t lighting;
};
std::vector<SkyCall> g_SkyCalls;

void SkyMatrix(T_INSTANCE* i, const D3DMATRIX& m) { g_SkyCalls.push_back({i, "matrix", 0, m, 0, 0}); }
void SkyAlpha(T_INSTANCE* i, float a) { g_SkyCalls.push_back({i, "alpha", a, {}, 0, 0}); }
void SkyAdvance(T_INSTANCE* i, float s) { g_SkyCalls.push_back({i, "advance", s, {}, 0, 0}); }
void SkyDraw(T_INSTANCE* i) {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    g_SkyCalls.push_back({i, "draw", r->farClip(), {}, r->m_Layer, r->lighting()});
}
const SkyInstanceCalls kSkyCalls = {&SkyMatrix, &SkyAlpha, &SkyAdvance, &SkyDraw};

TEST_F(GrApiTest, SkyModelsDrawAroundTheCameraWithTheFarClipAt5000) {
    GrSetSkyInstanceCalls(&kSkyCalls);
    GrSetCameraPosition(100.0f, 50.0f, -20.0f);
    auto* first = reinterpret_cast<T_INSTANCE*>(uintptr_t(0x10));
    auto* second = reinterpret_cast<T_INSTANCE*>(uintptr_t(0x20));

    g_SkyCalls.clear();
    SkyModelPair one = {first, nullptr};
    GrDrawSkyModels(&one, 0.0f, 0.0f, 0.75f);
    ASSERT_EQ(g_SkyCalls.size(), 4u);
    EXPECT_EQ(g_SkyCalls[1].what, "alpha");
    EXPECT_FLOAT_EQ(g_SkyCalls[1].value, 1.0f);  // alone: 1.0 whatever the blend
    EXPECT_FLOAT_EQ(g_SkyCalls[2].value, 0.0f);  // advanced by 0 seconds
    EXPECT_FLOAT_EQ(g_SkyCalls[3].value, 5000.0f);
    EXPECT_EQ(g_SkyCalls[3].lighting, 0);
    EXPECT_FLOAT_EQ(g_SkyCalls[0].matrix.m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(g_SkyCalls[0].matrix.m[3][2], -20.0f);
    EXPECT_FLOAT_EQ(renderer->farClip(), 65535.0f);
    EXPECT_EQ(renderer->lighting(), 1);

    g_SkyCalls.clear();
    SkyModelPair two = {first, second};
    const float a = float(M_PI) / 2.0f;
    GrDrawSkyModels(&two, 0.0f, a, 0.25f);
    ASSERT_EQ(g_SkyCalls.size(), 8u);
    EXPECT_FLOAT_EQ(g_SkyCalls[1].value, 0.75f);
    EXPECT_EQ(g_SkyCalls[3].layer, 1);
    EXPECT_EQ(g_SkyCalls[4].model, second);
    EXPECT_FLOAT_EQ(g_SkyCalls[5].value, 1.0f);
    EXPECT_EQ(g_SkyCalls[7].layer, 0);  // the second draws on layer 0
    // Turned a quarter about y: rows (cos, 0, -sin), (0, 1, 0), (sin, 0, cos).
    EXPECT_NEAR(g_SkyCalls[4].matrix.m[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(g_SkyCalls[4].matrix.m[2][0], 1.0f, 1e-6f);
    EXPECT_EQ(renderer->m_Layer, 1);
    GrSetSkyInstanceCalls(nullptr);
}

// ---- Lens flare ----

struct LensFlareTest : GrApiTest {
    void SetUp() override {
        GrApiTest::SetUp();
        glow = MakeSprite(32, 32);
        ghost = MakeSprite(32, 32);
        ASSERT_TRUE(glow && ghost);
        elements[0] = {1.0f, 1.0f, 255, 200, 100, 200, glow.get()};
        elements[1] = {0.5f, 0.5f, 10, 20, 30, 100, ghost.get()};
        elements[2] = {-0.5f, 1.0f, 10, 20, 30, 100, nullptr};
    }
    // The sun at d = forward . direction, in the x-z plane in front of the camera.
    void Draw(float d) {
        const float direction[3] = {std::sqrt(1.0f - d * d), 0.0f, d};
        GrDrawLensFlare(elements, 3, 300, direction);
    }
    std::unique_ptr<Sprite2D> glow, ghost;
    LensFlareElement elements[3];
};

TEST_F(LensFlareTest, TheGlowFadesInAsTheSunComesIntoView) {
    renderer->setVisiblePixelCount(0);
    const uint32_t frames = GrGetFlareFrameCount();
    Draw(-0.6f);  // not facing the sun enough: nothing
    EXPECT_EQ(renderer->screenBatchCount(), 0u);
    EXPECT_EQ(GrGetFlareFrameCount(), frames);

    Draw(-0.75f);  // a quarter of the element's alpha, nothing else while hidden
    ASSERT_EQ(renderer->screenBatchCount(), 1u);
    EXPECT_EQ(GrGetFlareFrameCount(), frames + 1);
    EXPECT_EQ(renderer->screenBatches()[0]->occlusionMeasured, 1);
    std::vector<QueuedVertex> quad = ScreenBatchVertices(renderer, 0);
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].colour, 0x32FFC864u);  // alpha round(0.25 x 200) = 50
    EXPECT_FLOAT_EQ(quad[0].depth, 300.0f);
    EXPECT_FLOAT_EQ(quad[2].x - quad[0].x, 32.0f);
    EXPECT_EQ(renderer->flareByte(), 0);

    renderer->resetQueues(true);
    Draw(-1.0f);  // straight ahead: the glow at the centre with alpha 0
    ASSERT_EQ(renderer->screenBatchCount(), 1u);
    quad = ScreenBatchVertices(renderer, 0);
    EXPECT_EQ(quad[0].colour >> 24, 0u);
    EXPECT_FLOAT_EQ(quad[0].x, 304.0f);
    EXPECT_FLOAT_EQ(quad[0].y, 224.0f);
}

TEST_F(LensFlareTest, CountedPixelsBringGhostsAndTheFlash) {
    renderer->setVisiblePixelCount(20000);  // above the cap of 16384: ratio 1
    Draw(-1.0f);
    ASSERT_EQ(renderer->screenBatchCount(), 4u);  // glow, one ghost with a sprite, two flash triangles
    std::vector<QueuedVertex> ghostQuad = ScreenBatchVertices(renderer, 1);
    ASSERT_EQ(ghostQuad.size(), 4u);
    EXPECT_FLOAT_EQ(ghostQuad[0].x, 312.0f);  // half size 32 x 0.5 x 0.5 = 8 about the centre
    EXPECT_FLOAT_EQ(ghostQuad[2].x, 328.0f);
    EXPECT_FLOAT_EQ(ghostQuad[0].depth, 65530.0f);
    EXPECT_EQ(ghostQuad[0].colour, 0x640A141Eu);
    for (uint32_t t = 2; t < 4; ++t) {
        std::vector<QueuedVertex> flash = ScreenBatchVertices(renderer, t);
        ASSERT_EQ(flash.size(), 3u);
        EXPECT_EQ(flash[0].colour, 0x40FFFFFFu);  // full flash: alpha 64
        EXPECT_FLOAT_EQ(flash[0].depth, 65535.0f);
        EXPECT_EQ(renderer->screenBatches()[t]->blendMode, 0);
    }

    // Half the counted range: ratio (10692 - 5000) / 11384 = 0.5.
    renderer->resetQueues(true);
    renderer->setVisiblePixelCount(10692);
    Draw(-1.0f);
    ASSERT_EQ(renderer->screenBatchCount(), 4u);
    EXPECT_EQ(ScreenBatchVertices(renderer, 1)[0].colour >> 24, 50u);
    EXPECT_EQ(ScreenBatchVertices(renderer, 2)[0].colour >> 24, 32u);
}

TEST_F(LensFlareTest, NothingInACubeFacePassOrWhenSwitchedOff) {
    renderer->setVisiblePixelCount(20000);
    GrSetLensFlareEnable(false);
    Draw(-1.0f);
    GrSetLensFlareEnable(true);
    const float ahead[3] = {0.0f, 0.0f, -1.0f};
    GrDrawLensFlare(elements, 0, 300, ahead);
    EXPECT_EQ(renderer->screenBatchCount(), 0u);
    GrSetCubeFaceView(4);
    Draw(-1.0f);
    EXPECT_EQ(renderer->screenBatchCount(), 0u);
    GrFlushRenderTarget();
    // Culling clockwise (a mirrored view): the glow is not counted and nothing follows it.
    GrSetCameraMatrices(Identity());
    renderer->resetQueues(true);
    GrSetCullMode(1);
    Draw(-1.0f);
    ASSERT_EQ(renderer->screenBatchCount(), 1u);
    EXPECT_EQ(renderer->screenBatches()[0]->occlusionMeasured, 0);
}

// ---- Pointer sprite ----

TEST_F(GrApiTest, PointerSpriteHidesAfter180StillDraws) {
    std::unique_ptr<Sprite2D> pointer = MakeSprite(32, 32);
    GrSetPointerSprite(pointer.get());
    EXPECT_EQ(GrGetPointerSprite(), pointer.get());
    GrDrawPointerSprite(5, 5);  // moved: drawn, the countdown at 180
    for (int i = 0; i < 179; ++i) GrDrawPointerSprite(5, 5);
    EXPECT_EQ(renderer->screenBatchCount(), 180u);
    GrDrawPointerSprite(5, 5);  // the countdown reached 0: hidden
    EXPECT_EQ(renderer->screenBatchCount(), 180u);
    GrDrawPointerSprite(6, 5);
    EXPECT_EQ(renderer->screenBatchCount(), 181u);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 180)[0].depth, 65535.0f);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 180)[0].x, 6.0f);
    GrSetPointerSprite(nullptr);
    GrDrawPointerSprite(7, 5);
    EXPECT_EQ(renderer->screenBatchCount(), 181u);
}

}  // namespace

} // namespace gr_api_test
