// The vehicle's physics body: the wheels' share of the mass, velocity and tyre spin,
// placement and freezing that reach the wheels and the joined vehicles, the read-back
// after a step, and a tipped vehicle's stabilizer turning it back upright.

#include "VehicleFixture.h"

#include <cmath>

namespace vehicle_body_test {

namespace {

TEST_F(VehicleFixture, BelowLevelThreeTheBodyCarriesTheWheelsMass) {
    VehicleMover* v = Boxed(1000.0f);
    AddAxle(v, 1.5f, 2, 25.0f, 0.4f, 50000.0f);
    AddAxle(v, -1.5f, 2, 25.0f, 0.4f, 50000.0f);
    v->SetMass(1000.0f);
    EXPECT_EQ(v->m_PhysicsLevel, 2);
    EXPECT_FLOAT_EQ(MdtBodyGetMass(v->m_Body), 1100.0f);
    EXPECT_FLOAT_EQ(v->m_Mass, 1000.0f);
    v->m_MaxPhysicsLevel = v->m_MaxAiPhysicsLevel = 3;
    v->SetPhysicsLevel(3);
    EXPECT_FLOAT_EQ(MdtBodyGetMass(v->m_Body), 1000.0f) << "at level 3 the wheels are bodies of their own";
    v->SetPhysicsLevel(2);
    EXPECT_FLOAT_EQ(MdtBodyGetMass(v->m_Body), 1100.0f);
    // Asking for the level it has changes nothing.
    v->SetPhysicsLevel(2);
    EXPECT_EQ(v->m_PhysicsLevel, 2);
    // Level 0 takes the model out of the space; a level above it puts it back.
    v->Enable();
    ASSERT_TRUE(McdModelIsInSpace(v->m_Model));
    v->SetPhysicsLevel(0);
    EXPECT_FALSE(McdModelIsInSpace(v->m_Model));
    EXPECT_EQ(v->m_PhysicsLocked, 0);
    v->SetPhysicsLevel(2);
    EXPECT_TRUE(McdModelIsInSpace(v->m_Model));
    EXPECT_EQ(v->m_PhysicsLocked, 1);
    // A vehicle whose level changed can still be enabled.
    v->Disable();
    EXPECT_TRUE(v->Enable());
}

TEST_F(VehicleFixture, AVelocitySpinsEveryTyreAtItsRadiusAndReachesTheFollowers) {
    VehicleMover* truck = Boxed(8000.0f);
    VehicleMover* trailer = Boxed(4000.0f);
    Axle* front = AddAxle(truck, 2.0f, 2, 50.0f, 0.5f, 90000.0f);
    Axle* rimless = AddAxle(truck, -2.0f, 2, 50.0f, 0.0f, 90000.0f); // a tyre model of RADIUS 0
    Join(truck, trailer);
    truck->SetLinearVelocity(Vec3{0.0f, 0.0f, 10.0f});
    EXPECT_FLOAT_EQ(front->m_Wheels[1]->m_Tyre->m_SpinRate, 20.0f);
    EXPECT_FLOAT_EQ(rimless->m_Wheels[0]->m_Tyre->m_SpinRate, 0.0f) << "skipped, not divided by 0";
    EXPECT_FLOAT_EQ(trailer->m_LinearVelocity.z, 10.0f);
    truck->SetAngularVelocity(Vec3{0.0f, 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(trailer->m_AngularVelocity.y, 0.5f);
    // The follower's own velocity does not reach its leader.
    trailer->SetLinearVelocity(Vec3{1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(truck->m_LinearVelocity.x, 0.0f);
}

TEST_F(VehicleFixture, JoinedVehiclesFreezeEnableAndMoveTogether) {
    VehicleMover* truck = Boxed(8000.0f);
    VehicleMover* trailer = Boxed(4000.0f);
    Join(truck, trailer);
    truck->Enable();
    EXPECT_TRUE(trailer->IsEnabled());
    trailer->Freeze();
    EXPECT_EQ(truck->m_AtRest, 1) << "freezing either freezes the other";
    truck->Unfreeze();
    EXPECT_EQ(trailer->m_AtRest, 0);
    trailer->Disable();
    EXPECT_FALSE(truck->IsEnabled());
    // The follower moves by the leader's move; the leader's wheels move with it.
    Axle* axle = AddAxle(truck, 2.0f, 2, 50.0f, 0.5f, 90000.0f);
    truck->SetPosition(Vec3{0.0f, 0.0f, 0.0f});
    trailer->SetPosition(Vec3{0.0f, 0.0f, -8.0f});
    truck->SetPosition(Vec3{5.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(trailer->GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(trailer->GetPosition().z, -8.0f);
    const Vec3 wheel = axle->m_Wheels[0]->GetPosition();
    EXPECT_FLOAT_EQ(wheel.x, 5.0f + 0.8f);
    EXPECT_FLOAT_EQ(wheel.z, 2.0f);
    // A follower's anchor is brought to its leader's.
    truck->m_Joints[0]->anchor = Vec3{0.0f, 1.0f, -3.0f};
    trailer->m_Joints[0]->anchor = Vec3{0.0f, 1.0f, 4.0f};
    trailer->SnapToJoint(trailer->m_Joints[0]);
    EXPECT_FLOAT_EQ(trailer->GetPosition().z, -7.0f);
    EXPECT_FLOAT_EQ(trailer->GetPosition().y, 1.0f);
}

TEST_F(VehicleFixture, TheCombinedCentreOfMassIsTheBodysBelowLevelThree) {
    VehicleMover* v = Read("MOVER { DYNAMICS MASS 1500 DIMENTIONS 2 1 4 0 1 0 CENTER-OF-MASS 0.1 1.1 0.3 } "
                           "VEHICLE-MOVER { }");
    v->Enable();
    Step();
    EXPECT_FLOAT_EQ(v->m_MassCentre.x, 0.1f);
    EXPECT_FLOAT_EQ(v->m_MassCentre.y, 1.5f);
    EXPECT_FLOAT_EQ(v->m_MassCentre.z, 0.3f);
}

// A vehicle on held ground: tipped over onto its side edge, its stabilizer turns it back
// within the cone and it settles on its base.
TEST_F(VehicleFixture, ATippedVehicleRightsItselfOnItsStabilizer) {
    Mover* ground = new Mover;
    ASSERT_TRUE(world.AddMover(ground));
    CollisionGeometry* g = new CollisionGeometry;
    const Matrix4 identity = Matrix4::Identity();
    g->SetGeometry(McdBoxCreate(world.GetFramework(), 40.0f, 1.0f, 40.0f), identity.m, 0);
    ground->SetCollisionGeometry(g);
    ground->SetCollisionMaterial(0);
    ground->SetPosition(Vec3{0.0f, -0.5f, 0.0f});
    ground->FreezeHeld();
    VehicleMover* v = Read("MOVER { DYNAMICS MASS 2000 INERTIA 3000 3500 1200 DIMENTIONS 2 1 4 0 0.5 0 MATERIAL 1 } "
                           "VEHICLE-MOVER { STABILIZER 1.0 22.5 }");
    v->SetPosition(Vec3{0.0f, 1.5f, 0.0f});
    const float c = std::cos(1.4f), s = std::sin(1.4f); // 80 degrees: past the edge it would topple over
    const float tipped[12] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0};
    v->SetRotation(tipped);
    v->Enable();
    float tilt = 90.0f;
    for (int i = 0; i < 60 * 8; ++i) {
        Step();
        ASSERT_TRUE(std::isfinite(v->GetPosition().y));
        tilt = std::acos(std::fmin(1.0f, v->GetMatrix().m[5])) / 0.017453292f;
    }
    EXPECT_LT(tilt, 2.0f) << "upright on its base";
    EXPECT_NEAR(v->GetPosition().y, 0.5f, 0.05f) << "its box, centred on it, rests on the ground";
}

} // namespace

} // namespace vehicle_body_test
