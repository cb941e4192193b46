// A traffic brain on a road written by the level writer: from its vehicle's path cursors
// it makes its route and gates and lays a look-ahead list along its lane at the speed it
// wants; on a road that ends without a junction the list runs out before the end.

#include "BlockFixture.h"
#include "actors/ai/AIVehicleBrain.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/UserData.h"
#include "world/paths/LandPath.h"

#include <cmath>
#include <string>

namespace traffic_on_road_test {

namespace {

struct TrafficOnRoad : BlockFixture {
    void Load(const std::string& source) {
        world.userDataFactory = &UserData::Create;
        LoadRoadBlock(&level, source);
    }
    // A vehicle at the point facing +x, with a traffic brain.
    VehicleMover* Car(const Vec3& at) {
        VehicleMover* v = new VehicleMover(0);
        EXPECT_TRUE(world.AddMover(v));
        const float rotation[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
        v->SetRotation(rotation);
        v->SetPosition(at);
        v->SetBrain(new AIVehicleBrain(v));
        return v;
    }
    static void Step(VehicleMover* v) {
        v->GatherPaths();
        v->m_Brain->preUpdate();
        v->m_Brain->update();
        v->m_Brain->think();
    }
    levelwriter::Level level;
};

} // namespace

TEST_F(TrafficOnRoad, TheLookAheadFollowsTheLaneAtTheWantedSpeed) {
    Load("junction a 8 0 100\njunction b 248 0 100\njunction c 248 0 200\n"
         "path p a b speed 20\npath q b c\n");
    VehicleMover* v = Car(Vec3{42, 0, 102});
    Step(v);
    auto* brain = static_cast<AIVehicleBrain*>(v->m_Brain);
    ASSERT_NE(brain->getRoutePath(0), nullptr);
    EXPECT_EQ(brain->getRoutePath(0)->m_Index, 0);
    EXPECT_EQ(brain->getRoutePath(1) ? brain->getRoutePath(1)->m_Index : -1, 1) << "on across the junction";
    const LookAheadList& l = v->m_Ai.lookAhead;
    ASSERT_GE(l.count, 3);
    EXPECT_EQ(l.points[0][0], 42.0f) << "point 0 is the vehicle";
    for (int i = 1; i < l.count; ++i) {
        const Vec3 p = l.Point(i);
        EXPECT_GT(p.x, 42.0f) << i;
        EXPECT_TRUE(std::isfinite(p.z)) << i;
        // Traffic wants 30 m/s here, the road allows 20.
        EXPECT_EQ(l.speeds[i], 20.0f) << i;
    }
    // The points keep to one side of the centre line: a lane, not the crown.
    const float side = l.points[1][2] - 100.0f;
    EXPECT_GT(std::fabs(side), 0.5f);
    for (int i = 2; i < l.count; ++i) EXPECT_NEAR(l.points[i][2] - 100.0f, side, 0.01f) << i;
}

TEST_F(TrafficOnRoad, OnADeadEndTheLookAheadRunsOutBeforeTheEnd) {
    Load("junction a 8 0 100\njunction z 248 0 100\npath p a z speed 20\n");
    // The road's far end has no junction: a dead end.
    Land::GetPath(0)->m_EndPoint = -1;
    VehicleMover* v = Car(Vec3{200, 0, 102});
    Step(v);
    const LookAheadList& l = v->m_Ai.lookAhead;
    ASSERT_GE(l.count, 2) << "the road ahead is still there";
    for (int i = 1; i < l.count; ++i) EXPECT_LE(l.points[i][0], 248.0f) << i;
    // Further on, the ring holds fewer gates than it has room for: the road ends.
    EXPECT_LT(l.count, AIVehicleBrain::GATES);
    auto* brain = static_cast<AIVehicleBrain*>(v->m_Brain);
    EXPECT_EQ(brain->getRoutePath(1), nullptr) << "nothing beyond the end";
}

// Without physics (level 0) the brain places its vehicle itself: on the straight line
// between the path's end junctions at the cursor's share of the path's length, level,
// facing along the path in its direction of travel (a proper rotation: right, up,
// forward).
TEST_F(TrafficOnRoad, WithoutPhysicsTheVehicleIsPlacedOnTheLineBetweenThePathsEndsFacingAlongIt) {
    Load("junction a 8 0 100\njunction b 248 0 100\njunction c 248 0 200\n"
         "path p a b speed 20\npath q b c\n");
    VehicleMover* v = Car(Vec3{42, 0, 102});
    // On its way with its route, then without physics.
    Step(v);
    v->SetPhysicsLevel(0);
    ASSERT_EQ(v->m_PhysicsLevel, 0);
    Step(v);
    const PathCursor* c = v->m_CurrentPathCursor;
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->m_Path, nullptr);
    ASSERT_EQ(c->m_Path->m_Index, 0);
    const float share = c->m_Position.distance / c->m_Path->m_Length;
    const Vec3 p = v->GetPosition();
    EXPECT_NEAR(p.x, 8.0f + 240.0f * share, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 100.0f, 1e-5f);
    const float* m = v->GetMatrix().m;
    const float expected[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[4 * row + k], expected[row][k], 1e-5f) << "row " << row << " " << k;
    }
}

} // namespace traffic_on_road_test
