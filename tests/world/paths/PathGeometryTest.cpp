// A path's positions on hand-made geometry: the segment at a distance, the fraction
// along it, path to world and back (with the road's quadrilateral), the nearest segment
// with its tie rule, lanes, a mover's box in a segment's frame, and the cursor list.

#include "world/movers/Mover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <gtest/gtest.h>

namespace path_geometry_test {

namespace {

// A path over the given centre points with edges `half` either side of each segment's
// direction (the negative side is where d.z v.x - d.x v.z > 0: -z for a road along +x),
// distances along the points, lane 0 at -1 (against) and lane 1 at +1 (along).
struct TestPath {
    explicit TestPath(std::vector<Vec3> centre, float half = 2.0f) {
        g.centre = centre;
        float along = 0.0f;
        for (size_t i = 0; i < centre.size(); ++i) {
            if (i > 0) along += (centre[i] - centre[i - 1]).Length();
            g.distances.push_back(along);
            const Vec3 d = (centre[i + 1 < centre.size() ? i + 1 : i] - centre[i > 0 ? i - 1 : i]).Normalised();
            const Vec3 side{d.z * half, 0.0f, -d.x * half}; // towards the negative side
            g.negativeEdge.push_back(centre[i] + side);
            g.positiveEdge.push_back(centre[i] - side);
        }
        const size_t n = centre.size();
        g.lanes.resize(2);
        g.lanes[0].offsets.assign(n, -1.0f);
        g.lanes[1].offsets.assign(n, 1.0f);
        path.m_LanesAgainst[0] = path.m_LanesAgainst[1] = 0;
        path.m_LanesAlong[0] = path.m_LanesAlong[1] = 1;
        path.m_Length = along;
        path.AttachGeometry(&g);
    }
    PathGeometry g;
    LandPath path;
};

TEST(PathPositions, TheSegmentAtADistanceAndTheFractionAlongIt) {
    TestPath two({{0, 0, 0}, {10, 0, 0}});
    for (float x : {-5.0f, 0.0f, 5.0f, 10.0f, 50.0f}) {
        EXPECT_EQ(two.path.FindSegmentAtDistance(x, 1), 0) << x;
        EXPECT_EQ(two.path.FindSegmentAtDistance(x, -1), 1) << "two points: by the side alone, " << x;
    }
    TestPath road({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    struct Case {
        float x;
        int side;
        int segment;
    } cases[] = {
        {5, 1, 0},   {10, 1, 1}, // exactly on point 1: the segment that starts there
        {10, -1, 2}, {15, -1, 2}, {25, 1, 2}, {-4, 1, 0}, {99, 1, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(road.path.FindSegmentAtDistance(c.x, c.side), c.segment) << c.x << " " << c.side;
    int32_t s = -1;
    EXPECT_FLOAT_EQ(road.path.GetSegmentFraction(15.0f, &s), 0.5f);
    EXPECT_EQ(s, 1);
    EXPECT_FLOAT_EQ(road.path.GetSegmentFraction(-4.0f, &s), 0.0f) << "below the first point: clamped to 0";
    EXPECT_EQ(s, 0);
    // Equal cumulative distances (a doubled point) give no fraction, not a division by 0.
    TestPath doubled({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    EXPECT_FLOAT_EQ(doubled.path.GetSegmentFraction(10.0f, &s), 0.0f);
    EXPECT_FLOAT_EQ(doubled.path.PathToWorld(PathPosition{0, 0, 10}).x, 10.0f);
}

TEST(PathPositions, PathToWorldNeverPassesTheEdgeLine) {
    TestPath road({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    struct Case {
        PathPosition p;
        Vec3 world;
    } cases[] = {
        {{0, 0, 5}, {5, 0, 0}},
        {{1.5f, 0, 5}, {5, 0, 1.5f}},    // positive side
        {{-1.5f, 0, 15}, {15, 0, -1.5f}}, // negative side
        {{9, 0, 5}, {5, 0, 2}},           // past the positive edge: on it
        {{-9, 0, 5}, {5, 0, -2}},
    };
    for (const Case& c : cases) {
        const Vec3 w = road.path.PathToWorld(c.p);
        EXPECT_NEAR(w.x, c.world.x, 1e-5f) << c.p.offset << " " << c.p.distance;
        EXPECT_NEAR(w.z, c.world.z, 1e-5f) << c.p.offset << " " << c.p.distance;
    }
}

TEST(PathPositions, WorldToPathFollowsTheRoadsQuadrilateral) {
    TestPath road({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    struct Case {
        Vec3 p;
        int segment;
        bool clamp;
        float offset, distance;
    } cases[] = {
        {{5, 3, 0}, 0, false, 0.0f, 5.0f}, // on the centre line: offset 0, height left out
        {{5, 0, 1.5f}, 0, false, 1.5f, 5.0f},
        {{15, 0, -1}, 1, false, -1.0f, 15.0f},
        {{-3, 0, -1}, 0, false, -1.0f, -3.0f},
        {{-3, 0, -1}, 0, true, -1.0f, 0.0f}, // clamped into the segment
        {{25, 0, 0}, 1, true, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        const PathPosition q = road.path.WorldToPath(c.p, c.segment, c.clamp);
        EXPECT_NEAR(q.offset, c.offset, 1e-5f) << c.p.x << " " << c.p.z;
        EXPECT_NEAR(q.distance, c.distance, 1e-5f) << c.p.x << " " << c.p.z;
        EXPECT_FLOAT_EQ(q.height, 0.0f);
    }
    // A positive edge that leans forward (from (0, 2) to (14, 2) beside the centre
    // segment (0, 0)-(10, 0)): its middle (7, 2) lies half way along the segment, and
    // the point half way across at x 7 at 0.7 x (1 - 0.4 / 1.4 x 0.5) = 0.6.
    road.g.positiveEdge[1] = Vec3{14, 0, 2};
    EXPECT_NEAR(road.path.WorldToPath(Vec3{7, 0, 2}, 0, false).distance, 5.0f, 1e-4f);
    EXPECT_NEAR(road.path.WorldToPath(Vec3{7, 0, 1}, 0, false).distance, 6.0f, 1e-4f);
    // A segment of no length measures from its point.
    TestPath doubled({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    const PathPosition q = doubled.path.WorldToPath(Vec3{10, 0, 3}, 1, true);
    EXPECT_FLOAT_EQ(q.distance, 10.0f);
    EXPECT_FLOAT_EQ(q.offset, 3.0f);
}

TEST(PathPositions, TheNearestSegmentAndItsTieAcrossACorner) {
    // A corner at (10, 0, 0): its positive-side edge point is (8, 0, 2), inside the bend.
    TestPath bend({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    bend.g.positiveEdge[1] = Vec3{8, 0, 2};
    int16_t s = -2;
    float t = -1.0f;
    EXPECT_FLOAT_EQ(bend.path.FindNearestSegment(0, 2, Vec3{5, 7, 1}, &s, &t, true), 1.0f) << "flattened";
    EXPECT_EQ(s, 0);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(bend.path.FindNearestSegment(0, 2, Vec3{5, 7, 1}, &s, &t, false), 50.0f);
    // Both segments reach (12, 0, -1) and (12, 0, -3) at the corner point, 5 and 13
    // squared away; the line through the corner and its edge point (x + z = 10) parts
    // them: the side of point 2 belongs to segment 1.
    EXPECT_FLOAT_EQ(bend.path.FindNearestSegmentFlat(0, 2, Vec3{12, 0, -1}, &s, &t), 5.0f);
    EXPECT_EQ(s, 1);
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(bend.path.FindNearestSegmentFlat(0, 2, Vec3{12, 0, -3}, &s, &t), 13.0f);
    EXPECT_EQ(s, 0);
    EXPECT_FLOAT_EQ(t, 1.0f);
    // The last point of the range is inclusive: 1..2 holds segment 1 alone.
    EXPECT_FLOAT_EQ(bend.path.FindNearestSegmentFlat(1, 2, Vec3{11, 0, 9}, &s, nullptr), 1.0f);
    EXPECT_EQ(s, 1);
    // No segment: a range of one point, or of a segment of no length.
    EXPECT_FLOAT_EQ(bend.path.FindNearestSegmentFlat(2, 2, Vec3{0, 0, 0}, &s, &t), 1e10f);
    EXPECT_EQ(s, -1);
    TestPath doubled({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    EXPECT_FLOAT_EQ(doubled.path.FindNearestSegmentFlat(1, 2, Vec3{10, 0, 4}, &s, &t), 1e10f);
    EXPECT_EQ(s, -1);
}

TEST(PathPositions, LanesPointIndicesAndAMoversBoxInASegmentsFrame) {
    TestPath road({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    EXPECT_EQ(road.path.FindLaneNearOffset(0.8f, 1), 1);
    EXPECT_EQ(road.path.FindLaneNearOffset(-3.0f, 1), 0);
    EXPECT_EQ(road.path.FindLaneNearOffset(0.0f, 1), 1) << "a tie keeps the lane along, scanned first";
    road.path.m_LanesAlong[0] = road.path.m_LanesAlong[1] = -1;
    road.path.m_LanesAgainst[0] = road.path.m_LanesAgainst[1] = -1;
    EXPECT_EQ(road.path.FindLaneNearOffset(0.0f, 1), -1);
    EXPECT_EQ(road.path.OffsetPointIndex(1, 1), 2);
    EXPECT_EQ(road.path.OffsetPointIndex(2, 1), -1);
    EXPECT_EQ(road.path.OffsetPointIndex(0, -1), -1);

    Mover mover; // no geometry: the unit box
    mover.SetPosition(Vec3{15, 0, 1});
    mover.m_LinearVelocity = Vec3{3, 0, -2};
    Vec3 mn{0, 0, 0}, mx{0, 0, 0}, v{0, 0, 0};
    road.path.GetMoverBoundsInSegmentFrame(mover, 1, &mn, &mx, &v);
    // Segment 1 runs along +x from distance 10: side is +z, along +x.
    EXPECT_FLOAT_EQ(mn.x, 0.0f);
    EXPECT_FLOAT_EQ(mx.x, 2.0f);
    EXPECT_FLOAT_EQ(mn.y, -1.0f);
    EXPECT_FLOAT_EQ(mn.z, 14.0f);
    EXPECT_FLOAT_EQ(mx.z, 16.0f);
    EXPECT_FLOAT_EQ(v.x, -2.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
}

TEST(PathCursors, CursorsJoinAPathsListAndLeaveItOnResetOrWhenThePathGoes) {
    Object a, b;
    PathCursor first, second;
    first.SetOwner(&a);
    second.SetOwner(&b);
    PathCursorIterator it;
    {
        TestPath road({{0, 0, 0}, {10, 0, 0}});
        road.path.AppendCursor(&first);
        road.path.AppendCursor(&second);
        it.Init(&road.path);
        EXPECT_EQ(it.Step(0), &a) << "forwards from the head";
        EXPECT_EQ(it.Step(0), &b);
        EXPECT_EQ(it.Step(0), nullptr) << "back at the head";
        it.Init(&road.path);
        EXPECT_EQ(it.Step(1), &b) << "backwards from the head";
        first.m_Gap = 3.0f;
        first.Reset();
        EXPECT_FALSE(first.IsLinked());
        EXPECT_FLOAT_EQ(first.m_Gap, PathCursor::NO_GAP);
        EXPECT_EQ(first.m_Direction, 1);
        it.Init(&road.path);
        EXPECT_EQ(it.Step(0), &b);
        EXPECT_EQ(it.Step(0), nullptr);
        // A copy stands where the cursor stands but is on no list.
        second.m_Position.distance = 4.0f;
        PathCursor copy(second);
        EXPECT_FALSE(copy.IsLinked());
        EXPECT_FLOAT_EQ(copy.m_Position.distance, 4.0f);
        EXPECT_EQ(copy.GetOwner(), nullptr);
    }
    EXPECT_FALSE(second.IsLinked()) << "a path that goes lets its cursors go";
}

} // namespace

} // namespace path_geometry_test
