// The wheels in the physics kit: a two-axle vehicle dropped onto flat ground settles on
// its springs (the wheels' loads carry its weight, each wheel sinks its load over the
// spring rate, every bounce is smaller than the last), at level 3 on wheel bodies whose
// travel stays between the bump stops, and pushed by a constant force it rolls freely
// with its wheels turning at v / r. The wheels register with the skid marks while
// they live.

#include "TyreData.h"
#include "VehicleFixture.h"
#include "vehicle/Pacejka96Model.h"
#include "world/PhysicsMaterials.h"
#include "world/env/Skids.h"

#include <cmath>
#include <vector>

namespace wheel_physics_test {

namespace {

// The ground: the plane y = 0 of material 0.
bool FlatGround(const Vec3& start, const Vec3& end, WheelGroundHit* hit) {
    if (!(start.y >= 0.0f && end.y <= 0.0f) || start.y == end.y) return false;
    const float t = start.y / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    hit->material = 0;
    return true;
}

struct WheelPhysics : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        Wheel::s_GroundQuery = &FlatGround;
        material.friction = 1.0f;
        PhysicsMaterials::SetTable(&material, 1);
    }

    // A 1000 kg vehicle (2 x 1 x 4 box) on two axles 1.5 m either side of its middle,
    // two wheels each of 25 kg on tyres of radius 0.4, springs of 50 kN/m and damping
    // 3000 N s/m, standing `height` above the ground (its box's base 0.5 below that).
    VehicleMover* Vehicle(float height, const std::string& tyre, const std::string& extra = "") {
        VehicleMover* v = Read("MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { " + extra +
                               " AXLE { WHEEL-BASE-OFFSET 1.5 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 SPRING-STIFFNESS 50000"
                               " SPRING-DAMPING 3000 MASS 0 WHEEL " + tyre + " DRIVE-TORQUE-ENABLED NO"
                               " BRAKE-TORQUE-ENABLED NO }"
                               " AXLE { WHEEL-BASE-OFFSET -1.5 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 SPRING-STIFFNESS 50000"
                               " SPRING-DAMPING 3000 MASS 0 WHEEL " + tyre + " DRIVE-TORQUE-ENABLED NO"
                               " BRAKE-TORQUE-ENABLED NO } }");
        v->SetPosition(Vec3{0.0f, height, 0.0f});
        // Nobody drives it: a parked vehicle would brake and freeze.
        v->SetControlMode(VehicleMover::CONTROL_NONE);
        v->Enable();
        return v;
    }
    // A pure tyre of radius 0.4, 25 kg, without rolling resistance, in the pool as "T".
    void DefineTyre(float rollingResistance = 0.0f) {
        TyreData data;
        std::string keep;
        ScriptReader r;
        ASSERT_NE(ReadDefinition(r, &keep,
                                 data.Text("T", "MASS 25 INERTIA 2 RADIUS 0.4 NUM-TYRES 1",
                                           "ROLLING-RESISTANCE " + std::to_string(rollingResistance))),
                  nullptr);
    }
    std::vector<Wheel*> Wheels(VehicleMover* v) {
        std::vector<Wheel*> wheels;
        v->ForEachWheel([&wheels](Wheel* w) { wheels.push_back(w); });
        return wheels;
    }

    LandMaterial material;
};

} // namespace

