// The rigid-body kit on its own: the step's arithmetic, the centre-of-mass frame, the
// point velocity, how a model pair's contacts reach its callback (order, normal, the
// elements of an aggregate), what a callback can do to them, frozen models, the rest
// test and the pool.

#include "Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "KitFixture.h"

namespace kit_test {

namespace {

using Kit = KitFixture;

TEST_F(Kit, OneSecondOfFallIsTheSumOfSixtyStepsAndTheBodyStartsDisabled) {
    MdtBody* b = MdtBodyCreate(world);
    EXPECT_FALSE(MdtBodyIsEnabled(b));
    Step(60);
    EXPECT_FLOAT_EQ(Y(b), 0.0f) << "a disabled body stays put";
    MdtBodyEnable(b);
    Step(60);
    // v_n = n g dt; y_60 = -g dt^2 (60 x 61 / 2).
    EXPECT_NEAR(Y(b), -9.8f * 1830.0f / 3600.0f, 1e-4f);
    float v[3];
    MdtBodyGetLinearVelocity(b, v);
    EXPECT_NEAR(v[1], -9.8f, 1e-4f);
    EXPECT_NEAR(std::fabs(Y(b)) - 4.9f, 9.8f * kStep / 2.0f, 1e-4f) << "1/2 g t^2 plus g t dt / 2";
}

TEST_F(Kit, TheFrameKeepsItsOriginWhileTheCentreOfMassSitsAtItsOffset) {
    MdtWorldSetGravity(world, 0, 0, 0);
    MdtBody* b = MdtBodyCreate(world);
    const float p[3] = {2, 3, 4};
    MdtBodySetPosition(b, p);
    const float com[3] = {1, 0, 0};
    MdtBodySetCenterOfMassRelativePosition(b, com);
    EXPECT_FLOAT_EQ(MdtBodyGetTransformPtr(b)[12], 2.0f);
    // A spin of 1 rad/s about y through the centre of mass (3, 3, 4): after a quarter
    // turn the frame's origin has gone round it, from -x of it to +z of it.
    const float w[3] = {0, 1, 0};
    MdtBodySetAngularVelocity(b, w);
    MdtBodyEnable(b);
    const int steps = static_cast<int>(std::lround((3.14159265f / 2.0f) / kStep));
    Step(steps);
    const float* t = MdtBodyGetTransformPtr(b);
    EXPECT_NEAR(t[12], 3.0f, 0.02f);
    EXPECT_NEAR(t[14], 5.0f, 0.02f);
    // Its point velocity: zero at the centre of mass, w x r elsewhere.
    float v[3];
    const float centre[3] = {3, 3, 4};
    MdtBodyGetVelocityAtPoint(b, centre, v);
    EXPECT_NEAR(v[0], 0.0f, 1e-4f);
    EXPECT_NEAR(v[2], 0.0f, 1e-4f);
    const float east[3] = {4, 3, 4};
    MdtBodyGetVelocityAtPoint(b, east, v);
    EXPECT_NEAR(v[2], -1.0f, 1e-4f);
}

TEST_F(Kit, AnAggregatesContactsReachOneCallWithTheGroundFirstAndTheNormalIntoIt) {
    McdModel* ground = Ground();
    McdGeometry* agg = Keep(McdAggregateCreate(framework, 2));
    float left[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1};
    float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    EXPECT_EQ(McdAggregateInsertElement(agg, Keep(McdBoxCreate(framework, 1, 1, 1)), left), 0);
    EXPECT_EQ(McdAggregateInsertElement(agg, Keep(McdBoxCreate(framework, 1, 1, 1)), right), 1);
    McdModel* crate = nullptr;
    Body(agg, 0, 0.49f, 0, 5, &crate); // just touching
    Step();
    ASSERT_EQ(g_Seen.calls, 1) << "one call for the pair";
    EXPECT_EQ(g_Seen.first, ground);
    EXPECT_EQ(g_Seen.second, crate);
    EXPECT_GE(g_Seen.contacts, 2);
    EXPECT_NE(std::find(g_Seen.elements.begin(), g_Seen.elements.end(), 0), g_Seen.elements.end());
    EXPECT_NE(std::find(g_Seen.elements.begin(), g_Seen.elements.end(), 1), g_Seen.elements.end());
    EXPECT_NEAR(g_Seen.normal[1], -1.0f, 1e-4f) << "from the second model towards the first";
}

TEST_F(Kit, WhatTheCallbackDoesDecidesWhetherTheBodyLandsOrFallsThrough) {
    // 0 keeps the contacts, 1 answers false, 2 destroys every contact.
    const struct {
        int mode;
        bool lands;
    } kCases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& c : kCases) {
        TearDown();
        models.clear();
        geometries.clear();
        SetUp();
        g_Mode = c.mode;
        Ground();
        MdtBody* b = Body(McdBoxCreate(framework, 1, 1, 1), 0, 1.0f, 0, 5);
        Step(60);
        EXPECT_GT(g_Seen.calls, 0) << c.mode;
        EXPECT_EQ(Y(b) > 0.4f, c.lands) << c.mode << " at " << Y(b);
    }
}

TEST_F(Kit, ABodyTakenOutOfTheGroupStaysStillWhileTheOtherIsPushed) {
    MdtWorldSetGravity(world, 0, 0, 0);
    for (int mode : {0, 3}) {
        TearDown();
        models.clear();
        geometries.clear();
        SetUp();
        MdtWorldSetGravity(world, 0, 0, 0);
        g_Mode = mode;
        MdtBody* still = Body(McdBoxCreate(framework, 1, 1, 1), 0, 0, 0, 1); // first: the lower key
        MdtBody* moving = Body(McdBoxCreate(framework, 1, 1, 1), 1.5f, 0, 0, 2);
        const float v[3] = {-3, 0, 0};
        MdtBodySetLinearVelocity(moving, v);
        Step(30);
        float vs[3], vm[3];
        MdtBodyGetLinearVelocity(still, vs);
        MdtBodyGetLinearVelocity(moving, vm);
        if (mode == 3) {
            EXPECT_FLOAT_EQ(MdtBodyGetTransformPtr(still)[12], 0.0f);
            EXPECT_FLOAT_EQ(vs[0], 0.0f);
            EXPECT_GT(vm[0], -0.1f) << "stopped by the unmoved body";
        } else {
            EXPECT_LT(vs[0], -0.5f) << "pushed along";
        }
    }
}

TEST_F(Kit, ABodyMovedBetweenStepsTakesItsModelAndShapesAlongAtOnce) {
    // Without and with a centre-of-mass offset: the shape sits on the frame's origin
    // either way, carried by the body's own frame or by an offset from the centre.
    const float offsets[][3] = {{0.0f, 0.0f, 0.0f}, {0.25f, 0.0f, -0.25f}};
    Ground();
    float x = 1.0f;
    for (const float* com : offsets) {
        SCOPED_TRACE(com[0]);
        g_Seen = Seen{};
        McdModel* crate = nullptr;
        MdtBody* b = Body(McdBoxCreate(framework, 1, 1, 1), 3.0f, 10.0f, 3.0f, 5, &crate);
        MdtBodySetCenterOfMassRelativePosition(b, com);
        Step();
        EXPECT_EQ(g_Seen.calls, 0) << "high above the ground";
        // Moved into the ground's top by 0.1, then turned a quarter about y.
        const float p[3] = {x, 0.4f, 2.0f};
        MdtBodySetPosition(b, p);
        const float quarter[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
        MdtBodySetOrientation(b, quarter);
        float centre[3], radius = 0.0f;
        McdModelGetBSphere(crate, centre, &radius);
        EXPECT_FLOAT_EQ(centre[0], x);
        EXPECT_FLOAT_EQ(centre[1], 0.4f);
        EXPECT_FLOAT_EQ(centre[2], 2.0f);
        float min[3], max[3];
        McdModelGetAABB(crate, min, max);
        EXPECT_NEAR(min[0], x - 0.5f, 1e-4f);
        EXPECT_NEAR(max[0], x + 0.5f, 1e-4f);
        EXPECT_NEAR(min[1], -0.1f, 1e-4f);
        EXPECT_NEAR(min[2], 1.5f, 1e-4f);
        Step();
        EXPECT_EQ(g_Seen.calls, 1) << "the next step finds the box in the ground";
        EXPECT_GT(g_Seen.contacts, 0);
        MdtBodyDisable(b); // at rest: no longer tested against the frozen ground
        x -= 5.0f;
    }
}

TEST_F(Kit, AFrozenModelHoldsItsPlaceAndTwoFrozenModelsAreNotTested) {
    McdModel* ground = Ground();
    McdModel* crate = nullptr;
    MdtBody* b = Body(McdBoxCreate(framework, 1, 1, 1), 0, 0.45f, 0, 5, &crate);
    McdSpaceFreezeModel(crate);
    MdtBodyDisable(b);
    Step(10);
    EXPECT_EQ(g_Seen.calls, 0) << "overlapping but both frozen";
    McdSpaceUnfreezeModel(crate);
    MdtBodyEnable(b);
    Step(120);
    EXPECT_GT(g_Seen.calls, 0);
    EXPECT_NEAR(Y(b), 0.5f, 0.02f) << "resting on the frozen ground";
    EXPECT_FALSE(MdtBodyIsEnabled(b)) << "the rest test disabled it";
    float min[3], max[3];
    McdModelGetAABB(ground, min, max);
    EXPECT_NEAR(max[1], 0.0f, 1e-4f);
    EXPECT_NEAR(min[0], -10.0f, 1e-4f);
}

TEST(KitPool, SixteenAlignedBlocksAndTheSeventeenthIsRefused) {
    MePool* pool = MePoolCreate(16, 200, 16);
    ASSERT_NE(pool, nullptr);
    EXPECT_GE(MePoolGetBlockSize(pool), 200);
    std::vector<void*> blocks;
    for (int i = 0; i < 16; ++i) {
        void* b = MePoolGet(pool);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        blocks.push_back(b);
    }
    EXPECT_EQ(MePoolGet(pool), nullptr);
    MePoolPut(pool, blocks[3]);
    EXPECT_EQ(MePoolGet(pool), blocks[3]);
    int outside = 0;
    LogCapture log;
    MePoolPut(pool, &outside);
    EXPECT_TRUE(log.contains("not the pool's"));
    EXPECT_EQ(MePoolGetFreeCount(pool), 0);
    MePoolDestroy(pool);
}

TEST(KitFramework, TermReportsGeometriesLeftAndAGeometryInUseIsNotDestroyed) {
    McdFramework* framework = McdInit(0, 4, 4, 1.0f);
    McdGeometryRegisterType(framework, kMcdBox);
    McdGeometry* box = McdBoxCreate(framework, 1, 2, 3);
    McdModel* model = McdModelCreate(box);
    LogCapture log;
    McdGeometryDestroy(box);
    EXPECT_TRUE(log.contains("still in use"));
    EXPECT_EQ(McdFrameworkGetGeometryCount(framework), 1);
    McdModelDestroy(model);
    McdGeometryDestroy(box);
    EXPECT_EQ(McdFrameworkGetGeometryCount(framework), 0);
    // Lengths ODE cannot take become the thinnest (or the largest) it can.
    McdGeometry* odd = McdBoxCreate(framework, std::nanf(""), -1.0f, 1e9f);
    float d[3];
    McdBoxGetDimensions(odd, d);
    EXPECT_EQ(d[0], 1e-4f);
    EXPECT_EQ(d[1], 1e-4f);
    EXPECT_EQ(d[2], 1e6f);
    McdModelDestroy(McdModelCreate(odd));
    McdGeometryDestroy(odd);
    McdGeometry* left = McdSphereCreate(framework, 1.0f);
    log.clear();
    McdTerm(framework);
    EXPECT_TRUE(log.contains("Failed to destroy all geometries because reference counts could not be reduced to zero"));
    (void)left;
}


// ---- Ball joint ----------------------------------------------------------------------------

TEST_F(KitFixture, ABallJointHoldsTwoPointsTogetherAndItsBodiesPassThroughEachOther) {
    // Two overlapping boxes, the second hanging 0.4 below the first's middle and swinging;
    // the first held up.
    MdtBody* a = Body(McdBoxCreate(framework, 2, 1, 2), 0, 5, 0, 1);
    MdtBody* b = Body(McdBoxCreate(framework, 2, 1, 2), 0, 4.6f, 0, 2);
    MdtBSJoint* joint = MdtBSJointCreate(world);
    EXPECT_FALSE(MdtBSJointIsEnabled(joint)) << "made disabled";
    MdtBSJointSetBodies(joint, a, b);
    const float middle[3] = {0.0f, 5.0f, 0.0f};
    MdtBSJointSetPosition(joint, middle);
    const float push[3] = {1.0f, 0.0f, 0.0f};
    MdtBodySetLinearVelocity(b, push);
    MdtBSJointSetId(joint, 42);
    EXPECT_EQ(MdtBSJointGetId(joint), 42);
    MdtBSJointEnable(joint);
    EXPECT_EQ(MdtWorldGetBSJointCount(world), 1);
    float worst = 0.0f;
    for (int i = 0; i < 120; ++i) {
        const float up[3] = {0.0f, 9.8f * (MdtBodyGetMass(a) + MdtBodyGetMass(b)), 0.0f};
        MdtBodyAddForce(a, up);
        Step();
        float p0[3], p1[3];
        MdtBSJointGetPosition(joint, 0, p0);
        MdtBSJointGetPosition(joint, 1, p1);
        worst = std::max(worst, std::hypot(p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]));
    }
    EXPECT_LT(worst, 0.01f);
    EXPECT_LT(Y(b), 5.0f) << "the second hangs below";
    EXPECT_EQ(g_Seen.calls, 0) << "the joined boxes are never a colliding pair";
    float force[3];
    MdtBSJointGetForce(joint, force);
    EXPECT_LT(force[1], 0.0f) << "the second hangs on the first";
    // Disabled, the bodies part; destroyed, the world lets go of it.
    MdtBSJointDisable(joint);
    Step(30);
    EXPECT_GT(g_Seen.calls, 0) << "disabled: the boxes meet again";
    MdtBSJointDestroy(joint);
    EXPECT_EQ(MdtWorldGetBSJointCount(world), 0);
}

} // namespace

} // namespace kit_test
