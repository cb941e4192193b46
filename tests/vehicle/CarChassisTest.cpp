// The car, race-car and bike chassis: the chassis each vehicle kind gets, the parts the
// race car forces, the drive layout, the rear slip angle, the oversteer timer, the
// bounce limit and the brake capacity.

#include "VehicleFixture.h"

#include "shell/GameClock.h"
#include "vehicle/Brakes.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Clutch.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Pacejka96Model.h"
#include "vehicle/RaceCarAssists.h"
#include "vehicle/RaceCarDrivetrain.h"
#include "vehicle/RaceCarSteering.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/TruckSteering.h"

#include <cmath>
#include <string>

namespace car_chassis_test {

namespace {

// Vehicles are read from short scripts, given axles by hand, and then checked for the parts and
// links they got or for the numbers their chassis works out. Setup has to run after the axles and
// their drive biases are in place, because it derives the drive layout and the wheel links from
// them. The state of a moving car (velocity, wheels on the ground, time of the last hit) is
// written straight into the fields, so no world step runs here.
const std::string kBody = "MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } ";

struct CarFixture : VehicleFixture {
    // A car of the kind with two axles (front at +1.4, rear at -1.4), two wheels each.
    VehicleMover* Car(int32_t kind, const std::string& parts = "") {
        // The tests rely on the order of the two calls below: m_Axles[0] is the front axle and
        // m_Axles[1] the rear one.
        VehicleMover* v = Read(kBody + "VEHICLE-MOVER { " + parts + " }", kind);
        AddAxle(v, 1.4f, 2, 20.0f, 0.3f, 30000.0f);
        AddAxle(v, -1.4f, 2, 20.0f, 0.3f, 30000.0f);
        return v;
    }
    // Null for a bike, truck or trailer; the callers here pass only kinds 0 and 4 and use the
    // result unchecked.
    static CarChassis* ChassisOf(VehicleMover* v) { return ObjectCast<CarChassis>(v->m_Chassis); }
};

} // namespace

// Kind 4 is true in two columns because a RaceCarChassis also casts to CarChassis. Each row checks
// all five casts, so a chassis of a second, unwanted type fails too.
TEST_F(CarFixture, EachKindGetsItsChassis) {
    struct Row {
        int32_t kind;
        bool car, race, bike, truck, trailer;
    } rows[] = {
        {0, true, false, false, false, false}, {1, false, false, true, false, false},
        {2, false, false, false, true, false}, {3, false, false, false, false, true},
        {4, true, true, false, false, false},  {7, true, false, false, false, false},
    };
    for (const Row& r : rows) {
        VehicleMover* v = Read(kBody + "VEHICLE-MOVER { }", r.kind);
        Chassis* c = v->m_Chassis;
        EXPECT_EQ(ObjectCast<CarChassis>(c) != nullptr, r.car) << "kind " << r.kind;
        EXPECT_EQ(ObjectCast<RaceCarChassis>(c) != nullptr, r.race) << "kind " << r.kind;
        EXPECT_EQ(ObjectCast<BikeChassis>(c) != nullptr, r.bike) << "kind " << r.kind;
        EXPECT_EQ(ObjectCast<TruckChassis>(c) != nullptr, r.truck) << "kind " << r.kind;
        EXPECT_EQ(ObjectCast<TrailerChassis>(c) != nullptr, r.trailer) << "kind " << r.kind;
    }
}

// Both vehicles read the same text, which asks for no race parts, so any difference comes from the
// kind alone.
TEST_F(CarFixture, ThePoliceCarForcesTheRacePartsWhereTheTrafficCarKeepsThePlainOnes) {
    const std::string parts = "ENGINE { RPM-TORQUE 1000 200 RPM-TORQUE 6000 250 } CLUTCH { MAX-TORQUE-CAPACITY 300 } "
                              "GEARBOX { NUM-GEARS 2 GEARS 3 2 FINAL-RATIO 4 } STEERING { MAX-STEERING-ANGLE 30 }";
    VehicleMover* traffic = Car(0, parts);
    VehicleMover* police = Car(4, parts);
    EXPECT_EQ(ObjectCast<TractionControlEngine>(traffic->m_Engine), nullptr);
    EXPECT_NE(ObjectCast<Engine>(traffic->m_Engine), nullptr);
    EXPECT_NE(ObjectCast<TractionControlEngine>(police->m_Engine), nullptr);
    EXPECT_EQ(ObjectCast<RaceCarClutch>(traffic->m_Clutch), nullptr);
    EXPECT_NE(ObjectCast<RaceCarClutch>(police->m_Clutch), nullptr);
    EXPECT_EQ(ObjectCast<RaceCarGearbox>(traffic->m_Gearbox), nullptr);
    EXPECT_NE(ObjectCast<RaceCarGearbox>(police->m_Gearbox), nullptr);
    EXPECT_NE(ObjectCast<GenericSteering>(traffic->m_Steering), nullptr);
    EXPECT_NE(ObjectCast<RaceCarSteering>(police->m_Steering), nullptr);
    // The forced steering still reads the plain STEERING block: 30 degrees are held as 30 x
    // 0.01745329 = 0.5236 radians.
    EXPECT_NEAR(ObjectCast<RaceCarSteering>(police->m_Steering)->m_MaxSteeringAngle, 30.0f * 0.01745329f, 1e-5f);
    // The car's own words: the race parts on request, four-wheel drive, the assists.
    VehicleMover* car = Car(0, "DEBUG-CAR CLUTCH RACE-CAR { CLUTCH-IN-SPEED 7 } STEERING RACE-CAR { DRIFT-STEERING } "
                               "i4WD { FRONT-BIAS 40 REAR-BIAS 60 } TRACTION-ASSIST YAW AUTOHANDBRAKE 2 2.5 5");
    ASSERT_NE(ObjectCast<RaceCarClutch>(car->m_Clutch), nullptr);
    EXPECT_FLOAT_EQ(ObjectCast<RaceCarClutch>(car->m_Clutch)->m_ClutchInSpeed, 7.0f);
    ASSERT_NE(ObjectCast<RaceCarSteering>(car->m_Steering), nullptr);
    EXPECT_TRUE(ObjectCast<RaceCarSteering>(car->m_Steering)->m_DriftSteering);
    // Assists are found by their tag, which can differ from the script word: TRACTION-ASSIST is
    // TCRL and AUTOHANDBRAKE is HBRKC.
    auto* i4wd = ObjectCast<RaceCarI4wdController>(car->m_Chassis->FindComponent("i4WD"));
    ASSERT_NE(i4wd, nullptr);
    EXPECT_FLOAT_EQ(i4wd->m_MaxForwardBias, 0.4f);
    EXPECT_FLOAT_EQ(i4wd->m_Gain, 1.0f);
    auto* traction = ObjectCast<RaceCarTractionAssist>(car->m_Chassis->FindComponent("TCRL"));
    ASSERT_NE(traction, nullptr);
    EXPECT_EQ(traction->m_Mode, RaceCarTractionAssist::MODE_YAW);
    auto* handbrake = ObjectCast<HandbrakeController>(car->m_Chassis->FindComponent("HBRKC"));
    ASSERT_NE(handbrake, nullptr);
    EXPECT_FLOAT_EQ(handbrake->m_Gain, 1.0f);
}

// The last two rows give the front exactly 0.001, which does not count as driven: with a rear bias
// of 1 the car is rear driven, with none it has no drive and neither axle gets the assist.
TEST_F(CarFixture, TheDriveLayoutCountsAFrontBiasAboveOneThousandthOnly) {
    struct Row {
        float front, rear;
        int32_t layout;
        bool frontAssisted, rearAssisted;
    } rows[] = {
        {1.0f, 0.0f, CarChassis::DRIVE_FRONT, true, false},
        {0.0f, 1.0f, CarChassis::DRIVE_REAR, false, true},
        {0.5f, 0.5f, CarChassis::DRIVE_BOTH, true, true},
        {0.001f, 1.0f, CarChassis::DRIVE_REAR, false, true},
        {0.001f, 0.0f, CarChassis::DRIVE_NONE, false, false},
    };
    for (const Row& r : rows) {
        // The script has to ask for the assist: the checks below compare slip limiters with what
        // FindComponent returns, and a null there would equal a wheel without a limiter.
        VehicleMover* v = Car(0, "TRACTION-ASSIST FULL");
        v->m_Axles[0]->m_DriveBias = r.front;
        v->m_Axles[1]->m_DriveBias = r.rear;
        CarChassis* c = ChassisOf(v);
        c->Setup();
        EXPECT_EQ(c->m_DriveLayout, r.layout) << r.front << " / " << r.rear;
        const VehicleComponent* assist = c->FindComponent("TCRL");
        EXPECT_EQ(v->m_Axles[0]->m_Wheels[1]->m_SlipLimiter == assist, r.frontAssisted);
        EXPECT_EQ(v->m_Axles[1]->m_Wheels[0]->m_SlipLimiter == assist, r.rearAssisted);
        EXPECT_EQ(v->m_Axles[1]->m_Wheels[0]->m_Tyre->m_RaceChassis, c);
    }
}

// The physics type is one global setting, and Setup picks the assists by it and by the chassis.
// That is why the type changes before the racer's Setup: under type 3 even a plain car gets a
// stability assist, with other values than the police car's, and race brakes.
TEST_F(CarFixture, TheAssistsComeWithThePhysicsType) {
    VehicleMover* car = Car(0);
    CarChassis* c = ChassisOf(car);
    c->Setup();
    ASSERT_NE(c->m_YawControl, nullptr) << "the truck handling gives a car the yaw controller";
    EXPECT_FLOAT_EQ(c->m_YawControl->m_Gain, 1.0f);
    EXPECT_EQ(c->m_StabilityAssist, nullptr);
    VehicleMover* police = Car(4);
    CarChassis* p = ChassisOf(police);
    p->Setup();
    ASSERT_NE(p->m_StabilityAssist, nullptr) << "the race car adds its own under the truck handling";
    EXPECT_FLOAT_EQ(p->m_StabilityAssist->m_VThreshold, 18.0f);
    EXPECT_FLOAT_EQ(p->m_StabilityAssist->m_TorqueScale, 20000.0f);

    Chassis::ResetPhysicsType();
    Chassis::SetPhysicsType(3);
    VehicleMover* racer = Car(0, "BRAKES { MAX-FORCE 1000 }");
    CarChassis* r = ChassisOf(racer);
    r->Setup();
    ASSERT_NE(r->m_StabilityAssist, nullptr);
    ASSERT_NE(r->m_RaceBrakes, nullptr);
    EXPECT_FLOAT_EQ(r->m_StabilityAssist->m_BetaDotS, 1.15f);
    EXPECT_FLOAT_EQ(r->m_StabilityAssist->m_Gain, 1.0f);
    EXPECT_FLOAT_EQ(r->m_RaceBrakes->m_Gain, 0.8f);
    EXPECT_FLOAT_EQ(r->m_HandlingOffset.y, 0.6f);
    EXPECT_FLOAT_EQ(Brakes::Of(racer)->m_AbsStrength, 1.0f);
}

// The angle is the arctangent of sideways over forward speed at the rear axle. The wheel count is
// written ahead of each Update, so no case depends on what the last one left in it.
TEST_F(CarFixture, TheRearSlipAngleNeedsAWheelOnTheGroundInThePreviousStep) {
    VehicleMover* v = Car(0);
    CarChassis* c = ChassisOf(v);
    c->Setup();
    v->SetLinearVelocity(Vec3{1.0f, 0.0f, 10.0f});
    v->m_WheelsOnGround = 0;
    c->Update();
    EXPECT_FLOAT_EQ(c->m_RearSlipAngle, 0.0f);
    EXPECT_FLOAT_EQ(c->m_RearAxleOffset, -1.4f);
    v->m_WheelsOnGround = 2;
    c->Update();
    EXPECT_NEAR(c->m_RearSlipAngle, std::atan(0.1f), 1e-5f);
    // A yaw rate adds the rear axle's sideways speed: yawRate is minus the spin about up.
    v->SetAngularVelocity(Vec3{0.0f, -0.5f, 0.0f});
    v->m_WheelsOnGround = 2;
    c->Update();
    EXPECT_NEAR(c->m_YawRate, 0.5f, 1e-6f);
    // The rear axle sits 1.4 behind the centre, so a yaw rate of 0.5 adds 0.7 to the sideways
    // speed: atan(1.7 / 10) = 0.168.
    EXPECT_NEAR(c->m_RearSlipAngle, std::atan((1.0f + 1.4f * 0.5f) / 10.0f), 1e-5f);
}

// Each row takes one step of 1/60 s from a timer of 0.1. Growth adds half the step, giving
// 0.10833; a decay multiplies by 0.95, giving 0.095 once and 0.09025 twice. In the last three rows
// the timer drops to zero at once instead of decaying.
TEST_F(CarFixture, TheOversteerTimerRunsOnlyForARearDrivenPlayerCar) {
    struct Row {
        int32_t mode;
        float front, rear, throttle, steer;
        float expected;
    } rows[] = {
        {1, 0.0f, 1.0f, 1.0f, 1.0f, 0.1f + 0.5f / 60.0f}, // into the slide on full throttle: grows
        {1, 0.0f, 1.0f, 1.0f, -1.0f, 0.1f * 0.95f},       // against it: decays once
        {1, 0.0f, 1.0f, 0.5f, -1.0f, 0.1f * 0.95f * 0.95f}, // off the throttle, against: twice
        {4, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},                // the computer drives
        {1, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},                // front drive
        {1, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},                // four-wheel drive
    };
    for (const Row& r : rows) {
        VehicleMover* v = Car(0);
        v->m_Axles[0]->m_DriveBias = r.front;
        v->m_Axles[1]->m_DriveBias = r.rear;
        CarChassis* c = ChassisOf(v);
        c->Setup();
        v->m_ControlMode = r.mode;
        v->m_Throttle = r.throttle;
        v->m_Steer = r.steer;
        // Set by hand after Setup with no Update in between, which would measure the speed and the
        // slip anew from a resting car.
        c->m_GroundSpeed = 10.0f;
        c->m_RearSlipAngle = 0.2f;
        c->m_OversteerTimer = 0.1f;
        c->StepOversteerTimer(1.0f / 60.0f);
        EXPECT_NEAR(c->m_OversteerTimer, r.expected, 1e-6f) << "mode " << r.mode << " drive " << r.front << "/" << r.rear;
    }
}

// The first hit lies 10 ms back, so the upward speed of 20 is cut to 6.3 + 1.8 = 8.1 while the
// forward 50 passes untouched.
TEST_F(CarFixture, JustAfterAnImpactTheBounceIsLimited) {
    VehicleMover* v = Car(0);
    CarChassis* c = ChassisOf(v);
    c->Setup();
    g_GameTimeSeconds = 100.0f;
    v->m_LastHitTime = 99.99f;
    v->SetLinearVelocity(Vec3{0.0f, 20.0f, 50.0f});
    c->Update();
    EXPECT_NEAR(v->m_LinearVelocity.y, 6.3f + 3.6f * 0.5f, 1e-4f);
    EXPECT_NEAR(v->m_LinearVelocity.z, 50.0f, 1e-4f);
    v->m_LastHitTime = 99.9f; // 100 ms ago: no limit
    // Set again because the first Update has already cut the upward speed.
    v->SetLinearVelocity(Vec3{0.0f, 20.0f, 50.0f});
    c->Update();
    EXPECT_NEAR(v->m_LinearVelocity.y, 20.0f, 1e-4f);
}

// Only the rear axle carries the Pacejka model; the front one keeps the fixture's tyres and must
// add nothing, so two wheels are counted and not four.
TEST_F(CarFixture, TheBrakeCapacityCountsPacejkaTyresOnly) {
    VehicleMover* v = Read(kBody + "VEHICLE-MOVER { }", 0);
    auto* pacejka = new Pacejka96Model;
    pacejka->m_NominalLoad = 4000.0f;
    pacejka->m_Coefficients[Pacejka96Model::PDX1] = 1.0f;
    pacejka->m_Coefficients[Pacejka96Model::PDX2] = -0.1f;
    pacejka->m_Radius = 0.3f;
    models.emplace_back(pacejka);
    Axle* front = AddAxle(v, 1.4f, 2, 20.0f, 0.3f, 30000.0f);
    // Built by hand to carry its own tyre model. The fields are filled in before AddAxleWheels
    // makes the wheels, and the axle is entered both in m_Axles and as a part of the chassis.
    Axle* rear = new Axle;
    rear->m_WheelBaseOffset = -1.4f;
    rear->m_WheelCount = 2;
    rear->m_TrackWidth = 1.6f;
    rear->m_SpringStiffness = 30000.0f;
    rear->m_TyreModel = pacejka;
    v->m_Axles[v->m_AxleCount++] = rear;
    v->m_Chassis->AddComponent(rear);
    v->AddAxleWheels(rear);
    ASSERT_NE(front->m_Wheels[0]->m_Tyre, nullptr);
    v->m_ReferenceMass = 1000.0f;
    // W = 2.4525 x 1000; each Pacejka wheel ((W - 4000) / 4000 x -0.1 + 1) x W.
    const float w = 2452.5f;
    // The load factor is -0.386875 x -0.1 + 1 = 1.0386875, so a wheel gives about 2547.4 and the
    // axle 5094.8.
    const float each = ((w - 4000.0f) / 4000.0f * -0.1f + 1.0f) * w;
    CarChassis* c = ChassisOf(v);
    EXPECT_NEAR(c->GetBrakeCapacity(false), 2.0f * each, 0.5f);
    EXPECT_NEAR(c->GetBrakeCapacity(true), 2.0f * each, 0.5f) << "no race brakes: the plain capacity";
    c->m_RaceBrakes = new RaceCarBrakes;
    c->AddComponent(c->m_RaceBrakes);
    c->m_RaceBrakes->m_Gain = 0.8f;
    // The gain is added to one and is not the factor itself: 5094.8 x (1 + 0.8) = 9170.6.
    EXPECT_NEAR(c->GetBrakeCapacity(true), 2.0f * each * 1.8f, 1.0f);
}

TEST_F(CarFixture, TheBikeLeansIntoItsTurnAndLoadsBothTyres) {
    VehicleMover* bike = Read(kBody + "VEHICLE-MOVER { }", 1);
    AddAxle(bike, 0.7f, 1, 10.0f, 0.3f, 30000.0f);
    AddAxle(bike, -0.7f, 1, 10.0f, 0.3f, 30000.0f);
    auto* chassis = ObjectCast<BikeChassis>(bike->m_Chassis);
    ASSERT_NE(chassis, nullptr);
    chassis->Setup();
    // Setup takes the front wheel from the first axle and the rear wheel from the second; the
    // lines below use both pointers unchecked, hence the asserts.
    ASSERT_EQ(chassis->m_FrontWheel, bike->m_Axles[0]->m_Wheels[0]);
    ASSERT_EQ(chassis->m_RearWheel, bike->m_Axles[1]->m_Wheels[0]);
    chassis->m_FrontWheel->m_SteerAngle = 0.25f;
    bike->SetLinearVelocity(Vec3{0.0f, 0.0f, 10.0f});
    bike->m_WheelsOnGround = 2;
    chassis->Update();
    EXPECT_FLOAT_EQ(chassis->m_FrontWheel->m_Tyre->m_ForcedLoad, 20000.0f);
    EXPECT_FLOAT_EQ(chassis->m_RearWheel->m_Tyre->m_ForcedLoad, 20000.0f);
}

} // namespace car_chassis_test
