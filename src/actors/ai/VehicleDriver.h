#pragma once
// The drivers: the small objects that turn a brain's look-ahead list (kept in the
// vehicle) into the vehicle's target speed, steering, throttle, brake and handbrake.
// Three kinds share one law in three steps (target speed, steering, pedals):
// AIVehicleDriver (race brains, normal handling), AIRaceDriver (race brains under the
// handling modes 1 and 3) and TrafficDriver (ordinary traffic; gentler). A vehicle owns
// its one driver (VehicleMover::SetDriver); the vehicle calls only the virtual steps.
//
// Zero denominators are guarded: no grip is measured from a vehicle of no mass (the
// last values stay), a negative grip counts as 0, a zero-length look-ahead segment is
// skipped and a steering range of 0 steers straight, so no NaN reaches the controls.

#include "core/Maths.h"

#include <cstdint>

class VehicleMover;

// The driver as the vehicle sees it: the three steps and the reset, all virtual and
// defined here or pure, so the vehicle needs this header only.
class VehicleDriver {
public:
    static constexpr int32_t POINTS = 15;

    explicit VehicleDriver(VehicleMover* v) : vehicle(v) {}
    virtual ~VehicleDriver() = default;
    VehicleDriver(const VehicleDriver&) = delete;
    VehicleDriver& operator=(const VehicleDriver&) = delete;

    // The driving state back to its start (segment lengths 0, grips unmeasured).
    virtual void Reset() {
        for (float& s : segmentLength) s = 0.0f;
        longGrip = latGrip = -1.0f;
        latGripUsage = longGripUsage = 0.0f;
    }
    // The vehicle's target speed from the look-ahead corners, the grip and the engine;
    // with `reseedTyres` every tyre's static load is set from the vehicle's weight first.
    virtual void updateTargetSpeed(bool reseedTyres) = 0;
    // The steering input towards the look-ahead point at the steering radius.
    virtual void updateSteering() = 0;
    // Throttle, brake and handbrake from the target speed; the six gains are not used.
    virtual void updatePedals(const float gains[6]) = 0;

    float segmentLength[POINTS] = {};
    float longGrip = -1.0f;
    float latGrip = -1.0f;
    float latGripUsage = 0.0f;
    float longGripUsage = 0.0f;
    VehicleMover* vehicle = nullptr;
};

// The shared law; the other two kinds change a few of its numbers.
class AIVehicleDriver : public VehicleDriver {
public:
    explicit AIVehicleDriver(VehicleMover* vehicle) : VehicleDriver(vehicle) { AIVehicleDriver::Reset(); }

    void Reset() override;
    void updateTargetSpeed(bool reseedTyres) override;
    void updateSteering() override;
    void updatePedals(const float gains[6]) override;

    // The look-ahead point at radius r around the vehicle (point 0 becomes the vehicle's
    // position first).
    Vec3 findLookAheadPoint(float radius);
    // The grips and their usage from the tyres.
    void measureGrip(bool reseedTyres);

    int32_t notBraking = 1;
    float prevTargetSpeed = 0.0f;
    float lastBrake = 0.0f;

protected:
    // What the kinds change in the shared law.
    struct Tuning {
        float cornerFactor = 0.5f;       // corner speed sqrt(R latGrip factor)
        bool trafficCornerBoost = false; // (1 / (1.2 - cos))^2 below a cosine of 0.2
        float cosineFloor = 0.3f;
        float marginScale = 1.0f;        // braking margin B times this
        bool trafficCornerReach = false; // corners count only beyond a reach
        float smoothingExponent = 0.05f;
        bool steerGripGain = true;
        float throttleGain = 1.0f / 3.0f;
        float fullBrakeAbove = 2.0f;
        float brakeGain = 0.5f;
    };
    virtual Tuning tuning() const { return Tuning{}; }
    virtual float steeringRadius(float speed) const { return lookAheadDistance(speed); }
    // The look-ahead numbers a + b v + c v^2.
    float lookAheadDistance(float speed) const;
};

class AIRaceDriver : public AIVehicleDriver {
public:
    explicit AIRaceDriver(VehicleMover* vehicle) : AIVehicleDriver(vehicle) {}
    void Reset() override {
        cornerFactor = 0.85f;
        AIVehicleDriver::Reset();
    }
    float cornerFactor = 0.85f;

protected:
    Tuning tuning() const override;
    float steeringRadius(float speed) const override;
};

class TrafficDriver : public AIVehicleDriver {
public:
    explicit TrafficDriver(VehicleMover* vehicle) : AIVehicleDriver(vehicle) {}

protected:
    Tuning tuning() const override;
    float steeringRadius(float speed) const override { return 1.2f * lookAheadDistance(speed); }
};
