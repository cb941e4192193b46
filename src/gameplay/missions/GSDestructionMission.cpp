/*
 * Runs a mission in which two parked vehicles stand in for a larger number of sites and the player
 * rams them until each site is destroyed. Load creates the vehicles through a mover manager of its
 * own and fills the sites from a point group. Each Update measures one site and may move a vehicle
 * to it, so the pair gathers around the truck. StepHook turns collisions into damage on the site
 * where the hit vehicle stands. Strength and the destroyed flag belong to the site, not the
 * vehicle, and so survive the vehicle moving away. Unload must give the vehicles their own models
 * back before the burnt ones go.
 */
#include "gameplay/missions/GSDestructionMission.h"

#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/missions/GSDropOffMission.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_NODE.h"
#include "trading/world/GameLaunchInfo.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int32_t kArrows = 4;
constexpr float kArrowSpin = 6.2831855f;
constexpr float kArrowScale = 2.0f;
constexpr float kLandReach = 100.0f;
constexpr int32_t kSiteClipDepth = 65423;
constexpr float kDefaultSeconds = 30.0f;
} // namespace

GSDestructionMission::GSDestructionMission() = default;

// The pins are members of this object and the HUD map refers to them, so their icons must not
// outlive it.
GSDestructionMission::~GSDestructionMission() {
    if (GSHud::IsBuilt()) {
        for (Site& site : m_Sites) g_Hud.RemoveMapIcons(&site.pin);
    }
}

void GSDestructionMission::SetHitClip(const char* name) {
    std::snprintf(m_HitClipName, sizeof m_HitClipName, "%s", name ? name : "");
}

// The description is read once, in Load's second step, so the type has to be set before that.
void GSDestructionMission::SetVehicleType(const char* script, const char* graphics) {
    m_VehicleType = MoverTypeDesc(script, graphics, nullptr, nullptr, 0, 0, 0, 0, nullptr, 1, 0, 2);
}

void GSDestructionMission::SetBurntModel(const char* name) {
    std::snprintf(m_BurntName, sizeof m_BurntName, "%s", name ? name : "");
}

// Any value other than VEHICLE_A selects the second vehicle. The result can be null, and callers
// check for it.
Mover* GSDestructionMission::GetVehicle(int32_t which) const {
    return static_cast<Mover*>(m_Vehicles[which == VEHICLE_A ? 0 : 1].Get());
}

// Points beyond kMaxSites are dropped and a negative count becomes 0. The point's value becomes
// the bonus seconds that DamageSite pays out.
void GSDestructionMission::SetSites(UserData* const* points, int32_t count) {
    m_SiteCount = std::clamp(count, int32_t(0), kMaxSites);
    for (int32_t i = 0; i < m_SiteCount; ++i) {
        Site& site = m_Sites[i];
        site.destroyed = site.vehiclePresent = false;
        site.strength = kStrength;
        site.distanceSq = 0.0f;
        site.arrow = nullptr;
        site.bonusSeconds = 0.0f;
        site.point = points[i];
        if (points[i] != nullptr) {
            site.pin.SetMatrix(points[i]->GetMatrix());
            site.bonusSeconds = static_cast<float>(MissionPoint::Value(points[i]));
        }
    }
}

// Call it while the vehicles still wear their own models: what they show now is remembered as the
// normal model, which ShowModel and ReleaseBurntModels put back.
void GSDestructionMission::SetVehicles(Mover* a, Mover* b) {
    m_Vehicles[0].Set(a);
    m_Vehicles[1].Set(b);
    m_NormalModels[0] = a != nullptr ? a->m_Instance : nullptr;
    m_NormalModels[1] = b != nullptr ? b->m_Instance : nullptr;
}

void GSDestructionMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSMissionState::LoadMissionPhysics(launch);
    if (launch != nullptr) launch->m_StartActionPoint = 0;
}

void GSDestructionMission::Setup() {
    GSMissionState::Setup();
    m_HitClip.SetAlignment(1, 1);
    m_HitClip.SetPosition(320, 144, true);
    m_HitClip.SetDepth(kSiteClipDepth);
    m_LoadStep = 0;
    m_Destroyed = 0;
    m_NextMeasured = 0;
    m_SiteA = m_SiteB = -1;
    m_VehicleWait.Reset();
}

