// One rigid body's own motion: drag, the rest test and the dead bands, heavy bodies,
// the fall-out stop, the fixed-angle quaternion step, matrix and quaternion set-up, the
// instance's placement, and the lifetime with its blinking.

#include "RigidBodyFixture.h"

#include "scene/T_NODE.h"

#include <cmath>

namespace rigid_body_test {

namespace {

class RigidBodyTest : public RigidWorldTest {
protected:
    void SetUp() override { world->SetGravity(Vec3{0, 0, 0}); }
};

TEST_F(RigidBodyTest, ABodyWithoutABlockTakesTheDefaults) {
    world->SetMassScale(2.0f);
    RigidBodyData borrowed;
    borrowed.mass = 7.0f;
    borrowed.flags = RB_FIXED;
    RigidBody plain(world.get(), nullptr, false);
    RigidBody overwritten(world.get(), &borrowed, false);
    for (const RigidBody* body : {&plain, &overwritten}) {
        const RigidBodyData* d = body->GetData();
        EXPECT_EQ(d->flags & ~RB_CHANGED, RB_DEFAULT_FLAGS);
        EXPECT_EQ(d->mass, 1.0f);
        EXPECT_EQ(body->GetInverseMass(), 1.0f);
        EXPECT_EQ(d->linearDrag, 0.059f);
        EXPECT_EQ(d->angularDrag, 0.075f);
        EXPECT_EQ(d->firstCollisionBody, nullptr);
        EXPECT_TRUE(body->IsMoving());
        EXPECT_TRUE(body->HasFlags(RB_TIMED));
    }
    EXPECT_EQ(plain.GetData()->lifetime, 0);
    EXPECT_EQ(plain.GetData()->blinkStart, 10);
    EXPECT_EQ(plain.GetData()->activationDistance, 255);
    EXPECT_EQ(overwritten.GetData(), &borrowed);
    // A block used as it is takes the mass scale on its mass and inertia.
    RigidBodyData kept;
    kept.flags = RB_FIXED;
    kept.mass = 7.0f;
    kept.inertia = Vec3{1, 2, 3};
    RigidBody scaled(world.get(), &kept, true);
    EXPECT_EQ(kept.mass, 14.0f);
    EXPECT_EQ(scaled.GetMass(), 7.0f);
    EXPECT_EQ(kept.inertia, (Vec3{2, 4, 6}));
    EXPECT_EQ(scaled.GetInertia(), (Vec3{1, 2, 3}));
    EXPECT_FALSE(scaled.IsMoving()); // a fixed block without the starts-moving bit
}

TEST_F(RigidBodyTest, LinearDragActsAboveASpeedSquaredOf001) {
    RigidBody* body = MakeBody(Vec3{0, 0, 0});
    body->GetData()->linearDrag = 0.059f;
    body->GetData()->angularDrag = 0.0f;
    body->SetLinearVelocity(0.09f, 0, 0);
    body->ApplyExternalForces();
    EXPECT_EQ(body->GetForce().x, 0.0f);
    body->ClearForces();
    body->SetLinearVelocity(0.2f, 0, 0);
    body->ApplyExternalForces();
    EXPECT_NEAR(body->GetForce().x, -10.0f * 0.059f * 0.04f, 1e-6f);
    EXPECT_EQ(body->GetForce().y, 0.0f);
}

TEST_F(RigidBodyTest, AngularDragIsCappedAtHalfTheTurnRate) {
    struct Case {
        float drag, rate, torque;
    } cases[] = {
        {0.075f, 2.0f, -0.3f},   // k w^2
        {0.075f, 0.03f, 0.0f},   // below 0.0001: none
        {2.0f, 0.4f, -0.2f},     // 0.32 capped at 0.5 w
        {0.0f, 5.0f, 0.0f},      // no drag
    };
    for (const Case& c : cases) {
        RigidBody* body = MakeBody(Vec3{0, 0, 0});
        body->GetData()->linearDrag = 0.0f;
        body->GetData()->angularDrag = c.drag;
        body->SetAngularVelocity(0, c.rate, 0);
        body->ApplyExternalForces();
        EXPECT_NEAR(body->GetTorque().y, c.torque, 1e-6f) << "drag " << c.drag << " rate " << c.rate;
    }
}

TEST_F(RigidBodyTest, ASlowBodyInContactRestsOnlyBelowTheThresholds) {
    struct Case {
        float speed, turn;
        bool rests;
    } cases[] = {{0.07f, 0.29f, true}, {0.075f, 0.0f, false}, {0.0f, 0.3f, false}, {0.07f, 0.29f, true}};
    for (const Case& c : cases) {
        RigidBody* body = MakeBody(Vec3{0, 0, 0});
        body->SetFlags(body->GetFlags() | RB_IN_CONTACT);
        body->SetLinearVelocity(c.speed, 0, 0);
        body->SetAngularVelocity(0, 0, c.turn);
        body->ComputeAccelerations();
        body->IntegrateVelocity(kStep);
        EXPECT_EQ(!body->HasFlags(RB_MOVING), c.rests) << c.speed << ", " << c.turn;
    }
    // Out of contact the same body keeps moving, and the dead bands drop each slow part.
    RigidBody* free = MakeBody(Vec3{0, 0, 0});
    free->SetLinearVelocity(0.07f, 0.5f, -0.074f);
    free->SetAngularVelocity(0.29f, -0.31f, 0);
    free->ComputeAccelerations();
    free->IntegrateVelocity(kStep);
    EXPECT_TRUE(free->HasFlags(RB_MOVING));
    EXPECT_EQ(free->GetLinearVelocity(), (Vec3{0, 0.5f, 0}));
    EXPECT_EQ(free->GetAngularVelocity(), (Vec3{0, -0.31f, 0}));
}

TEST_F(RigidBodyTest, BodiesOf2000OrMoreTakeNoAccelerationFromForces) {
    world->SetGravity(Vec3{0, -9.8f, 0});
    RigidBody* heavy = MakeBody(Vec3{0, 0, 0}, 2000.0f);
    RigidBody* lighter = MakeBody(Vec3{0, 0, 0}, 1999.0f);
    for (RigidBody* body : {heavy, lighter}) {
        body->ApplyExternalForces();
        body->ComputeAccelerations();
    }
    EXPECT_EQ(heavy->GetLinearAcceleration().y, 0.0f);
    EXPECT_NEAR(lighter->GetLinearAcceleration().y, -9.8f, 1e-3f);
}

TEST_F(RigidBodyTest, ABodyMoreThan100UnitsBelowTheFocusStops) {
    RigidBody* deep = MakeBody(Vec3{0, -100.5f, 0});
    RigidBody* edge = MakeBody(Vec3{0, -100.0f, 0});
    for (RigidBody* body : {deep, edge}) {
        body->SetLinearVelocity(0, -3, 0);
        body->UpdateDerived();
    }
    EXPECT_FALSE(deep->HasFlags(RB_MOVING));
    EXPECT_EQ(deep->GetLinearVelocity().y, 0.0f);
    EXPECT_TRUE(edge->HasFlags(RB_MOVING));
    EXPECT_EQ(edge->GetLinearVelocity().y, -3.0f);
}

TEST_F(RigidBodyTest, AStepTurnsByTheFixedAngleQuaternion) {
    // h = w dt / 2 = 0.025; the turn is q = (h sin 0.5, cos 0.5) normalised, an angle of
    // 2 atan(tan(0.5) h) = 0.0273134 rad where |w| dt would be 0.05.
    RigidBody* body = MakeBody(Vec3{0, 0, 0});
    body->SetAngularVelocity(0, 3.0f, 0);
    body->IntegratePosition(kStep);
    body->UpdateDerived();
    const float* q = body->GetOrientation();
    EXPECT_NEAR(q[0], 0.0f, 1e-7f);
    EXPECT_NEAR(q[1], 0.0136563f, 1e-6f);
    EXPECT_NEAR(q[2], 0.0f, 1e-7f);
    EXPECT_NEAR(q[3], 0.9999067f, 1e-6f);
    const float angle = std::atan2(-body->GetMatrix().m[2], body->GetMatrix().m[0]);
    EXPECT_NEAR(angle, 0.0273134f, 1e-6f);
    // The position moves by v dt and the corrections come off the velocities.
    body->SetLinearVelocity(6, 0, 0);
    body->LinearCorrection() = Vec3{2, 0, 0};
    body->IntegratePosition(kStep);
    EXPECT_NEAR(body->GetPosition().x, 0.1f, 1e-6f);
    EXPECT_EQ(body->GetLinearVelocity().x, 4.0f);
    EXPECT_EQ(body->LinearCorrection().x, 0.0f);
}

TEST_F(RigidBodyTest, SetMatrixKeepsTheQuaternionInStepAndSetRotationDoesNot) {
    RigidBody* body = MakeBody(Vec3{0, 0, 0});
    // Half turns about each axis take the other branches of the trace method.
    const float turns[][4] = {{0, 0.3826834f, 0, 0.9238795f}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                              {0.5f, 0.5f, 0.5f, 0.5f}};
    for (const auto& t : turns) {
        body->SetQuaternion(t[0], t[1], t[2], t[3]);
        Matrix4 m = body->GetMatrix();
        m.m[12] = 4.0f;
        body->SetQuaternion(0, 0, 0, 1);
        body->SetMatrix(m);
        const float* q = body->GetOrientation();
        const float sign = (q[0] * t[0] + q[1] * t[1] + q[2] * t[2] + q[3] * t[3]) < 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q[i] * sign, t[i], 1e-6f);
        }
        EXPECT_EQ(body->GetPosition().x, 4.0f);
    }
    // Rows set on their own are overwritten from the old quaternion by the next update.
    body->SetQuaternion(0, 0, 0, 1);
    const float turned[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    body->SetRotation(turned);
    EXPECT_EQ(body->GetOrientation()[3], 1.0f);
    EXPECT_TRUE(body->HasFlags(RB_CHANGED));
    body->UpdateDerived();
    EXPECT_EQ(body->GetMatrix().m[0], 1.0f);
}

TEST_F(RigidBodyTest, TheInstanceSitsAtItsOffsetInBodySpaceScaled) {
    T_NODE node;
    ASSERT_TRUE(node.CreateRecord());
    RigidBody* body = MakeBody(Vec3{5, 0, 0});
    body->SetQuaternion(0, 0, 0.7071068f, 0.7071068f); // a quarter turn about z: Y points to -x
    body->GetData()->instanceOffset = Vec3{0, 1, 0};
    body->SetInstanceScale(Vec3{2, 2, 2});
    body->SetInstance(&node);
    body->SyncInstance();
    float m[16];
    node.GetWorldMatrix(m);
    EXPECT_NEAR(m[12], 4.0f, 1e-5f); // one unit along the body's Y axis
    EXPECT_NEAR(m[13], 0.0f, 1e-5f);
    EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), 2.0f, 1e-5f);
    // A fixed body leaves its instance alone.
    body->SetFlags(body->GetFlags() | RB_FIXED);
    body->SetPosition(Vec3{9, 9, 9});
    body->SyncInstance();
    node.GetWorldMatrix(m);
    EXPECT_NEAR(m[12], 4.0f, 1e-5f);
}

