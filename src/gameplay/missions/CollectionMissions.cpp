/*
 * Configures three collection missions and pays out their pickups as time on the timer panel.
 * CreatePickup puts a place's value into a collectable, and OnCollected gets it back through
 * PickupValue after the base class has handled the pickup. The beer mission also keeps a list of
 * keg clones, built once the player's truck has a model and taken apart in Stop. Guests run a size
 * tween that delays their end until they have shrunk.
 */
#include "gameplay/missions/CollectionMissions.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/missions/GSDropOffMission.h"
#include "scene/Material.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_NODE.h"
#include "states/StateServices.h"
#include "trading/world/GameLaunchInfo.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/UserData.h"

#include <cstdio>

namespace {

// What the three share: physics, samples, speech, the result movies in the current
// language, the archive, the places and the hit clip.
void ConfigureCollection(GSCollectionMission* mission, const char* archive, int32_t group, const char* clip, const char* win,
               const char* lose) {
    mission->SetStandardResources(archive, win, lose);
    mission->SetPickupGroup(group);
    mission->SetHitClip(clip);
}

float PointValue(const UserData* point) { return static_cast<float>(MissionPoint::Value(point)); }

} // namespace

float PickupValue(const GSCollectable* pickup) {
    // The value lives in the concrete pickup classes, so it is found by trying each in turn. A new
    // kind of pickup with its own value has to be added here, or it earns 0 seconds.
    if (const auto* mission = ObjectCast<GSMissionPickup>(pickup)) return mission->GetValue();
    if (const auto* guest = ObjectCast<GSGuestPickup>(pickup)) return guest->GetValue();
    return 0.0f;
}

// ---- The guest -------------------------------------------------------------------------

GSGuestPickup::GSGuestPickup(float value) : m_Value(value) {
    m_PulseEnabled = 0;
    // Starts at nothing, so that the guest does not show at full size before its first update.
    m_Scale = 0.0f;
}

void GSGuestPickup::Update() {
    // The scale is taken before the tween advances, so the base update works with the size reached
    // in the previous step.
    m_Scale = m_Size.value;
    GSCollectable::Update();
    m_Size.Update(States::GetStepTime());
}

bool GSGuestPickup::Pickup() {
    GSCollectable::Pickup();
    // Only the target changes here; Update does the shrinking, so the guest must go on being
    // updated after its pickup.
    m_Size.target = 0.0f;
    return true;
}

// The size alone is not enough: a new guest also starts near 0, and only the base check tells it
// from one that has been picked up and has shrunk.
bool GSGuestPickup::IsFinished() { return GSCollectable::IsFinished() && m_Size.IsNear(kShrunk); }

// The icon is added under the guest's own pointer, which OnRemoved uses to find it again.
void GSGuestPickup::OnAdded() { AddImageMapIcon(this, nullptr, "IMG_MAPICON", 0, 0, "GSGuestPickup"); }

void GSGuestPickup::OnRemoved() {
    // A guest may be removed when no HUD is built, and then there is no icon to take away.
    if (GSHud::IsBuilt()) g_Hud.RemoveMapIcons(this);
}

// ---- Medical -----------------------------------------------------------------------------

GSMedicalMission::GSMedicalMission() {
    SetName("GSMedicalMission");
    SetMissionNumber(kMissionNumber);
    ConfigureCollection(this, "HEALTH.ARC", 709, "MedicalCollectionAnim", "Mission9pass", "Mission9fail");
}

void GSMedicalMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSCollectionMission::LoadMissionPhysics(launch);
    GameLaunchInfo::SetCharacterAndTrailer(launch, 10, 0, -1);
}

GSCollectable* GSMedicalMission::CreatePickup(UserData* point) { return new GSMissionPickup(PointValue(point)); }

void GSMedicalMission::OnCollected(GSCollectable* pickup) {
    GSCollectionMission::OnCollected(pickup);
    TimerPanel().AddTime(PickupValue(pickup));
}

// ---- Beer kegs ---------------------------------------------------------------------------

GSColdBeerMission::GSColdBeerMission() {
    SetName("GSColdBeerMission");
    SetMissionNumber(kMissionNumber);
    ConfigureCollection(this, "BEERKEG.ARC", 702, "BeerCollectionAnim", "beerwinanim", "beerloseanim");
}

GSColdBeerMission::~GSColdBeerMission() {
    // Left without a stop, a keg on the truck stays with the truck's model.
    for (Barrel& barrel : m_Barrels) {
        // Only kegs that never reached the truck are freed here. After a Stop the list is already
        // empty and the loop does nothing.
        if (!barrel.attached) T_NODE::FreeCopy(m_Keg, barrel.model);
    }
}

void GSColdBeerMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSCollectionMission::LoadMissionPhysics(launch);
    GameLaunchInfo::SetCharacterAndTrailer(launch, 9, 0, -1);
}

GSCollectable* GSColdBeerMission::CreatePickup(UserData* point) { return new GSMissionIconPickup(PointValue(point)); }

