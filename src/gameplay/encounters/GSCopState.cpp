/*
 * Runs a police chase from patrol to escape or arrest, on top of the roaming state's own load,
 * play and unload steps. IsChaseReady loads the chase's assets and gathers the police vehicles;
 * then CheckPullOver looks for an offence and StartChase opens the chase. UpdatePlay moves the
 * meter, and CheckMeter ends the chase through OnEscaped or Caught. Spawn and unspawn messages
 * keep the counters from which UpdateSpawnFlags decides which vehicles may enter the road, so it
 * has to follow any change to them. Stop must run before Unload, because it lets go of the
 * vehicles and the widget and rewinds the unload steps.
 */
#include "gameplay/encounters/GSCopState.h"

#include "actors/characters/GSCharacter.h"
#include "actors/vehicles/GSCopCar.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/ArcBank.h"
#include "core/DebugPrint.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/encounters/GSBustedState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSTransporter.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/Land.h"

#include <cstring>
#include <strings.h>

GSCopState* g_CurrentCopState = nullptr;
bool g_PoliceHeliPresent = false;

namespace {

constexpr const char* kMaterialsArchive = "policeFlashMaterials";
constexpr int32_t kTransporterRegionKind = 10;
constexpr int32_t kHelicopterRegionKind = 9;
// The longest the chase waits for its widget's movie or archive: then it goes on without.
constexpr int32_t kChaseWaitSteps = 1800;

// Without a profile the level counts as 0, which means a chase without vans.
int32_t CopLevel() { return g_PlayerProfile != nullptr ? g_PlayerProfile->m_CopLevel : 0; }

} // namespace

namespace {
// The running chase's phase (0 without one), as the transporter reads it.
int32_t CurrentChasePhase() { return g_CurrentCopState != nullptr ? g_CurrentCopState->GetPhase() : 0; }
} // namespace

GSCopState::GSCopState() : GSRoamingState(1, -1) {
    SetName(kStateName);
    SetKind(kKind);
    SetControlInhibitor(false);
    SetDrawInhibitor(false);
    g_CurrentCopState = this;
    // The transporter holds its deck still while a chase runs.
    GSTransporter::s_ChaseStateReader = &CurrentChasePhase;
}

GSCopState::~GSCopState() {
    if (m_Materials != nullptr) ReleaseArchive(&m_Materials);
    // A newer chase may already have taken over the global; its registration and the transporter's
    // reader must then survive this one's end.
    if (g_CurrentCopState == this) {
        g_CurrentCopState = nullptr;
        GSTransporter::s_ChaseStateReader = nullptr;
    }
}

bool GSCopState::IsChasingOrCaught() {
    return g_CurrentCopState != nullptr && (g_CurrentCopState->m_Phase == CHASE || g_CurrentCopState->m_Phase == CAUGHT);
}

bool GSCopState::IsCaught() { return g_CurrentCopState != nullptr && g_CurrentCopState->m_Phase == CAUGHT; }

const char* GSCopState::GetWarningMovieName() { return BuildResourceName("Police_warn", 1); }

void GSCopState::Setup() {
    m_Types[0] = {"policeCar.veh", 2};
    // The van type is chosen once per Setup: at level 0 the second slot stays empty, and a level
    // gained by escaping brings vans only from the next Setup on.
    m_Types[1] = CopLevel() > 0 ? RoamingVehicleType{"Swatvan.veh", 2} : RoamingVehicleType{};
    GSRoamingState::Setup();
    // Arming is followed at once by a clear, so the watch has its settings but starts inactive; an
    // active watch would count as an officer aboard in GetMeterRate.
    m_FallWatch.Arm(kStateName, 3.0f, 2.0f);
    ClearFallWatch();
    m_ReadyStep = 0;
    PlayWarningTip();
}

void GSCopState::PlayWarningTip() { encounter::PlayAudioTip("TipCopsW"); }
void GSCopState::PlayArrivalTip() { encounter::PlayAudioTip("TipCopsA"); }

