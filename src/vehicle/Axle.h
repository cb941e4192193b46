#pragma once
// An axle line of a vehicle: its wheels and everything its AXLE scope says of them
// (mass, suspension, roll bar, downforce, whether they are driven, braked and steered,
// the tyre model). At run time it hands drive and brake torque to its wheels' tyres,
// and each step (priority 16000) applies its downforce and built-in roll bar to the
// vehicle's body.
//
// Beside it the two stand-alone roll bars between the first two wheels of one axle:
// AntiRollBar (a car's front or rear axle) and TrailerAntiRollBar (a trailer's last).
//
// Each axle read from a script owns a differential (an open one when its scope names
// none), through which drive, drag and brake torque reach the wheels, and a kinematics,
// which moves the wheels with the suspension. Both join the chassis's part list with the
// axle; until then (and for an axle made in code without them) the axle deletes them and
// shares torque T / n.

#include "sound/Sound3d.h"
#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Differential;
class Kinematics;
class ScriptReader;
class TyreModel;
class Wheel;

class Axle : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Axle, VehicleComponent)

    static constexpr int32_t PRIORITY = 16000;
    static constexpr int32_t MAX_WHEELS = 4;

    Axle();
    // Reset, then the scope up to its "}" (the reader stands after its "{").
    Axle(ScriptReader& reader);
    ~Axle() override;
    // The drive share from the script; steering, brake heat and travel cleared; every
    // wheel it holds reset.
    void Reset() override;
    void Think() override {}
    // Downforce, then the built-in roll bar (nothing while the vehicle is frozen).
    void Update() override;
    // The AXLE scope, up to its "}".
    void ReadScript(ScriptReader& reader) override;
    // The ride height from the script (RIDE-HEIGHT): the one the load split starts from.
    void SetScriptRideHeight(float height) {
        m_ScriptRideHeight = height;
        m_RideHeight = height;
    }

    // Hands torque to the wheels' tyres as brake torque (T / n each, or through the
    // differential's first mode with the torque negated and each share negated back),
    // and J / n of driveline inertia.
    void AddWheelTorques(float torque, float inertia, bool throughDifferential);
    void AddDifferentialTorques(float torque, float inertia) { AddWheelTorques(torque, inertia, true); }
    // Replaces the differential (the old one deleted while the axle still owns it).
    void SetDifferential(Differential* differential);
    // Drive torque x the drive share to the wheels' tyres, through the differential's
    // second mode (T / n each without one).
    void AddDriveTorque(float torque);
    bool IsDriven() const { return m_DriveBias > 0.0f; }
    bool IsBraked() const { return m_BrakeBias > 0.0f; }
    // The built-in roll bar and the bars: a wheel's suspension displacement, as the
    // kinematics measured it (0 without one).
    static float Displacement(const Wheel* wheel);

    int32_t m_WheelCount = 0;
    Wheel* m_Wheels[MAX_WHEELS] = {nullptr, nullptr, nullptr, nullptr};
    float m_BumpStops[2] = {0.0f, 0.0f};
    float m_CaliperAngle = 0.0f;
    int32_t m_BrakeGlowLevel = 0;
    float m_BrakeHeat = 0.0f;
    float m_BrakeHeatFraction = 0.0f;
    void* m_BrakeDisc = nullptr;
    // The axle's skid voice (it takes the ground's skid sample).
    Sound3d m_SurfaceSound;
    TyreModel* m_TyreModel = nullptr;
    float m_Mass = 0.0f;
    float m_StaticDeflection = 0.0f;
    // Along the vehicle, positive towards the front.
    float m_WheelBaseOffset = 0.0f;
    float m_TrackWidth = 0.0f;
    float m_SpringStiffness = 0.0f;
    float m_SpringDamping = 0.0f;
    float m_DampingRatio = 0.0f;
    float m_ReboundDampingRatio = 0.0f;
    float m_RollBarStiffness = 0.0f;
    float m_RideHeight = 0.0f;
    float m_ScriptRideHeight = 0.0f;
    float m_DisplacementSum = 0.0f;
    float m_JounceLimit = 0.15f;
    float m_AntiRoll = 0.0f;
    float m_AntiPitch = 0.0f;
    float m_Downforce = 0.0f;
    float m_LastDownforce = 0.0f;
    float m_SteerAngle = 0.0f;
    float m_DriveBias = 1.0f;
    float m_ScriptDriveBias = 1.0f;
    float m_BrakeBias = 1.0f;
    bool m_Steered = false;
    // SUSPENSION-TYPE (1 BAR, 2 INDEPENDENT), CAMBER and TOE (radians): kept for the
    // kinematics.
    int32_t m_SuspensionType = 0;
    float m_Camber = 0.0f;
    float m_Toe = 0.0f;
    // Whether the scope read to its "}" (false: it ended with the script).
    bool m_ScopeClosed = false;
    Differential* m_Differential = nullptr;
    Kinematics* m_Kinematics = nullptr;
    // Set once the chassis holds the differential and kinematics (it deletes them).
    bool m_PartsInChassis = false;
};

class AntiRollBar : public VehicleComponent {
public:
    GV_OBJECT_CLASS(AntiRollBar, VehicleComponent)

    static constexpr int32_t PRIORITY = 17500;
    enum : int32_t { END_NONE = 0, END_FRONT = 1, END_REAR = 2 };

    // Reads its scope (the reader stands at its "{").
    explicit AntiRollBar(ScriptReader& reader);
    void Reset() override {}
    void Think() override {}
    void Update() override;
    void ReadScript(ScriptReader& reader) override;
    // Finds its axle and wheels (the set-up slot).
    void Setup() override;

    int32_t m_End = END_NONE;
    float m_Stiffness = 0.0f;
    Wheel* m_WheelA = nullptr;
    Wheel* m_WheelB = nullptr;
};

class TrailerAntiRollBar : public VehicleComponent {
public:
    GV_OBJECT_CLASS(TrailerAntiRollBar, VehicleComponent)

    static constexpr int32_t PRIORITY = 17500;

    explicit TrailerAntiRollBar(ScriptReader& reader);
    void Reset() override { m_RollOffset = 0.0f; }
    void Think() override {}
    void Update() override;
    void ReadScript(ScriptReader& reader) override;
    void Setup() override;

    float m_Stiffness = 0.0f;
    float m_RollOffset = 0.0f;
    Wheel* m_WheelA = nullptr;
    Wheel* m_WheelB = nullptr;
};
