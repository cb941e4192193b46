// Axles, wheel set-up and the tyre's rules: the AXLE scope (clamped and kept values,
// the DEFAULT tyre), the wheels seated per axle (a centre wheel), the torques shared
// T / n, downforce, the anti-roll bar's axle, the scene's WHEEL nodes (their ALLOY
// children and a scene 0.2 further forward), and the tyre's slip and spin rules.

#include "TyreData.h"
#include "VehicleFixture.h"
#include "scene/T_NODE.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace axle_test {

namespace {

// A scene node of our own: a name, children, a place.
class Node : public T_NODE {
public:
    // The place given is used as it stands for both the local and the world matrix; a parent's
    // place is not added. Children therefore need world coordinates, as the ALLOY nodes in the
    // scene test have.
    Node(const char* name, Vec3 at) : m_At(at) { SetName(name); }
    const char* GetName() override { return m_Name; }
    int32_t GetChildCount() override { return static_cast<int32_t>(children.size()); }
    T_INSTANCE* GetChild(int32_t i) override { return children[static_cast<size_t>(i)].get(); }
    void GetWorldMatrix(float* m) override {
        const Matrix4 t = Matrix4::Identity();
        for (int i = 0; i < 16; ++i) m[i] = t.m[i];
        // The matrix is an identity whose translation lies in elements 12 to 14, the layout in
        // which the scene test also reads the geometry's z from element 14.
        m[12] = m_At.x;
        m[13] = m_At.y;
        m[14] = m_At.z;
    }
    void GetMatrix(float* m) override { GetWorldMatrix(m); }
    void GetPosition(Vec3* p) override { *p = m_At; }
    void Disable() override { disabled = true; }
    // The parent owns the new node and the caller gets a plain pointer to it. That pointer stays
    // good when more children are added, because the vector moves the owning pointers and not the
    // nodes.
    Node* Add(const char* name, Vec3 at) {
        children.push_back(std::make_unique<Node>(name, at));
        return children.back().get();
    }
    std::vector<std::unique_ptr<Node>> children;
    bool disabled = false;

private:
    Vec3 m_At;
};

struct Axles : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        std::string keep;
        ScriptReader r;
        // Both tyres must be defined before an AXLE scope names them. DEFAULT is also what an axle
        // gets when its WHEEL names an unknown tyre, so it is needed even where a script never
        // mentions it.
        ReadDefinition(r, &keep, TyreData().Text("DEFAULT", "RADIUS 0.5 MASS 30"));
        ReadDefinition(r, &keep, TyreData().Text("Truck", "RADIUS 0.4 MASS 40 NUM-TYRES 2"));
    }
    VehicleMover* WithAxles(const std::string& axles) {
        return Read("MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { " + axles + " }");
    }
};

} // namespace