int32_t GSCopState::Load() { return GSRoamingState::Load(); }

// Appends to the car or van list. Null is ignored, which lets callers pass a failed cast, and so
// is a third vehicle of a kind, since the arrays hold two. Only GSVehicles get in here, and the
// static casts elsewhere rely on that.
void GSCopState::AddVehicle(GSVehicle* vehicle, bool van) {
    if (vehicle == nullptr) return;
    if (van) {
        if (m_VanCount >= 2) return;
        m_Vans[m_VanCount++].Set(vehicle);
    } else {
        if (m_CarCount >= 2) return;
        m_Cars[m_CarCount++].Set(vehicle);
    }
}

// The counts don't shrink when a vehicle leaves the world; its weak reference then reads null and
// is skipped.
template <class F> void GSCopState::EachVehicle(F each) const {
    for (int32_t i = 0; i < m_CarCount; ++i) {
        if (auto* v = static_cast<GSVehicle*>(m_Cars[i].Get())) each(v);
    }
    for (int32_t i = 0; i < m_VanCount; ++i) {
        if (auto* v = static_cast<GSVehicle*>(m_Vans[i].Get())) each(v);
    }
}

GSVehicle* GSCopState::GetVehicle(int32_t n) const {
    if (n >= 0 && n < m_CarCount) return static_cast<GSVehicle*>(m_Cars[n].Get());
    // What is left of n indexes the vans: with 2 cars and 1 van, n = 2 gives van 0 and n = 3 gives
    // null. A negative n only becomes more negative and also ends in null.
    n -= m_CarCount;
    return n >= 0 && n < m_VanCount ? static_cast<GSVehicle*>(m_Vans[n].Get()) : nullptr;
}

void GSCopState::CollectVehicles() {
    // The loop tests the stored count, not the movers seen, so a mover with this id that is not a
    // GSVehicle takes up no place.
    for (Mover* m = g_World.FindMoverById(kCarId); m != nullptr && m_CarCount < 2; m = g_World.FindNextMoverById(kCarId)) {
        AddVehicle(dynamic_cast<GSVehicle*>(m), false);
    }
    for (Mover* m = g_World.FindMoverById(kVanId); m != nullptr && m_VanCount < 2; m = g_World.FindNextMoverById(kVanId)) {
        AddVehicle(dynamic_cast<GSVehicle*>(m), true);
    }
}

// Called repeatedly until it returns true; each call does at most one step: 0 starts the loads, 1
// waits for the materials and gathers the vehicles, 2 waits for the widget and registers
// everything. A failed or late asset only costs the chase its arrow or its widget, never the chase
// itself.
bool GSCopState::IsChaseReady() {
    switch (m_ReadyStep) {
    case 0:
        m_Widget.Load(BuildResourceName("Police", 1), m_Slots.graphicsBank, m_Slots.soundBank);
        m_Materials = m_Slots.graphicsBank != nullptr
                          ? m_Slots.graphicsBank->StreamArchive(kMaterialsArchive, -1, -1, 0)
                          : StreamArchive(kMaterialsArchive, -1);
        m_ReadyWait = 0;
        m_ReadyStep = 1;
        return false;
    case 1: {
        const bool failed = m_Materials == nullptr || m_Materials->GetState() == ARCHIVE_FAILED;
        // A failed archive ends the wait at once. Otherwise 1800 calls return false and the next
        // one goes on regardless. Testing failed first also keeps a null archive from being
        // dereferenced.
        if (!failed && !m_Materials->IsLoaded() && ++m_ReadyWait <= kChaseWaitSteps) return false;
        if (m_Materials != nullptr && m_Materials->IsLoaded()) {
            if (auto* arrow = static_cast<PCMaterial*>(static_cast<ArchivePC*>(m_Materials)->GetMaterial("arrow"))) {
                m_Widget.SetPointerImage(arrow);
            }
        } else {
            DebugPrint("ERROR: GSCopState: %s did not load; the chase goes on without its arrow\n", kMaterialsArchive);
        }
        CollectVehicles();
        // From the start the police enter play only as the chase (and the cheat) allow.
        UpdateSpawnFlags();
        m_ReadyWait = 0;
        m_ReadyStep = 2;
        return false;
    }
    case 2:
        if (!m_Widget.IsReady() && ++m_ReadyWait <= kChaseWaitSteps) return false;
        if (m_Widget.IsReady()) {
            // m_WidgetShown is set even when the HUD is not built yet; GetMeterRate needs it, as
            // the meter stands still while it is 0.
            if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Widget);
            m_WidgetShown = 1;
        } else {
            DebugPrint("ERROR: GSCopState: the police widget's movie did not load; the chase goes on without it\n");
        }
        if (GSGameState* game = GetGame()) {
            // Stop undoes this with UntrackVehicle.
            EachVehicle([&](GSVehicle* v) { game->TrackVehicle(v); });
        }
        m_ReadyStep = 3;
        return true;
    default: return true;
    }
}

