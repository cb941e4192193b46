#pragma once
// Animation nodes that pose parts of a vehicle model from the vehicle's state instead
// of from time: the steering wheel follows the steering, a wobbling part swings with the
// turning, bumps and speed changes, a sliding part reacts to acceleration along an axis,
// and the speedometer and rev-counter needles follow speed and engine revolutions. Each
// turns the state into a time (or a blend weight) in an animation that spans the part's
// whole range of motion.
//
// The nodes see their vehicle only through VehicleAnimState, which the vehicle code
// answers through g_VehicleAnimQuery; a node without a vehicle (or without a query)
// holds its pose, drops its needle to 0 or stops reacting.
//
// Script operands after the keyword and node id (read by ReadScript):
//   STEERINGNODE anim | SPEEDONODE anim fullScale | REVCOUNTERNODE anim fullScale |
//   SLIDENODE anim ax ay az deadZone damping speedLimit |
//   WOBBLENODE child1 child2 bone ax ay az turnGain bumpGain speedGain stiffness damping
//
// Main thread only.

#include "core/Maths.h"
#include "scene/anim/AnimMixers.h"
#include "scene/anim/AnimNode.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class ArchiveAnimation;
class T_INSTANCE;

// What a vehicle part node reads of its vehicle.
struct VehicleAnimState {
    Matrix4 matrix = Matrix4::Identity();
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    bool hasSteering = false;
    float steering = 0.0f;
    bool hasEngine = false;
    float rpm = 0.0f;
};
// Fills the state of a vehicle (false when it cannot); set by the vehicle code.
using VehicleAnimQuery = bool (*)(const void* vehicle, VehicleAnimState* out);
extern VehicleAnimQuery g_VehicleAnimQuery;
// Finds a named animation for the vehicle being built (null for none); set by the
// vehicle code while it builds a vehicle's graphics.
using VehicleAnimFinder = ArchiveAnimation* (*)(const char* name);
extern VehicleAnimFinder g_VehicleAnimFinder;

// Reads the state of the node's vehicle; false without a vehicle or a query.
bool QueryVehicleAnim(const void* vehicle, VehicleAnimState* out);

class SteeringNode : public StaticAnimNode {
public:
    SteeringNode();
    void ReadScript(ScriptReader& reader, AnimGraph& graph) override;
    void Update(float dt) override;
    // Gives the node its vehicle; the wheel starts at the unscaled steering value.
    void SetVehicle(const void* vehicle);

    const void* vehicle = nullptr;
    ValueTween wheel;
    float steeringFactor = -6.0f;
    // The wheel target's bounds: its two angle limits.
    float minAngle = -3.14159265f;
    float maxAngle = 3.14159265f;
};

// The gauges' base: a needle tween toward GetValue / full scale.
class VehicleAnimNode : public StaticAnimNode {
public:
    VehicleAnimNode();
    void ReadScript(ScriptReader& reader, AnimGraph& graph) override;
    void Update(float dt) override;
    virtual float GetValue(const VehicleAnimState& state) const = 0;

    const void* vehicle = nullptr;
    float fullScale = 100.0f;
    ValueTween needle;
};

class SpeedoNode : public VehicleAnimNode {
public:
    // Miles per hour.
    float GetValue(const VehicleAnimState& state) const override { return state.speed * 2.23704f; }
};

class RevCounterNode : public VehicleAnimNode {
public:
    float GetValue(const VehicleAnimState& state) const override { return state.hasEngine ? state.rpm : 0.0f; }
};

class SlideNode : public StaticAnimNode {
public:
    void ReadScript(ScriptReader& reader, AnimGraph& graph) override;
    void Update(float dt) override;
    void SetVehicle(const void* v) { vehicle = v; }

    const void* vehicle = nullptr;
    Vec3 lastVelocity{0.0f, 0.0f, 0.0f};
    Vec3 axis{1.0f, 0.0f, 0.0f};
    float deadZone = 0.2f;
    float slideVelocity = 0.0f;
    float slidePosition = 0.0f;
    float damping = 0.2f;
    float speedLimit = 0.0f;
};

class WobbleNode : public BlendAnimNode {
public:
    void ReadScript(ScriptReader& reader, AnimGraph& graph) override;
    void Update(float dt) override;
    // Gives the node its vehicle and takes the vehicle's matrix, velocity and speed as
    // the last ones (zero without a vehicle).
    void SetVehicle(const void* v);

    const void* vehicle = nullptr;
    T_INSTANCE* bone = nullptr;
    Matrix4 lastMatrix = Matrix4::Identity();
    Vec3 lastVelocity{0.0f, 0.0f, 0.0f};
    float lastSpeed = 0.0f;
    float swingPosition = 0.0f;
    float swingVelocity = 0.0f;
    Vec3 axis{0.0f, 0.0f, 0.0f};
    float turnGain = 0.0f;
    float bumpGain = 0.0f;
    float speedGain = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    ValueTween firstPhase;
    Pulse secondPhase;
};
