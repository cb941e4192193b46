// The solid model lines of the archive manifest: the vertex, index and mesh records a
// small model becomes, read back field by field (every face turned outward, the
// normals and colours, one group per material), the box a mesh instance of a model
// takes, meshes named by mesh=NAME, and the lines refused.

#include "ArchiveWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
float F32(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t v = U32(b, at);
    float f;
    memcpy(&f, &v, 4);
    return f;
}

using P = std::array<float, 3>;

// A vertex of the lit layout: position, normal, colour, texture coordinates.
struct Vertex {
    P position, normal;
    uint32_t colour;
};

struct Buffers {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

const arcwriter::Entry* Find(const std::vector<arcwriter::Entry>& entries, const std::string& name) {
    for (const arcwriter::Entry& e : entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// The index (type 15) and vertex (type 16) records of that name, decoded by hand.
Buffers Read(const std::vector<arcwriter::Entry>& entries, const std::string& index, const std::string& vertex) {
    Buffers b;
    const arcwriter::Entry* i = Find(entries, index);
    const arcwriter::Entry* v = Find(entries, vertex);
    EXPECT_TRUE(i != nullptr && i->type == 15) << index;
    EXPECT_TRUE(v != nullptr && v->type == 16) << vertex;
    if (i == nullptr || v == nullptr) return b;
    for (uint32_t k = 0; k < U32(i->record, 0); ++k) {
        b.indices.push_back(static_cast<uint16_t>(i->record[4 + 2 * k] | (i->record[5 + 2 * k] << 8)));
    }
    EXPECT_EQ(U32(v->record, 4), 36u) << "the lit layout";
    for (uint32_t k = 0; k < U32(v->record, 0); ++k) {
        const size_t at = 12 + 36 * static_cast<size_t>(k);
        Vertex x{};
        for (int a = 0; a < 3; ++a) {
            x.position[a] = F32(v->record, at + 4 * a);
            x.normal[a] = F32(v->record, at + 12 + 4 * a);
        }
        x.colour = U32(v->record, at + 24);
        b.vertices.push_back(x);
    }
    return b;
}

P Sub(const P& a, const P& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P Cross(const P& a, const P& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
float Dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Every triangle turns its front ((b - a) x (c - a), the side the renderer draws) away
// from the point, and every normal points away from it.
void ExpectFacingAwayFrom(const Buffers& b, const P& inside) {
    ASSERT_EQ(b.indices.size() % 3, 0u);
    for (size_t t = 0; t < b.indices.size(); t += 3) {
        const P& p0 = b.vertices.at(b.indices[t]).position;
        const P& p1 = b.vertices.at(b.indices[t + 1]).position;
        const P& p2 = b.vertices.at(b.indices[t + 2]).position;
        const P centroid{(p0[0] + p1[0] + p2[0]) / 3, (p0[1] + p1[1] + p2[1]) / 3, (p0[2] + p1[2] + p2[2]) / 3};
        const P front = Cross(Sub(p1, p0), Sub(p2, p0));
        if (Dot(front, front) < 1e-12f) continue;  // a corner closed to a point
        EXPECT_GT(Dot(front, Sub(centroid, inside)), 0.0f) << "triangle " << t / 3;
    }
    for (const Vertex& v : b.vertices) {
        EXPECT_NEAR(Dot(v.normal, v.normal), 1.0f, 1e-4f);
        EXPECT_GT(Dot(v.normal, Sub(v.position, inside)), 0.0f);
    }
}

bool Parse(const std::string& manifest, std::vector<arcwriter::Entry>* entries, std::string* error) {
    return arcwriter::ParseManifest(manifest, ".", entries, error);
}

const char* const kMaterials = "solid WHITE 2 2 FFFFFFFF\n"
                               "material PAINT vs=1 ps=1\nlayer 0 image=WHITE\n"
                               "material GLASS vs=1 ps=1\nlayer 0 image=WHITE\n";

TEST(ModelLines, ACuboidIsSixOutwardFacesAndItsInstanceTakesItsBox) {
    std::vector<arcwriter::Entry> entries;
    std::string error;
    // A box 2 wide, 1 tall and 4 long whose top is drawn in: 0.5 at the back (low z),
    // 1 at the front; an empty mesh before it makes it mesh ordinal 1.
    ASSERT_TRUE(Parse(std::string(kMaterials) + "entry 9 EMPTY -\n"
                                                "model CAR\n"
                                                "cuboid PAINT -1,0,-2,1,1,2 0xFF808080 top=0,0,0.5,1\n"
                                                "endmodel\n"
                                                "meshinst BODY - mesh=CAR\n",
                      &entries, &error))
        << error;
    const Buffers b = Read(entries, "CAR_I0", "CAR_V0");
    EXPECT_EQ(b.vertices.size(), 24u) << "four corners a face, each face its own normal";
    EXPECT_EQ(b.indices.size(), 36u);
    ExpectFacingAwayFrom(b, {0.0f, 0.5f, 0.0f});
    int top = 0;
    for (const Vertex& v : b.vertices) {
        EXPECT_EQ(v.colour, 0xFF808080u);
        if (v.position[1] == 1.0f) {
            ++top;
            EXPECT_GE(v.position[2], -1.5f);
            EXPECT_LE(v.position[2], 1.0f);
        }
    }
    EXPECT_EQ(top, 12) << "the top's corners on the top face and the four sides";
    // The mesh: one group of the material, its buffers, 24 vertices and one list.
    const arcwriter::Entry* mesh = Find(entries, "CAR");
    ASSERT_TRUE(mesh != nullptr && mesh->type == 9);
    EXPECT_EQ(U32(mesh->record, 0), 1u) << "receives projections (shadows)";
    EXPECT_EQ(U32(mesh->record, 48), 1u) << "one group";
    EXPECT_EQ(U32(mesh->record, 52 + 16), 24u);
    EXPECT_EQ(U32(mesh->record, 52 + 28), 1u) << "one primitive record";
    EXPECT_EQ(U32(mesh->record, 84), 0u) << "a list";
    EXPECT_EQ(U32(mesh->record, 92), 36u);
    // The instance: mesh ordinal 1 at +176, and the model's bounds as its box.
    const arcwriter::Entry* body = Find(entries, "BODY");
    ASSERT_TRUE(body != nullptr && body->type == 29);
    EXPECT_EQ(U32(body->record, 176), 1u);
    EXPECT_FLOAT_EQ(F32(body->record, 180), -1.0f);
    EXPECT_FLOAT_EQ(F32(body->record, 184), 0.0f);
    EXPECT_FLOAT_EQ(F32(body->record, 188), -2.0f);
    // The eighth corner: the high one.
    EXPECT_FLOAT_EQ(F32(body->record, 180 + 84), 1.0f);
    EXPECT_FLOAT_EQ(F32(body->record, 184 + 84), 1.0f);
    EXPECT_FLOAT_EQ(F32(body->record, 188 + 84), 2.0f);
}

TEST(ModelLines, CylindersPanelsAndMaterialsMakeTheirGroups) {
    std::vector<arcwriter::Entry> entries;
    std::string error;
    // A wheel: 12 sides across x, 0.4 wide, radius 0.5, grey ends; a cone along y; a
    // window drawn from both sides in a second material; a skipped face.
    ASSERT_TRUE(Parse(std::string(kMaterials) + "model WHEEL\n"
                                                "cylinder PAINT x 2,0.5,1 0.5 0.4 12 0xFF202020 ends=0xFF909090\n"
                                                "panel GLASS -1,1,0,1,1,0,1,2,0,-1,2,0 0xFF000080 both\n"
                                                "cylinder PAINT y 0,5,0 1 2 8 0xFF404040 radius2=0 open\n"
                                                "cuboid GLASS 4,0,0,5,1,1 0xFF101010 skip=tbZ\n"
                                                "endmodel\n",
                      &entries, &error))
        << error;
    const Buffers paint = Read(entries, "WHEEL_I0", "WHEEL_V0");
    const Buffers glass = Read(entries, "WHEEL_I1", "WHEEL_V1");
    // The wheel: two rings of 13 (the seam twice), two ends of a hub and 12 rim pairs;
    // the cone: two rings of 9 and no ends.
    ASSERT_EQ(paint.vertices.size(), 2u * 13 + 2 * (1 + 24) + 2 * 9);
    EXPECT_EQ(paint.indices.size(), 12u * 6 + 2 * 12 * 3 + 8 * 6);
    Buffers wheel;
    wheel.vertices.assign(paint.vertices.begin(), paint.vertices.begin() + 76);
    wheel.indices.assign(paint.indices.begin(), paint.indices.begin() + 144);
    ExpectFacingAwayFrom(wheel, {2.0f, 0.5f, 1.0f});
    for (size_t k = 0; k < 26; ++k) {
        const Vertex& v = wheel.vertices[k];
        EXPECT_NEAR(std::hypot(v.position[1] - 0.5f, v.position[2] - 1.0f), 0.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.position[0] - 2.0f), 0.2f, 1e-5f);
        EXPECT_NEAR(v.normal[0], 0.0f, 1e-5f) << "the side's normals square to the axis";
        EXPECT_EQ(v.colour, 0xFF202020u);
    }
    for (size_t k = 26; k < 76; ++k) EXPECT_EQ(wheel.vertices[k].colour, 0xFF909090u);
    // The cone's normals lean up as its sides close in to its tip at y 6.
    for (size_t k = 76; k < 94; ++k) EXPECT_GT(paint.vertices[k].normal[1], 0.4f);
    // The window: the same quad twice, facing -z and +z; the box's three faces.
    ASSERT_EQ(glass.vertices.size(), 8u + 12u);
    EXPECT_EQ(glass.indices.size(), 12u + 18u);
    EXPECT_FLOAT_EQ(glass.vertices[0].normal[2], 1.0f);
    EXPECT_FLOAT_EQ(glass.vertices[4].normal[2], -1.0f);
    // Two groups, their materials in the order first named.
    const arcwriter::Entry* mesh = Find(entries, "WHEEL");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(U32(mesh->record, 48), 2u);
    const uint32_t paintGroup = 52, glassGroup = 52 + 32 + 20;
    EXPECT_EQ(U32(mesh->record, paintGroup), 0u) << "material PAINT";
    EXPECT_EQ(U32(mesh->record, glassGroup), 1u) << "material GLASS";
}

TEST(ModelLines, BadLinesAreRefusedWithTheirReason) {
    const struct {
        const char* lines;
        const char* reason;
    } cases[] = {
        {"cuboid PAINT 0,0,0,1,1,1 0xFF000000\n", "outside a model"},
        {"model A\ncuboid PAINT 0,0,0,1,1,1 0xFF000000\n", "no endmodel"},
        {"model A\nendmodel\n", "without parts"},
        {"model A\nmodel B\n", "inside a model"},
        {"endmodel\n", "without a model"},
        {"model A\ncuboid PAINT 1,0,0,0,1,1 0xFF000000\nendmodel\n", "low one"},
        {"model A\ncuboid PAINT 0,0,0,1,1 0xFF000000\nendmodel\n", "expected MATERIAL"},
        {"model A\ncuboid PAINT 0,0,0,1,1,1 red\nendmodel\n", "expected MATERIAL"},
        {"model A\ncuboid PAINT 0,0,0,1,1,1 0xFF000000 lid=1\nendmodel\n", "unknown option"},
        {"model A\ncylinder PAINT w 0,0,0 1 1 8 0xFF000000\nendmodel\n", "x|y|z"},
        {"model A\ncylinder PAINT x 0,0,0 1 1 65 0xFF000000\nendmodel\n", "SIDES"},
        {"model A\ncylinder PAINT x 0,0,0 0 1 8 0xFF000000\nendmodel\n", "RADIUS"},
        {"model A\npanel PAINT 0,0,0,1,0,0,2,0,0,0,1,0 0xFF000000\nendmodel\n", "on a line"},
        {"model A\ncuboid PAINT 0,0,0,1,1,1 0xFF000000\nnode X -\nendmodel\n", "before its endmodel"},
        {"meshinst X - mesh=NOSUCH\n", "no mesh \"NOSUCH\""},
        {"model A\ncuboid NOSUCH 0,0,0,1,1,1 0xFF000000\nendmodel\n", "must be earlier"},
    };
    for (const auto& c : cases) {
        std::vector<arcwriter::Entry> entries;
        std::string error;
        EXPECT_FALSE(Parse(std::string(kMaterials) + c.lines, &entries, &error)) << c.lines;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.lines << " -> " << error;
    }
}

} // namespace
