// The world's mover table, its searches, the rotating think, the pause, the drawing, the
// force list, the material animations' step and a second Init over a live level.

#include "WorldFixture.h"
#include "core/MaterialAnimSet.h"
#include "scene/MaterialAnim.h"
#include "world/damage/Explosion.h"

#include <new>
#include <vector>

namespace world_test {

namespace {

// A mover that counts what the world asks of it.
struct Counting : Mover {
    // Counts the call and draws nothing, so the drawing test can do without a model.
    bool Render() override {
        ++renders;
        return false;
    }
    // The base method still runs after the count, here and in Update and SyncFromBody, so the
    // mover behaves as usual.
    void Think() override {
        ++thinks;
        Mover::Think();
    }
    void Update() override {
        ++updates;
        Mover::Update();
    }
    // Only counts: the base's pre-step does not run for these movers.
    void PreStep() override { ++presteps; }
    void SyncFromBody() override {
        ++syncs;
        Mover::SyncFromBody();
    }
    int renders = 0, thinks = 0, updates = 0, presteps = 0, syncs = 0;
};

// Fills the table to its last slot, then checks what a full table, freed slots and a search by
// type do.
TEST_F(WorldFixture, TheTableHolds250AndAFreedSlotIsTheNextOneTaken) {
    std::vector<Mover*> movers;
    for (int i = 0; i < World::MAX_MOVERS; ++i) {
        Mover* m = new Mover;
        ASSERT_TRUE(world.AddMover(m));
        EXPECT_EQ(m->m_WorldSlot, i);
        movers.push_back(m);
    }
    LogCapture log;
    // A mover on the stack suits the refusal: the world never takes it in, so it can simply end
    // with the test.
    Mover extra;
    EXPECT_FALSE(world.AddMover(&extra));
    EXPECT_EQ(extra.m_World, nullptr);
    EXPECT_EQ(extra.m_WorldSlot, -1);
    EXPECT_TRUE(log.text().empty()) << "refused without a message";
    EXPECT_EQ(world.GetLastMover(), movers[249]);

    delete movers[7];
    delete movers[3];
    EXPECT_EQ(world.GetMoverCount(), 248);
    Mover* a = new Mover;
    Mover* b = new Mover;
    a->m_TypeNumber = b->m_TypeNumber = 42;
    movers[100]->m_TypeNumber = 42;
    ASSERT_TRUE(world.AddMover(a));
    ASSERT_TRUE(world.AddMover(b));
    // Slot 3 is handed out before slot 7, although 7 was freed first.
    EXPECT_EQ(a->m_WorldSlot, 3);
    EXPECT_EQ(b->m_WorldSlot, 7);
    EXPECT_EQ(world.FindMoverByType(42), a);
    EXPECT_EQ(world.FindNextMoverByType(42), b);
    // The search follows the slots, not the order of registration: movers[100] was registered long
    // before a and b, yet is found after slots 3 and 7.
    EXPECT_EQ(world.FindNextMoverByType(42), movers[100]);
    EXPECT_EQ(world.FindNextMoverByType(42), nullptr);
    // Once at the end the search stays there and does not start over at slot 3.
    EXPECT_EQ(world.FindNextMoverByType(42), nullptr) << "the search has ended";
}

TEST_F(WorldFixture, AfterRemovalsTheMoverInTheHighestSlotStillFollowsItsBody) {
    // Slots 0-2 taken; the top one removed, then the bottom one, then slot 0 taken again:
    // the physics step must still reach slot 1, and slot 2 once it is taken anew.
    Mover* a = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{0.0f, 10.0f, 0.0f}, 0, 1.0f);
    Mover* b = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{5.0f, 10.0f, 0.0f}, 0, 1.0f);
    Mover* c = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{10.0f, 10.0f, 0.0f}, 0, 1.0f);
    // The scenario depends on these exact slots, so they are asserted here and again after the
    // refill.
    ASSERT_EQ(c->m_WorldSlot, 2);
    // Removing the top mover and then the bottom one leaves b alone in slot 1, below a free slot
    // and above another.
    delete c;
    delete a;
    Mover* d = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{-5.0f, 10.0f, 0.0f}, 0, 1.0f);
    Mover* e = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{-10.0f, 10.0f, 0.0f}, 0, 1.0f);
    ASSERT_EQ(d->m_WorldSlot, 0);
    ASSERT_EQ(e->m_WorldSlot, 2);
    Step(30); // half a second of falling: 0.5 g t^2 is about 1.2
    // After 30 steps each should be at about 8.73 m with 4.9 m/s downwards. A mover the step did
    // not reach would still be at 10 m.
    for (Mover* m : {b, d, e}) {
        EXPECT_LT(m->GetPosition().y, 9.0f) << "slot " << m->m_WorldSlot;
        EXPECT_LT(m->m_LinearVelocity.y, -4.0f) << "slot " << m->m_WorldSlot;
    }
}

