// The kit's own constraints: contact groups kept by their owner (a body held up by a
// contact of its group only while the group is enabled and the contact is live) and the
// cone limit (a tipped body turned back to its cone at the rate its settings give, no
// torque inside it, the stabilizer's stiff settings stable at the game's step).

#include "Headless.h"
#include "platform/physics/Kit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kit_constraints_test {

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDegrees = 0.017453292f;

struct Constraints : testing::Test {
    void SetUp() override {
        world = MdtWorldCreate(10, 10, 1.0f, 1.0f);
        MdtWorldSetEpsilon(world, 1e-5f);
        MdtWorldSetGamma(world, 0.2f);
    }
    void TearDown() override { MdtWorldDestroy(world); } // frees what the test left (ASan)

    MdtBody* Body(float mass, float y) {
        MdtBody* b = MdtBodyCreate(world);
        MdtBodySetMass(b, mass);
        const float p[3] = {0.0f, y, 0.0f};
        MdtBodySetPosition(b, p);
        MdtBodyEnable(b);
        return b;
    }
    float Y(MdtBody* b) const { return MdtBodyGetTransformPtr(b)[13]; }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) MdtWorldStep(world, kStep);
    }
    // A body turned by `degrees` about the z axis.
    static void Tip(MdtBody* b, float degrees) {
        const float c = std::cos(degrees * kDegrees), s = std::sin(degrees * kDegrees);
        const float rows[12] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0};
        MdtBodySetOrientation(b, rows);
    }
    // The angle between the body's y axis and the world's.
    static float Tilt(MdtBody* b) { return std::acos(std::fmin(1.0f, MdtBodyGetTransformPtr(b)[5])) / kDegrees; }

    MdtWorld* world = nullptr;
};

// ---- Contact groups ----------------------------------------------------------------------

