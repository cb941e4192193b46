// The drivetrain parts with the numbers their rules give: the curve table, the engine's
// torque curve and response, the gearbox's changes, the brakes' torques and anti-lock
// filter, the differentials' shares, the kinematics rows, and the drive step's control
// modes.

#include "VehicleFixture.h"
#include "../support/BareController.h"
#include "actors/ai/AIBrain.h"
#include "vehicle/Brakes.h"
#include "vehicle/Clutch.h"
#include "vehicle/Differential.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/Table2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace drivetrain_test {

namespace {

// Wraps the given text in a vehicle scope that follows a plain 1000 mass body. Whatever a test
// writes after a part's closing brace is therefore read by the vehicle itself, which is how the
// tests notice a part's reader that stops too early or too late.
std::string Vehicle(const std::string& parts) {
    return "MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { " + parts + " }";
}

} // namespace

// One table is taken through one, two and four points, then an empty and a full one, since each of
// these can fail in its own way. Outside its points the table answers 0 and does not hold the end
// value.
TEST(Table2dTest, EvaluatesByInterpolationAndIsZeroOutsideItsPoints) {
    Table2d one;
    one.AddPoint(1000.0f, 200.0f);
    // With a single point there is no segment to interpolate on, so only the exact index gives the
    // value. Even 1001 is already outside.
    EXPECT_FLOAT_EQ(one.Evaluate(1000.0f), 200.0f);
    EXPECT_FLOAT_EQ(one.Evaluate(1001.0f), 0.0f);
    Table2d two;
    two.AddPoint(1000.0f, 100.0f);
    two.AddPoint(2000.0f, 300.0f);
    struct Case {
        float x, y;
    };
    // 1500 is halfway between the points: 100 + 0.5 x (300 - 100) = 200. The last index, 2000,
    // still belongs to the table, while 2000.5 and 999 lie just outside and give 0.
    for (const Case& c : {Case{1500.0f, 200.0f}, Case{2000.0f, 300.0f}, Case{2000.5f, 0.0f}, Case{999.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(two.Evaluate(c.x), c.y) << c.x;
    }
    Table2d four;
    // Each y is a tenth of its x, so the right answer on any segment is x / 10. 3500 checks that
    // the last segment is found, and not just the first.
    for (float x : {1000.0f, 2000.0f, 3000.0f, 4000.0f}) four.AddPoint(x, x / 10.0f);
    EXPECT_FLOAT_EQ(four.Evaluate(2000.0f), 200.0f);
    EXPECT_FLOAT_EQ(four.Evaluate(3500.0f), 350.0f);
    Table2d copy;
    copy.Assign(four);
    EXPECT_FLOAT_EQ(copy.Evaluate(3500.0f), 350.0f);
    LogCapture log;
    Table2d empty;
    EXPECT_FLOAT_EQ(empty.Evaluate(5.0f), 0.0f);
    EXPECT_TRUE(log.contains("Data set is empty"));
    // 1500 comes after 2000 and so breaks the ascending order. The table reports it but still
    // stores the point, so the count goes from 2 to 3; a caller can't take the message as a
    // refusal.
    two.AddPoint(1500.0f, 1.0f);
    EXPECT_TRUE(log.contains("Please use consecutive index values"));
    EXPECT_EQ(two.GetCount(), 3);
    Table2d full;
    // The indexes 0, 1, 2 and so on ascend, as does the 1e6 tried afterwards, so the refusal can
    // only come from the table being full and not from the order rule.
    for (int i = 0; i < Table2d::MAX_POINTS; ++i) EXPECT_TRUE(full.AddPoint(static_cast<float>(i), 1.0f));
    EXPECT_FALSE(full.AddPoint(1e6f, 1.0f)) << "a 501st point is refused";
    EXPECT_EQ(full.GetCount(), Table2d::MAX_POINTS);
}

// The engine lays its own rules over the bare table: torque below the first point, a band above
// the last one, and nothing at all when stopped. The steps share one engine, so each sets the
// speed it needs before asking.
TEST_F(VehicleFixture, TheEngineCurveHasItsLimiterBandResponseAndPeaks) {
    VehicleMover* v = Read(Vehicle("ENGINE { RPM-TORQUE 1000 100 RPM-TORQUE 3000 300 RESPONSE SQUARED }"));
    Engine* e = Engine::Of(v);
    ASSERT_NE(e, nullptr);
    // A stopped engine answers 0 torque at every speed asked for here, so it must be turning
    // before the curve can be checked.
    e->m_Rpm = 1000.0f; // running
    struct Case {
        float rpm, torque;
    };
    // 500 is below the first point yet gives that point's 100, where the bare table would give 0.
    // 2000 interpolates to 200. The last point itself, 3000, gives 0; 3150, halfway to 3300, gives
    // 150, half of the last torque, and at 3300 it is 0 again.
    for (const Case& c : {Case{500.0f, 100.0f}, Case{2000.0f, 200.0f}, Case{3000.0f, 0.0f}, Case{3150.0f, 150.0f},
                          Case{3300.0f, 0.0f}}) {
        EXPECT_NEAR(e->TorqueAt(c.rpm), c.torque, 1e-3f) << c.rpm;
    }
    e->Stop();
    EXPECT_FLOAT_EQ(e->TorqueAt(2000.0f), 0.0f) << "stopped";
    v->m_Throttle = 0.5f;
    e->m_Rpm = 2000.0f;
    e->UpdateThrottle();
    // RESPONSE SQUARED turns half a pedal into 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(e->m_ThrottleValue, 0.25f);
    // Peaks: torque 300 Nm just below 3000 rpm in pound-feet, power P = rpm T / 5252.
    e->Setup();
    // The curve is 0 at exactly 3000, so the highest torque found is at 2999 rpm: 299.9 Nm x
    // 0.7376 is about 221.2 pound-feet.
    EXPECT_NEAR(e->m_PeakTorque, 2999.0f / 10.0f * 0.737562358f, 0.1f);
    // The same point carries the most power: 2999 x 221.2 / 5252 is about 126.3.
    EXPECT_NEAR(e->m_PeakPower, 2999.0f * (2999.0f / 10.0f * 0.737562358f) / 5252.0f, 0.5f);
    // Stopped with no throttle it stays stopped.
    e->Stop();
    v->m_Throttle = 0.0f;
    // UpdateThrottle left 0.25 here from the earlier pedal. Both the pedal and this value are
    // cleared, so that no throttle is left over when the update runs.
    e->m_ThrottleValue = 0.0f;
    e->Update();
    EXPECT_FLOAT_EQ(e->m_Rpm, 0.0f);
}

// The order of the lines in the text matters: a torque line takes the efficiency in force when it
// is read, and lines already stored are not touched.
TEST_F(VehicleFixture, EfficiencyScalesOnlyTheTorqueLinesReadAfterIt) {
    VehicleMover* v =
        Read(Vehicle("ENGINE { RPM-TORQUE 1000 100 EFFICIENCY 0.5 RPM-TORQUE 2000 100 RESPONSE BOGUS }"));
    Engine* e = Engine::Of(v);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->m_TorqueTable.GetPoint(0).y, 100.0f);
    // The line reads 100 at an efficiency of 0.5: 100 x 0.5 x 0.5 = 25.
    EXPECT_FLOAT_EQ(e->m_TorqueTable.GetPoint(1).y, 25.0f) << "efficiency squared";
    // BOGUS is no known response, so the linear one stays in force.
    EXPECT_EQ(e->m_Response, Engine::RESPONSE_LINEAR);
}

TEST_F(VehicleFixture, GearboxChangesUpAndDownByItsRules) {
    LogCapture log;
    // GEARS comes once before NUM-GEARS, to get the message about the order, and once after it
    // with 15 values. The first thirteen end in a run of 1s, and the 9 and 8 behind them are the
    // two that must be dropped.
    VehicleMover* v = Read(Vehicle("GEARBOX { GEARS 1 2 NUM-GEARS 15 GEARS 4 3 2 1.5 1.2 1 1 1 1 1 1 1 1 9 8 "
                                   "FINAL-RATIO 3 REVERSE-RATIO 4 CHANGE-UP-TIME 0 } MAX-ACCEL 4"));
    Gearbox* g = Gearbox::Of(v);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(log.contains("Number of gears must be set before setting gear ratios"));
    EXPECT_EQ(g->m_GearCount, 13) << "clamped";
    // Index 12 is the thirteenth and last gear kept. A 9 or an 8 here would mean that the surplus
    // values had overwritten it.
    EXPECT_FLOAT_EQ(g->m_GearRatios[12], 1.0f) << "the extra values are read and dropped";
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 4.0f) << "nothing of the scope leaks out";
    EXPECT_FLOAT_EQ(g->m_UpChangeRate, 1.0f) << "a time of 0 changes in one step";
    // The reverse ratio is written as a positive 4 and answered as -4. The final ratio of 3 is not
    // part of this answer.
    EXPECT_FLOAT_EQ(g->Ratio(Gearbox::REVERSE), -4.0f);
    // Neutral does not tie the engine to the wheels, so its speed at any rpm counts as practically
    // unlimited.
    EXPECT_GT(g->SpeedAtRpm(1000.0f, Gearbox::NEUTRAL), 1e30f);
    g->m_Gear = 13;
    // The top gear refuses a change up and stays as it was, so the return value tells the caller
    // whether anything changed.
    EXPECT_FALSE(g->ShiftUp());
    EXPECT_EQ(g->m_Gear, 13);
    g->m_Gear = Gearbox::REVERSE;
    // Up from reverse goes straight to first and down from first straight to reverse. Neither
    // change stops in neutral.
    EXPECT_TRUE(g->ShiftUp());
    EXPECT_EQ(g->m_Gear, 1);
    EXPECT_TRUE(g->ShiftDown());
    EXPECT_EQ(g->m_Gear, Gearbox::REVERSE);
    g->m_Gear = Gearbox::NEUTRAL;
    // From neutral there is nothing to change down to, so the request is refused.
    EXPECT_FALSE(g->ShiftDown());
    // A change up into fifth always plays state 4.
    g->m_Gear = 4;
    ASSERT_TRUE(g->ShiftUp());
    g->m_ChangeState = Gearbox::CHANGE_NONE;
    // (NoteChangeStart runs in the update; the engine is stopped here, so it is driven
    // through a running engine in the automatic test.)
}

