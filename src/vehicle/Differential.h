#pragma once
// The differentials (tag "DIFF"): how a torque the axle hands on is shared between its
// wheels. The open Differential gives equal shares; the ADTSDifferential is a
// speed-sensitive locking differential; the Torsen biases torque toward the slower
// wheel by a ratio that grows with the torque it carries. Every axle owns one (an open
// one when its script names none), and one Kinematics, which moves the axle's wheels
// with the suspension each step.

#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Axle;
class Tyre;

class Differential : public ControllerComponent {
public:
    GV_OBJECT_CLASS(Differential, ControllerComponent)

    static constexpr int32_t PRIORITY = 31000;

    Differential();
    void Think() override {}
    void Update() override {}
    void ReadScript(ScriptReader& /*reader*/) override {}

    void SetAxle(Axle* axle) { m_Axle = axle; }
    Axle* GetAxle() const { return m_Axle; }
    // One share of T per wheel of the axle into `shares` (Axle::MAX_WHEELS entries).
    // `mode` is false for brake and drag torque, true for drive torque.
    virtual void SplitTorque(float torque, float* shares, bool mode);

protected:
    int32_t WheelCount() const;
    // The spin rates of the tyres of the axle's first two wheels (0 without one).
    void SpinRates(float* a, float* b) const;

    Axle* m_Axle = nullptr;
};

class ADTSDifferential : public Differential {
public:
    GV_OBJECT_CLASS(ADTSDifferential, Differential)

    // Reads the scope (the reader stands after its "{") up to its "}".
    explicit ADTSDifferential(ScriptReader& reader);
    ADTSDifferential() = default;
    void ReadScript(ScriptReader& reader) override;
    void SplitTorque(float torque, float* shares, bool mode) override;
    // The split for spin rates a and b (wheels 0 and 1).
    void Split(float torque, float a, float b, float* shares) const;

    float m_DiffRatio = 1.0f;
    float m_DiffEfficiency = 1.0f;
    float m_NullBiasRange = 0.1f;
    float m_ConversionBiasRange = 0.5f;
    float m_MaxTorqueBiasRatio = 1.0f;
    bool m_VariableLocking = false;
    float m_NullLockingTorque = 1000.0f;
    float m_AycCoupling = 0.0f;
    float m_LockingBias = 3.2f;
    float m_ReverseBias = 2.8f;
};

class Torsen : public Differential {
public:
    GV_OBJECT_CLASS(Torsen, Differential)

    static constexpr int32_t PRIORITY = 19500;

    explicit Torsen(ScriptReader& reader);
    Torsen();
    void Reset() override;
    void Setup() override;
    // Recomputes the bias from the torque it carried and the tyres' grip.
    void Update() override;
    void ReadScript(ScriptReader& reader) override;
    void SplitTorque(float torque, float* shares, bool mode) override;
    // The drive split for spin rates a and b at drive-shaft speed w.
    void Split(float torque, float a, float b, float w, float* shares);

    Tyre* m_Tyre0 = nullptr;
    Tyre* m_Tyre1 = nullptr;
    float m_LastTorque = 0.0f;
    float m_Bias = 1.0f;
    float m_BiasRatio = 3.0f;
    float m_LockTorque = 2500.0f;
    float m_Preload = 1000.0f;
};

// The suspension kinematics of one axle (tag "KINEM", priority 16500): each wheel's
// suspension displacement, its camber and toe from the axle's geometry (with castor
// camber on steered axles), and its place in the vehicle frame.
class Kinematics : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Kinematics, VehicleComponent)

    static constexpr int32_t PRIORITY = 16500;
    static constexpr int32_t MAX_POLY_ROWS = 4;
    static constexpr int32_t MAX_TABLE_ROWS = 32;
    enum : int32_t { SUSPENSION_UNSET = 0, SUSPENSION_BAR = 1, SUSPENSION_INDEPENDENT = 2 };
    enum : int32_t { DATA_UNSET = 0, DATA_POLYNOMIAL = 1, DATA_TABLE = 2 };

    Kinematics();
    void Reset() override { m_Cleared = 0.0f; }
    void Think() override {}
    void Update() override;
    // The KINEMATICS scope up to its "}".
    void ReadScript(ScriptReader& reader) override;

    void SetAxle(Axle* axle) { m_Axle = axle; }
    // Lateral, longitudinal, camber and toe offsets at deflection x from the
    // polynomial rows (all 0 unless 1 to 4 POLYNOMIAL rows are held).
    void Evaluate(float x, float out[4]) const;
    // The steering's castor angle (radians); the steering supplies it once it is
    // fitted, 0 until then.
    static float (*s_CastorAngle)(const VehicleComponent* steering);

    struct Row {
        float lateral;
        float longitudinal;
        float camber;
        float toe;
    };

    int32_t m_SuspensionType = SUSPENSION_UNSET;
    int32_t m_DataType = DATA_UNSET;
    Row m_Rows[MAX_TABLE_ROWS] = {};
    int32_t m_RowCount = 0;
    float m_Camber = 0.0f;
    float m_Toe = 0.0f;
    Axle* m_Axle = nullptr;
    float m_Cleared = 0.0f;
};
