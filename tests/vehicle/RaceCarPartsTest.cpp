// The race car's parts: the four-wheel-drive bias law, the race gearbox's lock, timers
// and changes, the race steering's targets, the assists and the race clutch.

#include "VehicleFixture.h"

#include "shell/GameClock.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Engine.h"
#include "vehicle/RaceCarAssists.h"
#include "vehicle/RaceCarDrivetrain.h"
#include "vehicle/RaceCarSteering.h"

#include <cmath>
#include <string>

namespace race_car_parts_test {

namespace {

// Short script texts become race car parts, single calls are made on them, and the fields they
// leave are compared with numbers worked out by hand. Parts that need no car are built alone, from
// a text scope or by default; the others are read with a whole vehicle, and Setup runs before they
// are fetched from it. Nothing is simulated over time: rpm, speed, yaw rate and tyre state are
// written straight into the fields before the law or the PreStep and Update under test is called.
// The gearbox depends on that order, since its lock holds until the next PreStep.
const std::string kBody = "MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } ";

struct RaceFixture : VehicleFixture {
    // The axles are added after the script is read, the front at +1.4 first, so m_Axles[0] is the
    // front axle wherever a test indexes it. Setup is left to the caller, because a test may have
    // to change the axles before it runs.
    VehicleMover* Car(int32_t kind, const std::string& parts = "") {
        VehicleMover* v = Read(kBody + "VEHICLE-MOVER { " + parts + " }", kind);
        AddAxle(v, 1.4f, 2, 20.0f, 0.3f, 30000.0f);
        AddAxle(v, -1.4f, 2, 20.0f, 0.3f, 30000.0f);
        return v;
    }
    static CarChassis* ChassisOf(VehicleMover* v) { return ObjectCast<CarChassis>(v->m_Chassis); }
    // A reader over the text, standing before its first word.
    ScriptReader& Text(const std::string& text) {
        // The text is stored before it is opened, because the reader is handed a pointer into it
        // and the argument is often a temporary.
        scripts.push_back(text);
        // The fixture has one reader for all texts, so the previous one is closed before the next
        // part is read.
        reader.CloseAll();
        reader.OpenBuffer(scripts.back().data(), static_cast<int>(scripts.back().size()), "part.txt");
        return reader;
    }
};

} // namespace

TEST_F(RaceFixture, TheI4wdScopeTakesItsShareFromTheBiasesUnlessTheMaximumIsGiven) {
    // The front share is front / (front + rear): 35 / 100 = 0.35 and 20 / 100 = 0.2. An explicit
    // maximum wins whether it stands before or after the two biases, and an unknown word is passed
    // over with its value.
    struct Row {
        const char* scope;
        float max;
    } rows[] = {
        {"{ FRONT-BIAS 35 REAR-BIAS 65 }", 0.35f},
        {"{ MAX-FORWARD-BIAS 0.5 FRONT-BIAS 35 REAR-BIAS 65 }", 0.5f},
        {"{ FRONT-BIAS 35 REAR-BIAS 65 MAX-FORWARD-BIAS 0.6 }", 0.6f},
        {"{ FRONT-BIAS 0.001 REAR-BIAS 65 }", 0.35f}, // logged; the default stays
        {"{ FRONT-BIAS 20 BOGUS 3 REAR-BIAS 80 }", 0.2f},
    };
    for (const Row& r : rows) {
        RaceCarI4wdController c(Text(r.scope));
        EXPECT_NEAR(c.m_MaxForwardBias, r.max, 1e-6f) << r.scope;
        EXPECT_NEAR(c.m_ForwardBias, r.max, 1e-6f) << "reset takes the largest share";
        // An empty token means that the constructor has also consumed the closing brace, so
        // whatever follows a scope in a real script would be read from the right place.
        EXPECT_EQ(reader.NextToken()[0], '\0') << "the scope is read to its end: " << r.scope;
    }
}

// A negative transfer scale switches between the shares 0.35 and 0.01, a positive one blends them:
// with d / k = 0.5 the result is 0.01 + 0.5 x 0.34 = 0.18. m_Acted tells the two reasons for the
// largest share apart, since driving straight gives 0.35 without setting it.
TEST(RaceCarI4wdTest, TheBiasLawSwitchesOrBlendsBetweenItsShares) {
    struct Row {
        float transfer, steer, beta, yaw, speed, bias;
        bool acted;
    } rows[] = {
        {-1.0f, 0.05f, 0.0f, 5.0f, 20.0f, 0.35f, false},   // straight: the largest share
        {-1.0f, 0.5f, 0.0f, 1.4f, 20.0f, 0.35f, true},     // turning faster than allowed (1.3)
        {-1.0f, 0.5f, 0.0f, 1.2f, 20.0f, 0.01f, false},    // within what is allowed
        {-1.0f, 0.5f, 1.3f, 0.002f, 20.0f, 0.35f, true},   // at the drift angle ~0.0018 is allowed
        {-1.0f, 0.5f, 1.3f, 0.0015f, 20.0f, 0.01f, false},
        {0.5f, 0.5f, 0.0f, 1.3f, 2.0f, 0.01f, false},      // blending, but below 3 m/s
        {0.5f, 0.5f, 0.0f, 1.3f, 20.0f, 0.18f, true},      // d / k = 0.5
        {0.5f, 0.5f, 0.0f, 0.5f, 20.0f, 0.01f, false},     // d <= 0
    };
    for (const Row& r : rows) {
        // A new controller for each row keeps m_Acted from carrying over from the row before.
        RaceCarI4wdController c;
        c.m_TransferScale = r.transfer;
        EXPECT_NEAR(c.BiasFor(r.steer, r.beta, r.yaw, r.speed), r.bias, 1e-4f)
            << r.transfer << " " << r.steer << " " << r.beta << " " << r.yaw << " " << r.speed;
        EXPECT_EQ(c.m_Acted, r.acted);
    }
}

TEST_F(RaceFixture, TheI4wdControllerWritesBothAxlesAndTheClutchHandsThemTheWholeTorque) {
    VehicleMover* v = Car(0, "i4WD { FRONT-BIAS 35 REAR-BIAS 65 } CLUTCH RACE-CAR { }");
    v->m_Chassis->Setup();
    EXPECT_FLOAT_EQ(v->m_Axles[0]->m_DriveBias, 0.35f);
    EXPECT_FLOAT_EQ(v->m_Axles[1]->m_DriveBias, 0.65f);
    auto* clutch = ObjectCast<RaceCarClutch>(v->m_Clutch);
    ASSERT_NE(clutch, nullptr);
    ASSERT_NE(clutch->m_I4wd, nullptr);
    clutch->DeliverTorque(100.0f, 0.0f, 0.0f);
    // Each axle receives the whole 100 and keeps its share, split over its two wheels.
    EXPECT_NEAR(v->m_Axles[0]->m_Wheels[0]->m_Tyre->m_DriveTorque, 17.5f, 1e-4f);
    // The rear gets 100 x 0.65 = 65, halved over its two wheels; the front's 35 gives 17.5 each in
    // the same way.
    EXPECT_NEAR(v->m_Axles[1]->m_Wheels[1]->m_Tyre->m_DriveTorque, 32.5f, 1e-4f);
    // The drive-shaft speed weighs the axles' spins by the shares.
    v->ForEachWheel([](Wheel* w) { w->m_Tyre->m_SpinRate = w->m_Axle->m_WheelBaseOffset > 0.0f ? 10.0f : 20.0f; });
    auto* i4wd = ObjectCast<RaceCarI4wdController>(v->m_Chassis->FindComponent("i4WD"));
    // The wheel spins add up to 40 at the rear and 20 at the front. Weighted they give 26 + 7 =
    // 33, and the half turns the sum over two wheels into a mean, 16.5.
    EXPECT_NEAR(i4wd->GetDriveshaftSpeed(), (40.0f * 0.65f + 20.0f * 0.35f) * 0.5f, 1e-4f);
}

TEST_F(RaceFixture, TheRaceClutchCapacityAndWhereTheHandbrakeOpensIt) {
    RaceCarClutch plain(Text("{ }"));
    EXPECT_FLOAT_EQ(plain.m_MaxTorque, 250.0f);
    Chassis::ResetPhysicsType();
    // The type is selected after the plain clutch is built and before the scaled one. The factor
    // is already in m_MaxTorque when the constructor returns: 300 x 1.69 = 507.
    Chassis::SetPhysicsType(3);
    RaceCarClutch scaled(Text("{ MAX-TORQUE-CAPACITY 300 WHAT 1 }"));
    EXPECT_NEAR(scaled.m_MaxTorque, 300.0f * 1.69f, 1e-3f);
    EXPECT_FLOAT_EQ(scaled.m_ClutchInSpeed, 10.0f);
    EXPECT_TRUE(reader.NextToken()[0] == '\0') << "the scope is read to its end";
}

TEST_F(RaceFixture, TheParkedRaceCarsClutchIsOpenAndTheHandbrakeOpensItOverADrivenRearAxle) {
    struct Row {
        float front, rear;
        int32_t mode;
        float handbrake;
        bool open;
    } rows[] = {
        {0.0f, 1.0f, 3, 0.0f, true},  // parked
        {0.0f, 1.0f, 4, 1.0f, true},  // handbrake over the driven rear axle
        {1.0f, 0.0f, 4, 1.0f, false}, // front drive: the handbrake holds the rear only
        {0.0f, 1.0f, 4, 0.0f, false},
    };
    for (const Row& r : rows) {
        // Kind 4 gets the race clutch from a plain CLUTCH scope, without the word RACE-CAR that
        // the kind 0 cars here use.
        VehicleMover* v = Car(4, "ENGINE { RPM-TORQUE 1000 200 RPM-TORQUE 6000 250 } CLUTCH { } "
                                 "GEARBOX { NUM-GEARS 2 GEARS 3 2 FINAL-RATIO 4 } BRAKES { MAX-HANDBRAKE-FORCE 500 }");
        // The shares are written before Setup, so that Setup already sees which axle is driven in
        // this row.
        v->m_Axles[0]->m_DriveBias = r.front;
        v->m_Axles[1]->m_DriveBias = r.rear;
        v->m_Chassis->Setup();
        auto* clutch = ObjectCast<RaceCarClutch>(v->m_Clutch);
        ASSERT_NE(clutch, nullptr);
        // Rpm and speed are the same in every row. The last row keeps its clutch closed with them,
        // so an open clutch comes from the mode or the handbrake and not from a slow engine or a
        // standing car.
        Engine::Of(v)->m_Rpm = 3000.0f;
        v->m_Speed = 20.0f;
        v->m_ControlMode = r.mode;
        v->m_Handbrake = r.handbrake;
        clutch->PreStep();
        clutch->Update();
        EXPECT_EQ(clutch->m_Disengaged, r.open) << r.front << "/" << r.rear << " mode " << r.mode;
    }
}

TEST_F(RaceFixture, TheRaceGearboxLocksAChangeWhileOneRuns) {
    RaceCarGearbox g;
    g.m_GearCount = 5;
    // The ratios fall from 3.0 in first to 1.4 in fifth.
    for (int i = 0; i < 5; ++i) g.m_GearRatios[i] = 3.0f - 0.4f * static_cast<float>(i);
    g.m_FinalRatio = 4.0f;
    EXPECT_TRUE(g.m_ShiftLocked) << "locked from the reset until the first pre-step";
    EXPECT_FALSE(g.ShiftUp());
    g.PreStep();
    ASSERT_TRUE(g.ShiftUp());
    EXPECT_EQ(g.m_Gear, 1);
    EXPECT_FLOAT_EQ(g.m_ChangeProgress, 1.0f);
    g.AutomaticDecision(16); // a change runs: the decision locks the box
    EXPECT_TRUE(g.m_ShiftLocked);
    EXPECT_FALSE(g.ShiftDown());
    // PreStep releases the lock that the decision set, and the down-change refused just before now
    // goes through.
    g.PreStep();
    g_GameTimeMs = 5000;
    ASSERT_TRUE(g.ShiftDown());
    EXPECT_EQ(g.m_Gear, Gearbox::REVERSE) << "down from first selects reverse";
    // The field takes the game time in milliseconds, not a step number, and the semi-automatic
    // mode measures its 750 ms from it.
    EXPECT_EQ(g.m_LastDownShiftStep, 5000u);
    // No PreStep stands between this change and the last, so a successful ShiftDown does not
    // itself lock the box.
    ASSERT_TRUE(g.ShiftUp());
    EXPECT_EQ(g.m_Gear, 1) << "up from reverse selects first";
    g.m_Gear = 5;
    EXPECT_FALSE(g.ShiftUp()) << "no gear above the last";
}

TEST_F(RaceFixture, TheSemiAutomaticRaceGearboxTimesItsChanges) {
    VehicleMover* v = Car(4, "ENGINE { RPM-TORQUE 1000 100 RPM-TORQUE 3000 200 RPM-TORQUE 6000 150 } CLUTCH { } "
                             "GEARBOX { NUM-GEARS 4 GEARS 3 2 1.5 1.2 FINAL-RATIO 4 CHANGE-UP-TIME 10 CHANGE-DOWN-TIME 5 "
                             "SUGGESTED-CHANGEUP-RPM 5500 }");
    v->m_Chassis->Setup();
    auto* g = ObjectCast<RaceCarGearbox>(v->m_Gearbox);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->m_EngineLink, nullptr);
    EXPECT_FLOAT_EQ(g->m_SuggestedChangeUpRpm, 5500.0f);
    float low = 0.0f, high = 0.0f;
    g->m_EngineLink->GetPowerBand(8, &low, &high);
    // The rpm is placed relative to the band the engine reports, so the test keeps its meaning if
    // the torque curve is edited.
    Engine::Of(v)->m_Rpm = low + 100.0f;
    g->m_ActiveMode = Gearbox::MODE_SEMI;
    g->m_Gear = 2;
    g->PreStep();
    // A request is only a flag: it is set after PreStep has unlocked the box, and Update decides
    // whether it becomes a change.
    g->m_ShiftUpRequest = true;
    g->Update();
    EXPECT_EQ(g->m_Gear, 3);
    EXPECT_EQ(g->m_DelayCounter, 1200) << "the delay after a semi-automatic up request";
    // The rate is one over the change time, 1 / 10 for an up-change and 1 / 5 = 0.2 for the
    // down-change below.
    EXPECT_FLOAT_EQ(g->m_ChangeRate, 0.1f);
    // The timer is checked as a range, and the lower end gives way by one step time and a rounding
    // margin.
    EXPECT_GE(g->m_ShiftTimer, 0.5f - g_StepTime - 1e-6f);
    EXPECT_LE(g->m_ShiftTimer, 1.5f);
    // The change works the clutch pedal: Update leaves it at the same value as the change's
    // progress.
    EXPECT_FLOAT_EQ(ObjectCast<Clutch>(v->m_Clutch)->m_Pedal, g->m_ChangeProgress);
    // Below the band's low rpm an up request is dropped.
    g->m_ChangeProgress = 0.0f;
    g->PreStep();
    Engine::Of(v)->m_Rpm = low - 100.0f;
    g->m_ShiftUpRequest = true;
    g->Update();
    EXPECT_EQ(g->m_Gear, 3);
    // A down request within 750 ms of the last down-change is dropped; later it stands.
    g_GameTimeMs = 10000;
    // The first request comes 10000 - 9500 = 500 ms after the last down-change and is dropped; the
    // second, at 10300, comes after 800 ms and is accepted.
    g->m_LastDownShiftStep = 9500;
    g->PreStep();
    g->m_ShiftDownRequest = true;
    g->Update();
    EXPECT_EQ(g->m_Gear, 3);
    g_GameTimeMs = 10300;
    g->PreStep();
    g->m_ShiftDownRequest = true;
    g->Update();
    EXPECT_EQ(g->m_Gear, 2);
    EXPECT_FLOAT_EQ(g->m_ChangeRate, 0.2f);
    EXPECT_FLOAT_EQ(g->m_ShiftTimer, 0.0f);
}