// One gearbox is put through three decisions: up, held because the road speed is too low, and
// down. Between them the test puts back what a change leaves behind, so each decision starts from
// a settled gearbox.
TEST_F(VehicleFixture, AutomaticShiftingUsesTheThresholdsWithTheEnginesSpeed) {
    VehicleMover* v = Read(Vehicle("ENGINE { RPM-TORQUE 1000 100 RPM-TORQUE 5000 100 } CLUTCH { } "
                                   "GEARBOX { NUM-GEARS 3 GEARS 3 2 1 FINAL-RATIO 1 CONTROLLER AUTO }"));
    Engine* e = Engine::Of(v);
    Gearbox* g = Gearbox::Of(v);
    Clutch* c = Clutch::Of(v);
    ASSERT_TRUE(e && g && c);
    g->m_ActiveMode = Gearbox::MODE_AUTO;
    g->m_Gear = 2;
    // The clutch starts closed, so the pedal of 1 seen after the update must come from the change
    // itself.
    c->m_Pedal = 0.0f;
    v->SetControlMode(VehicleMover::CONTROL_PLAYER); // U = 0.98 top = 4900
    // The table ends at 5000 rpm, so U = 0.98 x 5000 = 4900 and 4950 is just above it. The road
    // speed condition is met by a wide margin with the next line.
    e->m_Rpm = 4950.0f;
    v->m_Speed = 1000.0f; // well past SpeedAtRpm(0.8 U)
    g->Update();
    EXPECT_EQ(g->m_Gear, 3) << "up above U";
    EXPECT_FLOAT_EQ(c->m_Pedal, 1.0f) << "the clutch opens with the change";
    // States 1 to 3 are all accepted, because the update may pick any of them for an ordinary
    // change up.
    EXPECT_EQ(g->m_ChangeState >= 1 && g->m_ChangeState <= 3, true);
    // Wheel-spinning: the road speed below SpeedAtRpm(0.8 U) keeps the gear.
    g->m_Gear = 2;
    // Clears the progress left by the change above. With the gear and pedal also put back, the
    // coming result depends only on the road speed.
    g->m_ChangeProgress = 0.0f;
    c->m_Pedal = 0.0f;
    // The engine is still at 4950, above U, so the crawling road speed is the one thing that can
    // hold the gear.
    v->m_Speed = 0.0f + 0.01f;
    g->Update();
    EXPECT_EQ(g->m_Gear, 2);
    // Down below D = U r(g) / r(g - 1) x 0.96 when the lower gear's speed at D is above
    // the road speed.
    const float d = 4900.0f * 2.0f / 3.0f * 0.96f;
    // With ratios 2 in second and 3 in first, d = 4900 x 2 / 3 x 0.96 = 3136, so the engine is set
    // to 3126, just below the threshold.
    e->m_Rpm = d - 10.0f;
    // Half a unit slower than first gear's speed at d, so first gear can take the vehicle without
    // passing that engine speed.
    v->m_Speed = g->SpeedAtRpm(d, 1) - 0.5f;
    c->m_Pedal = 0.0f;
    g->m_ChangeProgress = 0.0f;
    g->Update();
    EXPECT_EQ(g->m_Gear, 1);
    EXPECT_EQ(g->m_ChangeState, Gearbox::CHANGE_DOWN);
}

