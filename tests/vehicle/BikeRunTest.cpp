// The demo bike's run in a test world: the gang bike's body (250 kg on one wheel at each
// end, held up by its stabilizer of strength 2 and a 30 degree cone) on the demo car
// tyre stands on flat ground and, on full throttle, rides off upright; steered, it
// leans into the turn no further than its stabilizer's cone.

#include "VehicleFixture.h"

#include "vehicle/CarChassis.h"
#include "vehicle/Engine.h"
#include "world/PhysicsMaterials.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bike_run_test {

namespace {

bool FlatGround(const Vec3& start, const Vec3& end, WheelGroundHit* hit) {
    if (!(start.y >= 0.0f && end.y <= 0.0f) || start.y == end.y) return false;
    const float t = start.y / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    hit->material = 0;
    return true;
}

const char* const kTyre =
    "PACEJKA96 BikeTestTyre { MASS 18 INERTIA 1.5 RADIUS 0.32 NUM-TYRES 1 DATA PACEJKA96 { "
    "W1 220300 W2 500 W3 0.91 W4 0.2 FZ0 4000 MAXLOAD 12000 NORMLAT 1.0 NORMLONG 1.0 PCX1 1.65 PDX1 1.0 "
    "PDX2 0 PEX1 -0.5 PEX2 0 PEX3 0 PEX4 0 PKX1 0.5 PKX2 0 PKX3 0 PHX1 0 PHX2 0 PVX1 0 PVX2 0 PCY1 1.3 "
    "PDY1 0.95 PDY2 0 PDY3 0 PEY1 -1.0 PEY2 0 PEY3 0 PEY4 0 PKY1 -12 PKY2 2.0 PKY3 0 PHY1 0 PHY2 0 PHY3 0 "
    "PVY1 0 PVY2 0 PVY3 0 PVY4 0 RBX1 0 RBX2 0 RCX1 0 RHX1 0 RBY1 0 RBY2 0 RBY3 0 RCY1 0 RHY1 0 RVY1 0 "
    "RVY2 0 RVY3 0 RVY4 0 RVY5 0 RVY6 0 } ROLLING-RESISTANCE 0.01 }";

const char* const kBike =
    "MOVER { DYNAMICS MASS 250 INERTIA 60 80 30 DIMENTIONS 0.6 1.2 2.1 0 0 0 MATERIAL 1 CENTER-OF-MASS 0 0.5 0 } "
    "VEHICLE-MOVER { STABILIZER 2.0 30 "
    "AXLE { WHEEL-BASE-OFFSET 0.75 TRACK-WIDTH 0 NUMBER-OF-WHEELS 1 WHEEL BikeTestTyre MASS 10 "
    "SPRING-STIFFNESS 20000 SPRING-DAMPING 1500 RIDE-HEIGHT 0.15 JOUNCE-LIMIT 0.3 DRIVE-TORQUE-ENABLED NO "
    "BRAKE-TORQUE-ENABLED YES STEERING-ENABLED YES } "
    "AXLE { WHEEL-BASE-OFFSET -0.75 TRACK-WIDTH 0 NUMBER-OF-WHEELS 1 WHEEL BikeTestTyre MASS 10 "
    "SPRING-STIFFNESS 20000 SPRING-DAMPING 1500 RIDE-HEIGHT 0.15 JOUNCE-LIMIT 0.3 DRIVE-TORQUE-ENABLED YES "
    "BRAKE-TORQUE-ENABLED YES STEERING-ENABLED NO } "
    "ENGINE { RPM-TORQUE 1500 40 RPM-TORQUE 6000 55 RPM-TORQUE 9000 45 FLY-WHEEL-INERTIA 0.08 } "
    "CLUTCH { MAX-TORQUE-CAPACITY 120 } "
    "GEARBOX { NUM-GEARS 4 GEARS 2.8 1.9 1.4 1.1 FINAL-RATIO 3.0 REVERSE-RATIO 2.8 CONTROLLER AUTO } "
    "STEERING { MAX-STEERING-ANGLE 35 TURN-SPEED 120 } "
    "BRAKES { MAX-FORCE 1200 MAX-HANDBRAKE-FORCE 600 BRAKE-BIAS 0.6 } }";

struct BikeRun : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        Wheel::s_GroundQuery = &FlatGround;
        material.friction = 1.0f;
        PhysicsMaterials::SetTable(&material, 1);
        std::string text = kTyre;
        ScriptReader tyres;
        tyres.OpenBuffer(text.data(), static_cast<int>(text.size()), "tyres.txt");
        ASSERT_NE(ReadTyreModelDefinition(tyres), nullptr);
    }
    // The lowest the bike's up axis came (its y) over 400 steps on full throttle, steered
    // by `steer` from step 240 on (at about 8 units a second); its speed at 240 and at
    // the end into `speeds`.
    float Ride(float steer, float speeds[2]) {
        VehicleMover* bike = Read(kBike, 1);
        EXPECT_NE(ObjectCast<BikeChassis>(bike->m_Chassis), nullptr);
        EXPECT_NE(bike->m_Stabilizer, nullptr);
        bike->SetPosition(Vec3{0.0f, 0.8f, 0.0f});
        bike->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
        bike->Enable();
        Step(60); // onto its springs
        float lowestUp = bike->GetMatrix().m[5];
        if (auto* engine = ObjectCast<Engine>(bike->m_Engine); engine && !engine->IsRunning()) engine->Start();
        for (int step = 0; step < 400; ++step) {
            if (bike->m_AtRest) bike->Unfreeze();
            bike->m_Throttle = 1.0f;
            bike->m_Brake = bike->m_Handbrake = 0.0f;
            bike->m_Steer = step > 240 ? steer : 0.0f;
            Step();
            if (step == 240) speeds[0] = bike->m_Speed;
            lowestUp = std::min(lowestUp, bike->GetMatrix().m[5]);
        }
        speeds[1] = bike->m_Speed;
        world.RemoveMover(bike);
        delete bike;
        return lowestUp;
    }
    LandMaterial material;
};

} // namespace

TEST_F(BikeRun, TheDemoBikeRidesOffUprightOnFullThrottle) {
    float speeds[2] = {0.0f, 0.0f};
    EXPECT_GT(Ride(0.0f, speeds), 0.99f);
    EXPECT_GT(speeds[0], 6.0f);
    EXPECT_GT(speeds[1], speeds[0] + 3.0f);
}

// At about 8 units a second into a gentle and a hard turn for 2.7 s: the lean into the
// turn pushes the bike against its stabilizer's cone, which holds it there (a few
// degrees of give), and the bike rides on.
TEST_F(BikeRun, TheDemoBikeLeansIntoItsTurnsWithinItsCone) {
    for (float steer : {0.2f, 0.5f}) {
        float speeds[2] = {0.0f, 0.0f};
        EXPECT_GT(Ride(steer, speeds), std::cos(40.0f * 0.0174533f)) << steer;
        EXPECT_GT(speeds[1], 5.0f) << steer;
    }
}

} // namespace bike_run_test
