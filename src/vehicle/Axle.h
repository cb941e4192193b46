#pragma once
// An axle line of a vehicle: its wheels and what the framework reads of it (where it
// sits along the vehicle, its spring rate, its ride height and the static deflection the
// load split gives it). Its AXLE scope, torques, downforce and roll bar come with the
// axle model.

#include "vehicle/VehicleComponent.h"

#include <cstdint>

class TyreModel;
class Wheel;

class Axle : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Axle, VehicleComponent)

    static constexpr int32_t PRIORITY = 16000;
    static constexpr int32_t MAX_WHEELS = 4;

    Axle();
    // Resets the drive share and every wheel it holds.
    void Reset() override;
    void Think() override {}
    // The downforce and the built-in roll bar come with the axle model.
    void Update() override {}
    void ReadScript(ScriptReader& /*reader*/) override {}
    // The ride height from the script (RIDE-HEIGHT): the one the load split starts from.
    void SetScriptRideHeight(float height) {
        m_ScriptRideHeight = height;
        m_RideHeight = height;
    }

    int32_t m_WheelCount = 0;
    Wheel* m_Wheels[MAX_WHEELS] = {nullptr, nullptr, nullptr, nullptr};
    TyreModel* m_TyreModel = nullptr;
    float m_Mass = 0.0f;
    float m_StaticDeflection = 0.0f;
    // Along the vehicle, positive towards the front.
    float m_WheelBaseOffset = 0.0f;
    float m_TrackWidth = 0.0f;
    float m_SpringStiffness = 0.0f;
    float m_RideHeight = 0.0f;
    float m_ScriptRideHeight = 0.0f;
    float m_SteerAngle = 0.0f;
    float m_DriveBias = 1.0f;
    float m_ScriptDriveBias = 1.0f;
    float m_BrakeBias = 1.0f;
    bool m_Steered = false;
};
