// The render passes on the GL-backed device, frames read back: the sky before the
// world, opaque items near to far and translucent ones far to near, world batches on
// either side of the meshes, screen batches through stencil masks 1 and 2, a projector
// laid onto its receivers, and a cube face drawn into and sampled along its axis.

#include "TestWindow.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "SceneDoubles.h"
#include "TestSettings.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace pass_render_test {

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// Clip space = (x, y, z / 100, 1): the square -1..1 fills the screen.
D3DMATRIX Flat() {
    D3DMATRIX m = Identity();
    m.m[2][2] = 0.01f;
    return m;
}

struct L24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class PassRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        opaque.Resolve();
        blended.Resolve();
        projected.Resolve();
    }
    void TearDown() override {
        meshes.clear();
        renderer->setProjectorPass(nullptr, nullptr);
        GrClose();
        EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    }
    void Begin() {
        renderer->beginFrame(7);
        renderer->setViewMatrix(Identity());
        renderer->setWorldMatrix(Identity());
        renderer->setProjectionMatrix(Flat());
    }
    TestImage End() {
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }
    // A quad mesh over x0..x1, y0..y1 (clip space) at depth z.
    TestMesh* Quad(PCMaterial* material, float x0, float y0, float x1, float y1, float z, uint32_t colour,
                   bool translucent = false) {
        auto mesh = std::make_unique<TestMesh>();
        const L24 v[4] = {{x0, y1, z, colour, 0, 0}, {x1, y1, z, colour, 1, 0}, {x0, y0, z, colour, 0, 1},
                          {x1, y0, z, colour, 1, 1}};
        EXPECT_TRUE(mesh->AddGroup(material, v, 4, sizeof(L24), {0, 1, 2, 2, 1, 3}));
        mesh->firstTranslucentGroup = translucent ? 0 : -1;
        meshes.push_back(std::move(mesh));
        return meshes.back().get();
    }
    void Submit(TestMesh* mesh, float farDepth) {
        const float depths[2] = {farDepth, farDepth};
        renderer->submitMesh(mesh, nullptr, nullptr, depths, 0, 0, nullptr, 0, mesh, 0);
    }
    // A world batch over x0..x1, y0..y1 at depth z (drawn by the fixed vertex stage).
    void WorldQuad(uint32_t cls, float x0, float y0, float x1, float y1, float z, uint32_t colour) {
        renderer->beginPrimitive3D(D3DPT_TRIANGLELIST, cls);
        const PoolVertex32 a{x0, y1, z, colour, 0, 0, 0, 0}, b{x1, y1, z, colour, 0, 0, 0, 0};
        const PoolVertex32 c{x0, y0, z, colour, 0, 0, 0, 0}, d{x1, y0, z, colour, 0, 0, 0, 0};
        for (const PoolVertex32& p : {a, b, c, b, d, c}) renderer->addWorldVertex(p);
        renderer->endPrimitive3D();
    }
    // A screen batch over the virtual screen's rectangle.
    void ScreenQuad(float x0, float y0, float x1, float y1, uint32_t colour) {
        ScreenVertex a{x0, y0, 100, colour, 0, 0, 0, 0}, b{x1, y0, 100, colour, 1, 0, 0, 0};
        ScreenVertex c{x0, y1, 100, colour, 0, 1, 0, 0}, d{x1, y1, 100, colour, 1, 1, 0, 0};
        renderer->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
        for (const ScreenVertex& v : {a, b, c, b, d, c}) renderer->addScreenVertex(v);
        renderer->endPrimitive();
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::vector<std::unique_ptr<TestMesh>> meshes;
    // "Simple": colour twice the vertex colour. The blended one draws with alpha blending;
    // the projected one also takes projections of kind 1 (group bit 0x20).
    TestMaterial opaque{VS_SIMPLE, PS_SIMPLE, {}};
    TestMaterial blended{VS_SIMPLE, PS_SIMPLE, {[] {
                                          auto* e = new TestElement(0);
                                          e->blendMode = 2;
                                          return e;
                                      }()}};
    TestMaterial projected{VS_SIMPLE, PS_SIMPLE, {},
                           uint16_t(PCMaterial::FLAG_ENABLED | PCMaterial::FLAG_SHADOW_GROUP)};
};

