// The global physics file: its decoding into paths, junctions, action points and
// regions, files that are damaged in every field the land reads, the point-in-region
// test, the polled load through its archive and the user physics data.

#include "LandFixture.h"
#include "world/land/GlobalPhysics.h"
#include "world/movers/UserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <cmath>
#include <functional>
#include <limits>

namespace global_physics_test {

namespace {

// Reads four bytes lowest first, so the result doesn't depend on the host's byte order. The caller
// must keep at + 3 inside the buffer, as nothing here checks it.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before its shift. As a promoted int, a value of 0x80 or
    // more would be shifted into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The counterpart of Get32: it overwrites four bytes in place, lowest first, and never grows the
// buffer.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// Takes a signed value because the file's indices use negative numbers: -1 is stored as FF FF and
// -2 as FE FF.
void Put16(std::vector<uint8_t>& b, size_t at, int16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
// Copies the float's bit pattern instead of converting its value, so a NaN reaches the file as a
// NaN.
void PutFloat(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(b, at, v);
}

// Two junctions joined by one road, a dead end from the second, a crate spot and two
// regions (block 0 and a signal junction).
levelwriter::Level Sample() {
    // The order of insertion fixes the indices the tests below rely on. Junctions come first among
    // the action points, so "a" is 0, "b" is 1 and the crate is 2; the road is path 0 and the spur
    // path 1.
    levelwriter::Level level;
    level.junctions.push_back({"a", {0, 0, 0}, 3});
    level.junctions.push_back({"b", {100, 0, 0}, 0});
    levelwriter::Path road;
    road.name = "road";
    road.from = 0;
    road.to = 1;
    road.lanes = 4;
    road.against[0] = 0;
    road.against[1] = 1;
    road.along[0] = 2;
    road.along[1] = 3;
    road.density = 70;
    road.speedLimit = 90;
    road.length = 100.0f;
    road.subId = 6;
    level.paths.push_back(road);
    // The spur's far end is left unset, which the decoded record shows as an end point of -1.
    levelwriter::Path spur;
    spur.name = "spur";
    spur.from = 1;
    spur.oneWay = 1;
    spur.closed = 1;
    spur.kind = 1;
    level.paths.push_back(spur);
    levelwriter::Point crate;
    crate.name = "crate";
    crate.type = 600;
    crate.position[0] = 5;
    crate.position[1] = 6;
    crate.position[2] = 7;
    crate.kind = 2;
    level.points.push_back(crate);
    levelwriter::Region block;
    block.pairs[0] = {0, 0};
    // Corners are a flat list of x and z pairs with no height: the third pair, 200 and 10, decodes
    // to the vertex (200, 0, 10).
    block.vertices = {0, -10, 200, -10, 200, 10, 0, 10};
    level.regions.push_back(block);
    // Copying the block region gives both regions equal corners, but the writer still stores them
    // twice, so the second region's corners start four vertices after the first's.
    levelwriter::Region signal = block;
    signal.pairs[0] = {21, 4};
    signal.pairs[1] = {666, 2};
    level.regions.push_back(signal);
    return level;
}

// Builds the sample with the level writer and decodes it straight from memory, with no archive or
// land involved, so a failure here points at the file format and not at loading.
TEST(Gphybin, TheWritersFileDecodesIntoItsRecords) {
    const std::vector<uint8_t> bytes = levelwriter::Build(Sample());
    GphybinLayout layout;
    const char* reason = nullptr;
    ASSERT_TRUE(DecodeGphybin(bytes.data(), bytes.size(), &layout, &reason)) << reason;
    ASSERT_EQ(layout.paths.size(), 2u);
    ASSERT_EQ(layout.junctions.size(), 2u);
    // Only the crate is counted here: junctions are decoded into records of their own, while a
    // plain point is kept as an offset into the file's bytes, to be read later.
    ASSERT_EQ(layout.pointOffsets.size(), 1u);
    const LandPath& road = layout.paths[0];
    EXPECT_EQ(road.m_Type, 200);
    EXPECT_EQ(road.m_SubId, 6);
    EXPECT_EQ(road.m_StartPoint, 0);
    EXPECT_EQ(road.m_EndPoint, 1);
    EXPECT_EQ(road.m_Index, 0);
    EXPECT_EQ(road.m_LaneCount, 4);
    EXPECT_EQ(road.m_Density, 70);
    EXPECT_EQ(road.m_SpeedLimit, 90);
    EXPECT_EQ(road.m_LanesAgainst[1], 1);
    EXPECT_EQ(road.m_LanesAlong[0], 2);
    EXPECT_FLOAT_EQ(road.m_Length, 100.0f);
    EXPECT_FALSE(road.IsEnabled()) << "a path starts disabled";
    const LandPath& spur = layout.paths[1];
    EXPECT_EQ(spur.m_EndPoint, -1);
    EXPECT_EQ(spur.m_OneWay, 1);
    EXPECT_EQ(spur.m_Closed, 1);
    EXPECT_EQ(spur.m_Kind, 1);
    const ActionPoint& b = layout.junctions[1];
    EXPECT_EQ(b.GetPosition().x, 100.0f);
    ASSERT_EQ(b.m_JoinedCount, 2) << "the road's end and the spur's start";
    EXPECT_EQ(b.m_JoinedPaths[0], 0);
    // The direction tells which end of the path meets the junction: -1 where the path ends there,
    // as the road does at "b", and 1 where it starts, as the spur does.
    EXPECT_EQ(b.m_JoinedDirections[0], -1);
    EXPECT_EQ(b.m_JoinedPaths[1], 1);
    EXPECT_EQ(b.m_JoinedDirections[1], 1);
    EXPECT_EQ(b.m_OwnIndex, 1);
    UserData crate;
    // A plain point's record is 96 bytes long and is read from the original buffer, so that buffer
    // must still exist when the offsets are used.
    ASSERT_TRUE(crate.ReadRecord(bytes.data() + layout.pointOffsets[0], 96));
    ASSERT_EQ(layout.regions.size(), 2u);
    EXPECT_EQ(layout.regions[1].pairs[0].kind, 21);
    EXPECT_EQ(layout.regions[1].pairs[1].id, 2);
    // A region has four pairs of kind and id; a kind of -1 marks one that isn't used.
    EXPECT_EQ(layout.regions[1].pairs[2].kind, -1);
    ASSERT_EQ(layout.regions[0].vertexCount, 4u);
    EXPECT_EQ(layout.regions[0].vertices[2], (Vec3{200, 0, 10}));
    EXPECT_EQ(layout.regions[1].vertices, layout.regions[0].vertices + 4) << "one table of corners";
}

// A file made by hand: one path, one junction, one region of no vertices, with the low
// two bits of every offset set.
TEST(Gphybin, LowOffsetBitsAreIgnored) {
    // The sizes are the header, one path table entry, one point table entry, one region, one path
    // record and one junction record. Added up in that order they give the offsets on the next
    // line: 32, 36, 40, 64 and 200, with the end at 328.
    std::vector<uint8_t> b(32 + 4 + 4 + 24 + 136 + 128, 0);
    const uint32_t pathTable = 32, pointTable = 36, regions = 40, path = 64, junction = 200;
    // The header holds the path count at 0, the path table at 4, the action point count at 8, the
    // junction count at 12, the point table at 20, the region count at 24 and the region table at
    // 28. The counts carry no extra bits, only the offsets do.
    Put32(b, 0, 1);
    Put32(b, 4, pathTable | 3);
    Put32(b, 8, 1);
    Put32(b, 12, 1);
    Put32(b, 20, pointTable | 1);
    Put32(b, 24, 1);
    Put32(b, 28, regions | 2);
    // The table entries are offsets too and get the same treatment: 64 | 1 is 65, which must still
    // lead to the record at 64. Unmasked, every field of the path would be read one byte late.
    Put32(b, pathTable, path | 1);
    Put32(b, pointTable, junction | 3);
    Put16(b, path + 16, 200);
    Put16(b, path + 20, 0);
    Put16(b, path + 22, -1);
    // The matrix starts 16 bytes into the record and its last element lies 60 bytes further on.
    // The value 1 is checked below to show that the matrix was read from the right place.
    PutFloat(b, junction + 16 + 60, 1.0f);
    // A junction has room for seven joined paths: seven 16-bit indices from 96, seven 16-bit
    // directions from 110, then the count at 124. One is in use here, path 0 with direction 1.
    Put16(b, junction + 124, 1);
    Put16(b, junction + 96, 0);
    Put16(b, junction + 110, 1);
    Put16(b, regions + 8, 0);
    Put16(b, regions + 10, 9);
    // The three spare pairs need an explicit -1, because the zeroed buffer would otherwise give
    // them kind 0, which is the kind the sample's block region uses.
    for (int k = 1; k < 4; ++k) Put16(b, regions + 8 + 4 * static_cast<size_t>(k), -1);
    GphybinLayout layout;
    const char* reason = nullptr;
    ASSERT_TRUE(DecodeGphybin(b.data(), b.size(), &layout, &reason)) << reason;
    ASSERT_EQ(layout.paths.size(), 1u);
    EXPECT_EQ(layout.paths[0].m_Type, 200);
    EXPECT_EQ(layout.paths[0].m_EndPoint, -1);
    ASSERT_EQ(layout.junctions.size(), 1u);
    EXPECT_EQ(layout.junctions[0].GetMatrix().m[15], 1.0f);
    EXPECT_EQ(layout.junctions[0].m_JoinedCount, 1);
    EXPECT_EQ(layout.junctions[0].m_JoinedDirections[0], 1);
    ASSERT_EQ(layout.regions.size(), 1u);
    EXPECT_EQ(layout.regions[0].vertexCount, 0u);
    EXPECT_EQ(layout.regions[0].pairs[0].id, 9);
    EXPECT_TRUE(Land::PointInPolygon(layout.regions[0], Vec3{1e6f, 0, -1e6f})) << "no vertices: everywhere";
}

// Each case breaks one thing in a file that otherwise decodes, so a refusal can only come from
// that damage. Decoding is all or nothing: a refused file must give a reason and leave the layout
// empty.
TEST(Gphybin, EveryDamagedFieldRefusesTheWholeFile) {
    const std::vector<uint8_t> good = levelwriter::Build(Sample());
    // These offsets are used directly as positions in the buffer, which works because the writer
    // leaves their low two bits clear.
    const uint32_t pathTable = Get32(good, 4), pointTable = Get32(good, 20), regionTable = Get32(good, 28);
    const uint32_t road = Get32(good, pathTable), junctionB = Get32(good, pointTable + 4);
    // The third entry of the point table, after the two junctions.
    const uint32_t crate = Get32(good, pointTable + 8);
    const uint32_t size = static_cast<uint32_t>(good.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The sizes are chosen to fall just short or to be plainly too large. Two path entries need 8
    // bytes and get 4, two regions need 48 and get 24, and a point record needs 96 and gets 92.
    // Index 2 is a real action point but not a junction, and 40000 is above the 32767 a signed
    // 16-bit index can hold.
    const Case cases[] = {
        {"shorter than its header", [](std::vector<uint8_t>& b) { b.resize(31); }},
        {"the last vertex cut off", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"path table past the end", [&](std::vector<uint8_t>& b) { Put32(b, 4, size - 4); }},
        {"action-point table past the end", [&](std::vector<uint8_t>& b) { Put32(b, 20, size); }},
        {"region table past the end", [&](std::vector<uint8_t>& b) { Put32(b, 28, size - 24); }},
        {"too many paths for 16-bit indices", [](std::vector<uint8_t>& b) { Put32(b, 0, 40000); }},
        {"more junctions than action points", [](std::vector<uint8_t>& b) { Put32(b, 12, 4); }},
        {"a path record past the end", [&](std::vector<uint8_t>& b) { Put32(b, pathTable, size - 100); }},
        {"a path ending at a plain point", [&](std::vector<uint8_t>& b) { Put16(b, road + 22, 2); }},
        {"a path starting at -2", [&](std::vector<uint8_t>& b) { Put16(b, road + 20, -2); }},
        {"a path length that is no number", [&](std::vector<uint8_t>& b) { PutFloat(b, road + 48, nan); }},
        {"a junction joining eight paths", [&](std::vector<uint8_t>& b) { Put16(b, junctionB + 124, 8); }},
        {"a junction joining a path that is not there", [&](std::vector<uint8_t>& b) { Put16(b, junctionB + 96, 2); }},
        {"a joined direction of 0", [&](std::vector<uint8_t>& b) { Put16(b, junctionB + 110, 0); }},
        {"a junction record past the end", [&](std::vector<uint8_t>& b) { Put32(b, pointTable + 4, size - 100); }},
        {"a point record past the end", [&](std::vector<uint8_t>& b) { Put32(b, pointTable + 8, size - 92); }},
        {"a matrix that is no number", [&](std::vector<uint8_t>& b) { PutFloat(b, crate + 20, nan); }},
        {"a vertex count past the end", [&](std::vector<uint8_t>& b) { Put32(b, regionTable + 4, 0xFFFFFFFFu); }},
        {"a vertex array past the end", [&](std::vector<uint8_t>& b) { Put32(b, regionTable, size - 8); }},
        {"a vertex that is no number", [&](std::vector<uint8_t>& b) { PutFloat(b, Get32(b, regionTable), nan); }},
        {"a region count past the end", [](std::vector<uint8_t>& b) { Put32(b, 24, 0x10000000u); }},
    };
    for (const Case& c : cases) {
        // Works on a fresh copy, so that the damage of one case never carries over into the next.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        GphybinLayout layout;
        const char* reason = nullptr;
        EXPECT_FALSE(DecodeGphybin(bytes.data(), bytes.size(), &layout, &reason)) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        EXPECT_TRUE(layout.paths.empty() && layout.junctions.empty() && layout.pointOffsets.empty() &&
                    layout.regions.empty() && layout.vertices.empty())
            << c.what;
    }
}

// Checks both sides of the limit on shared corners: overlapping vertex arrays are accepted, but
// the total over all regions is bounded, so a small file can't demand a huge table of corners.
TEST(Gphybin, RegionsMayShareCornersButNotBeyondTheFilesBytes) {
    levelwriter::Level level = Sample();
    while (level.regions.size() < 13) level.regions.push_back(level.regions[0]);
    std::vector<uint8_t> bytes = levelwriter::Build(level);
    const uint32_t table = Get32(bytes, 28), size = static_cast<uint32_t>(bytes.size());
    GphybinLayout layout;
    const char* reason = nullptr;
    // Two regions on the same four corners: taken.
    Put32(bytes, table + 24, Get32(bytes, table));
    ASSERT_TRUE(DecodeGphybin(bytes.data(), bytes.size(), &layout, &reason)) << reason;
    // Compares the corners' values and not their addresses, so the decoder is free to copy shared
    // corners for each region.
    EXPECT_EQ(layout.regions[1].vertices[3], layout.regions[0].vertices[3]);
    // Thirteen regions each on every vertex the file could hold: refused.
    for (int i = 0; i < 13; ++i) {
        Put32(bytes, table + 24 * static_cast<uint32_t>(i), 0);
        // Each array alone fits in the file, so only the sum can be refused. Thirteen is the
        // fewest regions that manage it: with 1200 bytes each has 100 corners, so twelve give
        // 1200, which doesn't exceed the size, and thirteen give 1300.
        Put32(bytes, table + 24 * static_cast<uint32_t>(i) + 4, size / 12);
    }
    EXPECT_FALSE(DecodeGphybin(bytes.data(), bytes.size(), &layout, &reason));
    // The exact reason matters, since the arrays now cover bytes that aren't corners and the file
    // could be refused for those instead.
    EXPECT_STREQ(reason, "the regions' corners outnumber the file's bytes");
}

TEST(RegionTest, ConvexRegionsInEitherWindingWithTheirEdgesInside) {
    const Vec3 corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    const Vec3 turned[4] = {{0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {0, 0, 0}};
    // A region only points at its corners, so both arrays have to outlive the regions that use
    // them.
    LandRegion square;
    square.vertices = corners;
    square.vertexCount = 4;
    LandRegion reversed;
    reversed.vertices = turned;
    reversed.vertexCount = 4;
    // The height plays no part, as the point at y 99 shows. Points on an edge or a corner count as
    // inside, but lying on an edge's line isn't enough: (20, 0, 0) is in line with the edge from
    // (0, 0, 0) to (10, 0, 0) and still outside.
    struct Case {
        Vec3 p;
        bool inside;
    } cases[] = {
        {{5, 0, 5}, true},      {{5, 99, 5}, true},   {{0, 0, 5}, true},   {{10, 0, 10}, true},
        {{10.01f, 0, 5}, false}, {{5, 0, -0.01f}, false},
        // On the line of the first edge, beyond the region.
        {{20, 0, 0}, false},     {{-5, 0, 0}, false},
    };
    // Every point must get the same answer from both windings, so the test can't rely on the
    // inside being on one particular side of an edge.
    for (const Case& c : cases) {
        EXPECT_EQ(Land::PointInPolygon(square, c.p), c.inside) << c.p.x << "," << c.p.z;
        EXPECT_EQ(Land::PointInPolygon(reversed, c.p), c.inside) << c.p.x << "," << c.p.z;
    }
}

TEST_F(LandFixture, TheGlobalArchiveLoadsWhenPolledAndLogsItsCounts) {
    const std::string name = WriteLevel("GlobalPhysics", Sample());
    LogCapture log;
    // The first call only starts the load and returns false; the caller has to keep asking while
    // the archives are updated.
    EXPECT_FALSE(Land::LoadGlobalPhyArc(name.c_str(), nullptr)) << "the archive is streaming";
    ASSERT_TRUE(LoadGlobal(name));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading '" + name + "'."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 2 paths."));
    // The three action points include the two junctions, which the log also reports separately as
    // path nodes.
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 3 global actionpoints."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 2 path nodes."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 2 regions."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalFidBin, finished loading " + name + "'."));
    EXPECT_EQ(Land::GetPathCount(), 2);
    EXPECT_EQ(Land::GetJunctionCount(), 2);
    // Junctions take the first action point indices, and both lookups return the same object, not
    // a copy.
    EXPECT_EQ(Land::GetActionPoint(0), Land::GetJunction(0));
    EXPECT_EQ(Land::GetJunction(0)->m_TypeNumber, 3);
    EXPECT_EQ(Land::GetActionPoint(2)->m_TypeNumber, 600) << "made by the plain factory";
    EXPECT_EQ(Land::GetActionPoint(3), nullptr);
    EXPECT_EQ(Land::GetActionPoint(-1), nullptr);
    // Of the two regions only the second counts as a signal region; the block's region, with kind
    // 0, doesn't.
    EXPECT_EQ(Land::GetSignalRegionCount(), 1);
    // Asked again, it is read already.
    EXPECT_TRUE(Land::LoadGlobalPhyArc(name.c_str(), nullptr));
    EXPECT_EQ(Land::GetPathCount(), 2);
    Land::ReleaseGlobalPhyData();
    EXPECT_EQ(Land::GetPathCount(), 0);
    EXPECT_EQ(Land::GetSignalRegionCount(), 0);
    // The data is gone at once, but the archive needs some frames before it leaves the list.
    Frames(4);
    EXPECT_FALSE(IsArchiveListed((name + ".arc").c_str()));
}

// A global because the factory is installed as a plain function, which can't carry a counter of
// its own. The test sets it to 0 before loading.
int g_Made = 0;
// Counts the call before passing it on, so a record for which nothing is made is counted as well.
UserData* CountMade(int16_t type, const uint8_t* record, int32_t size, void* storage, int32_t storageSize) {
    ++g_Made;
    return UserData::CreatePlain(type, record, size, storage, storageSize);
}

TEST_F(LandFixture, WithoutJunctionsEveryActionPointGoesToTheFactory) {
    levelwriter::Level level;
    level.points.resize(3);
    level.points[1].type = UserData::TYPE_NONE;
    levelwriter::Path lone;
    lone.name = "lone";
    level.paths.push_back(lone);
    world.userDataFactory = &CountMade;
    // Set together with the factory, because objects made by CreatePlain have to be given back
    // through the matching release.
    world.userDataRelease = &UserData::DestroyPlain;
    g_Made = 0;
    ASSERT_TRUE(LoadGlobal(WriteLevel("NoJunctions", level)));
    EXPECT_EQ(g_Made, 3);
    EXPECT_EQ(Land::GetJunctionCount(), 0);
    // A point that made nothing keeps its place: the count stays 3 and index 1 is null, so the
    // indices of later points don't shift. Callers must therefore expect null even within the
    // count.
    EXPECT_EQ(Land::GetActionPointCount(), 3);
    EXPECT_EQ(Land::GetActionPoint(1), nullptr) << "type -999 makes nothing";
    EXPECT_EQ(Land::GetPath(0)->m_StartPoint, -1);
}

TEST_F(LandFixture, ADamagedOrMissingFileLeavesNoGlobalDataAndTheLoadGoesOn) {
    std::vector<uint8_t> bytes = levelwriter::Build(Sample());
    // Follows two offsets to reach the road: the header's entry at 4 gives the path table, whose
    // first entry gives the record. The end point is 22 bytes into it, and 7 is beyond the two
    // junctions.
    Put16(bytes, Get32(bytes, Get32(bytes, 4)) + 22, 7); // the road ends at no junction
    const std::string damaged = WriteArchive("Damaged", {{"gphybin", std::string(bytes.begin(), bytes.end())}});
    LogCapture log;
    // A true result means that the load is over, not that it succeeded. Otherwise a caller polling
    // for true would wait forever on a bad file; the failure shows in the log and in the zero
    // counts.
    ASSERT_TRUE(LoadGlobal(damaged));
    EXPECT_TRUE(log.contains("ERROR: Land::LoadGlobalPhyArc: \"gphybin\" of " + damaged +
                             " is damaged (a path ends at an action point that is not a junction)"));
    EXPECT_EQ(Land::GetPathCount(), 0);
    EXPECT_EQ(Land::GetActionPointCount(), 0);
    EXPECT_EQ(Land::GetRegionCount(), 0);
    const std::string missing = WriteArchive("NoFile", {{"readme", "no physics here"}});
    ASSERT_TRUE(LoadGlobal(missing));
    EXPECT_TRUE(log.contains("the archive has no file \"gphybin\""));
    // Unlike the two archives before it, this one isn't an archive at all, so it fails while
    // loading and the search for "gphybin" is never reached.
    dir.write("Broken.arc", std::string(300, 'z'));
    ASSERT_TRUE(LoadGlobal(dir.file("Broken")));
    EXPECT_TRUE(log.contains("did not load; the level has no paths, action points or regions"));
}

TEST_F(LandFixture, UserPhysicsDataTakeActionPointsAndRegionsButNoJunctions) {
    const std::string name = WriteLevel("UserPhysics", Sample());
    LogCapture log;
    bool loaded = false;
    // Each turn asks once and then lets the archives stream on. The limit of 200 turns makes a
    // load that never finishes fail the test instead of hanging it.
    for (int i = 0; i < 200 && !loaded; ++i) {
        loaded = Land::LoadUserPhyData(name.c_str(), nullptr);
        UpdateArchives();
    }
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(log.contains("[Land::SetupUserPhyData] Loading 3 user actionpoints."));
    EXPECT_TRUE(log.contains("[Land::SetupUserPhyData] WARNING: User phy data does not currently support paths"));
    // The two junction records are counted but stay null, which keeps the crate at index 2, the
    // same index it has in the global data.
    EXPECT_EQ(Land::GetUserActionPointCount(), 3);
    EXPECT_EQ(Land::GetUserActionPoint(0), nullptr) << "a junction record holds nothing";
    EXPECT_EQ(Land::GetUserActionPoint(2)->m_TypeNumber, 600);
    EXPECT_EQ(Land::GetUserRegionCount(), 2);
    // No global file is loaded here, so the one signal region comes from the user data: both
    // sources feed the same count, and releasing the user data has to take it back to 0.
    EXPECT_EQ(Land::GetSignalRegionCount(), 1);
    EXPECT_TRUE(log.contains("[Land::SetupUserPhyData] Finished loading " + name + "'"));
    bool released = false;
    // Releasing is polled as well, with the archives updated between the calls until it reports
    // that it is done.
    for (int i = 0; i < 20 && !released; ++i) {
        released = Land::ReleaseUserPhyData();
        UpdateArchives();
    }
    EXPECT_TRUE(released);
    EXPECT_EQ(Land::GetUserActionPointCount(), 0);
    EXPECT_EQ(Land::GetSignalRegionCount(), 0);
}

} // namespace

} // namespace global_physics_test