// A body of mass 1 resting on one contact of its group 0.5 below its centre, under gravity.
struct Group : Constraints {
    void SetUp() override {
        Constraints::SetUp();
        MdtWorldSetGravity(world, 0.0f, -9.8f, 0.0f);
        body = Body(1.0f, 1.0f);
        group = MdtContactGroupCreate(world);
        MdtContactGroupSetBodies(group, body, nullptr);
        contact = MdtContactGroupCreateContact(group);
        const float at[3] = {0.0f, 0.5f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
        MdtContactSetPosition(contact, at);
        MdtContactSetNormal(contact, up);
        MdtContactSetPenetration(contact, 0.0f);
    }
    MdtBody* body = nullptr;
    MdtContactGroup* group = nullptr;
    MdtContact* contact = nullptr;
};

TEST_F(Group, HoldsItsBodyOnlyWhileEnabledAndTheContactIsLive) {
    EXPECT_FALSE(MdtContactGroupIsEnabled(group)) << "a new group is disabled";
    Steps(30);
    EXPECT_NEAR(Y(body), 1.0f - 0.5f * 9.8f * 0.25f, 0.05f) << "disabled: the body falls freely for 0.5 s";

    const float back[3] = {0.0f, 1.0f, 0.0f}, still[3] = {0.0f, 0.0f, 0.0f};
    MdtBodySetPosition(body, back);
    MdtBodySetLinearVelocity(body, still);
    MdtContactGroupEnable(group);
    Steps(60);
    EXPECT_NEAR(Y(body), 1.0f, 0.01f) << "enabled: the contact holds it up";

    MdtContactSetPenetration(contact, -1.0f);
    Steps(30);
    EXPECT_LT(Y(body), 0.0f) << "a negative penetration marks a contact that takes no part";
}

TEST_F(Group, KeepsItsContactsInPlaceAndRefusesMoreThanItsCapacity) {
    MdtContactGroupSetId(group, 7);
    EXPECT_EQ(MdtContactGroupGetId(group), 7);
    int wheel = 0;
    MdtContactSetUserData(contact, &wheel);
    MdtContact* more[kMdtGroupContacts];
    int made = 1;
    for (MdtContact*& c : more) {
        c = MdtContactGroupCreateContact(group);
        if (c) ++made;
    }
    EXPECT_EQ(made, kMdtGroupContacts) << "the first contact and 31 more";
    EXPECT_EQ(more[kMdtGroupContacts - 1], nullptr);
    EXPECT_EQ(MdtContactGetUserData(contact), &wheel) << "the first contact kept its place";
    // A destroyed contact's place is taken by the next one made.
    MdtContactGroupDestroyContact(group, more[3]);
    EXPECT_EQ(MdtContactGroupGetCount(group), kMdtGroupContacts - 1);
    EXPECT_EQ(MdtContactGroupCreateContact(group), more[3]);
    EXPECT_EQ(MdtContactGetUserData(more[3]), nullptr);
}

TEST_F(Group, LetsGoOfABodyThatIsDestroyed) {
    MdtContactGroupEnable(group);
    MdtBodyDestroy(body);
    EXPECT_EQ(MdtContactGroupGetBody(group, 0), nullptr);
    Steps(2); // a group without bodies makes no joint
    MdtContactGroupDestroy(group);
}

// ---- Cone limit ------------------------------------------------------------------------------

// A 2000 kg body with the stabilizer of strength 1 and 22.5 degrees about the world's up
// axis (stiffness 2 000 000, damping 3 000 000), without gravity.
struct Cone : Constraints {
    void SetUp() override {
        Constraints::SetUp();
        body = Body(2000.0f, 0.0f);
        const float inertia[3] = {1500.0f, 2500.0f, 1200.0f};
        MdtBodyUseInertiaTensor(body, true);
        MdtBodySetInertiaTensor(body, inertia);
        limit = MdtConeLimitCreate(world);
        MdtConeLimitSetBodies(limit, body, nullptr);
        const float up[3] = {0.0f, 1.0f, 0.0f};
        MdtConeLimitSetAxis(limit, up);
        MdtConeLimitSetConeHalfAngle(limit, 22.5f * kDegrees);
        MdtConeLimitSetStiffness(limit, 2000.0f * 1000.0f);
        MdtConeLimitSetDamping(limit, 2000.0f * 1500.0f);
        MdtConeLimitEnable(limit);
    }
    MdtBody* body = nullptr;
    MdtConeLimit* limit = nullptr;
};

TEST_F(Cone, TheStabilizersSettingsBringTheExcessDownWithTheTimeConstantDampingOverStiffness) {
    // Far past critical damping the turn back is first order: the excess over the cone
    // falls as exp(-t k / c), here with c / k = 1.5 s.
    Tip(body, 45.0f);
    for (int step = 0; step < 90; ++step) {
        MdtWorldStep(world, kStep);
        ASSERT_TRUE(std::isfinite(Tilt(body)));
        ASSERT_LE(Tilt(body), 45.0f + 0.01f) << "the limit never tips it further";
    }
    EXPECT_NEAR(Tilt(body) - 22.5f, 22.5f * std::exp(-1.0f), 0.03f * 22.5f * std::exp(-1.0f)) << "after 1.5 s";
}

TEST_F(Cone, TurnsABodyTippedBy45DegreesBackInsideWithinTwoSeconds) {
    MdtConeLimitSetDamping(limit, 2000.0f * 125.0f); // c / k = 0.125 s, still past critical
    Tip(body, 45.0f);
    float worst = 0.0f;
    int inside = -1;
    for (int step = 0; step < 120; ++step) {
        MdtWorldStep(world, kStep);
        const float tilt = Tilt(body);
        ASSERT_TRUE(std::isfinite(tilt));
        worst = std::fmax(worst, tilt);
        if (inside < 0 && tilt <= 22.5f + 0.05f) inside = step;
    }
    ASSERT_GE(inside, 0) << "still at " << Tilt(body) << " degrees after 2 s";
    EXPECT_LE(worst, 45.0f + 0.01f);
    EXPECT_GE(Tilt(body), 22.5f - 0.05f) << "no swing through into the cone";
    float w[3];
    MdtBodyGetAngularVelocity(body, w);
    EXPECT_LT(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 0.01f) << "and it comes to rest there";
}

TEST_F(Cone, AddsNoTorqueInsideTheCone) {
    Tip(body, 10.0f);
    Steps(30);
    float torque[3] = {1, 1, 1}, w[3];
    MdtConeLimitGetLastTorque(limit, torque);
    MdtBodyGetAngularVelocity(body, w);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(torque[j], 0.0f);
        EXPECT_EQ(w[j], 0.0f);
    }
    EXPECT_NEAR(Tilt(body), 10.0f, 0.01f);
}

