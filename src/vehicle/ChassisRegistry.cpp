// The process-wide side of the chassis: the registry of 250, the global part list, the
// per-step walk over every chassis and every part, the physics type, and the vehicle
// system's start-up with its stages in the world's update.

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "vehicle/Chassis.h"
#include "scene/anim/VehicleAnimNodes.h"
#include "vehicle/Vehicles.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/WorldStandIns.h"
#include "world/managers/MoverTypeDesc.h"

#include <algorithm>

namespace {

Chassis* g_Registry[Chassis::MAX_CHASSIS] = {};
int32_t g_RegisteredCount = 0;
int32_t g_PhysicsType = 0;
float g_TorqueScale = 1.0f;
bool g_RaceTyres = false;
VehicleSystemConfig g_Config;
bool g_SystemInitialised = false;

// The world's vehicle stages.
void DriveStep(Mover* vehicle) { static_cast<VehicleMover*>(vehicle)->DriveStep(); }
// The engine and brake effect objects' step.
void StepEffects(Mover* vehicle) {
    if (auto* v = ObjectCast<VehicleMover>(vehicle)) v->StepEffects();
}

// A vehicle part's animation (a cab's steering wheel or dial needle) from the animation
// set of the type whose script is being read: a type made or swapped by its manager.
ArchiveAnimation* FindPartAnimationOfType(const char* name) {
    for (Archive* set : {MoverTypeContext::animation, MoverTypeContext::secondAnimation}) {
        if (ArchiveAnimation* found = set ? set->FindAnimation(name) : nullptr) return found;
    }
    return nullptr;
}

// The global list, for the whole run.
std::vector<VehicleComponent*>& GlobalParts() {
    static std::vector<VehicleComponent*>* parts = new std::vector<VehicleComponent*>;
    return *parts;
}

} // namespace

void ChassisLists::InsertGlobal(VehicleComponent* component) {
    std::vector<VehicleComponent*>& parts = GlobalParts();
    auto at = std::upper_bound(parts.begin(), parts.end(), component->GetPriority(),
                               [](int32_t priority, const VehicleComponent* c) { return priority < c->GetPriority(); });
    parts.insert(at, component);
}

bool ChassisLists::RemoveGlobal(VehicleComponent* component) {
    std::vector<VehicleComponent*>& parts = GlobalParts();
    auto at = std::find(parts.begin(), parts.end(), component);
    if (at == parts.end()) {
        DebugPrint("Fatal: Component is not a member of list.\n");
        return false;
    }
    parts.erase(at);
    return true;
}

// ---- Registry ---------------------------------------------------------------------------------

bool Chassis::Register(Chassis* chassis) {
    if (g_RegisteredCount >= MAX_CHASSIS) {
        DebugPrint("VEH-ERROR: Too many vehicles in Chassis.\n");
        return false;
    }
    for (Chassis*& slot : g_Registry) {
        if (slot == nullptr) {
            slot = chassis;
            ++g_RegisteredCount;
            return true;
        }
    }
    return false;
}

void Chassis::Unregister(Chassis* chassis) {
    for (Chassis*& slot : g_Registry) {
        if (slot == chassis) {
            slot = nullptr;
            --g_RegisteredCount;
            return;
        }
    }
}

void Chassis::ResetRegistry() {
    for (Chassis*& slot : g_Registry) {
        if (slot == nullptr) continue;
        // A chassis out of the registry keeps its parts out of the global list.
        for (ComponentNode* n = slot->m_Components->next; n != slot->m_Components; n = n->next) {
            if (n->component) ChassisLists::RemoveGlobal(n->component);
        }
        slot->m_Registered = false;
        slot = nullptr;
    }
    g_RegisteredCount = 0;
}

int32_t Chassis::GetRegisteredCount() { return g_RegisteredCount; }

Chassis* Chassis::GetRegistered(int32_t slot) { return slot >= 0 && slot < MAX_CHASSIS ? g_Registry[slot] : nullptr; }

const std::vector<VehicleComponent*>& Chassis::GetGlobalList() { return GlobalParts(); }

// ---- The step ---------------------------------------------------------------------------------------

void Chassis::UpdateAll() {
    // Whether each chassis's parts pre-step (enabled vehicle) and update (enabled and
    // simulated) is taken once here, beside the chassis's own step, so that the walks of
    // the global list read one flag per part.
    int32_t seen = 0;
    for (int32_t i = 0; i < MAX_CHASSIS && seen < g_RegisteredCount; ++i) {
        Chassis* chassis = g_Registry[i];
        if (chassis == nullptr) continue;
        ++seen;
        VehicleMover* vehicle = chassis->GetVehicle();
        const bool enabled = vehicle && vehicle->IsEnabled();
        chassis->m_PartsPreStep = enabled;
        chassis->m_PartsUpdate = enabled && vehicle->m_PhysicsLevel > 0;
        if (!enabled) continue;
        if (!chassis->m_IsSetUp) chassis->Setup();
        chassis->PreStep();
        chassis->Update();
    }
    const std::vector<VehicleComponent*>& parts = GlobalParts();
    for (VehicleComponent* part : parts) {
        if (part->GetChassis()->m_PartsPreStep) part->PreStep();
    }
    // Every part of an enabled, simulated vehicle steps, with or without a brain; the
    // vehicle's own mover update runs in its update, once a step.
    for (VehicleComponent* part : parts) {
        if (part->GetChassis()->m_PartsUpdate) part->Update();
    }
}

// ---- Physics type --------------------------------------------------------------------------------

void Chassis::SetPhysicsType(int32_t type) {
    if (g_PhysicsType != 0) DebugPrint("VEH-WARN: physicsType already set to %d.\n", type);
    g_PhysicsType = type;
    if (type == 1 || type == 3) g_TorqueScale = 1.3f;
}

int32_t Chassis::GetPhysicsType() { return g_PhysicsType; }
float Chassis::GetTorqueScale() { return g_TorqueScale; }
bool Chassis::GetRaceTyres() { return g_RaceTyres; }
void Chassis::SetRaceTyres(bool on) { g_RaceTyres = on; }

void Chassis::ResetPhysicsType() {
    g_PhysicsType = 0;
    g_TorqueScale = 1.0f;
    g_RaceTyres = false;
}

// ---- Vehicle system ---------------------------------------------------------------------------------

void VehicleSystem::Init(const VehicleSystemConfig& config) {
    g_Config = config;
    g_SystemInitialised = true;
    ConnectWorld();
    AIRouteRegistry::Reset(config.first, config.routeHelperLimit);
}

void VehicleSystem::Shutdown() { g_SystemInitialised = false; }

bool VehicleSystem::IsInitialised() { return g_SystemInitialised; }

const VehicleSystemConfig& VehicleSystem::GetConfig() { return g_Config; }

void VehicleSystem::ConnectWorld() {
    VehicleHooks& hooks = World::s_VehicleHooks;
    hooks.driveStep = &DriveStep;
    hooks.updateParts = &Chassis::UpdateAll;
    hooks.stepEffects = &StepEffects;
    hooks.resetRegistry = &Chassis::ResetRegistry;
    hooks.emptyVehicleRegistry = [] { g_VehicleRegistry.EmptyAll(); };
    hooks.beginTypeScript = &Vehicles::BeginTypeScript;
    hooks.finishTypeScript = &Vehicles::FinishTypeScript;
    g_VehicleAnimQuery = &VehicleMover::QueryAnimState;
    g_VehicleAnimFinder = &FindPartAnimationOfType;
}
