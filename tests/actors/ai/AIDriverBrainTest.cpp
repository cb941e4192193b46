// The drivers on hand-made look-ahead lists, the gate ring's look-ahead with its speeds
// and corner cutting, stuck detection with its reverses, and the traffic brain's path
// speeds, creeping, horn and headlight flash (with a route helper that reports a vehicle
// ahead).

#include "LandFixture.h"
#include "actors/ai/AIRouteHelper.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/ai/VehicleDriver.h"
#include "shell/GameClock.h"
#include "vehicle/Steering.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"

#include <cmath>

namespace ai_driver_brain_test {

namespace {

// A brain whose per-step work is left to the test; the protected steps are opened.
class BareBrain : public AIBrainHighLevel {
public:
    explicit BareBrain(VehicleMover* v) : AIBrainHighLevel(v, 6) {}
    void think() override {}
    void update() override {}
    using AIBrainHighLevel::detectStuck;
};

// A route helper that always reports one vehicle ahead at a distance.
class AheadHelper : public AIRouteHelper {
public:
    AheadHelper(AIBrainHighLevel* b, VehicleMover* ahead, float distance)
        : AIRouteHelper(b), vehicle(ahead), distance(distance) {}
    bool hasNearestVehicle() const override { return vehicle != nullptr; }
    VehicleMover* getNearestVehicle() const override { return vehicle; }
    float nearestDistance() const override { return distance; }
    // Neither is fixed after construction: the horn test moves the vehicle out of range by
    // changing the distance. A null vehicle means that none is reported.
    VehicleMover* vehicle;
    float distance;
};

struct Drivers : LandFixture {
    // The traffic brain of `v`, whose route helper reports `ahead` at `distance`.
    static AIVehicleBrain* SeeingAhead(VehicleMover* v, VehicleMover* ahead, float distance) {
        auto* b = new AIVehicleBrain(v);
        v->SetBrain(b);
        // The brain comes with a route helper of its own, which has to be deleted before its
        // pointer is overwritten.
        delete b->routeHelper;
        b->routeHelper = new AheadHelper(b, ahead, distance);
        return b;
    }
    VehicleMover* Vehicle() {
        VehicleMover* v = new VehicleMover(0);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(world.AddMover(v));
        v->SetPosition(Vec3{0, 0, 0});
        v->m_WheelsOnGroundPrev = 4;
        return v;
    }
    // The look-ahead list from points and one speed for all.
    static void List(VehicleMover* v, std::initializer_list<Vec3> points, float speed) {
        LookAheadList& l = v->m_Ai.lookAhead;
        l.count = 0;
        for (const Vec3& p : points) {
            l.SetPoint(l.count, p, 0.0f);
            // The count goes up here, after both writes, so a point and its speed share one index.
            l.speeds[l.count++] = speed;
        }
    }
    // Gates whose target points are the given points (the first a passed gate).
    static void Ring(AIBrainHighLevel* b, std::initializer_list<Vec3> points, float speed) {
        b->clearGates();
        int n = 0;
        for (const Vec3& p : points) {
            BrainGate& g = b->gates[n++];
            // Starts from a fresh gate, so fields not set below keep nothing from an earlier ring.
            g = BrainGate{};
            g.centre = p;
            g.across = Vec3{1, 0, 0};
            // The gate reaches from -5 to 5 along its across direction, here the x axis, so it is
            // 10 wide around the point.
            g.lo = -5.0f;
            g.hi = 5.0f;
            g.speed = speed;
            g.pointIndex = n;
        }
        b->ringHead = 0;
        b->ringSize = n;
        // The tail is the slot after the last gate and wraps to 0 when the points fill the whole
        // array.
        b->ringTail = n % b->gateArrayCount;
        // Gate 0 counts as already passed, so driving aims at gate 1 with one gate behind.
        b->currentGate = 1;
        b->gatesBehind = 1;
    }
};

constexpr float kFloor = 2.2383029f; // sqrt(5.01)

} // namespace

TEST_F(Drivers, TheTargetSpeedNeverFallsBelowTheBrakingFloorAndTheFirstCornerWaitsForWalkingPace) {
    // No tyres: no grip, so a corner allows nothing but the floor sqrt(5.01).
    struct Case {
        float speed;
        float expected;
    };
    // Below a speed of 5 the right angle 5 m ahead pulls the target down to the floor. From
    // exactly 5.0 that first corner no longer counts and the list's 20 stands.
    const Case cases[] = {{0.0f, kFloor}, {4.99f, kFloor}, {5.0f, 20.0f}, {12.0f, 20.0f}};
    for (const Case& c : cases) {
        VehicleMover* v = Vehicle();
        AIVehicleDriver driver(v);
        v->m_Speed = c.speed;
        List(v, {Vec3{0, 0, 0}, Vec3{0, 0, 5}, Vec3{5, 0, 5}}, 20.0f);
        // The smoothing keeps a target equal to the last one.
        driver.prevTargetSpeed = c.expected;
        driver.updateTargetSpeed(false);
        EXPECT_NEAR(v->m_TargetSpeed, c.expected, 1e-4f) << c.speed;
        // Without tyres the measured grip must still be a finite number, since the target speed is
        // worked out from it.
        EXPECT_TRUE(std::isfinite(driver.latGrip));
    }
}

TEST_F(Drivers, NothingIsMeasuredWithoutPhysicsAndNoMassKeepsTheLastGrips) {
    VehicleMover* v = Vehicle();
    AIVehicleDriver driver(v);
    List(v, {Vec3{0, 0, 0}, Vec3{0, 0, 5}, Vec3{5, 0, 5}}, 20.0f);
    v->m_TargetSpeed = 7.0f;
    // At physics level 0 the update leaves the target alone, so the 7 set above survives.
    v->m_PhysicsLevel = 0;
    driver.updateTargetSpeed(false);
    EXPECT_EQ(v->m_TargetSpeed, 7.0f);
    v->m_PhysicsLevel = 2;
    // Grip cannot be worked out for a mass of 0. The marker values 3 and 4 show that the last
    // grips are kept and not replaced by infinity or NaN.
    v->m_Mass = 0.0f;
    driver.latGrip = 3.0f;
    driver.longGrip = 4.0f;
    driver.updateTargetSpeed(true);
    EXPECT_EQ(driver.latGrip, 3.0f);
    EXPECT_EQ(driver.longGrip, 4.0f);
    EXPECT_TRUE(std::isfinite(v->m_TargetSpeed));
    // A negative grip (damaged data) counts as none: no NaN from the square roots.
    driver.latGrip = -50.0f;
    driver.longGrip = -50.0f;
    driver.updateTargetSpeed(false);
    EXPECT_TRUE(std::isfinite(v->m_TargetSpeed));
}

TEST_F(Drivers, PedalsByDriverKind) {
    struct Case {
        const char* what;
        bool traffic;
        float speed;    // m/s, forwards unless backwards
        bool backwards;
        bool reversing; // the brain reverses
        float target;
        float throttle;
        float brake;
    };
    // Throttle is the shortfall over 3, up to 1: a target of 0.5 from rest gives 0.5 / 3, and 10
    // at a speed of 5 would give 5 / 3, so 1. An excess of 3 brakes fully, while an excess of 1
    // just coasts. Targets below 0.5 hold the brake. Traffic is milder: the same shortfall of 5
    // gives 0.25, and an excess of 3 brakes with 3 / 10.
    const Case cases[] = {
        {"0.49 holds still", false, 0.0f, false, false, 0.49f, 0.0f, 1.0f},
        {"0.5 does not", false, 0.0f, false, false, 0.5f, 0.5f / 3.0f, 0.0f},
        {"far too slow", false, 5.0f, false, false, 10.0f, 1.0f, 0.0f},
        {"more than 2 too fast", false, 8.0f, false, false, 5.0f, 0.0f, 1.0f},
        {"a little too fast, not braking", false, 6.0f, false, false, 5.0f, 0.0f, 0.0f},
        {"rolling the wrong way", false, 5.0f, true, false, 6.0f, 0.0f, 1.0f},
        {"backwards while reversing", false, 5.0f, true, true, 6.0f, 1.0f / 3.0f, 0.0f},
        {"traffic: gentle throttle", true, 5.0f, false, false, 10.0f, 0.25f, 0.0f},
        {"traffic: proportional brake to 10", true, 8.0f, false, false, 5.0f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        VehicleMover* v = Vehicle();
        BareBrain* brain = new BareBrain(v);
        v->SetBrain(brain);
        // A time above 0 means that the brain is reversing, and -1 that it is not.
        brain->reverseTime = c.reversing ? 3000 : -1;
        AIVehicleDriver* driver = c.traffic ? new TrafficDriver(v) : new AIVehicleDriver(v);
        v->SetDriver(driver);
        v->m_Speed = c.speed;
        // The speed has no sign; the direction comes from the velocity, with the vehicle facing
        // along z. Rolling backwards at 5 therefore brakes, unless the brain is reversing, when it
        // counts as progress towards the target.
        v->m_LinearVelocity = Vec3{0, 0, c.backwards ? -c.speed : c.speed};
        v->m_TargetSpeed = c.target;
        const float gains[6] = {};
        driver->updatePedals(gains);
        EXPECT_NEAR(v->m_Throttle, c.throttle, 1e-6f) << c.what;
        EXPECT_NEAR(v->m_Brake, c.brake, 1e-6f) << c.what;
        EXPECT_EQ(v->m_Handbrake, 0.0f) << c.what;
    }
}

TEST_F(Drivers, SteeringTurnsTowardsTheLookAheadPointIsNegatedInReverseAndStaysStraightWithoutARange) {
    struct Case {
        float range;
        bool reversing;
        float steer;
    };
    // The points lie 45 degrees to the side, beyond a range of 0.5, so the steering stops at its
    // full 1. A range of 0 must give 0, not a division by zero.
    const Case cases[] = {{0.5f, false, 1.0f}, {0.5f, true, -1.0f}, {0.0f, false, 0.0f}};
    for (const Case& c : cases) {
        VehicleMover* v = Vehicle();
        BareBrain* brain = new BareBrain(v);
        v->SetBrain(brain);
        brain->reverseTime = c.reversing ? 3000 : -1;
        AIVehicleDriver* driver = new AIVehicleDriver(v);
        v->SetDriver(driver);
        GenericSteering steering;
        steering.m_MaxSteeringAngle = c.range;
        // The vehicle's own component is kept and put back at the end of the case, because the
        // replacement lives on the stack and the vehicle would be left pointing at it.
        VehicleComponent* own = v->m_Steering;
        v->m_Steering = &steering;
        // A repeated point (a segment of no length) on the way.
        List(v, {Vec3{0, 0, 0}, Vec3{5, 0, 5}, Vec3{5, 0, 5}, Vec3{10, 0, 10}}, 10.0f);
        driver->updateSteering();
        EXPECT_EQ(v->m_Steer, c.steer) << c.range << " " << c.reversing;
        v->m_Steering = own;
    }
}

TEST_F(Drivers, GateSpeedsNeverRiseAndCrawlingSpeedsBecomeStops) {
    VehicleMover* v = Vehicle();
    BareBrain* b = new BareBrain(v);
    v->SetBrain(b);
    v->SetControlMode(VehicleMover::CONTROL_PARKED);
    b->desiredSpeed = 20.0f;
    Ring(b, {Vec3{0, 0, -10}, Vec3{0, 0, 10}, Vec3{0, 0, 20}, Vec3{0, 0, 30}, Vec3{0, 0, 40}, Vec3{0, 0, 50}}, 0.0f);
    const float speeds[6] = {20.0f, 15.0f, 30.0f, 0.5f, 25.0f, 40.0f};
    // Index 0 is the passed gate, so its speed of 20 should not show up in the list.
    for (int i = 0; i < 6; ++i) b->gateAt(i)->speed = speeds[i];
    b->buildLookAhead();
    const LookAheadList& l = v->m_Ai.lookAhead;
    ASSERT_EQ(l.count, 6);
    // The speeds are a running minimum from the first gate ahead: 15, then 15 instead of 30, then
    // 0.5 becomes a stop, and after a stop 25 and 40 stay at 0. The vehicle's own point takes the
    // 15 of the gate it is driving to.
    const float expected[6] = {15.0f, 15.0f, 15.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(l.speeds[i], expected[i]) << i;
    EXPECT_EQ(l.points[0][2], 0.0f) << "point 0 is the vehicle";
    EXPECT_EQ(l.points[1][2], 10.0f);
    // A ring of one gate ahead: two points. In traffic with the followed vehicle in the way:
    // none.
    Ring(b, {Vec3{0, 0, -10}, Vec3{0, 0, 10}}, 10.0f);
    b->buildLookAhead();
    // The vehicle's position and the one gate ahead; the passed gate adds no point.
    EXPECT_EQ(l.count, 2);
    b->inTraffic = b->followBlocked = 1;
    b->buildLookAhead();
    EXPECT_EQ(l.count, 0);
}

TEST_F(Drivers, InTrafficARightAngleIsCutByTwoMetresButGentleBendsAndHairpinsAreNot) {
    struct Case {
        float turnDegrees;
        bool cut;
    };
    // One angle below, one inside and one above the range in which corners are cut.
    const Case cases[] = {{55.0f, false}, {90.0f, true}, {150.0f, false}};
    for (const Case& c : cases) {
        VehicleMover* v = Vehicle();
        BareBrain* b = new BareBrain(v);
        v->SetBrain(b);
        v->SetControlMode(VehicleMover::CONTROL_TRAFFIC);
        b->desiredSpeed = 10.0f;
        const float r = c.turnDegrees * 0.017453292f;
        // The way into the corner runs along z, so the way out is z turned by the angle: 10 m
        // along x for 90 degrees, and almost straight back for 150.
        const Vec3 turn{std::sin(r) * 10.0f, 0.0f, std::cos(r) * 10.0f};
        const Vec3 corner{0, 0, 20};
        Ring(b, {Vec3{0, 0, -10}, Vec3{0, 0, 10}, corner, corner + turn, corner + turn * 2.0f}, 10.0f);
        b->buildLookAhead();
        const LookAheadList& l = v->m_Ai.lookAhead;
        ASSERT_EQ(l.count, 5);
        // Point 0 is the vehicle in place of the passed gate, so the corner keeps its index of 2.
        const Vec3 moved = l.Point(2) - corner;
        EXPECT_NEAR(moved.Length(), c.cut ? 2.0f : 0.0f, 1e-4f) << c.turnDegrees;
        // A cut corner is taken at 3.3 and the next point at 5. This rise shows that the cut's
        // speeds are set after the running minimum, which would have held the next point at 3.3.
        EXPECT_NEAR(l.speeds[2], c.cut ? 3.3f : 10.0f, 1e-4f) << c.turnDegrees;
        EXPECT_NEAR(l.speeds[3], c.cut ? 5.0f : 10.0f, 1e-4f) << c.turnDegrees;
    }
}

TEST_F(Drivers, StuckVehiclesReverseForTheirTimes) {
    struct Case {
        const char* what;
        int32_t mode;
        uint16_t frontHits;
        uint8_t neverReverse;
        int16_t reverseTime;
    };
    // Hits at the front lead to 5000 ms of reversing, unless the brain must not reverse. A stall
    // without hits leads to 3500 ms in mode 6 and to none in mode 4.
    const Case cases[] = {
        {"blocked ahead", 4, 3, 0, 5000},
        {"blocked ahead, never reverses", 4, 3, 1, -1},
        {"racing and stalled", 6, 0, 0, 3500},
        {"traffic only stalls", 4, 0, 0, -1},
    };
    for (const Case& c : cases) {
        VehicleMover* v = Vehicle();
        BareBrain* b = new BareBrain(v);
        v->SetBrain(b);
        v->SetControlMode(c.mode);
        b->neverReverse = c.neverReverse;
        v->m_FrontHits = c.frontHits;
        // 126 steps of 16 ms: just past 2000 ms of stall.
        for (int i = 0; i < 126 && b->reverseTime <= 0; ++i) b->detectStuck();
        EXPECT_EQ(b->reverseTime, c.reverseTime) << c.what;
        if (c.reverseTime > 0) {
            // A reverse is driven by a negative desired speed.
            EXPECT_EQ(b->desiredSpeed, -6.0f) << c.what;
        }
    }
}

TEST_F(Drivers, AReverseEndsWhenBlockedBehindOrWhenItsTimeIsUp) {
    VehicleMover* v = Vehicle();
    BareBrain* b = new BareBrain(v);
    v->SetBrain(b);
    v->SetControlMode(4);
    b->cruiseSpeed = 12.0f;
    b->reverseTime = 5000;
    b->desiredSpeed = -6.0f;
    v->m_RearHits = 3;
    // Hits behind end the reverse in a single step, whatever time is left, and the desired speed
    // goes back to the cruise speed.
    b->detectStuck();
    EXPECT_EQ(b->reverseTime, -1);
    EXPECT_EQ(b->desiredSpeed, 12.0f);
    v->m_RearHits = 0;
    b->reverseTime = 100;
    b->desiredSpeed = -6.0f;
    // Seven steps of 16 ms are 112 ms, just past the 100; six would leave 4 ms.
    for (int i = 0; i < 7; ++i) b->detectStuck();
    EXPECT_LE(b->reverseTime, 0);
    EXPECT_EQ(b->desiredSpeed, 12.0f);
}

TEST_F(Drivers, TheStallTimeSaturatesInsteadOfWrapping) {
    VehicleMover* v = Vehicle();
    BareBrain* b = new BareBrain(v);
    v->SetBrain(b);
    v->SetControlMode(5);
    // 2100 steps of 16 ms are 33.6 s, past what 16 bits hold.
    for (int i = 0; i < 2100; ++i) b->detectStuck();
    // The sum would be 33600 ms, which as a signed 16-bit number wraps to -31936 and would read as
    // no stall at all.
    EXPECT_EQ(b->stallTime, 32767);
}

TEST_F(Drivers, TrafficTakesThePathsSpeedOrTenWithoutOne) {
    VehicleMover* v = Vehicle();
    AIVehicleBrain* b = new AIVehicleBrain(v);
    v->SetBrain(b);
    EXPECT_NE(dynamic_cast<TrafficDriver*>(v->m_Driver), nullptr) << "the brain gives its vehicle a traffic driver";
    EXPECT_EQ(v->m_ControlMode, VehicleMover::CONTROL_TRAFFIC);
    LandPath fast, unrated;
    fast.m_SpeedLimit = 15;
    unrated.m_SpeedLimit = 0;
    v->m_Ai.performance = 1.2f;
    Ring(b, {Vec3{0, 0, -10}, Vec3{0, 0, 10}, Vec3{0, 0, 20}}, 0.0f);
    b->gateAt(0)->path = b->gateAt(1)->path = &fast;
    b->gateAt(2)->path = &unrated;
    b->setGateSpeeds();
    // The path's limit is scaled by the vehicle's performance, 15 x 1.2 = 18. The fallback of 10
    // for a limit of 0 is not scaled, or it would be 12.
    EXPECT_FLOAT_EQ(b->gateAt(1)->speed, 18.0f);
    EXPECT_EQ(b->gateAt(2)->speed, 10.0f);
    // While a hold runs the speeds stay.
    b->waitSteps = 5;
    b->gateAt(1)->speed = 0.0f;
    b->setGateSpeeds();
    EXPECT_EQ(b->gateAt(1)->speed, 0.0f);
}

TEST_F(Drivers, ABrainHeldBehindAMovingVehicleStaysStoppedForTheWholeHold) {
    VehicleMover* v = Vehicle();
    VehicleMover* ahead = Vehicle();
    AIVehicleBrain* b = SeeingAhead(v, ahead, 8.0f);
    ahead->m_Speed = 5.0f;
    b->waitSteps = AIVehicleBrain::HOLD_STEPS;
    for (int step = 0; step < AIVehicleBrain::HOLD_STEPS; ++step) {
        // The ring is built again at speed 10 in each step, so a speed of 0 must come from this
        // step's call and cannot be left over from the one before.
        Ring(b, {Vec3{0, 0, -10}, Vec3{0, 0, 10}, Vec3{0, 0, 20}}, 10.0f);
        b->holdAndSwerve();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(b->gateAt(i)->speed, 0.0f) << step;
    }
    // Each call takes one step off the hold, and the last one still stops the vehicle. The vehicle
    // ahead was moving, so no swerve began.
    EXPECT_EQ(b->waitSteps, 0);
    EXPECT_EQ(b->swerveState, 0);
    // Behind a vehicle standing still, with 60 steps or fewer left and itself at rest,
    // it steps aside.
    ahead->m_Speed = 0.0f;
    // The call counts down before it looks at the hold, so 61 becomes 60 and the swerve is allowed
    // in this same step.
    b->waitSteps = 61;
    Ring(b, {Vec3{0, 0, -10}, Vec3{0, 0, 10}, Vec3{0, 0, 20}}, 10.0f);
    b->holdAndSwerve();
    EXPECT_EQ(b->swerveState, 1);
}

TEST_F(Drivers, CreepingCapsTheLimitAtTwoAndAHalfForFourSeconds) {
    VehicleMover* v = Vehicle();
    VehicleMover* ahead = Vehicle();
    AIVehicleBrain* b = SeeingAhead(v, ahead, 8.0f);
    b->stallTime = 6001; // beyond any drawn wait (below 4000) plus 2000
    // The first call starts the creep at its full 4000 ms and clears the stall time; the countdown
    // begins with the next call.
    b->creep();
    EXPECT_EQ(b->creepTimer, 4000);
    EXPECT_EQ(b->stallTime, -1);
    int steps = 0;
    // The bound of 1000 ends the loop if the timer should fail to run down.
    while (b->creepTimer >= 0 && steps < 1000) {
        b->creep();
        ++steps;
        // The step that takes the timer below 0 ends the creep, so its limit is not checked.
        if (b->creepTimer >= 0) {
            ASSERT_EQ(v->m_CurrentSpeedLimit, 2.5f) << steps;
        }
    }
    // 250 steps of 16 ms bring the timer to 0, which still counts as creeping; one more takes it
    // to -16.
    EXPECT_EQ(steps, 4000 / 16 + 1);
    b->creep();
    EXPECT_EQ(v->m_CurrentSpeedLimit, -1.0f) << "the normal limit is back";
    // A lower limit is left alone while creeping.
    b->creepTimer = 4000;
    v->m_CurrentSpeedLimit = 1.0f;
    b->creep();
    // The cap is the lower of the two limits, so 1 is not raised to 2.5.
    EXPECT_EQ(v->m_CurrentSpeedLimit, 1.0f);
}

TEST_F(Drivers, TheHornSoundsAndTheLightsFlashOnlyUnderThePermission) {
    for (uint8_t permission : {uint8_t{1}, uint8_t{0}}) {
        // The permission is a global, set for each round and put back to 1 at the end for the
        // tests that follow.
        g_HornPermission = permission;
        VehicleMover* v = Vehicle();
        VehicleMover* ahead = Vehicle();
        AIVehicleBrain* b = SeeingAhead(v, ahead, 30.0f);
        b->horn();
        // The horn is marked as sounding in both rounds. What the permission decides is whether a
        // duration is drawn and the lights are forced on.
        EXPECT_EQ(v->m_Ai.hornSounding, 1);
        if (permission) {
            EXPECT_GE(v->m_Ai.hornTimer, 800);
            EXPECT_LT(v->m_Ai.hornTimer, 2000);
            EXPECT_EQ(v->m_ForcedLights, 1);
            // Cleared while a flash runs, so a second one cannot start on top of it.
            EXPECT_EQ(v->m_Ai.mayFlash, 0);
        } else {
            EXPECT_EQ(v->m_Ai.hornTimer, 0);
            // -1 means that the lights are not forced either way.
            EXPECT_EQ(v->m_ForcedLights, -1);
        }
        // Beyond 40 m nobody is hooted at.
        v->m_Ai.hornTimer = 0;
        // Cleared so that the check below can see what the second call does.
        v->m_Ai.hornSounding = 0;
        static_cast<AheadHelper*>(b->routeHelper)->distance = 41.0f;
        b->horn();
        EXPECT_EQ(v->m_Ai.hornSounding, 0);
    }
    g_HornPermission = 1;
}

TEST_F(Drivers, AHootsHeadlightFlashEndsAfterItsTimeAndTheVehicleMayFlashAgain) {
    g_HornPermission = 1;
    // The step time is fixed, so the number of drive steps can be turned into milliseconds below.
    GameClock::SetStepTime(1.0f / 60.0f);
    VehicleMover* v = Vehicle();
    VehicleMover* ahead = Vehicle();
    AIVehicleBrain* b = SeeingAhead(v, ahead, 30.0f);
    b->horn();
    ASSERT_EQ(v->m_ForcedLights, 1);
    ASSERT_EQ(v->m_Ai.lightState, 3);
    // Read before any step, because the field counts down. The duration is drawn between 400 and
    // 500 ms.
    const float flash = v->m_Ai.flashTime;
    ASSERT_GE(flash, 400.0f);
    ASSERT_LT(flash, 500.0f);
    // Each drive step takes a step's time (1/60 s) off the flash.
    int steps = 0;
    // The bound of 120 steps is two seconds, far longer than a flash, so a flash that does not end
    // fails the test instead of hanging it.
    while (v->m_ForcedLights == 1 && steps < 120) {
        v->DriveStep();
        ++steps;
    }
    const float elapsed = static_cast<float>(steps) * 1000.0f / 60.0f;
    // Within a step of its time (the steps' sum is rounded).
    EXPECT_GE(elapsed, flash - 0.01f);
    // The flash can end only on a whole step. With 450 ms, 27 steps of 16.67 ms are just enough,
    // and rounding may cost one more.
    EXPECT_LE(elapsed, flash + 1000.0f / 60.0f + 0.01f);
    EXPECT_EQ(v->m_ForcedLights, -1) << "the lights are the vehicle's own again";
    EXPECT_EQ(v->m_Ai.mayFlash, 1);
    EXPECT_EQ(v->m_Ai.lightState, 0);
    // The next hoot flashes again.
    v->m_Ai.hornTimer = 0;
    b->horn();
    EXPECT_EQ(v->m_ForcedLights, 1);
    // The new hoot uses up the permission to flash again, so the reset below happens in the middle
    // of a flash.
    EXPECT_EQ(v->m_Ai.mayFlash, 0);
    // A vehicle reset in mid-flash (a pooled one spawned again) starts with its own lights.
    v->Reset();
    EXPECT_EQ(v->m_ForcedLights, -1);
    EXPECT_EQ(v->m_Ai.mayFlash, 1);
    EXPECT_EQ(v->m_Ai.lightState, 0);
}

} // namespace ai_driver_brain_test
