// The level writer: the bytes of a small level against bytes laid out by hand, the
// joined lists it builds from the roads' ends, and its refusals.

#include "ArchiveWriter.h"
#include "LevelWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace level_writer_test {

namespace {

// These tests turn short level text into a Level, build its bytes and read single fields back at
// fixed places. The little-endian readers here serve all of them. Tables in the built files hold
// positions counted from the start of the file, so a test reads a table entry first and then adds
// a field's place to it. Parsing must succeed before anything is built, and the counts are checked
// before the records they cover are followed. The remaining tests feed in lines that must be
// refused, or reach the same writer through an archive manifest or source files in the temp
// folder.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before its shift, since a byte of 128 or more moved up
    // 24 places would not fit a signed int. Bytes at to at + 3 must exist, as the index is not
    // checked.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The narrowing cast brings back the sign: bytes FF FF join to 65535 and come out as -1, the mark
// of an empty slot.
int16_t I16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }
float F32(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t v = U32(b, at);
    float f;
    // The bits are copied rather than read through a float pointer, which the aliasing rules
    // forbid.
    memcpy(&f, &v, 4);
    return f;
}

TEST(LevelWriter, ASmallLevelIsLaidOutFieldByField) {
    levelwriter::Level level;
    std::string error;
    ASSERT_TRUE(levelwriter::ParseSource("# two junctions and a road\n"
                                         "junction a 0 0 0 type 5\n"
                                         "junction b 30 0 40\n"
                                         "point lamp 600 1 2 3 turn 90 kind 4\n"
                                         "path road a b lanes 3 along 1 2 density 40 speed 70 oneway\n"
                                         "region 0:7 21:1 vertices 0,0 10,0 10,10\n",
                                         &level, &error))
        << error;
    const std::vector<uint8_t> b = levelwriter::Build(level);
    // Header: 1 path, 3 action points of which 2 junctions, 1 region; the tables follow it.
    EXPECT_EQ(U32(b, 0), 1u);
    // The path table starts right after a 32-byte header. Its single 4-byte entry puts the action
    // point table at 36, and three entries there end at 48.
    EXPECT_EQ(U32(b, 4), 32u);
    EXPECT_EQ(U32(b, 8), 3u);
    EXPECT_EQ(U32(b, 12), 2u);
    EXPECT_EQ(U32(b, 20), 36u);
    EXPECT_EQ(U32(b, 24), 1u);
    // The path record after the two tables (32 + 4 + 12 = 48).
    const size_t path = U32(b, 32);
    EXPECT_EQ(path, 48u);
    EXPECT_EQ(I16(b, path + 16), 200);
    // The two ends are stored as action point numbers in source order: a is 0 and b is 1.
    EXPECT_EQ(I16(b, path + 20), 0);
    EXPECT_EQ(I16(b, path + 22), 1);
    EXPECT_EQ(I16(b, path + 26), 3);
    EXPECT_EQ(I16(b, path + 30), 40);
    EXPECT_EQ(I16(b, path + 32), 70);
    EXPECT_EQ(b[path + 36], 1);
    EXPECT_EQ(b[path + 37], 2);
    EXPECT_EQ(b[path + 42], 1);
    // The length comes from the two places alone: 30 along x and 40 along z give 50.
    EXPECT_FLOAT_EQ(F32(b, path + 48), 50.0f) << "the distance between the junctions";
    // The junctions first (128 bytes each), then the point (96).
    const size_t a = U32(b, 36), jb = U32(b, 40), lamp = U32(b, 44);
    // A path record is 136 bytes, so the places run 48, 184 for a, 312 for b and 440 for the lamp.
    EXPECT_EQ(a, path + 136);
    EXPECT_EQ(jb, a + 128);
    EXPECT_EQ(lamp, jb + 128);
    EXPECT_EQ(I16(b, a + 80), 5);
    // At +124 is the count of joined roads, at +96 the first joined road's number, and at +110
    // which end of it meets here: 1 for its start, -1 for its end.
    EXPECT_EQ(I16(b, a + 124), 1);
    EXPECT_EQ(I16(b, a + 96), 0);
    EXPECT_EQ(I16(b, a + 110), 1) << "the road's point 0 is at a";
    EXPECT_EQ(I16(b, jb + 110), -1) << "its last point is at b";
    EXPECT_EQ(I16(b, jb + 126), 1);
    // The placement matrix starts at +16 and its last row, 48 bytes on, is the position. So x is
    // at +64, y at +68 and z at +72.
    EXPECT_FLOAT_EQ(F32(b, jb + 16 + 48), 30.0f);
    EXPECT_FLOAT_EQ(F32(b, jb + 16 + 56), 40.0f);
    EXPECT_EQ(I16(b, lamp + 80), 600);
    EXPECT_EQ(I16(b, lamp + 86), 4);
    // This is the third float of the matrix's first row, minus the sine of the turn. It is
    // compared with a tolerance because a quarter turn in radians is not exact in floating point.
    EXPECT_NEAR(F32(b, lamp + 16 + 8), -1.0f, 1e-6f) << "turned a quarter about y";
    EXPECT_FLOAT_EQ(F32(b, lamp + 16 + 52), 2.0f);
    // The region table and its three vertices (x, 0, z).
    const size_t region = U32(b, 28);
    EXPECT_EQ(region, lamp + 96);
    EXPECT_EQ(U32(b, region + 4), 3u);
    // The number pairs start at +8, four bytes each: 0:7, then 21:1. The third pair was not given,
    // so its first half is -1. Room for four pairs fills the record to its 24 bytes, which is why
    // a source with five is refused below.
    EXPECT_EQ(I16(b, region + 8), 0);
    EXPECT_EQ(I16(b, region + 10), 7);
    EXPECT_EQ(I16(b, region + 12), 21);
    EXPECT_EQ(I16(b, region + 16), -1);
    const size_t v = U32(b, region);
    EXPECT_EQ(v, region + 24);
    // Each vertex takes 12 bytes, so this is the x of the second one, 10,0.
    EXPECT_FLOAT_EQ(F32(b, v + 12), 10.0f);
    // Three vertices of 12 bytes end the file, so nothing may follow them.
    EXPECT_EQ(b.size(), v + 36);
}

