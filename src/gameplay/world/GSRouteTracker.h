#pragma once
// The in-game state's route tracker: the road network's tracker with the game's
// settings (spawn within 235 units, keep within 250, roads of type 200 only, at most 14
// tracked vehicles, only the game's vehicles) and a retarget that waits until the
// vehicle it serves stands on a usable road.

#include "world/paths/RouteTrackerMgr.h"

#include <cstdint>

class GSRouteTracker : public RouteTrackerMgr {
public:
    static constexpr float INNER_RADIUS = 235.0f;
    static constexpr float OUTER_RADIUS = 250.0f;
    static constexpr int32_t SLOTS = 14;
    static constexpr int16_t PATH_TYPE = 200;
    static constexpr float LOOK_AHEAD = 40.0f;

    GSRouteTracker();

    // Only the game's vehicles are tracked.
    bool IsTrackable(Object* object) override;
    float LookAhead() const { return LOOK_AHEAD; }

    // The tracked records and slots emptied, the deferred retarget dropped.
    void ResetTracker();
    void SetCapacity(int32_t n);
    // Keeps the request; it runs at once when the current focus stands on an open road,
    // else on the first update after it does. True when it ran now.
    bool Retarget(int32_t count, float step);
    void UpdateTracker();

    bool IsDeferred() const { return m_Deferred != 0; }
    int32_t GetCapacity() const { return m_Capacity; }

private:
    bool FocusOnUsableRoad() const;

    int32_t m_Capacity = SLOTS;
    int32_t m_Deferred = 0;
    int32_t m_DeferredCount = -1;
    float m_DeferredStep = -1.0f;
};
