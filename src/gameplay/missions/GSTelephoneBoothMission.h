#pragma once
// The telephone-booth mission (mission 7): the numbered targets are the booths
// "dummy-phone01", "dummy-phone02", ... of the archive "TelephoneBooth", smashed with
// the career's truck. Its state keeps the name "GSColdBeerMission" that its mission
// record asks for.

#include "gameplay/missions/GSNumberedTargetMission.h"

#include <cstdint>

class GSTelephoneBoothMission : public GSNumberedTargetMission {
public:
    static constexpr int32_t kMissionNumber = 7;
    static constexpr const char* kStateName = "GSColdBeerMission";

    GSTelephoneBoothMission();
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
};
