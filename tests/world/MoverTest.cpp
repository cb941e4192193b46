// The mover's life cycle and its operations: registration, the previous position,
// freezing, reset, damage, the hit timer, forces, the order of body and shape, copies.

#include "WorldFixture.h"
#include "core/Archive.h"

#include <cmath>

namespace mover_test {

namespace {

// Puts single movers through their calls and compares the mover's own fields with what the kit
// reports for its body and collision model. A registered mover is released by the fixture's
// TearDown unless the test deletes it first; the movers on the stack stay unregistered. The mover
// keeps its own mass, velocity and matrix beside the body's, so the order in which a test creates
// the body, calls the setters and gives the shape decides which side holds a value.
TEST_F(WorldFixture, AnUnregisteredMoverIsNeverSteppedAndItsDeletionLeavesTheWorldAlone) {
    Mover* loose = new Mover;
    EXPECT_EQ(loose->m_WorldSlot, -1);
    EXPECT_EQ(loose->m_NearnessIndex, -1);
    Mover* kept = new Mover;
    ASSERT_TRUE(world.AddMover(kept));
    delete loose;
    EXPECT_EQ(world.GetMoverCount(), 1);
    EXPECT_EQ(world.GetMover(0), kept);
}

TEST_F(WorldFixture, ThePreviousPositionFollowsMovesBelowTenUnitsOnly) {
    Mover m;
    m.m_TrackPreviousPosition = 1;
    m.SetPosition(Vec3{1.0f, 0.0f, 0.0f});
    m.SetPosition(Vec3{10.9f, 0.0f, 0.0f}); // 9.9 units
    // The position left behind is kept: the move from 1.0 to 10.9 stores 1.0.
    EXPECT_FLOAT_EQ(m.m_PreviousPosition.x, 1.0f);
    m.SetPosition(Vec3{20.9f, 0.0f, 0.0f}); // 10 units: a jump leaves no trail
    // The limit itself counts as a jump: 20.9 - 10.9 = 10 sets the previous position to the new
    // one, so the two do not differ by the jump.
    EXPECT_FLOAT_EQ(m.m_PreviousPosition.x, 20.9f);
}

TEST_F(WorldFixture, AHeldFreezeIsLeftOnlyThroughUnfreezeHeld) {
    Mover* m = Box(Vec3{1, 1, 1}, Vec3{0, 0, 0}, 1, 1.0f);
    m->FreezeHeld();
    // A plain Unfreeze must change neither the rest flag nor the frozen entry in the space while
    // the hold is on.
    m->Unfreeze();
    EXPECT_EQ(m->m_AtRest, 1);
    EXPECT_TRUE(McdSpaceModelIsFrozen(m->m_Model));
    m->UnfreezeHeld();
    EXPECT_EQ(m->m_AtRest, 0);
    EXPECT_FALSE(McdSpaceModelIsFrozen(m->m_Model));
    EXPECT_TRUE(MdtBodyIsEnabled(m->m_Body));
}

TEST_F(WorldFixture, ResetEndsFrozenAndDisabledOrUnfrozenAndEnabledAsTheMoverStarts) {
    Mover* both = Box(Vec3{1, 1, 1}, Vec3{0, 3, 0}, 1, 1.0f);
    // Reset reads both start flags, so they have to be set before it is called.
    both->m_StartFrozen = both->m_StartDisabled = 1;
    both->Reset();
    EXPECT_EQ(both->m_AtRest, 1);
    EXPECT_FALSE(both->IsEnabled());
    EXPECT_FALSE(both->IsVisible());
    // Disabling takes the model out of the space, which is why its frozen state is checked only
    // after Enable below.
    EXPECT_FALSE(McdModelIsInSpace(both->m_Model));
    EXPECT_FALSE(MdtBodyIsEnabled(both->m_Body));
    EXPECT_EQ(both->m_EnableTime, -1);

    Mover* neither = Box(Vec3{1, 1, 1}, Vec3{0, 3, 0}, 1, 1.0f);
    neither->SetLinearVelocity(Vec3{1, 2, 3});
    neither->Reset();
    EXPECT_EQ(neither->m_AtRest, 0);
    EXPECT_TRUE(neither->IsEnabled());
    EXPECT_TRUE(McdModelIsInSpace(neither->m_Model));
    EXPECT_TRUE(MdtBodyIsEnabled(neither->m_Body));
    EXPECT_EQ(neither->m_Speed, 0.0f);
    // Reset returns the mover to the origin: the height of 3 given through SetPosition does not
    // outlive it.
    EXPECT_EQ(neither->GetPosition().y, 0.0f);

    // Enabled again while at rest: its entry goes in frozen and its body stays off.
    both->Enable();
    EXPECT_TRUE(McdSpaceModelIsFrozen(both->m_Model));
    EXPECT_FALSE(MdtBodyIsEnabled(both->m_Body));
}

TEST_F(WorldFixture, DamageCrossingZeroPostsOneDestroyedEvent) {
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    // This field scales the hit: at 0 even an amount of 500 comes to 0, and TakeDamage returns the
    // scaled value.
    m->m_DamageTaken = 0.0f;
    EXPECT_EQ(m->TakeDamage(nullptr, nullptr, 500.0f, Vec3{0, 0, 0}), 0.0f);
    m->m_DamageTaken = 1.0f;
    m->m_Health = 10.0f;
    // 0.04 x 1 x 250 = 10.
    EXPECT_FLOAT_EQ(m->TakeDamage(nullptr, nullptr, 250.0f, Vec3{0, 0, 0}), 10.0f);
    EXPECT_EQ(m->m_Health, 0.0f);
    EXPECT_FLOAT_EQ(m->m_LastDamage, 10.0f);
    // Another 10 on a health of 0 leaves it at 0, not -10. Health does not cross zero this time,
    // so no event follows.
    m->TakeDamage(nullptr, nullptr, 250.0f, Vec3{0, 0, 0});
    EXPECT_EQ(m->m_Health, 0.0f);
    // The two searches below share one cursor: the first returns the event, the second goes on
    // behind it and finds the end.
    Events::ResetSearch();
    MoverDestroyedEvent filter(nullptr);
    EXPECT_EQ(Events::FindNextMoverDestroyed(filter)->GetSubject(), m);
    EXPECT_EQ(Events::FindNextMoverDestroyed(filter), nullptr) << "the second hit posted none";
}

TEST_F(WorldFixture, TheHitTimerRunsOutAfterSixteenUpdatesOfSixteenMilliseconds) {
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->m_HitTimer = 250;
    GameClock::SetStepTime(0.016f);
    for (int i = 0; i < 15; ++i) world.Update();
    // 250 - 15 x 16 = 10 ms are left. The sixteenth update would give -6 and is held at 0, where
    // later updates leave it.
    EXPECT_EQ(m->m_HitTimer, 10);
    world.Update();
    EXPECT_EQ(m->m_HitTimer, 0);
    world.Update();
    EXPECT_EQ(m->m_HitTimer, 0);
}

TEST_F(WorldFixture, ALocalForceOnAMoverTurnedAQuarterPushesAlongItsXAxisRow) {
    world.SetGravity(Vec3{0, 0, 0});
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->CreateBody();
    // Three rows of four values, one axis to a row. The first row turns the local force of 60
    // along x into -60 along the world's z.
    const float quarter[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0}; // x axis along -z
    m->SetRotation(quarter);
    m->AddLocalForce(Vec3{60.0f, 0.0f, 0.0f});
    Step();
    EXPECT_NEAR(m->m_LinearVelocity.z, -1.0f, 1e-5f); // 60 N on 1 kg for 1/60 s
    EXPECT_NEAR(m->m_LinearVelocity.x, 0.0f, 1e-5f);
    // Without a body the point velocity is the stored velocity anywhere.
    Mover bodiless;
    bodiless.SetLinearVelocity(Vec3{1, 2, 3});
    // The point (9, 9, 9) lies far from the mover at the origin, yet adds nothing to the velocity.
    EXPECT_EQ(bodiless.GetPointVelocity(Vec3{9, 9, 9}).z, 3.0f);
}

TEST_F(WorldFixture, ValuesBeforeTheBodyStayInTheMoverAndBodiesTakeTheNextId) {
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->SetMass(50.0f);
    // CreateBody does not hand the stored mass of 50 to the new body; only a SetMass made while
    // the body exists reaches it.
    m->CreateBody();
    EXPECT_EQ(m->m_Mass, 50.0f);
    EXPECT_EQ(MdtBodyGetMass(m->m_Body), 1.0f) << "the kit's default";
    m->SetMass(50.0f);
    EXPECT_EQ(MdtBodyGetMass(m->m_Body), 50.0f);
    m->SetMass(0.0f);
    EXPECT_FLOAT_EQ(m->m_InverseMass, 1.0f / 50.0f) << "a mass of 0 keeps the inverse";
    const int32_t id = MdtBodyGetId(m->m_Body);
    m->DestroyBody();
    // A second call finds no body and must do nothing.
    m->DestroyBody();
    EXPECT_EQ(m->m_Body, nullptr);
    m->CreateBody();
    // The id of the destroyed body is not used again; the count goes on.
    EXPECT_EQ(MdtBodyGetId(m->m_Body), id + 1);
}

TEST_F(WorldFixture, AShapeSetBeforeTheBodyFollowsTheMoverAndOneSetAfterFollowsTheBody) {
    // A mass of 0 makes Box skip the body, so the shape is attached first and the body comes after
    // it.
    Mover* before = Box(Vec3{1, 1, 1}, Vec3{0, 5, 0}, 1, 0.0f);
    before->CreateBody();
    // With a mass, Box creates the body before the shape, which ties the shape to the body.
    Mover* after = Box(Vec3{1, 1, 1}, Vec3{3, 5, 0}, 1, 1.0f);
    Step(30);
    float lo[3], hi[3];
    McdModelGetAABB(after->m_Model, lo, hi);
    EXPECT_NEAR(lo[1], after->GetPosition().y - 0.5f, 1e-3f);
    EXPECT_LT(after->GetPosition().y, 4.0f) << "fell with its body";
    McdModelGetAABB(before->m_Model, lo, hi);
    // The box lags one step behind: its lower face is half a unit under the previous position, not
    // the present one.
    EXPECT_NEAR(lo[1], before->m_PreviousPosition.y - 0.5f, 1e-3f)
        << "placed from the mover's own matrix as the step began";
    EXPECT_LT(before->GetPosition().y, 4.0f);
}

TEST_F(WorldFixture, ACloneSharesTheShapeAndTheLastReleaseDestroysIt) {
    Mover* original = Box(Vec3{2, 1, 4}, Vec3{0, 0, 0}, 2, 3.0f);
    original->SetName("crate");
    original->m_Friction = 0.25f;
    original->m_PhysicsMaterial = 7;
    Mover* copy = original->Clone();
    ASSERT_EQ(copy->m_World, &world);
    EXPECT_STREQ(copy->GetName(), "crate");
    EXPECT_EQ(copy->m_Geometry, original->m_Geometry);
    // Two movers hold the shape and the count reads 1, not 2. The deletes below show that it is
    // destroyed with the second of them.
    EXPECT_EQ(copy->m_Geometry->GetReferences(), 1);
    EXPECT_EQ(McdModelGetMaterial(copy->m_Model), world.GetMaterialId(2));
    EXPECT_EQ(copy->m_Mass, 3.0f);
    EXPECT_EQ(MdtBodyGetMass(copy->m_Body), 3.0f);
    EXPECT_EQ(copy->m_PhysicsMaterial, 7);
    EXPECT_EQ(copy->m_Friction, 1.0f) << "friction is not copied";
    // Counted before the deletes, so that the checks rest on the difference and not on how many
    // shapes the world holds.
    const int32_t geometries = McdFrameworkGetGeometryCount(world.GetFramework());
    delete original;
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), geometries) << "still the copy's";
    delete copy;
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), geometries - 1);
}