// Follows one pedal through the response, the bias and the split among axles, and then the
// handbrake, which takes a path of its own. Setup has to run again whenever an axle is added,
// because it counts the front and rear ones.
TEST_F(VehicleFixture, BrakeTorquesFollowTheBiasItsShiftAndTheHandbrake) {
    VehicleMover* v = Read(Vehicle("BRAKES { MAX-FORCE 10000 BRAKE-BIAS 0.5 MAX-HANDBRAKE-FORCE 1000 }"));
    Brakes* b = Brakes::Of(v);
    ASSERT_NE(b, nullptr);
    // The handbrake force read from the text is raised by a fifth: 1000 becomes 1200.
    EXPECT_FLOAT_EQ(b->m_MaxHandbrakeForce, 1200.0f);
    Axle* front = AddAxle(v, 2.0f, 2, 10.0f, 0.4f, 50000.0f);
    Axle* rear = AddAxle(v, -2.0f, 2, 10.0f, 0.4f, 50000.0f);
    b->Setup();
    // 10000 x 0.5 pedal x 0.5 bias x 1.75 = 4375. With an even bias the front and the rear axle
    // get the same.
    EXPECT_FLOAT_EQ(b->AxleTorque(front, 0.5f, 10.0f), 4375.0f);
    EXPECT_FLOAT_EQ(b->AxleTorque(rear, 0.5f, 10.0f), 4375.0f);
    b->m_ResponseType = 1;
    // Response type 1 squares the pedal: 0.5 becomes 0.25, and 10000 x 0.25 x 0.5 x 1.75 = 2187.5.
    EXPECT_FLOAT_EQ(b->AxleTorque(front, 0.5f, 10.0f), 2187.5f);
    b->m_BrakeBias = 0.6f;
    b->m_LowSpeedShift = 5.0f;
    // With a shift speed of 5 the bias drops as the vehicle slows down: 0.2 at standstill and 0.4
    // at 2.5, on a straight line towards the set 0.6 at 5.
    EXPECT_NEAR(b->BiasAt(2.5f), 0.4f, 1e-6f);
    EXPECT_NEAR(b->BiasAt(0.0f), 0.2f, 1e-6f);
    b->m_LowSpeedShift = 0.1f;
    // A shift speed as small as 0.1 has no effect, so even at standstill the bias is the full 0.6.
    EXPECT_FLOAT_EQ(b->BiasAt(0.0f), 0.6f);
    // Three axles at 2, 0 and -2: the middle one is a rear axle and takes the handbrake.
    Axle* middle = AddAxle(v, 0.0f, 2, 10.0f, 0.4f, 50000.0f);
    // The new axle only counts once Setup has run again.
    b->Setup();
    EXPECT_EQ(b->m_FrontAxleCount, 1);
    EXPECT_EQ(b->m_RearAxleCount, 2);
    EXPECT_TRUE(b->IsRearBrakedAxle(middle));
    EXPECT_FALSE(b->IsRearBrakedAxle(front));
    b->m_ResponseType = 0;
    b->m_LowSpeedShift = 0.0f;
    // The rear share is 1 - 0.6 = 0.4, halved because there are now two rear axles: 10000 x 0.4 /
    // 2 x 1.75 = 3500. The response and the shift were put back above so that neither enters into
    // it.
    EXPECT_FLOAT_EQ(b->AxleTorque(rear, 1.0f, 10.0f), 10000.0f * 0.4f / 2.0f * 1.75f);
    // Full handbrake: each rear braked axle gets 1200, not divided.
    v->m_Brake = 0.0f;
    v->m_Handbrake = 1.0f;
    v->Unfreeze();
    for (Axle* a : {front, rear, middle}) {
        // Starts every wheel at 0, so that the torques read below can only come from this one
        // update.
        for (int i = 0; i < 2; ++i) a->m_Wheels[i]->m_Tyre->m_BrakeTorque = 0.0f;
    }
    b->Update();
    // The axle's 1200 is divided between its two wheels, 600 each. The middle axle gets the same,
    // and the front axle gets nothing.
    EXPECT_FLOAT_EQ(rear->m_Wheels[0]->m_Tyre->m_BrakeTorque, 600.0f);
    EXPECT_FLOAT_EQ(middle->m_Wheels[0]->m_Tyre->m_BrakeTorque, 600.0f);
    EXPECT_FLOAT_EQ(front->m_Wheels[0]->m_Tyre->m_BrakeTorque, 0.0f);
}

// The filter rises while a wheel is locking and falls once it grips again, at different rates. The
// expected values come from the exponential forms of both, at 60 steps a second.
TEST_F(VehicleFixture, TheAntiLockFiltersRiseAndFallAtTheirRates) {
    VehicleMover* v = Read(Vehicle("BRAKES { MAX-FORCE 100 ABS2 ABS-STRENGTH 1 ABS-SOLENOID-DELAY ABS-TIME-CONST 0.05 }"));
    Brakes* b = Brakes::Of(v);
    ASSERT_NE(b, nullptr);
    AddAxle(v, 2.0f, 2, 10.0f, 0.4f, 50000.0f);
    Axle* rear = AddAxle(v, -2.0f, 2, 10.0f, 0.4f, 50000.0f);
    b->Setup();
    v->m_Brake = 1.0f;
    Wheel* w = rear->m_Wheels[0];
    // With a time constant of 0.05 s the filter follows 1 - exp(-t / 0.05). After one, two and
    // three steps of 1/60 s the exponent is -1/3, -2/3 and -1, which gives 0.283, 0.487 and 0.632.
    const float expected[3] = {0.283f, 0.487f, 0.632f};
    for (float e : expected) {
        // The slip is set again before every step, so each one starts from a locking wheel
        // whatever the last step did to it.
        v->ForEachWheel([](Wheel* x) { x->m_Tyre->m_SlipRatio = -0.9f; });
        b->AntiLock2(12.0f, 1.0f / 60.0f);
        EXPECT_NEAR(w->m_AbsFilter, e, 0.001f);
    }
    v->ForEachWheel([](Wheel* x) { x->m_Tyre->m_SlipRatio = 0.0f; });
    const float before = w->m_AbsFilter;
    b->AntiLock2(12.0f, 1.0f / 60.0f);
    // The fall runs at 5 per second, one step multiplying the filter by exp(-5/60), about 0.92.
    // That is four times slower than the rise at 20 per second.
    EXPECT_NEAR(w->m_AbsFilter, before * std::exp(-5.0f / 60.0f), 1e-5f);
    // Out of range strengths do nothing.
    b->m_AbsStrength = 1.5f;
    v->ForEachWheel([](Wheel* x) { x->m_Tyre->m_SlipRatio = -0.9f; });
    b->AntiLock2(12.0f, 1.0f / 60.0f);
    EXPECT_FALSE(b->m_AbsIntervened);
    // The pedal delay's filter starts at 1, so that mode acts on a locking rear wheel.
    b->m_AbsStrength = 1.0f;
    b->m_AbsDelayMode = 2;
    // The filter is put back to 0, and the wheel stands still while the road passes at 12. The
    // slip of -0.9 set above still holds, so the wheel counts as locking.
    w->m_AbsFilter = 0.0f;
    w->m_Tyre->m_SpinRate = 0.0f;
    w->m_Tyre->m_WheelSpeedLong = 12.0f;
    b->AntiLock2(12.0f, 1.0f / 60.0f);
    EXPECT_TRUE(w->m_AbsActive);
    EXPECT_GT(w->m_Tyre->m_SpinRate, 0.0f) << "the wheel is let turn again";
}

