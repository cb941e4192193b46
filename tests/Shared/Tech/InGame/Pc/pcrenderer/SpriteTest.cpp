// 2D sprites on a recording device: the quads and vertex lists they queue, their
// texture-coordinate scales, rotation, and reading them from picture records.

#include "BatchReader.h"
#include "RecordingRenderer.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "TestSettings.h"
#include "scene/Material.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sprite_test {

namespace {

// Each test parses a sprite from picture bytes made in memory, draws with it and reads back the
// screen batches the draw left in the renderer, so the checks are on queued vertices and states,
// not on pixels. Batches are addressed by the order of the draw calls, so a draw added in the
// middle of a test shifts the later indices. TearDown empties the queues and resets the texture
// wrap and the 2D blend mode before the base fixture's teardown, so that these do not carry over
// into the next test.
struct SpriteTest : RecordingRendererTest {
    void TearDown() override {
        renderer->resetQueues(true);
        renderer->m_TextureWrap = 0;
        renderer->setBlendMode2D(-1);
        RecordingRendererTest::TearDown();
    }
    // The texels are one opaque grey, since the tests look at geometry and states only. The caller
    // owns the sprite; a refused record gives null, so the tests assert on the result before using
    // it.
    static std::unique_ptr<Sprite2D> Read(uint32_t w, uint32_t h) {
        std::vector<uint8_t> bytes = PictureBytes(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFF808080u));
        return std::unique_ptr<Sprite2D>(Sprite2D::Read(bytes.data(), bytes.size(), "IMAGE"));
    }
};

// A 64 x 32 image drawn at (10, 20) covers x 10-74 and y 20-52 with the whole texture.
TEST_F(SpriteTest, DrawAtCoversTheImagesOwnSizeInWhite) {
    std::unique_ptr<Sprite2D> sprite = Read(64, 32);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->GetName(), "IMAGE");
    int32_t w = 0, h = 0;
    sprite->GetSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    sprite->DrawAt(10, 20, 300);
    ASSERT_EQ(renderer->screenBatchCount(), 1u);
    const PrimitiveBatch* batch = renderer->screenBatches()[0];
    EXPECT_EQ(batch->primitiveType, uint32_t(D3DPT_TRIANGLEFAN));
    EXPECT_EQ(batch->batchClass, kScreenBatchClassBlended);
    EXPECT_EQ(batch->blendMode, 2);
    EXPECT_EQ(batch->stages[0].texture, sprite->GetMaterial());
    std::vector<QueuedVertex> v = BatchVertices(renderer, batch);
    ASSERT_EQ(v.size(), 4u);
    // Rows are x, y, u, v in fan order: top left, top right, bottom right, bottom left. The
    // coordinates reach 1 because 64 and 32 are powers of two and the picture fills its texture.
    const float expected[4][4] = {{10, 20, 0, 0}, {74, 20, 1, 0}, {74, 52, 1, 1}, {10, 52, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].v, expected[i][3]) << i;
        EXPECT_EQ(v[size_t(i)].colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(v[size_t(i)].depth, 300.0f);
    }
}

// Coordinates 0 to 1 span the picture, not the larger texture around it.
TEST_F(SpriteTest, TextureCoordinatesAreScaledToThePicture) {
    std::unique_ptr<Sprite2D> sprite = Read(100, 60);
    ASSERT_NE(sprite, nullptr);
    // The texture around the picture has power-of-two sides: 100 lies in 128 and 60 in 64, giving
    // scales of 0.78125 and 0.9375.
    EXPECT_FLOAT_EQ(sprite->ScaleU(), 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(sprite->ScaleV(), 60.0f / 64.0f);
    // The coordinates are passed as left u, right u, top v, bottom v, not as two corners. After
    // scaling, u runs from 0.390625 to 0.78125 and v ends at 0.46875.
    sprite->DrawStretched(0, 0, 5, 200, 120, 0.5f, 1.0f, 0.0f, 0.5f, 0x80FF0000u);
    std::vector<QueuedVertex> v = ScreenBatchVertices(renderer, 0);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f * 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(v[2].u, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f * 60.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[2].x, 200.0f);
    EXPECT_FLOAT_EQ(v[2].y, 120.0f);
    EXPECT_EQ(v[0].colour, 0x80FF0000u);
    sprite->DrawStretchedWhite(0, 0, 5, 10, 10, 0, 1, 0, 1);
    EXPECT_EQ(ScreenBatchVertices(renderer, 1)[0].colour, 0xFFFFFFFFu);
    sprite->DrawColoured(3, 4, 5, 0xFF00FF00u);
    // DrawColoured takes no size and uses the picture's own 100 x 60, so the far corner is (3 +
    // 100, 4 + 60).
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 2)[2].x, 103.0f);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 2)[2].y, 64.0f);
}