TEST_F(WheelPhysics, ADroppedVehicleSettlesOnItsSpringsWithEveryBounceSmaller) {
    DefineTyre();
    VehicleMover* v = Vehicle(1.2f, "T");
    for (Axle* axle : v->m_Axles) {
        if (axle) axle->m_SpringDamping = 1500.0f; // lightly damped: it bounces a few times
    }
    v->AddAxleWheels(v->m_Axles[0]);
    v->AddAxleWheels(v->m_Axles[1]);
    ASSERT_EQ(Wheels(v).size(), 4u);
    const float gravity = 9.8f;
    const float mass = 1000.0f + 4 * 25.0f; // the body carries its wheels below level 3
    std::vector<float> heights;
    std::vector<float> peaks;
    for (int i = 0; i < 300; ++i) {
        Step();
        heights.push_back(v->GetPosition().y);
    }
    const float rest = heights.back();
    // The bounces: the peaks that stand clear of the rest height (a vehicle without a
    // clutch is never left frozen, so it trembles at rest by a hair).
    for (size_t n = 3; n <= heights.size(); ++n) {
        if (heights[n - 2] > heights[n - 3] && heights[n - 2] >= heights[n - 1] && heights[n - 2] > rest + 0.001f) {
            peaks.push_back(heights[n - 2]);
        }
    }
    size_t settled = heights.size();
    while (settled > 0 && std::fabs(heights[settled - 1] - rest) < 0.003f) --settled;
    EXPECT_LT(settled, 180u) << "settled within 3 s";
    ASSERT_GE(peaks.size(), 2u);
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_LT(peaks[i], peaks[i - 1]) << "bounce " << i;
    float sum = 0.0f;
    v->Unfreeze();
    Step();
    for (Wheel* w : Wheels(v)) {
        sum += w->m_Load;
        EXPECT_NEAR(w->m_Penetration, w->m_Load / 50000.0f, 0.05f * w->m_Load / 50000.0f) << "its load over k";
    }
    EXPECT_NEAR(sum, mass * gravity, 0.02f * mass * gravity);
    // It stands at its ride height: the wheels' centres a radius less their sinking
    // above the ground, 0.1 below the body's origin (the box's base plus the radius).
    const Wheel* w = Wheels(v).front();
    EXPECT_NEAR(v->GetPosition().y, 0.4f - w->m_Penetration + 0.1f, 0.01f);
    EXPECT_EQ(v->m_WheelsOnGround, 4);
}

TEST_F(WheelPhysics, TheFirstStepAfterAResetPushesNothingAndKeepsTheGroupDisabled) {
    DefineTyre();
    VehicleMover* v = Vehicle(0.45f, "T"); // the wheels start 0.05 deep in the ground
    Step([&] {
        for (Wheel* w : Wheels(v)) EXPECT_FLOAT_EQ(w->m_Penetration, Wheel::NO_CONTACT);
        EXPECT_FALSE(MdtContactGroupIsEnabled(v->m_ContactGroup));
    });
    Step();
    EXPECT_TRUE(MdtContactGroupIsEnabled(v->m_ContactGroup));
    for (Wheel* w : Wheels(v)) EXPECT_GT(w->m_Penetration, 0.0f);
}

TEST_F(WheelPhysics, AtLevelThreeTheWheelsAreBodiesWhoseTravelStaysWithinTheStops) {
    DefineTyre();
    // Soft springs: standing still they would sink 0.5 m, past the stops of one radius.
    VehicleMover* v = Vehicle(1.0f, "T", "MAX-LOD HIGH MAX-AI-LOD HIGH");
    for (Axle* axle : v->m_Axles) {
        if (axle == nullptr) continue;
        axle->m_SpringStiffness = 5000.0f;
        // The jounce limit beyond the stops, so that the stops hold the travel.
        axle->m_JounceLimit = 1.0f;
    }
    v->SetPhysicsLevel(3);
    ASSERT_EQ(v->m_PhysicsLevel, 3);
    for (Wheel* w : Wheels(v)) {
        ASSERT_NE(w->m_Body, nullptr);
        ASSERT_NE(w->m_Joint, nullptr);
        EXPECT_NE(w->m_ContactGroup, v->m_ContactGroup) << "a group of its own";
        EXPECT_FLOAT_EQ(w->m_Axle->m_BumpStops[0], -0.4f);
        EXPECT_FLOAT_EQ(w->m_Axle->m_BumpStops[1], 0.4f);
    }
    float lowest = 1.0f;
    for (int i = 0; i < 240; ++i) {
        Step();
        for (Wheel* w : Wheels(v)) lowest = std::fmin(lowest, MdtCarWheelGetSuspensionPosition(w->m_Joint));
    }
    EXPECT_GT(lowest, -0.4f - 0.03f) << "held at the stop";
    EXPECT_LT(lowest, -0.3f) << "the soft spring reached the stop";
    EXPECT_NEAR(v->m_LinearVelocity.y, 0.0f, 0.02f);
    EXPECT_GT(v->GetPosition().y, 0.0f);
    for (Wheel* w : Wheels(v)) EXPECT_GT(w->m_Load, 0.0f);
}

