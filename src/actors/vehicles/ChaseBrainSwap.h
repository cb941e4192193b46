#pragma once
// The brain exchange of the vehicles that a gameplay chase drives (police car, bike):
// route entry 0 of the brain going is kept and handed to the brain coming, which the
// vehicle and the brain then run once. The old brain goes first, so that the new one
// makes the driver it wants.

#include "actors/ai/AIBrainHighLevel.h"
#include "vehicle/VehicleMover.h"

#include <cstdint>

struct SavedRouteEntry {
    LandPath* path = nullptr;
    int16_t direction = 0;
    int16_t lane = 0;
};

inline SavedRouteEntry SaveRouteEntry(const VehicleMover* v) {
    SavedRouteEntry e;
    if (v->m_Brain) {
        e.path = v->m_Brain->getRoutePath(0);
        e.direction = v->m_Brain->getRouteDir(0);
        e.lane = v->m_Brain->getRouteLane(0);
    }
    return e;
}

inline void DropBrain(VehicleMover* v) { v->SetBrain(nullptr); }

// Hands the saved entry to the vehicle's new brain; the vehicle and the brain think once.
inline void HandOverRoute(VehicleMover* v, const SavedRouteEntry& e) {
    if (v->m_Brain == nullptr) return;
    v->m_Brain->setRouteStart(e.path, e.direction, e.lane);
    v->Think();
    v->m_Brain->think();
}
