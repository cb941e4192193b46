// Off-screen targets and effects on the GL-backed device, frames read back: the four-tap
// convolution's spread, shadow projectors (their picture on a receiver, the four-texel
// frame without border addressing, the blur at quality 3), a texture projector through
// the pool, a cube face selected through the render API, each particle drawer, glows,
// a light-trail ribbon, and an editable texture uploaded once per change.

#include "TestWindow.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ConvolutionKernel.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/EditableTexture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "BatchReader.h"
#include "SceneDoubles.h"
#include "TestSettings.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace effects_render_test {

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

struct L24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// A managed A8R8G8B8 texture filled by `pixel(x, y)`.
template <typename F>
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT w, UINT h, F pixel) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    D3DLOCKED_RECT locked{};
    t->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < w; ++x) row[x] = pixel(x, y);
    }
    t->UnlockRect(0);
    return t;
}

class EffectsRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        receiver.Resolve();
        highlighted.Resolve();
        spResetParticleSystems();
        savedCaps = renderer->deviceWrapper()->caps();
    }
    void TearDown() override {
        renderer->deviceWrapper()->overrideCaps(savedCaps);
        meshes.clear();
        ProjectorPool* pool = ProjectorPool::GetInstance();
        pool->EndFrame();
        for (int n = 0; n < ProjectorPool::kProjectorCount; ++n) GrFreeProjector(&pool->projector(n));
        g_StreamerSystem.Reset();
        spResetParticleSystems();
        renderer->setViewMatrix(Identity());
        renderer->setWorldMatrix(Identity());
        GrClose();
        EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    }
    // The camera at the origin looking along +z with a 90-degree field of view.
    void Begin() {
        renderer->beginFrame(7);
        GrSetFieldOfView(90.0f);
        GrSetNearClip(1.0f);
        GrSetFarClip(1000.0f);
        renderer->setViewport(0, 0, 640, 480, 0.0f, 1.0f, true, true);
        renderer->setViewMatrix(Identity());
        renderer->setWorldMatrix(Identity());
    }
    TestImage End() {
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }
    // A square mesh of half size h at depth z, with its box's corners as bounds.
    TestMesh* Square(PCMaterial* material, float h, float z, uint32_t colour) {
        auto mesh = std::make_unique<TestMesh>();
        const L24 v[4] = {{-h, h, z, colour, 0, 0}, {h, h, z, colour, 1, 0}, {-h, -h, z, colour, 0, 1},
                          {h, -h, z, colour, 1, 1}};
        EXPECT_TRUE(mesh->AddGroup(material, v, 4, sizeof(L24), {0, 1, 2, 2, 1, 3}));
        auto box = std::make_unique<float[]>(24);
        for (int i = 0; i < 8; ++i) {
            box[i * 3 + 0] = (i & 1) ? h : -h;
            box[i * 3 + 1] = (i & 2) ? h : -h;
            box[i * 3 + 2] = z;
        }
        bounds.push_back(std::move(box));
        meshes.push_back(std::move(mesh));
        return meshes.back().get();
    }
    void Submit(TestMesh* mesh) {
        const float depths[2] = {10, 10};
        renderer->setWorldMatrix(Identity());
        renderer->submitMesh(mesh, nullptr, bounds.back().get(), depths, 0, 0, nullptr, 0, mesh, 0);
    }
    // A projector at the camera, looking along +z, with the camera's field of view.
    Projector* AimedProjector(uint8_t kind) {
        Projector* p = GrAllocProjector();
        EXPECT_NE(p, nullptr);
        p->SetKind(kind);
        p->SetBlendMode(2);
        p->SetColour(0xFF000000u);
        p->colour[0] = p->colour[1] = p->colour[2] = 1.0f;
        p->SetPosition(0, 0, 0);
        const float axes[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        p->SetOrientation(axes);
        p->SetFieldOfView(90.0f);
        p->SetAspect(1.0f);
        p->SetNearClip(1.0f);
        p->SetFarClip(100.0f);
        p->ComputeMatrices();  // the casters queue with last computed matrices
        return p;
    }
    void Cast(Projector* p, TestMesh* caster) {
        const float depths[2] = {5, 5};
        renderer->setWorldMatrix(Identity());
        renderer->addRenderItem(p, caster, nullptr, nullptr, depths, 0, 0, nullptr, 0, 0, 0);
        p->Activate();
    }
    // Draws a texture 1:1 into the top left of the back buffer and reads the frame back.
    TestImage ShowTexture(IDirect3DBaseTexture9* texture, float w, float h) {
        IDirect3DDevice9* device = renderer->device();
        struct V {
            float x, y, z, rhw, u, v;
        } quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                     {w - 0.5f, -0.5f, 0.5f, 1, 1, 0},
                     {-0.5f, h - 0.5f, 0.5f, 1, 0, 1},
                     {w - 0.5f, h - 0.5f, 0.5f, 1, 1, 1}};
        IDirect3DVertexBuffer9* vb = nullptr;
        device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
        void* p = nullptr;
        vb->Lock(0, sizeof quad, &p, 0);
        std::memcpy(p, quad, sizeof quad);
        vb->Unlock();
        renderer->deviceWrapper()->resetStates();
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetVertexDeclaration(nullptr);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        device->SetStreamSource(0, vb, 0, sizeof(V));
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        vb->Release();
        renderer->deviceWrapper()->resetStates();
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(device, 640, 480, &image));
        return image;
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::vector<std::unique_ptr<TestMesh>> meshes;
    std::vector<std::unique_ptr<float[]>> bounds;
    D3DCAPS9 savedCaps{};
    // "Simple" doubles the vertex colour; the receiver takes shadows (0x40), the
    // highlighted one texture projections (0x20).
    TestMaterial receiver{VS_SIMPLE, PS_SIMPLE, {}, uint16_t(PCMaterial::FLAG_ENABLED | PCMaterial::FLAG_CASTER_GROUP)};
    TestMaterial highlighted{VS_SIMPLE, PS_SIMPLE, {},
                             uint16_t(PCMaterial::FLAG_ENABLED | PCMaterial::FLAG_SHADOW_GROUP)};
    TestMaterial plain{VS_SIMPLE, PS_SIMPLE, {}};
};

