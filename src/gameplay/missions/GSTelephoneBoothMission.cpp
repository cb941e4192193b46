/*
 * Sets up a numbered-target mission by handing its resource names, hit clip, target archive and
 * target prefix to the base class, which runs the play, and overrides only the choice of character
 * and trailer.
 */
#include "gameplay/missions/GSTelephoneBoothMission.h"

#include "scene/Material.h"
#include "trading/world/GameLaunchInfo.h"

GSTelephoneBoothMission::GSTelephoneBoothMission() {
    SetName(kStateName);
    SetMissionNumber(kMissionNumber);
    SetStandardResources("TelephoneBoothArc.ARC", "telewinanim", "teleloseanim");
    SetHitClip("telesmashanim");
    SetTargetArchive("TelephoneBooth");
    SetTargetPrefix("dummy-phone");
}

void GSTelephoneBoothMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSNumberedTargetMission::LoadMissionPhysics(launch);
    // The career's truck, no trailer.
    if (launch != nullptr) GameLaunchInfo::SetCharacterAndTrailer(launch, GameLaunchInfo::CHARACTER_CAREER, 0, -1);
}
