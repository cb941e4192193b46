// The 2D canvas on the GL-backed device: pixel writes and reads at and past the edges,
// fills and tinted blends in memory, and the canvas drawn on the virtual screen (at its
// size and turned) and handed to a material whose mesh shows it.

#include "TestWindow.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Canvas2D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/EditableTexture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "SceneDoubles.h"
#include "TestSettings.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <memory>

namespace canvas_render_test {

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// Clip space = (x, y, z / 100, 1).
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

// A texture layer whose stage record (what a canvas replaces) is what it draws.
class StageElement : public TestElement {
public:
    StageElement() : TestElement(0) {}
    ~StageElement() override {
        if (stage.texture) stage.texture->Release();
    }
    MaterialStage* GetStage() override { return &stage; }
    TextureObject* GetTexture() const override { return stage.texture; }
    MaterialStage stage;
};

// A material with one texture layer, as an archive material has.
class StageMaterial : public TestMaterial {
public:
    StageMaterial() : TestMaterial(VS_SIMPLE, PS_SIMPLE, {new StageElement}) {}
    MaterialStage& stage() { return static_cast<StageElement*>(owned[0].get())->stage; }
};

class CanvasRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        canvas = GrCreateCanvas();
        ASSERT_NE(canvas, nullptr);
    }
    void TearDown() override {
        GrDeleteCanvas(&canvas);
        meshes.clear();
        GrClose();
    }
    // Settles the pending upload, so that the dirty byte shows what comes next.
    void Upload() { canvas->GetTexture()->GetTexture(); }
    bool Dirty() const { return canvas->GetTexture()->Dirty(); }
    uint32_t At(int x, int y) { return canvas->GetPixels()[y * int(canvas->GetWidth()) + x]; }

    // Red top left, green top right, blue bottom left, white bottom right.
    void PaintQuadrants(Canvas2D* c) {
        const int32_t w = int32_t(c->GetWidth()), h = int32_t(c->GetHeight());
        Rect r;
        c->Fill(&r.Set(0, 0, w / 2, h / 2), 255, 0, 0, 255);
        c->Fill(&r.Set(w / 2, 0, w - w / 2, h / 2), 0, 255, 0, 255);
        c->Fill(&r.Set(0, h / 2, w / 2, h - h / 2), 0, 0, 255, 255);
        c->Fill(&r.Set(w / 2, h / 2, w - w / 2, h - h / 2), 255, 255, 255, 255);
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    Canvas2D* canvas = nullptr;
    std::vector<std::unique_ptr<TestMesh>> meshes;
};

} // namespace