uint32_t Red(uint32_t c) { return (c >> 16) & 0xFF; }

// ---- Convolution ----

// One pass of the horizontal kernel spreads a one-texel line over five texels with
// 1/12, 1/4, 1/3, 1/4, 1/12; the vertical kernel leaves a vertical line alone.
TEST_F(EffectsRenderTest, TheConvolutionSpreadsAOneTexelLine) {
    IDirect3DDevice9* device = renderer->device();
    IDirect3DTexture9* source = MakeTexture(device, 256, 256, [](UINT x, UINT) {
        return x == 100 ? 0xFFFFFFFFu : 0xFF000000u;
    });
    ASSERT_NE(source, nullptr);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    renderer->convolveTexture(source, nullptr, target, nullptr, kHorizontalBlurKernel, 4);
    EXPECT_FALSE(renderer->renderTargetActive());
    TestImage spread = ShowTexture(target, 256, 256);
    const int expect[7] = {0, 21, 64, 85, 64, 21, 0};
    for (int i = 0; i < 7; ++i) {
        for (int y : {10, 128, 250}) {
            EXPECT_NEAR(int(Red(spread.at(97 + i, y))), expect[i], 3) << 97 + i << "," << y;
        }
    }
    renderer->convolveTexture(source, nullptr, target, nullptr, kVerticalBlurKernel, 4);
    TestImage kept = ShowTexture(target, 256, 256);
    EXPECT_NEAR(int(Red(kept.at(100, 128))), 255, 3);
    EXPECT_NEAR(int(Red(kept.at(99, 128))), 0, 3);
    target->Release();
    source->Release();
}

// ---- Projectors ----