// --- The meter. ---

float GSCopState::MeterRate(bool haveTruck, bool widgetShowing, bool officerAboard, float nearestSq, float speed) {
    if (!haveTruck || !widgetShowing) return 0.0f;
    float d2 = 1.0f;
    if (!officerAboard) {
        d2 = nearestSq;
        if (d2 == -100.0f || d2 >= 2500.0f) return -0.04f;
    }
    // Below speed 4 the factor jumps to 2; at 4 it is 1.075, at 50 it is 0.5, and above 90 it
    // turns negative, so a fast truck lowers the meter even with police beside it. The distance
    // bands end at 15, 35 and 50 units. A stopped truck with police within 15 units gains 2 *
    // 0.0504 = 0.1008 a second, so it goes from 0.5 to caught in about 5 seconds.
    const float speedFactor = speed < 4.0f ? 2.0f : (90.0f - speed) * 0.0125f;
    const float distanceFactor = d2 < 225.0f ? 0.0504f : (d2 < 1225.0f ? 0.036f : 0.02f);
    return speedFactor * distanceFactor;
}

float GSCopState::NearestPoliceDistanceSq() const {
    Mover* truck = g_PlayerMover;
    if (truck == nullptr) return -100.0f;
    float best = -100.0f;
    EachVehicle([&](GSVehicle* v) {
        // Standing police don't count: a truck next to a parked police car gets the "none" value,
        // and the meter falls.
        if (!v->IsEnabled() || v->m_Speed <= 0.0f) return;
        const float d2 = (v->GetPosition() - truck->GetPosition()).LengthSquared();
        // A squared distance is never negative, so a negative best can only mean that no vehicle
        // has been taken yet.
        if (best < 0.0f || d2 < best) best = d2;
    });
    return best;
}

float GSCopState::GetMeterRate() const {
    Mover* truck = g_PlayerMover;
    const bool officer = m_FallWatch.active != 0;
    return MeterRate(truck != nullptr, m_WidgetShown != 0 && m_Widget.GetClipState() != GSPoliceChaseHud::OFF, officer,
                     officer ? 1.0f : NearestPoliceDistanceSq(), truck != nullptr ? truck->m_Speed : 0.0f);
}

void GSCopState::CheckMeter() {
    // Escape needs a value below 0, while exactly 1 already means caught. In the scripted chase
    // OnEscaped does nothing, so the phase stays CHASE and the meter can climb back up.
    if (m_Meter < 0.0f) {
        OnEscaped();
    } else if (m_Meter >= 1.0f) {
        Caught();
    }
}

