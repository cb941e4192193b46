/*
 * Runs an encounter in which a truck from the traffic drops crates. Setup decides by chance
 * whether anything happens and starts the streaming, Load polls it, and Start hands both crate
 * archives to the collectable manager. UpdatePlay then finds the truck and arms its drop; the
 * truck's message comes in through OnMessage, which calls CreateCrate, and the drop is armed again
 * once that crate is gone. Load, Start and UpdatePlay all test m_NoShow, which keeps the state
 * alive but idle. After Stop, Unload has to be called until it returns 0.
 */
#include "gameplay/encounters/GSPowerupTruckState.h"

#include "actors/vehicles/GSActionTrucks.h"
#include "core/Archive.h"
#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "frontend/LoadWait.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/encounters/GSRoamingState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSCratePickup.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "states/GSMessage.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldRecords.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/managers/MoverMgr.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kBombArchive = "BADCRATE.ARC";
constexpr const char* kCargoArchive = "CRATE.ARC";
constexpr const char* kPowerupSounds = "PowerUpTruck_snd";
constexpr const char* kDropNode = "Dummycratespawn";
constexpr int32_t kPowerupWaitSteps = 1800;
constexpr float kPowerupHalfPi = 1.5707963f;

} // namespace

GSPowerupTruckState::GSPowerupTruckState(const LocalStateParams& params) : GSLocalState(params) {
    SetName(kStateName);
    SetKind(kKind);
    m_Params.moverCount = 0;
    m_Params.usesManager = 0;
}

// Covers a state destroyed without Stop having run. The null tests also skip what Setup never
// streamed, as in a no-show.
GSPowerupTruckState::~GSPowerupTruckState() {
    if (m_BombArchive != nullptr) ReleaseArchive(&m_BombArchive);
    if (m_CargoArchive != nullptr) ReleaseArchive(&m_CargoArchive);
    if (m_Sounds != nullptr) SampleArchive::Release(&m_Sounds);
}

GSPowerupTruck* GSPowerupTruckState::GetTruck() const { return dynamic_cast<GSPowerupTruck*>(m_Truck.Get()); }
GSMoverPickup* GSPowerupTruckState::GetCrate() const { return dynamic_cast<GSMoverPickup*>(m_Crate.Get()); }

void GSPowerupTruckState::Setup() {
    GSLocalState::Setup();
    // A no-show returns before anything is created or streamed, so the manager, archives and
    // sounds stay null and the later methods must accept that.
    m_NoShow = RandNum::RandUnit() > 0.5f ? 1 : 0;
    if (m_NoShow) return;
    MoverMgrDesc desc = GSRoamingState::MakeSmallManagerDesc(GetGraphicsBank());
    // The shared small descriptor comes with two type slots and the global sound bank; this state
    // narrows it to one slot and uses its own sound bank.
    desc.typeSlotCount = 1;
    desc.soundParent = GetSoundBank();
    m_SmallManager = CreateEncounterManager(desc);
    m_BlinkTimer = kBlinkSeconds;
    T_ARCBANK* bank = GetGraphicsBank();
    m_BombArchive = encounter::StreamInto(bank, kBombArchive);
    m_CargoArchive = encounter::StreamInto(bank, kCargoArchive);
    m_Sounds = SoundArcBank_c::StreamArchive(GetSoundBank() != nullptr ? GetSoundBank() : g_SoundBank, kPowerupSounds, 1, -1);
    m_Waited = 0;
}