TEST_F(RaceFixture, TheRaceSteeringPlayerTargetShapesTheInputAndFollowsAShrinkingLimitSlowly) {
    VehicleMover* v = Car(0, "STEERING RACE-CAR { MAX-STEERING-ANGLE 45 TURN-SPEED 120 }");
    v->m_Chassis->Setup();
    auto* s = ObjectCast<RaceCarSteering>(v->m_Steering);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->m_CarChassis, ChassisOf(v));
    Axle* front = v->m_Axles[0];
    const float full = s->m_MaxSteeringAngle;
    // Standing: the whole lock, the input to the power 2.5.
    float step = 0.0f;
    float x = s->PlayerTarget(front, 0.5f, &step);
    // The shaped share is 0.5 to the power 2.5, about 0.177, so half the input asks for less than
    // a fifth of the lock.
    EXPECT_NEAR(x / full, 0.1767767f, 1e-5f);
    EXPECT_NEAR(step, g_StepTime * s->m_TurnSpeed * 2.0f, 1e-6f);
    // Back towards the centre the step doubles.
    front->m_SteerAngle = 0.3f;
    s->PlayerTarget(front, 0.0f, &step);
    EXPECT_NEAR(step, g_StepTime * s->m_TurnSpeed * 2.0f * 2.0f, 1e-6f);
    // Moving: the grip limit of the tyres (peak 0.3 here) replaces a larger one by a
    // tenth of the difference per step.
    front->m_SteerAngle = 0.0f;
    v->m_Speed = 20.0f;
    for (Wheel* w : front->m_Wheels) {
        if (w == nullptr) continue;
        w->m_Tyre->m_NormalLoad = 3000.0f;
        w->m_Tyre->m_SlipAngle = 0.0f;
        w->m_Tyre->m_PeakSlipAngle = 0.3f;
    }
    // m_SteerTarget carries the limit from step to step: 0.5 - 0.1 x (0.5 - 0.3) = 0.48. With the
    // full input the returned angle equals that limit.
    s->m_SteerTarget = 0.5f;
    x = s->PlayerTarget(front, 1.0f, &step);
    EXPECT_NEAR(s->m_SteerTarget, 0.48f, 1e-5f);
    EXPECT_NEAR(x, 0.48f, 1e-5f);
}