// A step machine that moves on one step per call. The base is loaded on each call alongside it,
// but its result counts only from step 2, which needs the mission archive.
int32_t GSDestructionMission::Load() {
    const int32_t base = GSMissionState::Load();
    switch (m_LoadStep) {
    case 0:
        if (m_HitClipName[0] != '\0' && m_HitClip.OwnMovie().IsIdle()) {
            m_HitClip.LoadOwnMovie(m_HitClipName, GetMissionBank(), g_SoundBank, nullptr);
        }
        m_LoadStep = 1;
        return -1;
    case 1: {
        const std::vector<UserData*> points = MissionPoint::Group(m_SiteGroup);
        m_SiteCount = std::min(static_cast<int32_t>(points.size()), kMaxSites);
        if (m_SiteCount == 0) {
            DebugPrint("WARNING: %s: the group %d has no sites; the mission can only run out of time\n", GetName(),
                       m_SiteGroup);
        }
        MoverMgrDesc desc;
        desc.SetName(kManagerName);
        desc.typeSlotCount = 1;
        m_Manager = ManagerBanks::CreateNewManager(desc);
        // A type id of -1 stands for either failure, of the manager or of the type; step 2 then
        // looks for no vehicles.
        m_TypeId = m_Manager != nullptr ? ManagerBanks::AddMoverType(m_Manager, m_VehicleType, false) : -1;
        if (m_TypeId < 0) DebugPrint("ERROR: %s: the mission vehicles could not be added\n", GetName());
        m_LoadStep = 2;
        return -1;
    }
    case 2: {
        if (base != 0) return -1;
        Mover* found[2] = {};
        const int32_t count = m_TypeId >= 0 ? g_World.FindMoversByType(m_TypeId, found, 2) : 0;
        // Loading is held up only as long as the wait answers Busy. After that the mission goes on
        // without vehicles instead of hanging.
        if (count < 2 && m_VehicleWait.Poll("the mission vehicles", WaitStatus::Busy) == WaitStatus::Busy) return -1;
        if (count < 2) DebugPrint("ERROR: %s: the mission vehicles did not come; no site has one\n", GetName());
        // Both or neither: if only one vehicle was found, it is not used.
        SetVehicles(count >= 2 ? found[0] : nullptr, count >= 2 ? found[1] : nullptr);
        Archive* archive = GetMissionArchive();
        SetBurntModels(archive != nullptr && m_BurntName[0] != '\0'
                           ? static_cast<T_INSTANCE*>(archive->GetInstance(m_BurntName, false))
                           : nullptr);
        for (int32_t which = 0; which < 2; ++which) {
            if (auto* v = ObjectCast<VehicleMover>(GetVehicle(which))) v->SetControlMode(VehicleMover::CONTROL_PARKED);
        }
        const std::vector<UserData*> points = MissionPoint::Group(m_SiteGroup);
        // The sites are filled before the icons are added, so the pins already lie at their points
        // when the map gets them.
        SetSites(points.data(), m_SiteCount);
        if (GSHud::IsBuilt()) {
            for (int32_t i = 0; i < m_SiteCount; ++i) g_Hud.AddMapIcon(&m_Sites[i].pin, 4, true);
        }
        m_LoadStep = 3;
        return -1;
    }
    default:
        m_Truck.Set(PlayerTruck());
        return base;
    }
}

int32_t GSDestructionMission::UpdateSetup() {
    SetTimeFromStartPoint(kDefaultSeconds);
    return 0;
}

void GSDestructionMission::OnSetupDone() {
    GSMissionState::OnSetupDone();
    Say("start");
}

// Without a mission archive there is no arrow model, and the array is left as it is.
void GSDestructionMission::OnIntroDone() {
    GSMissionState::OnIntroDone();
    if (GetMissionArchive() == nullptr) return;
    m_Highlights.Resize(kArrows);
    m_Highlights.SetModel(GetMissionArchive(), "ARROW");
    m_Highlights.SetAllSpin(true, 0.0f, kArrowSpin);
    m_Highlights.SetAllScale(kArrowScale);
    m_Highlights.FadeOut(-1, true, false);
}

