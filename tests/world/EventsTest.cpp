// The event queue: suppression before the first step ends, the 256-event limit, the
// arena's end, filters and their cursors, the pause, and the collision events' damage.

#include "WorldFixture.h"

namespace events_test {

namespace {

const Vec3 kZero{0.0f, 0.0f, 0.0f};

// Posts a collision of impact 1 with no direction or position. The result is null when the queue
// refuses the event, which the tests use to find its limits.
MoverCollisionEvent* PostCollision(Mover* a, Mover* b) {
    return Events::Build<MoverCollisionEvent>(a, b, 1.0f, 0.0f, kZero, kZero, kZero);
}

TEST(Events, NothingPostsBeforeTheFirstStepEndsAndTheQueueHolds256) {
    Events::Init(16384); // room for more than the queue holds
    Events::ResetAll();
    Mover a, b;
    EXPECT_EQ(PostCollision(&a, &b), nullptr) << "the timer is still 0";
    EXPECT_EQ(Events::GetCount(), 0);
    // Takes the timer from 0 to below 0, and posting is accepted from then on. The other tests
    // that set up their own queue make this call first for the same reason.
    Events::EndFrame(0.02f);
    EXPECT_LT(Events::GetSuppressionTimer(), 0.0f);
    for (int i = 0; i < Events::QUEUE_SIZE; ++i) {
        ASSERT_NE(Events::Build<LandBlockEvent>(static_cast<int16_t>(i), 0), nullptr) << i;
    }
    LogCapture log;
    // The 257th event. The arena is large enough that the count is the limit reached first, and
    // the logged message tells the two limits apart.
    EXPECT_EQ(Events::Build<LandBlockEvent>(static_cast<int16_t>(256), 0), nullptr);
    EXPECT_TRUE(log.contains("too many events this frame"));
    // The block search takes no filter and walks a shared index, so it has to be put back to the
    // start first. The blocks then come out in posting order, 0 to 255.
    Events::ResetSearch();
    int found = 0;
    while (LandBlockEvent* e = Events::FindNextLandBlock()) EXPECT_EQ(e->m_Block, found++);
    EXPECT_EQ(found, 256);
    // Flush answers how many events it dropped.
    EXPECT_EQ(Events::Flush(), 256);
    Events::Shutdown();
}

TEST(Events, AnEventThatWouldPassTheArenasEndIsRefusedAndNothingIsBuiltOverAQueuedOne) {
    Events::Init(4096);
    Events::EndFrame(0.02f);
    Mover a, b;
    // 4096 bytes hold 35 mover collisions of 116 bytes each.
    int posted = 0;
    LogCapture log;
    while (PostCollision(&a, &b)) ++posted;
    // 4096 / 116 is 35.3, so at least 35 fit, and staying under 256 shows that the arena and not
    // the queue's count stopped the loop.
    EXPECT_GE(posted, 35);
    EXPECT_LT(posted, Events::QUEUE_SIZE);
    EXPECT_TRUE(log.contains("the event arena is full"));
    // Null for both movers matches any pair. The filter also carries the search's cursor, so the
    // same object has to be passed on each call; a new one would start again at the first event.
    MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(nullptr, nullptr);
    int found = 0;
    while (MoverCollisionEvent* e = Events::FindNextMoverCollision(filter)) {
        // An event built over a queued one would spoil these pointers, so each one found is
        // checked as well as counted.
        EXPECT_EQ(e->GetFirst(), &a);
        EXPECT_EQ(e->GetSecond(), &b);
        ++found;
    }
    EXPECT_EQ(found, posted);
    Events::Shutdown();
}

TEST(Events, FiltersMatchEitherOrderAndTheirCursorsDoNotDisturbEachOther) {
    Events::Init(4096);
    Events::EndFrame(0.02f);
    Mover a, b, c;
    PostCollision(&a, &b);
    // Material 3 is what the object filters below look for. This event also separates the two
    // mover collisions, so their search has to step over another kind.
    Events::Build<ObjectCollisionEvent>(&c, 4.0f, 0.5f, kZero, kZero, 3, 9, 1.0f, kZero);
    PostCollision(&c, &a);
    Events::Build<TriggerEvent>(&a, nullptr, 110, 2, -1);
    Events::Build<MoverDestroyedEvent>(&b);

    // Asks for b and a while the event was posted as a and b. The other collision, c with a, has
    // no b, so the second search with this filter finds nothing.
    MoverCollisionEvent ba = MoverCollisionEvent::InitFilter(&b, &a);
    MoverCollisionEvent any = MoverCollisionEvent::InitFilter(nullptr, &a);
    EXPECT_EQ(Events::FindNextMoverCollision(ba)->GetFirst(), &a);
    EXPECT_EQ(Events::FindNextMoverCollision(any)->GetFirst(), &a);
    EXPECT_EQ(Events::FindNextMoverCollision(ba), nullptr);
    EXPECT_EQ(Events::FindNextMoverCollision(any)->GetFirst(), &c) << "its own cursor";

    // The 0 does not shut out the posted 9, so material 3 alone decides. The next filter has the
    // right mover and the right 9 but fails on material 4.
    ObjectCollisionEvent byMaterial = ObjectCollisionEvent::InitFilter(nullptr, 3, 0);
    ObjectCollisionEvent otherMaterial = ObjectCollisionEvent::InitFilter(&c, 4, 9);
    EXPECT_NE(Events::FindNextObjectCollision(byMaterial), nullptr);
    EXPECT_EQ(Events::FindNextObjectCollision(otherMaterial), nullptr);

    // The shared index: two searches disturb each other unless each resets it.
    Events::ResetSearch();
    // The destroyed event was posted last, after the trigger. Finding it carries the shared index
    // past the trigger, and the search that follows comes back empty.
    EXPECT_NE(Events::FindNextMoverDestroyed(MoverDestroyedEvent(&b)), nullptr);
    EXPECT_EQ(Events::FindNextTrigger(TriggerEvent::InitFilter(nullptr, 110, -1, 0)), nullptr);
    Events::ResetSearch();
    EXPECT_NE(Events::FindNextTrigger(TriggerEvent::InitFilter(&a, 110, 2, -1)), nullptr);
    Events::ResetSearch();
    EXPECT_EQ(Events::FindNextTrigger(TriggerEvent::InitFilter(nullptr, -1, -1, 1)), nullptr);
    RigidBodyHitEvent hit;
    EXPECT_EQ(Events::FindNextRigidBodyHit(hit), nullptr);
    Events::Shutdown();
}

TEST(Events, APausedStepKeepsItsEventsForTheNextOne) {
    Events::Init(4096);
    Events::EndFrame(0.02f);
    Mover a, b;
    PostCollision(&a, &b);
    GameClock::Pause();
    // While the clock is paused the end of a step leaves the queue alone; the same call after
    // Resume empties it.
    Events::EndFrame(0.02f);
    // The pause is global state, so it is lifted before anything else runs.
    GameClock::Resume();
    MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(&a, nullptr);
    EXPECT_NE(Events::FindNextMoverCollision(filter), nullptr);
    Events::EndFrame(0.02f);
    EXPECT_EQ(Events::GetCount(), 0);
    Events::Shutdown();
}

TEST(Events, AnEventForgetsAMoverDeletedBeforeTheStepEnds) {
    Events::Init(4096);
    Events::EndFrame(0.02f);
    Mover* a = new Mover;
    Mover b;
    MoverCollisionEvent* e = PostCollision(a, &b);
    delete a;
    // The event itself is still valid because no step has ended since it was posted; only its
    // pointer to the deleted mover is cleared.
    EXPECT_EQ(e->GetFirst(), nullptr);
    Events::Shutdown();
}

TEST_F(WorldFixture, AnImpactDamagesBothMoversByTheOthersDamageGivenScale) {
    Mover* a = new Mover;
    Mover* b = new Mover;
    ASSERT_TRUE(world.AddMover(a));
    ASSERT_TRUE(world.AddMover(b));
    b->m_DamageGiven = 2.0f;
    MoverCollisionEvent* e = Events::Build<MoverCollisionEvent>(a, b, 100.0f, 0.0f, kZero, kZero, kZero);
    ASSERT_NE(e, nullptr);
    e->ApplyImpact();
    // The damage to a uses b's scale: 0.04 * 100 * 2 = 8, which takes its health from 100 to 92.
    // The damage to b uses a's scale of 1 and is 4.
    EXPECT_FLOAT_EQ(e->m_DamageFirst, 0.04f * 100.0f * 2.0f);
    EXPECT_FLOAT_EQ(e->m_DamageSecond, 0.04f * 100.0f);
    EXPECT_FLOAT_EQ(a->m_Health, 92.0f);
    // A mover that takes more than 100 times the damage counts the other's scale as 1.
    a->m_DamageTaken = 200.0f;
    b->m_Damageable = 0;
    MoverCollisionEvent* none = Events::Build<MoverCollisionEvent>(a, b, 100.0f, 0.0f, kZero, kZero, kZero);
    none->ApplyImpact();
    // With b not damageable a takes nothing either, so its health stays at the 92 left by the
    // first impact.
    EXPECT_EQ(none->m_DamageFirst, 0.0f) << "not damageable";
    EXPECT_FLOAT_EQ(a->m_Health, 92.0f);
}

TEST_F(WorldFixture, AnObjectImpactOfOneDamagesTheMoverUnlessTheMaterialSaysNoMoverCollisions) {
    LandMaterial materials[2];
    // Entry 0 keeps the defaults and entry 1 refuses mover collisions; the events below choose
    // between them by their material number.
    materials[1].moverCollisions = 0;
    PhysicsMaterials::SetTable(materials, 2);
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->SetLinearVelocity(Vec3{1.0f, 0.0f, 0.0f});
    ObjectCollisionEvent* e = Events::Build<ObjectCollisionEvent>(m, 1.0f, 0.0f, kZero, kZero, 0, 0, 2.0f, kZero);
    // The damage is worked out in this call along with the sound, so m_DamageFirst is read only
    // after it. An impact of exactly 1 already counts: 0.04 * 1 * 2 = 0.08.
    e->PlayImpactSound();
    EXPECT_FLOAT_EQ(e->m_DamageFirst, 0.04f * 1.0f * 2.0f);
    EXPECT_EQ(m->m_Speed, 1.0f) << "the mover's speed is left as it is";
    // Under material 0 this impact would give 0.04 * 50 * 2 = 4, so the 0 below comes from the
    // material.
    ObjectCollisionEvent* soft = Events::Build<ObjectCollisionEvent>(m, 50.0f, 0.0f, kZero, kZero, 1, 0, 2.0f, kZero);
    soft->PlayImpactSound();
    EXPECT_EQ(soft->m_DamageFirst, 0.0f);
    // A speed above 100 is not capped in the mover when a sound is picked.
    m->SetLinearVelocity(Vec3{150.0f, 0.0f, 0.0f});
    ObjectCollisionEvent* fast = Events::Build<ObjectCollisionEvent>(m, 50.0f, 0.9f, kZero, kZero, 0, 0, 1.0f, kZero);
    fast->PlayImpactSound();
    EXPECT_EQ(m->m_Speed, 150.0f);
}

} // namespace

} // namespace events_test
