// The truck and trailer chassis: the chassis by kind, the load split over three axles,
// the yaw controller's settings, the torque fade and tyre shaping while jack-knifed, the
// trailer's forced tail load; the player link's force feedback; and placing a vehicle on
// the land and on a road path.

#include "VehicleFixture.h"
#include "input/Controller.h"
#include "vehicle/Joint.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"

#include <cmath>
#include <string>
#include <vector>

namespace truck_chassis_test {

namespace {

struct Truck : VehicleFixture {
    VehicleMover* Make(int32_t kind, const std::string& words, float mass = 9000.0f) {
        return Read("MOVER { DYNAMICS MASS " + std::to_string(mass) + " DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { " +
                        words + " }",
                    kind);
    }
    static void SetUpParts(VehicleMover* v) {
        for (const ComponentNode* n = v->m_Chassis->GetComponents()->next; n != v->m_Chassis->GetComponents();
             n = n->next) {
            n->component->Setup();
        }
    }
    // Turns a vehicle to a heading of `degrees` about the up axis.
    static void Turn(VehicleMover* v, float degrees) {
        const float a = degrees * 0.01745329f;
        const float rows[12] = {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0};
        v->Mover::SetRotation(rows);
    }
};

TEST_F(Truck, KindsTwoAndThreeGetTheTruckAndTrailerChassisAndTheTrucksParts) {
    VehicleMover* truck = Make(2, "");
    VehicleMover* trailer = Make(3, "");
    ASSERT_NE(ObjectCast<TruckChassis>(truck->m_Chassis), nullptr);
    ASSERT_NE(ObjectCast<TrailerChassis>(trailer->m_Chassis), nullptr);
    EXPECT_EQ(ObjectCast<TruckChassis>(Make(0, "")->m_Chassis), nullptr);
    Axle* axle = AddAxle(truck, 2.0f, 2, 50.0f, 0.5f, 90000.0f);
    EXPECT_NE(ObjectCast<TruckTyre>(axle->m_Wheels[0]->m_Tyre), nullptr);
    EXPECT_EQ(ObjectCast<TruckTyre>(AddAxle(trailer, 2.0f, 2, 50.0f, 0.5f, 90000.0f)->m_Wheels[0]->m_Tyre), nullptr);
    // Without YAW-CONTROL the truck yaw controller has gain 0.5 and threshold 0.5;
    // YAW-CONTROL 2.0 gives gain 1.0.
    truck->m_Chassis->Setup();
    auto* yaw = ObjectCast<TruckYawController>(truck->m_Chassis->FindComponent("AYC"));
    ASSERT_NE(yaw, nullptr);
    EXPECT_EQ(yaw->m_Gain, 0.5f);
    EXPECT_EQ(yaw->m_Threshold, 0.5f);
    VehicleMover* strong = Make(2, "YAW-CONTROL 2.0 0.3 CONTROLS-TAKE-OFF");
    strong->m_Chassis->Setup();
    yaw = ObjectCast<TruckYawController>(strong->m_Chassis->FindComponent("AYC"));
    ASSERT_NE(yaw, nullptr);
    EXPECT_EQ(yaw->m_Gain, 1.0f);
    EXPECT_EQ(yaw->m_Threshold, 0.3f);
    EXPECT_TRUE(static_cast<TruckChassis*>(strong->m_Chassis)->m_ControlsTakeOff);
}

TEST_F(Truck, TheLoadSplitsByTheLeverRuleAndTheRearAxlesShareTheirHalf) {
    // Centre of mass at 0: the front axle 3 ahead, the rear pair at 1 and 2 behind (mean 1.5).
    VehicleMover* truck = Make(2, "");
    Axle* a0 = AddAxle(truck, 3.0f, 2, 0.0f, 0.5f, 100000.0f);
    Axle* a1 = AddAxle(truck, -1.0f, 2, 0.0f, 0.5f, 100000.0f);
    Axle* a2 = AddAxle(truck, -2.0f, 2, 0.0f, 0.5f, 100000.0f);
    truck->m_Chassis->DistributeLoad(true);
    const float front = 1.5f * 9000.0f / 4.5f, rear = 3.0f * 9000.0f / 4.5f;
    EXPECT_NEAR(a0->m_Wheels[0]->m_StaticLoad, front / 2.0f, 0.01f);
    EXPECT_NEAR(a1->m_Wheels[0]->m_StaticLoad, rear / 4.0f, 0.01f);
    EXPECT_NEAR(a2->m_Wheels[1]->m_StaticLoad, rear / 4.0f, 0.01f);
    EXPECT_NEAR(a1->m_StaticDeflection, rear * 0.5f * 9.8f / (2.0f * 100000.0f), 1e-6f);
    // An axle without a spring rate takes no load and divides by nothing.
    a2->m_SpringStiffness = 0.0f;
    truck->m_Chassis->DistributeLoad(true);
    EXPECT_TRUE(std::isfinite(a2->m_StaticDeflection));
    // The trailer rests whole on its first axle.
    VehicleMover* trailer = Make(3, "", 6000.0f);
    Axle* t0 = AddAxle(trailer, -4.0f, 2, 0.0f, 0.5f, 100000.0f);
    trailer->m_Chassis->DistributeLoad(true);
    EXPECT_NEAR(t0->m_Wheels[0]->m_StaticLoad, 3000.0f, 0.01f);
}

TEST_F(Truck, AJackKnifedTrailerLowersTheTorqueFadeSpeedAndTheTyresSlipShaping) {
    VehicleMover* truck = Make(2, "ADD-JOINT { NAME TRAILER-JOINT POSITION 0 0.5 -3 }");
    VehicleMover* trailer = Make(3, "ADD-JOINT { NAME TRAILER-JOINT POSITION 0 0.5 4 }");
    Axle* axle = AddAxle(truck, 2.0f, 2, 50.0f, 0.5f, 90000.0f);
    SetUpParts(truck);
    auto* applier = ObjectCast<TruckWheelForceApplier>(axle->m_Wheels[0]->m_ForceApplier);
    auto* tyre = ObjectCast<TruckTyre>(axle->m_Wheels[0]->m_Tyre);
    ASSERT_NE(applier, nullptr);
    ASSERT_NE(tyre, nullptr);
    EXPECT_EQ(applier->GetTorqueFadeSpeed(), 1.0f) << "no trailer";
    JoinVehicles(truck, trailer, "TRAILER-JOINT", Joint::LOGICAL);
    struct Case {
        float degrees, fade;
    } cases[] = {{0.0f, 1.0f}, {10.0f, 1.0f}, {20.0f, 1.0f + (0.1f - 1.0f) * (0.97f - std::cos(0.3490658f)) * 10.0f},
                 {29.5f, 0.1f}, {60.0f, 0.1f}};
    for (const Case& c : cases) {
        Turn(trailer, c.degrees);
        EXPECT_NEAR(applier->GetTorqueFadeSpeed(), c.fade, 0.02f) << c.degrees;
    }
    // Past dot 0.6 the trailer factor drops to 0; above half throttle it comes back by 2 %
    // of the gap a step, and at once when the throttle is let go.
    Turn(trailer, 60.0f);
    tyre->Update();
    EXPECT_EQ(tyre->m_TrailerFactor, 0.0f);
    Turn(trailer, 0.0f);
    truck->m_Throttle = 0.8f;
    tyre->Update();
    EXPECT_NEAR(tyre->m_TrailerFactor, 0.02f, 1e-6f);
    tyre->Update();
    EXPECT_NEAR(tyre->m_TrailerFactor, 1.0f - 0.98f * 0.98f, 1e-6f);
    truck->m_Throttle = 0.0f;
    tyre->Update();
    EXPECT_EQ(tyre->m_TrailerFactor, 1.0f);
    // Below 17 m/s, a factor of 0 leaves the slip angle as it is; 1 scales it by w = 1 / 17.
    tyre->m_TrailerFactor = 0.0f;
    EXPECT_NEAR(tyre->ComputeSlipAngle(0.0f, 10.0f, 1.0f), std::atan(0.1f), 1e-6f);
    tyre->m_TrailerFactor = 1.0f;
    EXPECT_NEAR(tyre->ComputeSlipAngle(0.0f, 10.0f, 1.0f), std::atan(0.1f) / 17.0f, 1e-6f);
    // Slow, the angle is held within 0.2 x peak + 1.563 x u / 17.
    tyre->m_TrailerFactor = 0.0f;
    EXPECT_NEAR(tyre->ComputeSlipAngle(0.0f, 3.0f, 1.0f), 0.2f * tyre->m_PeakSlipAngle + 1.5629815f * 3.0f / 17.0f,
                1e-6f);
    EXPECT_NEAR(tyre->ComputeSlipAngle(0.0f, 20.0f, 1.0f), std::atan(1.0f / 20.0f), 1e-6f) << "17 m/s and up";
}

TEST_F(Truck, TheTrailersRearTyresCarryTheTailLoadAndSwingNeedsSpeed) {
    VehicleMover* trailer = Make(3, "");
    AddAxle(trailer, -3.0f, 2, 50.0f, 0.5f, 90000.0f);
    Axle* last = AddAxle(trailer, -4.5f, 2, 50.0f, 0.5f, 90000.0f);
    trailer->m_Chassis->Setup();
    auto* chassis = static_cast<TrailerChassis*>(trailer->m_Chassis);
    EXPECT_EQ(chassis->m_RearWheels[0], last->m_Wheels[0]);
    trailer->Unfreeze();
    chassis->m_BrakeAssist = 0.5f;
    chassis->Update();
    EXPECT_EQ(last->m_Wheels[1]->m_Tyre->m_ForcedLoad, 20000.0f);
    EXPECT_EQ(chassis->m_SwingInput, 0.0f) << "no truck, no controller";
    EXPECT_EQ(chassis->m_BrakeAssist, 0.0f) << "used once";
}

// A controller that records the force-feedback calls.
class FeedbackPad : public Controller {
public:
    void Update() override {}
    bool IsAnalog(int) override { return true; }
    bool IsReleased(int) override { return false; }
    bool IsPressed(int) override { return false; }
    float GetValue(int) override { return 0.0f; }
    void ClearInput() override {}
    void SetCentringForce(float magnitude, float, float direction, int32_t) override {
        centring = magnitude;
        this->direction = direction;
    }
    void SetDamper(float strength) override { damper = strength; }
    void SetRumble(float level, float) override { rumble = level; }
    void PlayJolt(int32_t strength) override { jolts.push_back(strength); }
    void SetSurfaceEffect(int32_t material, float, int32_t) override { surface = material; }
    float centring = -1.0f, direction = 0.0f, damper = -1.0f, rumble = -1.0f;
    int32_t surface = -2;
    std::vector<int32_t> jolts;
};

TEST_F(Truck, ForceFeedbackFadesTheCentringBelow20AndJoltsOnSuddenStops) {
    VehicleMover* v = Make(0, "");
    Axle* front = AddAxle(v, 1.5f, 2, 20.0f, 0.4f, 50000.0f);
    front->m_Steered = true;
    v->ForEachWheel([](Wheel* w) {
        w->m_Tyre->m_FeedbackForceLat = 9000.0f * 9.8f; // value 1 over two wheels and the mass
        w->m_Tyre->m_SlipLimited = 0.0f;
    });
    FeedbackPad pad;
    Controller* slot = &pad;
    PlayerVehicleLink link;
    link.m_ControllerSlot = &slot;
    ASSERT_TRUE(link.Attach(v));
    EXPECT_EQ(v->m_ControlMode, VehicleMover::CONTROL_PLAYER);
    struct Case {
        float speed, magnitude;
    } cases[] = {{8.0f, 0.0f}, {14.0f, 0.5f}, {20.0f, 1.0f}, {30.0f, 1.0f}};
    for (const Case& c : cases) {
        v->m_LinearVelocity = Vec3{0.0f, 0.0f, c.speed};
        link.m_PreviousSpeed = c.speed;
        link.UpdateForceFeedback();
        EXPECT_NEAR(pad.centring, c.magnitude, 1e-5f) << c.speed;
        EXPECT_EQ(pad.direction, 270.0f);
        EXPECT_NEAR(pad.rumble, std::fmin(std::sqrt(c.speed * 0.05f), 1.0f), 1e-6f);
    }
    // No ground under the tyres: no surface effect, the damper from the speed.
    EXPECT_EQ(pad.surface, -2);
    EXPECT_NEAR(pad.damper, 1.0f, 1e-6f) << "max(1 - 1.5, 0.2, magnitude 1)";
    // A drop from 16 to 4 m/s jolts 21844; a second drop within 150 ms does not.
    g_GameTimeMs = 1000;
    link.m_LastJoltTime = 0;
    struct Drop {
        float from, to;
        uint32_t at;
        int32_t jolt; // -1 none
    } drops[] = {{16.0f, 4.0f, 1000, 21844}, {16.0f, 4.0f, 1100, -1}, {9.0f, 4.0f, 2000, -1}, {30.0f, 10.0f, 3000, 32767}};
    for (const Drop& d : drops) {
        pad.jolts.clear();
        g_GameTimeMs = d.at;
        link.m_PreviousSpeed = d.from;
        v->m_LinearVelocity = Vec3{0.0f, 0.0f, d.to};
        link.UpdateForceFeedback();
        if (d.jolt < 0) {
            EXPECT_TRUE(pad.jolts.empty()) << d.from << " at " << d.at;
        } else {
            ASSERT_EQ(pad.jolts.size(), 1u) << d.from << " at " << d.at;
            EXPECT_EQ(pad.jolts[0], d.jolt);
        }
    }
    // Not in control mode 1: nothing is sent and nothing changes.
    v->m_ControlMode = 3;
    pad.centring = -1.0f;
    link.UpdateForceFeedback();
    EXPECT_EQ(pad.centring, -1.0f);
    // Attaching another vehicle lets the first go.
    VehicleMover* other = Make(0, "");
    link.Attach(other);
    EXPECT_EQ(v->m_PlayerLink, nullptr);
    EXPECT_EQ(link.GetVehicle(), other);
    g_GameTimeMs = 0;
}

// A flat land at y = 0 (or a ramp) for the land query.
bool FlatLand(const Vec3& start, const Vec3& end, LandSegmentHit* hit) {
    if ((start.y > 0.0f) == (end.y > 0.0f)) return false;
    const float t = start.y / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    return true;
}

// Ground at y = -9.5 below the point's height 0 (a path point 9.5 above the land).
float g_Floor = 0.0f;
bool Floor(const Vec3& start, const Vec3& end, LandSegmentHit* hit) {
    if ((start.y > g_Floor) == (end.y > g_Floor)) return false;
    const float t = (start.y - g_Floor) / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    return true;
}

TEST_F(Truck, PlacedOnFlatLandAVehicleRestsAtItsRideHeightFacingTheGivenWay) {
    Chassis::s_LandQuery = &FlatLand;
    VehicleMover* v = Make(0, "");
    Axle* a0 = AddAxle(v, 1.5f, 2, 20.0f, 0.4f, 50000.0f);
    Axle* a1 = AddAxle(v, -1.5f, 2, 20.0f, 0.4f, 50000.0f);
    a0->SetScriptRideHeight(0.5f);
    a1->SetScriptRideHeight(0.5f);
    v->Freeze();
    Matrix4 heading = Matrix4::Identity();
    heading.m[8] = 1.0f; // forward along x
    heading.m[10] = 0.0f;
    // The probes reach from 2 x the box's top + 0.5 above the point to 2 x its bottom -
    // 0.5 below it.
    v->PlaceOnLand(Vec3{5.0f, 1.2f, 7.0f}, heading, false, 0.3f, false);
    // Flat: no lift; the mean ride height - the box's bottom (-0.5) - the front axle's
    // deflection above the ground.
    const float expected = (a0->m_RideHeight + a1->m_RideHeight) * 0.5f + 0.5f - a0->m_StaticDeflection;
    EXPECT_NEAR(v->GetPosition().y, expected, 1e-4f);
    EXPECT_NEAR(v->GetPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(v->GetMatrix().m[8], 1.0f, 1e-5f);
    EXPECT_EQ(v->m_AtRest, 0);
    EXPECT_TRUE(v->IsEnabled());
    EXPECT_EQ(v->m_WheelsOnGround, 4);
    // Three axles: the caller's lift is used.
    AddAxle(v, 0.0f, 2, 20.0f, 0.4f, 50000.0f)->SetScriptRideHeight(0.5f);
    v->PlaceOnLand(Vec3{5.0f, 1.2f, 7.0f}, heading, false, 0.3f, false);
    const float mean = (a0->m_RideHeight + a1->m_RideHeight + 0.5f) / 3.0f;
    EXPECT_NEAR(v->GetPosition().y, mean + 0.3f + 0.5f - a0->m_StaticDeflection, 1e-4f);
    // Without axles: a ride height of 0 and no deflection.
    VehicleMover* bare = Make(0, "");
    bare->PlaceOnLand(Vec3{0.0f, 1.2f, 0.0f}, Matrix4::Identity(), false, 0.2f, false);
    EXPECT_NEAR(bare->GetPosition().y, 0.2f + 0.5f, 1e-5f);
}

TEST_F(Truck, PlacedOnAPathAVehicleFacesAlongOrAgainstItAndFindsTheLandWithin10) {
    StraightRoad road;
    Chassis::s_LandQuery = &Floor;
    VehicleMover* v = Make(0, "");
    AddAxle(v, 1.5f, 2, 20.0f, 0.4f, 50000.0f)->SetScriptRideHeight(0.5f);
    struct Case {
        float floor, distance;
        int32_t direction;
        float y, forwardZ;
    } cases[] = {
        {-9.5f, 5.0f, 1, -9.5f + 0.5f + 0.5f + 0.1f, 1.0f},  // found by the last probe (reach 10)
        {-10.5f, 5.0f, -1, 0.0f + 0.5f + 0.5f + 0.1f, -1.0f}, // out of reach: the point stays
        {0.0f, 20.0f, 1, 1.1f, 1.0f},                         // the last point: the segment before it
    };
    for (const Case& c : cases) {
        g_Floor = c.floor;
        v->PlaceOnPath(&road.path, PathPosition{0.0f, 0.0f, c.distance}, c.direction, false);
        EXPECT_NEAR(v->GetPosition().y, c.y, 1e-4f) << c.floor;
        EXPECT_NEAR(v->GetMatrix().m[10], c.forwardZ, 1e-5f) << c.floor;
        EXPECT_NEAR(v->GetMatrix().m[5], 1.0f, 1e-5f);
    }
}

} // namespace

} // namespace truck_chassis_test