TEST_F(RaceFixture, TheRaceSteeringDriverCounterSteersAndForbidsBraking) {
    VehicleMover* v = Car(0, "STEERING RACE-CAR { }");
    v->m_Chassis->Setup();
    auto* s = ObjectCast<RaceCarSteering>(v->m_Steering);
    ASSERT_NE(s, nullptr);
    CarChassis* c = ChassisOf(v);
    c->m_RearSlipAngle = 0.0f;
    // With no rear slip the allowed yaw rate is 0.9, so -0.95 exceeds it by 0.05 and the driver's
    // target moves by -0.025.
    c->m_YawRate = -0.95f;
    v->m_MaxBrake = 1.0f;
    float step = 0.0f;
    const float x = s->DriverTarget(v->m_Axles[0], 0.0f, &step);
    EXPECT_NEAR(x, -0.025f, 1e-5f) << "half the excess of 0.05, in the sense of the yaw";
    EXPECT_TRUE(s->m_Acted);
    EXPECT_FLOAT_EQ(v->m_MaxBrake, 0.0f);
    // Within the limit nothing is added and braking stays allowed.
    c->m_YawRate = 0.5f;
    // The first call left the brake limit at 0, so it is put back to 1 to show that a call within
    // the limit does not touch it.
    v->m_MaxBrake = 1.0f;
    EXPECT_NEAR(s->DriverTarget(v->m_Axles[0], 0.0f, &step), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v->m_MaxBrake, 1.0f);
}

