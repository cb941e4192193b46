#pragma once
// The truck and trailer chassis (chassis kinds 2 and 3) and the small parts that complete
// a truck: the yaw controllers, the wheel-force applier that eases the wheels' torque on
// the body while the trailer is jack-knifed, and the truck tyre whose slip shaping
// depends on the trailer's angle.
//
// The truck finds its trailer as the follower of one of its joints; the trailer finds its
// truck as the leader of one of its own.

#include "core/Maths.h"
#include "vehicle/Chassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/Wheel.h"

#include <cstdint>

class TrailerAntiRollBar;
struct Joint;

// The gearbox's gear for the truck's parts: 0 neutral, 1-13 forward, 14 reverse. It is
// the one place that reads the gearbox; a vehicle without one counts as in a forward gear.
int32_t TruckGear(const VehicleMover* vehicle);
constexpr int32_t TRUCK_REVERSE_GEAR = 14;

class TruckChassis : public Chassis {
public:
    GV_OBJECT_CLASS(TruckChassis, Chassis)

    explicit TruckChassis(VehicleMover* vehicle) : Chassis(vehicle) {}

    bool IsTruck() const override { return true; }
    // Under the truck handling, a truck yaw controller when the chassis has none; then
    // the base set-up.
    void Setup() override;
    // The truck yaw controller's gain (YAW-CONTROL clamped to 0..1) and threshold.
    void CheckPhysicsType() override;
    // The lever rule over the first axle and the rear axles (the third shares the
    // second's half).
    void DistributeLoad(bool measure) override;
    // The trailer's matrix kept for a rescue; the ground guard at the probe point and
    // again above the cab's front.
    void PostSyncFromBody() override;
    // CONTROLS-TAKE-OFF, YAW-CONTROL, AUTOHANDBRAKE; the truck's STEERING through
    // MakeSteering; others the base's.
    bool ReadKeyword(ScriptReader& reader) override;
    Steering* MakeSteering(ScriptReader& reader) override;

    // The first joint whose follower is set: the trailer and that joint (null, null
    // when there is none).
    void FindTrailer(VehicleMover** trailer, Joint** joint) const;
    VehicleMover* GetTrailer() const;

    bool m_ControlsTakeOff = false;
    float m_YawControl = 0.5f;
    float m_YawThreshold = 0.5f;
};

class TrailerChassis : public Chassis {
public:
    GV_OBJECT_CLASS(TrailerChassis, Chassis)

    explicit TrailerChassis(VehicleMover* vehicle);

    bool IsTrailer() const override { return true; }
    void Reset() override;
    // The base set-up; the rear wheels (the last axle's first two) and the probe point.
    void Setup() override;
    // Swing, the rear tyres' forced load, the roll offset, the braking assist; then the
    // base update.
    void Update() override;
    // The whole mass on the first axle (the truck carries the front through the joint).
    void DistributeLoad(bool measure) override;
    // When the truck was pulled back this step, the trailer starts from the matrix the
    // truck saw, and ends upright on the truck's joint.
    void PreSyncFromBody() override;
    void PostSyncFromBody() override;
    // ANTI-ROLL-BAR: the trailer's bar; others the base's.
    bool ReadKeyword(ScriptReader& reader) override;

    // The towing vehicle (the leader of a joint) and its chassis.
    VehicleMover* GetTruck() const;
    // The swing: the target decays, follows the input, and the tail load falls while
    // the trailer yaws towards the target; a sideways push with the input.
    void SwingStep(float yawRate, float step);

    Wheel* m_RearWheels[2] = {nullptr, nullptr};
    TrailerAntiRollBar* m_AntiRollBar = nullptr;
    float m_TailLoad = 20000.0f;
    float m_SwingGain = 1.0f;
    float m_MinLoadFactor = 0.2f;
    float m_SwingTarget = 0.0f;
    float m_LoadFactor = 1.0f;
    float m_SlipAngle = 0.0f;
    float m_SwingInput = 0.0f;
    // Written by the player's truck each step; used once and cleared.
    float m_BrakeAssist = 0.0f;
    Matrix4 m_SavedMatrix = Matrix4::Identity();
};

// "AYC": spins a truck held on the throttle at a standstill (the player's only).
class YawController : public ControllerComponent {
public:
    GV_OBJECT_CLASS(YawController, ControllerComponent)

    static constexpr int32_t PRIORITY = 28000;

    YawController();
    void Think() override {}
    void Update() override;
    void ReadScript(ScriptReader& /*reader*/) override {}
};

// The truck's: damps sudden changes of the yaw rate, then the stand-still spin.
class TruckYawController : public YawController {
public:
    GV_OBJECT_CLASS(TruckYawController, YawController)

    void Reset() override;
    void Update() override;

    float m_Unused[3] = {0.0f, 0.0f, 0.0f};
    float m_YawRateFiltered = 0.0f;
    float m_YawMemory = 0.0f;
    float m_Threshold = 0.5f;
};

class TruckWheelForceApplier : public WheelForceApplier {
public:
    GV_OBJECT_CLASS(TruckWheelForceApplier, WheelForceApplier)

    explicit TruckWheelForceApplier(Wheel* wheel) : WheelForceApplier(wheel) {}
    void Setup() override;
    // 1.0, lowered towards 0.1 while the trailer stands 14 to 29.5 degrees or more off
    // the truck's heading.
    float GetTorqueFadeSpeed() const override;

    TruckChassis* m_TruckChassis = nullptr;
};

class TruckTyre : public Tyre {
public:
    GV_OBJECT_CLASS(TruckTyre, Tyre)

    explicit TruckTyre(TyreModel* model) : Tyre(model) {}
    void Reset() override;
    void Setup() override;
    // The trailer factor from the truck's and trailer's headings and the throttle; then
    // the tyre's update.
    void Update() override;
    float ComputeSlipAngle(float previous, float speedLong, float speedLat) const override;
    float ComputeSlipRatio(float speed, float radius, float spin) const override;

    TruckChassis* m_TruckChassis = nullptr;
    float m_TrailerFactor = 1.0f;
};

// The dot product of two vehicles' forward axes.
float HeadingDot(const VehicleMover* a, const VehicleMover* b);
