/*
 * Applies the game's limits to the base route tracker and holds back a retarget until vehicles can
 * be placed. Retarget stores its request first and clears it only when it runs; until then
 * UpdateTracker tries it again before each base update. A newer request replaces the waiting one,
 * and ResetTracker drops it.
 */
#include "gameplay/world/GSRouteTracker.h"

#include "core/Object.h"
#include "actors/vehicles/GSVehicle.h"
#include "world/paths/LandPath.h"

GSRouteTracker::GSRouteTracker() {
    SetSpawnDistance(INNER_RADIUS);
    SetKeepDistance(OUTER_RADIUS);
    SetSpawnIntervals(MIN_INTERVAL, MAX_INTERVAL);
    ClearPathTypes();
    AddPathType(PATH_TYPE);
    SetCapacity(SLOTS);
}

bool GSRouteTracker::IsTrackable(Object* object) { return ObjectCast<GSVehicle>(object) != nullptr; }

void GSRouteTracker::SetCapacity(int32_t n) {
    if (n < 1) n = 1;
    if (n != m_Capacity || static_cast<int32_t>(m_Pool.size()) != n) SetPoolCapacity(n);
    m_Capacity = n;
    SetMaxActive(n);
}

void GSRouteTracker::ResetTracker() {
    // The pool keeps its vehicles: they live as long as their manager and join it only
    // when they are made.
    Clear();
    ResetFoci();
    SetCapacity(m_Capacity);
    m_Deferred = 0;
    m_DeferredCount = -1;
    m_DeferredStep = -1.0f;
}

bool GSRouteTracker::FocusOnUsableRoad() const {
    const RouteTrackerFocus* focus = GetCurrentFocus();
    if (focus == nullptr || !focus->IsOccupied()) return false;
    const LandPath* path = focus->GetPath();
    return path != nullptr && path->IsEnabled() && path->m_Closed == 0;
}

bool GSRouteTracker::Retarget(int32_t count, float step) {
    m_Deferred = 1;
    m_DeferredCount = count;
    m_DeferredStep = step;
    // Nothing to place yet (the traffic's cars come with the region's group): it waits.
    if (m_Held || m_PoolCount == 0 || !FocusOnUsableRoad()) return false;
    // A count below 1 or above the capacity becomes one less than the capacity: with 14 slots, 0
    // or 20 gives 13, while 14 stays 14. The pool then caps it, so 13 with 5 pooled vehicles seeds
    // 5.
    int32_t n = count < 1 || count > m_Capacity ? m_Capacity - 1 : count;
    if (n > m_PoolCount) n = m_PoolCount;
    if (n >= 1) SeedTraffic(n, step >= 0.0f ? step : -1.0f);
    m_Deferred = 0;
    m_DeferredCount = -1;
    m_DeferredStep = -1.0f;
    return true;
}

void GSRouteTracker::UpdateTracker() {
    if (m_Deferred) Retarget(m_DeferredCount, m_DeferredStep);
    Update();
}
