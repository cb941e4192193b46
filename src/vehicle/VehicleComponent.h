#pragma once
// The base of every part of a vehicle (engine, clutch, gearbox, brakes, steering, axles,
// wheels, tyres, bars, differentials, assists) and of the driver aids' controllers.
//
// A part belongs to one chassis and one vehicle, fixed when it is first attached. The
// chassis keeps its parts in a list in ascending priority order, and every part of every
// vehicle is also in one global list in that order, through which Chassis::UpdateAll
// steps all of them once per simulation step (lower priorities first).

#include "core/Object.h"

#include <cstdint>

class Chassis;
class ScriptReader;
class VehicleMover;

class VehicleComponent : public PositionedObject {
public:
    GV_OBJECT_CLASS(VehicleComponent, PositionedObject)

    static constexpr int32_t TAG_LENGTH = 8; // 7 characters and the terminator
    static constexpr int32_t DEFAULT_PRIORITY = 32768;

    VehicleComponent();
    ~VehicleComponent() override = default;
    VehicleComponent(const VehicleComponent&) = delete;
    VehicleComponent& operator=(const VehicleComponent&) = delete;

    void Think() override = 0;
    void Update() override = 0;
    // Marks the part set up; the chassis runs it for every part before the first step
    // after a part was added.
    virtual void Setup() { m_IsSetUp = true; }
    // Before every step, over the whole global list.
    virtual void PreStep() {}
    // The part's own script scope.
    virtual void ReadScript(ScriptReader& reader) = 0;

    // Attaches a part that has neither owner yet and answers the chassis; a part that is
    // attached keeps its owners and the call answers its chassis (or its vehicle's
    // chassis when only the vehicle is set).
    Chassis* SetOwner(Chassis* chassis, VehicleMover* vehicle);

    const char* GetTag() const { return m_Tag; }
    int32_t GetPriority() const { return m_Priority; }
    bool IsSetUp() const { return m_IsSetUp; }
    VehicleMover* GetVehicle() const { return m_Vehicle; }
    Chassis* GetChassis() const { return m_Chassis; }

protected:
    // The subclass's tag (at most 7 characters) and priority.
    void SetTag(const char* tag);
    void SetPriority(int32_t priority) { m_Priority = priority; }

    char m_Tag[TAG_LENGTH];
    bool m_IsSetUp = false;
    VehicleMover* m_Vehicle = nullptr;
    Chassis* m_Chassis = nullptr;
    int32_t m_Priority = DEFAULT_PRIORITY;

    friend class Chassis;
};

// The base of the controllers among the parts (brakes, steerings, yaw and handbrake
// controllers, differentials, four-wheel drive, assists): a gain, whether it acted in
// the step, and whether it is enabled for the step (every step starts it enabled;
// Suppress turns it off for the rest of the step).
class ControllerComponent : public VehicleComponent {
public:
    GV_OBJECT_CLASS(ControllerComponent, VehicleComponent)

    void Reset() override {
        m_Acted = false;
        m_ControllerEnabled = true;
    }
    void Setup() override {
        VehicleComponent::Setup();
        m_ControllerEnabled = true;
    }
    void PreStep() override { m_ControllerEnabled = true; }
    // Clears the enabled flag for the rest of the step; the value is not used.
    virtual void Suppress(float /*value*/) { m_ControllerEnabled = false; }

    float m_Gain = 0.5f;
    bool m_Acted = false;
    bool m_ControllerEnabled = true;
};