TEST_F(WheelPhysics, APushedVehicleRollsFreelyWithItsWheelsTurningAtItsSpeedOverTheirRadius) {
    DefineTyre(0.0f);
    VehicleMover* v = Vehicle(0.45f, "T");
    Step(90); // settled
    v->Unfreeze();
    const float mass = 1000.0f + 4 * 25.0f;
    const float force = 2200.0f;
    const float start = v->m_LinearVelocity.z;
    for (int i = 0; i < 120; ++i) {
        v->AddForce(Vec3{0.0f, 0.0f, force});
        Step();
    }
    const float speed = v->m_LinearVelocity.z - start;
    EXPECT_NEAR(speed, force * 2.0f / mass, 0.05f * force * 2.0f / mass);
    for (Wheel* w : Wheels(v)) {
        EXPECT_NEAR(w->m_Tyre->m_SpinRate, v->m_LinearVelocity.z / 0.4f, 0.05f * v->m_LinearVelocity.z / 0.4f);
        EXPECT_NEAR(w->m_GroundSpeedLat, 0.0f, 0.05f);
    }
}

TEST_F(WheelPhysics, AForcedLoadNeverCompoundsTheRollingResistance) {
    DefineTyre(0.01f);
    VehicleMover* v = Vehicle(0.45f, "T");
    Step(30);
    v->Unfreeze();
    Tyre* tyre = Wheels(v).front()->m_Tyre;
    for (int i = 0; i < 5; ++i) {
        tyre->m_ForcedLoad = 20000.0f;
        Step();
        EXPECT_NEAR(tyre->m_RollingResistance, 0.01f * 20000.0f + 0.013f, 1e-3f) << "step " << i;
        EXPECT_FLOAT_EQ(tyre->m_ForcedLoad, -1.0f) << "used once";
    }
}

TEST_F(WheelPhysics, ARoughGroundMovesEachContactByItsBumpOffset) {
    DefineTyre();
    VehicleMover* v = Vehicle(0.38f, "T");
    Step();
    const std::vector<Wheel*> wheels = Wheels(v);
    ASSERT_EQ(wheels.size(), 4u);
    std::vector<float> smooth;
    for (Wheel* w : wheels) {
        w->Update();
        ASSERT_GT(w->m_Penetration, 0.05f) << "every wheel touches, deep enough for the bumps";
        smooth.push_back(w->m_Penetration);
    }
    // ROUGHNESS 0.2 at frequency 1.3: the offset sin(z f) sin(x f) x 0.5 x 0.2 at the
    // contact, scaled to 0.33 + 0.0893333 v below 7.5 m/s.
    material.roughness = 0.2f;
    material.roughnessFrequency = 1.3f;
    const float scale = v->m_Speed * 0.0893333f + 0.33f;
    for (size_t i = 0; i < wheels.size(); ++i) {
        const Vec3 a = wheels[i]->GetAttachment();
        wheels[i]->Update();
        const float bump = std::sin(a.z * 1.3f) * std::sin(a.x * 1.3f) * 0.5f * 0.2f * scale;
        EXPECT_NEAR(wheels[i]->m_Penetration - smooth[i], bump, 2e-4f) << "wheel " << i;
        EXPECT_GT(std::fabs(bump), 0.005f);
    }
}

TEST_F(WheelPhysics, ACentreWheelKeepsTheSignOfItsCamber) {
    DefineTyre();
    VehicleMover* v = Read("MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { "
                           "AXLE { WHEEL-BASE-OFFSET 0 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 3 SPRING-STIFFNESS 50000 "
                           "SPRING-DAMPING 3000 WHEEL T } }");
    v->SetControlMode(VehicleMover::CONTROL_NONE);
    // Rolled by 0.1 rad about its forward axis, standing low enough for every wheel to touch.
    const float c = std::cos(0.1f), s = std::sin(0.1f);
    const float rolled[12] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0};
    v->SetRotation(rolled);
    v->SetPosition(Vec3{0.0f, 0.38f, 0.0f});
    v->Enable();
    Step();
    const std::vector<Wheel*> wheels = Wheels(v);
    ASSERT_EQ(wheels.size(), 3u);
    Wheel* left = nullptr;
    Wheel* centre = nullptr;
    Wheel* right = nullptr;
    for (Wheel* w : wheels) {
        w->Update();
        (w->m_Side == 0 ? left : w->m_Side == 1 ? right : centre) = w;
    }
    ASSERT_TRUE(left && centre && right);
    ASSERT_GT(centre->m_Penetration, 0.0f);
    EXPECT_NEAR(std::fabs(centre->m_Camber), 0.1f, 1e-3f);
    EXPECT_FLOAT_EQ(centre->m_Camber, left->m_Camber) << "side 2 is not flipped";
    EXPECT_FLOAT_EQ(right->m_Camber, -left->m_Camber);
}

