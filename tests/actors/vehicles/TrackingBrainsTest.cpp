// The player-truck and trailer brains: the player's truck is put under the player's
// control and picks the road it is on by its heading; a trailer is towed with its
// controls held at zero.

#include "GameVehicleFixture.h"
#include "Headless.h"
#include "actors/ai/AIPlayerTruckBrain.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"

#include <gtest/gtest.h>

namespace tracking_brains_test {

namespace {

struct TrackingBrains : GameVehicleFixture {
    static void Cursor(VehicleMover* v, int slot, LandPath* path, int16_t direction) {
        PathCursor* c = v->GetPathCursor(slot);
        c->m_Path = path;
        c->m_Direction = direction;
    }
};

TEST_F(TrackingBrains, ThePlayersTruckTakesTheRoadThatRunsAlongItsHeading) {
    GSPlayerTruck* t = Make(new GSPlayerTruck, Body());
    auto* brain = static_cast<AIPlayerTruckBrain*>(t->m_Brain);
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(t->m_ControlMode, VehicleMover::CONTROL_PLAYER);
    LandPath* a = Road(4);
    LandPath* b = Road(4);
    for (int s = 0; s < Mover::PATH_CURSORS; ++s) Cursor(t, s, nullptr, 1);

    // One cursor on a path: nothing changes.
    Cursor(t, 2, a, 1);
    t->m_CurrentPathCursor = nullptr;
    brain->think();
    EXPECT_EQ(t->m_CurrentPathCursor, nullptr);

    // Two, both pointing away from the heading (+z): the first collected wins.
    Cursor(t, 2, a, -1);
    Cursor(t, 4, b, -1);
    for (int i = 2; i < AIBrainHighLevel::ROUTE; ++i) brain->route.paths[i] = a;
    brain->think();
    EXPECT_EQ(t->m_CurrentPathCursor, t->GetPathCursor(2));
    EXPECT_EQ(brain->route.paths[0], a);
    EXPECT_EQ(brain->route.directions[0], -1);
    for (int i = 2; i < AIBrainHighLevel::ROUTE; ++i) EXPECT_EQ(brain->route.paths[i], nullptr) << i;

    // The second runs along the heading: it wins over the first.
    Cursor(t, 4, b, 1);
    brain->think();
    EXPECT_EQ(t->m_CurrentPathCursor, t->GetPathCursor(4));
    EXPECT_EQ(brain->route.paths[0], b);
    EXPECT_EQ(brain->route.directions[0], 1);
    EXPECT_FLOAT_EQ(AIPlayerTruckBrain::headingScore(*t->GetPathCursor(4), Vec3{0, 0, 1}), 1.0f);
}

TEST_F(TrackingBrains, ATrailersControlsStayAtZero) {
    GSTrailer* trailer = Make(new GSTrailer, Body());
    EXPECT_EQ(trailer->m_ControlMode, AITrailerBrain::CONTROL_TOWED);
    EXPECT_FLOAT_EQ(trailer->m_ProjectorValue, 100.0f);
    trailer->m_Throttle = 1.0f;
    trailer->m_Brake = 1.0f;
    trailer->m_Steer = 0.5f;
    trailer->m_Brain->preUpdate();
    trailer->m_Brain->think();
    EXPECT_EQ(trailer->m_Throttle, 0.0f);
    EXPECT_EQ(trailer->m_Brake, 0.0f);
    EXPECT_EQ(trailer->m_Steer, 0.0f);
}

TEST_F(TrackingBrains, ATrailerSectionIsReadWhateverItsName) {
    LogCapture log;
    GSTrailer* trailer = Make(new GSTrailer, Body() + "GSVEHICLE { } BOX { --- ODD }");
    EXPECT_TRUE(log.contains("ERROR: Unknown command : ODD in GSTrailer Script \n"));
    EXPECT_EQ(trailer->m_ControlMode, AITrailerBrain::CONTROL_TOWED);
}

} // namespace

} // namespace tracking_brains_test