TEST_F(CanvasRenderTest, PixelWritesReadsFillsAndBlendsStayInside) {
    ASSERT_EQ(canvas->GetWidth(), 256u);
    ASSERT_EQ(canvas->GetHeight(), 128u);
    EXPECT_EQ(canvas->GetByteSize(), 256u * 128u * 4u);
    EXPECT_STREQ(canvas->GetTexture()->m_Name, "EDITABLE");
    Upload();
    ASSERT_FALSE(Dirty());

    // Past the edges nothing is written and the dirty byte stays clear.
    for (auto [x, y] : {std::pair{256, 0}, {0, 128}, {-1, 5}, {5, -1}}) {
        canvas->SetPixel(x, y, 1, 2, 3, 4);
        EXPECT_FALSE(Dirty()) << x << "," << y;
    }
    for (uint32_t i = 0; i < 256u * 128u; ++i) ASSERT_EQ(canvas->GetPixels()[i], 0u);

    // Each channel is taken as its low byte; a read reports alpha 255.
    canvas->SetPixel(3, 4, 0x112, 0x34, 0x56, 10);
    EXPECT_TRUE(Dirty());
    EXPECT_EQ(At(3, 4), 0x0A123456u);
    uint32_t r = 9, g = 9, b = 9, a = 9;
    canvas->GetPixel(3, 4, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<uint32_t>{r, g, b, a}), (std::vector<uint32_t>{0x12, 0x34, 0x56, 255}));
    canvas->GetPixel(256, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<uint32_t>{r, g, b, a}), (std::vector<uint32_t>{0, 0, 0, 0}));
    canvas->GetPixel(0, -1, &r, &g, &b, &a);
    EXPECT_EQ(a, 0u);

    // A rectangle partly outside fills only its inside part.
    Upload();
    Rect rect;
    canvas->Fill(&rect.Set(250, 120, 20, 20), 1, 2, 3, 4);
    EXPECT_TRUE(Dirty());
    int filled = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) filled += At(x, y) == 0x04010203u;
    EXPECT_EQ(filled, 6 * 8);
    EXPECT_EQ(At(250, 120), 0x04010203u);
    EXPECT_EQ(At(255, 127), 0x04010203u);
    EXPECT_EQ(At(249, 120), 0u);
    canvas->Fill(&rect.Set(-10, -10, 5, 5), 9, 9, 9, 9);  // wholly outside
    EXPECT_EQ(At(0, 0), 0u);

    // Blends: each channel times the colour's / 255, rounded; alpha 0 writes nothing.
    Canvas2D* source = GrCreateCanvas();
    ASSERT_NE(source, nullptr);
    source->SetPixel(10, 10, 3, 100, 255, 255);
    source->SetPixel(11, 10, 200, 200, 200, 0);  // transparent: skipped
    canvas->SetPixel(11, 10, 7, 7, 7, 7);
    Upload();
    canvas->BlendFromRGBA(source, nullptr, 255, 255, 255, 0);
    EXPECT_FALSE(Dirty());
    EXPECT_EQ(At(10, 10), 0u);
    canvas->BlendFromRGBA(source, &rect.Set(8, 8, 8, 8), 128, 128, 128, 255);
    EXPECT_TRUE(Dirty());
    // 3 x 128 / 255 = 1.51 -> 2; 100 x 128 / 255 = 50.2 -> 50; 255 -> 128; alpha 255.
    EXPECT_EQ(At(10, 10), 0xFF023280u);
    EXPECT_EQ(At(11, 10), 0x07070707u);
    EXPECT_EQ(At(3, 4), 0x0A123456u);  // outside the rectangle

    // A copy from an image's texture lands at the same coordinates, inside the rectangle.
    source->Fill(nullptr, 9, 8, 7, 255);
    source->GetTexture()->GetTexture();  // uploaded, so that the copy reads it
    ImageEntry entry;
    entry.texture = source->GetTexture();
    Upload();
    canvas->CopyFromTextureRGBA(&entry, &rect.Set(20, 30, 4, 2), 1, 2, 3, 4);
    EXPECT_TRUE(Dirty());
    EXPECT_EQ(At(20, 30), 0xFF090807u);
    EXPECT_EQ(At(23, 31), 0xFF090807u);
    EXPECT_EQ(At(24, 30), 0u);
    EXPECT_EQ(At(20, 32), 0u);
    canvas->CopyFromTexture(nullptr, nullptr);  // no image: nothing happens
    GrDeleteCanvas(&source);
    EXPECT_EQ(source, nullptr);
    GrDeleteCanvas(&source);  // a cleared pointer is left alone
}