// Probes straight down through the point for loaded land: at a height of 5 the segment runs from
// 105 to -95. Without land the vehicle would have nothing to stand on.
bool GSDestructionMission::LandLoadedAt(const UserData* point) {
    if (point == nullptr) return false;
    const Vec3 at = point->GetPosition();
    return Land::IntersectSegment(Vec3{at.x, at.y + kLandReach, at.z}, Vec3{at.x, at.y - kLandReach, at.z});
}

// Control mode and health are set after Reset, so they hold whatever Reset leaves behind. Full
// health makes the vehicle fit for reuse; the damage that counts is the site's strength. Freeze
// comes last, once the vehicle is placed and enabled.
void GSDestructionMission::PutVehicle(Mover* vehicle, Site& site) {
    auto* v = ObjectCast<VehicleMover>(vehicle);
    if (v == nullptr || site.point == nullptr) return;
    v->Disable();
    v->Reset();
    v->SetControlMode(VehicleMover::CONTROL_PARKED);
    v->m_Health = 100.0f;
    v->PlaceOnLand(site.point->GetPosition(), site.point->GetMatrix(), true, 0.2f, false);
    v->Enable();
    v->Freeze();
}

// One instance cannot stand in two places, so vehicle B gets a clone. If cloning fails, ShowModel
// keeps B's normal model even at a destroyed site.
void GSDestructionMission::SetBurntModels(T_INSTANCE* model) {
    ReleaseBurntModels();
    m_BurntModels[0] = model;
    if (model == nullptr) return;
    m_BurntModels[1] = model->Clone();
    if (m_BurntModels[1] == nullptr) {
        DebugPrint("WARNING: %s: no copy of the burnt model %s; vehicle B is not shown burnt\n", GetName(), m_BurntName);
    }
}

// The vehicles get their normal models back before the copy is freed; otherwise a vehicle would
// point at a freed instance. Skipping vehicles without an instance also keeps an empty burnt slot
// from matching.
void GSDestructionMission::ReleaseBurntModels() {
    for (int32_t which = 0; which < 2; ++which) {
        Mover* vehicle = GetVehicle(which);
        if (vehicle == nullptr || vehicle->m_Instance == nullptr) continue;
        if (vehicle->m_Instance == m_BurntModels[0] || vehicle->m_Instance == m_BurntModels[1]) {
            vehicle->m_Instance = m_NormalModels[which];
        }
    }
    T_NODE::FreeCopy(m_BurntModels[0], m_BurntModels[1]);
    m_BurntModels[0] = m_BurntModels[1] = nullptr;
}

// Runs on placing and again on each Update through FollowSites, so a site destroyed between
// updates shows the burnt model at the next one, and a vehicle moved to an intact site gets its
// normal model back.
void GSDestructionMission::ShowModel(int32_t which) {
    Mover* vehicle = GetVehicle(which);
    const int32_t site = GetVehicleSite(which);
    if (vehicle == nullptr || site < 0) return;
    T_INSTANCE* burnt = GetBurntModel(which);
    T_INSTANCE* model = m_Sites[site].destroyed && burnt != nullptr ? burnt : m_NormalModels[which];
    if (model == nullptr) return;
    vehicle->m_Instance = model;
    // The model may have been shown last at another site (or not yet, at the archive's
    // place); the frozen vehicle does not move it, so it is put where the vehicle is.
    model->SetPosition(vehicle->GetPosition());
    vehicle->UpdateInstanceMatrix();
}

