#pragma once
// The gearbox (tag "GRBX"): the gear ratios, the automatic and semi-automatic choice of
// gear, the timed gear change (during which the clutch opens and the engine's throttle
// is cut), the clutch torque turned into wheel torque, and road speeds for the engine,
// clutch and computer drivers. Gears: 0 neutral, 1 to 13 forward, 14 reverse.
//
// Gearbox (priority 9000) is what a car script fits; a truck's TruckGearbox (9200)
// changes by a pair of suggested engine speeds within its low range of gears.

#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Engine;
class Chassis;

class Gearbox : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Gearbox, VehicleComponent)

    static constexpr int32_t PRIORITY = 9000;
    static constexpr int32_t MAX_GEARS = 13;
    static constexpr int32_t NEUTRAL = 0;
    static constexpr int32_t REVERSE = 14;
    enum Mode : int32_t { MODE_NONE = 0, MODE_AUTO = 1, MODE_SEMI = 2, MODE_MANUAL = 3 };
    // The change-sound states.
    enum ChangeState : int32_t { CHANGE_DOWN = 0, CHANGE_UP_FIFTH = 4, CHANGE_REFUSED = 5, CHANGE_NONE = 6 };

    Gearbox();
    ~Gearbox() override;
    static Gearbox* Clone(const Gearbox& other);

    void Reset() override;
    void Think() override {}
    void Update() override;
    // Clears the one-step requests the shift mode does not keep.
    void PreStep() override;
    // Reads up to the scope's "}" (the reader stands on or before its "{").
    void ReadScript(ScriptReader& reader) override;

    // The running change advances, the drag is taken, and the clutch torque comes back
    // as wheel torque in the current gear.
    virtual float TransmitTorque(VehicleMover* vehicle, float torque, Engine* engine);
    virtual bool ShiftUp();
    virtual bool ShiftDown();
    virtual bool ReadKeyword(ScriptReader& reader);

    // The ratio of a gear (-1: the current one): 0 for neutral, the negated
    // REVERSE-RATIO for reverse.
    float Ratio(int32_t gear = -1) const;
    // x x ratio(gear) x final ratio.
    float RatioOf(float x, int32_t gear = -1) const { return x * Ratio(gear) * m_FinalRatio; }
    // The road speed at an engine speed in a gear (-1: the current one), over the mean
    // tyre radius of the driven axles (1.0 without any). In neutral, or without a final
    // ratio, the largest finite float.
    float SpeedAtRpm(float rpm, int32_t gear = -1) const;
    // A change has begun and not yet run out.
    bool IsChanging() const { return m_ChangeProgress > 0.0f; }
    // Ends a running change at once (the engine's start does).
    void CompleteChange();
    // Starts a change to `gear` in the given direction at the down-change rate (the
    // into-reverse and out-of-reverse changes at low speed).
    void BeginDirectChange(int32_t gear, bool up);

    static Gearbox* Of(const VehicleMover* vehicle);

    // ---- Fields --------------------------------------------------------------------------
    int32_t m_ActiveMode = MODE_NONE;
    int32_t m_ShiftMode = MODE_NONE;
    int32_t m_ChangeState = CHANGE_NONE;
    float m_ChangeRate = 0.0f;
    float m_UpChangeRate = 1.0f / 90.0f;
    float m_DownChangeRate = 0.05f;
    bool m_ChangingUp = false;
    bool m_ShiftUpRequest = false;
    bool m_ShiftDownRequest = false;
    int32_t m_Gear = NEUTRAL;
    float m_ChangeProgress = 0.0f;
    float m_WheelSpeed = 0.0f;
    float m_DragTorque = 0.0f;
    float m_Friction1 = 0.0f;
    float m_Friction2 = 0.0f;
    int32_t m_GearCount = 0;
    // NUM-GEARS as the script gave it: GEARS reads that many values (those beyond the
    // table are dropped).
    int32_t m_ScriptGearCount = 0;
    float m_GearRatios[MAX_GEARS + 1] = {};
    float m_ReverseRatio = 0.0f;
    float m_FinalRatio = 0.0f;
    float m_Inertia = 1.0f;
    float m_WheelTorque = 0.0f;

protected:
    void CopyFrom(const Gearbox& other);
    // The change state and rate of a change that began this step.
    void NoteChangeStart();
    // Reads words until one is refused; "}" ends well, anything else is reported with
    // the class's name.
    void ReadWords(ScriptReader& reader, const char* className);
    float VehicleSpeed() const;
    // The clutch's pedal (0 without a clutch) and its setter.
    float ClutchPedal() const;
    void SetClutchPedal(float value);
};

class TruckGearbox : public Gearbox {
public:
    GV_OBJECT_CLASS(TruckGearbox, Gearbox)

    static constexpr int32_t PRIORITY = 9200;

    TruckGearbox();
    void Reset() override;
    void Update() override;
    void Setup() override;
    void ReadScript(ScriptReader& reader) override;
    bool ReadKeyword(ScriptReader& reader) override;

    Chassis* m_TruckChassis = nullptr;
    float m_SuggestedDownRpm = -1.0f;
    float m_SuggestedUpRpm = -1.0f;
    int32_t m_LowBox = 6;
    int32_t m_Box = 0;
};
