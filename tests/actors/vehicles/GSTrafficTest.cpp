// Traffic: the road check, the stall and removal timeline, the hold after the player's
// hit, the beacon name; the repair truck; the explosive trucks' blast.

#include "GameVehicleFixture.h"
#include "Headless.h"
#include "actors/ai/AIBrainHighLevel.h"
#include "actors/vehicles/GSExplosiveTruck.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTraffic.h"
#include "actors/vehicles/GSTrailer.h"
#include "world/Events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace gs_traffic_test {

namespace {

// Sets up traffic vehicles through their own fields, steps them by hand and checks when they count
// as off the road, stop, disappear, wait after a hit, repair a rig or blow up. The fixture makes
// the car from script text, puts its cursor and its brain's route on one path, and delivers a hit
// as an event with a strength and a point in the car's frame. Time passes only through calls of
// the update or the road check, each worth 1/60 s, so durations are counted in steps. The
// explosive tests extend the fixture with a joined rig and two cars that record the forces they
// receive, and read a blast from those lists.
struct Traffic : GameVehicleFixture {
    GSTraffic* Car() { return Make(new GSTraffic(true, 0), Body() + "GSVEHICLE { } GSTRAFFIC { --- }"); }
    // The car's current cursor on the road at the offset, and its brain driving that road.
    static void OnRoad(GSTraffic* car, LandPath* road, float offset) {
        // The cursor and the brain's first route entry must name the same path, or the car counts
        // as off its road whatever its offset is.
        PathCursor& c = car->m_PathCursors[0];
        c.m_Path = road;
        c.m_Point = 1;
        c.m_Position = PathPosition{offset, 0.0f, 15.0f};
        car->m_CurrentPathCursor = &c;
        static_cast<AIBrainHighLevel*>(car->m_Brain)->route.paths[0] = road;
    }
    // A hit of `amount` at a point in the car's frame by `other`.
    static float Hit(GSVehicle* car, Mover* other, float amount, float z) {
        Event hit(other);
        return car->TakeDamage(&hit, other, amount, Vec3{0.0f, 0.0f, z});
    }
};

TEST_F(Traffic, ACarFiveUnitsOffTheRoadsEdgeIsOffItsRoadThreeUnitsOffIsNot) {
    GSTraffic* car = Car();
    LandPath* road = Road(4);
    struct Case {
        float offset;
        bool on;
    };
    // Edges at -4 and +4, widened by 4 each side.
    const Case cases[] = {{0.0f, true}, {7.0f, true}, {-7.0f, true}, {9.0f, false}, {-9.0f, false}};
    // With the 4 units of margin the limit is 8: an offset of 7 is 3 past the edge and still on, 9
    // is 5 past it and off. Both signs are tried because each edge has its own limit.
    for (const Case& c : cases) {
        OnRoad(car, road, c.offset);
        EXPECT_EQ(car->IsOnItsRoad(), c.on) << c.offset;
    }
    OnRoad(car, road, 0.0f);
    // The cursor stays on the first road and only the route changes, so the offset of 0 cannot be
    // the reason for the refusal.
    static_cast<AIBrainHighLevel*>(car->m_Brain)->route.paths[0] = Road(4);
    EXPECT_FALSE(car->IsOnItsRoad()) << "the brain drives another path";
    OnRoad(car, Road(2), 0.0f);
    EXPECT_FALSE(car->IsOnItsRoad()) << "two points are too few";
    // No cursor counts as off the road, and a single check is enough to stop the car; no stall
    // time has to build up first.
    car->m_CurrentPathCursor = nullptr;
    car->CheckRoadAndStall();
    EXPECT_TRUE(car->stuck) << "off its road it stops";
}

TEST_F(Traffic, AStalledCarStopsForGoodBlinksFromTwentySecondsAndGoesAtTwentyFive) {
    GSTraffic* car = Car();
    // Set just above the 7 s limit so that one update stops the car, instead of stepping through
    // the whole stall.
    car->stallTime = 7.01f;
    car->Update();
    ASSERT_TRUE(car->stuck);
    EXPECT_EQ(car->m_CurrentSpeedLimit, 0.0f);
    // The stuck clock starts at 1.19, so this same update takes it to about 1.207, already past
    // the 1.2 s at which the cap begins.
    EXPECT_FLOAT_EQ(car->m_Health, 6.0f) << "from 1.2 s its health is capped at 6";
    EXPECT_TRUE(car->IsDisabledByDamage());
    int hiddenSteps = 0, shownSteps = 0, goneAt = -1;
    // The bound of 1500 steps ends the loop if the car never goes; goneAt then stays -1 and the
    // check below fails.
    for (int step = 1; step < 1500 && goneAt < 0; ++step) {
        car->Update();
        // Asked before the blinking, so the step in which the car goes is counted neither as
        // hidden nor as shown.
        if (!car->IsEnabled()) {
            goneAt = step;
        } else if (car->stuckTime >= 20.0f) {
            (car->IsVisible() ? shownSteps : hiddenSteps)++;
        } else {
            EXPECT_TRUE(car->IsVisible()) << car->stuckTime;
        }
    }
    // From 1.19 + 1/60 to 25 s: 1428 more steps; the blinking is half hidden.
    EXPECT_NEAR(goneAt, 1428, 1);
    // From 20 to 25 s is 5 x 60 = 300 steps, half of them hidden and half shown; the tolerance of
    // 2 covers the steps at either end.
    EXPECT_NEAR(hiddenSteps, 150, 2);
    EXPECT_NEAR(shownSteps, 150, 2);
    // A stuck car with its health restored does not recover: the cap keeps it at 6.
    EXPECT_FALSE(car->m_Health > 6.5f);
}

TEST_F(Traffic, TheStallClockRunsOnlyForACarThatShouldDrive) {
    GSTraffic* car = Car();
    LandPath* road = Road(4);
    car->m_ControlMode = VehicleMover::CONTROL_TRAFFIC;
    // Only the road check runs, not the full update, so the car stays at rest and 60 calls add up
    // to 60/60 = 1 s.
    for (int i = 0; i < 60; ++i) {
        OnRoad(car, road, 0.0f);
        car->CheckRoadAndStall();
    }
    EXPECT_NEAR(car->stallTime, 1.0f, 0.02f);
    // Held after the player's hit, the car does not count stall time.
    car->holdTimer = 5.0f;
    // The hold clears the second collected above rather than pausing it: the clock must read 0
    // after one check.
    OnRoad(car, road, 0.0f);
    car->CheckRoadAndStall();
    EXPECT_EQ(car->stallTime, 0.0f);
    // A timer below 0 means no hold, so the zero speed limit alone has to keep the clock still. A
    // counted step would show as 1/60.
    car->holdTimer = -0.1f;
    car->m_CurrentSpeedLimit = 0.0f;
    OnRoad(car, road, 0.0f);
    car->CheckRoadAndStall();
    EXPECT_EQ(car->stallTime, 0.0f) << "told to stand: no stall";
    // Off its road and back with health to spare: it recovers.
    car->m_CurrentPathCursor = nullptr;
    car->CheckRoadAndStall();
    ASSERT_TRUE(car->stuck);
    OnRoad(car, road, 0.0f);
    car->CheckRoadAndStall();
    EXPECT_FALSE(car->stuck);
}

TEST_F(Traffic, ThePlayersHitFromAheadHoldsTheCarFiveSeconds) {
    GSTraffic* car = Car();
    GSPlayerTruck* player = Make(new GSPlayerTruck, Body());
    GSTraffic* otherCar = Car();
    // 0.04 x 200 = 8 damage: over 5.
    Hit(car, otherCar, 200.0f, 2.0f);
    EXPECT_LT(car->holdTimer, 0.0f) << "another car's hit holds nothing";
    Hit(car, player, 200.0f, -2.0f);
    EXPECT_LT(car->holdTimer, 0.0f) << "from behind while driving forwards";
    Hit(car, player, 50.0f, 2.0f);
    EXPECT_LT(car->holdTimer, 0.0f) << "2 damage is too little";
    // The one hit that meets every condition: it comes from the player, from ahead (positive z)
    // and does 8 damage. The three before it each miss one.
    Hit(car, player, 200.0f, 2.0f);
    EXPECT_EQ(car->holdTimer, 5.0f);
    EXPECT_EQ(car->m_CurrentSpeedLimit, 0.0f);
    int held = 0;
    // 5 s at 60 steps a second gives about 300 passes; the bound of 400 keeps a hold that never
    // ends from hanging the test.
    while (car->holdTimer > 0.0f && held < 400) {
        car->Update();
        ++held;
        // The step that runs the timer out also releases the limit to -1, so the zero limit is
        // only expected while time is left.
        if (car->holdTimer > 0.0f) {
            EXPECT_EQ(car->m_CurrentSpeedLimit, 0.0f);
        }
    }
    EXPECT_NEAR(held, 300, 1);
    EXPECT_EQ(car->m_CurrentSpeedLimit, -1.0f) << "the hold ends by itself";
    // A hit of more than 50 wrecks it.
    Hit(car, otherCar, 2000.0f, 2.0f);
    EXPECT_TRUE(car->stuck);
    EXPECT_EQ(car->m_Health, 0.0f);
}

TEST_F(Traffic, TheBeaconKeepsThirtyOneCharacters) {
    GSTraffic* car = Car();
    EXPECT_STREQ(car->beaconName, "arrow");
    const std::string longName(40, 'b');
    car->SetBeacon(longName.c_str());
    EXPECT_EQ(std::string(car->beaconName), std::string(31, 'b'));
    car->SetBeacon(nullptr);
    EXPECT_STREQ(car->beaconName, "");
    car->ShowBeacon(true);
    EXPECT_EQ(car->beaconScale.value, 1.0f);
    // The true above put the value at 1 at once; false here moves only the target to 0 and leaves
    // the value where it was.
    car->HideBeacon(false);
    EXPECT_EQ(car->beaconScale.value, 1.0f);
    EXPECT_EQ(car->beaconScale.target, 0.0f);
}

TEST_F(Traffic, ARepairTruckRepairsTheTowingTruckOnceFromEitherTouch) {
    GSPlayerTruck* truck = Make(new GSPlayerTruck, Body());
    GSTrailer* trailer = Make(new GSTrailer, Body());
    Join(truck, trailer);
    ASSERT_EQ(trailer->GetTowingTruck(), truck);
    auto* repair = Make(new GSRepairTruck, Body());
    GSTraffic* car = Car();
    truck->m_Health = 20.0f;
    trailer->m_Health = 30.0f;
    // Contacts that do not count must leave the single repair unspent, or the trailer's touch
    // below would do nothing.
    repair->RepairOnContact(car);
    repair->RepairOnContact(nullptr);
    EXPECT_FALSE(repair->used) << "only the player's truck or trailer";
    repair->RepairOnContact(trailer);
    EXPECT_TRUE(repair->used);
    EXPECT_EQ(truck->m_Health, 100.0f) << "the towing truck, not the trailer";
    EXPECT_EQ(trailer->m_Health, 30.0f);
    EXPECT_EQ(repair->beaconScale.target, 0.0f);
    truck->m_Health = 20.0f;
    repair->RepairOnContact(truck);
    EXPECT_EQ(truck->m_Health, 20.0f) << "once";
}

// ---- Explosive trucks ----------------------------------------------------------------------------

template <class Base> class Pushed : public Base {
public:
    using Base::Base;
    // Notes the force and still passes it on, so the vehicle behaves as usual while a test counts
    // pushes by the size of the list.
    void AddForce(const Vec3& force) override {
        forces.push_back(force);
        Base::AddForce(force);
    }
    std::vector<Vec3> forces;
};

struct Explosive : Traffic {
    void SetUp() override {
        Traffic::SetUp();
        truck = Make(new Pushed<GSPlayerTruck>, Body());
        trailer = Make(new Pushed<GSTrailer>, Body());
        Join(truck, trailer);
        car = Make(new Pushed<GSTraffic>(true, 0), Body());
        // Seen from the origin the truck is 3 away, the trailer 4 and the car 5, all inside the
        // blast's 10 units; the second car at 11 is outside.
        truck->SetPosition(Vec3{3, 0, 0});
        trailer->SetPosition(Vec3{0, 0, -4});
        car->SetPosition(Vec3{0, 0, 5});
        far = Make(new Pushed<GSTraffic>(true, 0), Body());
        far->SetPosition(Vec3{0, 0, 11});
    }
    GSExplosiveTruck* Bomb(bool hiOctane) {
        auto* b = Make(new Pushed<GSExplosiveTruck>(hiOctane, hiOctane ? "arrow" : "garrow"), Body());
        b->Reset();
        return b;
    }
    Pushed<GSPlayerTruck>* truck = nullptr;
    Pushed<GSTrailer>* trailer = nullptr;
    Pushed<GSTraffic>* car = nullptr;
    Pushed<GSTraffic>* far = nullptr;
};

TEST_F(Explosive, TheHiOctaneBlastSparesThePlayersRigTheOtherPushesIt) {
    GSExplosiveTruck* hi = Bomb(true);
    Hit(hi, car, 5000.0f, 2.0f);
    ASSERT_TRUE(hi->exploded);
    EXPECT_TRUE(truck->forces.empty());
    EXPECT_TRUE(trailer->forces.empty());
    ASSERT_EQ(car->forces.size(), 1u);
    // Away from the truck along z: min(1/25, 0.022) x 250 000 000.
    EXPECT_NEAR(car->forces[0].z, 0.022f * 250000000.0f, 1.0f);
    EXPECT_NEAR(car->forces[0].x, 0.0f, 1e-3f);
    EXPECT_TRUE(far->forces.empty()) << "beyond 10 units";
    EXPECT_EQ(hi->blastCooldown, 1.0f);
    EXPECT_EQ(hi->beaconScale.target, 0.0f);
    EXPECT_FLOAT_EQ(hi->torqueDuration, 0.4f);

    car->forces.clear();
    GSExplosiveTruck* plain = Bomb(false);
    // With almost no health left the strength alone decides: 50 leaves the truck whole, 150 sets
    // it off.
    plain->m_Health = 0.5f;
    Hit(plain, car, 50.0f, 2.0f);
    EXPECT_FALSE(plain->exploded) << "a strength of 100 or less does not set it off";
    Hit(plain, car, 150.0f, 2.0f);
    ASSERT_TRUE(plain->exploded);
    EXPECT_EQ(truck->forces.size(), 1u);
    EXPECT_EQ(trailer->forces.size(), 1u);
}

TEST_F(Explosive, ItExplodesOnceHoweverItIsHitAndAMoverOnTopIsNotPushed) {
    GSExplosiveTruck* hi = Bomb(true);
    hi->SetPosition(car->GetPosition());
    // Moved to within 5 units of the truck, so this car receives one recorded force per blast and
    // serves as the counter.
    far->SetPosition(Vec3{0, 0, 10});
    Hit(hi, car, 5000.0f, 2.0f);
    Hit(hi, car, 5000.0f, 2.0f);
    // 120 steps are 2 s, longer than the cooldown of 1, and the health is raised afterwards.
    // Neither can be what stops the last hit from causing a second blast.
    for (int i = 0; i < 120; ++i) hi->Update();
    hi->m_Health = 10.0f;
    Hit(hi, car, 5000.0f, 2.0f);
    // The car sits where the truck is: no direction, no push (no NaN force), but the
    // blast damage at a squared distance below 0.1 still reaches it.
    EXPECT_TRUE(car->forces.empty());
    EXPECT_LT(car->m_Health, 100.0f);
    EXPECT_EQ(far->forces.size(), 1u) << "one blast";
    EXPECT_TRUE(std::isfinite(far->forces[0].z));
}

} // namespace

} // namespace gs_traffic_test
