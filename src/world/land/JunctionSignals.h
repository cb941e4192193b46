#pragma once
// JunctionSignals: the traffic signals of one signal-controlled junction (a region of the
// global physics data with a pair of kind 21). Its approaches are the global stop lines
// (type 110 gates) whose first end lies inside the region, at most four. Opposite
// approaches get green together: three approaches open one at a time for 9 s, four in
// two pairs for 15 s, fewer in one phase of 15 s; every green is followed by 3 s in
// which all stop, and the cycle starts with such an all-stop. Vehicles at a stop line
// ask IsStopped.
//
// The land makes one per kind-21 region when it reads the regions and updates them all
// once per step. Game thread only.

#include "core/Maths.h"

#include <cstdint>

struct LandRegion;
class TriggerUserData;

class JunctionSignals {
public:
    static constexpr int32_t MAX_APPROACHES = 4;
    static constexpr int32_t ALL_STOP_MS = 3000;
    static constexpr int32_t THREE_WAY_MS = 9000;
    static constexpr int32_t GREEN_MS = 15000;

    struct Phase {
        int32_t approaches[2] = {-1, -1};
        int32_t durationMs = 0;
    };

    // Collects the approaches among the land's global action points.
    explicit JunctionSignals(const LandRegion* region);

    // Once per step: the phase table on the first call, then the timer by the step's
    // milliseconds and the next interval when it runs out.
    void Update();
    // The approach whose end is nearest to p (three dimensions); null when none lies
    // within 100000 units.
    TriggerUserData* FindNearestApproach(const Vec3& p) const;
    // The approach's stop flag; false for a stop line that is not one of this junction's.
    bool IsStopped(const TriggerUserData* approach) const;

    const LandRegion* GetRegion() const { return m_Region; }
    int32_t GetApproachCount() const { return m_ApproachCount; }
    TriggerUserData* GetApproach(int32_t i) const { return i >= 0 && i < m_ApproachCount ? m_Approaches[i] : nullptr; }
    int32_t GetPhaseCount() const { return m_PhaseCount; }
    const Phase& GetPhase(int32_t i) const { return m_Phases[i & 3]; }
    int32_t GetPosition() const { return m_Position; }
    int32_t GetTimer() const { return m_TimerMs; }
    bool IsSetUp() const { return m_SetUp != 0; }

private:
    void CollectApproaches();
    void SetUp();

    const LandRegion* m_Region;
    int32_t m_ApproachCount = 0;
    int32_t m_TimerMs = 0;
    TriggerUserData* m_Approaches[MAX_APPROACHES] = {};
    uint8_t m_Stopped[MAX_APPROACHES] = {};
    uint8_t m_SetUp = 0;
    Phase m_Phases[MAX_APPROACHES];
    int32_t m_PhaseCount = 0;
    int32_t m_Position = 0;
};