TEST_F(Cone, TurnsAboutTheAxisThatCarriesTheBodysAxisBack) {
    Tip(body, 40.0f); // about +z: the up axis leans towards -x
    MdtWorldStep(world, kStep);
    float torque[3];
    MdtConeLimitGetLastTorque(limit, torque);
    EXPECT_LT(torque[2], 0.0f) << "back about -z";
    EXPECT_NEAR(torque[0], 0.0f, 1e-3f * std::fabs(torque[2]));
    EXPECT_NEAR(torque[1], 0.0f, 1e-3f * std::fabs(torque[2]));
    // A soft spring alone, explicit and implicit agree to first order: k (theta - alpha).
    MdtConeLimitSetStiffness(limit, 100.0f);
    MdtConeLimitSetDamping(limit, 0.0f);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    MdtBodySetAngularVelocity(body, still);
    Tip(body, 40.0f);
    MdtWorldStep(world, kStep);
    MdtConeLimitGetLastTorque(limit, torque);
    EXPECT_NEAR(-torque[2], 100.0f * 17.5f * kDegrees, 0.01f);
}

// A torque added for every step (a bike's lean, 200 000 about z, more than 2.7 rad/s of
// spin a step on this body) tips the body from upright to its cone's edge and holds it
// there: beyond the edge at most by the give of the spring, T / k = 0.1 rad (5.73
// degrees), never thrown past it by the spin the torque adds within a step. Without the
// limit the same torque lays the body over in a fraction of a second.
TEST_F(Cone, HoldsABodyUnderALargeTorqueAddedEveryStepAtItsEdge) {
    constexpr float kTorque = 200000.0f;
    const float give = kTorque / (2000.0f * 1000.0f) / kDegrees;
    struct Case {
        const char* what;
        float about[3]; // the torque's axis; the body's up leans away from it
    } const cases[] = {
        {"about +z", {0.0f, 0.0f, 1.0f}},
        {"about -x", {-1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tip(body, 0.0f);
        const float still[3] = {0.0f, 0.0f, 0.0f};
        MdtBodySetAngularVelocity(body, still);
        float worst = 0.0f;
        for (int step = 0; step < 240; ++step) {
            const float torque[3] = {kTorque * c.about[0], kTorque * c.about[1], kTorque * c.about[2]};
            MdtBodyAddTorque(body, torque);
            MdtWorldStep(world, kStep);
            ASSERT_TRUE(std::isfinite(Tilt(body)));
            worst = std::fmax(worst, Tilt(body));
        }
        EXPECT_LE(worst, 22.5f + give + 0.2f) << "never past the edge by more than the spring's give";
        EXPECT_GE(Tilt(body), 22.5f - 0.05f) << "pressed against the edge";
    }
    // The same torque without the limit.
    MdtConeLimitDisable(limit);
    Tip(body, 0.0f);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    MdtBodySetAngularVelocity(body, still);
    const float lean[3] = {0.0f, 0.0f, kTorque};
    for (int step = 0; step < 10; ++step) {
        MdtBodyAddTorque(body, lean);
        MdtWorldStep(world, kStep);
    }
    EXPECT_GT(Tilt(body), 90.0f);
}

TEST_F(Cone, DoesNothingWhileDisabledAndLetsGoOfADestroyedBody) {
    MdtConeLimitSetId(limit, 3);
    EXPECT_EQ(MdtConeLimitGetId(limit), 3);
    MdtConeLimitDisable(limit);
    Tip(body, 45.0f);
    Steps(10);
    EXPECT_NEAR(Tilt(body), 45.0f, 0.01f);
    MdtConeLimitEnable(limit);
    MdtBodyDestroy(body);
    Steps(2);
    float axis[3];
    MdtConeLimitGetAxis(limit, axis);
    EXPECT_FLOAT_EQ(axis[1], 1.0f);
    // The world's destruction (TearDown) frees the limit.
}

} // namespace

} // namespace kit_constraints_test