// A shadow projector at the camera draws its caster (a square at depth 5, a fifth of
// the frustum across) black onto the receiver behind; the rest stays the receiver's grey.
TEST_F(EffectsRenderTest, AShadowProjectorDarkensItsReceiverWhereItsCasterStands) {
    renderer->setProjectorLevel(2);
    Begin();
    Projector* p = AimedProjector(Projector::KIND_SHADOW);
    Cast(p, Square(&plain, 1.0f, 5.0f, 0xFFFFFFFFu));
    Submit(Square(&receiver, 40.0f, 20.0f, 0xFF404040u));
    TestImage image = End();
    // The caster covers x 256..384 and y 176..304 of the 640 x 480 frame.
    EXPECT_TRUE(RegionIs(image, 262, 182, 378, 298, 0xFF000000u, 4));
    EXPECT_TRUE(RegionIs(image, 10, 10, 240, 470, 0xFF808080u, 3));
    EXPECT_TRUE(RegionIs(image, 400, 10, 630, 470, 0xFF808080u, 3));
    EXPECT_TRUE(RegionIs(image, 262, 10, 378, 160, 0xFF808080u, 3));
}

// Without border addressing the caster keeps off a four-texel frame of the shadow
// texture: a caster wider than the frustum leaves the frustum's edges clear. With it,
// the whole frustum is dark.
TEST_F(EffectsRenderTest, WithoutBorderAddressingTheShadowKeepsAFourTexelFrame) {
    renderer->setProjectorLevel(2);
    for (bool border : {false, true}) {
        D3DCAPS9 caps = savedCaps;
        if (!border) caps.TextureAddressCaps &= ~DWORD(D3DPTADDRESSCAPS_BORDER);
        renderer->deviceWrapper()->overrideCaps(caps);
        Begin();
        Projector* p = AimedProjector(Projector::KIND_SHADOW);
        Cast(p, Square(&plain, 20.0f, 5.0f, 0xFFFFFFFFu));
        Submit(Square(&receiver, 40.0f, 20.0f, 0xFF404040u));
        TestImage image = End();
        // Four texels of 256 across 640 pixels: 10 pixels at each side (the filtered
        // edge of the texture takes a pixel or two more).
        if (border) {
            EXPECT_TRUE(RegionIs(image, 4, 40, 636, 440, 0xFF000000u, 4));
        } else {
            EXPECT_TRUE(RegionIs(image, 14, 40, 626, 440, 0xFF000000u, 4));
            EXPECT_TRUE(RegionIs(image, 0, 40, 8, 440, 0xFF808080u, 4));
            EXPECT_TRUE(RegionIs(image, 632, 40, 640, 440, 0xFF808080u, 4));
        }
        GrFreeProjector(p);
        ProjectorPool::GetInstance()->EndFrame();
    }
}

// At shadow quality 3 the shadow texture is blurred: the caster's edge fades over a few
// pixels where at quality 2 it is sharp.
TEST_F(EffectsRenderTest, ShadowQualityThreeBlursTheShadow) {
    int softPixels[2] = {0, 0};
    for (int quality : {2, 3}) {
        renderer->setProjectorLevel(quality);
        Begin();
        Projector* p = AimedProjector(Projector::KIND_SHADOW);
        Cast(p, Square(&plain, 1.0f, 5.0f, 0xFFFFFFFFu));
        Submit(Square(&receiver, 40.0f, 20.0f, 0xFF404040u));
        TestImage image = End();
        for (int x = 240; x < 272; ++x) {
            const uint32_t r = Red(image.at(x, 240));
            if (r > 12 && r < 116) ++softPixels[quality - 2];
        }
        EXPECT_TRUE(RegionIs(image, 280, 200, 360, 280, 0xFF000000u, 6)) << quality;
        GrFreeProjector(p);
        ProjectorPool::GetInstance()->EndFrame();
    }
    // Linear filtering alone softens the edge by a pixel or two; the blur by several.
    EXPECT_LE(softPixels[0], 3);
    EXPECT_GE(softPixels[1], 6);
}