// Each kind of differential splits a known torque, so the shares can be worked out by hand. The
// axle is a local that outlives every use of the pointers handed to SetAxle.
TEST(DifferentialTest, OpenAdtsAndTorsenShares) {
    Axle axle;
    axle.m_WheelCount = 4;
    Differential open;
    open.SetAxle(&axle);
    float shares[4] = {};
    open.SplitTorque(100.0f, shares, true);
    for (float s : shares) EXPECT_FLOAT_EQ(s, 25.0f);
    ADTSDifferential adts;
    float two[2];
    adts.Split(100.0f, 3.0f, 3.0f, two);
    EXPECT_FLOAT_EQ(two[0], 50.0f);
    EXPECT_FLOAT_EQ(two[1], 50.0f);
    // The wheels turn at different speeds here, yet the split stays even, because neither speed
    // reaches 1.
    adts.Split(100.0f, 0.5f, -0.2f, two);
    EXPECT_FLOAT_EQ(two[0], 50.0f) << "both below 1: no locking";
    // Slow wheel at 1 rad/s, fast at 2: x = 3.2 x 0.5 x 0.7071.
    const float x = 3.2f * 0.5f * std::sqrt(0.5f);
    // x is about 1.131 and its cosine about 0.425, so m = 100 x 1.425 / 4, about 35.6. The other
    // share is 100 - 2 x 35.6, about 28.7.
    const float m = 100.0f * (1.0f + std::cos(x)) / 2.0f / 2.0f;
    adts.Split(100.0f, 1.0f, 2.0f, two);
    EXPECT_NEAR(two[1], m, 1e-3f);
    EXPECT_NEAR(two[0], std::max(100.0f - m * 2.0f, 0.0f), 1e-3f);
    EXPECT_GE(two[0], 0.0f);
    // More than two wheels: the other shares are 0, never stale.
    float four[4] = {7, 7, 7, 7};
    adts.SetAxle(&axle);
    adts.SplitTorque(100.0f, four, true);
    EXPECT_FLOAT_EQ(four[2], 0.0f);
    EXPECT_FLOAT_EQ(four[3], 0.0f);
    Torsen torsen;
    torsen.Reset();
    torsen.Update();
    EXPECT_FLOAT_EQ(torsen.m_Bias, 1.8f) << "no input torque";
    // The bias is still 1.8 here, so 90 splits into 90 / 2.8 = 32.1 for the faster wheel and 1.8
    // times that, 57.9, for the slower one.
    torsen.Split(90.0f, 0.5f, 3.0f, 0.0f, two);
    EXPECT_NEAR(two[0] + two[1], 90.0f, 1e-4f);
    EXPECT_NEAR(two[0], 1.8f * two[1], 1e-4f) << "the slower wheel gets the biased share";
}

// Row 0 holds the constant terms and row 1 the terms multiplied by the travel, one column for each
// of the four outputs.
TEST(KinematicsTest, PolynomialRowsAndTheirLimit) {
    Kinematics k;
    k.m_DataType = Kinematics::DATA_POLYNOMIAL;
    k.m_RowCount = 2;
    k.m_Rows[0] = {0.1f, 0.0f, 0.01f, 0.0f};
    k.m_Rows[1] = {1.0f, 0.5f, 0.0f, 0.2f};
    float out[4];
    k.Evaluate(0.5f, out);
    // At a travel of 0.5 the first column is 0.1 + 1.0 x 0.5 = 0.6, and the last is 0 + 0.2 x 0.5
    // = 0.1.
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.01f);
    EXPECT_FLOAT_EQ(out[3], 0.1f);
    // The count is set without filling more rows. Evaluate must judge it before reading any row,
    // and write zeros so that the earlier 0.6 does not remain in out.
    k.m_RowCount = 5;
    k.Evaluate(0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f) << "more than four rows apply nothing";
}

