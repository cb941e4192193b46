// The road network's choices over a written level: a junction's exits (turns, one-way,
// closed and closed-ended paths, sharp turns, the dead end), the exit towards a point,
// the continuations, major links, joining and unjoining paths, and the path set.

#include "BlockFixture.h"
#include "core/RandNum.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <cmath>

namespace path_network_test {

namespace {

// Junction j at (100, 100) joins, in slot order: west (arriving from w, sign -1), east
// (one-way, leaving, +1), north (closed, +1), south (one-way towards j, -1), back
// (leaving towards (30, 120): nearly straight back west, +1) and stub (no far end,
// +1). A signal junction region holds j and e.
const char* kLevel = "junction w 20 0 100\n"
                     "junction j 100 0 100\n"
                     "junction e 180 0 100\n"
                     "junction n 100 0 180\n"
                     "junction s 100 0 20\n"
                     "junction x 30 0 120\n"
                     "path west w j\n"
                     "path east j e oneway\n"
                     "path north j n closed\n"
                     "path south s j oneway\n"
                     "path back j x\n"
                     "path stub j -\n"
                     "block 0 blk00 cells 0 0 3 3 step 32\n"
                     "region 21:1 vertices 90,90 190,90 190,110 90,110\n"
                     "region 0:0 vertices 0,0 256,0 256,256 0,256\n";

enum { WEST, EAST, NORTH, SOUTH, BACK, STUB };
enum { W, J, E, N, S, X };

struct PathNetwork : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level(kLevel);
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
        g_PathOverride = -1;
    }
    void TearDown() override {
        g_PathOverride = -1;
        BlockFixture::TearDown();
    }
    static LandPath* P(int i) { return Land::GetPath(i); }
    static ActionPoint* A(int i) { return Land::GetJunction(i); }
    levelwriter::Level level;
};

TEST_F(PathNetwork, TheExitChoiceTurnsSkipsAndFallsBack) {
    ActionPoint* j = A(J);
    ASSERT_EQ(j->m_JoinedCount, 6);
    struct Case {
        int turn;
        bool against, avoidSharp;
        int exit;
        int16_t direction;
    } cases[] = {
        // Turn 0 steps backwards from the arriving slot: stub (no far end: open), ...
        {0, false, false, STUB, 1},
        // +1 starts at east (one-way, leaving along it: allowed).
        {1, false, false, EAST, 1},
        // +3 starts at south, one-way against its way: skipped unless allowed.
        {3, false, false, BACK, 1},
        {3, true, false, SOUTH, -1},
        // A turn of 7 at six joined paths becomes 5 (the slot before the arriving one).
        {7, false, false, STUB, 1},
        {-7, false, false, EAST, 1}, // -5: slot 1, stepping down
        // -2 starts at back, a turn of more than 135 degrees: with sharp turns avoided
        // the next one down (south, against: allowed here) is taken.
        {-2, false, false, BACK, 1},
        {-2, true, true, SOUTH, -1},
    };
    for (const Case& c : cases) {
        int16_t direction = 0;
        EXPECT_EQ(j->ChooseExitPath(P(WEST), c.turn, &direction, 0, nullptr, c.against, c.avoidSharp), P(c.exit))
            << "turn " << c.turn << " against " << c.against << " sharp " << c.avoidSharp;
        EXPECT_EQ(direction, c.direction) << "turn " << c.turn;
    }
    EXPECT_TRUE(P(WEST)->IsSharpTurnTo(1, P(BACK), 1));
    EXPECT_FALSE(P(WEST)->IsSharpTurnTo(1, P(EAST), 1));
    EXPECT_FALSE(P(WEST)->IsSharpTurnTo(1, P(STUB), 1)) << "no geometry: never sharp";
    // The closed path is never taken, even when nothing else is left.
    const int16_t onlyNorth[] = {201};
    P(NORTH)->m_Type = 201;
    EXPECT_EQ(j->ChooseExitPath(P(WEST), 1, nullptr, 1, onlyNorth, true, false), P(EAST))
        << "nothing passes: the start slot's path";
    // A path whose far end is closed is skipped while no path set is selected.
    A(E)->Disable();
    EXPECT_EQ(j->ChooseExitPath(P(WEST), 1, nullptr, 0, nullptr, false, false), P(BACK));
    EXPECT_FALSE(P(EAST)->IsOpen());
    g_PathOverride = 0;
    EXPECT_TRUE(P(EAST)->IsOpen());
    EXPECT_EQ(j->ChooseExitPath(P(WEST), 1, nullptr, 0, nullptr, false, false), P(EAST));
    g_PathOverride = -1;
    A(E)->Enable();
    // Traffic first: a path without it is taken only when nothing with it qualifies.
    P(STUB)->m_Density = 0;
    EXPECT_EQ(j->ChooseExitPath(P(WEST), 0, nullptr, 0, nullptr, false, true), P(EAST));
    // The dead end: w joins west alone, which is the way back.
    int16_t direction = 0;
    EXPECT_EQ(A(W)->ChooseExitPath(P(WEST), 0, &direction, 0, nullptr, false, true), P(WEST));
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(A(W)->ChooseExitPath(P(EAST), 0, &direction, 0, nullptr, false, true), nullptr) << "not joined here";
}