// Below the fade speed (1.0 for the base companion) the tyre torque on the body is scaled
// by the ground speed over it, so a vehicle at rest gets none; and a centre wheel (side 2,
// |x| <= 0.01) transfers no load from roll while the wheels beside it do.
TEST_F(WheelPhysics, TyreTorquesFadeBelowTheFadeSpeedAndACentreWheelTransfersNoRollLoad) {
    DefineTyre();
    VehicleMover* v = Read("MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { "
                           "AXLE { WHEEL-BASE-OFFSET 0 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 3 SPRING-STIFFNESS 50000 "
                           "SPRING-DAMPING 3000 ANTI-ROLL 0.5 WHEEL T } }");
    v->SetControlMode(VehicleMover::CONTROL_NONE);
    v->SetPosition(Vec3{0.0f, 0.38f, 0.0f});
    v->Enable();
    Step();
    ASSERT_NE(v->m_Body, nullptr);
    ASSERT_NE(v->m_Chassis, nullptr);
    const std::vector<Wheel*> wheels = Wheels(v);
    ASSERT_EQ(wheels.size(), 3u);

    // The torque one wheel adds with a sideways tyre force of 1000 N at a given ground speed.
    auto torqueAt = [&](Wheel* w, float groundSpeed) {
        w->Update();
        EXPECT_TRUE(w->HasGroundHit());
        w->m_Tyre->m_ContactSaved = 1;
        w->m_Tyre->m_ForceLong = 0.0f;
        w->m_Tyre->m_ForceLat = 1000.0f;
        v->m_Chassis->m_GroundSpeed = groundSpeed;
        float before[3], after[3];
        MdtBodyGetTorque(v->m_Body, before);
        w->ApplyTyreForces();
        MdtBodyGetTorque(v->m_Body, after);
        return Vec3{after[0] - before[0], after[1] - before[1], after[2] - before[2]};
    };

    struct Case {
        float groundSpeed;
        float share;
    };
    const Case cases[] = {{2.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0.0f, 0.0f}};
    for (Wheel* w : wheels) {
        const Vec3 full = torqueAt(w, 5.0f);
        ASSERT_GT(full.Length(), 1.0f) << "side " << w->m_Side;
        for (const Case& c : cases) {
            const Vec3 t = torqueAt(w, c.groundSpeed);
            EXPECT_NEAR(t.x, full.x * c.share, 1e-2f) << "side " << w->m_Side << " at " << c.groundSpeed;
            EXPECT_NEAR(t.y, full.y * c.share, 1e-2f) << "side " << w->m_Side << " at " << c.groundSpeed;
            EXPECT_NEAR(t.z, full.z * c.share, 1e-2f) << "side " << w->m_Side << " at " << c.groundSpeed;
        }
        if (w->m_Side == 2) {
            EXPECT_EQ(w->m_LoadTransfer, 0.0f) << "a centre wheel transfers no roll load";
        } else {
            EXPECT_NE(w->m_LoadTransfer, 0.0f) << "side " << w->m_Side;
        }
    }
}

// The wheels register with the skid marks while they live and give them their ground
// contact and their vehicle's physics level; a vehicle's removal takes them out.
TEST_F(WheelPhysics, TheWheelsRegisterWithTheSkidMarksWhileTheyLive) {
    Skids::Init("Skids.arc", 0, nullptr);
    DefineTyre(0.0f);
    VehicleMover* v = Vehicle(0.45f, "T");
    Step(10);
    const std::vector<Wheel*> wheels = Wheels(v);
    ASSERT_EQ(wheels.size(), 4u);
    EXPECT_EQ(Skids::GetWheelCount(), 4);
    for (Wheel* w : wheels) {
        ASSERT_GT(w->GetSkidSlot(), 0);
        EXPECT_EQ(Skids::GetWheel(w->GetSkidSlot() - 1), w);
        const SkidSource::Contact c = w->GetSkidContact();
        EXPECT_TRUE(c.hit);
        EXPECT_NEAR(c.position.y, 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(c.normal.y, 1.0f);
        EXPECT_EQ(w->GetPhysicsDetail(), v->m_PhysicsLevel);
    }
    // A reset registers a wheel afresh, still once.
    wheels[0]->Reset();
    EXPECT_EQ(Skids::GetWheelCount(), 4);
    EXPECT_EQ(Skids::GetWheel(wheels[0]->GetSkidSlot() - 1), wheels[0]);
    delete v; // (the mover leaves the world as it goes)
    EXPECT_EQ(Skids::GetWheelCount(), 0);
    Skids::Release();
}

} // namespace wheel_physics_test
