// A race brain on a road written by the level writer: a racing vehicle closing fast on a
// slower car ahead in its line plans a gap beside it (the gate windows near the car stay
// clear of its widened footprint and the racing line runs beside it), and a chaser in
// the own way that is not closing fast enough is left alone.

#include "BlockFixture.h"
#include "actors/ai/AIRaceBrain.h"
#include "actors/ai/AIRaceRouteHelper.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/ai/GSAIBrain.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/UserData.h"

#include <cmath>
#include <string>

namespace race_pass_test {

namespace {

// Facing +x.
const float kAlongX[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
// The road is paved 4 beyond its edges, so that a racer has room to pass a car.
const char* kRoad = "junction a 8 0 100\njunction b 248 0 100\njunction c 248 0 200\npath p a b speed 20 shoulder 4\npath q b c\n";

struct RacePass : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        world.userDataFactory = &UserData::Create;
        LoadRoadBlock(&level, kRoad);
        AIRaceRouteHelper::ResetRegistry(0);
    }
    VehicleMover* Car(const Vec3& at, float speed, int32_t mode) {
        VehicleMover* v = new VehicleMover(0);
        EXPECT_TRUE(world.AddMover(v));
        v->SetRotation(kAlongX);
        v->SetPosition(at);
        v->m_PhysicsLevel = 2;
        v->m_Ai.hasBox = 1;
        v->m_Ai.boxMin = Vec3{-1.0f, 0.0f, -2.2f};
        v->m_Ai.boxMax = Vec3{1.0f, 1.5f, 2.2f};
        v->m_AiParams.SetBoth(AIParams::FEAR_OF_COLLISION_FRONT, 1.0f);
        v->m_AiParams.SetBoth(AIParams::FEAR_OF_COLLISION_SIDE, 1.0f);
        v->m_Speed = speed;
        v->m_LinearVelocity = Vec3{speed, 0.0f, 0.0f};
        v->m_ControlMode = mode;
        v->GatherPaths();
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

TEST_F(RacePass, ARacerClosingOnASlowerCarPlansAGapBesideIt) {
    VehicleMover* racer = Car(Vec3{42, 0, 100}, 15.0f, 8);
    auto* brain = new AIRaceBrain(racer);
    racer->SetBrain(brain);
    racer->m_ControlMode = 8;
    Step(racer);
    ASSERT_GT(brain->gateCount(), 4);
    // 20 m ahead in the racer's line at 5 m/s.
    VehicleMover* slow = Car(Vec3{62, 0, 100}, 5.0f, 4);
    Step(racer);
    auto* helper = static_cast<AIRaceRouteHelper*>(brain->routeHelper);
    ASSERT_EQ(helper->nearbyCount, 1);
    ASSERT_NE(helper->bestNode, nullptr) << "it searched";
    const NearbyVehicle& r = helper->nearby[0];
    EXPECT_EQ(r.vehicle, slow);
    EXPECT_EQ(r.checkAhead, 1) << "to be passed, not followed";
    // The windows of the gates about the slow car keep clear of its body: across the road
    // they lie wholly on one side of its 2 m width.
    for (int p : {r.gate - 1, r.gate}) {
        const BrainGate* g = brain->gateAt(p);
        ASSERT_NE(g, nullptr);
        const bool below = g->windowHi <= r.footMin.x;
        const bool above = g->windowLo >= r.footMax.x;
        EXPECT_TRUE(below || above) << p << ": " << g->windowLo << " " << g->windowHi;
    }
    // The racing line runs beside the car where the racer draws level with it.
    const LookAheadList& l = racer->m_Ai.lookAhead;
    ASSERT_GT(l.count, 2);
    float nearest = 1e10f;
    for (int i = 1; i < l.count; ++i) {
        const Vec3 p = l.Point(i);
        if (std::fabs(p.x - 62.0f) <= 2.2f) nearest = std::fmin(nearest, std::fabs(p.z - 100.0f));
    }
    EXPECT_GT(nearest, 1.0f) << "the line passes beside, not through, the car";
}

// A vehicle the spawner puts on the road starts without land collisions; whichever brain
// drives it gives them back once it runs on its route (the chase brain also without a
// target).
TEST_F(RacePass, EachBrainGivesASpawnedVehicleItsLandCollisionsBackOnItsRoute) {
    struct Case {
        const char* name;
        int32_t mode;
        AIBrain* (*make)(VehicleMover*);
    };
    const Case cases[] = {
        {"traffic", 4, [](VehicleMover* v) -> AIBrain* { return new AIVehicleBrain(v); }},
        {"race", 8, [](VehicleMover* v) -> AIBrain* { return new AIRaceBrain(v); }},
        {"chase", 6, [](VehicleMover* v) -> AIBrain* { return new GSAIBrain(v); }},
    };
    float x = 42.0f;
    for (const Case& c : cases) {
        VehicleMover* v = Car(Vec3{x, 0, 100}, 5.0f, c.mode);
        x += 40.0f;
        AIBrain* brain = c.make(v);
        v->SetBrain(brain);
        brain->reset();
        v->m_ControlMode = c.mode;
        v->DisableLandCollisions();
        Step(v);
        Step(v);
        EXPECT_EQ(v->m_LandCollisions, 1) << c.name;
        v->SetControlMode(VehicleMover::CONTROL_PARKED);
        v->DisableLandCollisions();
        Step(v);
        EXPECT_EQ(v->m_LandCollisions, 0) << c.name << ": a parked vehicle is left alone";
        v->Disable();
    }
}

} // namespace

} // namespace race_pass_test