TEST_F(RaceFixture, UnderTheRaceHandlingASmallInputSteersNothing) {
    Chassis::ResetPhysicsType();
    Chassis::SetPhysicsType(3);
    VehicleMover* v = Car(0, "STEERING RACE-CAR { }");
    v->m_Chassis->Setup();
    auto* s = ObjectCast<RaceCarSteering>(v->m_Steering);
    ASSERT_NE(s, nullptr);
    float step = 0.0f;
    // The power 2.5 alone would leave about 0.00056 of the lock here, so an exact zero means the
    // input is cut off. The step stays positive, so the wheels can still return to the centre.
    EXPECT_FLOAT_EQ(s->PlayerTarget(v->m_Axles[0], 0.05f, &step), 0.0f);
    EXPECT_GT(step, 0.0f);
    EXPECT_GT(s->PlayerTarget(v->m_Axles[0], 0.8f, &step), 0.0f);
    EXPECT_LT(s->PlayerTarget(v->m_Axles[0], -0.8f, &step), 0.0f);
}

TEST(RaceCarStabilityAssistTest, TheYawTorqueAtTheReferenceSpeedAndItsLetOffs) {
    // The uncapped torques fit 20000 x yaw + 10000 x yaw x |yaw|: 1.4 gives 28000 + 19600 = 47600,
    // and -0.1 gives -2000 - 100 = -2100. Once the allowed rate is passed the whole yaw rate
    // counts, not just the excess.
    struct Row {
        float speed, beta, yaw, brake, handbrake;
        float torque;
    } rows[] = {
        {50.0f, 0.0f, 2.0f, 0.0f, 0.0f, 50000.0f},   // 80000 capped at 5 x 10000
        {50.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f},      // within the allowed 1.3
        {50.0f, 0.0f, 1.5f, 0.0f, 0.0f, 50000.0f},     // 52500 capped
        {50.0f, 0.0f, 1.4f, 0.0f, 1.0f, 0.3f * 47600.0f},  // the handbrake keeps 0.3
        {50.0f, 0.0f, 1.4f, 1.0f, 0.0f, 0.6f * 47600.0f},  // full brake keeps 0.6
        {50.0f, 1.3f, -0.1f, 0.0f, 0.0f, -2100.0f},        // at betaMax no yaw rate is allowed
    };
    for (const Row& r : rows) {
        RaceCarStabilityAssist a;
        a.m_Gain = 1.0f;
        const float t = a.ComputeTorque(r.speed, r.beta, r.yaw, r.brake, r.handbrake);
        // The small absolute part of the tolerance serves the row whose torque is zero, where a
        // relative one would vanish.
        EXPECT_NEAR(t, r.torque, std::fabs(r.torque) * 1e-4f + 1e-3f) << r.beta << " " << r.yaw;
        EXPECT_NEAR(a.m_SpeedTerm, 0.0f, 1e-5f);
        EXPECT_NEAR(a.m_BetaLimit, 1.3f, 1e-5f);
        // This holds in the last row too, where no yaw rate is allowed: the field keeps the limit
        // for a zero drift angle.
        EXPECT_NEAR(a.m_YawRateLimit, 1.3f, 1e-5f);
    }
    // Below 5 m/s the low-speed term takes 5 (or -5 reversing).
    RaceCarStabilityAssist slow, reversing;
    slow.ComputeTorque(2.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    reversing.ComputeTorque(-2.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The 48 is 50 - 2 and the 52 below is 50 - (-2); the 100 is the low-speed part. At 50 m/s
    // both vanish, the exponential is 1 and the term is 0, as the rows above check. Here the term
    // is about -3381.
    const float x5 = 50.0f * (1.0f - std::exp((100.0f + 48.0f) / 35.0f));
    EXPECT_NEAR(slow.m_SpeedTerm, x5, std::fabs(x5) * 1e-5f);
    const float xm5 = 50.0f * (1.0f - std::exp((100.0f + 52.0f) / 35.0f));
    EXPECT_NEAR(reversing.m_SpeedTerm, xm5, std::fabs(xm5) * 1e-5f);
}

TEST_F(RaceFixture, TheTractionAssistModes) {
    // In the DRIFT rows the angle decides whether the assist answers at all (0.5 gives -1), and at
    // 0.7 the yaw rate decides how much, from 0 at 1.0 to 5 at 2.0. The FULL rows differ only in
    // their angle.
    struct Row {
        const char* word;
        float beta, yaw, output;
    } rows[] = {
        {"FULL", 0.01f, 0.5f, 5.0f}, {"FULL", 0.0f, 0.5f, -1.0f}, {"YAW", 1.0f, 3.0f, -1.0f},
        {"DRIFT 2", 0.7f, 1.0f, 0.0f}, {"DRIFT 2", 0.7f, 2.0f, 5.0f}, {"DRIFT 2", 0.5f, 2.0f, -1.0f},
    };
    for (const Row& r : rows) {
        RaceCarTractionAssist a(Text(r.word));
        a.m_Gain = 1.0f;
        a.Evaluate(r.beta, r.yaw);
        EXPECT_FLOAT_EQ(a.m_Output, r.output) << r.word << " " << r.beta << " " << r.yaw;
    }
    RaceCarTractionAssist bad(Text("SOMETIMES"));
    EXPECT_EQ(bad.m_Mode, RaceCarTractionAssist::MODE_DRIFT) << "an unknown word keeps the defaults";
    EXPECT_FLOAT_EQ(bad.m_SlipScale, 2.0f);
}

} // namespace race_car_parts_test