TEST_F(WorldFixture, SearchesKeepTheirOwnCursorsAndTheArrayFormWritesOnlyWhatItFinds) {
    Mover* m[4];
    for (int i = 0; i < 4; ++i) {
        m[i] = new Mover;
        ASSERT_TRUE(world.AddMover(m[i]));
        // The four movers get the ids 0, 1, 0, 1, the second ids 0 to 3 and the types 5, 5, 6, 6,
        // so each search below has a known answer.
        m[i]->m_Id = static_cast<uint16_t>(i % 2);
        m[i]->m_SecondId = static_cast<uint16_t>(i);
        m[i]->m_TypeNumber = static_cast<int16_t>(i < 2 ? 5 : 6);
    }
    EXPECT_EQ(world.FindMoverById(1), m[1]);
    EXPECT_EQ(world.FindMoverByType(6), m[2]);
    EXPECT_EQ(world.FindNextMoverById(1), m[3]) << "the type search did not move the id cursor";
    EXPECT_EQ(world.FindNextMoverByType(6), m[3]);
    EXPECT_EQ(world.FindMoverById(9), nullptr);
    // The failed search for id 9 left the id cursor at the end, so id 1 is no longer found from
    // there.
    EXPECT_EQ(world.FindNextMoverById(1), nullptr) << "after a search that found nothing";
    EXPECT_EQ(world.FindMoverByIds(1, 3, false), m[3]);
    m[3]->Disable();
    // With the last argument true a disabled mover no longer counts; with false it was found
    // above.
    EXPECT_EQ(world.FindMoverByIds(1, 3, true), nullptr);

    // A marker that is compared but never followed: an entry still equal to it was not written.
    Mover* sentinel = reinterpret_cast<Mover*>(0x10);
    Mover* out[3] = {sentinel, sentinel, sentinel};
    EXPECT_EQ(world.FindMoversByType(-1, out, 3), 0);
    EXPECT_EQ(out[0], sentinel) << "a negative type writes nothing";
    EXPECT_EQ(world.FindMoversByType(5, out, 0), 0);
    EXPECT_EQ(out[0], sentinel) << "no room writes nothing";
    EXPECT_EQ(world.FindMoversByType(5, out, 3), 2);
    EXPECT_EQ(out[0], m[0]);
    EXPECT_EQ(out[1], m[1]);
    // With room left over, the entry behind the last match is set to null.
    EXPECT_EQ(out[2], nullptr);

    world.MuteMoversById(1);
    // Only the movers with id 1 are muted; UnmuteMovers takes no id and clears the flag set here.
    EXPECT_EQ(m[1]->m_Muted, 1);
    EXPECT_EQ(m[0]->m_Muted, 0);
    world.UnmuteMovers();
    EXPECT_EQ(m[1]->m_Muted, 0);
}

TEST_F(WorldFixture, WithNineteenStepsTheThinkVisitsEverySlotOnceInThirteenCalls) {
    std::vector<Counting*> movers;
    for (int i = 0; i < World::MAX_MOVERS; ++i) {
        movers.push_back(new Counting);
        ASSERT_TRUE(world.AddMover(movers.back()));
    }
    // The stride is 250 / 19 = 13 in whole numbers, so a call reaches 19 or 20 slots and 13 calls
    // with moving starts cover the table once.
    for (int i = 0; i < 13; ++i) world.ThinkMovers();
    for (Counting* m : movers) ASSERT_EQ(m->thinks, 1) << m->m_WorldSlot;
    // A step count outside 1..250 is clamped: 0 gives a stride of 250, one slot a call.
    GameClock::SetStepCount(0);
    // Sums are compared because the slot the next call will reach depends on where the rotation
    // stands.
    int before = 0;
    for (Counting* m : movers) before += m->thinks;
    world.ThinkMovers();
    int after = 0;
    for (Counting* m : movers) after += m->thinks;
    EXPECT_EQ(after - before, 1);
}

