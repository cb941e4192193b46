#pragma once
// The chassis of a vehicle: the owner of its parts, and the process-wide machinery that
// steps every part of every vehicle once per simulation step.
//
// Each chassis keeps its parts in a list in ascending priority order; every registered
// chassis's parts are also in one global list in the same order, so that one walk steps
// all engines of all vehicles, then all clutches, and so on (Chassis::UpdateAll). The
// registry holds at most 250 chassis; a chassis it refuses is never stepped and its parts
// stay out of the global list.
//
// Per chassis: the vehicle's velocity in its own frame, the split of its weight over its
// axles, the part keywords of the vehicle script, and the ground guard that pulls a
// vehicle back when a physics step carried it through the land.
//
// Main thread only.

#include "core/Maths.h"
#include "vehicle/VehicleComponent.h"

#include <cstdint>
#include <vector>

class Axle;
class Steering;
class ScriptReader;
class VehicleMover;

// A node of a part list; a list's head node carries no part.
struct ComponentNode {
    ComponentNode* prev;
    ComponentNode* next;
    VehicleComponent* component;
};

// The part lists' operations. A chassis keeps its parts in a list of nodes; the global
// list of every registered chassis's parts is one array, walked twice a step.
namespace ChassisLists {
// Places the part in front of the first node whose part has a greater priority (equal
// priorities keep the order they were added in).
void Insert(ComponentNode* head, VehicleComponent* component);
// Unlinks and frees the part's node; false (logged) when the part is not in the list.
bool Remove(ComponentNode* head, VehicleComponent* component);
// The same two on the global list.
void InsertGlobal(VehicleComponent* component);
bool RemoveGlobal(VehicleComponent* component);
} // namespace ChassisLists

