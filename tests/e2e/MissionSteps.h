#pragma once
// The steps of a mission-mode run after the mission menu has opened: the carousel turned
// to a mission, its intro page accepted and the mission's first Play step; the player's
// vehicle put down on the demo road's eastbound lane; and what a mission must leave behind.

#include "MainMenuSteps.h"
#include "StateFind.h"

#include "frontend/GSMissionIntroState.h"
#include "gameplay/ingame/GSStagedState.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"

#include <cstdint>

template <class M> bool MissionInPlay(M* mission) {
    return mission != nullptr && mission->GetStage() == GSStagedState::PLAY;
}

// From the mission menu to mission M's first Play step: the carousel at `at`, chosen,
// and its intro page accepted.
template <class M> void StartMissionSteps(ScriptedRun& run, int32_t at, const char* name) {
    StartMissionSteps(run, at, [] { return MissionInPlay(Find<M>()); }, name);
}

// The vehicle set down on the eastbound lane (z 124) at x, keeping its heading, moving
// east at `speed` metres a second.
inline void PutOnEastboundLane(VehicleMover* vehicle, float x, float speed) {
    if (vehicle == nullptr) return;
    Matrix4 rows = vehicle->GetMatrix();
    rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
    vehicle->PlaceOnLand(Vec3{x, 0.5f, 124.0f}, rows, true, 0.2f, false);
    vehicle->SetLinearVelocity(Vec3{speed, 0.0f, 0.0f});
    vehicle->m_Speed = speed;
}

// The land's entries that still force a block in (none once a mission has gone), but
// the entry `except` when one is named.
inline int32_t ForcedLandBlocks(int32_t except = -1) {
    int32_t forced = 0;
    for (int32_t entry = 0; entry < Land::LOADED_ENTRIES; ++entry) {
        if (entry == except) continue;
        forced += Land::GetForcedBlock(entry) != Land::FORCED_NONE ? 1 : 0;
    }
    return forced;
}
