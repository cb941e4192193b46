// Route planning over road networks written by the level writer and loaded through the
// land: A* ties, plans on one path, the start rule, the overshoot limit, the waypoint
// and record limits, and damaged networks (a path end outside the junctions, a route
// longer than the plan holds).

#include "BlockFixture.h"
#include "actors/ai/AIPathFollow.h"
#include "world/land/Land.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <string>
#include <vector>

namespace ai_path_follow_test {

namespace {

struct PathFollow : BlockFixture {
    void Load(const std::string& source) {
        level = Level(source);
        LoadLevel(level);
    }
    static PlanCursor On(int32_t path, float distance, float fromVehicle = 1.0f) {
        PlanCursor c;
        c.path = Land::GetPath(path);
        c.distance = distance;
        c.fromVehicle = fromVehicle;
        return c;
    }
    static std::vector<std::pair<int, int>> Entries(const AIPathFollow& f) {
        std::vector<std::pair<int, int>> out;
        for (int32_t i = 0; i < f.routeCount; ++i) out.push_back({f.routePaths[i], f.routeDirs[i]});
        return out;
    }
    levelwriter::Level level;
};

using Plan = std::vector<std::pair<int, int>>;

// Two ways of equal length from j0 to j3, through the upper and the lower junction.
std::string Diamond(bool upperFirst) {
    const std::string up = "junction up 50 0 50\n", down = "junction down 50 0 -50\n";
    return "junction j0 0 0 0\n" + (upperFirst ? up + down : down + up) +
           "junction j3 100 0 0\njunction j4 150 0 0\njunction j5 -50 0 0\n"
           "path s j5 j0\npath a j0 up\npath b j0 down\npath c up j3\npath d down j3\npath g j3 j4\n";
}

} // namespace

// (One level a test: the land keeps the first level it loads.)
// Path ids: 0 s, 1 a (to up), 2 b (to down), 3 c (up on), 4 d (down on), 5 g.
TEST_F(PathFollow, OnEqualCostsTheLowerJunctionIndexIsExpandedFirst) {
    Load(Diamond(true));
    AIPathFollow f;
    const PlanCursor start = On(0, 25.0f), goal = On(5, 25.0f);
    EXPECT_EQ(f.planRoute(&start, 1, &goal, 1, true), 1);
    EXPECT_EQ(Entries(f), (Plan{{0, 1}, {1, 1}, {3, 1}, {5, 1}})) << "through the upper junction, index 1";
}

TEST_F(PathFollow, OnEqualCostsTheLowerJunctionIndexIsExpandedFirstWhicheverWayItLies) {
    Load(Diamond(false));
    AIPathFollow f;
    const PlanCursor start = On(0, 25.0f), goal = On(5, 25.0f);
    EXPECT_EQ(f.planRoute(&start, 1, &goal, 1, true), 1);
    EXPECT_EQ(Entries(f), (Plan{{0, 1}, {2, 1}, {4, 1}, {5, 1}})) << "through the lower junction, index 1";
}

TEST_F(PathFollow, AStartAndAGoalOnOnePathGiveOneEntryTowardsTheGoal) {
    Load("junction a 0 0 0\njunction b 200 0 0\npath p a b\n");
    AIPathFollow f;
    PlanCursor start = On(0, 100.0f);
    PlanCursor ahead = On(0, 150.0f), behind = On(0, 20.0f);
    EXPECT_EQ(f.planRoute(&start, 1, &ahead, 1, true), 1);
    EXPECT_EQ(Entries(f), (Plan{{0, 1}}));
    // The plan already ends so: nothing is added.
    f.routeEnd = 0;
    EXPECT_EQ(f.planRoute(&start, 1, &ahead, 1, true), 1);
    EXPECT_EQ(Entries(f), (Plan{{0, 1}}));
    AIPathFollow g;
    EXPECT_EQ(g.planRoute(&start, 1, &behind, 1, true), 1);
    EXPECT_EQ(Entries(g), (Plan{{0, -1}}));
    // An excluded start is skipped when asked.
    start.excluded = 1;
    AIPathFollow h;
    EXPECT_EQ(h.planRoute(&start, 1, &ahead, 1, true), 0);
    EXPECT_EQ(h.planRoute(&start, 1, &ahead, 1, false), 1);
}

TEST_F(PathFollow, ACursorAtAPathsEndIsTakenOnlyWhenNoneLiesInside) {
    Load(Diamond(true));
    // Cursor 0 at the end of "a" (distance = its length) is nearer the vehicle, cursor 1
    // lies inside "b": only "b" starts the search.
    const float aLength = Land::GetPath(1)->m_Length;
    const PlanCursor starts[2] = {On(1, aLength, 0.5f), On(2, 30.0f, 3.0f)};
    const PlanCursor goal = On(5, 25.0f);
    AIPathFollow f;
    ASSERT_EQ(f.planRoute(starts, 2, &goal, 1, true), 1);
    EXPECT_EQ(Entries(f), (Plan{{2, 1}, {4, 1}, {5, 1}}));
    // With both at an end, the nearer alone is taken.
    const PlanCursor ends[2] = {On(2, 0.0f, 3.0f), On(1, aLength, 0.5f)};
    AIPathFollow g;
    ASSERT_EQ(g.planRoute(ends, 2, &goal, 1, true), 1);
    EXPECT_EQ(Entries(g), (Plan{{1, 1}, {3, 1}, {5, 1}}));
}

TEST_F(PathFollow, OvershootingTheWaypointByTheLimitStillAdvancesButFurtherDropsThePlan) {
    Load("junction a 0 0 0\njunction b 200 0 0\npath p a b\n");
    // W0 at the limit itself so that twice it, less W0, is exactly the limit.
    const float limit = AIPathFollow::OVERSHOOT_LIMIT;
    ASSERT_EQ(limit, 35.555557f);
    struct Case {
        float at;
        int32_t waypointAfter;
    };
    const Case cases[] = {{2.0f * limit, 1}, {2.0f * limit + 0.01f, 0}};
    for (const Case& c : cases) {
        AIWaypoint w0, w1;
        w0.pathId = w1.pathId = 0;
        w0.position.distance = limit;
        w1.position.distance = 150.0f;
        AIPathFollow f;
        ASSERT_TRUE(f.addWaypoint(&w0));
        ASSERT_TRUE(f.addWaypoint(&w1));
        EXPECT_EQ(w0.positionValid, 0) << "no world position from a path whose block is not in";
        PlanCursor cursor = On(0, 10.0f);
        ASSERT_TRUE(f.update(&cursor, 1));
        EXPECT_EQ(f.routeIndex, 0);
        EXPECT_EQ(Entries(f).front(), (std::pair<int, int>{0, 1}));
        cursor.distance = c.at;
        EXPECT_TRUE(f.update(&cursor, 1)) << "planned again at once";
        EXPECT_EQ(f.waypointIndex, c.waypointAfter) << c.at;
    }
}

TEST_F(PathFollow, PassingTheLastWaypointKeepsItAndPlansAgain) {
    Load("junction a 0 0 0\njunction b 200 0 0\npath p a b\n");
    AIWaypoint w;
    w.pathId = 0;
    w.position.distance = 50.0f;
    AIPathFollow f;
    f.addWaypoint(&w);
    PlanCursor cursor = On(0, 10.0f);
    ASSERT_TRUE(f.update(&cursor, 1));
    cursor.distance = 60.0f;
    ASSERT_TRUE(f.update(&cursor, 1));
    EXPECT_EQ(f.waypointIndex, 0);
    EXPECT_EQ(Entries(f), (Plan{{0, -1}})) << "back towards the waypoint";
}

TEST_F(PathFollow, TheTwentiethWaypointAndTheFifthRecordAreRefused) {
    Load("junction a 0 0 0\njunction b 200 0 0\npath p a b\n");
    AIWaypoint w[20];
    AIPathFollow f;
    for (int i = 0; i < 19; ++i) {
        w[i].pathId = 0;
        EXPECT_TRUE(f.addWaypoint(&w[i])) << i;
    }
    EXPECT_FALSE(f.addWaypoint(&w[19]));
    EXPECT_EQ(f.waypointCount, 19);
    PathFollowRecord r;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.addRecord(r)) << i;
    EXPECT_FALSE(f.addRecord(r));
    EXPECT_EQ(f.recordCount, 4);
}

