// A land block's physics file as the level writer makes it and the land reads it back:
// the grid of 64-unit cells with the block number, the regions over each cell, the road
// stretches (first and last point, both inclusive) and the action points of the cells,
// the road's geometry, the collision mesh (whose tree stays within 15 levels); and the
// damaged files the land refuses.

#include "Headless.h"
#include "LevelWriter.h"
#include "world/land/LandMesh.h"
#include "world/land/Phybin.h"
#include "world/movers/UserData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace phybin_test {

namespace {

// Block 3 over cells (2, 1) to (3, 2): x 128 to 256, z 64 to 192; a road from (130, 0,
// 100) to (250, 0, 100), a crate spot at (200, 1, 150) and two regions, one over the
// block and one far away.
levelwriter::Level SmallLevel() {
    levelwriter::Level level;
    std::string error;
    EXPECT_TRUE(levelwriter::ParseSource("junction a 130 0 100\n"
                                         "junction b 250 0 100\n"
                                         "path road a b lanes 2 against 0 0 along 1 1\n"
                                         "block 3 blk03 cells 2 1 3 2 step 16 material 4\n"
                                         "patch 3 128 96 256 104 material 0\n"
                                         "place spot 600 200 1 150 turn 90 kind 2\n"
                                         "region 0:3 vertices 128,64 256,64 256,192 128,192\n"
                                         "region 0:9 vertices 1000,0 1100,0 1100,100\n",
                                         &level, &error))
        << error;
    return level;
}

std::vector<uint8_t> Bytes(const levelwriter::Level& level, int16_t block) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(levelwriter::BuildBlock(level, block, &out, &error)) << error;
    return out;
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(Phybin, TheWritersBlockIsReadBackCellByCell) {
    const std::vector<uint8_t> bytes = Bytes(SmallLevel(), 3);
    PhybinLayout layout;
    const char* reason = nullptr;
    ASSERT_TRUE(DecodePhybin(bytes.data(), bytes.size(), &layout, &reason)) << reason;
    EXPECT_EQ(layout.gridWidth, 2);
    EXPECT_EQ(layout.gridHeight, 2);
    EXPECT_EQ(layout.minX, 2);
    EXPECT_EQ(layout.minZ, 1);
    EXPECT_EQ(layout.maxX, 3);
    EXPECT_EQ(layout.maxZ, 2);
    ASSERT_EQ(layout.cells.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const PhybinLayout::Cell& cell = layout.cells[static_cast<size_t>(layout.grid[i])];
        EXPECT_EQ(cell.block, 3);
        EXPECT_FLOAT_EQ(cell.origin.x, 64.0f * static_cast<float>(2 + i % 2));
        EXPECT_FLOAT_EQ(cell.origin.z, 64.0f * static_cast<float>(1 + i / 2));
        EXPECT_EQ(cell.regions, std::vector<uint32_t>{0}) << "the far region overlaps no cell";
    }
    // The road at z = 100 runs through the two cells of row z 1 (x 128-192 and 192-256).
    const PhybinLayout::Cell& west = layout.cells[static_cast<size_t>(layout.grid[0])];
    const PhybinLayout::Cell& east = layout.cells[static_cast<size_t>(layout.grid[1])];
    ASSERT_EQ(west.segments.size(), 1u);
    ASSERT_EQ(east.segments.size(), 1u);
    // 120 units in points 15 units apart (130, 145, ..., 250): the segment from point 4
    // (190) to point 5 (205) crosses x 192, so the west cell lists points 0 to 5 and the
    // east one points 4 to 8.
    EXPECT_EQ(west.segments[0].path, 0);
    EXPECT_EQ(west.segments[0].first, 0);
    EXPECT_EQ(west.segments[0].last, 5);
    EXPECT_EQ(east.segments[0].first, 4);
    EXPECT_EQ(east.segments[0].last, 8);
    EXPECT_TRUE(layout.cells[static_cast<size_t>(layout.grid[2])].segments.empty());
    // The crate spot in the cell of (200, 150): x cell 3, z cell 2.
    const PhybinLayout::Cell& spot = layout.cells[static_cast<size_t>(layout.grid[3])];
    ASSERT_EQ(spot.actionPoints.size(), 1u);
    UserData point;
    ASSERT_TRUE(point.ReadRecord(bytes.data() + spot.actionPoints[0], UserData::RECORD_SIZE));
    EXPECT_EQ(point.m_TypeNumber, 600);
    EXPECT_EQ(point.m_Kind, 2);
    EXPECT_FLOAT_EQ(point.GetPosition().x, 200.0f);
    EXPECT_FLOAT_EQ(point.GetPosition().y, 1.0f);
    EXPECT_NEAR(point.GetMatrix().m[2], -1.0f, 1e-6f) << "turned 90 degrees";
    // The road's geometry: its centre from junction to junction, 2 lanes of 4 units.
    ASSERT_EQ(layout.geometries.size(), 1u);
    const PathGeometry& g = layout.geometries[0];
    ASSERT_EQ(g.GetPointCount(), 9);
    EXPECT_FLOAT_EQ(g.centre[0].x, 130.0f);
    EXPECT_FLOAT_EQ(g.centre[8].x, 250.0f);
    EXPECT_FLOAT_EQ(g.distances[8], 120.0f);
    EXPECT_FLOAT_EQ(g.negativeEdge[4].z, 96.0f) << "for a road along +x the negative side is -z";
    EXPECT_FLOAT_EQ(g.positiveEdge[4].z, 104.0f);
    ASSERT_EQ(g.lanes.size(), 2u);
    EXPECT_FLOAT_EQ(g.lanes[0].offsets[0], -2.0f);
    EXPECT_FLOAT_EQ(g.lanes[1].offsets[0], 2.0f);
    EXPECT_EQ(g.companions[6], 9u) << "the centre line's companion is its point count";
    // The mesh: 8 by 8 squares of 16 units, flat, so quads; the road's strip asphalt.
    LandMesh mesh;
    ASSERT_TRUE(mesh.Attach(bytes.data() + layout.meshAt, layout.meshSize, &reason)) << reason;
    EXPECT_EQ(mesh.GetPolygonCount(), 64);
    Vec3 hit;
    const int32_t grass = mesh.TestSegment(Vec3{140, 5, 180}, Vec3{140, -5, 180}, &hit);
    ASSERT_GE(grass, 0);
    EXPECT_EQ(mesh.GetMaterial(grass), 4);
    const int32_t road = mesh.TestSegment(Vec3{140, 5, 100}, Vec3{140, -5, 100}, &hit);
    ASSERT_GE(road, 0);
    EXPECT_EQ(mesh.GetMaterial(road), 0);
}

TEST(Phybin, ARampAndAKerbMakeTrianglesAndOuterEdgesAndTheTreeStaysShallow) {
    levelwriter::Level level = SmallLevel();
    std::string error;
    std::istringstream ramp("3 128 64 192 160 8"), kerb("3 208 64 224 192 0.5");
    ASSERT_TRUE(levelwriter::ParseBlockLine("ramp", ramp, &level, &error)) << error;
    ASSERT_TRUE(levelwriter::ParseBlockLine("kerb", kerb, &level, &error)) << error;
    const std::vector<uint8_t> bytes = Bytes(level, 3);
    PhybinLayout layout;
    const char* reason = nullptr;
    ASSERT_TRUE(DecodePhybin(bytes.data(), bytes.size(), &layout, &reason)) << reason;
    LandMesh mesh;
    ASSERT_TRUE(mesh.Attach(bytes.data() + layout.meshAt, layout.meshSize, &reason)) << reason;
    EXPECT_GT(mesh.GetPolygonCount(), 64) << "the squares at the ramp's top are not flat";
    Vec3 hit;
    // Half way up the ramp (x 160 of 128 to 192): height 4.
    ASSERT_GE(mesh.TestSegment(Vec3{160, 20, 150}, Vec3{160, -20, 150}, &hit), 0);
    EXPECT_NEAR(hit.y, 4.0f, 1e-4f);
    ASSERT_GE(mesh.TestSegment(Vec3{216, 20, 150}, Vec3{216, -20, 150}, &hit), 0);
    EXPECT_NEAR(hit.y, 0.5f, 1e-4f) << "on the kerb";
    // Inside the even ramp (its squares and their neighbours in one plane) every edge is
    // inner.
    McdUserTriangle buffer[128];
    const int32_t count = mesh.CollectTriangles(buffer, 0, 128, Vec3{150, -1, 100}, Vec3{155, 10, 110}, 0);
    ASSERT_GT(count, 0);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(buffer[i].flags, 3u);
    // Where the ramp meets the flat ground at its foot (x 128) the edge is outer.
    const int32_t foot = mesh.CollectTriangles(buffer, 0, 128, Vec3{129, -1, 100}, Vec3{130, 10, 110}, 0);
    bool outer = false;
    for (int32_t i = 0; i < foot; ++i) outer = outer || buffer[i].flags != 3u;
    EXPECT_TRUE(outer);
    for (int32_t n = 0; n < mesh.GetNodeCount(); ++n) {
        const LandTreeNode node = mesh.GetNode(n);
        EXPECT_NE(node.kind, 2) << "the ground is split on x and z only";
    }
}

TEST(Phybin, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = Bytes(SmallLevel(), 3);
    const size_t cells = Get32(good, 8);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& b, size_t cells);
    } cases[] = {
        {"shorter than its header", [](std::vector<uint8_t>& b, size_t) { b.resize(20); }},
        {"a grid wider than its range", [](std::vector<uint8_t>& b, size_t) { b[16] = 3; }},
        {"a grid entry between two records", [](std::vector<uint8_t>& b, size_t c) { Put32(b, 36, static_cast<uint32_t>(c + 4)); }},
        {"two entries naming one record", [](std::vector<uint8_t>& b, size_t c) { Put32(b, 40, static_cast<uint32_t>(c)); }},
        {"cell records past the end", [](std::vector<uint8_t>& b, size_t) { Put32(b, 8, static_cast<uint32_t>(b.size() - 8)); }},
        {"a segment table past the end", [](std::vector<uint8_t>& b, size_t c) { Put32(b, c + 32, 0x10000000u); }},
        {"an action-point record past the end", [](std::vector<uint8_t>& b, size_t c) {
             const size_t table = Get32(b, c + 3 * 68 + 36);
             Put32(b, table, static_cast<uint32_t>(b.size() - 10));
         }},
        {"a region table past the end", [](std::vector<uint8_t>& b, size_t c) { Put32(b, c + 48, 0x40000000u); }},
        {"path records past the end", [](std::vector<uint8_t>& b, size_t) { Put32(b, 0, 9999); }},
        {"a path's line past the end", [](std::vector<uint8_t>& b, size_t) {
             const size_t path = Get32(b, 4);
             Put32(b, path + 52 + 8 * 6, static_cast<uint32_t>(b.size()));
         }},
        {"a mesh outside the file", [](std::vector<uint8_t>& b, size_t) { Put32(b, 32, static_cast<uint32_t>(b.size() + 1)); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, cells);
        PhybinLayout layout;
        const char* reason = nullptr;
        EXPECT_FALSE(DecodePhybin(bytes.data(), bytes.size(), &layout, &reason)) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        EXPECT_TRUE(layout.cells.empty()) << c.what;
    }
}

} // namespace

} // namespace phybin_test