// A texture projector found by the pool's frustum test adds its picture onto the items
// of its group; items of other groups are left alone. The picture is an archive's
// image entry as the archive holds it: a sprite on the picture's material.
TEST_F(EffectsRenderTest, ATextureProjectorHighlightsItsGroupThroughThePool) {
    // Green with a transparent border texel: clamped addressing repeats the border
    // outside the projection.
    std::vector<uint32_t> texels(64);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) texels[y * 8 + x] = x == 0 || y == 0 || x == 7 || y == 7 ? 0u : 0xFF00FF00u;
    }
    const std::vector<uint8_t> bytes = PictureBytes(8, 8, texels);
    ChunkCursor cursor(bytes.data(), bytes.size());
    Material* material = Material::Create(&cursor, "GREEN");
    ASSERT_NE(material, nullptr);
    Sprite2D image(material, "GREEN");
    material->Release();
    renderer->setProjectorLevel(1);
    Begin();
    Projector* p = AimedProjector(Projector::KIND_TEXTURE);
    p->SetBlendMode(0);  // additive
    p->SetFieldOfView(30.0f);
    p->SetTexture(&image);
    EXPECT_EQ(p->texture, material);
    p->Activate();
    Submit(Square(&highlighted, 40.0f, 20.0f, 0xFF404040u));
    TestImage frame = End();
    // tan(15 degrees) of the 90-degree view: x 320 +- 86, y 240 +- 86 (the projector's
    // aspect is 1), the green texels in the middle three quarters of that.
    EXPECT_TRUE(RegionIs(frame, 266, 186, 374, 294, 0xFF80FF80u, 3));
    EXPECT_TRUE(RegionIs(frame, 10, 10, 220, 470, 0xFF808080u, 3));
    EXPECT_TRUE(RegionIs(frame, 420, 10, 630, 470, 0xFF808080u, 3));
}

// ---- Cube faces ----

// GrSetCubeMapFace makes the face the target and points the view along it: a world
// quad ahead of the camera along +x lands on face 0, which the "Cubic" program then
// shows along +x.
TEST_F(EffectsRenderTest, ACubeFaceDrawnThroughTheRenderApiIsSampledAlongItsAxis) {
    EnvironmentCubeTarget& cube = renderer->envMap(0);
    ASSERT_TRUE(cube.created());
    renderer->beginFrame(7);
    GrSetCameraPosition(0, 0, 0);
    GrSetFieldOfView(90.0f);
    GrBeginRenderToTexture();
    GrSetCubeMapFace(0, 0);
    EXPECT_TRUE(GrCubeFacePassActive());
    renderer->setBlendMode2D(-1);
    renderer->setWorldMatrix(Identity());
    renderer->beginPrimitive3D(D3DPT_TRIANGLELIST, 16);
    const PoolVertex32 a{10, 10, -10, 0xFFFFFF00u, 0, 0, 0, 0}, b{10, 10, 10, 0xFFFFFF00u, 0, 0, 0, 0},
        c{10, -10, -10, 0xFFFFFF00u, 0, 0, 0, 0}, d{10, -10, 10, 0xFFFFFF00u, 0, 0, 0, 0};
    for (const PoolVertex32& v : {a, b, c, b, d, c}) renderer->addWorldVertex(v);
    renderer->endPrimitive3D();
    GrFlushRenderTarget();
    EXPECT_FALSE(GrCubeFacePassActive());
    GrEndRenderToTexture();
    EXPECT_FALSE(renderer->renderTargetActive());
    EXPECT_NEAR(GrGetFieldOfView(), 90.0f, 1e-3);

    // Sample the cube along +x (and along +z, a face left black).
    IDirect3DDevice9* device = renderer->device();
    struct Look {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float u, v;
        float dx, dy, dz;
    };
    const Look looks[8] = {{0, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, 0, 0},   {320, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, 0, 0},
                           {0, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, 0, 0}, {320, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, 0, 0},
                           {320, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, 0, 1}, {640, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, 0, 1},
                           {320, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, 0, 1}, {640, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, 0, 1}};
    const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
                                        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(layout, &declaration), D3D_OK);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof looks, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* p = nullptr;
    vb->Lock(0, sizeof looks, &p, 0);
    std::memcpy(p, looks, sizeof looks);
    vb->Unlock();
    renderer->deviceWrapper()->resetStates();
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vb, 0, sizeof(Look));
    device->SetPixelShader(PixelShaderTable[PS_CUBIC].shader->shader());
    device->SetTexture(1, cube.getTexture());
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
    device->SetTexture(1, nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(device, 640, 480, &image));
    declaration->Release();
    vb->Release();
    renderer->deviceWrapper()->resetStates();
    EXPECT_TRUE(RegionIs(image, 4, 4, 316, 476, 0xFFFFFF00u, 3));
    EXPECT_TRUE(RegionIs(image, 324, 4, 636, 476, 0xFF000000u, 3));
}