bool GSDestructionMission::PlaceVehicleAtSite(int32_t site, int32_t which) {
    // Refuses before anything is changed, so the vehicle stays at its old site. MeasureNextSite
    // offers the site again on its next turn.
    if (site < 0 || site >= m_SiteCount || !LandLoadedAt(m_Sites[site].point)) return false;
    int32_t& current = which == VEHICLE_A ? m_SiteA : m_SiteB;
    if (current >= 0) m_Sites[current].vehiclePresent = false;
    // Must be set before ShowModel, which looks up the vehicle's site to choose between the burnt
    // and the normal model.
    current = site;
    PutVehicle(GetVehicle(which), m_Sites[site]);
    ShowModel(which);
    m_Sites[site].vehiclePresent = true;
    return true;
}

// Free vehicles are used first; then the farther one moves, if this site is nearer. With A at 900,
// B at 2500 and this site at 1600 (squared distances), B moves here. The strict comparison leaves
// a vehicle where it is on a tie.
void GSDestructionMission::ConsiderSite(int32_t site) {
    if (m_SiteA < 0) {
        PlaceVehicleAtSite(site, VEHICLE_A);
    } else if (m_SiteB < 0) {
        PlaceVehicleAtSite(site, VEHICLE_B);
    } else {
        const float a = m_Sites[m_SiteA].distanceSq, b = m_Sites[m_SiteB].distanceSq;
        const int32_t farther = b > a ? VEHICLE_B : VEHICLE_A;
        const float farDistance = farther == VEHICLE_A ? a : b;
        if (m_Sites[site].distanceSq < farDistance) PlaceVehicleAtSite(site, farther);
    }
}

void GSDestructionMission::DamageSite(int32_t site, float amount) {
    if (site < 0 || site >= m_SiteCount) return;
    Site& s = m_Sites[site];
    // A wreck can still be hit; this keeps a site from being counted and paid for twice.
    if (s.destroyed) return;
    s.strength -= amount;
    if (s.strength > 0.0f) return;
    if (GSHud::IsBuilt()) g_Hud.RemoveMapIcons(&s.pin);
    s.destroyed = true;
    // Counted before OnSiteDestroyed, which compares the count with the number of sites: with 5
    // sites, the fifth gives no "Collect" line.
    ++m_Destroyed;
    OnSiteDestroyed(site == m_SiteA ? GetVehicle(VEHICLE_A) : site == m_SiteB ? GetVehicle(VEHICLE_B) : nullptr);
    TimerPanel().AddTime(s.bonusSeconds);
}

void GSDestructionMission::OnSiteDestroyed(Mover* /*vehicle*/) {
    if (m_Destroyed < m_SiteCount) Say("Collect");
    if (m_HitClip.IsMovieReady()) m_HitClip.PlayAll();
    PlayCheckSound();
}

// The loop does not stop at the first match: if the two vehicles hit each other, both their sites
// take damage. A vehicle without a site passes a negative index, which DamageSite ignores.
void GSDestructionMission::OnCollision(Mover* first, Mover* second, float impulse) {
    if (impulse <= kDamagingImpulse) return;
    for (int32_t which = 0; which < 2; ++which) {
        Mover* vehicle = GetVehicle(which);
        if (vehicle == nullptr || (first != vehicle && second != vehicle)) continue;
        DamageSite(GetVehicleSite(which), impulse * kImpulseDamage);
    }
}

// The event search keeps its position between calls, so it is reset before the loop. The filter
// names no movers; OnCollision picks out the hits on the mission's vehicles.
void GSDestructionMission::StepHook() {
    if (GetVehicle(VEHICLE_A) == nullptr && GetVehicle(VEHICLE_B) == nullptr) return;
    Events::ResetSearch();
    MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(nullptr, nullptr);
    while (MoverCollisionEvent* e = Events::FindNextMoverCollision(filter)) {
        OnCollision(e->GetFirst(), e->GetSecond(), e->m_Impact);
    }
}

// One site per call, in turn: with 8 sites each distance is renewed on every eighth call, and
// ConsiderSite compares values of different age. Without a truck the old distances stay. Destroyed
// sites are not offered a vehicle again.
void GSDestructionMission::MeasureNextSite() {
    if (m_SiteCount == 0) return;
    if (m_NextMeasured >= m_SiteCount) m_NextMeasured = 0;
    Site& site = m_Sites[m_NextMeasured];
    auto* truck = static_cast<Mover*>(m_Truck.Get());
    if (truck != nullptr) {
        const Vec3 d = truck->GetPosition() - site.pin.GetPosition();
        site.distanceSq = d.Dot(d);
    }
    if (!site.vehiclePresent && !site.destroyed) ConsiderSite(m_NextMeasured);
    ++m_NextMeasured;
}