// Reached from a full meter or from the helicopter's landing. The phase changes first, so that
// whatever reads it during the spawning of the busted state already sees CAUGHT.
void GSCopState::Caught() {
    m_Phase = CAUGHT;
    m_Result = CAUGHT_RESULT;
    m_Widget.CaughtOut();
    SpawnBusted();
    UpdateSpawnFlags();
    StartVehicleChase();
    m_HelicopterCall = 0;
}

void GSCopState::SpawnBusted() { SpawnState(new GSBustedState, false, false); }

bool GSCopState::MayVansSpawn() const {
    // Vans are the reserve: they come only once the cars may not, and share the limit of two
    // vehicles on the road. With both cars of the quota used up and one of them gone, cars to
    // spawn is 0 and one car is out, so a van may come; with two cars still out it may not.
    return !MayCarsSpawn() && m_VansToSpawn > 0 && m_CarsSpawned + m_VansSpawned < 2;
}

bool GSCopState::IsPoliceSpawningEnabled() { return !CheatTable::IsOn(CheatTable::POLICE); }

void GSCopState::UpdateSpawnFlags() {
    // A vehicle's spawn-ready flag is what lets the route tracker hand it out: the police
    // cheat keeps every police car and van off the road, else the flags follow the chase.
    const bool enabled = IsPoliceSpawningEnabled();
    const uint8_t cars = enabled && MayCarsSpawn() ? 1 : 0;
    const uint8_t vans = enabled && MayVansSpawn() ? 1 : 0;
    for (int32_t i = 0; i < m_CarCount; ++i) {
        if (Mover* car = static_cast<Mover*>(m_Cars[i].Get())) car->SetSpawnReady(cars);
    }
    for (int32_t i = 0; i < m_VanCount; ++i) {
        if (Mover* van = static_cast<Mover*>(m_Vans[i].Get())) van->SetSpawnReady(vans);
    }
}

void GSCopState::StartVehicleChase() {
    int32_t index = 0;
    // The index counts enabled vehicles, cars first, so two chasing cars get 0 and 1. It is dealt
    // out anew on each call and can change as vehicles come and go.
    EachVehicle([&](GSVehicle* v) {
        if (!v->IsEnabled()) return;
        if (auto* car = dynamic_cast<GSCopCar*>(v)) car->StartChase(index);
        ++index;
    });
}

void GSCopState::EndVehicleChase() {
    EachVehicle([](GSVehicle* v) {
        if (!v->IsEnabled()) return;
        if (auto* car = dynamic_cast<GSCopCar*>(v)) car->EndChase();
    });
}

// Unlike the chase calls, this also reaches disabled vehicles, so one that spawns later already
// has the right throttle setting.
void GSCopState::SetVehicleAggression(bool high) {
    // Aggressive cars use their full throttle; otherwise they ease off near the truck.
    EachVehicle([&](GSVehicle* v) {
        if (auto* car = dynamic_cast<GSCopCar*>(v)) car->SetGentleThrottle(!high);
    });
}

void GSCopState::ClearFallWatch() {
    m_FallWatch.active = 0;
    m_FallWatch.ClearHistory();
}

void GSCopState::StartChase() {
    // The meter starts halfway, leaving room to move towards escape or arrest.
    m_Meter = kStartMeter;
    m_Widget.Begin();
    m_Phase = CHASE;
    m_VansToSpawn = CopLevel() >= 1 ? 3 : 0;
    // From here the cars are limited to two new arrivals, besides those already patrolling; each
    // Spawned message uses up one. The counters have to be set before UpdateSpawnFlags reads them.
    m_CarsToSpawn = 2;
    m_HelicopterCall = 1;
    UpdateSpawnFlags();
    StartVehicleChase();
    ClearFallWatch();
}

