// The vehicle part animation nodes against a vehicle state of the test's own: the
// steering wheel's clamp, the gauges' needles, the slide's dead zone and end stops and
// the wobble's rest.

#include "Headless.h"
#include "core/ScriptReader.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/VehicleAnimNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vehicle_anim_nodes_test {

namespace {

VehicleAnimState g_State;

bool TestQuery(const void* vehicle, VehicleAnimState* out) {
    if (vehicle == nullptr) return false;
    *out = g_State;
    return true;
}

struct VehicleNodes : testing::Test {
    void SetUp() override {
        g_State = VehicleAnimState{};
        saved = g_VehicleAnimQuery;
        g_VehicleAnimQuery = &TestQuery;
    }
    void TearDown() override { g_VehicleAnimQuery = saved; }
    VehicleAnimQuery saved = nullptr;
    const int vehicle = 1; // any address stands for the vehicle
};

constexpr float kStep = 1.0f / 60.0f;

} // namespace

TEST_F(VehicleNodes, TheSteeringWheelIsClampedToItsAngleLimits) {
    SteeringNode node;
    g_State.hasSteering = true;
    g_State.steering = 0.0f;
    node.SetVehicle(&vehicle);
    g_State.steering = 0.6f;
    for (int i = 0; i < 120; ++i) node.Update(kStep);
    EXPECT_FLOAT_EQ(node.wheel.target, -3.14159265f);
    EXPECT_FLOAT_EQ(node.wheel.value, -3.14159265f) << "the tween arrives at the bound";
    // Limits a reader may set.
    node.minAngle = -1.0f;
    node.maxAngle = 1.0f;
    node.Update(kStep);
    EXPECT_FLOAT_EQ(node.wheel.target, -1.0f);
    // Without a steering part the target stays.
    g_State.hasSteering = false;
    g_State.steering = -0.1f;
    node.Update(kStep);
    EXPECT_FLOAT_EQ(node.wheel.target, -1.0f);
}

TEST_F(VehicleNodes, GaugeNeedlesFollowTheirShareOfFullScale) {
    SpeedoNode speedo;
    speedo.vehicle = &vehicle;
    speedo.fullScale = 120.0f;
    g_State.speed = 30.0f;
    speedo.Update(kStep);
    EXPECT_NEAR(speedo.needle.target, 30.0f * 2.23704f / 120.0f, 1e-6f);
    EXPECT_NEAR(speedo.needle.target, 0.559f, 1e-3f);
    RevCounterNode revs;
    revs.vehicle = &vehicle;
    revs.needle.value = 0.7f;
    g_State.hasEngine = false;
    g_State.rpm = 3000.0f;
    for (int i = 0; i < 60; ++i) revs.Update(kStep);
    EXPECT_EQ(revs.needle.target, 0.0f);
    EXPECT_EQ(revs.needle.value, 0.0f);
    // No vehicle: target and needle drop to 0 at once.
    SpeedoNode loose;
    loose.needle.value = 0.5f;
    loose.Update(kStep);
    EXPECT_EQ(loose.needle.value, 0.0f);
}

TEST_F(VehicleNodes, ASlideInsideItsDeadZoneOnlyDecaysAndAPushBeyondItReachesTheEndStop) {
    SlideNode node;
    node.vehicle = &vehicle;
    node.deadZone = 0.2f;
    node.damping = 0.5f;
    node.speedLimit = 100.0f;
    node.slideVelocity = 1.0f;
    g_State.velocity = Vec3{0.1f, 0.0f, 0.0f};
    node.Update(kStep);
    EXPECT_NEAR(node.slideVelocity, 1.0f - 0.5f * kStep, 1e-6f);
    // A hard stop along the axis pushes the part the other way to its end.
    for (int i = 0; i < 600; ++i) {
        g_State.velocity = Vec3{(i % 2 == 0) ? 5.0f : 0.0f, 0.0f, 0.0f};
        node.Update(kStep);
        if (node.slidePosition == 1.0f || node.slidePosition == -1.0f) break;
    }
    EXPECT_EQ(std::fabs(node.slidePosition), 1.0f);
    EXPECT_EQ(node.slideVelocity, 0.0f);
}

TEST_F(VehicleNodes, AWobbleOnAVehicleAtConstantVelocitySettlesAtRest) {
    WobbleNode node;
    AnimGraph graph;
    const std::string text = "0 0 none 0 1 1 1 2 3 8 2";
    ScriptReader reader;
    reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "wobble");
    node.ReadScript(reader, graph);
    reader.CloseAll();
    EXPECT_FLOAT_EQ(node.firstPhase.value, 0.5f);
    EXPECT_FLOAT_EQ(node.secondPhase.value, 0.5f);
    g_State.velocity = Vec3{0.0f, 0.0f, 10.0f};
    g_State.speed = 10.0f;
    node.SetVehicle(&vehicle);
    node.swingPosition = 0.4f;
    for (int i = 0; i < 60 * 30; ++i) node.Update(kStep);
    EXPECT_NEAR(node.swingPosition, 0.0f, 1e-3f);
    EXPECT_NEAR(node.firstPhase.value, 0.5f, 1e-3f);
    EXPECT_EQ(node.GetWeight(), 0.0f);
}

} // namespace vehicle_anim_nodes_test