TEST_F(Axles, TheScopeClampsTheWheelCountKeepsAMisspeltBrakeWordAndFallsBackToTheDefaultTyre) {
    LogCapture log;
    VehicleMover* v = WithAxles(
        "AXLE { WHEEL-BASE-OFFSET 2 TRACK-WIDTH 2 NUMBER-OF-WHEELS 6 WHEEL Truck MASS 80 SPRING-STIFFNESS 90000"
        " DAMPING-RATIO 16 REBOUND-DAMPING-RATIO 30 BRAKE-TORQUE-ENABLED YES BRAKE-TORQUE-ENABLED MAYBE"
        " DRIVE-TORQUE-ENABLED NO STEERING-ENABLED YES BUMP-STOPS -0.2 0.3 CAMBER 2 CALIPER-ANGLE 90 JOUNCE-LIMIT 0.2"
        " DIFFERENTIAL { TYPE X } KINEMATICS { CAMBER 1 } ANTI-ROLL 0.3 BOGUS 1 }"
        " AXLE { WHEEL-BASE-OFFSET -2 TRACK-WIDTH 2 NUMBER-OF-WHEELS 2 WHEEL Nobody BRAKE-TORQUE-ENABLED NO"
        " BRAKE-TORQUE-ENABLED MAYBE }");
    ASSERT_EQ(v->m_AxleCount, 2);
    Axle* a = v->m_Axles[0];
    EXPECT_EQ(a->m_WheelCount, 4);
    EXPECT_TRUE(log.contains("NUMBER-OF-WHEELS 6; an axle holds 4"));
    EXPECT_FLOAT_EQ(a->m_BrakeBias, 1.0f) << "YES, then a misspelt value that keeps it";
    EXPECT_FLOAT_EQ(v->m_Axles[1]->m_BrakeBias, 0.0f) << "NO, then a misspelt value that keeps it";
    EXPECT_TRUE(log.contains("VEH-ERROR: Axle: Unknown brake torque paremeter : MAYBE\n"));
    EXPECT_FALSE(a->IsDriven());
    EXPECT_TRUE(a->m_Steered);
    // The script's ratio is kept as written and the damping is derived from it: 16 stays in
    // m_DampingRatio while m_SpringDamping becomes 4.
    EXPECT_FLOAT_EQ(a->m_SpringDamping, 4.0f) << "the square root of the ratio";
    EXPECT_FLOAT_EQ(a->m_DampingRatio, 16.0f);
    EXPECT_FLOAT_EQ(a->m_BumpStops[1], 0.3f);
    // Angles are written in degrees and stored in radians, so 2 becomes about 0.0349. The CAMBER 1
    // inside KINEMATICS comes later in the text and must not replace the axle's own value.
    EXPECT_NEAR(a->m_Camber, 2.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(a->m_CaliperAngle, 1.5707963f, 1e-5f);
    EXPECT_FLOAT_EQ(a->m_AntiRoll, 0.3f) << "the scopes after DIFFERENTIAL and KINEMATICS were read";
    EXPECT_TRUE(log.contains("VEH-ERROR: Axle: Unknown command = BOGUS\n"));
    EXPECT_STREQ(v->m_Axles[1]->m_TyreModel->GetName(), "DEFAULT");
    EXPECT_TRUE(log.contains("VEH-ERROR: Could not find tyre type - (Nobody)\n"));
    // The wheels: four made of the clamped count, each with its tyre and force applier.
    int wheels = 0;
    for (Wheel* w : a->m_Wheels) {
        ASSERT_NE(w, nullptr);
        ++wheels;
        EXPECT_EQ(w->m_Tyre->m_Wheel, w);
        ASSERT_NE(w->m_ForceApplier, nullptr);
        EXPECT_EQ(w->m_ForceApplier->GetChassis(), v->m_Chassis);
        // The axle's mass is divided by the clamped count of 4, not by the 6 that was written: 80
        // / 4 is 20, and two tyres of 40 bring the wheel to 100.
        EXPECT_FLOAT_EQ(w->m_BodyMass, 80.0f / 4 + 2 * 40.0f) << "the axle's share and its two tyres";
    }
    EXPECT_EQ(wheels, 4);
    // DRIVE-TORQUE-ENABLED NO: a changed share goes back to the script's at reset.
    a->m_DriveBias = 0.7f;
    a->Reset();
    EXPECT_FLOAT_EQ(a->m_DriveBias, 0.0f);
}

TEST_F(Axles, AnOddCountHasACentreWheelAndTorquesAreSharedEvenly) {
    VehicleMover* v = WithAxles("AXLE { WHEEL-BASE-OFFSET 1 TRACK-WIDTH 2.0 NUMBER-OF-WHEELS 3 WHEEL DEFAULT"
                                " RIDE-HEIGHT 0.1 }");
    Axle* a = v->m_Axles[0];
    ASSERT_NE(a->m_Wheels[2], nullptr);
    EXPECT_FLOAT_EQ(a->m_Wheels[2]->m_LateralOffset, 0.0f);
    EXPECT_EQ(a->m_Wheels[2]->m_Side, 2);
    // A wheel sits half the track width from the middle, so a track of 2.0 gives 1.0 and -1.0.
    // Wheel 0 is on the positive x side with m_Side 1, wheel 1 opposite with 0, and the odd wheel
    // comes last with a side value of its own, 2.
    EXPECT_FLOAT_EQ(a->m_Wheels[0]->m_LateralOffset, 1.0f);
    EXPECT_EQ(a->m_Wheels[0]->m_Side, 1);
    EXPECT_FLOAT_EQ(a->m_Wheels[1]->m_LateralOffset, -1.0f);
    EXPECT_EQ(a->m_Wheels[1]->m_Side, 0);
    // Mounted at the box's base less the ride height plus the radius.
    EXPECT_FLOAT_EQ(a->m_Wheels[0]->m_RestHeight, -0.5f - 0.1f + 0.5f);
    EXPECT_FLOAT_EQ(a->m_Wheels[0]->m_LongOffset, 1.0f);
    // AddWheelTorques adds to what the tyre already holds, so the brake torque is zeroed first to
    // make the share readable.
    for (Wheel* w : {a->m_Wheels[0], a->m_Wheels[1], a->m_Wheels[2]}) w->m_Tyre->m_BrakeTorque = 0.0f;
    // With three wheels a brake torque of 300 gives 100 each and an inertia of 6 gives 2 each. The
    // drive torque is first scaled by the axle's share: 600 x 0.5 / 3 is again 100.
    a->AddWheelTorques(300.0f, 6.0f, false);
    a->m_DriveBias = 0.5f;
    a->AddDriveTorque(600.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(a->m_Wheels[i]->m_Tyre->m_BrakeTorque, 100.0f);
        EXPECT_FLOAT_EQ(a->m_Wheels[i]->m_Tyre->m_DrivelineInertia, 2.0f);
        EXPECT_FLOAT_EQ(a->m_Wheels[i]->m_Tyre->m_DriveTorque, 100.0f);
    }
}

TEST_F(Axles, DownforceNeedsACoefficientAndADistanceAndTheBarNeedsItsAxle) {
    LogCapture log;
    VehicleMover* v = WithAxles("AXLE { WHEEL-BASE-OFFSET 1.5 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 WHEEL DEFAULT }"
                                " AXLE { WHEEL-BASE-OFFSET 1.0 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 WHEEL DEFAULT }"
                                " ANTI-ROLL-BAR { REAR STIFFNESS 3000 }");
    v->Enable();
    v->SetLinearVelocity(Vec3{0.0f, 0.0f, 10.0f});
    Axle* a = v->m_Axles[0];
    a->Update();
    EXPECT_FLOAT_EQ(a->m_LastDownforce, 0.0f) << "DOWNFORCE 0";
    a->m_Downforce = 3.0f;
    // The centre of mass is put level with the axle at z 1.5, so the lever is zero. The axle must
    // then give no downforce instead of dividing by it.
    v->m_PlacedCentreOfMass = Vec3{0.0f, 0.0f, 1.5f};
    a->Update();
    EXPECT_FLOAT_EQ(a->m_LastDownforce, 0.0f) << "no distance to divide by";
    v->m_PlacedCentreOfMass = Vec3{0.0f, 0.0f, -0.5f};
    a->Update();
    // The speed of 10 is squared to 100 and multiplied by the coefficient 3. The divisor is the
    // distance from the axle at 1.5 to the centre of mass at -0.5, which is 2, so the force is
    // 150.
    EXPECT_FLOAT_EQ(a->m_LastDownforce, 100.0f * 3.0f / 2.0f);
    // The bar looks for its axle during the step. Both axles have a positive offset, so REAR
    // matches neither, and the bar is reported instead of being tied to the second axle.
    Step();
    EXPECT_TRUE(log.contains("VEH-ERROR: Unable to associate anti-roll bar with an axle.\n"))
        << "REAR with a second axle ahead of the middle";
}

TEST_F(Axles, OnlyACarOrRaceCarTakesTheAntiRollBarWithoutAComplaint) {
    struct Case {
        int32_t kind;
        bool complains;
    } cases[] = {{0, false}, {4, false}, {1, true}, {2, true}};
    for (const Case& c : cases) {
        // A new capture for each kind keeps a complaint raised for one chassis from counting for
        // the next.
        LogCapture log;
        VehicleMover* v = Read("MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { "
                               "AXLE { WHEEL-BASE-OFFSET 1.5 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 WHEEL DEFAULT } "
                               "AXLE { WHEEL-BASE-OFFSET -1.5 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 WHEEL DEFAULT } "
                               "ANTI-ROLL-BAR { FRONT STIFFNESS 3000 } }",
                               c.kind);
        v->m_Chassis->Setup();
        EXPECT_EQ(log.contains("VEH-ERROR: AntiRollBar may only be fitted to a car chassis.\n"), c.complains)
            << "kind " << c.kind;
        auto* bar = ObjectCast<AntiRollBar>(v->m_Chassis->FindComponent("ANTROL"));
        ASSERT_NE(bar, nullptr) << "kind " << c.kind;
        // The complaint is only a message. Kinds 1 and 2 still get a bar joined to the front
        // axle's first wheel, so the log line must not be read as a refusal.
        EXPECT_EQ(bar->m_WheelA, v->m_Axles[0]->m_Wheels[0]) << "fitted to the front axle all the same";
    }
}

TEST_F(Axles, TheSceneWheelNodesMoveTheAxlesCentreOfMassJointsAndCollisionModel) {
    VehicleMover* v = WithAxles("AXLE { WHEEL-BASE-OFFSET 1.5 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 WHEEL DEFAULT }"
                                " AXLE { WHEEL-BASE-OFFSET -1.5 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 WHEEL DEFAULT }");
    // The scene puts the wheels 0.2 further forward than the script.
    Node root("DemoCar", Vec3{0, 0, 0});
    // A node whose name does not mark it as a wheel. It must take no record, which is why the
    // fifth entry of m_WheelVisuals is expected to stay empty.
    Node* body = root.Add("BODY", Vec3{0, 0, 0});
    (void)body;
    Node* alloyed = root.Add("WHEEL_FL", Vec3{0.8f, -0.1f, 1.7f});
    Node* alloy = alloyed->Add("ALLOY_FL", Vec3{0.8f, -0.1f, 1.7f});
    Node* twoChildren = root.Add("WHEEL_FR", Vec3{-0.8f, -0.1f, 1.7f});
    twoChildren->Add("ALLOY_FR", Vec3{-0.8f, -0.1f, 1.7f});
    twoChildren->Add("HUB", Vec3{-0.8f, -0.1f, 1.7f});
    root.Add("WHEEL_RL", Vec3{0.8f, -0.1f, -1.3f});
    root.Add("WHEEL_RR", Vec3{-0.8f, -0.1f, -1.3f});
    Joint* joint = new Joint;
    joint->anchor = Vec3{0.0f, 1.0f, -3.0f};
    v->m_Joints[v->m_JointCount++] = joint;
    const float placementZ = v->m_Geometry->GetPlacement()[14];
    const float centreZ = v->m_CenterOfMass.z;
    // The scene root is a local object, so the vehicle borrows it for the one call and the pointer
    // is cleared straight afterwards. The wheel records are then checked while the nodes still
    // exist.
    v->m_Instance = &root;
    v->SetupWheelsFromScene();
    v->m_Instance = nullptr;
    EXPECT_NEAR(v->m_Axles[0]->m_WheelBaseOffset, 1.7f, 1e-5f);
    EXPECT_NEAR(v->m_Axles[1]->m_WheelBaseOffset, -1.3f, 1e-5f);
    EXPECT_NEAR(v->m_Axles[0]->m_Wheels[0]->m_LongOffset, 1.7f, 1e-5f) << "the wheels re-seated";
    // Both axles move from 1.5 and -1.5 to 1.7 and -1.3, a common shift of 0.2. Whatever was
    // placed relative to the script's wheels has to follow by the same amount: both centres of
    // mass, the joint's anchor (-3.0 to -2.8) and the collision geometry. Missing one would leave
    // the parts out of line.
    EXPECT_NEAR(v->m_CenterOfMass.z, centreZ + 0.2f, 1e-5f);
    EXPECT_NEAR(v->m_PlacedCentreOfMass.z, centreZ + 0.2f, 1e-5f);
    EXPECT_NEAR(joint->anchor.z, -2.8f, 1e-5f);
    EXPECT_NEAR(v->m_Geometry->GetPlacement()[14], placementZ + 0.2f, 1e-5f);
    // The records: the ALLOY child of a node with one child, the node itself otherwise.
    EXPECT_EQ(v->m_WheelVisuals[0].instance, alloy);
    EXPECT_EQ(v->m_WheelVisuals[1].instance, twoChildren);
    // The wheel node itself is disabled when its ALLOY child is recorded in its place.
    EXPECT_TRUE(alloyed->disabled);
    EXPECT_EQ(v->m_WheelVisuals[4].instance, nullptr);
    EXPECT_EQ(v->m_WheelVisuals[0].wheel, v->m_Axles[0]->m_Wheels[0]) << "front left to front left (x > 0)";
    // The records run front left, front right, rear left, rear right. Entry 3 is therefore the
    // rear axle's wheel 1, the one on the negative x side.
    EXPECT_EQ(v->m_WheelVisuals[3].wheel, v->m_Axles[1]->m_Wheels[1]);
    EXPECT_EQ(v->m_Axles[0]->m_Wheels[0]->m_Tyre->m_DisplayInstance, alloy);
}

TEST_F(Axles, TheTyresSlipAndSpinRules) {
    VehicleMover* v = WithAxles("AXLE { WHEEL-BASE-OFFSET 1 TRACK-WIDTH 1.6 NUMBER-OF-WHEELS 2 WHEEL DEFAULT }");
    Tyre* t = v->m_Axles[0]->m_Wheels[0]->m_Tyre;
    // At 7 m/s and above the slip angle is the plain angle.
    EXPECT_FLOAT_EQ(t->ComputeSlipAngle(0.0f, 8.0f, 1.0f), std::atan(1.0f / 8.0f));
    // Below it: damped, and averaged with the previous one when the sign flips.
    const float damped = std::atan(1.0f / 2.0f) * (1.0f / 7.0f);
    // The first argument is the previous slip angle. With 0.1 the signs agree and the damped
    // angle, about 0.066, is returned as it is. With -0.1 they differ, and the sum of the two
    // times 0.75 gives about -0.025, so one step does not jump straight to the new side.
    EXPECT_FLOAT_EQ(t->ComputeSlipAngle(0.1f, 2.0f, 1.0f), damped);
    EXPECT_FLOAT_EQ(t->ComputeSlipAngle(-0.1f, 2.0f, 1.0f), (damped - 0.1f) * 0.75f);
    // Braking that would turn the spin round leaves 0.001 the other way.
    t->m_WheelSpeedLong = 20.0f;
    // The filtered and the previous spin acceleration carry over between calls. Both are cleared
    // so that the result depends on this call's arguments alone; the same is done before the last
    // check.
    t->m_SpinAccelFiltered = t->m_SpinAccelPrev = 0.0f;
    EXPECT_FLOAT_EQ(t->IntegrateSpin(600000.0f, 0.0f, 0.0f, 20.0f, 10.0f, 6), -0.001f);
    // Slip past the peaks, with peaks that differ: positive slip is held by the braking
    // peak's limit (5 x 0.2) and negative slip by the traction peak's (1.5 x 0.1).
    t->m_PeakBrakingSlip = 0.2f;
    // Unequal peaks make a mix-up visible: with the two exchanged, the limits would come out as
    // 0.5 and -0.3 instead of 1.0 and -0.15.
    t->m_PeakTractionSlip = 0.1f;
    t->m_PeakSlipAngle = 0.1f;
    float angle = 0.05f, ratio = 3.0f;
    t->LimitSlip(&angle, &ratio, 900.0f);
    EXPECT_FLOAT_EQ(ratio, 1.0f);
    ratio = -0.5f;
    t->LimitSlip(&angle, &ratio, 900.0f);
    EXPECT_FLOAT_EQ(ratio, -0.15f);
    EXPECT_FLOAT_EQ(angle, 0.05f) << "below its peak the angle is left";
    // A spin past 500 rad/s is dropped.
    t->m_SpinAccelFiltered = t->m_SpinAccelPrev = 0.0f;
    // The spin starts at 499, just under the limit, and the large torque carries it over. The
    // result is then 0, not a value held at 500.
    EXPECT_FLOAT_EQ(t->IntegrateSpin(0.0f, 1e6f, 0.0f, 499.0f, 10.0f, 6), 0.0f);
}

} // namespace axle_test