TEST_F(CanvasRenderTest, DrawnAtItsSizeTurnedAndThroughAMaterial) {
    PaintQuadrants(canvas);

    // The material's first stage takes the canvas's texture: one more reference, and
    // the texture it had is let go.
    StageMaterial material;
    material.Resolve();
    EditableTexture* previous = EditableTexture::Create();
    ASSERT_NE(previous, nullptr);
    previous->AddRef();
    material.stage().texture = previous;
    EditableTexture* texture = canvas->GetTexture();
    ASSERT_EQ(texture->m_RefCount, 1);
    canvas->ApplyToMaterial(&material);
    EXPECT_EQ(material.stage().texture, texture);
    EXPECT_EQ(texture->m_RefCount, 2);
    EXPECT_EQ(previous->m_RefCount, 1);
    previous->Release();
    // A material without texture stages is left alone.
    TestMaterial bare(VS_SIMPLE, PS_SIMPLE, {});
    EXPECT_EQ(bare.GetFirstStage(), nullptr);
    canvas->ApplyToMaterial(&bare);
    EXPECT_EQ(texture->m_RefCount, 2);

    renderer->beginFrame(7);
    renderer->setViewMatrix(Identity());
    renderer->setWorldMatrix(Identity());
    renderer->setProjectionMatrix(Flat());
    // A quad over the bottom-left of the screen (clip -1..-0.2) drawn with the material;
    // "Simple" doubles the vertex colour, so mid grey shows the texture as it is.
    auto mesh = std::make_unique<TestMesh>();
    const float x0 = -1.0f, y0 = -1.0f, x1 = -0.2f, y1 = -0.2f, z = 50.0f;
    const uint32_t grey = 0xFF808080u;
    const L24 v[4] = {{x0, y1, z, grey, 0, 0}, {x1, y1, z, grey, 1, 0}, {x0, y0, z, grey, 0, 1}, {x1, y0, z, grey, 1, 1}};
    ASSERT_TRUE(mesh->AddGroup(&material, v, 4, sizeof(L24), {0, 1, 2, 2, 1, 3}));
    mesh->firstTranslucentGroup = -1;
    const float depths[2] = {0.5f, 0.5f};
    renderer->submitMesh(mesh.get(), nullptr, nullptr, depths, 0, 0, nullptr, 0, mesh.get(), 0);
    meshes.push_back(std::move(mesh));
    GrSetViewport(0, 0, 640, 480, 0, 1);
    canvas->DrawAtWhite(20, 20, 100);
    canvas->DrawRotated(400, 300, 100, 90.0f);
    ASSERT_GE(renderer->renderFrame(true), 0);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));

    // At its own size at (20, 20): 256 x 128.
    EXPECT_TRUE(RegionIs(image, 24, 24, 144, 80, kRed, 4));
    EXPECT_TRUE(RegionIs(image, 152, 24, 272, 80, kGreen, 4));
    EXPECT_TRUE(RegionIs(image, 24, 88, 144, 144, kBlue, 4));
    EXPECT_TRUE(RegionIs(image, 152, 88, 272, 144, kWhite, 4));
    EXPECT_TRUE(RegionIs(image, 280, 20, 330, 148, kBlack, 0));
    // Turned 90 degrees clockwise about (400, 300): 128 wide, 256 high, the top-left
    // quadrant now at the top right.
    EXPECT_TRUE(RegionIs(image, 404, 176, 460, 296, kRed, 4));
    EXPECT_TRUE(RegionIs(image, 404, 304, 460, 424, kGreen, 4));
    EXPECT_TRUE(RegionIs(image, 340, 176, 396, 296, kBlue, 4));
    EXPECT_TRUE(RegionIs(image, 340, 304, 396, 424, kWhite, 4));
    EXPECT_TRUE(RegionIs(image, 470, 176, 520, 424, kBlack, 0));
    // Through the material: screen x 0..256, y 288..480, the texture upright.
    EXPECT_TRUE(RegionIs(image, 8, 296, 120, 376, kRed, 8));
    EXPECT_TRUE(RegionIs(image, 136, 296, 248, 376, kGreen, 8));
    EXPECT_TRUE(RegionIs(image, 8, 392, 120, 472, kBlue, 8));
    EXPECT_TRUE(RegionIs(image, 136, 392, 248, 472, kWhite, 8));

    // The canvas goes, the material keeps the texture alive.
    GrDeleteCanvas(&canvas);
    EXPECT_EQ(texture->m_RefCount, 1);
    EXPECT_EQ(material.stage().texture, texture);
}

} // namespace canvas_render_test
