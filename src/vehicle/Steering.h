#pragma once
// The steering: once a step (priority 14000, before the wheels and tyres) it turns the
// vehicle's steering input into the angle of every steered axle and each of its wheels.
// The target angle depends on who drives (control mode): 0 and 2 follow the input
// directly, 1 and 11 ask PlayerTarget, 3 holds the angle, every other mode asks
// DriverTarget; the angle then moves towards the target by at most the step the target
// allowed. Wheels take the axle angle (DEFAULT) or their Ackermann angle (ACKERMAN).
//
// Steering is the shared base (its PlayerTarget is abstract); GenericSteering keeps the
// steered tyres near their peak slip angle, slows the steering as the vehicle yaws into
// the turn and counter-steers when the rear slides; TruckSteering is the truck's.

#include "core/Maths.h"
#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Axle;
class ScriptReader;
class Tyre;

class Steering : public ControllerComponent {
public:
    GV_OBJECT_CLASS(Steering, ControllerComponent)

    static constexpr int32_t PRIORITY = 14000;
    enum ControllerType : int32_t { DEFAULT = 0, ACKERMAN = 1 };

    Steering();
    // Clears the vehicle's steering slot when it holds this part.
    ~Steering() override;

    void Reset() override;
    void Think() override {}
    void Update() override;
    // Words offered to ReadKeyword until it refuses one, which must be "}" (else logged
    // and reported; the rest of the scope is the caller's).
    void ReadScript(ScriptReader& reader) override;

    virtual Steering* Clone() const { return nullptr; }
    // NAME, TURN-SPEED, CONTROLLER, ASSIST-TYPE, MAX-STEERING-ANGLE, CASTOR-ANGLE,
    // ASSIST-WEIGHT and "{"; false for any other word.
    virtual bool ReadKeyword(ScriptReader& reader);
    // The axle's target angle for this step; `maxStep` comes in as the largest angle and
    // may be replaced by the largest change allowed this step.
    virtual float PlayerTarget(Axle* axle, float input, float* maxStep) = 0;
    virtual float DriverTarget(Axle* axle, float input, float* maxStep);

    // The largest axle angle magnitude that keeps the tyres near their peak (at most
    // maxSteeringAngle).
    float GripLimit(float input, float angle, float slipAngle, float peakSlipAngle) const;
    // A wheel's angle at `lateralOffset` from the centre line for the axle angle; the
    // axle angle itself when the first and last axles are at the same place.
    float AckermannAngle(float angle, float lateralOffset) const;

    float m_CastorAngle = 0.10471976f;
    float m_TurnSpeed = 2.268928f;
    float m_MaxSteeringAngle = 0.7853982f;
    float m_LastInput = 0.0f;
    int32_t m_ControllerType = ACKERMAN;

protected:
    // The scope's messages name the class ("Steering", "GenericSteering", "TruckSteering").
    virtual const char* ScopeName() const { return "Steering"; }
    void CopySteeringFrom(const Steering& other);
};

class GenericSteering : public Steering {
public:
    GV_OBJECT_CLASS(GenericSteering, Steering)

    GenericSteering() = default;
    // Reads its scope; the reader stands after the "{".
    explicit GenericSteering(ScriptReader& reader);

    Steering* Clone() const override;
    float PlayerTarget(Axle* axle, float input, float* maxStep) override;
    float DriverTarget(Axle* axle, float input, float* maxStep) override;
    // The tyre of the unsteered axles with the largest |slip angle| (the later of equals);
    // null when there is none.
    Tyre* FindSlidingTyre() const;

protected:
    const char* ScopeName() const override { return "GenericSteering"; }
};

// A vehicle-frame vector of a world vector (by the rotation rows).
Vec3 WorldToVehicleFrame(const Matrix4& m, const Vec3& v);
