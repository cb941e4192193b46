#pragma once
// The chassis of every vehicle on the road that is not a truck or trailer: cars (traffic
// and generic vehicles), race cars (police, mission and power-up vehicles) and bikes.
//
// CarChassis adds the race-car parts to the vehicle script (race clutch, engine and
// steering, four-wheel drive, traction assist, automatic handbrake), finds or makes its
// driver assists at set-up, records which axles are driven, and measures every step the
// rear slip angle and yaw rate the assists read, an oversteer timer the tyre model reads
// for rear-driven player cars, and the bounce after an impact. RaceCarChassis always
// fits the race-car clutch, engine, gearbox and steering. BikeChassis leans the bike
// into its turns and keeps its stabiliser stiff.
//
// Main thread only.

#include "vehicle/Chassis.h"

#include <cstdint>

class RaceCarBrakes;
class RaceCarStabilityAssist;
class RaceCarTractionAssist;
class Wheel;
class YawController;

class CarChassis : public Chassis {
public:
    GV_OBJECT_CLASS(CarChassis, Chassis)

    enum DriveLayout : int32_t { DRIVE_NONE = 0, DRIVE_FRONT = 1, DRIVE_REAR = 2, DRIVE_BOTH = 3 };

    explicit CarChassis(VehicleMover* vehicle);

    // Every chassis of this family is a race-car chassis to the parts that ask (engine,
    // brakes): it measures the rear slip angle they read.
    bool IsRaceCar() const override { return true; }
    void Reset() override;
    // The stabiliser switch, the base update, the yaw rate, the rear slip angle, the
    // oversteer timer and the bounce limit.
    void Update() override;
    // The assists found or made for the physics type, the base set-up, the drive layout
    // and the tyres' owner chassis.
    void Setup() override;
    // DEBUG-CAR, AUTOHANDBRAKE, CLUTCH, ENGINE, GEARBOX, i4WD, STEERING, TRACTION-ASSIST;
    // other words go to the base chassis.
    bool ReadKeyword(ScriptReader& reader) override;
    void CheckPhysicsType() override;
    // The sum of the Pacejka tyres' peak forces at a quarter of the vehicle's weight;
    // with `withRaceBrakes` and race-car brakes fitted, times (1 + their gain).
    virtual float GetBrakeCapacity(bool withRaceBrakes) const;

    // The oversteer timer's step for a frame of `step` seconds (public for its tests).
    void StepOversteerTimer(float step);

    RaceCarStabilityAssist* m_StabilityAssist = nullptr;
    YawController* m_YawControl = nullptr;
    RaceCarBrakes* m_RaceBrakes = nullptr;
    float m_RearSlipAngle = 0.0f;
    float m_YawRate = 0.0f;
    float m_RearAxleOffset = -1.5f;
    float m_OversteerTimer = 0.0f;
    int32_t m_DriveLayout = DRIVE_NONE;

protected:
    // Puts a drivetrain part into the vehicle's slot and this chassis's list (a part the
    // slot held goes); null does nothing.
    void FitPart(VehicleComponent** slot, VehicleComponent* part);
    bool ReadClutch(ScriptReader& reader, bool race);
    bool ReadEngine(ScriptReader& reader, bool race);
    bool ReadGearbox(ScriptReader& reader, bool race);
    bool ReadSteering(ScriptReader& reader, bool race);
};

// Police, mission and power-up vehicles: the race-car parts whatever the scope says, and
// a stability assist under the truck handling as well.
class RaceCarChassis : public CarChassis {
public:
    GV_OBJECT_CLASS(RaceCarChassis, CarChassis)

    explicit RaceCarChassis(VehicleMover* vehicle) : CarChassis(vehicle) {}

    bool ReadKeyword(ScriptReader& reader) override;
    void CheckPhysicsType() override;
};

class BikeChassis : public Chassis {
public:
    GV_OBJECT_CLASS(BikeChassis, Chassis)

    // Upright, its stabiliser on, reset.
    explicit BikeChassis(VehicleMover* vehicle);

    void Reset() override;
    void Setup() override;
    // The lean torques, the stiff stabiliser and both tyres' forced load.
    void Update() override;

    Wheel* m_FrontWheel = nullptr;
    Wheel* m_RearWheel = nullptr;
};
