// The shape-file writer: its bytes for a small source against bytes written by hand,
// and its refusals.

#include "ShapeWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace shape_writer_test {

namespace {

// Builds the expected bytes of a shape file by hand and holds them against what ParseSource and
// Build make of short sources. Words are appended low byte first, and a float goes through the
// same path as its bit pattern, so the order of the calls is the order of the fields. Larger
// output is checked by picking single fields out at their offsets.
struct Hand {
    std::vector<uint8_t> b;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(v);
    }
    void Floats(std::initializer_list<float> fs) {
        for (float f : fs) F32(f);
    }
};

TEST(ShapeWriter, ABoxAndASphereAreWrittenFieldByField) {
    std::vector<shapewriter::Shape> shapes;
    std::string error;
    ASSERT_TRUE(shapewriter::ParseSource("# crate\nbox 2 1 4 at 0 0.5 3\n\nsphere 0.25 at 1 2 3 # top\n", &shapes,
                                         &error))
        << error;
    Hand h;
    h.U32(30), h.U32(0), h.U32(4), h.U32(0), h.U32(2);
    h.U32(35), h.U32(0), h.U32(76), h.U32(0);
    // Nineteen floats make the 76 bytes given above: four rows of four, the last holding the
    // position 0 0.5 3, then the three sizes.
    h.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 3, 1, 2, 1, 4});
    h.U32(36), h.U32(0), h.U32(68), h.U32(0);
    h.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1, 0.25f});
    EXPECT_EQ(shapewriter::Build(shapes), h.b);
}

TEST(ShapeWriter, ABoxMeshCarriesItsCornersAndATurnRotatesTheAxisRows) {
    std::vector<shapewriter::Shape> shapes;
    std::string error;
    ASSERT_TRUE(shapewriter::ParseSource("boxmesh 2 2 2 turn 0 90 0", &shapes, &error)) << error;
    const std::vector<uint8_t> bytes = shapewriter::Build(shapes);
    // Checked first, because the copies below read at fixed offsets. The 96 bytes are 8 corners of
    // three floats, and 80 + 96 is the 176 expected as the record's size.
    ASSERT_EQ(bytes.size(), 20u + 16u + 80u + 96u);
    uint32_t count, size;
    memcpy(&count, &bytes[20 + 16 + 76], 4);
    memcpy(&size, &bytes[20 + 8], 4);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(size, 176u);
    float x2; // the x axis row's z: -sin(90 degrees)
    memcpy(&x2, &bytes[20 + 16 + 8], 4);
    EXPECT_NEAR(x2, -1.0f, 1e-6f);
}

TEST(ShapeWriter, BadSourcesAreRefusedWithTheirLine) {
    const struct {
        const char* source;
        const char* reason;
    } kCases[] = {
        {"", "no shapes"},
        {"cylinder 1 2", "line 1: unknown shape cylinder"},
        {"box 1 2", "line 1: expected SX SY SZ"},
        {"sphere 1\nbox 1 1 1 at 1 2", "line 2: expected three numbers after at"},
        {"sphere 1 turn 0 0 90", "line 1: unexpected turn"},
        {"boxmesh 1 1 1\nbox 1 1 1", "line 2: a box mesh ends the file"},
    };
    for (const auto& c : kCases) {
        std::vector<shapewriter::Shape> shapes;
        std::string error;
        EXPECT_FALSE(shapewriter::ParseSource(c.source, &shapes, &error)) << c.source;
        // The whole message is compared, so the line number must be exact; an empty source has no
        // line to name.
        EXPECT_EQ(error, c.reason) << c.source;
    }
}

} // namespace

} // namespace shape_writer_test
