// The land's searches: the nearest road to a position (with the height rule), the snap
// onto a road's edge, the global action points and their continuing search, the loaded
// blocks' action points, regions over no loaded cell, and the user data's searches
// while nothing is loaded.

#include "BlockFixture.h"
#include "world/movers/UserData.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

namespace land_query_test {

namespace {

// A road along z = 100 from x 4 to 120 (2 lanes, edges at z 96 and 104) through block 0
// over cells (0, 0)-(1, 1); global points 700, 700 and 701 (indices 2, 3 and 4 after the
// two junctions); block points 600 at (20, 0, 20) and (100, 0, 20); a signal junction
// region and the block's region.
const char* kLevel = "junction a 4 0 100\n"
                     "junction b 120 0 100\n"
                     "point p0 700 10 0 10\n"
                     "point p1 700 20 0 10 kind 3\n"
                     "point p2 701 30 0 10\n"
                     "path road a b lanes 2 against 0 0 along 1 1 type 200 sub 7\n"
                     "block 0 blk00 cells 0 0 1 1 step 16\n"
                     "place s0 600 20 0 20\n"
                     "place s1 600 100 0 20\n"
                     "region 21:4 vertices 0,90 20,90 20,110 0,110\n"
                     "region 0:0 vertices 0,0 128,0 128,128 0,128\n";

struct LandQueries : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level(kLevel);
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
    }
    void BringBlock() {
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
    }
    levelwriter::Level level;
};

TEST_F(LandQueries, TheNearestRoadMustNotLieFourOrMoreAboveThePosition) {
    BringBlock();
    int16_t segment = -1;
    float distance = 0.0f;
    // 5 above the road: found; 5 below it: not.
    LandPath* path = Land::FindNearestPath(Vec3{60, 5, 101}, &segment, &distance, -1, 0, -1, true);
    ASSERT_EQ(path, Land::GetPath(0));
    EXPECT_NEAR(distance, 1.0f, 1e-4f) << "measured on the ground plane";
    EXPECT_EQ(segment, 3) << "points 14.5 units apart from x 4: x 60 lies between points 3 and 4";
    EXPECT_EQ(Land::FindNearestPath(Vec3{60, -5, 101}, &segment, &distance, -1, 0, -1, true), nullptr);
    // The filters: the type (its masked bits cleared) and the sub id.
    EXPECT_EQ(Land::FindNearestPath(Vec3{60, 0, 101}, &segment, &distance, 201, 0, -1, true), nullptr);
    EXPECT_EQ(Land::FindNearestPath(Vec3{60, 0, 101}, &segment, &distance, 200, 1, -1, true), path);
    EXPECT_EQ(Land::FindNearestPathSimple(Vec3{60, 0, 101}, &segment, &distance, -1, 8, true), nullptr);
    EXPECT_EQ(Land::FindNearestPathSimple(Vec3{60, 0, 101}, &segment, &distance, -1, 7, true), path);
    // A road whose end action point is closed is not open.
    Land::GetActionPoint(1)->Disable();
    EXPECT_EQ(Land::FindNearestPath(Vec3{60, 0, 101}, &segment, &distance, -1, 0, -1, true), nullptr);
    Land::GetActionPoint(1)->Enable();
    EXPECT_EQ(Land::FindPath(200, 7), path);
    EXPECT_EQ(Land::FindPath(200, 6), nullptr);
}

TEST_F(LandQueries, APositionBesideTheRoadIsMovedOntoTheNearerEdge) {
    BringBlock();
    struct Case {
        Vec3 p;
        bool moved;
        float z;
    } cases[] = {
        {{60, 1, 110}, true, 104.0f},  // beyond the positive-side edge
        {{60, 1, 92}, true, 96.0f},    // beyond the negative-side edge
        {{60, 1, 104}, false, 104.0f}, // exactly on the edge line: on the road
        {{60, 1, 101}, false, 101.0f}, // between the edges
    };
    for (const Case& c : cases) {
        Vec3 p = c.p;
        EXPECT_EQ(Land::SnapToRoadEdge(&p), c.moved) << c.p.z;
        EXPECT_NEAR(p.z, c.z, 1e-4f) << c.p.z;
        EXPECT_FLOAT_EQ(p.x, 60.0f);
        EXPECT_FLOAT_EQ(p.y, 1.0f) << "the height is kept";
    }
    Vec3 far{60, 1, 300};
    EXPECT_FALSE(Land::SnapToRoadEdge(&far)) << "no road near";
}

