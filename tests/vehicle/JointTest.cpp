// Vehicle joints: the joint scopes of a vehicle script, pairing by name, the follower
// set up on its leader's anchor, the kit's ball joint made once and let go once, the
// pair undone from either side (also by a vehicle's destruction), and a truck and
// trailer pushed round a circle on their ball joint.

#include "VehicleFixture.h"
#include "platform/physics/Kit.h"
#include "vehicle/Joint.h"

#include <cmath>
#include <string>

namespace joint_test {

namespace {

struct Joints : VehicleFixture {
    // A box vehicle (2 x 1 x 4) with the joint scopes given.
    VehicleMover* WithJoints(const std::string& joints, float mass = 1000.0f) {
        // The box's own inertia: (m (1 + 16) / 12, m (4 + 16) / 12, m (4 + 1) / 12).
        const std::string inertia = std::to_string(mass * 17.0f / 12.0f) + " " + std::to_string(mass * 20.0f / 12.0f) +
                                    " " + std::to_string(mass * 5.0f / 12.0f);
        return Read("MOVER { NAME V DYNAMICS MASS " + std::to_string(mass) + " INERTIA " + inertia +
                    " DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { " + joints + " MAX-ACCEL 4 }");
    }
    // A truck with its coupling 3 behind its middle and a trailer with its own 4 ahead
    // of its middle, both named TRAILER-JOINT.
    void Pair(VehicleMover** truck, VehicleMover** trailer) {
        *truck = WithJoints("ADD-JOINT { NAME TRAILER-JOINT POSITION 0 0.5 -3 }", 8000.0f);
        *trailer = WithJoints("ADD-JOINT { NAME TRAILER-JOINT POSITION 0 0.5 4 }", 6000.0f);
        (*trailer)->SetPosition(Vec3{3.0f, 0.0f, -20.0f});
        // Pushed by the test, not parked.
        (*truck)->SetControlMode(VehicleMover::CONTROL_NONE);
    }
    static Vec3 Anchor(const VehicleMover* v, const Joint* j) { return v->GetPosition() + v->ToWorld(j->anchor); }
    int32_t BallJoints() const { return MdtWorldGetBSJointCount(world.GetDynamicsWorld()); }
};

TEST_F(Joints, TheFirstTwoJointScopesAreKeptAndTheirNamesAreCheckedForLength) {
    const std::string n31(31, 'a'), n32(32, 'b');
    LogCapture log;
    VehicleMover* v = WithJoints("ADD-JOINT { NAME " + n31 + " POSITION 1 2 3 } JOINT { NAME " + n32 +
                                 " } ADD-JOINT { NAME THIRD POSITION 9 9 9 }");
    ASSERT_EQ(v->m_JointCount, 2);
    EXPECT_EQ(std::string(v->m_Joints[0]->name), n31);
    EXPECT_EQ(v->m_Joints[0]->anchor, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_STREQ(v->m_Joints[1]->name, "INVALID NAME");
    EXPECT_TRUE(log.contains("Error in Joint: name too long!!!"));
    EXPECT_TRUE(log.contains("too many joints!!!"));
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 4.0f) << "the third scope was skipped whole";
    EXPECT_EQ(v->m_Joints[0]->jointType, Joint::LOGICAL);

    // Unknown words are logged and passed over; a scope without NAME keeps "NONE".
    log.clear();
    VehicleMover* w = WithJoints("ADD-JOINT { WIBBLE POSITION 0 1 0 }");
    EXPECT_TRUE(log.contains("Error in Joint: Unknown command : WIBBLE"));
    EXPECT_STREQ(w->m_Joints[0]->name, "NONE");
    EXPECT_FLOAT_EQ(w->m_Joints[0]->anchor.y, 1.0f);
}

TEST_F(Joints, AJointScopeCutShortByTheScriptEndsWithAnError) {
    LogCapture log;
    const std::string text = "{ NAME CUT POSITION 1 2";
    ScriptReader r;
    r.OpenBuffer(text.data(), static_cast<int>(text.size()), "cut.veh");
    Joint joint(&r);
    EXPECT_STREQ(joint.name, "CUT");
    EXPECT_TRUE(log.contains("end of the script inside the joint scope"));
}

TEST_F(Joints, ABallJointPairIsMadeOnceAtTheLeadersAnchorAndUndoneFromEitherSide) {
    for (bool fromLeader : {true, false}) {
        VehicleMover *truck, *trailer;
        Pair(&truck, &trailer);
        truck->SetPosition(Vec3{1.0f, 2.0f, 3.0f});
        JoinVehicles(truck, trailer, "TRAILER-JOINT", Joint::BALL);
        Joint* jl = truck->m_Joints[0];
        Joint* jf = trailer->m_Joints[0];
        // The invariant of a joined pair.
        EXPECT_EQ(jl->follower, trailer);
        EXPECT_EQ(jl->leader, nullptr);
        EXPECT_EQ(jf->leader, truck);
        EXPECT_EQ(jf->follower, nullptr);
        EXPECT_EQ(jl->partner, jf);
        EXPECT_EQ(jf->partner, jl);
        EXPECT_TRUE(truck->IsJoinedTo(trailer));
        EXPECT_TRUE(trailer->IsJoinedTo(truck));
        EXPECT_FALSE(truck->IsJoinedTo(nullptr));
        EXPECT_EQ(trailer->m_ControlMode, VehicleMover::CONTROL_NONE) << "driven through its leader";
        // The trailer moved so that the anchors meet: 3 + 4 behind the truck.
        EXPECT_NEAR((Anchor(truck, jl) - Anchor(trailer, jf)).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR(trailer->GetPosition().z, 3.0f - 7.0f, 1e-5f);
        // One kit joint, shared, enabled, at the anchor.
        ASSERT_NE(jl->ballJoint, nullptr);
        EXPECT_EQ(jl->ballJoint, jf->ballJoint);
        EXPECT_EQ(BallJoints(), 1);
        EXPECT_TRUE(MdtBSJointIsEnabled(jl->ballJoint));
        float at[3];
        MdtBSJointGetPosition(jl->ballJoint, 0, at);
        EXPECT_NEAR(at[2], 0.0f, 1e-4f);
        EXPECT_NEAR(at[1], 2.5f, 1e-4f);
        // Setting the follower up again (a rotation of the leader) reuses the joint.
        const float turned[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
        truck->SetRotation(turned);
        EXPECT_EQ(BallJoints(), 1);
        EXPECT_NEAR((Anchor(truck, jl) - Anchor(trailer, jf)).Length(), 0.0f, 1e-4f);

        (fromLeader ? truck : trailer)->BreakJoints();
        EXPECT_EQ(BallJoints(), 0) << "destroyed once";
        for (const Joint* j : {jl, jf}) {
            EXPECT_EQ(j->partner, nullptr);
            EXPECT_EQ(j->leader, nullptr);
            EXPECT_EQ(j->follower, nullptr);
            EXPECT_EQ(j->ballJoint, nullptr);
        }
        EXPECT_FALSE(truck->IsJoinedTo(trailer));
        world.RemoveMover(truck);
        world.RemoveMover(trailer);
        delete truck;
        delete trailer;
    }
}

TEST_F(Joints, LogicalLinksAndUnknownTypesMoveTheFollowerWithoutAKitJointAndBothUndo) {
    struct Case {
        int32_t type;
        bool logged;
    } cases[] = {{Joint::LOGICAL, false}, {3, true}};
    for (const Case& c : cases) {
        VehicleMover *truck, *trailer;
        Pair(&truck, &trailer);
        LogCapture log;
        JoinVehicles(truck, trailer, "TRAILER-JOINT", c.type);
        EXPECT_EQ(log.contains("Error in Setup Joint: Unknown joint type"), c.logged) << c.type;
        EXPECT_EQ(BallJoints(), 0);
        EXPECT_TRUE(trailer->IsJoinedTo(truck));
        EXPECT_NEAR((Anchor(truck, truck->m_Joints[0]) - Anchor(trailer, trailer->m_Joints[0])).Length(), 0.0f,
                    1e-5f);
        // Breaking undoes a link of any type, so neither keeps a link to the other.
        truck->BreakJoints();
        EXPECT_FALSE(trailer->IsJoinedTo(truck));
        EXPECT_EQ(trailer->m_Joints[0]->partner, nullptr);
        world.RemoveMover(truck);
        world.RemoveMover(trailer);
        delete truck;
        delete trailer;
    }
}

TEST_F(Joints, ADestroyedVehicleLeavesItsPartnerUnlinked) {
    for (int32_t type : {Joint::LOGICAL, Joint::BALL}) {
        VehicleMover *truck, *trailer;
        Pair(&truck, &trailer);
        JoinVehicles(truck, trailer, "TRAILER-JOINT", type);
        world.RemoveMover(truck);
        delete truck;
        EXPECT_EQ(trailer->m_Joints[0]->leader, nullptr) << type;
        EXPECT_EQ(trailer->m_Joints[0]->partner, nullptr);
        EXPECT_EQ(trailer->m_Joints[0]->ballJoint, nullptr);
        EXPECT_EQ(BallJoints(), 0);
        EXPECT_FALSE(trailer->IsPlayerDriven(true));
        trailer->SetRotation(Matrix4::Identity().m); // no spreading to a vehicle that has gone
        world.RemoveMover(trailer);
        delete trailer;
    }
}

TEST_F(Joints, NamesMissingInEitherVehicleOrAnotherWorldJoinNothing) {
    VehicleMover *truck, *trailer;
    Pair(&truck, &trailer);
    VehicleMover* plain = WithJoints("");
    LogCapture log;
    JoinVehicles(truck, plain, "TRAILER-JOINT", Joint::BALL);
    EXPECT_TRUE(log.contains("Could not find joint TRAILER-JOINT in vehicleB"));
    JoinVehicles(plain, truck, "TRAILER-JOINT", Joint::BALL);
    EXPECT_TRUE(log.contains("Could not find joint TRAILER-JOINT in vehicleA"));
    // Two unnamed joints pair by "NONE".
    VehicleMover* a = WithJoints("ADD-JOINT { POSITION 0 0 -2 }");
    VehicleMover* b = WithJoints("ADD-JOINT { POSITION 0 0 2 }");
    JoinVehicles(a, b, "NONE", Joint::LOGICAL);
    EXPECT_TRUE(a->IsJoinedTo(b));
    // A vehicle of another world.
    World other;
    other.Init(10, 40, 10, 10, 100, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    VehicleMover* stranger = new VehicleMover(0);
    ASSERT_TRUE(other.AddMover(stranger));
    Joint* named = new Joint;
    strcpy(named->name, "TRAILER-JOINT");
    stranger->m_Joints[stranger->m_JointCount++] = named;
    JoinVehicles(truck, stranger, "TRAILER-JOINT", Joint::BALL);
    EXPECT_TRUE(log.contains("Vehicles are in different world spaces"));
    EXPECT_FALSE(truck->IsJoinedTo(stranger));
    EXPECT_FALSE(truck->IsJoinedTo(trailer));
    other.DeleteAllMovers();
}

// On a slab, the truck is pushed round a circle of 20 m at 5 m/s (its velocity along
// the ground and its yaw rate set each step); the trailer follows on the joint, its axle
// held sideways as its tyres would hold it.
struct Circle {
    float worstGap = 0.0f;
    float trailerRadius = 0.0f;
    bool finite = true;
};

TEST_F(Joints, OnTheBallJointATrailerPushedRoundACircleKeepsToTheTrucksAnchorAndTracksInside) {
    auto run = [&](int32_t type) {
        VehicleMover *truck, *trailer;
        Pair(&truck, &trailer);
        Mover* ground = Box(Vec3{120.0f, 1.0f, 120.0f}, Vec3{0.0f, -0.5f, 0.0f}, 0, 0.0f);
        ground->FreezeHeld();
        truck->SetPosition(Vec3{20.0f, 0.52f, 0.0f});
        JoinVehicles(truck, trailer, "TRAILER-JOINT", type);
        truck->Enable();
        Circle c;
        const float radius = 20.0f, speed = 5.0f;
        for (int step = 0; step < 60 * 30; ++step) {
            const Vec3 p = truck->GetPosition();
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            const Vec3 out{p.x / r, 0.0f, p.z / r};
            const Vec3 along{-out.z, 0.0f, out.x};
            const float vy = truck->m_LinearVelocity.y;
            truck->Mover::SetLinearVelocity(along * speed - out * ((r - radius) * 2.0f) + Vec3{0.0f, vy, 0.0f});
            // Turning at v / R, its heading held on the circle's tangent.
            const Vec3 heading = truck->ToWorld(Vec3{0.0f, 0.0f, 1.0f});
            truck->Mover::SetAngularVelocity(Vec3{0.0f, -speed / radius, 0.0f} + heading.Cross(along) * 4.0f);
            // The trailer's axle grips sideways as its tyres would.
            const Vec3 axle = trailer->GetPosition() + trailer->ToWorld(Vec3{0.0f, 0.0f, -3.0f});
            const Vec3 right = trailer->ToWorld(Vec3{1.0f, 0.0f, 0.0f});
            const float slide = trailer->GetPointVelocity(axle).Dot(right);
            trailer->AddForceAtPosition(right * (-slide * trailer->m_Mass * 10.0f), axle);
            Step();
            const Vec3 gap = Anchor(truck, truck->m_Joints[0]) - Anchor(trailer, trailer->m_Joints[0]);
            if (!std::isfinite(gap.x) || !std::isfinite(trailer->GetPosition().y)) c.finite = false;
            if (step > 60) c.worstGap = std::fmax(c.worstGap, gap.Length());
        }
        const Vec3 t = trailer->GetPosition();
        c.trailerRadius = std::sqrt(t.x * t.x + t.z * t.z);
        truck->BreakJoints();
        world.RemoveMover(truck);
        world.RemoveMover(trailer);
        delete truck;
        delete trailer;
        world.RemoveMover(ground);
        delete ground;
        return c;
    };
    const Circle ball = run(Joint::BALL);
    EXPECT_TRUE(ball.finite);
    EXPECT_LT(ball.worstGap, 0.05f);
    // It runs inside the truck's circle: the coupling at sqrt(20^2 + 3^2), the axle 7 m
    // behind it at the foot of the perpendicular from the centre (sqrt(409 - 49)), the
    // trailer's middle 3 m ahead of its axle at sqrt(360 + 9) = 19.21.
    EXPECT_NEAR(ball.trailerRadius, 19.21f, 0.25f);
    // Without the kit joint nothing holds the trailer to the truck.
    const Circle logical = run(Joint::LOGICAL);
    EXPECT_GT(logical.worstGap, 1.0f);
}

} // namespace

} // namespace joint_test