// Returns -1 to be called again and 0 when loading is over, whether or not it succeeded. A failure
// is turned into a no-show, so the encounter never blocks the game.
int32_t GSPowerupTruckState::Load() {
    if (m_NoShow) return 0;
    if (GSLocalState::Load() == -1) return -1;
    const WaitStatus bomb = ArchiveWaitStatus(m_BombArchive);
    const WaitStatus cargo = ArchiveWaitStatus(m_CargoArchive);
    const WaitStatus sounds = SoundArchiveWaitStatus(m_Sounds);
    if (bomb == WaitStatus::Busy || cargo == WaitStatus::Busy || sounds == WaitStatus::Busy) {
        // Calls 1 to 1800 that find something busy keep waiting. The 1801st falls through with a
        // status that is still not Done, and so ends as a no-show below.
        if (++m_Waited <= kPowerupWaitSteps) return -1;
    }
    if (bomb != WaitStatus::Done || cargo != WaitStatus::Done || sounds != WaitStatus::Done) {
        // Without its crates or sounds the truck drops nothing: the road goes on.
        DebugPrint("ERROR: GSPowerupTruckState: its crates or sounds did not load; no crate will drop\n");
        m_NoShow = 1;
    }
    return 0;
}

void GSPowerupTruckState::Start() {
    // Set even for a no-show: UpdatePlay ends the state when this reference is empty, and it tests
    // that before it looks at m_NoShow.
    m_PlayerTruck.Set(g_PlayerMover);
    if (m_NoShow) return;
    if (GSCollectableManager* c = encounter::Collectables()) {
        const bool bomb = c->RegisterArchive(m_BombArchive, kCrateInstances, nullptr);
        const bool cargo = c->RegisterArchive(m_CargoArchive, kCrateInstances, nullptr);
        m_Registered = bomb && cargo ? 1 : 0;
    }
}

void GSPowerupTruckState::FindTruck() {
    for (Mover* m = g_World.FindMoverById(kTruckId); m != nullptr; m = g_World.FindNextMoverById(kTruckId)) {
        // Other movers may carry the same id, so the search goes on until one really is a
        // GSPowerupTruck. The first match is launched and armed, and the rest are left alone.
        if (auto* truck = dynamic_cast<GSPowerupTruck*>(m)) {
            m_Truck.Set(truck);
            truck->Launch(false);
            truck->dropArmed = true;
            return;
        }
    }
}

bool GSPowerupTruckState::CreateCrate() {
    GSPowerupTruck* truck = GetTruck();
    // Refuses while a crate is still referenced, which keeps the limit of one crate at a time even
    // if the truck reports again early.
    if (m_Sounds == nullptr || truck == nullptr || m_PlayerTruck.Get() == nullptr || GetCrate() != nullptr) return false;
    GSCollectableManager* collectables = encounter::Collectables();
    m_IconShown = 0;
    const bool cargo = IsCargoDraw(RandNum::Rand(10));
    GSMoverPickup* crate = nullptr;
    Archive* archive = nullptr;
    // Stays -1 for a bomb. UpdatePlay takes a negative resource to mean that picking up the crate
    // shows no icon.
    int32_t resource = -1;
    if (cargo) {
        auto* c = new GSCargoCratePickup(m_SmallManager);
        resource = c->GetResource();
        c->SetPickupSound(m_Sounds, "CrateBounce");
        c->SetImpactSound(m_Sounds, "CrateBounce");
        crate = c;
        archive = m_CargoArchive;
    } else {
        crate = new GSBombCratePickup(m_SmallManager);
        crate->SetPickupSound(m_Sounds, "CrateExplode");
        crate->SetImpactSound(m_Sounds, "CrateBounce");
        archive = m_BombArchive;
    }
    if (collectables == nullptr || collectables->AddCollectable(crate, archive) < 0) {
        DebugPrint("[GSPowerupTruckState::OnMessage] ERROR: Could not create collectable\n");
        // The manager did not take the crate, so it still belongs to this method and is deleted
        // here. Past this point m_Crate merely refers to it.
        delete crate;
        return false;
    }
    PlaceAtDropNode(crate, truck, kDropNode);
    // The crate keeps three quarters of the truck's velocity, so it falls behind without standing
    // still: from a truck at 20 it leaves at 15 and drops back by 5 each second.
    crate->SetLaunchVelocity(truck->m_LinearVelocity * 0.75f);
    crate->SetLaunchSpin(Vec3{RandNum::RandSignedUnit() * kPowerupHalfPi, 0.0f, RandNum::RandSignedUnit() * kPowerupHalfPi});
    // Disarmed until UpdatePlay sees that the crate is gone and arms the truck again.
    truck->dropArmed = false;
    m_Crate.Set(crate);
    m_CrateResource = resource;
    ++m_CratesMade;
    if (cargo) ++m_CargoCrates;
    return true;
}