TEST_F(WorldFixture, WhilePausedOnlyTheDrawingRuns) {
    Counting* m = new Counting;
    ASSERT_TRUE(world.AddMover(m));
    // The body gives the physics something to move, so a step that ran while paused would show in
    // the position and the sync count.
    m->CreateBody();
    GameClock::Pause();
    world.StepPhysics();
    world.ThinkMovers();
    world.Update();
    world.PreStepMovers();
    world.RenderMovers();
    GameClock::Resume();
    // One sum stands for four checks, as none of the counters can go below 0.
    EXPECT_EQ(m->syncs + m->thinks + m->updates + m->presteps, 0);
    EXPECT_EQ(m->GetPosition().y, 0.0f);
    EXPECT_EQ(m->renders, 1);
    m->SetVisible(false);
    world.RenderMovers();
    EXPECT_EQ(m->renders, 1) << "an invisible mover is not drawn";
    // The same calls after Resume show that the pause had held them back. The think is left out,
    // because one call reaches only part of the slots.
    world.StepPhysics();
    world.Update();
    world.PreStepMovers();
    EXPECT_EQ(m->syncs, 1);
    EXPECT_EQ(m->updates, 1);
    EXPECT_EQ(m->presteps, 1);
}

// A force that finishes after `life` updates and counts its own.
struct Counted : Force {
    Counted(World* world, int life, std::vector<int>* order, int id)
        : Force(world), m_Life(life), m_Order(order), m_Id(id) {}
    // A life of 1 ends in the first update and a life of 100 in the hundredth. The force only
    // marks itself finished; the world deletes it.
    void Update() override {
        m_Order->push_back(m_Id);
        if (--m_Life <= 0) m_Finished = 1;
    }
    int m_Life;
    // Shared by the forces of a test and not owned by them, so it has to outlive their last
    // update.
    std::vector<int>* m_Order;
    int m_Id;
};