TEST(LevelWriter, ADeadEndRoadStopsAtItsFarJunctionWithoutJoiningIt) {
    levelwriter::Level level;
    std::string error;
    ASSERT_TRUE(levelwriter::ParseSource("junction a 0 0 0\njunction b 30 0 40\npath road a b deadend\n", &level,
                                         &error))
        << error;
    const std::vector<uint8_t> b = levelwriter::Build(level);
    const size_t path = U32(b, 32);
    EXPECT_EQ(I16(b, path + 20), 0);
    // The end number is dropped but the length is not, so a reader of the path must not take -1 to
    // mean that the road has no extent.
    EXPECT_EQ(I16(b, path + 22), -1) << "its far end names no action point";
    EXPECT_FLOAT_EQ(F32(b, path + 48), 50.0f) << "it still runs to b's place";
    const size_t a = U32(b, 36), jb = U32(b, 40);
    EXPECT_EQ(I16(b, a + 124), 1);
    // Compare the joined road above, where b counts one. Here the count stays 0 and the first slot
    // keeps its empty mark.
    EXPECT_EQ(I16(b, jb + 124), 0) << "b joins no road";
    EXPECT_EQ(I16(b, jb + 96), -1);
}

TEST(LevelWriter, BadSourcesAreRefusedWithTheirLine) {
    // Some of these are well formed but break a limit. The region's third vertex, 5,5, lies inside
    // the square made by the other four. Material 256 does not fit the single byte it is stored
    // in. The last source joins eight roads to one junction, whose list from +96 to +110 holds
    // seven 16-bit numbers.
    const char* const sources[] = {
        "tree 1 2 3\n",
        "junction a 0 0\n",
        "junction a 0 0 0\njunction a 1 1 1\n",
        "path road a b\n",
        "point lamp 600 1 2 3 spin 4\n",
        "region 0:1 vertices 0,0 10,0 5,5 10,10 0,10\n",
        "region 0x vertices 0,0 1,0 1,1\n",
        "region 0:1 0:2 0:3 0:4 0:5 vertices 0,0 1,0 1,1\n",
        "region 0:1 vertices 0,0 1;0 1,1\n",
        "object post 700 1 2 3 size 1 1 1\n",
        "object post 800 1 2 3 size 1 0 1\n",
        "object post 800 1 2 3 1 1 1\n",
        "object post 800 1 2 3 size 1 1 1 material 256\n",
        "object post 800 1 2 3 size 1 1 1 colour 2\n",
        "junction hub 0 0 0\njunction far 9 9 9\n"
        "path p1 hub far\npath p2 hub far\npath p3 hub far\npath p4 hub far\n"
        "path p5 hub far\npath p6 hub far\npath p7 hub far\npath p8 hub far\n",
    };
    for (const char* source : sources) {
        // Level and error are new for each source, so a message left by an earlier one cannot
        // satisfy the check for a reason.
        levelwriter::Level level;
        std::string error;
        EXPECT_FALSE(levelwriter::ParseSource(source, &level, &error)) << source;
        EXPECT_FALSE(error.empty()) << source;
    }
}