const uint32_t kRed = 0xFF800000u, kGreen = 0xFF008000u, kBlue = 0xFF000080u;  // doubled by "Simple"

// Sky items draw before the world whatever their depth: at equal depth the world wins.
// Opaque items go near to far: of two at one depth the farther by its key wins.
TEST_F(PassRenderTest, SkyFirstThenOpaqueNearToFar) {
    Begin();
    Submit(Quad(&opaque, -1, 0, 0, 1, 10, kRed), 1);  // world
    renderer->setSkyPass(1);
    Submit(Quad(&opaque, -1, 0, 0, 1, 10, kBlue), 1000);  // sky, behind by its key
    renderer->setSkyPass(0);
    Submit(Quad(&opaque, 0, 0, 1, 1, 10, kBlue), 50);  // queued first, keyed farther: drawn last
    Submit(Quad(&opaque, 0, 0, 1, 1, 10, kGreen), 5);
    TestImage image = End();
    EXPECT_TRUE(RegionIs(image, 4, 4, 316, 236, 0xFFFF0000u, 2));
    EXPECT_TRUE(RegionIs(image, 324, 4, 636, 236, 0xFF0000FFu, 2));
    EXPECT_TRUE(RegionIs(image, 0, 244, 640, 480, 0xFF000000u, 0));
}

// The translucent pass goes far to near: green (near) over red (far), each half opaque.
TEST_F(PassRenderTest, TranslucentFarToNear) {
    Begin();
    Submit(Quad(&blended, -0.5f, -0.5f, 0.5f, 0.5f, 5, 0x80008000u, true), 5);
    Submit(Quad(&blended, -0.5f, -0.5f, 0.5f, 0.5f, 20, 0x80800000u, true), 20);
    TestImage image = End();
    EXPECT_TRUE(RegionIs(image, 164, 124, 476, 356, 0xFF408000u, 3));
    // The check can fail: the other order would show red over green.
    EXPECT_FALSE(RegionIs(image, 164, 124, 476, 356, 0xFF804000u, 3, false));
}

// World batches below class 10 draw before the meshes, the others after: at equal
// depth the later one shows.
TEST_F(PassRenderTest, WorldBatchesOnEitherSideOfTheMeshes) {
    Begin();
    Submit(Quad(&opaque, -1, -1, 0, 1, 10, kRed), 10);
    Submit(Quad(&opaque, 0, -1, 1, 1, 10, kRed), 10);
    WorldQuad(5, -1, -1, 0, 1, 10, 0xFF00FF00u);   // before: hidden by the mesh
    WorldQuad(16, 0, -1, 1, 1, 10, 0xFF00FF00u);   // after: over it
    TestImage image = End();
    EXPECT_TRUE(RegionIs(image, 4, 4, 316, 476, 0xFFFF0000u, 2));
    EXPECT_TRUE(RegionIs(image, 324, 4, 636, 476, 0xFF00FF00u, 2));
}

// An opaque material's world batches (class 22) are drawn after the others, not only
// when nothing of a lower class was queued: left a blended-class quad, right class 22,
// middle class 22 drawn over class 18 at the same depth.
TEST_F(PassRenderTest, ClassTwentyTwoWorldBatchesDrawAfterTheLowerClasses) {
    Begin();
    WorldQuad(22, 0, -1, 1, 1, 10, 0xFF0000FFu);
    WorldQuad(18, -1, -1, 0, 1, 10, 0xFF00FF00u);
    WorldQuad(22, -0.25f, -1, 0.25f, 1, 10, 0xFFFF0000u);
    WorldQuad(18, -0.25f, -1, 0.25f, 1, 10, 0xFF00FF00u);
    TestImage image = End();
    EXPECT_TRUE(RegionIs(image, 4, 4, 236, 476, 0xFF00FF00u, 2));
    EXPECT_TRUE(RegionIs(image, 244, 4, 396, 476, 0xFFFF0000u, 2));
    EXPECT_TRUE(RegionIs(image, 404, 4, 636, 476, 0xFF0000FFu, 2));
}