TEST_F(RigidBodyTest, ATimedBodyBlinksAfterItsBlinkStartAndGoesAtItsLifetime) {
    T_NODE node;
    ASSERT_TRUE(node.CreateRecord());
    RigidBody* body = MakeBody(Vec3{0, 0, 0});
    BoxCollisionBody* box = MakeBox(body, Vec3{1, 1, 1});
    body->GetData()->lifetime = 2;
    body->GetData()->blinkStart = 1;
    body->SetInstance(&node);
    body->Reset();
    ASSERT_TRUE(body->HasFlags(RB_TIMED));
    Steps(55); // 0.92 s: before the blink start
    EXPECT_TRUE(node.GetDrawChildren());
    Steps(10);
    bool shown[4];
    for (bool& s : shown) {
        Steps(1);
        s = node.GetDrawChildren();
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_NE(shown[2], shown[3]);
    Steps(60); // 2.15 s: past the lifetime
    EXPECT_FALSE(node.GetDrawChildren());
    EXPECT_FALSE(body->IsEnabled());
    EXPECT_FALSE(body->HasFlags(RB_MOVING | RB_TIMED));
    EXPECT_FALSE(box->IsEnabled());
    // Reset brings it back, shown, with its timer at 0.
    body->Reset();
    EXPECT_TRUE(node.GetDrawChildren());
    EXPECT_TRUE(body->IsEnabled() && box->IsEnabled());
    EXPECT_EQ(body->GetTimer(), 0.0f);
    // A lifetime of 0 never runs out.
    body->GetData()->lifetime = 0;
    Steps(300);
    EXPECT_TRUE(body->IsEnabled());
    EXPECT_TRUE(node.GetDrawChildren());
}

} // namespace

} // namespace rigid_body_test
