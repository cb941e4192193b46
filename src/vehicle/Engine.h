#pragma once
// The engine (tag "ENG", priority 2000): turns the driver's throttle into a torque at
// the engine's current speed (rpm, 0 = stopped). Its torque curve is a table of (rpm,
// torque) points: the first rpm is the idle speed, the last the top speed. The clutch
// integrates the engine speed each step from the engine's torque; the gearbox changes
// gear by it.
//
// Three kinds: the plain Engine; the truck engine, which also pushes a truck that pulls
// a trailer and drags it on a lifted throttle (both straight onto the body); and the
// traction-control engine (ENGINE RACE-CAR) with its stutter at low health and its
// power bands.

#include "vehicle/Table2d.h"
#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Gearbox;
class Chassis;
class Clutch;

class Engine : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Engine, VehicleComponent)

    static constexpr int32_t PRIORITY = 2000;
    enum Response : int32_t { RESPONSE_LINEAR = 0, RESPONSE_SQUARED = 1 };

    // The defaults; reads nothing.
    Engine();
    // The defaults, then the scope (the reader stands on or before its "{").
    Engine(ScriptReader& reader, VehicleMover* vehicle);
    // Clears the vehicle's engine slot when it points here.
    ~Engine() override;
    // A new engine with every field of `other` (the table copied).
    static Engine* Clone(const Engine& other);

    void Reset() override;
    void Think() override {}
    void Update() override;
    // The peak scan over the torque table.
    void Setup() override;
    void PreStep() override {}
    void ReadScript(ScriptReader& reader) override;

    // The engine's output at its speed for a throttle t: TorqueAt(rpm) t - (1 - t) friction.
    virtual float OutputTorque(float t);
    // The throttle from the vehicle's input (squared with RESPONSE SQUARED); below idle
    // at least 0.18 with the clutch opened for the step.
    virtual void UpdateThrottle();
    // The torque curve at an engine speed: 0 while stopped; the idle value below idle;
    // the table up to the top speed; the limiter band over limiterRange; then 0.
    virtual float TorqueAt(float rpm) const;
    // One script word (the current token); false when it is not the engine's.
    virtual bool ReadKeyword(ScriptReader& reader);

    // Runs at idle (completing a running gear change) when stopped.
    void Start();
    void Stop() { m_Rpm = 0.0f; }
    // The road speed at the top rpm in the highest gear; 0 without a gearbox.
    float GetSpeedAtMaxRpm() const;
    float IdleRpm() const { return m_TorqueTable.FirstX(); }
    float TopRpm() const { return m_TorqueTable.LastX(); }
    bool IsRunning() const { return m_Rpm != 0.0f; }

    // The vehicle's engine when it is one.
    static Engine* Of(const VehicleMover* vehicle);

    // ---- Fields --------------------------------------------------------------------------
    bool m_HasNos = false;
    bool m_NosActive = false;
    float m_NosStrength = 1.0f;
    float m_NosAmount[3] = {0.0f, 0.0f, 0.0f};
    float m_NosFactor = 1.0f;
    float m_NosRpm = 0.0f;
    Table2d m_TorqueTable;
    float m_Rpm = 0.0f;
    float m_Efficiency = 1.0f;
    float m_LimiterRange = 300.0f;
    float m_FrictionTorque = 0.0f;
    float m_ThrottleValue = 0.0f;
    bool m_LimiterOn = false;
    float m_PeakPower = 150.0f;
    float m_PeakTorque = 150.0f;
    float m_FlyWheelInertia = 0.2f;
    float m_Friction1 = 0.0f;
    float m_Friction2 = 0.0f;
    int32_t m_Response = RESPONSE_LINEAR;

protected:
    void CopyFrom(const Engine& other);
    // The vehicle's throttle input (0 without a vehicle).
    float ThrottleInput() const;
};

// The truck's engine: the base engine plus a push that helps a truck pull its trailer
// and a drag on a lifted throttle, both added straight to the truck's body.
class TruckEngine : public Engine {
public:
    GV_OBJECT_CLASS(TruckEngine, Engine)

    TruckEngine() = default;
    TruckEngine(ScriptReader& reader, VehicleMover* vehicle);

    void Reset() override;
    void Update() override;
    void Setup() override;
    // Also no throttle while a gear change is under way past 0.35 of its progress, nor
    // in reverse above 10 m/s.
    void UpdateThrottle() override;
    // The forward force of the trailer push for the step (0 without a trailer, in
    // reverse, or with the trailer turned beyond the alignment limit).
    float TrailerPush(float traction, float fade) const;

    Chassis* m_TruckChassis = nullptr;
    Gearbox* m_TruckGearbox = nullptr;
    // Written by the player's truck each step; used once and cleared.
    float m_Boost = 0.0f;
    float m_LastPush = 0.0f;
    float m_LastDrag = 0.0f;
};

// ENGINE RACE-CAR: the base engine with a traction-control watch (it only notes wheel
// spin), a stutter that grows as the vehicle's health falls, a one-step throttle floor,
// and the rpm bands over which its power reaches each tenth of the peak.
class TractionControlEngine : public Engine {
public:
    GV_OBJECT_CLASS(TractionControlEngine, Engine)

    static constexpr int32_t PRIORITY = 2100;
    static constexpr int32_t BANDS = 10;

    TractionControlEngine();
    TractionControlEngine(ScriptReader& reader, VehicleMover* vehicle);

    void Reset() override;
    void Setup() override;
    void UpdateThrottle() override;
    float OutputTorque(float t) override;
    bool ReadKeyword(ScriptReader& reader) override;

    // The rpm range (low, high) of band i (clamped to 0..9).
    void GetPowerBand(int32_t i, float* low, float* high) const;
    void SetThrottleCap(float cap) { m_ThrottleCap = cap; }
    // The traction-control throttle: notes wheel spin, returns t unchanged.
    float TractionThrottle(float t);
    // The stutter throttle of t, from the vehicle's health.
    float StutterThrottle(float t);

    Gearbox* m_GearboxLink = nullptr;
    Chassis* m_RaceChassis = nullptr;
    Clutch* m_RaceClutch = nullptr;
    float m_TcStrength = 0.0f;
    bool m_TcActed = false;
    float m_HealthEffect = 0.0f;
    int32_t m_StutterSeed = 99;
    int32_t m_StutterCountdown = 0;
    int32_t m_StutterLength = 0;
    float m_LastOutput = 0.0f;
    float m_LastStutterOutput = 0.0f;
    float m_TorqueMultiplier = 1.0f;
    float m_TorqueOffset = 0.0f;
    float m_PowerBands[BANDS][2] = {};
    float m_ThrottleCap = 0.0f;

private:
    void ResetBands();
};