// Screen batches through two stencil masks: what mask 1 covers shows the first masked
// batch, what mask 2 covers the second, elsewhere neither.
TEST_F(PassRenderTest, StencilMasksOneAndTwo) {
    ASSERT_TRUE(Direct3D::getInstance()->hasStencil());
    Begin();
    renderer->setMaskMode(1);
    ScreenQuad(0, 0, 200, 240, 0xFFFFFFFFu);  // mask 1: left
    renderer->setMaskMode(2);
    ScreenQuad(0, 0, 640, 480, 0xFFFF0000u);
    renderer->setMaskMode(1);
    ScreenQuad(400, 240, 640, 480, 0xFFFFFFFFu);  // mask 2: bottom right
    renderer->setMaskMode(2);
    ScreenQuad(0, 0, 640, 480, 0xFF0000FFu);
    renderer->setMaskMode(0);
    TestImage image = End();
    EXPECT_TRUE(RegionIs(image, 4, 4, 196, 236, 0xFFFF0000u, 2));
    EXPECT_TRUE(RegionIs(image, 404, 244, 636, 476, 0xFF0000FFu, 2));
    EXPECT_TRUE(RegionIs(image, 204, 4, 636, 236, 0xFF000000u, 0));  // the masks drew no colour
    EXPECT_TRUE(RegionIs(image, 4, 244, 396, 476, 0xFF000000u, 0));
}

// A kind-1 projector adds its texture (green with a transparent border texel) onto the
// receiver where it projects, through the projection programs and an "equal" depth
// test against what the mesh pass drew; beyond the projection's right edge the pixels
// are discarded, beyond its left edge they take the transparent border.
TEST_F(PassRenderTest, ProjectorLaysItsTextureOntoItsReceivers) {
    IDirect3DTexture9* green = nullptr;
    ASSERT_EQ(renderer->device()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &green, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    green->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 8; ++x) row[x] = (x == 0 || y == 0 || x == 7 || y == 7) ? 0 : 0xFF00FF00u;
    }
    green->UnlockRect(0);
    TestTexture texture(green);
    texture.AddRef();  // held by the test and the projector
    auto projector = std::make_unique<Projector>();
    projector->kind = Projector::KIND_TEXTURE;
    projector->texture = &texture;
    projector->blendMode = 0;  // additive
    projector->nearClip = 0;
    projector->farClip = 100;
    projector->view = Identity();
    projector->projection = Identity();
    projector->projection.m[0][0] = 2.0f;  // covers x -0.5..0.5 and y -1..1
    const D3DMATRIX bias = {{{-0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}}};
    D3DMATRIX t{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) t.m[i][j] += projector->projection.m[i][k] * bias.m[k][j];
    projector->textureMatrix = t;
    renderer->setProjectorLevel(1);
    struct Context {
        GameRendererImpl* renderer;
        Projector* projector;
    } context{renderer, projector.get()};
    renderer->setProjectorPass(
        [](MeshRenderItem** items, uint32_t count, void* c) {
            auto* ctx = static_cast<Context*>(c);
            ctx->projector->receiverCount = 0;
            for (uint32_t i = 0; i < count; ++i) ctx->projector->receivers[ctx->projector->receiverCount++] = items[i];
            ctx->renderer->renderProjector(ctx->projector, PCMaterial::FLAG_SHADOW_GROUP);
        },
        &context);

    Begin();
    Submit(Quad(&projected, -1, -1, 1, 0, 10, 0xFF404040u), 10);  // receives (bottom half)
    Submit(Quad(&opaque, -1, 0, 1, 1, 10, 0xFF404040u), 10);      // not of the group (top half)
    TestImage image = End();
    renderer->setProjectorPass(nullptr, nullptr);
    // Texel centres 1.5 to 6.5 of 8 across x -0.3125..0.3125 and y 0..-0.625: all green.
    EXPECT_TRUE(RegionIs(image, 224, 244, 416, 384, 0xFF80FF80u, 2));  // grey plus green
    EXPECT_TRUE(RegionIs(image, 4, 244, 150, 476, 0xFF808080u, 2));    // the border
    EXPECT_TRUE(RegionIs(image, 490, 244, 636, 476, 0xFF808080u, 2));  // discarded
    EXPECT_TRUE(RegionIs(image, 164, 4, 476, 236, 0xFF808080u, 2));    // not a receiver
    texture.Release();
}