TEST(LevelWriter, APhysicsObjectFollowsItsPlainRecordWithLayoutOneIdsMaterialAndHalfSizes) {
    levelwriter::Level level;
    std::string error;
    ASSERT_TRUE(levelwriter::ParseSource("object barrier 801 10 2 20 size 3 2 0.5 hide 11 show 12 material 4 index 6\n"
                                         "point after 600 1 2 3\n",
                                         &level, &error))
        << error;
    const std::vector<uint8_t> b = levelwriter::Build(level);
    EXPECT_EQ(U32(b, 8), 2u);
    const size_t object = U32(b, 32), after = U32(b, 36);
    // With no paths the action point table starts at 32, and its two entries end at 40.
    EXPECT_EQ(object, 40u);
    // The extra part is 20 bytes after the plain 96: three 16-bit numbers, two single bytes and
    // three floats.
    EXPECT_EQ(after, object + 116) << "an object's record is 116 bytes";
    EXPECT_EQ(I16(b, object + 80), 801);
    EXPECT_EQ(I16(b, object + 82), 6);
    // No kind was given, and a missing one is stored as -1 rather than 0.
    EXPECT_EQ(I16(b, object + 86), -1);
    EXPECT_FLOAT_EQ(F32(b, object + 64), 10.0f);
    EXPECT_FLOAT_EQ(F32(b, object + 68), 2.0f);
    EXPECT_FLOAT_EQ(F32(b, object + 72), 20.0f);
    EXPECT_EQ(I16(b, object + 96), 1) << "layout 1";
    EXPECT_EQ(I16(b, object + 98), 11);
    EXPECT_EQ(I16(b, object + 100), 12);
    EXPECT_EQ(b[object + 102], 4);
    EXPECT_EQ(b[object + 103], 0);
    // The three sizes go in as written, without halving, so the source line itself must give half
    // sizes.
    EXPECT_FLOAT_EQ(F32(b, object + 104), 3.0f);
    EXPECT_FLOAT_EQ(F32(b, object + 108), 2.0f);
    EXPECT_FLOAT_EQ(F32(b, object + 112), 0.5f);
    EXPECT_EQ(I16(b, after + 80), 600);
}