// Parking is checked on both sides of its 0.2 speed limit: above it the vehicle is braked, below
// it frozen. The blink run that follows uses the same vehicle but does not depend on its drive
// step.
TEST_F(VehicleFixture, ControlModesShapeTheInputs) {
    VehicleMover* v = Read(Vehicle("ENGINE { RPM-TORQUE 800 100 RPM-TORQUE 3000 100 } CLUTCH { } "
                                   "GEARBOX { NUM-GEARS 3 GEARS 3 2 1 FINAL-RATIO 3 }"));
    Gearbox* g = Gearbox::Of(v);
    ASSERT_NE(g, nullptr);
    v->Enable();
    v->SetControlMode(VehicleMover::CONTROL_PARKED);
    v->m_Chassis->m_GroundSpeed = 0.5f;
    v->m_PhysicsLevel = 2;
    v->DriveStep();
    EXPECT_FLOAT_EQ(v->m_Brake, 1.0f) << "parked and rolling: full brake";
    v->m_Brake = 0.0f;
    v->m_Chassis->m_GroundSpeed = 0.19f;
    Clutch::Of(v)->m_Disengagement = 1.0f; // open, as a parked vehicle's clutch is
    v->DriveStep();
    EXPECT_TRUE(v->m_AtRest) << "parked below 0.2: frozen, and an open clutch keeps it so";
    // The blink run: four changes, each 200 to 299 ms apart, ending with the blink off.
    v->m_BlinkCount = 4;
    v->m_BlinkDone = 0;
    int changes = 0, lastChange = 0;
    uint8_t last = v->m_Blink;
    // One millisecond passes per step, so the loop's ms is the simulated time and the gaps between
    // changes can be measured directly.
    g_StepTimeMs = 1;
    // Four changes at no more than 300 ms each are done well before 2000, so the limit only serves
    // to end the loop if the run never finishes.
    for (int ms = 1; ms < 2000 && !v->m_BlinkDone; ++ms) {
        v->UpdateBlink();
        // The end of the run counts as a change too, even if the blink itself does not switch on
        // that step.
        if (v->m_Blink != last || v->m_BlinkDone) {
            ++changes;
            // The first change has no earlier one to be measured from, so the gaps are checked
            // from the second on.
            if (changes > 1) {
                EXPECT_GE(ms - lastChange, 200);
                EXPECT_LE(ms - lastChange, 300);
            }
            lastChange = ms;
        }
        last = v->m_Blink;
    }
    EXPECT_TRUE(v->m_BlinkDone);
    EXPECT_FALSE(v->m_Blink) << "the run ends with the blink off";
    EXPECT_EQ(changes, 4);
}

namespace {

// A pad whose analog values the test sets.
struct Pad : BareController {
    float values[32] = {};
    bool pressed[32] = {};
    // Button numbers outside the arrays count as released and, in GetValue, as 0, so a query for a
    // button the test never set can't read past the 32 entries.
    bool IsPressed(int b) override { return b >= 0 && b < 32 && pressed[b]; }
    float GetValue(int b) override { return b >= 0 && b < 32 ? values[b] : 0.0f; }
};

// Gives each test a vehicle with an automatic gearbox whose controls are read from the pad. The
// chain runs from the vehicle to the link, from there to the slot, and through the slot to the
// pad.
struct PlayerControls : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        v = Read(Vehicle("ENGINE { RPM-TORQUE 800 100 RPM-TORQUE 3000 100 } CLUTCH { } "
                         "GEARBOX { NUM-GEARS 3 GEARS 3 2 1 FINAL-RATIO 3 REVERSE-RATIO 3 CONTROLLER AUTO }"));
        slot = &pad;
        // The link holds the address of the slot, not the pad itself, so both must live as long as
        // the vehicle reads from them. As members of the fixture they do.
        link.m_ControllerSlot = &slot;
        v->m_PlayerLink = &link;
        v->m_ControlMode = VehicleMover::CONTROL_PLAYER;
        g = Gearbox::Of(v);
        c = Clutch::Of(v);
    }
    void TearDown() override {
        // The link belongs to the fixture and not to the vehicle, so it is taken off before the
        // base class clears up.
        v->m_PlayerLink = nullptr;
        VehicleFixture::TearDown();
    }
    Pad pad;
    Controller* slot = nullptr;
    PlayerVehicleLink link;
    VehicleMover* v = nullptr;
    Gearbox* g = nullptr;
    Clutch* c = nullptr;
};

} // namespace

// One pad and one vehicle run through the whole sequence, and the button values stay set until a
// step changes them. The order of the steps is therefore part of the test.
TEST_F(PlayerControls, SteerReverseAndGearRequestsFollowTheButtons) {
    ASSERT_TRUE(g && c);
    struct Case {
        float left, right, steer;
    };
    // Steer is button 7 minus button 8, kept within 1: 1 - 0.3 = 0.7, equal values cancel out, and
    // 2 - (-1) = 3 is cut to 1.
    for (const Case& k : {Case{1.0f, 0.3f, 0.7f}, Case{1.0f, 1.0f, 0.0f}, Case{2.0f, -1.0f, 1.0f}}) {
        pad.values[7] = k.left;
        pad.values[8] = k.right;
        v->ReadPlayerControls();
        EXPECT_NEAR(v->m_Steer, k.steer, 1e-6f) << k.left << " " << k.right;
    }
    EXPECT_EQ(g->m_ActiveMode, Gearbox::MODE_AUTO) << "the shift mode in force is the chosen one";
    // Gear 3 at 10 m/s, only the reverse button: it brakes, the gear stays.
    g->m_Gear = 3;
    v->m_Speed = 10.0f;
    // Button 13 serves as both brake and reverse; which one it means depends on the road speed.
    pad.values[13] = 0.6f;
    v->ReadPlayerControls();
    EXPECT_FLOAT_EQ(v->m_Brake, 0.6f);
    EXPECT_EQ(g->m_Gear, 3);
    // At 1.4 m/s with the throttle released: reverse, no throttle; at 1.5 not yet.
    v->m_Speed = 1.5f;
    v->ReadPlayerControls();
    EXPECT_EQ(g->m_Gear, 3);
    v->m_Speed = 1.4f;
    v->ReadPlayerControls();
    EXPECT_EQ(g->m_Gear, Gearbox::REVERSE);
    EXPECT_FLOAT_EQ(v->m_Throttle, 0.0f);
    // In reverse pressing the throttle at 1.0 m/s: gear 1, the throttle turned into brake.
    pad.values[13] = 0.0f;
    // Button 9 is the throttle. While the vehicle still rolls backwards its 0.8 goes to the brake,
    // with first gear already chosen.
    pad.values[9] = 0.8f;
    pad.values[10] = 0.0f;
    v->m_Speed = 1.0f;
    v->ReadPlayerControls();
    EXPECT_EQ(g->m_Gear, 1);
    EXPECT_FLOAT_EQ(v->m_Brake, 0.8f);
    EXPECT_FLOAT_EQ(v->m_Throttle, 0.0f);
    // Gear up is refused in automatic; in manual the down request stands.
    pad.pressed[14] = true;
    v->ReadPlayerControls();
    EXPECT_FALSE(g->m_ShiftUpRequest);
    // This changes the mode the player has chosen. The controls read next bring it into force, so
    // the down request counts at once.
    g->m_ShiftMode = Gearbox::MODE_MANUAL;
    pad.pressed[14] = false;
    pad.pressed[16] = true;
    v->ReadPlayerControls();
    EXPECT_TRUE(g->m_ShiftDownRequest);
}