// A face of the renderer's environment cube, drawn top red and bottom blue, seen along
// its axis through the "Cubic" program: the top is up, for the +z and the +x faces.
TEST_F(PassRenderTest, CubeFacesAreSampledUprightAlongTheirAxes) {
    IDirect3DDevice9* device = renderer->device();
    EnvironmentCubeTarget& cube = renderer->envMap(0);
    ASSERT_TRUE(cube.created());
    struct Screen {
        float x, y, z, rhw;
        uint32_t colour;
    };
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4096, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    auto fill = [vb](const void* data, size_t size) {
        void* p = nullptr;
        vb->Lock(0, UINT(size), &p, 0);
        std::memcpy(p, data, size);
        vb->Unlock();
    };
    renderer->beginRenderTarget();
    float s = float(cube.size());
    for (uint32_t face : {0u, 4u}) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(cube.getFaceSurface(face, 0, &surface), D3D_OK);
        device->SetRenderTarget(0, surface);
        device->SetDepthStencilSurface(cube.getDepthSurface(face));
        surface->Release();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        const Screen quads[12] = {{0, 0, 0.5f, 1, 0xFFFF0000u},     {s, 0, 0.5f, 1, 0xFFFF0000u},
                                  {0, s / 2, 0.5f, 1, 0xFFFF0000u}, {s, 0, 0.5f, 1, 0xFFFF0000u},
                                  {s, s / 2, 0.5f, 1, 0xFFFF0000u}, {0, s / 2, 0.5f, 1, 0xFFFF0000u},
                                  {0, s / 2, 0.5f, 1, 0xFF0000FFu}, {s, s / 2, 0.5f, 1, 0xFF0000FFu},
                                  {0, s, 0.5f, 1, 0xFF0000FFu},     {s, s / 2, 0.5f, 1, 0xFF0000FFu},
                                  {s, s, 0.5f, 1, 0xFF0000FFu},     {0, s, 0.5f, 1, 0xFF0000FFu}};
        fill(quads, sizeof quads);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetVertexDeclaration(nullptr);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->SetStreamSource(0, vb, 0, sizeof(Screen));
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 4), D3D_OK);
    }
    renderer->endRenderTarget();

    // Seen along +z (left half of the screen) and +x (right half), with the view's up
    // towards the screen's top.
    struct Look {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float u, v;
        float dx, dy, dz;
    };
    const Look looks[12] = {
        {0, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, 0.6f, 1},     {320, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, 0.6f, 1},
        {0, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, -0.6f, 1},  {320, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, 0.6f, 1},
        {320, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, -0.6f, 1}, {0, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 0, -0.6f, 1},
        {320, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, 0.6f, 0},   {640, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, 0.6f, 0},
        {320, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, -0.6f, 0}, {640, 0, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, 0.6f, 0},
        {640, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, -0.6f, 0}, {320, 480, 0.5f, 1, 0, 0xFF000000u, 0, 0, 1, -0.6f, 0}};
    const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
                                        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(layout, &declaration), D3D_OK);
    fill(looks, sizeof looks);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vb, 0, sizeof(Look));
    // "Cubic": t0 x diffuse (black here) plus the cube t1 x specular alpha (1).
    device->SetPixelShader(PixelShaderTable[PS_CUBIC].shader->shader());
    device->SetTexture(1, cube.getTexture());
    device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 4), D3D_OK);
    device->SetTexture(1, nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(device, 640, 480, &image));
    declaration->Release();
    vb->Release();
    for (int half : {0, 320}) {
        EXPECT_TRUE(RegionIs(image, half + 4, 4, half + 316, 220, 0xFFFF0000u, 2));
        EXPECT_TRUE(RegionIs(image, half + 4, 260, half + 316, 476, 0xFF0000FFu, 2));
    }
}

}  // namespace

} // namespace pass_render_test
