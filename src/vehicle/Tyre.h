#pragma once
// The tyre part of a wheel: its spin and the state the framework reads and writes (the
// spin a vehicle's velocity gives it, the physics type's slip blends, its static load).
// Its slip and force model comes with the tyre models.

#include "vehicle/VehicleComponent.h"

class TyreModel;

class Tyre : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Tyre, VehicleComponent)

    static constexpr int32_t BASE_PRIORITY = 18500;

    explicit Tyre(TyreModel* model);
    void Think() override {}
    // The slip and force model comes with the tyre models; until then a tyre only
    // carries its state.
    void Update() override {}
    void ReadScript(ScriptReader& /*reader*/) override {}

    TyreModel* m_Model = nullptr;
    // Radians per second about the wheel's axle.
    float m_SpinRate = 0.0f;
    // The blends the physics type gives (Chassis::CheckPhysicsType).
    float m_SlipScaleBlend = 1.0f;
    float m_SlipLimitBlend = 0.0f;
    // Newtons on this tyre when the vehicle stands.
    float m_StaticLoad = 0.0f;
};
