// The untextured triangle list and the standard palette on a recording device.

#include "BatchReader.h"
#include "RecordingRenderer.h"

namespace gr_palette_test {

namespace {

// Checks how GrDrawTriangles queues vertices as a screen batch, and how GrGetStandardColour
// follows the intensity last given to SetStandardPalette. That intensity outlasts a single test,
// so TearDown puts it back to 255 before the base fixture's own teardown.
struct GrPaletteTest : RecordingRendererTest {
    void TearDown() override {
        SetStandardPalette(255);
        RecordingRendererTest::TearDown();
    }
};

TEST_F(GrPaletteTest, ATriangleListIsOneUntexturedBatchOfWholeTriangles) {
    std::vector<GrScreenVertex> v(8);
    // x and depth differ per vertex, so q[5] can be traced to index 5: 10 * 5 = 50 and 300 + 5 =
    // 305. The coordinates are non-zero so that a u of 0 proves they were ignored.
    for (size_t i = 0; i < v.size(); ++i) v[i] = {float(10 * i), float(i), uint32_t(300 + i), 0xFF102030u, {7, 9}};
    GrDrawTriangles(v.data(), 8);
    ASSERT_EQ(renderer->screenBatchCount(), 1u);
    const PrimitiveBatch* batch = renderer->screenBatches()[0];
    EXPECT_EQ(batch->primitiveType, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(batch->vertexCount, 6u) << "the two vertices left over are not drawn";
    EXPECT_EQ(batch->stages[0].texture, nullptr);
    const std::vector<QueuedVertex> q = ScreenBatchVertices(renderer, 0);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_FLOAT_EQ(q[5].x, 50.0f);
    EXPECT_FLOAT_EQ(q[5].depth, 305.0f);
    EXPECT_EQ(q[5].colour, 0xFF102030u);
    EXPECT_FLOAT_EQ(q[5].u, 0.0f) << "untextured: the coordinates are not read";
    // Too few vertices for a triangle, a null pointer and a negative count each add no batch.
    GrDrawTriangles(v.data(), 2);
    GrDrawTriangles(nullptr, 6);
    GrDrawTriangles(v.data(), -3);
    EXPECT_EQ(renderer->screenBatchCount(), 1u);
}

TEST_F(GrPaletteTest, TheStandardPaletteScalesItsColoursByTheIntensity) {
    SetStandardPalette(255);
    EXPECT_EQ(GrGetStandardColour(kStdYellow), 0xFFFFFF00u);
    EXPECT_EQ(GrGetStandardColour(kStdWhite), 0xFFFFFFFFu);
    EXPECT_EQ(GrGetStandardColour(kStdBlack), 0xFF000000u);
    EXPECT_EQ(GrGetStandardColour(kStdRed), 0xFFFF0000u);
    SetStandardPalette(128);
    // A channel of 255 at full intensity becomes 128 (0x80); yellow's blue stays 0.
    EXPECT_EQ(GrGetStandardColour(kStdWhite), 0xFF808080u);
    EXPECT_EQ(GrGetStandardColour(kStdYellow), 0xFF808000u);
    SetStandardPalette(0);
    EXPECT_EQ(GrGetStandardColour(kStdWhite), 0xFF000000u) << "alpha stays 255";
    SetStandardPalette(1000);
    EXPECT_EQ(GrGetStandardColour(kStdWhite), 0xFFFFFFFFu) << "clamped to 255";
    // Index 10 and a negative index give opaque black even at full intensity.
    EXPECT_EQ(GrGetStandardColour(10), 0xFF000000u);
    EXPECT_EQ(GrGetStandardColour(-1), 0xFF000000u);
}

}  // namespace

} // namespace gr_palette_test