TEST_F(WorldFixture, SixteenForcesAtOnceUpdatedNewestFirstAndDeletedOnceFinished) {
    std::vector<int> order;
    for (int i = 0; i < World::FORCE_COUNT; ++i) {
        void* block = ForcePool::Alloc(sizeof(Counted), &world);
        ASSERT_NE(block, nullptr);
        // The pool supplies raw memory, so the force is built in place in its block. The first two
        // live for one update, the others for a hundred.
        new (block) Counted(&world, i < 2 ? 1 : 100, &order, i);
    }
    LogCapture log;
    EXPECT_EQ(ForcePool::Alloc(sizeof(Counted), &world), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Out of forces from force pool"));
    EXPECT_EQ(ForcePool::Alloc(ForcePool::BLOCK_SIZE + 1, &world), nullptr) << "too big for a block";
    world.Update();
    ASSERT_EQ(order.size(), 16u);
    EXPECT_EQ(order.front(), 15);
    // The newest force, 15, is updated first and the oldest, 0, last. The two that end in this
    // pass still take their turn.
    EXPECT_EQ(order.back(), 0);
    EXPECT_EQ(world.GetForceCount(), 14) << "the two that finished are gone";
    EXPECT_NE(ForcePool::Alloc(sizeof(Counted), &world), nullptr) << "their blocks are free again";
    // Reset also drops forces that still have updates left.
    world.Reset();
    EXPECT_EQ(world.GetForceCount(), 0);
}

TEST_F(WorldFixture, ResetBringsTheClockGravityAndEveryMoverBack) {
    Mover* m = Box(Vec3{1, 1, 1}, Vec3{4.0f, 4.0f, 4.0f}, 1, 1.0f);
    m->m_StartFrozen = 1;
    world.SetClock(1234);
    EXPECT_FLOAT_EQ(world.GetClockSeconds(), 1.234f);
    world.SetGravity(Vec3{0.0f, -1.0f, 0.0f});
    // The clock, the gravity and the mover's position are all changed beforehand, so each check
    // below shows a value that was put back.
    world.Reset();
    EXPECT_EQ(world.GetClockMs(), 0);
    EXPECT_FLOAT_EQ(world.GetGravityMagnitude(), 9.8f);
    EXPECT_EQ(m->GetPosition().x, 0.0f) << "not placed on an action point: back to the origin";
    EXPECT_EQ(m->m_AtRest, 1);
    // A mover that starts frozen but not disabled stays in the space after the reset, with a
    // frozen entry and its body off.
    EXPECT_TRUE(McdSpaceModelIsFrozen(m->m_Model));
    EXPECT_FALSE(MdtBodyIsEnabled(m->m_Body));
}

// A mover that notes its own deletion.
struct Noted : Mover {
    explicit Noted(bool* gone) : m_Gone(gone) {}
    // Writes through the pointer while being deleted, so the flag has to outlive the mover.
    ~Noted() override { *m_Gone = true; }
    bool* m_Gone;
};

// Kept outside the test because the hook below is a lambda without captures.
int s_KitReleases = 0;

TEST_F(WorldFixture, InitOverALiveLevelReleasesItFirstWithALog) {
    // A live level (a mover with a body and a shape) and a level already released.
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live level" : "released level");
        bool gone = false;
        auto* m = new Noted(&gone);
        ASSERT_TRUE(world.AddMover(m));
        m->CreateBody();
        Box(Vec3{1, 1, 1}, Vec3{0.0f, 3.0f, 0.0f}, 1, 1.0f);
        s_KitReleases = 0;
        world.SetKitReleaseHook([](World*) { ++s_KitReleases; });
        if (!live) {
            // Releases the level by hand, so that Init finds nothing left to release. The count
            // then starts again at 0, so that it covers Init alone.
            world.DeleteAllMovers();
            ASSERT_TRUE(gone);
            s_KitReleases = 0;
        }
        LogCapture log;
        world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
        world.ResetMassScale();
        // Taken off before the pass goes on, so the later clean-up is not counted.
        world.SetKitReleaseHook(nullptr);
        // The message has to appear for the live level and has to be absent for the released one.
        EXPECT_EQ(log.contains("World::Init: the last level's world was not released"), live) << log.text();
        EXPECT_EQ(s_KitReleases, live ? 1 : 0);
        EXPECT_TRUE(gone);
        EXPECT_EQ(world.GetMoverCount(), 0);
        // The new level works: a box dropped from 5 m falls g dt^2 n (n + 1) / 2 in n
        // steps, 1.2658 m in 30.
        Mover* box = Box(Vec3{1, 1, 1}, Vec3{0.0f, 5.0f, 0.0f}, 1, 1.0f);
        EXPECT_EQ(box->m_WorldSlot, 0);
        Step(30);
        EXPECT_NEAR(box->GetPosition().y, 5.0f - 1.2658f, 1e-3f);
        // Releases this level before the next Init, so the second pass starts from a fresh world
        // with nothing live in it.
        world.DeleteAllMovers();
        world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
        world.ResetMassScale();
    }
}

// A material animation that keeps the steps it is given.
struct StepLog : MaterialAnim {
    // Stores each step as it arrives, which shows both the number of calls and the value passed.
    void Update(float stepTime) override { steps.push_back(stepTime); }
    std::vector<float> steps;
};

TEST_F(WorldFixture, EachUpdateAdvancesTheMaterialAnimationsByTheStep) {
    // A step other than the fixture's 1/60 s shows that the value is read from the clock.
    GameClock::SetStepTime(0.025f);
    StepLog a, b;
    // Both animations carry the owner &a, the same pointer that Remove is given at the end.
    a.SetOwner(&a);
    b.SetOwner(&a);
    MaterialAnimSet::Instance().Add(&a);
    MaterialAnimSet::Instance().Add(&b);
    for (int i = 0; i < 3; ++i) world.Update();
    GameClock::Pause();
    world.Update();
    GameClock::Resume();
    MaterialAnimSet::Instance().Remove(&a, false);
    // Four updates were made, but the one during the pause leaves no entry.
    EXPECT_EQ(a.steps, (std::vector<float>{0.025f, 0.025f, 0.025f})) << "once a step, not while paused";
    EXPECT_EQ(b.steps, a.steps);
}

} // namespace

} // namespace world_test
