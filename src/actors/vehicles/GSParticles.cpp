/*
 * Forwards the vehicles' static particle calls to the installed manager, or skips them when there
 * is none.
 */
#include "actors/vehicles/GSParticles.h"

#include "core/DebugPrint.h"

// SetInstance just stores the pointer, so whoever installs a manager must set null before
// destroying it.
GSParticleManager* GSParticleManager::s_Instance = nullptr;

namespace {
// Without a manager the vehicles' particle calls are skipped; the first says so.
bool Missing() {
    // Shared by all four calls, so one message covers them together.
    static bool logged = false;
    if (!logged) {
        logged = true;
        DebugPrint("GSParticleManager: no particle manager yet; the vehicles' particle calls are skipped\n");
    }
    return true;
}
} // namespace

void GSParticleManager::RegisterVehicle(VehicleMover* vehicle) {
    if (s_Instance) {
        s_Instance->DoRegisterVehicle(vehicle);
    } else {
        Missing();
    }
}

void GSParticleManager::UnregisterVehicle(VehicleMover* vehicle) {
    if (s_Instance) {
        s_Instance->DoUnregisterVehicle(vehicle);
    } else {
        Missing();
    }
}

int32_t GSParticleManager::FindDefinition(const char* name) {
    // A null name gives -1 without reaching the manager, the same answer as an unknown definition.
    if (s_Instance) return name ? s_Instance->DoFindDefinition(name) : -1;
    Missing();
    return -1;
}

void GSParticleManager::StartEmitter(GSParticleEmitter* emitter) {
    if (s_Instance) {
        if (emitter) s_Instance->DoStartEmitter(emitter);
    } else {
        Missing();
    }
}
