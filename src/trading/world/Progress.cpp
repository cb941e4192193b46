// Progress through the career's people and missions: paying and meeting jurors,
// meeting barmen, the missions' life (done, cooling down, reopened, opened) and the
// choice of the two missions that may open next.
#include "core/DebugPrint.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <algorithm>

namespace {

// Tips marked shown when a juror is met or paid.
constexpr int32_t TIP_JUROR_MET = 476;
constexpr int32_t TIP_JUROR_PAID = 485;
// Gallery conditions met by paying off juror i: i and i + this.
constexpr int32_t GALLERY_JUROR_SECOND_CONDITION = 29;
// The missions that may open are the first this many not yet won.
constexpr int32_t MISSIONS_CONSIDERED = 2;
constexpr int32_t LAST_MISSION_NUMBER = 11;

struct MissionStateName {
    int32_t nameId;
    const char* stateName;
};

// The mission state of each mission name id. 233 and 326 share their class name: the
// beer-keg collection and the telephone-booth mission.
constexpr MissionStateName kMissionStates[] = {
    {223, "GSPublicityTourMission"}, {233, "GSColdBeerMission"},  {325, "GSCensorMission"},
    {326, "GSColdBeerMission"},      {328, "GSMedicalMission"},   {330, "GSIntroMission"},
    {333, "GSSpecialGuestsMission"}, {334, "GSOutroMission"},     {337, "SchoolBusMiss"},
    {339, "GSMonkeyMission"},        {342, "DownhillMiss"},       {350, "GSBananaMenMission"},
};

MissionDef::StateFactory s_MissionStateFactory = nullptr;

} // namespace

// --- Jurors and barmen -------------------------------------------------------------------

void Juror::Meet() {
    m_Met = 1;
    g_GameWorld->m_TipControl.MarkTipShown(TIP_JUROR_MET);
}

int32_t Juror::Pay(int32_t amount) {
    Meet();
    g_GameWorld->m_TipControl.MarkTipShownUnlessConditional(TIP_JUROR_PAID);
    const int32_t before = m_bribeRemaining;
    // Never below 0, and a negative amount pays nothing (it would raise the bribe).
    m_bribeRemaining = std::max(0, before - std::clamp(amount, 0, std::max(before, 0)));
    if (before > 0 && m_bribeRemaining == 0) {
        if (g_PlayerProfile) {
            g_PlayerProfile->ClearBribeFlags();
        }
        GalleryMap& gallery = g_GameWorld->m_GalleryMap;
        gallery.SetConditionMet(m_Index + GALLERY_JUROR_SECOND_CONDITION, true);
        gallery.SetConditionMet(m_Index, true);
        g_GameWorld->SetJurorMet(m_nameId);
        if (m_unlockSubT) {
            m_unlockSubT->enabled = 1;
        }
    }
    return m_bribeRemaining;
}

void BarMan::Meet() {
    m_Met = 1;
    g_GameWorld->SetBarManMet(m_nameId);
}

// --- Missions ------------------------------------------------------------------------------

const char* MissionDef::GetStateName(int32_t nameId) {
    for (const MissionStateName& entry : kMissionStates) {
        if (entry.nameId == nameId) {
            return entry.stateName;
        }
    }
    return nullptr;
}

void MissionDef::SetStateFactory(StateFactory factory) {
    s_MissionStateFactory = factory;
}

States::BaseState* MissionDef::CreateState() const {
    const char* name = GetStateName(m_NameId);
    if (name == nullptr) {
        return nullptr;
    }
    if (s_MissionStateFactory == nullptr) {
        DebugPrint("MissionDef::CreateState: no mission states to make %s from\n", name);
        return nullptr;
    }
    return s_MissionStateFactory(m_NameId, name);
}

void MissionDef::SetCompleted(int32_t countdown) {
    m_status.bits = static_cast<uint8_t>((m_status.bits & ~(MISSION_OPEN | MISSION_COOLING | MISSION_REOPENED)) |
                                         MISSION_COOLING);
    m_status.countdown = static_cast<uint8_t>(countdown);
}

void MissionDef::TickCooldown() {
    if ((m_status.bits & MISSION_COOLING) == 0) {
        return;
    }
    const uint8_t was = m_status.countdown;
    m_status.countdown = static_cast<uint8_t>(was - 1);
    if (was == 1) {
        m_status.bits = static_cast<uint8_t>((m_status.bits & ~MISSION_COOLING) | MISSION_OPEN | MISSION_REOPENED);
    }
}

bool MissionDef::TryOpen() {
    const uint8_t blocked = MISSION_WON | MISSION_OPEN | MISSION_COOLING;
    if ((m_status.bits & blocked) != 0 || (m_status.bits & MISSION_JUROR_MET) == 0) {
        return false;
    }
    m_status.bits |= MISSION_OPEN | MISSION_REOPENED;
    return true;
}

void MissionDef::SetJurorMet(int32_t jurorNameId) {
    if (jurorNameId == m_jurorNameId) {
        m_status.bits |= MISSION_JUROR_MET;
    }
}

void MissionDef::SetBarManMet(int32_t barManNameId) {
    if (barManNameId == m_barManNameId) {
        m_status.bits |= MISSION_BARMAN_MET;
    }
}

void GameWorld::TickMissions() {
    for (MissionDef& mission : m_Missions) {
        if (mission.m_Enabled) {
            mission.TickCooldown();
        }
    }
    UnlockMissions();
}

void GameWorld::SetJurorMet(int32_t jurorNameId) {
    for (MissionDef& mission : m_Missions) {
        mission.SetJurorMet(jurorNameId);
    }
    UnlockMissions();
}

void GameWorld::SetBarManMet(int32_t barManNameId) {
    for (MissionDef& mission : m_Missions) {
        mission.SetBarManMet(barManNameId);
    }
    UnlockMissions();
}

void GameWorld::UnlockMissions() {
    int32_t taken = 0;
    for (int32_t number = 1; number <= LAST_MISSION_NUMBER && taken < MISSIONS_CONSIDERED; ++number) {
        MissionDef* mission = FindMission(number);
        if (mission == nullptr || (mission->m_status.bits & MISSION_WON) != 0) {
            continue;
        }
        ++taken;
        mission->TryOpen();
    }
}