TEST_F(PathFollow, APathEndOutsideTheJunctionsFailsThePlanInsteadOfReadingPastTheTables) {
    Load(Diamond(true));
    // A damaged record: path "c" ends at action point 99 of a network of 6 junctions.
    Land::GetPath(3)->m_EndPoint = 99;
    const PlanCursor start = On(0, 25.0f), goal = On(5, 25.0f);
    AIPathFollow f;
    EXPECT_EQ(f.planRoute(&start, 1, &goal, 1, true), 0);
    EXPECT_EQ(f.routeCount, 0);
}

// A chain of junctions 10 apart: the route from the first path to the last needs one
// entry a path.
std::string Chain(int paths) {
    std::string s;
    for (int i = 0; i <= paths; ++i) s += "junction j" + std::to_string(i) + " " + std::to_string(10 * i) + " 0 0\n";
    for (int i = 0; i < paths; ++i) {
        s += "path p" + std::to_string(i) + " j" + std::to_string(i) + " j" + std::to_string(i + 1) + "\n";
    }
    return s;
}

TEST_F(PathFollow, ARouteThatFillsThePlanIsPlanned) {
    Load(Chain(100));
    const PlanCursor start = On(0, 5.0f), goal = On(99, 5.0f);
    ASSERT_NE(goal.path, nullptr);
    AIPathFollow f;
    EXPECT_EQ(f.planRoute(&start, 1, &goal, 1, true), 1);
    EXPECT_EQ(f.routeCount, 100);
    EXPECT_EQ(f.routePaths[99], 99);
}

TEST_F(PathFollow, ARouteLongerThanThePlanHoldsIsRefused) {
    Load(Chain(101));
    const PlanCursor start = On(0, 5.0f), goal = On(100, 5.0f);
    ASSERT_NE(goal.path, nullptr);
    AIPathFollow f;
    EXPECT_EQ(f.planRoute(&start, 1, &goal, 1, true), 0);
    EXPECT_EQ(f.routeCount, 0);
}

} // namespace ai_path_follow_test