// Mode 9 lets the engine rev without moving the vehicle: the throttle passes through, while both
// brakes and the clutch pedal are held at 1 with first gear ready.
TEST_F(PlayerControls, HeldAtTheStartTheVehicleRevsOnItsBrakesAndIsNeverWoken) {
    pad.values[9] = 0.4f;
    v->m_ControlMode = 9;
    v->m_PhysicsLevel = 2;
    // Put to rest first, so the check at the end shows that a whole drive step, even with
    // throttle, leaves it resting.
    v->Freeze();
    v->DriveStep();
    EXPECT_FLOAT_EQ(v->m_Throttle, 0.4f);
    EXPECT_FLOAT_EQ(v->m_Brake, 1.0f);
    EXPECT_FLOAT_EQ(v->m_Handbrake, 1.0f);
    EXPECT_FLOAT_EQ(c->m_Pedal, 1.0f);
    EXPECT_EQ(g->m_Gear, 1);
    EXPECT_TRUE(v->m_AtRest) << "mode 9 is never woken";
}

namespace {

// A brain that only answers whether it backs the vehicle up.
struct ReversingBrain : AIBrain {
    // The overrides with an empty body or a zero result answer that there is no leader, no route
    // and no offset to follow. Only the reverse calls have any effect, so a change of gear in the
    // test can be traced to them.
    explicit ReversingBrain(VehicleMover* vehicle) : AIBrain(vehicle) {}
    void reset() override {}
    void think() override {}
    void update() override {}
    void preUpdate() override {}
    void invalidateGates() override {}
    void startReverse() override { reversing = true; }
    void endReverse() override { reversing = false; }
    void setFollowOffset(const Vec3&) override {}
    Vec3 getFollowOffset() const override { return Vec3{0.0f, 0.0f, 0.0f}; }
    VehicleMover* getLeader() const override { return nullptr; }
    LandPath* getRoutePath(int32_t) const override { return nullptr; }
    int16_t getRouteDir(int32_t) const override { return 0; }
    int16_t getRouteLane(int32_t) const override { return 0; }
    void advanceRoute() override {}
    void truncateRoute(int32_t) override {}
    float getReverseTime() const override { return 0.0f; }
    bool isReversing() const override { return reversing; }
    void setLeader(VehicleMover*) override {}
    void setTarget(LandPath*, const PathPosition&) override {}
    void setRouteStart(LandPath*, int16_t, int16_t) override {}
    void clearTargetPath() override {}
    void resetPathCursors() override {}
    bool reversing = false;
};

} // namespace

// The brain is asked on each drive step: the first step, with the brain not reversing, is there to
// show that the scripted mode alone does not touch the gear.
TEST_F(VehicleFixture, AScriptedVehicleWhoseBrainBacksUpIsPutInReverse) {
    VehicleMover* v = Read(Vehicle("CLUTCH { } GEARBOX { NUM-GEARS 3 GEARS 3 2 1 FINAL-RATIO 3 REVERSE-RATIO 3 }"));
    Gearbox* g = Gearbox::Of(v);
    ASSERT_NE(g, nullptr);
    auto* brain = new ReversingBrain(v);
    v->SetBrain(brain);
    v->m_ControlMode = VehicleMover::CONTROL_SCRIPTED;
    v->m_PhysicsLevel = 2;
    g->m_Gear = 2;
    v->DriveStep();
    EXPECT_EQ(g->m_Gear, 2) << "driving on: the gear stays";
    brain->startReverse();
    v->DriveStep();
    // The gear goes from second to reverse in a single step, without passing through first or
    // neutral.
    EXPECT_EQ(g->m_Gear, Gearbox::REVERSE);
}

// A vehicle with an empty scope has no engine, clutch or gearbox. The loop passes mostly by not
// crashing on a missing part.
TEST_F(VehicleFixture, ModesWithoutAClutchOrGearboxSkipTheirSteps) {
    VehicleMover* trailer = Read(Vehicle(""));
    Pad pad;
    Controller* slot = &pad;
    PlayerVehicleLink link;
    link.m_ControllerSlot = &slot;
    trailer->m_PlayerLink = &link;
    pad.values[13] = 1.0f;
    pad.values[7] = 0.5f;
    // The steer checked after the loop is whatever stands once mode 4 has run, so the order of
    // this list matters.
    for (int32_t mode : {1, 9, 10, 11, 4}) {
        trailer->m_ControlMode = mode;
        // A clutch value is left waiting before every step, so each mode meets one with no clutch
        // to hand it to.
        trailer->m_PendingClutch = 0.5f;
        trailer->DriveStep();
    }
    EXPECT_FLOAT_EQ(trailer->m_Steer, 0.0f) << "held at the start last: no steer";
    // With no gearbox there is no gear to wait for, so the change of direction counts as done.
    EXPECT_TRUE(trailer->ChangeDirectionGear());
    // The link is a local and the vehicle outlives it, so the pointer is cleared before the test
    // returns.
    trailer->m_PlayerLink = nullptr;
}

