// The fall trigger over a scripted sway reading: one stumble per upward crossing, falls
// for as long as the energy stays high, x = 0 counted as the left side, thresholds of 0
// switching each test off, the inactive trigger, the rate's one-millisecond floor and a
// negative step, and the player truck's sway reading.

#include "CharacterFixture.h"
#include "actors/characters/GSFallTrigger.h"
#include "actors/vehicles/GSPlayerTruck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fall_trigger_test {

namespace {

Vec3 g_Reading{0, 0, 0};
bool Reading(Vec3* out) {
    *out = g_Reading;
    return true;
}

struct FallTrigger : CharacterFixture {
    void SetUp() override {
        CharacterFixture::SetUp();
        GSFallTrigger::SetSwaySource(&Reading);
        state = Listener("GSBikerState");
        trigger.Arm("GSBikerState", 5.0f, 10.0f);
        trigger.active = 1;
    }
    void TearDown() override {
        GSFallTrigger::SetSwaySource(nullptr);
        CharacterFixture::TearDown();
    }
    // One update with the reading; the messages it sent.
    std::vector<std::string> Update(float x, float y) {
        g_Reading = Vec3{x, y, 0.0f};
        state->texts.clear();
        trigger.Update();
        Deliver();
        return state->texts;
    }
    GSFallTrigger trigger;
    RecordingState* state = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(FallTrigger, StumblesOncePerCrossingAndFallsWhileTheEnergyStaysHigh) {
    // Step 0.02 s: the energy decays by 17 an update.
    struct Case {
        float x, y;
        Texts sent;
        float energy;
    } cases[] = {
        {0.0f, 0.0f, {}, 0.0f},
        {-3.0f, 4.0f, {}, 233.0f},                   // sway 5: not above the stumble threshold
        {-3.3f, 4.4f, {"STUMBLE:RIGHT"}, 241.0f},    // 5.5 crosses 5 upwards (x < 0: right)
        {-3.6f, 4.8f, {}, 249.0f},                   // still above: no second stumble
        {6.0f, 8.0f, {"FALL:LEFT"}, 1032.0f},        // -10: a rate of 800; 10.32 > 10
        {6.0f, 8.0f, {"FALL:LEFT"}, 1015.0f},        // still above 100 x the threshold
        {6.0f, 8.0f, {}, 998.0f},                    // below: nothing (and no stumble, 10 was above 5)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Update(c.x, c.y), c.sent) << c.x << " " << c.y;
        EXPECT_NEAR(trigger.energy, c.energy, 1e-2f) << c.x << " " << c.y;
    }
    // x = 0 is the left side.
    trigger.ClearHistory();
    EXPECT_EQ(Update(0.0f, 6.0f), (Texts{"STUMBLE:LEFT"}));
    EXPECT_FLOAT_EQ(trigger.sway, 6.0f);
}

TEST_F(FallTrigger, ThresholdsOfZeroAnInactiveTriggerAndOddStepTimes) {
    trigger.Arm("GSBikerState", 0.0f, 0.0f);
    EXPECT_EQ(Update(-30.0f, 40.0f), Texts{}) << "energy 2483, sway 50: both tests off";
    trigger.active = 0;
    trigger.ClearHistory();
    EXPECT_EQ(Update(-30.0f, 40.0f), Texts{});
    EXPECT_EQ(trigger.energy, 0.0f);
    EXPECT_EQ(trigger.previousSway, 0.0f);
    EXPECT_EQ(trigger.UpdateBalance(), 0.0f);
    EXPECT_EQ(trigger.energy, 0.0f) << "an inactive meter does not drift";

    trigger.active = 1;
    struct Case {
        float step;
        float energy; // after a swing from 0 to 1
    } cases[] = {
        {0.0005f, 1000.0f - 850.0f * 0.0005f}, // the rate over 1 ms, the decay over the true step
        {0.0f, 1000.0f},
        {-0.02f, 1000.0f}, // a negative step counts as 0
        {0.02f, 50.0f - 17.0f},
    };
    for (const Case& c : cases) {
        GameClock::SetStepTime(c.step);
        trigger.ClearHistory();
        Update(0.0f, 0.0f);
        trigger.energy = 0.0f;
        Update(0.0f, 1.0f);
        EXPECT_NEAR(trigger.energy, c.energy, 1e-3f) << c.step;
    }
}

TEST_F(FallTrigger, ThePlayerTrucksSwayIsItsChangeOfVelocityInItsOwnAxes) {
    GSPlayerTruck bare;
    Vec3 reading{7, 7, 7};
    EXPECT_FALSE(bare.GetSwayReading(&reading)) << "no body";
    EXPECT_FLOAT_EQ(reading.x, 7.0f);

    auto* truck = new GSPlayerTruck;
    ASSERT_TRUE(world.AddMover(truck));
    scripts.push_back("MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { }");
    reader.CloseAll();
    reader.OpenBuffer(scripts.back().data(), static_cast<int>(scripts.back().size()), "truck.veh");
    reader.NextToken();
    truck->ReadScript(reader);
    truck->Enable();
    ASSERT_NE(truck->m_Body, nullptr);
    // Turned a quarter: its forward axis (z) along world +x, its sideways axis along -z.
    Matrix4 turned = Matrix4::Identity();
    turned.m[0] = 0.0f;
    turned.m[2] = -1.0f;
    turned.m[8] = 1.0f;
    turned.m[10] = 0.0f;
    truck->SetMatrix(turned);
    GameClock::SetStepTime(0.5f);
    truck->m_LinearVelocity = Vec3{0.0f, 0.0f, 0.0f};
    truck->Update();
    ASSERT_TRUE(truck->GetSwayReading(&reading));
    EXPECT_EQ(reading, (Vec3{0.0f, 0.0f, 0.0f})) << "nothing before the second step";
    truck->SetMatrix(turned);
    truck->m_LinearVelocity = Vec3{2.0f, 1.0f, -3.0f};
    truck->Update();
    ASSERT_TRUE(truck->GetSwayReading(&reading));
    // a = (4, 2, -6): sideways a . (0, 0, -1) = 6, forward a . (1, 0, 0) = 4, up 2.
    EXPECT_NEAR(reading.x, 6.0f, 1e-4f);
    EXPECT_NEAR(reading.y, 4.0f, 1e-4f);
    EXPECT_NEAR(reading.z, 2.0f, 1e-4f);
}

} // namespace

} // namespace fall_trigger_test