TEST_F(PathNetwork, TheExitTowardsATargetAndTheContinuations) {
    ActionPoint* j = A(J);
    int16_t direction = 0;
    EXPECT_EQ(j->ChooseExitTowards(Vec3{100, 0, 500}, P(WEST), &direction, 0, nullptr), P(NORTH))
        << "closed or not, the straightest";
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(j->ChooseExitTowards(Vec3{100, 0, -500}, P(WEST), &direction, 0, nullptr), P(SOUTH));
    EXPECT_EQ(direction, -1);
    // With east filtered out, north and south lie at right angles to a target due east:
    // the same score, and the first in slot order stays.
    const int16_t types[] = {200};
    P(EAST)->m_Type = 300;
    EXPECT_EQ(j->ChooseExitTowards(Vec3{500, 0, 100}, P(WEST), &direction, 1, types), P(NORTH));
    // Nothing passes the filter: the arriving path.
    const int16_t none[] = {999};
    EXPECT_EQ(j->ChooseExitTowards(Vec3{100, 0, 500}, P(WEST), &direction, 1, none), P(WEST));
    EXPECT_EQ(direction, -1);
    P(EAST)->m_Type = 200;

    // The straightest continuation of west across j runs on east.
    EXPECT_EQ(P(WEST)->PickContinuation(1, &direction, 0, nullptr), P(EAST));
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(P(STUB)->PickContinuation(1, &direction, 0, nullptr), nullptr) << "no action point ahead";
    // A random continuation: any joined path but west; with a filter nothing passes, west
    // back, starting at the end it came from.
    int16_t start = -1;
    EXPECT_EQ(P(WEST)->PickRandomContinuation(1, &direction, &start, 1, none), P(WEST));
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(start, P(WEST)->GetPointCount() - 1);
    RandNum::SetSeeds(7, 11);
    bool seen[6] = {};
    for (int i = 0; i < 200; ++i) {
        LandPath* next = P(WEST)->PickRandomContinuation(1, &direction, &start, 0, nullptr);
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next, P(WEST));
        seen[next->m_Index] = true;
        EXPECT_EQ(start, direction > 0 ? 0 : next->GetPointCount() - 1);
    }
    for (int p : {EAST, NORTH, SOUTH, BACK, STUB}) EXPECT_TRUE(seen[p]) << p;
}

TEST_F(PathNetwork, MajorLinksAndTheirJunctions) {
    EXPECT_TRUE(P(EAST)->IsMajorLink()) << "both ends in the same signal junction";
    // West (80 long): 10 busy at j (west, back, stub, closed north twice; east and south
    // once), but only 2 at w.
    EXPECT_FALSE(P(WEST)->IsMajorLink());
    A(W)->AddPath(SOUTH, -1); // south now ends at w as well: not enough either
    EXPECT_FALSE(P(WEST)->IsMajorLink());
    A(W)->AddPath(BACK, 1);
    A(W)->AddPath(STUB, 1);
    EXPECT_TRUE(P(WEST)->IsMajorLink()) << "2 + 1 + 2 + 2 busy at w";
    P(WEST)->m_Length = 151.0f;
    EXPECT_FALSE(P(WEST)->IsMajorLink()) << "longer than 150, ends in no one region";
}

