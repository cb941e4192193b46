// The mission classes by the mission record's name id. Each row names the class its
// record's state is made of; a row without a maker is a mission whose class is not in
// the game yet (the record then makes no state, and the game starts a plain drive).
#include "gameplay/missions/CollectionMissions.h"
#include "gameplay/missions/DestructionMissions.h"
#include "gameplay/missions/DropOffMissions.h"
#include "gameplay/missions/GSMissionState.h"
#include "gameplay/missions/GSIntroMission.h"
#include "gameplay/missions/GSOutroMission.h"
#include "gameplay/missions/GSPublicityTourMission.h"
#include "gameplay/missions/GSTelephoneBoothMission.h"

#include "core/DebugPrint.h"
#include "trading/world/WorldRecords.h"

namespace {

using Maker = States::BaseState* (*)();

template <class T> States::BaseState* MakeMission() { return new T; }

struct MissionRow {
    int32_t nameId;
    Maker make;
};

constexpr MissionRow kMissions[] = {
    {330, &MakeMission<GSIntroMission>},   // GSIntroMission
    {333, &MakeMission<GSSpecialGuestsMission>}, // GSSpecialGuestsMission
    {223, &MakeMission<GSPublicityTourMission>}, // GSPublicityTourMission
    {325, &MakeMission<GSCensorMission>},  // GSCensorMission
    {233, &MakeMission<GSColdBeerMission>}, // GSColdBeerMission (beer kegs)
    {342, &MakeMission<DownhillMiss>},     // DownhillMiss
    {339, &MakeMission<GSMonkeyMission>},  // GSMonkeyMission
    {326, &MakeMission<GSTelephoneBoothMission>}, // GSColdBeerMission (telephone booths)
    {337, &MakeMission<SchoolBusMiss>},    // SchoolBusMiss
    {328, &MakeMission<GSMedicalMission>}, // GSMedicalMission
    {350, &MakeMission<GSBananaMenMission>}, // GSBananaMenMission
    {334, &MakeMission<GSOutroMission>},   // GSOutroMission
};

const MissionRow* FindMission(int32_t nameId) {
    for (const MissionRow& row : kMissions) {
        if (row.nameId == nameId) return &row;
    }
    return nullptr;
}

} // namespace

namespace MissionFactory {

States::BaseState* Create(int32_t nameId, const char* stateName) {
    const MissionRow* row = FindMission(nameId);
    if (row == nullptr || row->make == nullptr) {
        DebugPrint("WARNING: MissionFactory: the mission %d (%s) is not in the game yet\n", nameId,
                   stateName ? stateName : "?");
        return nullptr;
    }
    return row->make();
}

bool Makes(int32_t nameId) {
    const MissionRow* row = FindMission(nameId);
    return row != nullptr && row->make != nullptr;
}

void Install() { MissionDef::SetStateFactory(&Create); }

} // namespace MissionFactory
