#include "frontend/MenuCarousel.h"

#include "trading/world/CheatTable.h"
#include "trading/world/WorldRecords.h"

float CarouselScrollDelta(int32_t newIndex, int32_t count, bool right, int32_t half) {
    if (right) return newIndex >= half + 1 && newIndex <= count - half - 1 ? 1.0f : 0.0f;
    return newIndex >= half && newIndex <= count - half - 2 ? -1.0f : 0.0f;
}

bool MissionIsListed(const MissionDef& mission) { return mission.m_Enabled != 0; }

bool MissionIsOpen(const MissionDef& mission) {
    return (mission.m_status.bits & MISSION_STARTED) != 0 || CheatTable::IsOn(CheatTable::MISSIONS);
}

bool MissionIsCompleted(const MissionDef& mission) {
    return (mission.m_status.bits & MISSION_WON_OUTSIDE_CAREER) != 0;
}