// Runs when the meter drops below 0 and also from Stop when a chase is still going, so leaving in
// mid-chase earns the same level and bonus.
void GSCopState::OnEscaped() {
    encounter::PlayAudioTip("CopEscaped");
    m_Phase = PATROL;
    // A quota of -1 has no end: MayCarsSpawn only tests for 0, and counting down from -1 moves
    // away from it. Patrol is then limited just by the two cars on the road.
    m_CarsToSpawn = -1;
    m_VansToSpawn = 0;
    UpdateSpawnFlags();
    EndVehicleChase();
    m_HelicopterCall = 0;
    m_CameraTripped = 0;
    m_Result = ESCAPED_RESULT;
    m_Widget.EscapedOut();
    if (g_PlayerProfile != nullptr) {
        ++g_PlayerProfile->m_CopLevel;
        g_PlayerProfile->SetChanged();
    }
    const int32_t bonus = encounter::JurorValue(&Juror::m_CopShakeoff_Bonus);
    encounter::PayBonus(bonus, kTallyEscaped);
    // m_HelicopterSpawned is not cleared between chases of this state, so a helicopter met in an
    // earlier chase still counts here.
    if (m_HelicopterSpawned && g_GameWorld != nullptr) g_GameWorld->m_GalleryMap.SetConditionMet(kHelicopterGallery, true);
}

void GSCopState::OnCaughtByHelicopter() { Caught(); }

// The side goes straight in as the hijacker's behaviour: 0 for a fall to the right, 1 to the left.
// The watch is cleared even if no officer is found, so the meter stops treating him as aboard.
void GSCopState::OnOfficerFell(int32_t side) {
    if (auto* officer = dynamic_cast<GSHijacker*>(g_World.FindMoverById(kOfficerId))) {
        // The officer's own class comes with the helicopter; any hijacker riding (pose 2
        // is the first fall pose of a hijacker that rides) is told to fall.
        officer->SetBehaviour(side);
    }
    ClearFallWatch();
}

void GSCopState::CallHelicopter() {
    // StartChase allows the call; escape, arrest and the scripted chase withdraw it.
    if (!m_HelicopterCall || g_PoliceHeliPresent) return;
    const RegionPair* region = Land::FindActiveRegion(kHelicopterRegionKind, -1);
    if (region == nullptr) return;
    RequestHelicopter(region->id);
}

GSLocalMessage GSCopState::HelicopterMessage(int32_t regionId) {
    GSLocalMessage m;
    m.type = 7;
    m.mode = 14; // the police helicopter
    m.extra = regionId;
    m.payload.params.moverCount = 1;
    m.payload.params.usesManager = 0;
    m.payload.params.regionId = -1;
    m.payload.params.graphicsBudget = 0;
    m.payload.params.regionKind = kHelicopterRegionKind;
    return m;
}

void GSCopState::RequestHelicopter(int32_t regionId) {
    // Posted every step until the helicopter's state sets g_PoliceHeliPresent; the
    // local-state manager keeps one such request at a time.
    if (GSGameState* game = GetGame()) game->PostLocalMessage(HelicopterMessage(regionId));
}

// --- Pull-over. ---

bool GSCopState::HadCollision() const {
    GSGameState* game = GetGame();
    Mover* truck = g_PlayerMover;
    Mover* trailer = game != nullptr ? GSGameState::GetPlayerTrailer() : nullptr;
    if (truck == nullptr) return false;
    // The event search keeps its position between calls, so each scan has to start with a reset.
    Events::ResetSearch();
    MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(nullptr, nullptr);
    while (MoverCollisionEvent* e = Events::FindNextMoverCollision(filter)) {
        Mover* a = e->GetFirst();
        Mover* b = e->GetSecond();
        Mover* mine = nullptr;
        Mover* other = nullptr;
        if (a != nullptr && (a == truck || a == trailer)) {
            mine = a;
            other = b;
        } else if (b != nullptr && (b == truck || b == trailer)) {
            mine = b;
            other = a;
        }
        // Contact between the truck and its own trailer is no offence.
        if (mine == nullptr || other == nullptr || other == truck || other == trailer) continue;
        if (dynamic_cast<GSVehicle*>(other) == nullptr) continue;
        // A crash is left out only when the other vehicle is slower than 2.5 and yet faster than
        // the player's: one rolling at 1 into a standing truck is ignored, while a truck at 10
        // hitting a parked car counts, and so does a car at 3 hitting a standing truck.
        if (other->m_Speed >= 2.5f || other->m_Speed <= mine->m_Speed) return true;
    }
    return false;
}