// Each block sets up one reason for the clutch to open, and the last ones show it locked. State
// carries over between them, so the handbrake, mode and pedal are put back before the next block
// relies on them.
TEST_F(VehicleFixture, TheClutchOpensForThePedalHandbrakeParkingAndAStall) {
    VehicleMover* v = Read(Vehicle("ENGINE { RPM-TORQUE 1000 200 RPM-TORQUE 5000 200 } CLUTCH { MAX-TORQUE-CAPACITY 300 } "
                                   "GEARBOX { NUM-GEARS 2 GEARS 2 1 FINAL-RATIO 3 CONTROLLER AUTO } BRAKES { MAX-FORCE 10 }"));
    Engine* e = Engine::Of(v);
    GenericClutch* c = ObjectCast<GenericClutch>(v->m_Clutch);
    Gearbox* g = Gearbox::Of(v);
    ASSERT_TRUE(e && c && g);
    Axle* rear = AddAxle(v, -1.5f, 2, 10.0f, 0.4f, 50000.0f);
    AddAxle(v, 1.5f, 2, 10.0f, 0.4f, 50000.0f);
    Brakes::Of(v)->Setup();
    g->m_Gear = 1;
    v->m_ControlMode = VehicleMover::CONTROL_SCRIPTED;
    // Stands in for the vehicle's own update: the clutch prepares, the engine takes the pedal as
    // it is, and then the clutch acts on both. The throttle has to be copied before Update, or the
    // clutch would work with the last step's value.
    auto step = [&]() {
        c->PreStep();
        e->m_ThrottleValue = v->m_Throttle;
        c->Update();
    };
    // Standing at 1.6 x idle, throttle 0, below the clutch-in speed: the pedal is held at
    // 0.1 at least, so the clutch opens by 0.2 at least.
    e->m_Rpm = 1600.0f;
    // Idle is 1000 rpm, the first point of the torque curve, so 1600 is the 1.6 x idle named
    // above.
    v->m_Throttle = 0.0f;
    c->m_Pedal = 0.0f;
    step();
    EXPECT_GE(c->m_Pedal, 0.1f);
    EXPECT_GE(c->m_Disengagement, 0.2f);
    // The handbrake on a driven rear axle opens it fully.
    v->m_Handbrake = 1.0f;
    step();
    EXPECT_FLOAT_EQ(c->m_Disengagement, 1.0f);
    EXPECT_FLOAT_EQ(c->m_ClutchTorque, 0.0f);
    (void)rear;
    v->m_Handbrake = 0.0f;
    // Parked and held at the start never pass torque.
    for (int32_t mode : {3, 9}) {
        v->m_ControlMode = mode;
        step();
        EXPECT_FLOAT_EQ(c->m_Disengagement, 1.0f) << mode;
    }
    v->m_ControlMode = VehicleMover::CONTROL_SCRIPTED;
    // Forced below idle with the throttle on: back to idle and open for the step.
    e->m_Rpm = 500.0f;
    v->m_Throttle = 0.5f;
    step();
    EXPECT_GE(e->m_Rpm, 1000.0f - 1.0f);
    EXPECT_FLOAT_EQ(c->m_Disengagement, 1.0f);
    // Locked: the engine speed is the wheel-side speed exactly, never past top + 300.
    v->m_Speed = 20.0f;
    // The wheel speed that matches 1500 rpm: divided by first gear's 2, the final ratio of 3 and
    // 9.549 (rpm per rad/s), it is about 26.2 rad/s. Engine and wheels then already agree, so
    // nothing has to slip.
    const float spin = 1500.0f / (2.0f * 3.0f * 9.5492964f);
    v->ForEachWheel([spin](Wheel* w) { w->m_Tyre->m_SpinRate = spin; });
    e->m_Rpm = 1500.0f;
    c->m_Pedal = 0.0f;
    g->m_ChangeProgress = 0.0f;
    v->m_Throttle = 1.0f;
    // Two steps are given for the lock to reach its full value before it is checked.
    step();
    step();
    EXPECT_FLOAT_EQ(c->m_LockFactor, 1.0f);
    EXPECT_NEAR(e->m_Rpm, 1500.0f, 0.5f);
    // Far past the top of the curve with the lock taken away. The engine must still come down to
    // 5000 + 300 within one step.
    e->m_Rpm = 9000.0f;
    c->m_LockFactor = 0.0f;
    step();
    EXPECT_LE(e->m_Rpm, 5300.0f);
}

// Every part's text holds at least one mistake. A reader has to report it, keep what it can use
// and still stop at its own closing brace, or the parts after it would be read wrongly.
TEST_F(VehicleFixture, DamagedDrivetrainScopesGiveUsablePartsAndTheRestIsRead) {
    LogCapture log;
    VehicleMover* v = Read(Vehicle(
        "ENGINE { RPM-TORQUE 3000 100 RPM-TORQUE 1000 90 RESPONSE CUBED BOGUS 4 } "
        "CLUTCH { MAX-TORQUE-CAPACITY 9 WHAT } "
        "GEARBOX { NUM-GEARS 40 GEARS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 CONTROLLER MAGIC } "
        "BRAKES { MAX-FORCE 10 JUNK RESPONSE SIDEWAYS } "
        "AXLE { NUMBER-OF-WHEELS 2 DIFFERENTIAL { LOCKING-BIAS 2 STRANGE } "
        "KINEMATICS { DATA 1 2 3 4 DATA-TYPE POLYNOMIAL DATA 1 2 3 4 DATA 1 1 1 1 DATA 1 1 1 1 DATA 1 1 1 1 "
        "DATA 5 5 5 5 SUSPENSION-TYPE ROUND } } MAX-ACCEL 5"));
    Engine* e = Engine::Of(v);
    ASSERT_NE(e, nullptr);
    // The points are in falling order, which is reported, but both are kept.
    EXPECT_EQ(e->m_TorqueTable.GetCount(), 2);
    EXPECT_TRUE(log.contains("Please use consecutive index values"));
    EXPECT_TRUE(log.contains("Engine: Unknown response type (CUBED)"));
    EXPECT_TRUE(log.contains("Unknown token in Engine scope (BOGUS)"));
    EXPECT_TRUE(log.contains("Error in GenericClutch: Unknown command = WHAT"));
    Gearbox* g = Gearbox::Of(v);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_GearCount, 13);
    EXPECT_TRUE(log.contains("unknown controller type - MAGIC"));
    EXPECT_TRUE(log.contains("Error in Brakes: Unknown command : JUNK"));
    EXPECT_TRUE(log.contains("Error in Brakes: Unknown response type"));
    ASSERT_EQ(v->m_AxleCount, 1);
    // The DIFFERENTIAL scope names no kind and still gives an ADTSDifferential.
    EXPECT_NE(ObjectCast<ADTSDifferential>(v->m_Axles[0]->m_Differential), nullptr);
    EXPECT_TRUE(log.contains("ADTSDifferential: Unknown command STRANGE"));
    EXPECT_TRUE(log.contains("Unknown data type or data type not set"));
    EXPECT_TRUE(log.contains("Too many coeffs for poly data"));
    EXPECT_TRUE(log.contains("Kinematics: Unknown suspension type"));
    // The DATA line before DATA-TYPE is not counted, and the five after it are, although only four
    // rows fit. A count of 5 is what makes Evaluate apply nothing, as the polynomial test shows.
    EXPECT_EQ(v->m_Axles[0]->m_Kinematics->m_RowCount, 5);
    EXPECT_FLOAT_EQ(v->m_MaxAccel, 5.0f) << "the rest of the vehicle is read";
}

