// The game's vehicle base: control locks and the throttle cut in the control filter, the
// crash-bonus cooldown, ApplyDamage, the timed torque, the horn threshold, its script
// section and the driving line a spawned vehicle keeps.

#include "GameVehicleFixture.h"
#include "BareController.h"
#include "Headless.h"
#include "input/Controllers.h"
#include "world/Events.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gs_vehicle_test {

namespace {

struct GSVehicleTest : GameVehicleFixture {
    GSVehicle* Vehicle(const std::string& section = "GSVEHICLE { }") {
        return Make(new GSVehicle(false, false, 0), Body() + section);
    }
    // The control filter as the drive step runs it, with the player's throttle.
    static float Filtered(GSVehicle* v, float throttle, float* brake = nullptr, float* reverse = nullptr) {
        v->m_Throttle = throttle;
        v->m_Brake = 0.0f;
        float r = 1.0f, l = 0.0f, s = 0.0f;
        bool up = false, down = false;
        v->FilterControls(r, l, s, up, down);
        if (brake) *brake = v->m_Brake;
        if (reverse) *reverse = r;
        return v->m_Throttle;
    }
};

TEST_F(GSVehicleTest, LocksAreCountedNeverBelowZeroAndALockedVehicleStandsOnFullBrake) {
    GSVehicle* v = Vehicle();
    struct Step {
        bool lock;
        int32_t count;
    };
    // Locked twice and unlocked once it stays locked; more unlocks than locks leave 0.
    const Step steps[] = {{true, 1}, {true, 2}, {false, 1}, {false, 0}, {false, 0}, {true, 1}};
    for (const Step& s : steps) {
        v->LockControls(s.lock);
        EXPECT_EQ(v->controlLocks, s.count);
    }
    // Locked, the filter gives no throttle, full brake and no reverse, even with a cut
    // pending; the cut is still consumed.
    v->SetThrottleCut(0.2f);
    float brake = 0.0f, reverse = 0.0f;
    EXPECT_EQ(Filtered(v, 1.0f, &brake, &reverse), 0.0f);
    EXPECT_EQ(brake, 1.0f);
    EXPECT_EQ(reverse, 0.0f);
    EXPECT_EQ(v->throttleCut, -1.0f);
    v->LockControls(false);
    EXPECT_EQ(Filtered(v, 1.0f, &brake, &reverse), 1.0f);
    EXPECT_EQ(brake, 0.0f);
    EXPECT_EQ(reverse, 1.0f);
}

TEST_F(GSVehicleTest, AThrottleCutCapsOneStepOnly) {
    GSVehicle* v = Vehicle();
    struct Case {
        float cut, throttle, capped;
    };
    const Case cases[] = {{0.2f, 1.0f, 0.8f}, {0.2f, 0.5f, 0.5f}, {0.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        v->SetThrottleCut(c.cut);
        EXPECT_FLOAT_EQ(Filtered(v, c.throttle), c.capped) << c.cut << " " << c.throttle;
        EXPECT_FLOAT_EQ(Filtered(v, 1.0f), 1.0f) << "the next step is uncapped";
    }
}

TEST_F(GSVehicleTest, TheCrashBonusWaitsOutItsCooldownAndTheScriptCanTurnItOff) {
    GSVehicle* v = Vehicle();
    EXPECT_TRUE(v->crashCashBonus);
    EXPECT_TRUE(v->CanPayCrashBonus());
    v->crashCashCooldown = 2.0f;
    int paidAfter = -1;
    for (int step = 1; step <= 180 && paidAfter < 0; ++step) {
        v->Update();
        if (v->CanPayCrashBonus()) paidAfter = step;
    }
    // Two seconds of 1/60 s updates (the 120th lands on 0 within float rounding).
    EXPECT_GE(paidAfter, 119);
    EXPECT_LE(paidAfter, 121);
    EXPECT_FLOAT_EQ(v->crashCashCooldown, -0.1f) << "it rests at -0.1";
    v->crashCashCooldown = 2.0f;
    v->ResetDamage();
    EXPECT_TRUE(v->CanPayCrashBonus()) << "a damage reset clears the cooldown";

    GSVehicle* off = Vehicle("GSVEHICLE { CRASHCASHBONUS 0 }");
    EXPECT_FALSE(off->crashCashBonus);
    off->crashCashCooldown = -1.0f;
    EXPECT_FALSE(off->CanPayCrashBonus());
}

TEST_F(GSVehicleTest, DamageToBelowZeroLeavesZeroAndPostsOneDestroyedEvent) {
    GSVehicle* v = Vehicle();
    v->m_Health = 10.0f;
    v->m_DamageTaken = 1.0f;
    const int32_t before = Events::GetCount();
    // 0.04 x 1 x 375 = 15: from 10 to -5.
    v->ApplyDamage(375.0f);
    EXPECT_EQ(v->m_Health, 0.0f);
    EXPECT_FLOAT_EQ(v->m_LastDamage, 15.0f);
    ASSERT_EQ(Events::GetCount(), before + 1);
    EXPECT_NE(ObjectCast<MoverDestroyedEvent>(Events::GetQueued(before)), nullptr);
    v->ApplyDamage(100.0f);
    EXPECT_EQ(v->m_Health, 0.0f);
    EXPECT_EQ(Events::GetCount(), before + 1) << "at 0 nothing more is posted";
    // The damage scale counts: half scale, half damage.
    GSVehicle* w = Vehicle();
    w->m_DamageTaken = 0.5f;
    w->ApplyDamage(100.0f);
    EXPECT_FLOAT_EQ(w->m_Health, 98.0f);
}

TEST_F(GSVehicleTest, ATimedTorqueFallsEvenlyToNothingOverItsDuration) {
    GSVehicle* v = Vehicle();
    const float inertia = 1000.0f;
    v->SetInertia(inertia, inertia, inertia);
    v->SetAngularDamping(0.0f);
    v->SetTimedTorque(0.0f, 600.0f, 0.0f, 1.0f);
    // Each update adds the torque the next physics step applies: the spin it adds falls
    // by 1/60 of the first a step and is gone after 60 updates.
    std::vector<float> gains;
    float last = 0.0f;
    for (int i = 0; i < 64; ++i) {
        v->Update();
        world.StepPhysics();
        float w[3];
        MdtBodyGetAngularVelocity(v->m_Body, w);
        gains.push_back(w[1] - last);
        last = w[1];
    }
    ASSERT_GT(gains[0], 0.0f);
    EXPECT_NEAR(gains[0], 600.0f / inertia / 60.0f, 0.05f * 600.0f / inertia / 60.0f);
    for (int i : {15, 30, 45}) {
        EXPECT_NEAR(gains[static_cast<size_t>(i)] / gains[0], 1.0f - static_cast<float>(i) / 60.0f, 0.02f) << i;
    }
    EXPECT_NEAR(gains[62], 0.0f, 1e-6f);
    EXPECT_EQ(v->torqueDuration, 0.0f);

    // A duration of 0 applies nothing.
    GSVehicle* still = Vehicle();
    still->SetTimedTorque(0.0f, 600.0f, 0.0f, 0.0f);
    still->Update();
    world.StepPhysics();
    float w[3];
    MdtBodyGetAngularVelocity(still->m_Body, w);
    EXPECT_EQ(w[1], 0.0f);
}

// A vehicle that keeps the horn values it is asked about.
class HornVehicle : public GSVehicle {
public:
    HornVehicle() : GSVehicle(false, false, 0) {}
    bool CanSoundHorn(float value) override {
        asked.push_back(value);
        return false;
    }
    std::vector<float> asked;
};

class HornPad : public BareController {
public:
    float GetValue(int button) override { return button == GSVehicle::BUTTON_HORN ? horn : 0.0f; }
    float horn = 0.0f;
};

TEST_F(GSVehicleTest, TheHornIsAskedAboveOneTenthOnlyAndOnlyForAnUnlockedPlayer) {
    HornVehicle* v = Make(new HornVehicle, Body());
    HornPad pad;
    Controller* saved = g_Controllers[0];
    g_Controllers[0] = &pad;
    v->SetControlMode(VehicleMover::CONTROL_PLAYER);
    for (float value : {0.1f, 0.05f, 0.5f}) {
        pad.horn = value;
        v->Update();
    }
    ASSERT_EQ(v->asked.size(), 1u);
    EXPECT_FLOAT_EQ(v->asked[0], 0.5f);
    v->LockControls(true);
    v->Update();
    v->LockControls(false);
    v->SetControlMode(VehicleMover::CONTROL_TRAFFIC);
    v->Update();
    EXPECT_EQ(v->asked.size(), 1u) << "locked or not the player's: no horn";
    g_Controllers[0] = saved;
}

TEST_F(GSVehicleTest, TheSectionReadsItsWordsLogsUnknownOnesAndLeavesTheEntrysClose) {
    LogCapture log;
    GSVehicle* v = Vehicle("GSVEHICLE { BOGUS CRASHCASHBONUS 0 } }");
    EXPECT_TRUE(log.contains("ERROR: Unknown command : BOGUS in GSVehicle Script \n"));
    EXPECT_FALSE(v->crashCashBonus) << "reading went on after the unknown word";
    EXPECT_STREQ(reader.NextToken(), "}");

    // Without the section the entry's "}" is left for the entry.
    Vehicle("}");
    EXPECT_STREQ(reader.NextToken(), "}");
    // A name without "{": the section is skipped, the word after the name left.
    log.clear();
    GSVehicle* skipped = Vehicle("GSVEHICLE CRASHCASHBONUS 0");
    EXPECT_TRUE(skipped->crashCashBonus);
    EXPECT_TRUE(log.contains("expected {"));
    // The end of the input ends the section as "}" would.
    GSVehicle* cut = Vehicle("GSVEHICLE { CRASHCASHBONUS 0");
    EXPECT_FALSE(cut->crashCashBonus);
}

TEST_F(GSVehicleTest, ASpawnWithoutDrivingLinesTakesAQuarterAcrossByDirectionAndALaneItsOffset) {
    GSVehicle* v = Vehicle();
    LandPath* bare = Road(4);
    int32_t lane = 7;
    // Edges at -4 and +4: a quarter across is -2, three quarters +2.
    EXPECT_FLOAT_EQ(v->ChooseSideOffset(bare, 15.0f, 1, &lane), 2.0f);
    EXPECT_EQ(lane, -1);
    EXPECT_FLOAT_EQ(v->ChooseSideOffset(bare, 15.0f, -1, &lane), -2.0f);
    EXPECT_EQ(lane, -1);

    // Only the range along the path holds lanes (1..1): a vehicle against it takes it too.
    LandPath* laned = Road(4, {-1.5f, 1.5f});
    laned->m_LanesAlong[0] = laned->m_LanesAlong[1] = 1;
    EXPECT_FLOAT_EQ(v->ChooseSideOffset(laned, 15.0f, -1, &lane), 1.5f);
    EXPECT_EQ(lane, 1);
    laned->m_LanesAgainst[0] = laned->m_LanesAgainst[1] = 0;
    EXPECT_FLOAT_EQ(v->ChooseSideOffset(laned, 15.0f, -1, &lane), -1.5f);
    EXPECT_EQ(lane, 0);
}

} // namespace

} // namespace gs_vehicle_test