// Screen quads queued before an off-screen pass stay in the frame: the flush keeps the
// screen batches for the presented frame, and the next queue's segment 0 starts at batch
// 0, so the screen pass reaches them with the quad queued after the flush.
TEST_F(EffectsRenderTest, ScreenQuadsQueuedBeforeAnOffScreenFlushShowInThePresentedFrame) {
    // One screen batch a quad, 100 pixels square from (x, 20).
    auto quad = [](float x, uint32_t colour) {
        const GrScreenVertex v[4] = {{x, 20, 100, colour, {}}, {x + 100, 20, 100, colour, {}},
                                     {x + 100, 120, 100, colour, {}}, {x, 120, 100, colour, {}}};
        GrDrawColouredQuads(v, 4);
    };
    ASSERT_TRUE(renderer->envMap(0).created());
    Begin();
    quad(20, 0xFFFF0000u);
    quad(200, 0xFF00FF00u);
    ASSERT_EQ(renderer->screenBatchCount(), 2u);
    GrBeginRenderToTexture();
    GrSetCubeMapFace(0, 0);
    GrFlushRenderTarget();
    GrEndRenderToTexture();
    ASSERT_EQ(renderer->screenBatchCount(), 2u) << "the flush keeps the screen batches";
    renderer->setViewport(0, 0, 640, 480, 0.0f, 1.0f, true, true);
    quad(380, 0xFF0000FFu);
    ASSERT_EQ(renderer->screenBatchCount(), 3u);
    // A new group closes segment 0 with what it covers.
    renderer->setScreenLayer(0, 1);
    ASSERT_EQ(renderer->batchSegmentCount(), 2u);
    const BatchSegment* first = renderer->batchSegments()[0];
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(first->firstBatch, 0u);
    EXPECT_EQ(first->batchCount, 3u);
    TestImage image = End();
    EXPECT_TRUE(RegionIs(image, 25, 25, 115, 115, 0xFFFF0000u, 2));
    EXPECT_TRUE(RegionIs(image, 205, 25, 295, 115, 0xFF00FF00u, 2));
    EXPECT_TRUE(RegionIs(image, 385, 25, 475, 115, 0xFF0000FFu, 2));
    EXPECT_TRUE(RegionIs(image, 130, 25, 190, 115, 0xFF000000u, 2));
}

// ---- Particles ----

// One system per drawer, each with a particle ahead of the camera: the plain quad, the
// streak stretched along its velocity, and the blurred copies trailing behind.
TEST_F(EffectsRenderTest, EachParticleDrawerShowsItsQuads) {
    const float zero[3] = {0, 0, 0};
    const int32_t simple = spCreateParticleSystem(nullptr, nullptr, nullptr, 0, 0, 0, 10, 0, 2, 2, 0xFFFFFFFFu, 0);
    const int32_t streak = spCreateParticleSystem(nullptr, nullptr, nullptr, 0, 0, 0, 10, 2, 1, 1, 0xFFFF0000u, 0);
    const int32_t blur = spCreateParticleSystem(nullptr, nullptr, nullptr, 0, 0, 0, 10, 1, 1, 1, 0xFF00FF00u, 0);
    const float a[3] = {-4, 2, 10}, b[3] = {0, -3, 10}, c[3] = {4, 2, 10};
    const float fast[3] = {40, 0, 0}, up[3] = {0, 40, 0};
    spAddParticle(simple, a, zero, zero, 0.0f);
    spAddStreakParticle(streak, b, fast, zero, 0.1f, 1.0f);  // 4 units long, 2 wide
    spAddParticle(blur, c, up, zero, 0.0f);                  // 8 copies 0.2 apart, downwards
    Begin();
    spRenderParticles();
    TestImage image = End();
    // Halved colours, opaque without a material: white shows as grey 127. Screen x is
    // 320 + 32 X and y 240 - 32 x 4/3 Y at depth 10.
    // Simple: x -5..-3, y 1..3 -> pixels 160..224, 144..208.
    EXPECT_TRUE(RegionIs(image, 164, 148, 220, 204, 0xFF7F7F7Fu, 3));
    // Streak: head at x 0, tail at x 4, y -3 +- 1 -> pixels 320..448, 304..368.
    EXPECT_TRUE(RegionIs(image, 326, 308, 442, 364, 0xFF7F0000u, 3));
    EXPECT_TRUE(RegionIs(image, 290, 308, 314, 364, 0xFF000000u, 0));
    // Blur: eight copies from y 2 down to 0.6 around x 4 -> pixels 432..464, 160..237.
    EXPECT_TRUE(RegionIs(image, 436, 164, 460, 232, 0xFF007F00u, 3));
    EXPECT_TRUE(RegionIs(image, 436, 110, 460, 150, 0xFF000000u, 0));
}