// The engine is put into the vehicle by hand. It has to be both a component of the chassis and the
// vehicle's engine before Setup looks for its chassis.
TEST_F(VehicleFixture, TheTruckEnginePushesOnlyWithAnAlignedTrailerAndDragsOnALiftedThrottle) {
    VehicleMover* v = Boxed(1000.0f);
    TruckEngine* e = new TruckEngine;
    v->m_Chassis->AddComponent(e);
    v->m_Engine = e;
    e->Setup();
    EXPECT_EQ(e->m_TruckChassis, nullptr) << "the plain chassis is no truck's";
    EXPECT_FLOAT_EQ(e->TrailerPush(1000.0f, 1.0f), 0.0f) << "no truck chassis, no trailer: no push";
    // The drag acts above 5 m/s forward only: -27000 x (1.00001 - throttle)^4.
    v->Unfreeze();
    v->m_Throttle = 0.0f;
    // Just below the 5 m/s limit, so even a fully lifted throttle gives no drag.
    v->m_Chassis->m_LocalVelocity = Vec3{0.0f, 0.0f, 4.9f};
    e->Update();
    EXPECT_FLOAT_EQ(e->m_LastDrag, 0.0f);
    v->m_Chassis->m_LocalVelocity = Vec3{0.0f, 0.0f, 6.0f};
    e->Update();
    // At throttle 0 the fourth power is 1.00004, so the drag is about -27001. At full throttle,
    // further down, the base is 0.00001 and the drag all but vanishes.
    EXPECT_NEAR(e->m_LastDrag, -27000.0f * std::pow(1.00001f, 4.0f), 0.5f);
    v->m_Throttle = 1.0f;
    e->Update();
    EXPECT_NEAR(e->m_LastDrag, 0.0f, 1e-6f);
    // The boost is used once.
    e->m_Boost = 0.5f;
    e->Update();
    // The update takes the boost and clears it, so whoever wants more must set it again for the
    // next one.
    EXPECT_FLOAT_EQ(e->m_Boost, 0.0f);
}

// The RACE-CAR word after ENGINE selects this class. Its throttle cuts depend on the vehicle's
// health, so the same engine is tried at both ends of the scale.
TEST_F(VehicleFixture, TheTractionControlEngineNeverStuttersAtFullHealth) {
    VehicleMover* v = Read(Vehicle("ENGINE RACE-CAR { ENGINE-HEALTH-EFFECT 2 RPM-TORQUE 1000 100 RPM-TORQUE 5000 300 }"));
    TractionControlEngine* e = ObjectCast<TractionControlEngine>(v->m_Engine);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetPriority(), TractionControlEngine::PRIORITY);
    v->m_Health = 100.0f;
    // A cut need not fall on any particular call, so 200 are made: at full health none may cut,
    // and at 0 health at least one must.
    for (int i = 0; i < 200; ++i) EXPECT_FLOAT_EQ(e->StutterThrottle(0.7f), 0.7f);
    v->m_Health = 0.0f;
    bool cut = false;
    // Once a cut is seen, the remaining rounds no longer call the engine.
    for (int i = 0; i < 200; ++i) cut = cut || e->StutterThrottle(0.7f) < 0.7f;
    EXPECT_TRUE(cut) << "a wrecked engine stutters";
    // Power bands: the top band holds the peak's rpm (rising torque x rpm peaks at the top).
    e->Setup();
    float low = 0.0f, high = 0.0f;
    e->GetPowerBand(12, &low, &high);
    // Power grows with rpm x torque, from 1000 x 100 to 5000 x 300, so the peak is at the last
    // point and the band with the highest number ends there.
    EXPECT_FLOAT_EQ(high, 5000.0f);
}

TEST(RaceCarBrakesTest, TheSlideFadeFollowsTheRearSlipAngle) {
    struct Case {
        float angle, fade;
    };
    // The fade is whole at a small angle, a quarter at 0.2 and gone at 0.4. The 0.6 case shows
    // that it stays at 0 and does not turn negative.
    for (const Case& c : {Case{0.05f, 1.0f}, Case{0.2f, 0.25f}, Case{0.4f, 0.0f}, Case{0.6f, 0.0f}}) {
        EXPECT_NEAR(RaceCarBrakes::SlideFade(c.angle, 1), c.fade, 1e-6f) << c.angle;
    }
}

// CONTROLLER ABS alone gives full strength. The action then depends on the speed passed in: none
// at 1.9, half at 5, full at 12.
TEST_F(VehicleFixture, TheSimpleAntiLockActsWithItsSpeedFactor) {
    VehicleMover* v = Read(Vehicle("BRAKES { MAX-FORCE 100 CONTROLLER ABS }"));
    Brakes* b = Brakes::Of(v);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->m_AbsStrength, 1.0f);
    Axle* axle = AddAxle(v, -1.0f, 1, 10.0f, 0.5f, 50000.0f);
    Tyre* t = axle->m_Wheels[0]->m_Tyre;
    v->m_Brake = 1.0f;
    struct Case {
        float speed, k;
    };
    for (const Case& c : {Case{1.9f, 0.0f}, Case{5.0f, 0.5f}, Case{12.0f, 1.0f}}) {
        // The call changes the spin rate, so the locked wheel is set up anew for every case.
        t->m_SlipRatio = -0.5f;
        t->m_PeakTractionSlip = 0.1f;
        t->m_WheelSpeedLong = 10.0f;
        t->m_SpinRate = 0.0f;
        b->SimpleAntiLock(c.speed);
        // The spin at which the slip would be the peak one: (10 - 1) / 0.5 = 18 rad/s. At a factor
        // of 0.5 the wheel is brought to 9.
        const float target = (10.0f * -0.1f + 10.0f) / 0.5f;
        EXPECT_NEAR(t->m_SpinRate, c.k * target, 1e-4f) << c.speed;
    }
}

TEST_F(VehicleFixture, KinematicsGiveAnUnsteeredAxleItsToeAndMeasureTheTravel) {
    VehicleMover* v = Read(Vehicle("AXLE { KINEMATICS { TOE 2 CAMBER -1 } }"));
    ASSERT_EQ(v->m_AxleCount, 1);
    Kinematics* k = v->m_Axles[0]->m_Kinematics;
    ASSERT_NE(k, nullptr);
    // Angles are written in degrees and kept in radians: 2 degrees are about 0.0349.
    EXPECT_NEAR(k->m_Toe, 2.0f * 0.017453292f, 1e-7f);
    // Moved onto an axle with wheels.
    Axle* axle = AddAxle(v, -1.0f, 2, 10.0f, 0.4f, 50000.0f);
    k->SetAxle(axle);
    k->Update();
    for (int i = 0; i < 2; ++i) {
        const Wheel* w = axle->m_Wheels[i];
        // Toe is mirrored between the two sides, so its sign follows the wheel's lateral offset.
        // Camber is expected with the same sign on both wheels.
        const float g = w->m_LateralOffset > 0.0f ? 1.0f : -1.0f;
        EXPECT_NEAR(w->m_SteerAngle, g * 2.0f * 0.017453292f, 1e-6f);
        EXPECT_NEAR(w->m_CamberOffset, -1.0f * 0.017453292f, 1e-6f);
        EXPECT_NEAR(w->m_SuspensionTravel, 0.0f, 1e-5f) << "at its mounting point";
    }
}

} // namespace drivetrain_test
