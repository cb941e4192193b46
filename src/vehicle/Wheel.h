#pragma once
// A wheel of an axle: where it is mounted on the vehicle, its mass, its tyre, its static
// load and, at physics level 3, its own body in the kit. The ground probe, suspension
// and forces come with the wheel model.

#include "core/Maths.h"
#include "platform/physics/Kit.h"
#include "vehicle/VehicleComponent.h"

class Axle;
class Tyre;

class Wheel : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Wheel, VehicleComponent)

    static constexpr int32_t PRIORITY = 15000;

    Wheel(Axle* axle, Tyre* tyre);
    void Think() override {}
    // The ground probe, suspension and load come with the wheel model; until then a
    // wheel only carries its mounting and state.
    void Update() override {}
    void ReadScript(ScriptReader& /*reader*/) override {}

    // The mounting point in the vehicle's frame.
    Vec3 GetMountingPoint() const { return Vec3{m_LateralOffset, m_RestHeight, m_LongOffset}; }

    Axle* m_Axle = nullptr;
    Tyre* m_Tyre = nullptr;
    // The wheel's mass (its axle's share and its tyres), kilograms.
    float m_Mass = 0.0f;
    float m_LateralOffset = 0.0f;
    float m_RestHeight = 0.0f;
    float m_LongOffset = 0.0f;
    // Newtons on the wheel when the vehicle stands.
    float m_StaticLoad = 0.0f;
    // The wheel's own body at physics level 3; null below.
    MdtBody* m_Body = nullptr;
};