bool GSCopState::ShouldPullOver() {
    // No offence counts while a region of the transporter's kind is active.
    if (Land::FindActiveRegion(kTransporterRegionKind, -1) != nullptr) return false;
    // Any enabled police vehicle within reach sees the offence, moving or not (the
    // meter's nearest distance counts moving ones only, and -100 when there is none).
    bool near = false;
    Mover* truck = g_PlayerMover;
    if (truck == nullptr) return false;
    EachVehicle([&](GSVehicle* v) {
        if (v->IsEnabled() && (v->GetPosition() - truck->GetPosition()).LengthSquared() < kPullOverDistanceSq) near = true;
    });
    // The collision events are searched only when police are near enough (about 45 units) and no
    // camera has flashed.
    return near && (m_CameraTripped != 0 || HadCollision());
}

void GSCopState::PayDestroyedBonus() {
    Events::ResetSearch();
    const MoverDestroyedEvent filter(nullptr);
    while (MoverDestroyedEvent* e = Events::FindNextMoverDestroyed(filter)) {
        if (dynamic_cast<GSCopCar*>(e->GetSubject()) == nullptr) continue;
        encounter::PayBonus(encounter::JurorValue(&Juror::m_CopDisabled_Bonus), kTallyDisabled);
    }
}

// Runs each step through StepHook. Destroyed police cars are paid for in every phase, not only
// during a chase.
void GSCopState::CheckPullOver() {
    if (m_PlayStep != 4) return;
    if (m_Phase == PATROL && ShouldPullOver()) {
        encounter::PlayAudioTip("CopPullOver");
        StartChase();
    }
    // Cleared whether or not it led to a chase, so a flash with no police near can't start one
    // later.
    m_CameraTripped = 0;
    PayDestroyedBonus();
}

// --- Play. ---

int32_t GSCopState::UpdatePlay() {
    if (m_PlayStep == 4) {
        // An officer can't stay aboard once the helicopter is gone; without this the meter would
        // go on rising at its nearest-distance rate.
        if (!g_PoliceHeliPresent) ClearFallWatch();
        m_Widget.Update();
        if (m_Phase == CHASE) {
            CallHelicopter();
            // The rate is per second, so it is scaled by the step time. The widget gets the new
            // value before CheckMeter can end the chase.
            m_Meter += GetMeterRate() * g_StepTime;
            m_Widget.SetProgress(m_Meter);
            CheckMeter();
            SetVehicleAggression(IsMeterHigh());
            m_FallWatch.Update();
        } else if (m_Phase == CAUGHT) {
            // Repeated every step, so a police car enabled after the arrest joins in too.
            StartVehicleChase();
        }
    }
    return GSRoamingState::UpdatePlay();
}

void GSCopState::Draw() {
    GSRoamingState::Draw();
    if (m_WidgetShown && GSHud::IsShowing()) m_Widget.Draw();
}

// --- Messages. ---

void GSCopState::AfterSpawnMessage() {
    // A vehicle that has just come in doesn't know the phase yet, so all enabled ones are told
    // again whether to chase.
    UpdateSpawnFlags();
    if (m_Phase == PATROL) {
        EndVehicleChase();
    } else {
        StartVehicleChase();
    }
}

