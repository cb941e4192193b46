// The steering: the grip limit, the Ackermann angles, the update by control mode, the
// generic and truck targets, the truck's stand-still spin, and the automatic handbrake's
// ramp and freeze.

#include "VehicleFixture.h"
#include "platform/physics/Kit.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Steering.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/TruckSteering.h"

#include <cmath>
#include <string>

namespace steering_test {

namespace {

struct Steer : VehicleFixture {
    // A vehicle of the kind with the VEHICLE-MOVER words, a steered front axle at 1.5
    // and a rear axle at -1.5 (two wheels each, track 1.6), every tyre carrying 2000 N.
    VehicleMover* Make(int32_t kind, const std::string& words) {
        VehicleMover* v = Read("MOVER { DYNAMICS MASS 2000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { " + words + " }",
                               kind);
        Axle* front = AddAxle(v, 1.5f, 2, 20.0f, 0.4f, 50000.0f);
        front->m_Steered = true;
        AddAxle(v, -1.5f, 2, 20.0f, 0.4f, 50000.0f);
        v->ForEachWheel([](Wheel* w) {
            w->m_Tyre->m_NormalLoad = 2000.0f;
            w->m_Tyre->m_SlipAngle = 0.0f;
            w->m_Tyre->m_PeakSlipAngle = 0.1f;
        });
        for (const ComponentNode* n = v->m_Chassis->GetComponents()->next; n != v->m_Chassis->GetComponents();
             n = n->next) {
            n->component->Setup();
        }
        return v;
    }
    static Steering* SteeringOf(VehicleMover* v) { return static_cast<Steering*>(v->m_Steering); }
};

TEST_F(Steer, TheGripLimitKeepsTheAxleNearItsTyresPeak) {
    VehicleMover* v = Make(0, "STEERING { }");
    const Steering* s = SteeringOf(v);
    struct Case {
        float input, angle, slip, peak, limit;
    } cases[] = {
        {1.0f, 0.1f, 0.05f, 0.1f, 0.25f},      // turning further: max(a + s + p, 0)
        {1.0f, -0.3f, 0.05f, 0.1f, 0.15f},     // from the other side: |a + s + p|
        {-1.0f, 0.2f, -0.05f, 0.1f, 0.05f},    // |a + s - p|
        {-1.0f, -0.1f, 0.05f, 0.1f, 0.15f},    // max(p - a - s, 0)
        {1.0f, 0.2f, -0.5f, 0.1f, 0.0f},       // never below 0
        {1.0f, 0.7f, 0.1f, 0.1f, 0.7853982f},  // never above the lock
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(s->GripLimit(c.input, c.angle, c.slip, c.peak), c.limit, 1e-6f) << c.input << " " << c.angle;
    }
}

TEST_F(Steer, AckermannGivesTheCentreWheelTheAxleAngleAndTheInnerWheelMore) {
    VehicleMover* v = Make(0, "STEERING { }");
    const Steering* s = SteeringOf(v);
    EXPECT_EQ(s->AckermannAngle(0.3f, 0.0f), 0.3f);
    // Wheelbase 3: t = tan 0.3, d = 1 - t / 3 x x / 2.
    const float t = std::tan(0.3f);
    EXPECT_NEAR(s->AckermannAngle(0.3f, 0.8f), std::atan(t / (1.0f - t / 3.0f * 0.8f * 0.5f)), 1e-6f);
    EXPECT_GT(s->AckermannAngle(0.3f, -0.8f), 0.0f);
    EXPECT_LT(s->AckermannAngle(0.3f, -0.8f), 0.3f);
    // Axles at one place: no wheelbase, every wheel takes the axle angle.
    v->m_Axles[1]->m_WheelBaseOffset = 1.5f;
    EXPECT_EQ(s->AckermannAngle(0.3f, 0.8f), 0.3f);
    EXPECT_TRUE(std::isfinite(s->AckermannAngle(1.5707f, 0.8f)));
}

TEST_F(Steer, TheControlModeChoosesTheTargetAndUnsteeredWheelsStayStraight) {
    VehicleMover* v = Make(0, "STEERING { CONTROLLER DEFAULT MAX-STEERING-ANGLE 30 }");
    Steering* s = SteeringOf(v);
    Axle* front = v->m_Axles[0];
    const float lock = 30.0f * 0.01745329f;
    // Modes 0 and 2: the input times the lock at once.
    v->m_ControlMode = 0;
    v->m_Steer = 0.5f;
    s->Update();
    EXPECT_NEAR(front->m_SteerAngle, 0.5f * lock, 1e-6f);
    EXPECT_NEAR(front->m_Wheels[0]->m_SteerAngle, 0.5f * lock, 1e-6f) << "DEFAULT: every wheel the axle's";
    EXPECT_EQ(v->m_Axles[1]->m_Wheels[0]->m_SteerAngle, 0.0f);
    // Mode 3 (parked) holds the angle whatever the input.
    v->m_ControlMode = 3;
    v->m_Steer = -1.0f;
    s->Update();
    EXPECT_NEAR(front->m_SteerAngle, 0.5f * lock, 1e-6f);
    // An AI mode moves at 2 x turn speed x step, shaped: never past the target.
    v->m_ControlMode = 4;
    v->m_Steer = 0.0f;
    const float before = front->m_SteerAngle;
    s->Update();
    EXPECT_LT(front->m_SteerAngle, before);
    EXPECT_GE(front->m_SteerAngle, 0.0f);
    EXPECT_EQ(s->m_LastInput, 0.0f);
}

TEST_F(Steer, GenericSteeringBelowFiveMetresASecondSteersToTheLockTimesTheAveragedInput) {
    VehicleMover* v = Make(0, "STEERING { }");
    Steering* s = SteeringOf(v);
    v->m_ControlMode = 1;
    v->m_Steer = 1.0f;
    float step = 0.0f;
    // lastInput 0: the averaged input is 0.5.
    EXPECT_NEAR(s->PlayerTarget(v->m_Axles[0], 1.0f, &step), 0.5f * 0.7853982f, 1e-6f);
    // With (almost) no load on the axle the wheels go straight at a fifth of the rate.
    v->ForEachWheel([](Wheel* w) { w->m_Tyre->m_NormalLoad = 4.0f; });
    EXPECT_EQ(s->PlayerTarget(v->m_Axles[0], 1.0f, &step), 0.0f);
    EXPECT_NEAR(step, 2.268928f * g_StepTime * 0.2f, 1e-7f);
}

TEST_F(Steer, TheTrucksLockWidensWithTheStandStillSpinUpTo1Point2) {
    VehicleMover* v = Make(2, "STEERING { }");
    auto* s = ObjectCast<TruckSteering>(SteeringOf(v));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetPriority(), 14020);
    struct Case {
        float spin, lock;
    } cases[] = {{0.0f, 0.8f}, {0.2f, 0.96f}, {0.5f, 1.2f}, {2.0f, 1.2f}};
    for (const Case& c : cases) {
        v->m_Chassis->m_StandSpin = c.spin;
        s->UpdateLock();
        EXPECT_NEAR(s->m_MaxSteeringAngle, c.lock, 1e-6f) << c.spin;
    }
    VehicleMover* narrow = Make(2, "STEERING { MAX-STEERING-ANGLE 30 }");
    EXPECT_NEAR(SteeringOf(narrow)->m_MaxSteeringAngle, 30.0f * 0.017453292f, 1e-6f);
}

TEST_F(Steer, ThePlayersInputIsCubedAndTheWheelReturnsTenTimesAsFast) {
    VehicleMover* v = Make(2, "STEERING { }");
    auto* s = ObjectCast<TruckSteering>(SteeringOf(v));
    Axle* front = v->m_Axles[0];
    // A straight axle on tyres of peak 0.1: the limit is 0.1, half input gives an eighth.
    float stepOut = 0.0f;
    EXPECT_NEAR(s->PlayerTarget(front, 0.5f, &stepOut), 0.125f * 0.1f, 1e-7f);
    EXPECT_NEAR(s->PlayerTarget(front, -0.5f, &stepOut), -0.125f * 0.1f, 1e-7f);
    // Steered out at 0.05 with the input let go: the target is 0 and the rate x 10.
    front->m_SteerAngle = 0.05f;
    float stepBack = 0.0f;
    s->PlayerTarget(front, 0.0f, &stepBack);
    front->m_SteerAngle = 0.0f;
    s->PlayerTarget(front, 1.0f, &stepOut);
    // Out: turn speed x max(1 - 0, 0.35) x 2 (at rest); back: x max(0 - 0.5, 0.35) x 2 x 10.
    EXPECT_NEAR(stepOut, 2.268928f * 1.0f * 2.0f * g_StepTime, 1e-6f);
    EXPECT_NEAR(stepBack, 2.268928f * 0.35f * 2.0f * 10.0f * g_StepTime, 1e-6f);
}

TEST_F(Steer, TheAutomaticHandbrakeRampsUpOverTheEndOfTheDelayThenFreezes) {
    VehicleMover* v = Make(2, "AUTOHANDBRAKE 2.0 2.5 5.0");
    auto* hb = ObjectCast<HandbrakeController>(v->m_Chassis->FindComponent("HBRKC"));
    ASSERT_NE(hb, nullptr);
    EXPECT_EQ(hb->m_Gain, 1.0f);
    EXPECT_EQ(hb->GetPriority(), 10500);
    // At reset the timer is 0: the full handbrake at once, frozen in the second step
    // (once it stands on its wheels: in the air it is not frozen).
    v->Unfreeze();
    v->m_WheelsOnGroundPrev = 0;
    hb->Update();
    hb->Update();
    EXPECT_EQ(v->m_AtRest, 0) << "not in the air";
    hb->Reset();
    v->m_WheelsOnGroundPrev = 4;
    hb->Update();
    EXPECT_EQ(v->m_Handbrake, 1.0f);
    EXPECT_EQ(v->m_AtRest, 0);
    hb->Update();
    EXPECT_EQ(v->m_AtRest, 1);
    // Input (a steer of exactly 0.01 counts) or movement puts the timer back to 5 s.
    v->Unfreeze();
    v->m_Handbrake = 0.0f;
    v->m_Steer = 0.01f;
    hb->Update();
    EXPECT_EQ(hb->m_HoldTimer, 5.0f);
    EXPECT_EQ(v->m_Handbrake, 0.0f);
    v->m_Steer = 0.0f;
    // Standing still: nothing for 2.5 s, then an even rise to the gain at 5 s.
    struct Sample {
        int step;
        float handbrake;
    } samples[] = {{60, 0.0f}, {150, 0.0f}, {210, 0.4f}, {270, 0.8f}, {300, 1.0f}};
    int done = 0;
    for (const Sample& s : samples) {
        for (; done < s.step; ++done) hb->Update();
        EXPECT_NEAR(v->m_Handbrake, s.handbrake, 0.01f) << s.step;
    }
    EXPECT_EQ(v->m_AtRest, 0) << "not before the timer has passed 0";
    int more = 0;
    while (!v->m_AtRest && more < 3) {
        hb->Update();
        ++more;
        EXPECT_GE(hb->m_HoldTimer, -0.001f) << "never below -0.001";
    }
    EXPECT_EQ(v->m_AtRest, 1);
    EXPECT_LE(more, 2);
    // It only ever raises the handbrake.
    v->m_Handbrake = 0.0f;
    v->Unfreeze();
    hb->m_HoldTimer = 2.0f;
    v->m_Handbrake = 0.9f;
    hb->Update();
    EXPECT_EQ(v->m_Handbrake, 0.9f);
}

// ---- The stand-still spin -------------------------------------------------------------------

struct StandSpin : Steer {
    // A player's truck in first gear, awake, standing still with nothing pressed.
    VehicleMover* Truck() {
        VehicleMover* v = Make(2, "STEERING { } GEARBOX { NUM-GEARS 2 GEARS 3 2 FINAL-RATIO 4 }");
        EXPECT_NE(Gearbox::Of(v), nullptr);
        v->Unfreeze();
        v->m_ControlMode = VehicleMover::CONTROL_PLAYER;
        Gearbox::Of(v)->m_Gear = 1;
        return v;
    }
};

TEST_F(StandSpin, GrowsWhileThePlayerHoldsTheThrottleNearAStandstillAndDiesAwayOtherwise) {
    const float dt = 1.0f / 60.0f;
    struct Case {
        const char* what;
        float throttle, brake, speed;
        int32_t mode, gear;
        float before, after;
    } cases[] = {
        // drive = (5 - ground speed) x throttle x 0.2; above 0.5 it adds step x drive.
        {"full throttle at rest", 1.0f, 0.0f, 0.0f, 1, 1, 0.0f, dt * 1.0f},
        {"0.6 throttle at rest", 0.6f, 0.0f, 0.0f, 1, 1, 0.3f, 0.3f + dt * 0.6f},
        {"top forward gear", 1.0f, 0.0f, 1.0f, 1, 13, 0.3f, 0.3f + dt * 0.8f},
        {"brake just below 0.05", 1.0f, 0.04f, 0.0f, 1, 1, 0.3f, 0.3f + dt},
        // drive at or below 0.5, or no drive at all: x 0.95 above 0.1, else 0.
        {"2.5 m/s: drive exactly 0.5", 1.0f, 0.0f, 2.5f, 1, 1, 0.3f, 0.285f},
        {"half throttle: drive exactly 0.5", 0.5f, 0.0f, 0.0f, 1, 1, 0.3f, 0.285f},
        {"brake 0.05", 1.0f, 0.05f, 0.0f, 1, 1, 0.3f, 0.285f},
        {"a traffic driver", 1.0f, 0.0f, 0.0f, 4, 1, 0.3f, 0.285f},
        {"neutral", 1.0f, 0.0f, 0.0f, 1, 0, 0.3f, 0.285f},
        {"reverse", 1.0f, 0.0f, 0.0f, 1, 14, 0.3f, 0.285f},
        {"just above 0.1", 0.0f, 0.0f, 0.0f, 1, 1, 0.11f, 0.1045f},
        {"at 0.1", 0.0f, 0.0f, 0.0f, 1, 1, 0.1f, 0.0f},
    };
    VehicleMover* v = Truck();
    Chassis* chassis = v->m_Chassis;
    for (const Case& c : cases) {
        v->m_Throttle = c.throttle;
        v->m_Brake = c.brake;
        v->m_LinearVelocity = Vec3{0.0f, 0.0f, c.speed};
        v->m_ControlMode = c.mode;
        Gearbox::Of(v)->m_Gear = c.gear;
        chassis->m_StandSpin = c.before;
        chassis->Update();
        EXPECT_NEAR(chassis->m_StandSpin, c.after, 1e-6f) << c.what;
    }
    // Frozen, or without the truck handling, there is no spin at all.
    v->m_Throttle = 1.0f;
    v->m_Brake = 0.0f;
    v->m_LinearVelocity = Vec3{0.0f, 0.0f, 0.0f};
    v->m_ControlMode = VehicleMover::CONTROL_PLAYER;
    Gearbox::Of(v)->m_Gear = 1;
    chassis->m_StandSpin = 0.3f;
    v->Freeze();
    chassis->Update();
    EXPECT_EQ(chassis->m_StandSpin, 0.0f) << "frozen";
    v->Unfreeze();
    Chassis::ResetPhysicsType();
    Chassis::SetPhysicsType(3);
    chassis->m_StandSpin = 0.3f;
    chassis->Update();
    EXPECT_EQ(chassis->m_StandSpin, 0.0f) << "race-car handling";
}

TEST_F(StandSpin, AfterASecondOnFullThrottleAndFullLockTheTruckSteersTo1Point2AndTurnsOnTheSpot) {
    VehicleMover* v = Truck();
    v->m_Chassis->Setup();
    auto* yaw = ObjectCast<YawController>(v->m_Chassis->FindComponent("AYC"));
    ASSERT_NE(yaw, nullptr);
    Steering* steering = SteeringOf(v);
    v->m_Throttle = 1.0f;
    v->m_Steer = 1.0f;
    bool turned = false;
    for (int step = 0; step < 60; ++step) {
        v->m_Chassis->Update();
        steering->Update();
        yaw->Update();
        turned = turned || yaw->m_Acted;
    }
    EXPECT_NEAR(v->m_Chassis->m_StandSpin, 1.0f, 1e-4f);
    EXPECT_NEAR(v->m_Axles[0]->m_SteerAngle, 1.2f, 1e-5f) << "the lock widens from 0.8 to 1.2";
    EXPECT_TRUE(turned) << "the yaw controller turns the truck on the spot";
    ASSERT_NE(v->m_Body, nullptr);
    float torque[3];
    MdtBodyGetTorque(v->m_Body, torque);
    EXPECT_GT(torque[1], 0.0f) << "towards the lock";
    // Let go of the throttle: the spin dies away and the lock narrows back to 0.8.
    v->m_Throttle = 0.0f;
    for (int step = 0; step < 60; ++step) v->m_Chassis->Update();
    EXPECT_EQ(v->m_Chassis->m_StandSpin, 0.0f);
    static_cast<TruckSteering*>(steering)->UpdateLock();
    EXPECT_NEAR(steering->m_MaxSteeringAngle, 0.8f, 1e-6f);
}

} // namespace

} // namespace steering_test
