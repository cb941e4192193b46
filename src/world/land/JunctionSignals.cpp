/*
 * Runs the light cycle of one junction as a timer stepping through positions, where odd positions
 * stop all approaches and an even position p opens phase p / 2. The constructor gathers the stop
 * lines inside the region once, so the gates must already be in the land's table by then. The
 * first Update builds the phases from the approach count and directions, and later ones write
 * m_Stopped, which IsStopped reads. Until that first Update no approach is stopped.
 */
#include "world/land/JunctionSignals.h"

#include "shell/GameClock.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"
#include "world/movers/TriggerUserData.h"

#include <cmath>

JunctionSignals::JunctionSignals(const LandRegion* region) : m_Region(region) { CollectApproaches(); }

void JunctionSignals::CollectApproaches() {
    m_ApproachCount = 0;
    if (m_Region == nullptr) return;
    const int32_t count = Land::GetActionPointCount();
    for (int32_t i = 0; i < count && m_ApproachCount < MAX_APPROACHES; ++i) {
        TriggerUserData* gate = ObjectCast<TriggerUserData>(Land::GetActionPoint(i));
        if (gate == nullptr || gate->m_TypeNumber != TriggerUserData::STOP_LINE) continue;
        const Vec3 p1 = gate->GetFirstEnd();
        // PointInPolygon ignores height, so the zero y has no effect on the result.
        if (!Land::PointInPolygon(*m_Region, Vec3{p1.x, 0.0f, p1.z})) continue;
        m_Stopped[m_ApproachCount] = 0;
        m_Approaches[m_ApproachCount++] = gate;
    }
}

void JunctionSignals::SetUp() {
    for (Phase& phase : m_Phases) phase = Phase{};
    if (m_ApproachCount == 3) {
        m_PhaseCount = 3;
        for (int32_t i = 0; i < 3; ++i) m_Phases[i] = Phase{{i, -1}, THREE_WAY_MS};
    } else if (m_ApproachCount == 4) {
        m_PhaseCount = 2;
        Vec3 d[4];
        for (int32_t i = 0; i < 4; ++i) {
            d[i] = m_Approaches[i]->m_Along;
            const float length = d[i].Length();
            // A zero direction stays zero rather than being divided by its length, and its
            // products below are then 0.
            if (length != 0.0f) d[i] = d[i] * (1.0f / length);
        }
        // Directions that are parallel or opposite give products near 1 in size: the
        // largest of the three pairings puts opposite approaches together.
        const float a = std::fabs(d[1].Dot(d[0]) * d[3].Dot(d[2]));
        // With directions +x, +z, -x, -z the products are a = 0, b = 1, c = 0, so the last branch
        // pairs 0 with 2 and 1 with 3. If all three are equal, the middle branch is taken.
        const float b = std::fabs(d[1].Dot(d[3]) * d[0].Dot(d[2]));
        const float c = std::fabs(d[1].Dot(d[2]) * d[0].Dot(d[3]));
        if (a > b && a > c) {
            m_Phases[0] = Phase{{0, 1}, GREEN_MS};
            m_Phases[1] = Phase{{2, 3}, GREEN_MS};
        } else if (b <= c) {
            m_Phases[0] = Phase{{0, 3}, GREEN_MS};
            m_Phases[1] = Phase{{1, 2}, GREEN_MS};
        } else {
            m_Phases[0] = Phase{{0, 2}, GREEN_MS};
            m_Phases[1] = Phase{{1, 3}, GREEN_MS};
        }
    } else {
        m_PhaseCount = 1;
        m_Phases[0] = Phase{{m_ApproachCount > 0 ? 0 : -1, m_ApproachCount > 1 ? 1 : -1}, GREEN_MS};
    }
    m_SetUp = 1;
}

void JunctionSignals::Update() {
    if (!m_SetUp) SetUp();
    if (m_TimerMs > 0) m_TimerMs -= static_cast<int32_t>(g_StepTimeMs);
    if (m_TimerMs >= 1) return;
    // The position moves on before it is used, so the cycle opens at 1, an all-stop. With three
    // phases it runs 1, 2, 3, 4, 5, 0, and phase 1 is the first to turn green.
    if (++m_Position >= 2 * m_PhaseCount) m_Position = 0;
    if (m_Position & 1) {
        for (int32_t i = 0; i < m_ApproachCount; ++i) m_Stopped[i] = 1;
        m_TimerMs = ALL_STOP_MS;
        return;
    }
    const Phase& phase = m_Phases[m_Position / 2];
    // Just this phase's flags are cleared; the other approaches stay stopped from the all-stop
    // interval before it.
    for (int32_t approach : phase.approaches) {
        if (approach >= 0 && approach < m_ApproachCount) m_Stopped[approach] = 0;
    }
    m_TimerMs = phase.durationMs;
}

TriggerUserData* JunctionSignals::FindNearestApproach(const Vec3& p) const {
    float best = 1.0e10f;
    TriggerUserData* found = nullptr;
    for (int32_t i = 0; i < m_ApproachCount; ++i) {
        TriggerUserData* gate = m_Approaches[i];
        // Both ends of the gate compete, and a tie keeps the approach collected earlier.
        for (const Vec3& end : {gate->GetFirstEnd(), gate->m_SecondEnd}) {
            const float d = (p - end).LengthSquared();
            if (d < best) {
                best = d;
                found = gate;
            }
        }
    }
    return found;
}

bool JunctionSignals::IsStopped(const TriggerUserData* approach) const {
    for (int32_t i = 0; i < m_ApproachCount; ++i) {
        if (m_Approaches[i] == approach) return m_Stopped[i] != 0;
    }
    return false;
}