// The two FALL messages must match in case, the others need not. Only texts not handled here reach
// the base class.
void GSCopState::OnMessage(States::GSMessage* message) {
    const char* text = message->text;
    if (std::strcmp(text, "FALL:RIGHT") == 0) {
        OnOfficerFell(0);
    } else if (std::strcmp(text, "FALL:LEFT") == 0) {
        OnOfficerFell(1);
    } else if (strcasecmp(text, "CameraTripped") == 0) {
        m_CameraTripped = 1;
    } else if (strcasecmp(text, "BustedZoomedIn") == 0) {
        StopPolice();
    } else if (strcasecmp(text, "HeliCopLanded") == 0) {
        // Keeps a landing after the arrest from spawning a second busted state.
        if (m_Phase != CAUGHT) OnCaughtByHelicopter();
    } else if (strcasecmp(text, "HeliCopFellOff") == 0) {
        ClearFallWatch();
    } else if (strcasecmp(text, "Spawned:Swatvan") == 0) {
        ++m_VansSpawned;
        // The quota counts arrivals and is not given back when a van leaves; only m_VansSpawned
        // goes down again then.
        --m_VansToSpawn;
        AfterSpawnMessage();
    } else if (strcasecmp(text, "Spawned:Policecar") == 0) {
        ++m_CarsSpawned;
        --m_CarsToSpawn;
        AfterSpawnMessage();
    } else if (strcasecmp(text, "Spawned:Chopper") == 0) {
        m_HelicopterSpawned = 1;
    } else if (strcasecmp(text, "Unspawned:Swatvan") == 0) {
        --m_VansSpawned;
        UpdateSpawnFlags();
    } else if (strcasecmp(text, "Unspawned:Policecar") == 0) {
        --m_CarsSpawned;
        UpdateSpawnFlags();
    } else {
        GSRoamingState::OnMessage(message);
    }
}

// --- The end. ---

void GSCopState::StopPolice() {
    EachVehicle([](GSVehicle* v) { v->Disable(); });
    if (States::BaseState* root = GetRootState()) root->Broadcast("GSPoliceHelicopterState", "KillYourself", 0);
}

void GSCopState::Stop() {
    // Must come before StopPolice and the clearing of the references, because EndVehicleChase
    // reaches only vehicles that are still enabled and listed.
    if (m_Phase == CHASE) OnEscaped();
    StopPolice();
    // The route tracker lets go of the police before their manager deletes them.
    if (GSGameState* game = GetGame()) EachVehicle([&](GSVehicle* v) { game->UntrackVehicle(v); });
    for (ObjectRef& r : m_Cars) r.Set(nullptr);
    for (ObjectRef& r : m_Vans) r.Set(nullptr);
    m_CarCount = m_VanCount = 0;
    if (m_WidgetShown && GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Widget);
    m_WidgetShown = 0;
    m_CopUnloadStep = 0;
    GSRoamingState::Stop();
}

// Returns -1 until done. The base class unloads last, after the chase's own assets are gone.
int32_t GSCopState::Unload() {
    switch (m_CopUnloadStep) {
    case 0:
        if (!m_Widget.Unload()) return -1;
        // The widget's pointer image comes out of this archive, so the archive is let go only
        // after the widget has unloaded.
        if (m_Materials != nullptr) ReleaseArchive(&m_Materials);
        m_CopUnloadStep = 1;
        return -1;
    case 1:
        // Releasing is not immediate; the archive has to leave the list before the base class goes
        // on.
        if (IsArchiveListed(kMaterialsArchive)) return -1;
        m_CopUnloadStep = 2;
        return -1;
    default: return GSRoamingState::Unload();
    }
}

// --- The scripted chase. ---

bool GSCopStateScripted::IsChaseReady() {
    // Expects a caller that stops asking after the first true: another call would run StartChase
    // again and put the meter back to 0.5.
    if (!GSCopState::IsChaseReady()) return false;
    StartChase();
    // Must follow StartChase, which allows the helicopter.
    m_HelicopterCall = 0;
    return true;
}

void GSCopStateScripted::SpawnBusted() { SpawnState(new GSBustedStateScripted, false, false); }