// ---- Glows ----

// A billboard glow facing the camera and a beam standing up beside it.
TEST_F(EffectsRenderTest, BillboardAndBeamGlowsShow) {
    GlowParams params{1.0f, 1.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 0.0f, 1000.0f, 1000.0f, 0, 0};
    TestMaterial billboard{VS_SIMPLE, PS_SIMPLE, {}};
    billboard.record->glowParams = &params;
    billboard.record->glow = 1;
    TestMaterial beam{VS_SIMPLE, PS_SIMPLE, {}, uint16_t(PCMaterial::FLAG_ENABLED | PCMaterial::FLAG_TWO_SIDED)};
    beam.record->glowParams = &params;
    beam.record->glow = 2;
    GlowListRecord record{1, 0, {{0, 0, {{{-3, 0, 10}, {0, 0, -1}, 1, 1, 0xFFFF0000u}}},
                                 {0, 0, {{{3, -2, 10}, {0, 1, 0}, 1, 4, 0xFF0000FFu}}}}};
    std::unique_ptr<GlowList> list(GlowList::FromRecord(record));
    list->groups[0].material = &billboard;
    list->groups[1].material = &beam;
    TestMesh mesh;
    mesh.glowList = list.get();
    Begin();
    const float depths[2] = {10, 10};
    renderer->submitMesh(&mesh, nullptr, nullptr, depths, 0, 0, nullptr, 0, &mesh, 0);
    TestImage image = End();
    // Billboard: 2 x 2 around (-3, 0, 10): x 192..256, y 208..272 (y scaled by 4/3).
    EXPECT_TRUE(RegionIs(image, 196, 212, 252, 268, 0xFFFF0000u, 3));
    // Beam: 1 wide, 4 up from (3, -2, 10): x 400..432, y 176..304.
    EXPECT_TRUE(RegionIs(image, 404, 180, 428, 300, 0xFF0000FFu, 3));
    EXPECT_TRUE(RegionIs(image, 270, 100, 380, 400, 0xFF000000u, 0));
}

// ---- Light trails ----

