// Crates: the wait for their mover, the launch on the kit's bodies, pickup by touch only
// (once however many touches a step brings), the impact sound's threshold, the timed
// crate's growth and lifetime, the cargo crate's units or cash, and a crate without a
// mover type.

#include "Headless.h"
#include "TradeTestSupport.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSCratePickup.h"
#include "shell/GameClock.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cmath>

namespace crate_pickup_test {

namespace {

// A crate finds its mover by this number: it waits until the world holds a mover of the same type.
constexpr int32_t kCrateType = 42;

// A crate whose impact sound is counted, not played.
struct CountedCrate : GSTimedCratePickup {
    // Without an archive manager the base class has no mover type, so the test sets the type
    // itself.
    CountedCrate() : GSTimedCratePickup(nullptr) { SetMoverType(kCrateType); }
    bool PlayImpactSound() override {
        ++sounds;
        return true;
    }
    int sounds = 0;
};

// The game's world made as the game's set-up makes it, a ground slab, a truck, and the
// in-game update's order of steps.
struct Crates : ::testing::Test {
    // The world and the events come first, because Box adds its mover to the world and builds its
    // geometry with the world's framework.
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        GameClock::SetStepCount(19);
        g_World.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
        g_World.ResetMassScale();
        Events::Init(4096);
        Events::ResetAll();
        Events::EndFrame(0.02f);
        PhysicsMaterials::SetTable(nullptr, 0);
        truck = Box(Vec3{2.0f, 2.0f, 4.0f}, Vec3{50.0f, 1.0f, 50.0f}, 0, 0.0f);
        truck->FreezeHeld();
        g_PlayerMover = truck;
    }
    void TearDown() override {
        // The truck belongs to the world, so the global has to let go of it before all movers are
        // deleted.
        g_PlayerMover = nullptr;
        g_World.DeleteAllMovers();
        Events::Shutdown();
        GameClock::ResetAll();
    }
    // Makes a mover with a box shape and gives it to the world, which deletes it in TearDown. With
    // a mass of 0 it gets no body and serves as a fixed obstacle. The size is in full edge
    // lengths.
    Mover* Box(Vec3 size, Vec3 position, int32_t material, float mass) {
        Mover* m = new Mover;
        EXPECT_TRUE(g_World.AddMover(m));
        if (mass > 0.0f) {
            m->CreateBody();
            m->SetMass(mass);
        }
        auto* g = new CollisionGeometry;
        const Matrix4 identity = Matrix4::Identity();
        g->SetGeometry(McdBoxCreate(g_World.GetFramework(), size.x, size.y, size.z), identity.m, 0);
        m->SetCollisionGeometry(g);
        m->SetCollisionMaterial(material);
        m->SetPosition(position);
        return m;
    }
    // A crate mover (1 m box, 10 kg) of the crate type.
    Mover* CrateMover(Vec3 at) {
        Mover* m = Box(Vec3{1.0f, 1.0f, 1.0f}, at, 1, 10.0f);
        // This number is what makes a waiting crate accept the mover.
        m->m_TypeNumber = kCrateType;
        return m;
    }
    template <class F> void Step(F inspect) {
        // The integer division gives 16 ms, so the clock runs slightly behind the physics steps of
        // 1/60 s.
        clockMs += 1000 / 60;
        GameClock::SetTimeSeconds(static_cast<float>(clockMs) / 1000.0f);
        g_World.SetClock(clockMs);
        g_World.StepPhysics();
        g_World.ThinkMovers();
        g_World.Update();
        g_World.PreStepMovers();
        // The caller's check runs after the movers are updated but before the event frame is
        // closed.
        inspect();
        Events::EndFrame(0.02f);
    }
    Mover* truck = nullptr;
    int32_t clockMs = 0;
};

TEST_F(Crates, ACrateWaitsForItsMoverAndIsNeverPickedUpByNearness) {
    CountedCrate crate;
    crate.SetPosition(truck->GetPosition()); // right on the truck
    crate.OnAdded();
    crate.Update();
    EXPECT_EQ(crate.GetState(), GSMoverPickup::WAITING) << "no mover of its type yet";
    EXPECT_FALSE(crate.Pickup()) << "only a flying crate can be picked up";
    // The mover stands far from the crate's own position: the type alone decides the match.
    CrateMover(Vec3{50.0f, 3.0f, 50.0f});
    crate.Update();
    EXPECT_EQ(crate.GetState(), GSMoverPickup::LAUNCHING);
    // The states advance one per update: the first finds the mover and goes to LAUNCHING, the
    // second goes to FLYING.
    crate.Update();
    EXPECT_EQ(crate.GetState(), GSMoverPickup::FLYING);
    crate.PerFrame(); // no touch events: nothing happens however near
    EXPECT_EQ(crate.GetState(), GSMoverPickup::FLYING);
    EXPECT_EQ(crate.m_PickedUp, 0);
}

TEST_F(Crates, TwoTouchesInOneStepPickTheCrateUpOnce) {
    CountedCrate crate;
    crate.OnAdded();
    Mover* mover = CrateMover(Vec3{0.0f, 3.0f, 0.0f});
    crate.Update();
    crate.Update();
    ASSERT_EQ(crate.GetState(), GSMoverPickup::FLYING);
    // The touches are built by hand instead of by a collision, once with the crate's mover first
    // and once with the truck first, since a contact may name the two in either order. The
    // assertion makes sure that both events really exist.
    ASSERT_NE(Events::Build<MoverCollisionEvent>(mover, truck, 4.0f, 0.0f, Vec3{}, Vec3{}, Vec3{0, 1, 0}), nullptr);
    ASSERT_NE(Events::Build<MoverCollisionEvent>(truck, mover, 4.0f, 0.0f, Vec3{}, Vec3{}, Vec3{0, 1, 0}), nullptr);
    // Both events are handled in this one call, the second when the crate is already in PICKED_UP.
    crate.PerFrame();
    EXPECT_EQ(crate.GetState(), GSMoverPickup::PICKED_UP);
    EXPECT_EQ(crate.m_PickedUp, 1);
    EXPECT_EQ(crate.m_CollisionEvent, nullptr) << "the current event is cleared after the touch";
    EXPECT_FALSE(crate.Pickup()) << "the second touch finds the crate already picked up";
    EXPECT_TRUE(crate.IsFinished());
}

TEST_F(Crates, AnImpactOfTwoPlaysNoSoundAndOneAboveItDoes) {
    CountedCrate crate;
    struct Case {
        float strength;
        uint8_t valid;
        int sounds;
    };
    // The bound itself is silent: 2.0 gives no sound, 2.1 gives one. With the valid flag at 0 even
    // 50 stays silent.
    const Case cases[] = {{2.0f, 1, 0}, {2.1f, 1, 1}, {50.0f, 0, 0}};
    for (const Case& c : cases) {
        crate.sounds = 0;
        crate.m_ImpactSoundValid = c.valid;
        crate.OnImpact(c.strength);
        EXPECT_EQ(crate.sounds, c.sounds) << c.strength;
    }
}

TEST_F(Crates, ACrateLaunchedAt45DegreesLandsAtTheRangeOfVSquaredOverG) {
    // The slab is 1 thick and centred at -0.5, so its top is at 0. The crate's centre rests at
    // 0.5, and the start at 0.51 keeps it just clear of the ground.
    Mover* ground = Box(Vec3{80.0f, 1.0f, 80.0f}, Vec3{0.0f, -0.5f, 0.0f}, 0, 0.0f);
    ground->FreezeHeld();
    CountedCrate crate;
    const float v = 10.0f;
    crate.SetPosition(Vec3{-20.0f, 0.51f, 0.0f});
    // Equal parts along x and y make 45 degrees, and the factor keeps the total speed at 10.
    crate.SetLaunchVelocity(Vec3{v * std::sqrt(0.5f), v * std::sqrt(0.5f), 0.0f});
    crate.OnAdded();
    // The mover starts somewhere else on purpose: the launch has to bring it to the crate's
    // position, or the measured range would be wrong.
    CrateMover(Vec3{0.0f, 30.0f, 30.0f});
    crate.Update();
    crate.Update();
    ASSERT_EQ(crate.GetState(), GSMoverPickup::FLYING);
    // The crate's centre comes back down to its launch height: that is the landing.
    const float g = -g_World.GetGravity().y;
    float previousX = crate.GetPosition().x, previousY = crate.GetPosition().y;
    float landedAt = 0.0f;
    bool rose = false;
    // A landedAt of 0 means not landed yet. That works because the real landing is well away from
    // 0: with a g of 10 the range is 10 and the crate lands near x = -10.
    for (int i = 0; i < 600 && landedAt == 0.0f; ++i) {
        Step([] {});
        // The crate is updated after the step, so the position read next belongs to the step just
        // made.
        crate.Update();
        const Vec3 p = crate.GetPosition();
        // The crate starts at the landing height, so without this flag the first steps could count
        // as a landing.
        if (p.y > 1.0f) rose = true;
        if (rose && p.y <= 0.51f) {
            // The height is crossed between two steps. From 0.60 down to 0.50, for example, t is
            // 0.9, and x is taken nine tenths of the way. A step covers about 0.12 along x, which
            // would otherwise use up much of the tolerance.
            const float t = (previousY - 0.51f) / (previousY - p.y);
            landedAt = previousX + (p.x - previousX) * t;
        }
        previousX = p.x;
        previousY = p.y;
    }
    ASSERT_TRUE(rose);
    // The launch was at x = -20.
    const float range = landedAt + 20.0f;
    EXPECT_NEAR(range, v * v / g, 0.02f * v * v / g);
}

TEST_F(Crates, ATimedCrateGrowsFromFourTenthsAndExpiresFourSecondsAfterItWasMade) {
    // The clock is set before the crate is made, because the lifetime counts from its
    // construction: 10 + 4 = 14.
    GameClock::SetTimeSeconds(10.0f);
    CountedCrate crate;
    crate.OnAdded();
    EXPECT_FLOAT_EQ(crate.m_Scale, 0.4f);
    int steps = 0;
    while (crate.m_Scale < 1.0f && steps < 100) {
        crate.Update();
        ++steps;
    }
    // From 0.4 to 1.0 at 1/60 a step makes 36. One step more or less is allowed for the rounding
    // of the summed floats.
    EXPECT_NEAR(steps, 36, 1) << "about 0.6 s of 1/60 s steps";
    const float grown = crate.m_Scale;
    crate.Update();
    EXPECT_FLOAT_EQ(crate.m_Scale, grown) << "it never grows past its last step nor shrinks";
    struct Case {
        float clock;
        bool expired;
    };
    // At exactly 4 seconds the crate still lives; only a later clock expires it. The same crate
    // goes through all three cases, so the clock has to rise from one to the next.
    const Case cases[] = {{13.9f, false}, {14.0f, false}, {14.05f, true}};
    for (const Case& c : cases) {
        GameClock::SetTimeSeconds(c.clock);
        crate.Update();
        EXPECT_EQ(crate.m_Expired != 0, c.expired) << c.clock;
    }
}

TEST_F(Crates, ACargoCrateFillsTheRoomLeftUpToFiveUnitsAndAFullHoldGivesAThousandInstead) {
    TradeWorld trade;
    // A container of size 10 and a resource with a unit size of 1 give a hold of 10 units, and the
    // fuel names the container type it needs.
    ASSERT_EQ(trade.Read("m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 10 m_CompressedSize 10 m_NumSlots 4 }\n"
                         "m_Resources [ 0 ] { #REF FUEL m_NameId 600 m_UnitSize 1 m_ContainerType TANKER }"),
              0);
    ResourceDef* fuel = trade.world().GetResource(0);
    ASSERT_TRUE(fuel != nullptr && fuel->m_NameId == 600);
    CargoHold& hold = trade.career().m_TrailerHold;
    // The cash display belongs to the HUD, so the HUD has to exist before the first pickup and is
    // destroyed at the end.
    GSHud::Build();
    CrateMover(Vec3{0.0f, 3.0f, 0.0f});
    struct Case {
        int32_t loaded; // of the hold's 10 units
        int32_t after;
        int32_t cashQueued;
    };
    // The crate gives 5 units or the room left, whichever is less: an empty hold gets 5, one with
    // 8 gets 2. With no room at all it queues cash.
    const Case cases[] = {{0, 5, 0}, {8, 10, 0}, {10, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        // Setting the container again empties the hold, so the units of the previous case do not
        // count in this one.
        ASSERT_TRUE(hold.SetContainer(trade.world().GetContainer(0), true));
        ASSERT_EQ(hold.GetCapacity(), 10);
        if (c.loaded > 0) {
            ASSERT_EQ(hold.AddCargo(fuel, c.loaded, 10), c.loaded);
        }
        GSCashDisplay& cash = g_Hud.GetCashDisplay();
        // Compared as a difference, so entries already in the queue do not disturb the check.
        const int32_t queuedBefore = cash.GetQueueCount();
        GSCargoCratePickup crate(nullptr);
        crate.SetMoverType(kCrateType);
        crate.SetResource(600);
        crate.OnAdded();
        crate.Update();
        // Two updates bring the crate to FLYING, the only state in which Pickup accepts it.
        crate.Update();
        ASSERT_EQ(crate.GetState(), GSMoverPickup::FLYING);
        EXPECT_TRUE(crate.Pickup());
        EXPECT_EQ(hold.GetUnits(fuel), c.after);
        ASSERT_EQ(cash.GetQueueCount() - queuedBefore, c.cashQueued);
        if (c.cashQueued > 0) {
            const CashAnim& queued = cash.Entry(cash.GetHeadIndex());
            EXPECT_EQ(queued.amount, 1000);
            EXPECT_EQ(queued.priority, 6);
        }
    }
    GSHud::Destroy();
}

TEST_F(Crates, ACrateWhoseTypeWasNotAddedExpiresWhenHandedOverAndTheManagerDeletesIt) {
    GSCollectableManager manager;
    auto* crate = new GSCratePickup(nullptr); // no manager: no type
    EXPECT_EQ(crate->GetMoverType(), -1);
    ASSERT_GE(manager.AddCollectable(crate, nullptr), 0);
    // The crate is expired within AddCollectable itself and still takes a slot. It may be read
    // until the next update, which deletes it.
    EXPECT_EQ(crate->m_Expired, 1);
    manager.Update();
    EXPECT_EQ(manager.GetCount(), 0) << "removed and deleted (the sanitizer catches a leak)";
}

TEST_F(Crates, ACrateTheFullManagerRefusesIsDeletedByItsThrowerAndNothingIsLaunched) {
    GSCollectableManager manager;
    for (int i = 0; i < GSCollectableManager::kSlots; ++i) ASSERT_GE(manager.AddCollectable(new GSCollectable, nullptr), 0);
    // The thrower takes its manager from this setting. It is reset right after the call, so it
    // does not keep pointing at a local object.
    encounter::SetCollectablesForTests(&manager);
    LogCapture log;
    EXPECT_EQ(encounter::ThrowStolenCrate(nullptr, nullptr, Vec3{0.0f, 1.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f}), nullptr);
    encounter::SetCollectablesForTests(nullptr);
    EXPECT_TRUE(log.contains("Could not create stolen crate"));
    EXPECT_EQ(manager.GetCount(), GSCollectableManager::kSlots) << "the refused crate took no slot";
    // The thrower deleted the refused crate: the leak sanitizer finds nothing left over.
    manager.RemoveAll(true, nullptr);
}

} // namespace

} // namespace crate_pickup_test