TEST(LevelWriter, TheArchiveWritersLevelLineEmbedsTheFile) {
    const std::string folder = testing::TempDir();
    {
        // The file is written and closed inside its own scope, so its text is on disk before the
        // manifest is parsed.
        FILE* f = fopen((folder + "/tiny.level").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("junction a 0 0 0\n", f);
        fclose(f);
    }
    std::vector<arcwriter::Entry> entries;
    std::string error;
    // The level's file name is looked up in the folder passed here, not in the working directory.
    ASSERT_TRUE(arcwriter::ParseManifest("level gphybin tiny.level\n", folder, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, 0);
    EXPECT_EQ(entries[0].name, "gphybin");
    EXPECT_EQ(U32(entries[0].record, 12), 1u) << "one junction";
    EXPECT_FALSE(arcwriter::ParseManifest("level gphybin missing.level\n", folder, &entries, &error));
}

TEST(LevelWriter, ABlocksPhysicsFileIsLaidOutAsTheLandReadsIt) {
    levelwriter::Level level;
    std::string error;
    ASSERT_TRUE(levelwriter::ParseSource("block 2 blk02 cells -1 3 0 3 step 32\n"
                                         "place spot 600 -10 0 200\n",
                                         &level, &error))
        << error;
    std::vector<uint8_t> b;
    // A level can hold several blocks, so the number picks one. Unlike Build, this call can fail
    // and gives its reason in error.
    ASSERT_TRUE(levelwriter::BuildBlock(level, 2, &b, &error)) << error;
    // Header: no paths; two cells of 68 bytes after the 36-byte header and its two grid
    // entries; width 2, height 1, cells x -1 to 0 in row z 3.
    EXPECT_EQ(U32(b, 0), 0u);
    const uint32_t cells = U32(b, 8);
    EXPECT_EQ(cells, 36u + 8u);
    // The count of cells is 2, the width times the height that follow. After them come the low x
    // and z and the high x and z, both ends included.
    EXPECT_EQ(I16(b, 12), 2);
    EXPECT_EQ(I16(b, 16), 2);
    EXPECT_EQ(I16(b, 18), 1);
    EXPECT_EQ(I16(b, 20), -1);
    EXPECT_EQ(I16(b, 22), 3);
    EXPECT_EQ(I16(b, 24), 0);
    EXPECT_EQ(I16(b, 26), 3);
    // The grid holds one file position per cell: 36 plus two entries of 4 bytes gives 44 for the
    // first cell, and 112 for the second.
    EXPECT_EQ(U32(b, 36), cells);
    EXPECT_EQ(U32(b, 40), cells + 68);
    // Cell (-1, 3): origin (-64, 0, 192), block 2, the spot's record in its table.
    EXPECT_FLOAT_EQ(F32(b, cells + 16), -64.0f);
    EXPECT_FLOAT_EQ(F32(b, cells + 24), 192.0f);
    EXPECT_EQ(static_cast<int32_t>(U32(b, cells + 64)), 2);
    // This stops the test on failure, because the next line follows the cell's table and needs an
    // entry in it.
    ASSERT_EQ(U32(b, cells + 40), 1u);
    // There are two steps here: the cell holds the place of its table, and the table's first entry
    // holds the place of the record. The spot falls in this cell because a cell is 64 units wide:
    // -10 lies between -64 and 0, and 200 between 192 and 256.
    const uint32_t spot = U32(b, U32(b, cells + 36));
    EXPECT_EQ(I16(b, spot + 80), 600);
    // The position stays in world units; the cell's origin is not taken off it.
    EXPECT_FLOAT_EQ(F32(b, spot + 64), -10.0f);
    EXPECT_EQ(U32(b, cells + 68 + 40), 0u) << "the other cell has no point";
    // The mesh last: 2 x 2 squares of 32 units over 64 x 32... 4 by 2 squares, one
    // plane record after the 15 vertices.
    const uint32_t mesh = U32(b, 32);
    // Two cells make 128 by 64 units, so a step of 32 gives 4 by 2 squares and 5 by 3 vertices.
    // The count also takes in the plane record, which is stored as one more 16-byte entry.
    EXPECT_EQ(I16(b, mesh + 6), 15 + 1);
    EXPECT_EQ(I16(b, mesh + 8), 8);
    EXPECT_FLOAT_EQ(F32(b, mesh + 48 + 16 * 15 + 4), 1.0f) << "the plane record faces up";
    EXPECT_FLOAT_EQ(F32(b, mesh + 48 + 16 * 15 + 12), 1.0f) << "its fourth value";

    // A place's index is its place among the places unless given.
    levelwriter::Level shop;
    ASSERT_TRUE(levelwriter::ParseSource("block 42 blk42 cells 0 0 0 0\n"
                                         "place a 600 10 0 10\n"
                                         "place shop 900 20 0 20 index 3\n",
                                         &shop, &error))
        << error;
    std::vector<uint8_t> s;
    ASSERT_TRUE(levelwriter::BuildBlock(shop, 42, &s, &error)) << error;
    const uint32_t cell = U32(s, 8);
    ASSERT_EQ(U32(s, cell + 40), 2u);
    const uint32_t table = U32(s, cell + 36);
    EXPECT_EQ(I16(s, U32(s, table) + 80), 600);
    EXPECT_EQ(I16(s, U32(s, table) + 82), 0);
    EXPECT_EQ(I16(s, U32(s, table + 4) + 80), 900);
    // As the second place, shop would have had 1; the given index replaces it.
    EXPECT_EQ(I16(s, U32(s, table + 4) + 82), 3);
}

// Each road in a block carries two pairs of side limits a point: its edge lines' offsets
// (half its width, 4 a lane) and the wider pair that takes in its paved shoulder.
TEST(LevelWriter, ABlocksRoadsCarryTheirEdgeAndShoulderLimitsAtEveryPoint) {
    levelwriter::Level level;
    std::string error;
    ASSERT_TRUE(levelwriter::ParseSource("block 0 blk00 cells 0 0 0 0\n"
                                         "junction a 8 0 20\njunction b 56 0 20\n"
                                         "junction c 8 0 44\njunction d 56 0 44\n"
                                         "path wide a b shoulder 3\n"
                                         "path plain c d lanes 4\n",
                                         &level, &error))
        << error;
    std::vector<uint8_t> b;
    ASSERT_TRUE(levelwriter::BuildBlock(level, 0, &b, &error)) << error;
    ASSERT_EQ(U32(b, 0), 2u);
    struct Case {
        // Limits are half the paved width, 4 units a lane. The wide road names no lanes and gets
        // 2, so 4, and its shoulder of 3 makes 7. The plain road's 4 lanes give 8, and without a
        // shoulder its outer pair equals its edges.
        float limits[4]; // negative edge, positive edge, the racing pair
    } cases[] = {{{-4.0f, 4.0f, -7.0f, 7.0f}}, {{-8.0f, 8.0f, -8.0f, 8.0f}}};
    for (size_t i = 0; i < 2; ++i) {
        // In a block file the header points straight at the path records, set one after another,
        // not at a table of their positions as in a whole level.
        const size_t record = U32(b, 4) + 136 * i;
        const int16_t points = I16(b, record + 28);
        // Both ends count: points at 0, 16, 32 and 48.
        ASSERT_EQ(points, 4) << "48 long, a point every 16";
        for (int k = 0; k < 4; ++k) {
            // The record keeps array positions 8 bytes apart from +52. The first is passed over,
            // so the four limits are read through +60, +68, +76 and +84.
            const size_t array = U32(b, record + 52 + 8 * (1 + k));
            for (int j = 0; j < points; ++j) {
                EXPECT_FLOAT_EQ(F32(b, array + 4 * j), cases[i].limits[k]) << "path " << i << " pair " << k << " point " << j;
            }
        }
    }
    // A shoulder is a width: a negative one, or none given, is refused.
    for (const char* line : {"path bad a b shoulder -1\n", "path bad a b shoulder\n", "path bad a b shoulder x\n"}) {
        levelwriter::Level bad;
        EXPECT_FALSE(levelwriter::ParseSource(std::string("junction a 0 0 0\njunction b 9 0 0\n") + line, &bad, &error))
            << line;
    }
}

TEST(LevelWriter, BlockLinesAreCheckedAndAMissingBlockIsRefused) {
    // Among these are ranges whose high end is below the low one, a block number used twice, a
    // height that is not a number and a solid with no depth. The include line is refused because
    // plain text has no folder to look in; ReadSourceFile is the call that follows includes.
    const char* sources[] = {
        "block 1 b cells 0 0\n",
        "block 1 b cells 3 0 1 0\n",
        "block 1 averyveryverylongblocknameofmore cells 0 0 0 0\n",
        "block 1 b cells 0 0 0 0\nblock 1 c cells 1 1 1 1\n",
        "block 1 b cells 0 0 0 0 step 0.5\n",
        "ramp 1 0 0 10 10\n",
        "patch 1 0 0 10 10\n",
        "kerb 1 0 0 10 10 1 material 300\n",
        "place spot 600 1 2\n",
        "hill 0 0 0 10 5\n",
        "hill 0 0 10 10 nan\n",
        "hill 0 0 10 10 5 steep\n",
        "roughness 1 0\n",
        "flat 10 0 0 10\n",
        "flat 0 0 10 10 margin -1\n",
        "solid 0 0 4 0 3\n",
        "solid 0 0 4 4 3 material 256\n",
        "solid 0 0 4 4 3 tilt 5\n",
        "include other.level\n",
    };
    for (const char* source : sources) {
        levelwriter::Level level;
        std::string error;
        EXPECT_FALSE(levelwriter::ParseSource(source, &level, &error)) << source;
        EXPECT_FALSE(error.empty()) << source;
    }
    levelwriter::Level level;
    std::string error;
    std::vector<uint8_t> bytes;
    // The level was never filled, so it has no blocks at all, and the reason must name the number
    // asked for.
    EXPECT_FALSE(levelwriter::BuildBlock(level, 4, &bytes, &error));
    EXPECT_NE(error.find("no land block 4"), std::string::npos) << error;
}

TEST(LevelWriter, TheGroundLineDrawsTheSquaresOfTheCollisionMesh) {
    const std::string folder = testing::TempDir();
    {
        FILE* f = fopen((folder + "/ground.level").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // A cell of 64 units at step 16 gives 4 squares a side. The kerb covers x 0 to 16 over the
        // full depth, so the corner vertex at 0,0 is raised by it.
        fputs("block 0 blk00 cells 0 0 0 0 step 16\nkerb 0 0 0 16 64 1\n", f);
        fclose(f);
    }
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest("material M vs=0 ps=0\nlayer 2 colour=1,1,1\n"
                                         "ground G ground.level 0 M\n",
                                         folder, &entries, &error))
        << error;
    // The material, then the index buffer (4 x 4 squares, 6 indices each), the vertex
    // buffer (5 x 5 vertices of 24 bytes) and the mesh.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].type, 15);
    EXPECT_EQ(U32(entries[1].record, 0), 96u);
    EXPECT_EQ(entries[2].type, 16);
    EXPECT_EQ(U32(entries[2].record, 0), 25u);
    EXPECT_EQ(U32(entries[2].record, 4), 24u);
    // The first vertex sits on the kerb: height 1.
    EXPECT_FLOAT_EQ(F32(entries[2].record, 12 + 4), 1.0f);
    EXPECT_EQ(entries[3].type, 9);
    EXPECT_EQ(entries[3].name, "G");
    // The file exists but describes only block 0, so asking for block 3 fails.
    EXPECT_FALSE(arcwriter::ParseManifest("ground G ground.level 3 M\n", folder, &entries, &error));
}

// The relief lifts the ground away from the roads and the flats and leaves both at their own
// height: a road's paved width and 4 units beside it stay level, the flat's rectangle too.
TEST(LevelWriter, TheReliefRisesOffTheRoadsAndFlatsAndLeavesThemLevel) {
    levelwriter::Level level;
    std::string error;
    // Both hills reach 80 units from their centres, so they would cross the road at z 0 if it did
    // not hold them down. Neither touches the other's centre: the first ends at z -20 and the
    // second at z 20, which keeps the expected heights at 10 and -6.
    ASSERT_TRUE(levelwriter::ParseSource("junction a 0 0 0\njunction b 200 0 0\npath road a b lanes 2\n"
                                         "hill 100 60 80 80 10\nhill 100 -60 80 80 -6\n"
                                         "flat 150 30 170 50 margin 8\n",
                                         &level, &error))
        << error;
    struct Case {
        float x, z;
        const char* where;
        // Equal bounds of 0 ask for exactly level ground, while the open range only asks that the
        // hill has begun to rise without reaching its full height.
        float low, high;
    } cases[] = {
        {100, 0, "the road's middle", 0, 0},
        {100, 7.9f, "4 units beyond the paved edge (4 wide)", 0, 0},
        {100, 60, "the hill's top, 36 beyond the road's level strip", 9.9f, 10.1f},
        {100, -60, "the hollow's bottom", -6.1f, -5.9f},
        {160, 40, "inside the flat", 0, 0},
        {100, 140, "beyond the hill's rim", 0, 0},
        {100, 20, "where the hill comes back beside the road", 0.01f, 9.9f},
    };
    for (const Case& c : cases) {
        const float h = levelwriter::ReliefHeight(level, c.x, c.z);
        EXPECT_GE(h, c.low) << c.where;
        EXPECT_LE(h, c.high) << c.where;
    }
}

// A source's include lines bring in the named files from its folder; a missing file or
// includes nested too deep are refused with the reason.
TEST(LevelWriter, IncludedSourcesAreReadFromTheIncludingFilesFolder) {
    const std::string folder = testing::TempDir() + "/include_test";
    std::filesystem::create_directories(folder + "/more");
    // An ASSERT returns from the function it stands in, so it needs a lambda without a result, and
    // a failure here leaves only the lambda and not the whole test.
    auto write = [&](const std::string& name, const std::string& text) {
        FILE* f = fopen((folder + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    };
    write("main.level", "junction a 0 0 0\ninclude more/land.level\n");
    write("more/land.level", "hill 5 5 3 3 2\njunction b 9 0 0\n");
    // This file includes itself, so only the limit on nesting ends the reading.
    write("loop.level", "include loop.level\n");
    write("missing.level", "include nowhere.level\n");
    levelwriter::Level level;
    std::string error;
    ASSERT_TRUE(levelwriter::ReadSourceFile(folder + "/main.level", &level, &error)) << error;
    // One junction comes from each file, so included lines add to the same level instead of
    // replacing it.
    EXPECT_EQ(level.junctions.size(), 2u);
    ASSERT_EQ(level.relief.hills.size(), 1u);
    EXPECT_FLOAT_EQ(level.relief.hills[0].height, 2.0f);
    // These are three different failures: nesting without end, an included file that does not
    // exist, and a first file that was never written.
    for (const char* bad : {"loop.level", "missing.level", "absent.level"}) {
        levelwriter::Level other;
        // The string is shared by the rounds, so it is emptied to make sure each reason comes from
        // its own call.
        error.clear();
        EXPECT_FALSE(levelwriter::ReadSourceFile(folder + "/" + bad, &other, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

} // namespace

} // namespace level_writer_test
