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
    static constexpr float MIN_INTERVAL = 0.5f;
    static constexpr float MAX_INTERVAL = 2.0f;

    GSRouteTracker();

    // Only the game's vehicles are tracked.
    bool IsTrackable(Object* object) override;
    float LookAhead() const { return LOOK_AHEAD; }

    // The placed vehicles back in the pool, nothing followed, the deferred retarget
    // dropped; the pool keeps its vehicles.
    void ResetTracker();
    void SetCapacity(int32_t n);
    // Keeps the request; it runs at once when the current focus stands on an open road,
    // the pool holds a vehicle and the retarget is not held, else on the first update
    // after that. True when it ran now.
    bool Retarget(int32_t count, float step);
    void UpdateTracker();
    // While held (the traffic's vehicles are still being made) a retarget waits.
    void HoldRetarget(bool hold) { m_Held = hold; }

    bool IsDeferred() const { return m_Deferred != 0; }
    int32_t GetCapacity() const { return m_Capacity; }

private:
    bool FocusOnUsableRoad() const;

    int32_t m_Capacity = SLOTS;
    bool m_Held = false;
    int32_t m_Deferred = 0;
    int32_t m_DeferredCount = -1;
    float m_DeferredStep = -1.0f;
};