// A manager made by the test: a light reported moving right across the screen leaves a
// ribbon behind it once the manager is updated and drawn with the 2D layer.
TEST_F(EffectsRenderTest, ALightTrailRibbonShowsBehindAMovingLight) {
    TestMaterial trail{VS_SIMPLE, PS_SIMPLE, {}};
    g_StreamerSystem.SetMaterial(&trail);
    g_StreamerSystem.CreateManager(12, 2, 4, 1.0f);
    StreamerManager* m = g_StreamerSystem.Manager(0);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 10; ++i) {
        const int32_t s[3] = {100 + 30 * i, 240, 60000};
        m->AddLight(42, s, 48.0f, 1.0f, 255, 255, 255, 0);  // width 10: 3 units each side
    }
    Begin();
    g_StreamerSystem.UpdateManagers();
    g_StreamerSystem.DrawManagers();
    TestImage image = End();
    // The ribbon runs from x 100 to the newest point at 370 (and a step beyond), 6 high.
    int lit = 0;
    for (int x = 120; x < 360; ++x) lit += (image.at(x, 240) & 0xFFFFFF) != 0 ? 1 : 0;
    EXPECT_GT(lit, 200);
    EXPECT_TRUE(RegionIs(image, 100, 200, 400, 230, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(image, 100, 250, 400, 280, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(image, 420, 200, 640, 280, 0xFF000000u, 0));
}

// ---- Editable textures ----

// Writes go to memory; the texture is uploaded once when asked for after a change.
TEST_F(EffectsRenderTest, AnEditableTextureUploadsOncePerChange) {
    EditableTexture* t = EditableTexture::Create();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->m_Name, "EDITABLE");
    EXPECT_EQ(t->GetWidth(), 256u);
    EXPECT_EQ(t->GetHeight(), 128u);
    TestImage image = ShowTexture(t->GetTexture(), 256, 128);
    EXPECT_EQ(t->UploadCount(), 1u);
    EXPECT_TRUE(RegionIs(image, 0, 0, 256, 128, 0xFF000000u, 0));  // all zero
    for (uint32_t y = 10; y < 20; ++y)
        for (uint32_t x = 30; x < 60; ++x) t->SetPixel(x, y, 0xFFFF8000u);
    t->SetPixel(200, 100, 0xFF00FF00u);
    EXPECT_EQ(t->UploadCount(), 1u);
    image = ShowTexture(t->GetTexture(), 256, 128);
    EXPECT_EQ(t->UploadCount(), 2u);
    t->GetTexture();
    EXPECT_EQ(t->UploadCount(), 2u);
    EXPECT_TRUE(RegionIs(image, 30, 10, 60, 20, 0xFFFF8000u, 0));
    EXPECT_EQ(image.at(200, 100) & 0xFFFFFF, 0x00FF00u);
    EXPECT_TRUE(RegionIs(image, 60, 20, 190, 90, 0xFF000000u, 0));

    // Copies from another texture land at the same coordinates; other formats go
    // through a converted copy.
    IDirect3DTexture9* source = nullptr;
    ASSERT_EQ(renderer->device()->CreateTexture(256, 128, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &source, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    source->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 128; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 256; ++x) row[x] = 0x001F;  // blue
    }
    source->UnlockRect(0);
    TestTexture wrapper(source);
    const RECT area{100, 40, 140, 60};
    t->CopyFrom(&wrapper, &area);
    EXPECT_TRUE(t->Dirty());
    image = ShowTexture(t->GetTexture(), 256, 128);
    EXPECT_TRUE(RegionIs(image, 100, 40, 140, 60, 0xFF0000FFu, 0));
    EXPECT_TRUE(RegionIs(image, 30, 10, 60, 20, 0xFFFF8000u, 0));
    // A tinted blit: the top-left quarter of an 8 x 8 green picture at half strength,
    // its transparent corner texel skipped, what falls outside cut off.
    IDirect3DTexture9* green = MakeTexture(renderer->device(), 8, 8, [](UINT x, UINT y) {
        return x == 0 && y == 0 ? 0x0000FF00u : 0xFF00FF00u;
    });
    TestTexture greenWrapper(green);
    const EditableTexture::BlitSource quarter{&greenWrapper, 0.0f, 0.5f, 0.0f, 0.5f};
    t->BlitTinted(quarter, 10, 100, 0xFF808080u);
    t->BlitTinted(quarter, 254, 126, 0xFFFFFFFFu);
    const uint32_t* px = t->Pixels();
    EXPECT_EQ(px[100 * 256 + 10], 0u);
    EXPECT_EQ(px[100 * 256 + 11], 0xFF008000u);
    EXPECT_EQ(px[103 * 256 + 13], 0xFF008000u);
    EXPECT_EQ(px[104 * 256 + 14], 0u);
    EXPECT_EQ(px[127 * 256 + 255], 0xFF00FF00u);
    // Other formats are not read by the blit.
    const EditableTexture::BlitSource blue{&wrapper, 0.0f, 0.5f, 0.0f, 0.5f};
    t->BlitTinted(blue, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(px[0], 0u);
    // A mip level count above 8 asks for one level.
    t->m_MipLevels = 9;
    t->CheckRequirements();
    EXPECT_EQ(t->m_MipLevels, 1u);
    t->Release();
}

}  // namespace

} // namespace effects_render_test