void GSColdBeerMission::MakeBarrels(T_INSTANCE* keg, T_INSTANCE* truckModel) {
    // Frees the clones of an earlier call while m_Keg still names the model they were copied from;
    // it must come before the assignment below.
    DropBarrels();
    m_Keg = keg;
    const int32_t count = GetPickupCount();
    int32_t missing = 0;
    for (int32_t i = 0; i < count; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "barrel%02d", static_cast<int>(i));
        Barrel barrel;
        barrel.model = keg != nullptr ? keg->Clone() : nullptr;
        barrel.node = truckModel != nullptr ? truckModel->FindChild(name) : nullptr;
        if (barrel.node == nullptr) ++missing;
        // An entry is added even without a model or node, so that position i keeps matching the
        // keg collected as number i + 1; ShowBarrel skips the incomplete ones.
        m_Barrels.push_back(barrel);
    }
    if (keg == nullptr && count > 0) DebugPrint("WARNING: %s: no keg model; the truck shows no kegs\n", GetName());
    if (keg != nullptr && missing > 0) {
        DebugPrint("WARNING: %s: the truck has %d of its %d keg nodes; the others show no keg\n", GetName(),
                   count - missing, count);
    }
    // Set even when the keg model or some nodes are missing, so that the search and its warnings
    // are not repeated at each pickup.
    m_BarrelsMade = true;
}

void GSColdBeerMission::MakeTruckBarrels() {
    // Until a truck with a model turns up this returns with m_BarrelsMade still false, and
    // OnPlayStart or the next collected keg tries again.
    Archive* archive = GetMissionArchive();
    VehicleMover* truck = PlayerTruck();
    // The vehicle may come after the mission has started: the kegs wait for it.
    if (truck == nullptr || truck->m_Instance == nullptr) return;
    MakeBarrels(archive != nullptr ? static_cast<T_INSTANCE*>(archive->GetInstanceByIndex(0)) : nullptr,
                truck != nullptr ? truck->m_Instance : nullptr);
}

void GSColdBeerMission::OnPlayStart() {
    GSCollectionMission::OnPlayStart();
    // The truck is in the world once the scene has started, not yet when the mission loads.
    if (!m_BarrelsMade) MakeTruckBarrels();
}

void GSColdBeerMission::ShowBarrel(int32_t collected) {
    // The count starts at 1 and the list at 0: the first keg collected uses entry 0, node
    // "barrel00".
    const int32_t at = collected - 1;
    if (at < 0 || at >= static_cast<int32_t>(m_Barrels.size())) return;
    Barrel& barrel = m_Barrels[static_cast<size_t>(at)];
    // The attached test also keeps a repeated call from scaling the same keg again, to 0.49 of its
    // size.
    if (barrel.model == nullptr || barrel.node == nullptr || barrel.attached) return;
    barrel.node->AddChild(barrel.model);
    barrel.attached = true;
    float m[16];
    barrel.model->GetMatrix(m);
    // Only the 3 x 3 part is scaled; the translation in elements 12 to 14 stays, so the keg
    // shrinks in place instead of moving towards the node's origin.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) m[row * 4 + column] *= kBarrelScale;
    }
    barrel.model->SetMatrix(m);
}

void GSColdBeerMission::OnCollected(GSCollectable* pickup) {
    GSCollectionMission::OnCollected(pickup);
    if (!m_BarrelsMade) MakeTruckBarrels();
    TimerPanel().AddTime(PickupValue(pickup));
    // The count is read after the base class has handled this pickup, and after the barrels had
    // their chance to be made.
    ShowBarrel(GetCollected());
}

void GSColdBeerMission::DropBarrels() {
    for (Barrel& barrel : m_Barrels) {
        // The clone comes off the truck before it is freed; otherwise the node would keep a child
        // that no longer exists.
        if (barrel.attached && barrel.node != nullptr) barrel.node->RemoveChild(barrel.model);
        T_NODE::FreeCopy(m_Keg, barrel.model);
    }
    m_Barrels.clear();
    m_Keg = nullptr;
    m_BarrelsMade = false;
}

void GSColdBeerMission::Stop() {
    // The kegs go first, while the mission is still running, because their source model came from
    // the mission's archive.
    DropBarrels();
    GSCollectionMission::Stop();
}

// ---- Special guests ----------------------------------------------------------------------

GSSpecialGuestsMission::GSSpecialGuestsMission() {
    SetName("GSSpecialGuestsMission");
    SetMissionNumber(kMissionNumber);
    ConfigureCollection(this, "SpecialGuestMiss.ARC", 705, "SpecialGuestsCollectionAnim", "SpecialGuestsWinAnim",
              "SpecialGuestsLoseAnim");
    SetHighlightMode(2);
    SetConversation(true);
}

void GSSpecialGuestsMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSCollectionMission::LoadMissionPhysics(launch);
    GameLaunchInfo::SetCharacterAndTrailer(launch, 12, 0, -1);
}

GSCollectable* GSSpecialGuestsMission::CreatePickup(UserData* point) {
    auto* guest = new GSGuestPickup(PointValue(point));
    // Without a sample archive the guest is still created, only with no pickup sound set here.
    if (SampleArchive* samples = GetSampleArchive()) guest->SetPickupSound(samples, "alienTeleport");
    return guest;
}

void GSSpecialGuestsMission::OnCollected(GSCollectable* pickup) {
    GSCollectionMission::OnCollected(pickup);
    TimerPanel().AddTime(PickupValue(pickup));
}