TEST_F(PathNetwork, PathsAreJoinedAndUnjoined) {
    ActionPoint* j = A(J);
    EXPECT_FALSE(j->RemovePath(99)) << "no such path";
    EXPECT_FALSE(A(W)->RemovePath(EAST)) << "not joined there";
    ASSERT_TRUE(j->RemovePath(WEST));
    EXPECT_EQ(P(WEST)->m_EndPoint, -1);
    EXPECT_EQ(j->m_JoinedCount, 5);
    EXPECT_EQ(j->m_JoinedPaths[0], EAST) << "the later slots move down";
    EXPECT_EQ(j->m_JoinedPaths[5], -1);
    EXPECT_EQ(P(WEST)->GetNextActionPoint(1), nullptr);
    EXPECT_TRUE(P(WEST)->IsOpen()) << "an end without an action point counts as open";
    // End 0: the start when the path has none, else the end.
    ASSERT_TRUE(j->AddPath(WEST, 0));
    EXPECT_EQ(P(WEST)->m_EndPoint, J);
    EXPECT_EQ(j->m_JoinedDirections[5], -1);
    EXPECT_TRUE(j->AddPath(WEST, 1)) << "already joined: nothing changes";
    EXPECT_EQ(j->m_JoinedCount, 6);
    EXPECT_EQ(P(WEST)->GetNextActionPoint(1), j);
    EXPECT_EQ(P(WEST)->GetPrevActionPoint(1), A(W));
    EXPECT_EQ(P(WEST)->GetNextActionPoint(-1), A(W));
    // A seventh fits, an eighth does not; an index from nowhere is refused.
    EXPECT_FALSE(j->AddPath(-1, 0));
    EXPECT_FALSE(j->AddPath(6, 0));
    // Moving a path moves its geometry and its end junction.
    const Vec3 before = P(NORTH)->PathToWorld(PathPosition{0, 0, 10});
    const Vec3 end = A(N)->GetPosition();
    P(NORTH)->Translate(Vec3{0, 0, 5});
    EXPECT_FLOAT_EQ(P(NORTH)->PathToWorld(PathPosition{0, 0, 10}).z, before.z + 5.0f);
    EXPECT_FLOAT_EQ(A(N)->GetPosition().z, end.z + 5.0f);
    A(N)->AddPath(EAST, 7);
    EXPECT_EQ(P(EAST)->m_EndPoint, N) << "any other end value: the end, with that sign";
    EXPECT_EQ(A(N)->m_JoinedDirections[1], 7);
    // A full junction takes no more.
    ActionPoint* x = A(X);
    for (int p : {WEST, EAST, NORTH, SOUTH, BACK}) x->AddPath(p, 0);
    EXPECT_EQ(x->m_JoinedCount, 5);
    x->m_JoinedPaths[5] = x->m_JoinedPaths[6] = WEST;
    x->m_JoinedCount = 7;
    EXPECT_FALSE(x->AddPath(STUB, 1));
    EXPECT_EQ(x->m_JoinedCount, 7);
}

TEST_F(PathNetwork, APathSetOpensEveryPathAndSetsTheActionPoints) {
    A(E)->Disable();
    EXPECT_FALSE(P(EAST)->IsOpen());
    Land::SelectPathSet(3);
    EXPECT_EQ(g_PathOverride, 3);
    EXPECT_TRUE(P(EAST)->IsOpen());
    EXPECT_TRUE(A(E)->IsEnabled()) << "the junctions' kind is -1: every set";
    Land::SelectPathSet(-1);
    EXPECT_TRUE(P(EAST)->IsOpen());
}

TEST_F(PathNetwork, TheNearestPathAndItsPosition) {
    int16_t segment = -1;
    float distance = 0.0f;
    LandPath* path = Land::FindNearestPath(Vec3{60, 0, 101}, &segment, &distance, -1, 0, -1, true);
    ASSERT_EQ(path, P(WEST));
    EXPECT_NEAR(distance, 1.0f, 1e-4f);
    const PathPosition p = path->WorldToPath(Vec3{60, 0, 101}, segment, true);
    EXPECT_NEAR(p.distance, 40.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(p.offset), 1.0f, 1e-4f);
    const Vec3 back = path->PathToWorld(p);
    EXPECT_NEAR(back.x, 60.0f, 1e-3f);
    EXPECT_NEAR(back.z, 101.0f, 1e-3f);
}

} // namespace

} // namespace path_network_test
