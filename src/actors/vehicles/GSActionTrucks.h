#pragma once
// The two trucks that drive under the truck-it brain, near the player and ahead of him.
//
// GSPowerupTruck ("POWERUPTRUCK"): traffic that drives in front of the player and, once
// its encounter state arms it, drops a power-up when the player is right behind it on
// the road's drop stretches (regions of kind 7): it plays its drop animation and asks
// "GSPowerupTruckState" to "CREATE_COLLECTABLE". The drop window grows with speed: 30-60
// units behind just above 20 units/s, 40-100 at 50.
//
// GSTruckItTruck ("GSTRUCKITTRUCK"): the animated truck of the final mission; it plays
// its action animation while active and paces itself by an 18 s effort cycle.
//
// Both share the action animation of their graph's nodes 0 (idle) and 1 (action):
// states 0 idle, 1 starting, 2 running, 3 closing.

#include "actors/vehicles/GSTraffic.h"
#include "scene/anim/AnimGraph.h"

#include <cstdint>

class GSTruckItBrain;

// The action animation over a graph.
struct ActionAnimation {
    enum State : int32_t { IDLE = 0, STARTING = 1, RUNNING = 2, CLOSING = 3 };
    AnimGraph* graph = nullptr;
    AnimNode* idleNode = nullptr;
    AnimNode* actionNode = nullptr;
    int32_t state = CLOSING;

    void FindNodes();
    void Start();
    // From STARTING or RUNNING only unless `always`.
    void Close(bool always);
    // After the graph has advanced: a finished start runs, a finished close goes idle
    // (with the idle node as root in `idleMode`, or the action node rewound when
    // `idleOnAction`).
    void Step(bool idleOnAction, int32_t idleMode);
};

class GSTruckItTruck : public GSVehicle {
public:
    GV_OBJECT_CLASS(GSTruckItTruck, GSVehicle)

    static constexpr float EFFORT_CYCLE = 18.0f;
    // Its map icon: the magenta 12 x 12 traffic icon.
    static constexpr int32_t kMapIconKind = 6;

    GSTruckItTruck();
    ~GSTruckItTruck() override;

    void Reset() override;
    void Think() override;
    void Update() override;
    void ReadScript(ScriptReader& reader) override;
    float TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) override;
    void ResetDamage() override;
    void RandomisePerformance() override;

    void Activate() { active = true; }
    void Deactivate();
    bool IsActionRunning() const { return anim.state == ActionAnimation::RUNNING; }
    bool IsInRange(const Mover* other) const;
    void UpdateEffort();
    GSTruckItBrain* Brain() const;

    AnimGraph animGraph;
    ActionAnimation anim;
    bool active = false;
    float effortTimer = 0.0f;
};

class GSPowerupTruck : public GSTraffic {
public:
    GV_OBJECT_CLASS(GSPowerupTruck, GSTraffic)

    static constexpr float AIM_TIME = 2.0f;
    // Its map icon: the magenta 12 x 12 traffic icon.
    static constexpr int32_t kMapIconKind = 6;

    GSPowerupTruck();
    ~GSPowerupTruck() override;

    void Reset() override;
    void Think() override;
    void Update() override;
    void ReadScript(ScriptReader& reader) override;
    void ResetDamage() override;
    void RandomisePerformance() override;

    void Launch(bool untrackedFlag);
    void SetCloseFollow(float value);
    GSTruckItBrain* Brain() const;
    // The drop window for a speed: {near, far}; false at 20 or below.
    static bool DropWindow(float speed, float* nearDistance, float* farDistance);
    // Whether the land has a drop stretch (a region of kind 7) at a position; tests
    // may replace it.
    static bool (*s_OnDropStretch)(const Vec3& position);

    AnimGraph animGraph;
    ActionAnimation anim;
    bool launched = false;
    bool active = false;
    float aimTimer = 0.0f;
    float dropNear = 0.0f;
    float dropFar = 0.0f;
    float targetDistance = 0.0f;
    bool dropArmed = false;
    int32_t drops = 0;
};
