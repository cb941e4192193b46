#pragma once
// The tyre of a wheel. Once per step it turns the wheel's ground state (load, ground
// speeds, camber, steering angle) into a slip angle and a slip ratio, integrates the
// wheel's spin from the drive and brake torques the other parts added during the step,
// asks its tyre model for the longitudinal and lateral force, and leaves both, turned
// into the wheel's ground frame, for the wheel to apply. Its priority is 18500 plus its
// model's number: after the wheel, axle and bars, before the wheel's force applier.
//
// Slip angle: atan(lateral / |longitudinal|) of the ground speed at the wheel in the
// steered wheel's frame; slip ratio: (radius x spin - v) / |v|, positive when driving,
// negative when braking, -1 when locked.

#include "vehicle/VehicleComponent.h"

#include <cstdint>

class MeshGenerator;
class CarChassis;
class T_INSTANCE;
class TyreModel;
class Wheel;
struct Matrix4;

class Tyre : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Tyre, VehicleComponent)

    static constexpr int32_t BASE_PRIORITY = 18500;
    static constexpr int32_t CACHE_SIZE = 17;

    // The tyre for the model (null for none): a race tyre under the race-car handling, a
    // truck tyre on a truck's chassis, else this class.
    static Tyre* Create(TyreModel* model, Wheel* wheel, Chassis* chassis);
    explicit Tyre(TyreModel* model);
    // Deletes the tyre's generated mesh.
    ~Tyre() override;
    Tyre(const Tyre&) = delete;
    Tyre& operator=(const Tyre&) = delete;

    // Every living tyre on `model` lets go of it, and so does its wheel's axle (the tyre
    // then makes no force and builds no mesh; the axle builds no wheels): the tyre
    // models' pool frees its models at the level's unload while the level's vehicles may
    // still stand in the world. Main thread only.
    static void ForgetModel(const TyreModel* model);

    void Reset() override;
    void Think() override {}
    void Update() override;
    void Setup() override;
    void ReadScript(ScriptReader& /*reader*/) override {}

    virtual float RelaxSlipAngle(float current, float speed, float target, float length) const;
    virtual float ComputeSlipAngle(float previous, float speedLong, float speedLat) const;
    virtual float RelaxSlipRatio(float current, float speed, float a, float b, float length) const;
    virtual float ComputeSlipRatio(float speed, float radius, float spin) const;
    virtual float IntegrateSpin(float brakeTorque, float driveTorque, float roadTorque, float spin, float inertia,
                                int32_t gear);
    virtual void LimitSlip(float* slipAngle, float* slipRatio, float speedSquared);

    // The tyre's own generated mesh: a clone of its model's TYREGEN generator, coloured,
    // sized by the model's dimensions and built (its materials found through the
    // vehicle's archives when the model has none). Without a TYREGEN the tyre has none,
    // its scale is (1, 1, 1) and its matrix goes nowhere.
    void CreateMesh();
    void GetMeshScale(T_INSTANCE* wheelInstance, float scale[3]) const;
    void SetMeshParam(const Matrix4& matrix);
    // The wheel's drawn instance and caliper (the scene's wheel nodes).
    void SetDisplayInstances(T_INSTANCE* wheel, T_INSTANCE* caliper) {
        m_DisplayInstance = wheel;
        m_CaliperInstance = caliper;
    }

    float m_DrivelineInertia = 0.0f;
    float m_FeedbackSlipAngle = 0.0f;
    float m_FeedbackSlipRatio = 0.0f;
    float m_FeedbackUsage = 0.0f;
    float m_SlipLimited = 0.0f;
    float m_FeedbackForceLat = 0.0f;
    float m_MfCache[CACHE_SIZE] = {};
    float m_SlipScaleBlend = 1.0f;
    float m_SlipLimitBlend = 0.0f;
    float m_SlipAngle = 0.0f;
    float m_SlipRatio = 0.0f;
    float m_PeakSlipAngle = 0.000767f;
    float m_PeakTractionSlip = 0.05f;
    float m_PeakBrakingSlip = 0.05f;
    float m_MaxForceLat = 0.0f;
    float m_MaxForceLong = 0.0f;
    float m_Deflection = 0.0f;
    float m_Grip = 1.0f;
    float m_LongStiffnessPerDegree = 0.0f;
    uint8_t m_InContact = 1;
    float m_ForceLong = 0.0f;
    float m_ForceLat = 0.0f;
    float m_NormalLoad = 250.0f;
    float m_RollingResistance = 1.0f;
    float m_WheelSpeedLong = 0.0f;
    float m_WheelSpeedLat = 0.0f;
    // Radians per second about the wheel's axle.
    float m_SpinRate = 0.0f;
    float m_SpinAccel = 0.0f;
    float m_SpinAccelFiltered = 0.0f;
    float m_SpinAccelPrev = 0.0f;
    CarChassis* m_RaceChassis = nullptr;
    Wheel* m_Wheel = nullptr;
    TyreModel* m_Model = nullptr;
    float m_SignedCamber = 0.0f;
    float m_GripScaleLat = 1.0f;
    float m_GripScaleLong = 1.0f;
    float m_LastForceLong = 0.0f;
    float m_LastForceLat = 0.0f;
    float m_LastLoad = 0.0f;
    float m_CachedLoad = -1000.0f;
    float m_ForcedLoad = -1.0f;
    float m_BrakeTorque = 0.0f;
    float m_DriveTorque = 0.0f;
    float m_MaxBrakeTorque = 0.0f;
    float m_LastBrakeTorque = 0.0f;
    float m_LastDriveTorque = 0.0f;
    float m_LastSlipRatio = 0.0f;
    float m_LastSlipAngle = 0.0f;
    uint8_t m_ContactSaved = 0;
    uint8_t m_MeshReady = 0;
    MeshGenerator* m_Mesh = nullptr;
    T_INSTANCE* m_DisplayInstance = nullptr;
    T_INSTANCE* m_CaliperInstance = nullptr;
    // Newtons on this tyre when the vehicle stands (the load split).
    float m_StaticLoad = 0.0f;

private:
    // The living tyres, newest first.
    static inline Tyre* s_FirstLive = nullptr;
    Tyre* m_PrevLive = nullptr;
    Tyre* m_NextLive = nullptr;
};

// atan(latSpeed / max(|longSpeed|, 1e-7)).
float SlipAngleFromVelocity(float longSpeed, float latSpeed);