// With y growing downwards, 90 degrees turns the image a quarter clockwise: its top-left
// corner goes to the top right.
TEST_F(SpriteTest, RotationTurnsClockwiseAboutThePosition) {
    std::unique_ptr<Sprite2D> sprite = Read(64, 32);
    ASSERT_NE(sprite, nullptr);
    // The position is the centre of the image. With y downwards a clockwise quarter turn takes an
    // offset (x, y) to (-y, x): the corner (-32, -16) becomes (16, -32) and lands on (116, 68).
    sprite->DrawRotatedNatural(100, 100, 7, 90.0f, 0xFFFFFFFFu);
    std::vector<QueuedVertex> v = ScreenBatchVertices(renderer, 0);
    ASSERT_EQ(v.size(), 4u);
    // Corners (-32, -16), (32, -16), (32, 16), (-32, 16) with (u, v) (0, 0), (1, 0), (1, 1), (0, 1).
    const float expected[4][4] = {{116, 68, 0, 0}, {116, 132, 1, 0}, {84, 132, 1, 1}, {84, 68, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        // Positions get a tolerance because the sine and cosine of 90 degrees are not exact in
        // floating point; the texture coordinates are not rotated.
        EXPECT_NEAR(v[size_t(i)].x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(v[size_t(i)].y, expected[i][1], 1e-3f) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].v, expected[i][3]) << i;
    }
    // Odd sizes use whole halves.
    sprite->DrawRotated(0, 0, 7, 5, 3, 0.0f, 0xFFFFFFFFu);
    // Integer division drops the remainder: 5 / 2 is 2 and 3 / 2 is 1, so the corner is (-2, -1)
    // and not (-2.5, -1.5).
    v = ScreenBatchVertices(renderer, 1);
    EXPECT_NEAR(v[0].x, -2.0f, 1e-3f);
    EXPECT_NEAR(v[0].y, -1.0f, 1e-3f);
}

TEST_F(SpriteTest, VertexListsQueueTrianglesAndWholeQuads) {
    std::unique_ptr<Sprite2D> sprite = Read(64, 64);
    ASSERT_NE(sprite, nullptr);
    std::vector<SpriteVertex> quads(6);
    // x holds the index, so a queued vertex shows which input it came from; the packed list below
    // does the same with y.
    for (size_t i = 0; i < quads.size(); ++i) quads[i] = {int32_t(i), 2, 9, 0xFF0000FFu, 0.25f, 0.5f, {}};
    sprite->DrawQuads(quads.data(), 6);
    ASSERT_EQ(renderer->screenBatchCount(), 1u);  // a list of 6 draws one quad
    EXPECT_EQ(renderer->screenBatches()[0]->primitiveType, uint32_t(D3DPT_TRIANGLEFAN));
    std::vector<SpriteVertexPacked> packed(6);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = {10, int32_t(i), 9, 0xFF0000FFu, 1.0f, 0.0f};
    sprite->DrawTrianglesPacked(packed.data(), 6);
    // Four vertices make exactly one more quad, and the empty triangle list after it queues
    // nothing, which leaves three batches in all.
    sprite->DrawQuadsPacked(packed.data(), 8 - 4);
    sprite->DrawTriangles(quads.data(), 0);
    ASSERT_EQ(renderer->screenBatchCount(), 3u);
    EXPECT_EQ(renderer->screenBatches()[1]->primitiveType, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(renderer->screenBatches()[1]->primitiveCount, 2u);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 1)[5].y, 5.0f);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 0)[3].x, 3.0f);
    EXPECT_FLOAT_EQ(ScreenBatchVertices(renderer, 0)[3].u, 0.25f);
}

TEST_F(SpriteTest, TheBlendFlagWrapsTheTextureAndMaterialsAreCounted) {
    std::unique_ptr<Sprite2D> sprite = Read(16, 16);
    ASSERT_NE(sprite, nullptr);
    sprite->SetBlend(1);
    sprite->DrawAt(0, 0, 1);
    EXPECT_EQ(renderer->screenBatches()[0]->wrap, 1);
    EXPECT_EQ(renderer->screenBatches()[0]->stages[0].addressU, uint32_t(D3DTADDRESS_WRAP));
    sprite->SetBlend(0);
    sprite->DrawAt(0, 0, 1);
    EXPECT_EQ(renderer->screenBatches()[1]->stages[0].addressU, uint32_t(D3DTADDRESS_CLAMP));

    Material* material = sprite->GetMaterial();
    // Neither the two queued draws nor GetMaterial add a reference, so the pointer is borrowed
    // from the sprite.
    EXPECT_EQ(material->m_RefCount, 1);
    {
        // The constructor takes a reference of its own and the end of the block gives it back; the
        // width comes from the material.
        Sprite2D other(material, "OTHER");
        EXPECT_EQ(material->m_RefCount, 2);
        EXPECT_EQ(other.GetWidth(), 16);
    }
    EXPECT_EQ(material->m_RefCount, 1);

    // A damaged picture gives no sprite.
    std::vector<uint8_t> bytes = PictureBytes(16, 16, {});
    // One missing byte is enough for the record to be refused, and the log line carries the name
    // passed to Read.
    bytes.resize(bytes.size() - 1);
    LogCapture log;
    EXPECT_EQ(Sprite2D::Read(bytes.data(), bytes.size(), "BROKEN"), nullptr);
    EXPECT_TRUE(log.contains("image \"BROKEN\""));
}

}  // namespace

} // namespace sprite_test
