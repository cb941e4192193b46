/*
 * Configures three destruction missions and adds what sets each apart from the shared base class,
 * which the overrides call for the common work. The banana mission picks up a UFO pointer and
 * spoken cues from messages, and may hold back its unloading while it has that pointer. The monkey
 * mission binds one squeal sound after the intro and keeps it on the last wrecked vehicle until
 * Stop. The censor mission supplies only its setup and launch flags here.
 */
#include "gameplay/missions/DestructionMissions.h"

#include "core/DebugPrint.h"
#include "gameplay/ingame/GSGameState.h"
#include "scene/Material.h"
#include "states/GSMessage.h"
#include "trading/world/GameLaunchInfo.h"
#include "world/movers/Mover.h"

#include <cstring>

namespace {

constexpr int32_t kLocalEncounter = 7;

// What the three missions share: physics, samples, speech, the result movies in the
// current language, the vehicle and its burnt model, the hit clip and the site group.
void Configure(GSDestructionMission* mission, const char* archive, const char* win, const char* lose,
               const char* vehicle, const char* graphics, const char* burnt, const char* clip, int32_t group) {
    mission->SetStandardResources(archive, win, lose);
    mission->SetVehicleType(vehicle, graphics);
    mission->SetBurntModel(burnt);
    mission->SetHitClip(clip);
    mission->SetSiteGroup(group);
}

// The career's truck, no trailer, and the mission's launch flags.
void CareerTruck(GameLaunchInfo* launch, int32_t flags) {
    if (launch == nullptr) return;
    // Each mission calls this after the base class's LoadMissionPhysics, so this choice of truck
    // and flags is written last.
    GameLaunchInfo::SetCharacterAndTrailer(launch, GameLaunchInfo::CHARACTER_CAREER, 0, flags);
}

} // namespace

// ---- Banana men ----

GSBananaMenMission::GSBananaMenMission() {
    SetName("GSBananaMenMission");
    SetMissionNumber(kMissionNumber);
    Configure(this, "BananaMissArc.ARC", "Mission10pass", "Mission10fail", "SurvVan.veh", "SurvVan_GRA0",
              "SURVVANBURNT", "BananaCollectionAnim", 712);
}

void GSBananaMenMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSDestructionMission::LoadMissionPhysics(launch);
    CareerTruck(launch, 40);
}

void GSBananaMenMission::Setup() {
    GSDestructionMission::Setup();
    // The world's local, on-road, vehicle-sound and second-sky banks; not the roaming ones.
    if (GSGameState* game = GSGameState::GetInstance()) game->CreateModeBanks(true, false, true, true, true);
    // Clears the wait that Unload polls, so that a second run does not carry on from the first
    // one's.
    m_UfoWait.Reset();
}

void GSBananaMenMission::OnIntroDone() {
    GSDestructionMission::OnIntroDone();
    // Goes out only once the intro is over. The UFO pointer arrives separately, as the sender of a
    // message in OnMessage.
    Broadcast(kUfoState, "SETUFORECIEVER", 0);
}

void GSBananaMenMission::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    const char* text = message->text;
    // Texts are matched whole and with case. The four handled here do not reach the base class;
    // any other text does.
    if (std::strcmp(text, "UFOPOINTER") == 0) {
        m_Ufo = message->sender;
    } else if (std::strcmp(text, "LOCK") == 0) {
        Say("lock");
    } else if (std::strcmp(text, "CLOSE") == 0) {
        Say("close");
    } else if (std::strcmp(text, "ENTER") == 0) {
        Say("enter");
    } else {
        GSDestructionMission::OnMessage(message);
    }
}

void GSBananaMenMission::Stop() {
    // The encounter is ended before the pointer is dropped. With m_Ufo null, a later Unload goes
    // straight to the base class without waiting.
    if (GSGameState* game = GSGameState::GetInstance()) game->GetLocalStates().EndType(kLocalEncounter);
    // The UFO has been asked to leave: the mission no longer holds on to it.
    m_Ufo = nullptr;
    GSDestructionMission::Stop();
}

int32_t GSBananaMenMission::Unload() {
    if (m_Ufo != nullptr) {
        // While the poll reports Busy, -1 tells the caller that unloading is not finished and must
        // be called again. Any other status drops the pointer and lets the unload go on, so the
        // UFO cannot hold it up once the poll gives up.
        if (m_UfoWait.Poll("the UFO to let go of the mission", WaitStatus::Busy) == WaitStatus::Busy) return -1;
        m_Ufo = nullptr;
    }
    return GSDestructionMission::Unload();
}

// ---- Monkey ----

GSMonkeyMission::GSMonkeyMission() {
    SetName("GSMonkeyMission");
    SetMissionNumber(kMissionNumber);
    Configure(this, "MonkeyMissArc.ARC", "Mission6pass", "Mission6fail", "MonkeyTruck.veh", "MonkeyTruck_GRA0",
              "MonkeyTruckBurnt", "MonkeyCollectionAnim", 711);
}

void GSMonkeyMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSDestructionMission::LoadMissionPhysics(launch);
    CareerTruck(launch, 36);
}

// The cast holds because OnSiteDestroyed, which takes a Mover, is the one place that stores an
// object here.
Mover* GSMonkeyMission::GetLastWrecked() const { return static_cast<Mover*>(m_LastWrecked.Get()); }

void GSMonkeyMission::OnIntroDone() {
    GSDestructionMission::OnIntroDone();
    // m_SquealBound records whether the sample was found; the later steps test it, so a missing
    // sample leaves the mission silent but working.
    if (SampleArchive* samples = GetSampleArchive()) m_SquealBound = m_Squeal.SetSample(samples, "MonkeySqueal0", true);
}

void GSMonkeyMission::OnSiteDestroyed(Mover* vehicle) {
    GSDestructionMission::OnSiteDestroyed(vehicle);
    // Remembered even if no sound can play, and replaces the previous wreck, so the one squeal
    // moves to the newest.
    m_LastWrecked.Set(vehicle);
    if (vehicle != nullptr && m_SquealBound && m_Squeal.AcquireSlot()) {
        // Placed before it starts, so that the squeal is not first heard from the previous wreck.
        m_Squeal.SetPosition(vehicle->GetPosition());
        m_Squeal.Play();
    }
}

int32_t GSMonkeyMission::Update() {
    if (Mover* wrecked = GetLastWrecked(); wrecked != nullptr && m_SquealBound && m_Squeal.AcquireSlot()) {
        // A wreck can go on moving after it is destroyed, so the sound is moved to it on each
        // update.
        m_Squeal.SetPosition(wrecked->GetPosition());
    }
    return GSDestructionMission::Update();
}

void GSMonkeyMission::Stop() {
    m_LastWrecked.Set(nullptr);
    m_Squeal.Stop();
    m_Squeal.Release();
    // Update and OnSiteDestroyed test this flag, so neither touches the released sound. The next
    // run has to bind it again in OnIntroDone.
    m_SquealBound = false;
    GSDestructionMission::Stop();
}

// ---- Censor ----

GSCensorMission::GSCensorMission() {
    SetName("GSCensorMission");
    SetMissionNumber(kMissionNumber);
    Configure(this, "CensorMissArc.ARC", "Mission3pass", "Mission3fail", "AdvertTruck.veh", "AdvertTruck_GRA0",
              "AdvertTruckBurnt", "CensorCollectionAnim", 710);
}

void GSCensorMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSDestructionMission::LoadMissionPhysics(launch);
    // Uses the same career truck as the other two missions; only the flags differ, 33 here against
    // 40 and 36.
    CareerTruck(launch, 33);
}