// What the ground guard learns of the land where a segment first meets it.
struct LandSegmentHit {
    Vec3 point{0.0f, 0.0f, 0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    int32_t material = 0;
};
// The land query of the ground guard: true when the segment from start to end meets the
// loaded land, with the nearest hit.
using LandSegmentQuery = bool (*)(const Vec3& start, const Vec3& end, LandSegmentHit* hit);

// The record VehicleSystem::Init keeps: the first word is not read; the second is the
// number of other route helpers the AI route helpers allow nearer to a point.
struct VehicleSystemConfig {
    int32_t first = 0;
    int32_t routeHelperLimit = 0;
};

namespace VehicleSystem {
// Stores the record, marks the system initialised and resets the AI route helpers.
void Init(const VehicleSystemConfig& config);
void Shutdown();
bool IsInitialised();
const VehicleSystemConfig& GetConfig();
// Gives the world's update its vehicle stages (done by every vehicle's construction).
void ConnectWorld();
} // namespace VehicleSystem

class Chassis : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Chassis, VehicleComponent)

    static constexpr int32_t MAX_CHASSIS = 250;

    explicit Chassis(VehicleMover* vehicle);
    // Deletes every part (from both lists) and leaves the registry.
    ~Chassis() override;

    // ---- Registry and the global step (all static) ------------------------------------
    // The first free slot; with 250 registered, logged and left out.
    static bool Register(Chassis* chassis);
    static void Unregister(Chassis* chassis);
    static void ResetRegistry();
    static int32_t GetRegisteredCount();
    static Chassis* GetRegistered(int32_t slot);
    // Every enabled vehicle's chassis (set up first when needed, pre-step, update), then
    // every part of the global list: pre-step for enabled vehicles, update for enabled
    // vehicles above physics level 0.
    static void UpdateAll();
    // The global list: every registered chassis's parts in ascending priority order.
    static const std::vector<VehicleComponent*>& GetGlobalList();

    // The process-wide physics type: 2 truck handling (the game's), 1 and 3 race-car
    // handling with a torque scale of 1.3; 0 until set.
    static void SetPhysicsType(int32_t type);
    static int32_t GetPhysicsType();
    static float GetTorqueScale();
    static bool GetRaceTyres();
    // Back to the start of a run (tests): type 0, torque scale 1.0, no race tyres.
    static void ResetPhysicsType();
    static void SetRaceTyres(bool on);
    // The ground guard's land query (the land's segment query unless a test gives one).
    static LandSegmentQuery s_LandQuery;

    // ---- Parts ---------------------------------------------------------------------------
    // Inserts the part into this chassis's list (and the global list while the chassis
    // is registered), attaches it, and asks for a set-up before the next step. Null does
    // nothing.
    void AddComponent(VehicleComponent* component);
    // Takes the part out of both lists and deletes it.
    void RemoveComponent(VehicleComponent* component);
    // The first part whose tag is exactly `tag`; null when none.
    VehicleComponent* FindComponent(const char* tag) const;
    const ComponentNode* GetComponents() const { return m_Components; }
    bool IsRegistered() const { return m_Registered; }

    // ---- Component slots ---------------------------------------------------------------
    void Reset() override;
    void Think() override;
    void Update() override;
    void Setup() override;
    void PreStep() override {}
    void ReadScript(ScriptReader& /*reader*/) override {}
    virtual bool IsTrailer() const { return false; }
    virtual bool IsTruck() const { return false; }
    virtual bool IsRaceCar() const { return false; }
    // Splits the vehicle's weight over its axles: each wheel's static load and each
    // axle's static deflection; `measure` takes the axles' distances from the centre of
    // mass anew, false reuses the distances of the last measure.
    virtual void DistributeLoad(bool measure);
    // Before the physics step: the probe point and the rotation the ground guard starts from.
    virtual void PreSyncFromBody();
    // After the vehicle took its new place from its body: the ground guard.
    virtual void PostSyncFromBody();
    // A part keyword of the VEHICLE-MOVER scope (the current token); false when the
    // token is not one.
    virtual bool ReadKeyword(ScriptReader& reader);
    // ENGINE, CLUTCH, GEARBOX and BRAKES: the part fitted into the vehicle's slot (a
    // truck chassis fits the truck's engine and gearbox).
    bool ReadPartKeyword(ScriptReader& reader);
    // The tyres' slip blends for the physics type (warnings when no type is set).
    virtual void CheckPhysicsType();

    // Adds the handling offset, turned by the vehicle's rotation, to a world point.
    Vec3 ApplyHandlingOffset(const Vec3& point) const;
    void CommandAxle(ScriptReader& reader);
    // STEERING "{": the chassis's steering reads its scope and becomes the vehicle's.
    void CommandSteering(ScriptReader& reader);
    // The steering class of this chassis (GenericSteering; the truck's TruckSteering).
    virtual Steering* MakeSteering(ScriptReader& reader);

    // ---- Fields ----------------------------------------------------------------------------
    ComponentNode* m_Components = nullptr;
    Vec3 m_LocalVelocity{0.0f, 0.0f, 0.0f};
    float m_GroundSpeed = 0.0f;
    int32_t m_WheelCount = 0;
    // The game time (ms) of the last wheel contact on a near-vertical face; -1 none.
    int32_t m_SteepContactTime = -1;
    int32_t m_SpecialSurfaceTime = 0;
    Vec3 m_ProbePoint{0.0f, 0.0f, 0.0f};
    float m_SavedRotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    Vec3 m_ProbeWorld{0.0f, 0.0f, 0.0f};
    bool m_Rescued = false;
    Vec3 m_HandlingOffset{0.0f, 0.0f, 0.0f};
    float m_StandSpin = 0.0f;
    // The first two axles' distances along the vehicle from its centre of mass, as the
    // last measuring DistributeLoad took them.
    float m_AxleDistances[2] = {0.0f, 0.0f};

private:
    // The stand-still spin of this step (the update's third stage).
    void UpdateStandSpin(const VehicleMover* vehicle);

    bool m_Registered = false;
    // This step's: the parts pre-step, the parts update (Chassis::UpdateAll).
    bool m_PartsPreStep = false;
    bool m_PartsUpdate = false;
};