TEST_F(LandQueries, TheContinuingSearchKeepsTheIdOfTheLastSearchFromTheStart) {
    UserData* p0 = Land::FindFirstActionPoint(700, -1, -1);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(p0->m_Index, 2);
    // A search with an index (not -1) that finds nothing keeps the id and the place.
    EXPECT_EQ(Land::FindFirstActionPoint(701, 2, -1), nullptr);
    UserData* p1 = Land::FindNextActionPoint();
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->m_Index, 3);
    EXPECT_EQ(Land::FindNextActionPoint(), nullptr);
    EXPECT_EQ(Land::FindNextActionPoint(), nullptr) << "at the end it stays there";
    // The kind: 3 matches only p1; the fourth key -1 matches any.
    EXPECT_EQ(Land::FindFirstActionPoint(700, -1, 3), p1);
    EXPECT_EQ(Land::FindFirstActionPointEx(700, -1, -1, -1), p0);
    EXPECT_EQ(Land::CountActionPoints(700), 2);
    EXPECT_EQ(Land::CountActionPoints(600), 0) << "the blocks' points are not global";
}

TEST_F(LandQueries, TheLoadedBlocksPointsAreFoundByKeysAndByNearness) {
    BringBlock();
    UserData* first = Land::FindLandBlockActionPoint(600, -1, true, -1);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->GetPosition().x, 20.0f);
    // Each block answers with its first point; a disabled one passes the question on to
    // the next block (there is none).
    first->Disable();
    EXPECT_EQ(Land::FindLandBlockActionPoint(600, -1, true, -1), nullptr);
    EXPECT_EQ(Land::FindLandBlockActionPoint(600, -1, false, -1), first);
    UserData* second = Land::FindLandBlockActionPoint(600, 1, true, -1);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->GetPosition().x, 100.0f) << "the second place has index 1";
    float distance = 0.0f;
    EXPECT_EQ(Land::FindNearestBlockActionPoint(Vec3{90, 0, 20}, &distance, 1, 600, nullptr), second);
    EXPECT_NEAR(distance, 10.0f, 1e-4f);
    EXPECT_EQ(Land::FindNearestBlockActionPoint(Vec3{90, 0, 20}, &distance, 0, 700, nullptr), nullptr);
    EXPECT_NEAR(distance, 1e5f, 1.0f) << "the square root of 1e10 when none";
    auto leftOnly = [](UserData* p) { return p->GetPosition().x < 50.0f; };
    EXPECT_EQ(Land::FindNearestBlockActionPoint(Vec3{90, 0, 20}, &distance, 2, 600, leftOnly), first);
}

TEST_F(LandQueries, OverNoLoadedCellEveryRegionIsTested) {
    // No block is loaded: all regions are candidates.
    const LandRegion* junction = Land::FindRegion(10, 0, 100, 21, -1);
    ASSERT_NE(junction, nullptr);
    EXPECT_EQ(junction->index, 0);
    EXPECT_EQ(Land::FindRegion(10, 0, 100, 21, 5), nullptr) << "another id";
    EXPECT_EQ(Land::FindRegion(10, 0, 100, 0, 0)->index, 1);
    EXPECT_EQ(Land::FindRegionAt(10, 0, 100), junction);
    EXPECT_EQ(Land::FindRegionAt(60, 0, 100), nullptr);
}

TEST_F(LandQueries, TheUserPointsAnswerFalseWhileTheirArchiveIsAbsent) {
    UserData* point = nullptr;
    int32_t count = -1;
    LogCapture log;
    EXPECT_FALSE(Land::GetUserActionPoint(&point, 600, -1, -1));
    EXPECT_FALSE(Land::GetNextUserActionPoint(&point));
    EXPECT_FALSE(Land::GetNumUserActionPoints(&count, 600));
    EXPECT_TRUE(log.contains("[Land::GetUserActionPoint] WARNING: User physics archive not loaded"));
    EXPECT_TRUE(log.contains("[Land::GetNextUserActionPoint] WARNING: User physics archive not loaded"));
    EXPECT_TRUE(log.contains("[Land::GetNumUserActionPoints] WARNING: User physics archive not loaded"));
    EXPECT_EQ(count, -1);
}

} // namespace

} // namespace land_query_test
