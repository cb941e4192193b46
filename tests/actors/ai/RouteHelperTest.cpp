// The traffic route helper and the gate queries on a road written by the level writer:
// a car behind a parked car passes beside it while the road leaves room and follows it
// when it does not; the gates answer where a vehicle stands, how much the road bends and
// where a point between two gates lies.

#include "BlockFixture.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/ai/AIVehicleRouteHelper.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"
#include "world/paths/LandPath.h"

#include <cmath>
#include <string>

namespace route_helper_test {

namespace {

// Facing +x.
const float kAlongX[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};

struct RouteHelper : BlockFixture {
    void Load(const std::string& source) {
        world.userDataFactory = &UserData::Create;
        LoadRoadBlock(&level, source);
    }
    // A 2 x 4.4 m car at the point facing +x, simulated; with a traffic brain when asked.
    VehicleMover* Car(const Vec3& at, bool brain) {
        VehicleMover* v = new VehicleMover(0);
        EXPECT_TRUE(world.AddMover(v));
        v->SetRotation(kAlongX);
        v->SetPosition(at);
        v->m_PhysicsLevel = 2;
        v->m_Ai.hasBox = 1;
        v->m_Ai.boxMin = Vec3{-1.0f, 0.0f, -2.2f};
        v->m_Ai.boxMax = Vec3{1.0f, 1.5f, 2.2f};
        if (brain) v->SetBrain(new AIVehicleBrain(v));
        v->GatherPaths();
        return v;
    }
    static void Step(VehicleMover* v) {
        v->GatherPaths();
        v->m_Brain->preUpdate();
        v->m_Brain->update();
        v->m_Brain->think();
    }
    // The smallest sideways distance from the parked car's centre line of the look-ahead
    // points that lie level with it.
    static float ClearanceAt(const VehicleMover* v, const Vec3& parked) {
        const LookAheadList& l = v->m_Ai.lookAhead;
        float clearance = 1e10f;
        for (int i = 1; i < l.count; ++i) {
            const Vec3 p = l.Point(i);
            if (std::fabs(p.x - parked.x) <= 2.2f) clearance = std::fmin(clearance, std::fabs(p.z - parked.z));
        }
        return clearance;
    }
    levelwriter::Level level;
};

const char* kRoad = "junction a 8 0 100\njunction b 248 0 100\njunction c 248 0 200\npath p a b speed 20\npath q b c\n";
// The same with two lanes each way (lanes at 2 and 6 either side of the centre line).
const char* kWideRoad = "junction a 8 0 100\njunction b 248 0 100\njunction c 248 0 200\n"
                        "path p a b lanes 4 against 0 1 along 2 3 speed 20\npath q b c lanes 4 against 0 1 along 2 3\n";

TEST_F(RouteHelper, ACarBehindAParkedCarPassesBesideItWhereTheLaneLeavesRoomAndFollowsItWhereNot) {
    // The lane's window is 1.5 to 2.5 across the road, the car's target 2.0. The parked
    // car's 2 m width is widened by |-1| + (0.5 + 0 / 28) x 1.0 = 1.5 on each side.
    struct Case {
        float offset;  // of the parked car across the road
        bool passes;
        float windowLo, windowHi, target; // of the gate level with it
    } cases[] = {
        {2.0f, false, 1.5f, 2.5f, 2.0f},  // square in the lane: follow
        {4.1f, true, 1.5f, 1.6f, 1.6f},   // its widened edge at 1.6: squeeze below
        {-0.1f, true, 2.4f, 2.5f, 2.4f},  // its widened edge at 2.4: squeeze above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Load(kRoad);
        VehicleMover* v = Car(Vec3{42, 0, 102}, true);
        Step(v);
        ASSERT_NEAR(v->m_Ai.lookAhead.points[1][2], 102.0f, 1e-4f) << "the lane's target";
        VehicleMover* parked = Car(Vec3{62.0f, 0.0f, 100.0f + c.offset}, false);
        parked->m_ControlMode = VehicleMover::CONTROL_PARKED;
        Step(v);
        auto* brain = static_cast<AIVehicleBrain*>(v->m_Brain);
        auto* helper = static_cast<AIVehicleRouteHelper*>(brain->routeHelper);
        ASSERT_EQ(helper->nearbyCount, 1);
        const NearbyVehicle& r = helper->nearby[0];
        ASSERT_EQ(r.vehicle, parked);
        ASSERT_EQ(r.gate, 2) << "the first gate past its rear";
        EXPECT_EQ(helper->hasNearestVehicle(), !c.passes);
        if (!c.passes) {
            // 20 m behind a standing car: its speed x 0.9 plus 2 on the two gates about it.
            EXPECT_EQ(brain->gateAt(2)->speed, 2.0f);
            EXPECT_EQ(brain->gateAt(1)->speed, 2.0f);
        }
        // Driving in its lane the brain may overtake: the windows stay the lane's. A
        // brain stepping aside narrows the gate to pass.
        const BrainGate* g = brain->gateAt(r.gate);
        EXPECT_NEAR(g->windowLo, 1.5f, 1e-4f);
        EXPECT_NEAR(g->windowHi, 2.5f, 1e-4f);
        brain->swerveState = 1;
        EXPECT_EQ(helper->tryPassBeside(r), c.passes);
        EXPECT_NEAR(g->windowLo, c.windowLo, 1e-4f);
        EXPECT_NEAR(g->windowHi, c.windowHi, 1e-4f);
        EXPECT_NEAR(g->target, c.target, 1e-4f);
        world.DeleteAllMovers();
    }
}

TEST_F(RouteHelper, ACarHeldNoseToTailBehindAParkedCarStillSeesItAndStepsAsideInTheHoldsLastSixtySteps) {
    Load(kRoad);
    VehicleMover* v = Car(Vec3{56, 0, 102}, true);
    VehicleMover* parked = Car(Vec3{62, 0, 102}, false);
    parked->m_ControlMode = VehicleMover::CONTROL_PARKED;
    auto* brain = static_cast<AIVehicleBrain*>(v->m_Brain);
    auto* helper = static_cast<AIVehicleRouteHelper*>(brain->routeHelper);
    Step(v);
    ASSERT_EQ(brain->waitSteps, AIVehicleBrain::HOLD_STEPS) << "6 m behind a parked car it holds";
    // While the hold has more than 60 steps left the gates are not shaped, so nothing is
    // followed; the parked car is still the one in the way.
    while (brain->waitSteps > 61) {
        Step(v);
        ASSERT_EQ(brain->swerveState, 0) << brain->waitSteps;
        for (int i = brain->currentGate; i < brain->ringSize; ++i) ASSERT_EQ(brain->gateAt(i)->speed, 0.0f);
        EXPECT_EQ(helper->getNearestVehicle(), nullptr);
        ASSERT_EQ(helper->vehicleInTheWay(), parked);
    }
    // With 60 steps left, standing behind a car that stands too, it steps aside.
    Step(v);
    EXPECT_EQ(brain->swerveState, 1);
    world.DeleteAllMovers();
}

TEST_F(RouteHelper, APassLaidBesideAParkedCarInTheLaneHoldsFromOneStepToTheNext) {
    // Stepping aside with the lane band opened to 3 m: the windows run from 1 (the car's
    // half width clear of the centre line) to 2 + 3. The parked car stands square in the
    // lane (2.0); widened by |-1| + (0.5 + 0 / 28) x 1.0 = 1.5 its edges lie at -0.5 and
    // 4.5, so the only room is above: the pass runs at 4.5 across the gate before it (F,
    // at x 56) and the gate past its rear (G, at x 72).
    Load(kWideRoad);
    VehicleMover* v = Car(Vec3{42, 0, 102}, true);
    Step(v);
    VehicleMover* parked = Car(Vec3{62, 0, 102}, false);
    parked->m_ControlMode = VehicleMover::CONTROL_PARKED;
    Step(v);
    auto* brain = static_cast<AIVehicleBrain*>(v->m_Brain);
    auto* helper = static_cast<AIVehicleRouteHelper*>(brain->routeHelper);
    ASSERT_EQ(helper->nearbyCount, 1);
    const NearbyVehicle& r = helper->nearby[0];
    ASSERT_EQ(r.gate, 2);
    brain->swerveState = 1;
    brain->laneTolerance = 3.0f;
    const BrainGate* f = brain->gateAt(1);
    const BrainGate* g = brain->gateAt(2);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        // Each step the lane band lays the windows again; the targets stay where the
        // pass put them.
        brain->setGateWindows();
        ASSERT_NEAR(g->windowLo, 1.0f, 1e-4f);
        ASSERT_GE(g->windowHi, 4.5f);
        EXPECT_TRUE(helper->tryPassBeside(r)) << "room beside it: no following";
        EXPECT_NEAR(g->target, 4.5f, 1e-3f);
        EXPECT_NEAR(f->target, 4.5f, 1e-3f) << "the gate before it steps aside too";
        EXPECT_NEAR(g->windowLo, 4.5f, 1e-3f);
        EXPECT_NEAR(f->windowLo, 4.5f, 1e-3f);
    }
    world.DeleteAllMovers();
}

TEST_F(RouteHelper, GatesLaidAgainWhileSteppingAsideRunFromWhereTheCarStands) {
    // A car 2 m out of its lane (at 4.0, its lane at 2.0) while stepping aside, its gates
    // cleared: they are laid again along its own line, so it is not off course and keeps
    // its look-ahead.
    Load(kWideRoad);
    VehicleMover* v = Car(Vec3{42, 0, 102}, true);
    Step(v);
    auto* brain = static_cast<AIVehicleBrain*>(v->m_Brain);
    brain->swerveState = 1;
    brain->laneTolerance = 3.0f;
    v->SetPosition(Vec3{42, 0, 104});
    brain->clearGates();
    Step(v);
    Step(v);
    ASSERT_GE(brain->currentGate, 0) << "the gates were not cleared again";
    for (int i = brain->currentGate; i < brain->ringSize; ++i) EXPECT_NEAR(brain->gateAt(i)->target, 4.0f, 1e-3f) << i;
    EXPECT_GT(v->m_Ai.lookAhead.count, 1);
    // Back in the lane's own driving the targets are the lane's again.
    brain->swerveState = 0;
    brain->clearGates();
    Step(v);
    EXPECT_NEAR(brain->gateAt(brain->currentGate)->target, 2.0f, 1e-3f);
    world.DeleteAllMovers();
}

TEST_F(RouteHelper, ACarSpawnedInALaneDrivesThatLane) {
    // The two lanes along the road lie 2 and 6 across it (z 102 and 106).
    for (int32_t lane : {2, 3}) {
        SCOPED_TRACE(lane);
        Load(kWideRoad);
        VehicleMover* v = Car(Vec3{42, 0, 100}, true);
        LandPath* road = Land::GetPath(0);
        PathPosition at;
        at.distance = 34.0f;
        at.offset = lane == 2 ? 2.0f : 6.0f;
        v->Spawn(road, at, 1, lane);
        Step(v);
        Step(v);
        EXPECT_EQ(v->m_Brain->getRouteLane(0), lane);
        ASSERT_GT(v->m_Ai.lookAhead.count, 1);
        EXPECT_NEAR(v->m_Ai.lookAhead.points[1][2], 100.0f + at.offset, 1e-3f);
        world.DeleteAllMovers();
    }
}

TEST_F(RouteHelper, TheGatesTellWhereAVehicleStandsHowTheRoadBendsAndWhereAPointBetweenThemLies) {
    Load(kRoad);
    VehicleMover* v = Car(Vec3{42, 0, 102}, true);
    Step(v);
    auto* brain = static_cast<AIVehicleBrain*>(v->m_Brain);
    // Gates every 16 m along x from 40; across points +z.
    ASSERT_GE(brain->gateCount(), 4);
    EXPECT_EQ(brain->bendAhead(60.0f), 0.0f) << "a straight";
    const BrainGate* g1 = brain->gateAt(1);
    const Vec3 p = brain->gateSegmentToWorld(1, 0.5f, AIBrainHighLevel::gateDistance(*g1) + 8.0f);
    EXPECT_NEAR(p.x, 64.0f, 1e-3f);
    EXPECT_NEAR(p.z, 100.5f, 1e-3f);
    EXPECT_EQ(brain->gateSegmentToWorld(brain->gateCount() - 1, 0.0f, 0.0f), (Vec3{0, 0, 0})) << "no next gate";
    // A car whose rear is at 59.8 and front at 64.2: the gate at 64 is the first past
    // its rear.
    VehicleMover* other = Car(Vec3{62.0f, 0.0f, 102.0f}, false);
    EXPECT_EQ(brain->gateOfVehicle(other), 2);
    const PathPosition a = AIBrainHighLevel::cursorEndA(other), b = AIBrainHighLevel::cursorEndB(other);
    EXPECT_NEAR(b.distance - a.distance, 4.4f, 1e-3f);
    EXPECT_NEAR(b.offset - a.offset, 2.0f, 1e-3f);
    EXPECT_EQ(brain->gateOfVehicle(nullptr), -1);

    // Towards the right-angle corner the turning adds up to no more than a quarter turn.
    VehicleMover* late = Car(Vec3{200, 0, 102}, true);
    Step(late);
    auto* lateBrain = static_cast<AIVehicleBrain*>(late->m_Brain);
    const float bend = lateBrain->bendAhead(150.0f);
    EXPECT_GT(bend, 0.5f);
    EXPECT_LE(bend, 1.5707964f);
}

TEST_F(RouteHelper, OnAStraightTheGapToAVehicleAheadNeedsNoBendCorrection) {
    Load(kRoad);
    VehicleMover* v = Car(Vec3{42, 0, 102}, true);
    Step(v);
    VehicleMover* ahead = Car(Vec3{90.0f, 0.0f, 102.0f}, false);
    ahead->m_ControlMode = VehicleMover::CONTROL_TRAFFIC;
    Step(v);
    auto* helper = static_cast<AIVehicleRouteHelper*>(static_cast<AIVehicleBrain*>(v->m_Brain)->routeHelper);
    ASSERT_EQ(helper->nearbyCount, 1);
    EXPECT_FLOAT_EQ(helper->bendCorrectedGap(helper->nearby[0], 43.6f, 1.0f, 3.0f), 43.6f);
}

} // namespace

} // namespace route_helper_test