TEST_F(WorldFixture, AMaterialOutsideTheThreeIsRefused) {
    Mover* m = Box(Vec3{1, 1, 1}, Vec3{0, 0, 0}, 1, 0.0f);
    LogCapture log;
    EXPECT_FALSE(m->SetCollisionMaterial(3));
    EXPECT_TRUE(log.contains("material 3 is not 0, 1 or 2"));
    // The refused call leaves the material given by Box in place.
    EXPECT_EQ(McdModelGetMaterial(m->m_Model), world.GetMaterialId(1));
}

// A model archive that did not open is a plain archive (not a scene archive): it has no
// materials to find or list.
TEST_F(WorldFixture, AModelArchiveThatDidNotOpenHasNoMaterials) {
    Archive failed(-1, "MISSING.arc");
    Mover m;
    m.m_GraphicsArchive = &failed;
    EXPECT_EQ(m.FindMaterial("GlowFlashB", false), nullptr);
    EXPECT_EQ(m.FindMaterial("GlowFlashB", true), nullptr);
    // There is no result to check; the call only has to return when there are no materials.
    m.PrintMaterials();
    // The archive is a local of this test, so the mover lets go of it before its destructor runs.
    m.m_GraphicsArchive = nullptr;
}

} // namespace

} // namespace mover_test