void GSDestructionMission::FollowSites() {
    for (int32_t which = 0; which < 2; ++which) {
        Mover* vehicle = GetVehicle(which);
        const int32_t site = GetVehicleSite(which);
        if (vehicle == nullptr || site < 0) continue;
        // The pin goes with the vehicle, so the map icon and the next distance measured follow it
        // if it is pushed away from the point.
        m_Sites[site].pin.SetMatrix(vehicle->GetMatrix());
        ShowModel(which);
    }
}

int32_t GSDestructionMission::Update() {
    // Placing comes before following, so a vehicle moved in this call has its pin and model right
    // in the same call.
    MeasureNextSite();
    FollowSites();
    m_HitClip.Update();
    return GSMissionState::Update();
}

// A site takes an arrow at kArrowAbove or more and loses it under kArrowBelow, or when its vehicle
// leaves. If no arrow is free, the pointer stays null and the site tries again at the next play
// step.
void GSDestructionMission::UpdateArrows() {
    for (int32_t i = 0; i < m_SiteCount; ++i) {
        Site& site = m_Sites[i];
        if (site.arrow == nullptr && site.vehiclePresent && site.strength >= kArrowAbove) {
            site.arrow = m_Highlights.Acquire(i);
            if (site.arrow != nullptr) {
                site.arrow->highlight.FadeOut(true);
                site.arrow->highlight.FadeIn(false);
                site.arrow->highlight.SetMatrix(site.pin.GetMatrix());
            }
        } else if (site.arrow != nullptr && (!site.vehiclePresent || site.strength < kArrowBelow)) {
            m_Highlights.FadeOutEntry(site.arrow, false, true);
            site.arrow = nullptr;
        }
    }
    m_Highlights.UpdateAll();
}

int32_t GSDestructionMission::UpdatePlay() {
    UpdateArrows();
    return BasePlayStep();
}

void GSDestructionMission::OnUpdate() {
    if (!IsOutroRunning()) SetCounter(m_Destroyed, m_SiteCount);
}

void GSDestructionMission::Draw() {
    // In the exit stage nothing is drawn, the base's part included.
    if (IsInExitStage()) return;
    if (GSHud::IsShowing() && m_HitClip.GetMode() != FlashDialog::MODE_STOPPED) m_HitClip.Draw();
    m_Highlights.DrawAll();
    GSMissionState::Draw();
}

void GSDestructionMission::Stop() {
    if (GSHud::IsBuilt()) {
        for (Site& site : m_Sites) g_Hud.RemoveMapIcons(&site.pin);
    }
    m_Highlights.ResetAll();
    // These pointers lead into the highlight array, which is emptied next.
    for (Site& site : m_Sites) site.arrow = nullptr;
    // The arrows are clones of the mission archive's model: they go before it does.
    m_Highlights.Resize(0);
    m_HitClip.Stop();
    m_HitClip.Detach();
    GSMissionState::Stop();
}

// One step per call, answering -1 until the base takes over. The base comes last because the burnt
// model belongs to the mission archive and the clip to the mission bank.
int32_t GSDestructionMission::Unload() {
    switch (m_UnloadStep) {
    case 0:
        if (!m_HitClip.UnloadOwnMovie()) return -1;
        m_UnloadStep = 1;
        return -1;
    case 1:
        // Needs the vehicles still set, since it reaches their models through them. If the manager
        // is not yet released the step runs again, by then with no vehicles and no burnt models
        // left.
        ReleaseBurntModels();
        m_Vehicles[0].Set(nullptr);
        m_Vehicles[1].Set(nullptr);
        if (!ReleaseEncounterManager(m_Manager)) return -1;
        m_UnloadStep = 2;
        return -1;
    default: return GSMissionState::Unload();
    }
}
