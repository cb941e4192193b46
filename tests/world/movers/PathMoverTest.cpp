// Path movers on a written road network: the nearest path of the mover's type, points
// reached within 25 units, the continuations at a path's end (never the same path while
// another is joined; the way back at a dead end; a path left backwards from its last
// point), a disabled path, the PATH-MOVER scope and the spawn flags.

#include "BlockFixture.h"
#include "core/RandNum.h"
#include "world/movers/PathMover.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

namespace path_mover_test {

namespace {

// Junction j at (100, 100) joins west (arriving from w), east (one-way, leaving), south
// (one-way towards j: left backwards from j) and back (towards x at (30, 120)); w joins
// west alone.
const char* kLevel = "junction w 20 0 100\n"
                     "junction j 100 0 100\n"
                     "junction e 180 0 100\n"
                     "junction s 100 0 20\n"
                     "junction x 30 0 120\n"
                     "path west w j\n"
                     "path east j e oneway\n"
                     "path south s j oneway\n"
                     "path back j x\n"
                     "block 0 blk00 cells 0 0 3 3 step 32\n"
                     "region 0:0 vertices 0,0 256,0 256,256 0,256\n";

enum { WEST, EAST, SOUTH, BACK };

struct PathMovers : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level(kLevel);
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
    }
    static LandPath* P(int i) { return Land::GetPath(i); }
    static Vec3 Point(int path, int i) { return P(path)->GetGeometry()->centre[static_cast<size_t>(i)]; }
    levelwriter::Level level;
};

TEST_F(PathMovers, AttachesToTheNearestPathOfItsTypeAndReachesPointsWithin25Units) {
    PathMover mover;
    // On west, 4 units off its line; west is of another type, so back (about 7 away) is
    // taken.
    P(WEST)->m_Type = 300;
    mover.SetPosition(Vec3{60, 0, 104});
    mover.StepAlongPath();
    EXPECT_EQ(mover.GetPath(), P(BACK));
    EXPECT_EQ(mover.m_Direction, 1);
    int best = 0;
    for (int i = 1; i < P(BACK)->GetPointCount(); ++i) {
        if ((Point(BACK, i) - Vec3{60, 0, 104}).Length() < (Point(BACK, best) - Vec3{60, 0, 104}).Length()) best = i;
    }
    // The search starts at the nearest point; the step goes on at once, and the point
    // after it (20 on) lies within 25, so it is reached too.
    EXPECT_EQ(mover.m_Point, best + 1);
    EXPECT_LT((Point(BACK, best + 1) - Vec3{60, 0, 104}).Length(), PathMover::REACH);
    P(WEST)->m_Type = 200;

    // At west's first point: the next (16 units on) is within 25, so it counts as reached
    // and the target stays; one step on, the point after (32 away) becomes the target.
    PathMover walker;
    walker.SetPosition(Point(WEST, 0));
    walker.SetPath(P(WEST));
    walker.m_Point = 0;
    walker.StepAlongPath();
    EXPECT_EQ(walker.m_Point, 1);
    EXPECT_EQ(walker.m_Target, (Vec3{0, 0, 0}));
    walker.StepAlongPath();
    EXPECT_EQ(walker.m_Point, 1);
    EXPECT_EQ(walker.m_NextPoint, 2);
    EXPECT_EQ(walker.m_Target, Point(WEST, 2));

    // A disabled path leaves everything as it was.
    P(WEST)->Disable();
    walker.m_Target = Vec3{1, 2, 3};
    walker.StepAlongPath();
    EXPECT_EQ(walker.m_Point, 1);
    EXPECT_EQ(walker.m_Target, (Vec3{1, 2, 3}));
    P(WEST)->Enable();

    // Reset forgets the path: the next step searches again.
    walker.Reset();
    EXPECT_EQ(walker.GetPath(), nullptr);
    EXPECT_EQ(walker.m_Direction, 1);
}

TEST_F(PathMovers, APathsEndLeadsOntoAnotherJoinedPathAtRandomOrBackAtADeadEnd) {
    const int last = P(WEST)->GetPointCount() - 1;
    bool sawSouth = false;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        RandNum::SetSeeds(seed, seed * 7u + 3u);
        PathMover mover;
        mover.SetPosition(Point(WEST, last));
        mover.SetPath(P(WEST));
        mover.m_Point = static_cast<int16_t>(last);
        mover.StepAlongPath();
        LandPath* next = mover.GetPath();
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, P(WEST)) << "another path is joined at j";
        if (next == P(SOUTH)) {
            // South's join entry at j says it is left backwards: from its last point.
            sawSouth = true;
            EXPECT_EQ(mover.m_Direction, -1);
            EXPECT_EQ(mover.m_Point, P(SOUTH)->GetPointCount() - 1);
        } else {
            EXPECT_EQ(mover.m_Direction, 1);
            EXPECT_EQ(mover.m_Point, 0);
        }
        EXPECT_EQ(mover.m_NextPoint, mover.m_Point + mover.m_Direction);
    }
    EXPECT_TRUE(sawSouth);

    // At w only west is joined: west is taken again, forwards from its first point.
    PathMover back;
    back.SetPosition(Point(WEST, 0));
    back.SetPath(P(WEST));
    back.m_Point = 0;
    back.m_Direction = -1;
    back.StepAlongPath();
    EXPECT_EQ(back.GetPath(), P(WEST));
    EXPECT_EQ(back.m_Direction, 1);
    EXPECT_EQ(back.m_Point, 0);
}

TEST_F(PathMovers, TheScopeTheSpawnFlagsAndTheCopy) {
    PathMover mover;
    LogCapture log;
    ScriptReader reader;
    const std::string text = "MOVER { NAME WALKER } PATH-MOVER { SPAWNABLE PATH-TYPE 7 BOGUS TURN-STEP 0.5 } AFTER";
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "walker.txt"));
    reader.NextToken();
    mover.ReadScript(reader);
    EXPECT_STREQ(reader.NextToken(), "AFTER");
    EXPECT_STREQ(mover.GetName(), "WALKER");
    EXPECT_EQ(mover.m_PathType, 7);
    EXPECT_FLOAT_EQ(mover.m_TurnStep, 0.5f);
    EXPECT_EQ(mover.m_PathSpawnable[0], 1);
    EXPECT_EQ(mover.m_PathSpawnable[1], 1);
    EXPECT_TRUE(log.contains("Error in PathMover: Unknown command: BOGUS"));
    // Each setter sets its own flag alone.
    PathMover other;
    other.SetSpawnable(1);
    EXPECT_EQ(other.m_PathSpawnable[0], 1);
    EXPECT_EQ(other.m_PathSpawnable[1], 0);
    other.SetSpawnReady(1);
    EXPECT_EQ(other.m_PathSpawnable[1], 1);

    // A clone in the world walks the same path from the same point.
    ASSERT_TRUE(world.AddMover(&mover));
    mover.SetPath(P(BACK));
    mover.m_Point = 2;
    mover.m_Direction = -1;
    Mover* clone = mover.Clone();
    auto* copy = ObjectCast<PathMover>(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPath(), P(BACK));
    EXPECT_EQ(copy->m_Point, 2);
    EXPECT_EQ(copy->m_Direction, -1);
    EXPECT_EQ(copy->m_PathType, 7);
    world.RemoveMover(clone);
    delete clone;
    world.RemoveMover(&mover);
}

} // namespace

} // namespace path_mover_test
