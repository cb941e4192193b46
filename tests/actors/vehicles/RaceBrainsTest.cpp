// The race and chase brains on vehicles of the test world with hand-made gate rings: the
// turning circles and when they narrow the windows, the racing line, the reverse curve,
// the crash lift-off; the chase offset; the chase brain's throttle caps, spins and
// re-placing; the truck-it brain's distance factor, follow distance, re-targeting and
// its route target, kept ahead of the truck outside close mode.

#include "GameVehicleFixture.h"
#include "Headless.h"
#include "actors/ai/AIRaceBrain.h"
#include "actors/ai/AIRaceRouteHelper.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/ai/GSAIBrain.h"
#include "actors/ai/GSTruckItBrain.h"
#include "shell/GameClock.h"
#include "world/WorldStandIns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace race_brains_test {

namespace {

struct Brains : GameVehicleFixture {
    void SetUp() override {
        GameVehicleFixture::SetUp();
        AIRaceRouteHelper::ResetRegistry(0);
        GameClock::SetStepTime(1.0f / 60.0f);
    }
    VehicleMover* Car(const Vec3& at) {
        VehicleMover* v = Boxed(1000.0f);
        v->SetPosition(at);
        v->m_Ai.hasBox = 1;
        v->m_Ai.boxMin = Vec3{-1.0f, 0.0f, -2.0f};
        v->m_Ai.boxMax = Vec3{1.0f, 1.0f, 2.0f};
        return v;
    }
    // Moving along +z at a speed.
    static void Moving(VehicleMover* v, float speed) {
        v->m_Speed = std::fabs(speed);
        v->m_LinearVelocity = Vec3{0.0f, 0.0f, speed};
    }
    // `count` gates 5 m apart along +z from z = 0, across +x, windows [lo, hi].
    static void Ring(AIBrainHighLevel* b, int32_t count, float lo, float hi) {
        b->AIBrainHighLevel::clearGates();
        for (int32_t i = 0; i < count; ++i) {
            BrainGate& g = b->gates[i];
            g = BrainGate{};
            g.centre = Vec3{0.0f, 0.0f, 5.0f * static_cast<float>(i)};
            g.across = Vec3{1, 0, 0};
            g.lo = g.windowLo = lo;
            g.hi = g.windowHi = hi;
            g.speed = 30.0f;
            g.pointIndex = i + 1;
        }
        b->ringHead = 0;
        b->ringSize = count;
        b->ringTail = count % b->gateArrayCount;
        b->currentGate = count > 1 ? 1 : 0;
        b->gatesBehind = 1;
    }
};

// ---- The race brain ----------------------------------------------------------------------------------

TEST_F(Brains, TurningCirclesExistFromHalfAMetreASecondButNarrowTheWindowsOnlyAboveTen) {
    VehicleMover* v = Car(Vec3{0, 0, 0});
    AddAxle(v, 1.0f, 2, 0.0f, 0.4f, 40000.0f);
    AddAxle(v, -1.0f, 2, 0.0f, 0.4f, 40000.0f);
    // 4 tyres of 6000 lateral grip on 1000 kg at full turning effort: 24 m/s^2.
    v->ForEachWheel([](Wheel* w) { w->m_Tyre->m_MaxForceLat = 6000.0f; });
    auto* brain = new AIRaceBrain(v);
    v->SetBrain(brain);
    v->m_Ai.turningEffort = 1.0f;
    struct Case {
        float speed;
        bool valid;
        float radius;
    } cases[] = {{0.0f, false, 0.0f}, {0.49f, false, 0.0f}, {0.5f, true, 0.25f / 24.0f}, {12.0f, true, 6.0f}};
    for (const Case& c : cases) {
        Ring(brain, 6, -6.0f, 6.0f);
        Moving(v, c.speed);
        brain->computeTurningCircles();
        EXPECT_EQ(brain->cornerWindowsValid != 0, c.valid) << c.speed;
        if (!c.valid) continue;
        EXPECT_NEAR(brain->cornerCircleA[3], c.radius, 1e-4f);
        EXPECT_NEAR(brain->cornerCircleB[3], c.radius, 1e-4f);
        // Touching the vehicle, one on each side of its way.
        EXPECT_NEAR(std::fabs(brain->cornerCircleA[0]), c.radius, 1e-4f);
        EXPECT_NEAR(brain->cornerCircleA[0], -brain->cornerCircleB[0], 1e-4f);
        EXPECT_NEAR(brain->cornerCircleA[2], 0.0f, 1e-4f);
    }
    // The 6 m circles of 12 m/s reach into the gate windows ahead.
    auto windows = [&] {
        std::vector<float> w;
        for (int i = 0; i < 6; ++i) w.insert(w.end(), {brain->gateAt(i)->windowLo, brain->gateAt(i)->windowHi});
        return w;
    };
    const std::vector<float> open = windows();
    v->m_Speed = 9.9f;
    brain->narrowCornerWindows();
    EXPECT_EQ(windows(), open) << "not at 10 m/s or below";
    v->m_Speed = 12.0f;
    brain->narrowCornerWindows();
    EXPECT_NE(windows(), open);
}

TEST_F(Brains, TheRacingLineLeavesTwoGatesAndAStraightAloneAndCutsACorner) {
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new AIRaceBrain(v);
    v->SetBrain(brain);
    Ring(brain, 2, -4.0f, 4.0f);
    brain->gateAt(1)->target = 3.0f;
    brain->smoothRacingLine();
    EXPECT_EQ(brain->gateAt(1)->target, 3.0f) << "two gates: as they are";
    Ring(brain, 6, -4.0f, 4.0f);
    brain->smoothRacingLine();
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(brain->gateAt(i)->target, 0.0f, 1e-5f) << "a straight line";
    // A kink: the middle gate's target out at 3; the line pulls it back in, inside its
    // window, and the first gate's stays.
    Ring(brain, 5, -4.0f, 4.0f);
    brain->gateAt(2)->target = 3.0f;
    brain->gateAt(0)->target = 1.0f;
    brain->smoothRacingLine();
    EXPECT_LT(brain->gateAt(2)->target, 3.0f);
    EXPECT_GE(brain->gateAt(2)->target, -4.0f);
    EXPECT_EQ(brain->gateAt(0)->target, 1.0f);
}

TEST_F(Brains, TheReverseCurveHasElevenEntriesAlongTheBezierOfItsFourPoints) {
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new AIRaceBrain(v);
    v->SetBrain(brain);
    brain->desiredSpeed = -6.0f;
    LookAheadList& list = v->m_Ai.lookAhead;
    list.count = 3;
    brain->computeReverseRacingPath();
    EXPECT_EQ(list.count, 3) << "no route path: the list stays";
    brain->route.paths[0] = Road(4);
    const float p2[3] = {4, 0, -8}, p3[3] = {8, 0, -12};
    for (int k = 0; k < 3; ++k) {
        brain->reverseRoute[2][k] = p2[k];
        brain->reverseRoute[3][k] = p3[k];
    }
    brain->computeReverseRacingPath();
    ASSERT_EQ(list.count, 11);
    // Control points: the vehicle (0,0,0), 5 m behind it (0,0,-5), then the two laid.
    const float t = 0.1f, u = 0.9f;
    const float x = 3 * t * t * u * 4 + t * t * t * 8;
    const float z = 3 * t * u * u * -5 + 3 * t * t * u * -8 + t * t * t * -12;
    EXPECT_NEAR(list.points[1][0], x, 1e-4f);
    EXPECT_NEAR(list.points[1][2], z, 1e-4f);
    EXPECT_EQ(list.Point(10), (Vec3{8, 0, -12})) << "the curve's end";
    for (int i = 0; i < 11; ++i) EXPECT_EQ(list.speeds[i], -6.0f);
    EXPECT_EQ(brain->reverseRoute[1][2], -5.0f);
}

TEST_F(Brains, ACrashLiftsOffForTwoSecondsSeenAtMostOnceASecond) {
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new AIRaceBrain(v);
    v->SetBrain(brain);
    struct Case {
        const char* what;
        float sampleSpeed, crashSpeed, hitAt, checkAt;
        bool lifts;
    } cases[] = {
        {"a crash seen at the next sample", 25.0f, 5.0f, 1.2f, 2.0f, true},
        {"too soon after the sample", 25.0f, 5.0f, 1.2f, 1.9f, false},
        {"still fast", 25.0f, 13.4f, 1.2f, 2.0f, false},
        {"a drop of 9.7 only", 14.0f, 4.3f, 1.2f, 2.0f, false},
        {"no contact since the sample", 25.0f, 5.0f, 0.9f, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brain->reset();
        v->m_LastHitTime = -1000.0f;
        GameClock::SetTimeSeconds(1.0f);
        Moving(v, c.sampleSpeed);
        brain->detectCrash();
        ASSERT_EQ(brain->lastSampleTime, 1.0f);
        v->m_LastHitTime = c.hitAt;
        GameClock::SetTimeSeconds(c.checkAt);
        Moving(v, c.crashSpeed);
        brain->detectCrash();
        EXPECT_EQ(brain->liftOffTime, c.lifts ? AIRaceBrain::LIFT_OFF_TIME : 0.0f);
    }
    v->m_ControlMode = 6;
    brain->liftOffTime = 0.0f;
    GameClock::SetTimeSeconds(5.0f);
    brain->detectCrash();
    EXPECT_EQ(brain->lastSampleTime, 2.0f) << "only in race mode";
}

// ---- The chase offset ------------------------------------------------------------------------------------

TEST_F(Brains, AChaserKeepsToItsSideBehindAndAimsAheadOfItsTarget) {
    VehicleMover* target = Car(Vec3{0, 0, 0});
    VehicleMover* v = Car(Vec3{0, 0, -20});
    auto* brain = new AIGameRaceBrain(v);
    v->SetBrain(brain);
    brain->setChaseTarget(target);
    struct Case {
        const char* what;
        Vec3 at;
        float own, theirs;
        Vec3 offset;
        float chaseSpeed;
    } cases[] = {
        {"behind on the right", {3, 0, -20}, 20, 20, {1, 0, 30}, 100},
        {"behind on the left", {-3, 0, -20}, 20, 20, {-1, 0, 30}, 100},
        {"alongside", {3, 0, -4}, 20, 20, {0, 0, 30}, 19},
        {"slower than the target", {0, 0, -20}, 10, 20, {-1, 0, 7.5f + 100}, 100},
        {"far slower: the term caps at 200", {0, 0, -20}, 10, 40, {-1, 0, 7.5f + 200}, 100},
        {"a target faster than 100", {0, 0, -4}, 130, 120, {0, 0, 30}, 114},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v->SetPosition(c.at);
        Moving(v, c.own);
        Moving(target, c.theirs);
        brain->updateChaseOffset();
        EXPECT_NEAR(brain->followOffset.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(brain->followOffset.z, c.offset.z, 1e-3f);
        EXPECT_NEAR(brain->chaseSpeed, c.chaseSpeed, 1e-3f);
    }
    // A target that is destroyed leaves the brain without one (and without a leader),
    // driving on.
    brain->update();
    EXPECT_EQ(brain->getLeader(), target);
    delete target;
    EXPECT_EQ(brain->getChaseTarget(), nullptr);
    EXPECT_EQ(brain->getLeader(), nullptr);
    brain->update();
    brain->think();
}

// ---- The chase brain ------------------------------------------------------------------------------------

// The gate that reaches the target is pinned to the target's line: the police car's on
// it, a gang bike's at its chase offset to the target's right (gate offsets grow to the
// target's left) and the later gates follow; with the window the bike keeps 1.5 either
// side of its aim.
TEST_F(Brains, TheGateAtTheTargetIsPinnedToItsLineOrABikesSideOfIt) {
    LandPath* road = Road(12);
    VehicleMover* target = Car(Vec3{0, 0, 25});
    PathCursor& cursor = target->m_PathCursors[0];
    cursor.m_Path = road;
    cursor.m_Direction = 1;
    cursor.m_Position = PathPosition{1.0f, 0.0f, 25.0f};
    target->m_CurrentPathCursor = &cursor;
    struct Case {
        const char* what;
        bool bike;
        float side; // the chase offset's sideways part
        float aim;  // the pinned gate's target
    } cases[] = {
        {"police car", false, 1.8f, 1.0f},
        {"bike on the right", true, 1.5f, -0.5f},
        {"bike on the left", true, -1.5f, 2.5f},
        {"bike on the left, the window's edge", true, -4.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleMover* v = Car(Vec3{0, 0, 5});
        GSAIBrain* brain = c.bike ? new GSBikerBrain(v) : new GSAIBrain(v);
        v->SetBrain(brain);
        brain->setChaseTarget(target);
        brain->setChaseBias(Vec3{c.side, 0.0f, 0.0f});
        Ring(brain, 6, -3.0f, 3.0f);
        for (int i = 0; i < 6; ++i) brain->gateAt(i)->path = road; // points 0 to 5, 10 apart
        brain->targetPath = road;
        brain->aimAtTarget(3, 4);
        // The target at 25 is reached by the gate at point 3, two ahead of the current one.
        const BrainGate* pinned = brain->gateAt(3);
        if (!c.bike) {
            // A spinning chaser steers the gate before it instead, towards the target's
            // line less its side: 1.0 - 1.8.
            EXPECT_NEAR(brain->gateAt(2)->target, -0.8f, 1e-5f);
            EXPECT_EQ(pinned->windowLo, -3.0f) << "not pinned";
            v->Disable();
            continue;
        }
        EXPECT_NEAR(pinned->target, c.aim, 1e-5f);
        EXPECT_NEAR(pinned->windowLo, std::fmax(c.aim - 1.5f, -3.0f), 1e-5f);
        EXPECT_NEAR(pinned->windowHi, std::fmin(c.aim + 1.5f, 3.0f), 1e-5f);
        EXPECT_NEAR(brain->gateAt(5)->target, c.aim, 1e-5f);
        v->Disable();
    }
}


TEST_F(Brains, WithTheGentleThrottleTheChaserEasesOffNearItsTarget) {
    VehicleMover* target = Car(Vec3{0, 0, 100});
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new GSAIBrain(v);
    v->SetBrain(brain);
    brain->reset();
    brain->setChaseTarget(target);
    struct Case {
        float distance;
        bool gentle;
        float cap;
    } cases[] = {{10.0f, true, 0.7f}, {14.9f, true, 0.7f}, {30.0f, true, 0.9f}, {39.9f, true, 0.9f},
                 {50.0f, true, 1.0f}, {10.0f, false, 0.5f}};
    for (const Case& c : cases) {
        target->SetPosition(Vec3{0, 0, c.distance});
        brain->gentleThrottle = c.gentle ? 1 : 0;
        v->m_MaxThrottle = 0.5f; // left as the vehicle set it without the gentle throttle
        brain->think();
        EXPECT_FLOAT_EQ(v->m_MaxThrottle, c.cap) << c.distance << " " << c.gentle;
        EXPECT_EQ(brain->neverReverse, c.distance < 40.0f ? 1 : 0);
    }
    // A hold: no throttle and no speed for 1.2 s.
    target->SetPosition(Vec3{0, 0, 10});
    brain->gentleThrottle = 1;
    brain->holdBriefly();
    brain->think();
    EXPECT_EQ(v->m_MaxThrottle, 0.0f);
    EXPECT_EQ(v->m_CurrentSpeedLimit, 0.0f);
}

TEST_F(Brains, SpinsComeAtLeastFourSecondsApart) {
    VehicleMover* target = Car(Vec3{0, 0, 40});
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new GSAIBrain(v);
    v->SetBrain(brain);
    brain->reset();
    brain->setChaseTarget(target);
    AIWaypoint waypoint;
    brain->addWaypoint(&waypoint);
    v->m_LastHitTime = -1000.0f;
    // Fast and forwards; a spin sets the yaw rate 3.138 x (0.2 + 1) x max(1, ...) at least.
    auto attempt = [&](uint32_t ms) {
        Ring(brain, 4, -4.0f, 4.0f);
        GameClock::SetTimeMs(ms);
        GameClock::SetTimeSeconds(static_cast<float>(ms) / 1000.0f);
        Moving(v, 20.0f);
        v->m_AngularVelocity = Vec3{0, 0, 0};
        brain->turnAround(nullptr);
        return v->m_AngularVelocity.y;
    };
    EXPECT_NEAR(attempt(10000), 3.138f * 1.2f, 1e-3f);
    EXPECT_EQ(brain->spinState, 1);
    EXPECT_EQ(brain->lastSpinTime, 10000);
    // A contact ends the spin; the next is refused until 4 s have passed.
    v->m_LastHitTime = 10.5f;
    EXPECT_EQ(attempt(10600), 0.0f);
    EXPECT_EQ(brain->spinState, 0);
    v->m_LastHitTime = -1000.0f;
    EXPECT_EQ(attempt(13000), 0.0f);
    EXPECT_EQ(attempt(14000), 0.0f) << "exactly 4 s is not more than 4 s";
    EXPECT_GT(attempt(14001), 0.0f);
    // Slower than 6.22 m/s, or farther than 90 m: no spin.
    brain->spinState = 0;
    v->m_LinearVelocity = Vec3{0, 0, 6.0f};
    v->m_Speed = 6.0f;
    Ring(brain, 4, -4.0f, 4.0f);
    GameClock::SetTimeMs(30000);
    v->m_AngularVelocity = Vec3{0, 0, 0};
    brain->turnAround(nullptr);
    EXPECT_EQ(v->m_AngularVelocity.y, 0.0f);
    target->SetPosition(Vec3{0, 0, 91});
    EXPECT_EQ(attempt(40000), 0.0f);
}

TEST_F(Brains, AChaserFarBehindItsTargetIsPutBackOnTheRoad) {
    LandPath* road = Road(40);
    VehicleMover* target = Car(Vec3{0, 0, 100});
    VehicleMover* v = Car(Vec3{0.5f, 0, 25});
    auto* brain = new GSAIBrain(v);
    v->SetBrain(brain);
    brain->reset();
    brain->setChaseTarget(target);
    brain->route.paths[0] = road;
    brain->route.directions[0] = 1;
    PathCursor& c = v->m_PathCursors[0];
    c.m_Path = road;
    c.m_Point = 2;
    c.m_Position = PathPosition{0.5f, 0.0f, 25.0f};
    struct Case {
        float targetZ;
        bool replaced;
    } cases[] = {{90.0f, false}, {100.0f, true}};
    for (const Case& k : cases) {
        target->SetPosition(Vec3{0, 0, k.targetZ});
        v->SetPosition(Vec3{0.5f, 0, 25});
        Ring(brain, 4, -4.0f, 4.0f);
        brain->gatesBehind = 1;
        v->m_LinearVelocity = Vec3{0, 0, 3};
        v->m_Speed = 3.0f;
        brain->turnAround(&c);
        if (k.replaced) {
            // 75 m behind and facing the same way: placed on its path and sent off at 20.
            EXPECT_NEAR(v->m_LinearVelocity.z, 20.0f, 1e-3f);
            EXPECT_EQ(brain->currentGate, -1) << "its gates cleared";
        } else {
            EXPECT_EQ(v->m_LinearVelocity.z, 3.0f) << "65 m: no";
        }
    }
}

// ---- The truck-it brain ---------------------------------------------------------------------------------

TEST_F(Brains, TheDistanceFactorFallsFromOneToThreeHundredthsOver160Metres) {
    VehicleMover* leader = Car(Vec3{0, 0, 0});
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new GSTruckItBrain(v);
    v->SetBrain(brain);
    brain->setChaseTarget(leader);
    struct Case {
        float x, distance, factor;
    } cases[] = {{1.0f, 70.0f, 1.0f},   {1.0f, 50.0f, 1.0f},   {1.0f, 150.0f, 0.125f},
                 {1.0f, 230.0f, 0.03f}, {1.0f, 400.0f, 0.03f}, {0.0f, 85.0f, 0.125f}};
    for (const Case& c : cases) {
        v->SetPosition(Vec3{0, 0, -c.distance});
        EXPECT_NEAR(brain->distanceFactor(c.x), c.factor, 1e-5f) << c.x << " " << c.distance;
    }
    // The same follow distance again changes nothing; the close form still switches the
    // close mode on.
    brain->lastLeaderPath = Road(3);
    brain->setFollowDistance(GSTruckItBrain::FOLLOW_DISTANCE);
    EXPECT_NE(brain->lastLeaderPath, nullptr);
    EXPECT_EQ(brain->closeMode, 0);
    brain->setFollowDistanceClose(GSTruckItBrain::FOLLOW_DISTANCE);
    EXPECT_EQ(brain->closeMode, 1);
    brain->setFollowDistance(800.0f);
    EXPECT_EQ(brain->followDistance, 800.0f);
    EXPECT_EQ(brain->lastLeaderPath, nullptr);
}

TEST_F(Brains, ALeaderChangingPathTwiceInASecondIsFollowedOnceTheTimerRunsOut) {
    LandPath* a = Road(4);
    LandPath* b = Road(4);
    LandPath* c = Road(4);
    VehicleMover* leader = Car(Vec3{0, 0, 50});
    auto* leaderBrain = new AIVehicleBrain(leader);
    leader->SetBrain(leaderBrain);
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new GSTruckItBrain(v);
    v->SetBrain(brain);
    brain->setLeader(leader);
    PathCursor& lc = leader->m_PathCursors[0];
    leader->m_CurrentPathCursor = &lc;
    auto onPath = [&](LandPath* path, LandPath* next) {
        lc.m_Path = path;
        leaderBrain->route.paths[1] = next;
        brain->followLeader();
        return brain->lastLeaderPath;
    };
    struct Case {
        const char* what;
        LandPath *announced, *second;
        int stepsBetween;
        LandPath* followed;
    } cases[] = {
        {"within the second: kept", nullptr, c, 30, b},
        {"after the second: taken", nullptr, c, 62, c},
        {"the announced path: no wait", b, c, 2, c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        brain->lastLeaderPath = nullptr;
        brain->nextLeaderPath = nullptr;
        brain->retargetTimer = 0.0f;
        onPath(a, k.announced);
        brain->followLeader(); // the timer of the first target runs down
        EXPECT_EQ(onPath(b, nullptr), b);
        for (int i = 0; i < k.stepsBetween; ++i) brain->followLeader();
        EXPECT_EQ(onPath(k.second, nullptr), k.followed);
    }
}


TEST_F(Brains, ALeaderBehindItsAimPointIsWaitedForAheadNotDrivenBackTo) {
    // The leader on a straight road (along +z, 200 m) and the truck ahead of it; the
    // truck's aim point lies `aim` ahead of the leader along its way, 2.5 to one side.
    LandPath* road = Road(21);
    VehicleMover* leader = Car(Vec3{0, 0, 0});
    VehicleMover* v = Car(Vec3{0, 0, 0});
    auto* brain = new GSTruckItBrain(v);
    v->SetBrain(brain);
    brain->setLeader(leader);
    PathCursor& lc = leader->m_PathCursors[0];
    lc.m_Path = road;
    leader->m_CurrentPathCursor = &lc;
    Matrix4 north = Matrix4::Identity();
    Matrix4 south = Matrix4::Identity();
    south.m[0] = -1.0f;
    south.m[10] = -1.0f;
    struct Case {
        const char* what;
        float leaderAt;
        int16_t way; // the leader's direction along the road
        float truckAt, aim;
        float target; // the target's distance along the road
    } cases[] = {
        {"short of its aim point: the aim point", 50, 1, 70, 28, 78},
        {"beyond its aim point: 5 m ahead of itself", 50, 1, 95, 28, 100},
        {"behind its leader: the aim point", 50, 1, 40, 28, 78},
        {"a leader going the other way, truck beyond the point", 150, -1, 105, 28, 100},
        {"a leader going the other way, truck short of it", 150, -1, 130, 28, 122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix4 m = c.way > 0 ? north : south;
        m.m[14] = c.leaderAt;
        leader->SetMatrix(m);
        lc.m_Direction = c.way;
        lc.m_Position = PathPosition{0.0f, 0.0f, c.leaderAt};
        v->SetPosition(Vec3{0, 0, c.truckAt});
        brain->followOffset = Vec3{-2.5f, 0.0f, c.aim};
        brain->followLeader();
        EXPECT_EQ(brain->ownWaypoint.pathId, road->m_Index);
        EXPECT_NEAR(brain->ownWaypoint.position.distance, c.target, 1e-3f);
        EXPECT_NEAR(brain->ownWaypoint.position.offset, -2.5f * static_cast<float>(c.way), 1e-4f);
    }
}

} // namespace

} // namespace race_brains_test