void GSPowerupTruckState::OnMessage(States::GSMessage* message) {
    if (std::strcmp(message->text, "CREATE_COLLECTABLE") == 0) CreateCrate();
}

int32_t GSPowerupTruckState::UpdatePlay() {
    // The region is tested before anything else, so that leaving it also ends a no-show.
    if (Land::FindActiveRegion(static_cast<int16_t>(m_Params.regionKind), -1) == nullptr) {
        // m_RegionLeft makes this a single action on the first step outside: the truck stops
        // dropping and is no longer spawnable.
        if (GSPowerupTruck* truck = GetTruck(); truck != nullptr && !m_RegionLeft) {
            truck->dropArmed = false;
            truck->SetSpawnable(0);
        }
        m_RegionLeft = 1;
        GSMoverPickup* crate = GetCrate();
        if (crate == nullptr) return WON_RESULT;
        m_BlinkTimer -= g_StepTime;
        // Blinks the last crate during its final second by the parity of sixtieths: at 0.975 s
        // left, 58.5 floors to 58 and it shows; at 0.99 s, 59.4 floors to 59 and it is hidden.
        crate->m_Visible = static_cast<int32_t>(std::floor(m_BlinkTimer * 60.0f)) % 2 == 0 ? 1 : 0;
        return m_BlinkTimer <= 0.0f ? WON_RESULT : GOING_ON;
    }
    if (m_PlayerTruck.Get() == nullptr) return WON_RESULT;
    if (m_NoShow) return GOING_ON;
    if (GetTruck() == nullptr) FindTruck();
    GSMoverPickup* crate = GetCrate();
    if (GSPowerupTruck* truck = GetTruck(); truck != nullptr && crate == nullptr) truck->dropArmed = true;
    // m_IconShown lets the icon start once per crate; CreateCrate clears it for the next one.
    if (crate != nullptr && crate->GetState() == GSMoverPickup::PICKED_UP && !m_IconShown && m_CrateResource >= 0) {
        const ResourceDef* r = FindCrateResource(m_CrateResource);
        if (r != nullptr) {
            m_Icon.Start(true, r->m_Index, GetGraphicsBank());
            m_IconShown = 1;
        }
    }
    if (m_IconShown) m_Icon.Update();
    return GOING_ON;
}

void GSPowerupTruckState::Draw() {
    if (m_IconShown && GSHud::IsShowing()) m_Icon.Draw();
}

void GSPowerupTruckState::Stop() {
    GSLocalState::Stop();
    // Unregistering comes first, while the pointers still name the archives; they are released
    // just below.
    if (GSCollectableManager* c = encounter::Collectables(); c != nullptr && m_Registered) {
        c->UnRegisterArchive(m_BombArchive);
        c->UnRegisterArchive(m_CargoArchive);
    }
    m_Registered = 0;
    if (m_BombArchive != nullptr) ReleaseArchive(&m_BombArchive);
    if (m_CargoArchive != nullptr) ReleaseArchive(&m_CargoArchive);
    m_IconShown = 0;
    if (m_Sounds != nullptr) SampleArchive::Release(&m_Sounds);
    if (m_SmallManager != nullptr) m_SmallManager->Release();
    m_PowerUnloadStep = 0;
}

// Does one stage per call: the base, then the icon, then the archive and manager. As each finished
// stage still returns -1, the earliest 0 comes on the third call.
int32_t GSPowerupTruckState::Unload() {
    switch (m_PowerUnloadStep) {
    case 0:
        if (GSLocalState::Unload() == -1) return -1;
        m_PowerUnloadStep = 1;
        return -1;
    case 1:
        if (!m_Icon.Unload()) return -1;
        m_PowerUnloadStep = 2;
        return -1;
    default:
        if (IsArchiveListed(kBombArchive)) return -1;
        return ReleaseEncounterManager(m_SmallManager) ? 0 : -1;
    }
}
