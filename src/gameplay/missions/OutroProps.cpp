/*
 * Setup and Release are two separate step machines: a call does at most one step and answers false
 * until the last, so the caller keeps calling until it gets true. Setup brings in the arrow, then
 * a mover manager, then the truck inside it, then the crate archive and its sounds. A part that
 * fails does not stop it; it leaves a null pointer, a type id of -1 or a false flag, and Update,
 * DropCrate and DrawArrow go by those marks, not by the step. The truck and the current crate are
 * held as ObjectRefs and cast on use, so both are tested for null at each use.
 */
#include "gameplay/missions/OutroProps.h"

#include "actors/vehicles/GSActionTrucks.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/encounters/GSRoamingState.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSCratePickup.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"
#include "world/movers/UserData.h"

namespace {

constexpr float kPropsHalfPi = 1.5707963f;
constexpr int32_t kTruckControlMode = 3;
constexpr int32_t kDuelControlMode = 6;
// Fits Update, which drops no new crate while m_Crate still resolves to the last one.
constexpr int32_t kBombInstances = 1;

float Spin() { return RandNum::RandSignedUnit() * kPropsHalfPi; }

} // namespace

OutroProps::OutroProps() = default;

OutroProps::~OutroProps() {
    // Dropped without its release (the game torn down): what it holds is let go of.
    if (m_Registered) {
        // The collectables manager was handed this archive, so it has to forget it before the
        // archive is released below.
        if (GSCollectableManager* c = encounter::Collectables()) c->UnRegisterArchive(m_BombArchive);
    }
    if (m_ArrowArchive != nullptr) ReleaseArchive(&m_ArrowArchive);
    if (m_BombArchive != nullptr) ReleaseArchive(&m_BombArchive);
    if (m_Sounds != nullptr) SampleArchive::Release(&m_Sounds);
}

VehicleMover* OutroProps::GetTruck() const { return ObjectCast<VehicleMover>(m_Truck.Get()); }
GSMoverPickup* OutroProps::GetCrate() const { return dynamic_cast<GSMoverPickup*>(m_Crate.Get()); }

// All bounds are strict, and the distances are squares: about 7.1 to 223.6 units. At speed 25 a
// player 100 units away (10000) is in range, one 5 units away (25) is too near, and a truck at
// exactly 20 drops nothing.
bool OutroProps::InDropRange(float truckSpeed, float distanceSq) {
    return truckSpeed > kDropSpeed && distanceSq > kDropNearSq && distanceSq < kDropFarSq;
}

// Each step ends its call, so even with everything loaded the eighth call is the first to return
// true.
bool OutroProps::Setup() {
    switch (m_Step) {
    case ARROW_STREAM:
        m_ArrowArchive = g_GraphicsBank != nullptr ? g_GraphicsBank->StreamArchive(kArrowArchive, -1, -1, 0) : nullptr;
        // The arrow, the truck and the bombs share this one wait, so it is reset before each of
        // them and nothing carries over from the last.
        m_Wait.Reset();
        m_Step = ARROW_MAKE;
        return false;
    case ARROW_MAKE: {
        // An archive that could not even be requested counts as failed at once, without a poll.
        const WaitStatus arrow = m_ArrowArchive != nullptr ? m_Wait.Poll(kArrowArchive, ArchiveWaitStatus(m_ArrowArchive))
                                                           : WaitStatus::Failed;
        if (arrow == WaitStatus::Busy) return false;
        if (arrow == WaitStatus::Done) {
            m_Arrow.SetModel(m_ArrowArchive, kArrowInstance, false);
            m_Arrow.FadeOut(true);
            m_Arrow.FadeIn(false);
            m_Arrow.SetSpin(true, 0.0f, kArrowSpin);
            m_Arrow.SetOffset(Vec3{0.0f, kArrowHeight, 0.0f});
            m_Arrow.SetScale(kArrowScale);
            m_ArrowMade = true;
        } else {
            DebugPrint("WARNING: OutroProps: the arrow archive %s is missing; the rival is not marked\n", kArrowArchive);
            if (m_ArrowArchive != nullptr) ReleaseArchive(&m_ArrowArchive);
        }
        m_Step = MANAGER;
        return false;
    }
    case MANAGER: {
        // The roaming encounters' small manager, with twice its sound budget.
        MoverMgrDesc desc = GSRoamingState::MakeSmallManagerDesc(g_GraphicsBank);
        desc.SetName(kManagerName);
        desc.typeSlotCount = 1;
        desc.soundSlotSize *= 2;
        m_Manager = CreateEncounterManager(desc);
        m_Step = TRUCK_TYPE;
        return false;
    }
    case TRUCK_TYPE: {
        MoverTypeDesc type(kTruckType, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 1, 0, 1);
        // A manager that was not made and a type that was refused both end as -1, which
        // TRUCK_PLACE reads as no truck to wait for.
        m_TruckTypeId = m_Manager != nullptr ? ManagerBanks::AddMoverType(m_Manager, type, false) : -1;
        if (m_TruckTypeId < 0) DebugPrint("ERROR: OutroProps: the rival's truck %s could not be added\n", kTruckType);
        m_Wait.Reset();
        m_Step = TRUCK_PLACE;
        return false;
    }
    case TRUCK_PLACE: {
        // Adding the type gives only an id; the truck itself is looked up in the world by that id
        // on each call until it turns up.
        auto* truck = m_TruckTypeId >= 0 ? dynamic_cast<GSTruckItTruck*>(g_World.FindMoverByType(m_TruckTypeId))
                                         : nullptr;
        if (truck == nullptr) {
            // There is no archive status to ask here, so Busy is passed in by hand, and the step
            // gives up once Poll answers anything else. With an id of -1 it gives up at once.
            if (m_TruckTypeId >= 0 && m_Wait.Poll(kTruckType, WaitStatus::Busy) == WaitStatus::Busy) return false;
            DebugPrint("ERROR: OutroProps: the rival's truck never came; the duel has no rival\n");
        } else {
            m_Truck.Set(truck);
            truck->Enable();
            truck->Reset();
            truck->Activate();
            // Without the action point the truck is only left unplaced: it stays enabled and still
            // gets its control mode.
            if (UserData* point = Land::FindFirstActionPoint(kTruckPoint, kTruckPointIndex, -1)) {
                truck->PlaceOnLand(point->GetPosition(), point->GetMatrix(), true, 0.5f, false);
            } else {
                DebugPrint("WARNING: OutroProps: no action point (%d, %d) for the rival's truck\n", kTruckPoint,
                           kTruckPointIndex);
            }
            // Holds until StartDuel changes it to kDuelControlMode.
            truck->SetControlMode(kTruckControlMode);
        }
        m_Step = BOMBS_STREAM;
        return false;
    }
    case BOMBS_STREAM:
        // The step is entered again on each poll; both pointers being null means nothing was
        // requested yet, so a running stream is not started twice.
        if (m_BombArchive == nullptr && m_Sounds == nullptr) {
            m_BombArchive = g_GraphicsBank != nullptr ? g_GraphicsBank->StreamArchive(kBombArchive, -1, -1, 0) : nullptr;
            m_Sounds = g_SoundBank != nullptr ? SoundArcBank_c::StreamArchive(g_SoundBank, kSounds, 1, -1) : nullptr;
            m_Wait.Reset();
        }
        {
            const WaitStatus bombs = ArchiveWaitStatus(m_BombArchive);
            const WaitStatus sounds = SoundArchiveWaitStatus(m_Sounds);
            // Both are waited for together, but they fail apart: missing sounds only leave the
            // crates silent, while a missing crate archive means none can be dropped.
            const bool busy = bombs == WaitStatus::Busy || sounds == WaitStatus::Busy;
            if (busy && m_Wait.Poll("the bomb crates and their sounds", WaitStatus::Busy) == WaitStatus::Busy) return false;
            // The release calls take the pointer's address and are relied on to null it, since the
            // test below and BOMBS_REGISTER read a null m_BombArchive as no crates.
            if (bombs != WaitStatus::Done && m_BombArchive != nullptr) ReleaseArchive(&m_BombArchive);
            if (sounds != WaitStatus::Done && m_Sounds != nullptr) SampleArchive::Release(&m_Sounds);
            if (m_BombArchive == nullptr) DebugPrint("ERROR: OutroProps: %s is missing; no bomb will drop\n", kBombArchive);
        }
        m_Step = BOMBS_REGISTER;
        return false;
    case BOMBS_REGISTER:
        if (GSCollectableManager* c = encounter::Collectables(); c != nullptr && m_BombArchive != nullptr) {
            m_Registered = c->RegisterArchive(m_BombArchive, kBombInstances, nullptr);
        }
        m_Step = SET_UP;
        return false;
    default: return true;
    }
}

void OutroProps::StartDuel() {
    if (VehicleMover* truck = GetTruck()) truck->SetControlMode(kDuelControlMode);
}

GSBombCratePickup* OutroProps::MakeBombCrate(MoverMgr* manager, SampleArchive* sounds) {
    auto* crate = new GSBombCratePickup(manager);
    if (sounds != nullptr) {
        crate->SetPickupSound(sounds, kPickupSound);
        crate->SetImpactSound(sounds, kImpactSound);
    }
    return crate;
}

bool OutroProps::DropCrate(GSTruckItTruck* truck) {
    GSCollectableManager* collectables = encounter::Collectables();
    if (collectables == nullptr || !m_Registered) return false;
    GSBombCratePickup* crate = MakeBombCrate(m_Manager, m_Sounds);
    // A negative result means the crate was not taken, so it still belongs here and is deleted.
    // Once accepted it is left to the collectables manager, and m_Crate only refers to it.
    if (collectables->AddCollectable(crate, m_BombArchive) < 0) {
        DebugPrint("ERROR: OutroProps: the bomb crate was refused\n");
        delete crate;
        return false;
    }
    PlaceAtDropNode(crate, truck, kDropNode);
    const Vec3 v = truck->m_LinearVelocity;
    // The crate keeps part of the truck's speed and so falls behind it: a truck velocity of (20,
    // 0, 10) launches it at about (12.75, 0, 6.375).
    crate->SetLaunchVelocity(Vec3{v.x * kLaunchScale[0], v.y * kLaunchScale[1], v.z * kLaunchScale[2]});
    crate->SetLaunchSpin(Vec3{Spin(), Spin(), Spin()});
    truck->anim.Start();
    m_Crate.Set(crate);
    ++m_CratesDropped;
    return true;
}

void OutroProps::Update(VehicleMover* player) {
    auto* truck = dynamic_cast<GSTruckItTruck*>(m_Truck.Get());
    if (truck == nullptr) return;
    // Comes before the crate and player tests, so the arrow follows the truck even while no drop
    // is possible.
    if (m_ArrowMade) {
        m_Arrow.SetMatrix(truck->GetMatrix());
        m_Arrow.Update();
    }
    if (GetCrate() != nullptr || player == nullptr) return;
    const Vec3 d = truck->GetPosition() - player->GetPosition();
    const float distanceSq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (InDropRange(truck->m_Speed, distanceSq) && truck->anim.state == ActionAnimation::RUNNING) {
        DropCrate(truck);
        m_DropWait = false;
    } else {
        m_DropWait = true;
    }
}

void OutroProps::DrawArrow() {
    if (m_ArrowMade && GetTruck() != nullptr) m_Arrow.Render();
}

// Users go before what they use: the arrow before its archive, the truck before its manager. The
// fourth call is the earliest that can return true.
bool OutroProps::Release() {
    switch (m_ReleaseStep) {
    case ARROW_GO:
        m_ArrowMade = false;
        // The model comes from the archive, so the arrow lets go of it first; with m_ArrowMade
        // already false, Update and DrawArrow leave the arrow alone.
        m_Arrow.SetModel(nullptr, false);
        if (m_ArrowArchive != nullptr) ReleaseArchive(&m_ArrowArchive);
        m_ReleaseStep = BOMBS_GO;
        return false;
    case BOMBS_GO:
        if (GSCollectableManager* c = encounter::Collectables(); c != nullptr && m_Registered) {
            c->UnRegisterArchive(m_BombArchive);
        }
        // Cleared even when there was no collectables manager to tell, so the destructor does not
        // unregister an archive that is gone.
        m_Registered = false;
        m_Crate.Set(nullptr);
        if (m_BombArchive != nullptr) ReleaseArchive(&m_BombArchive);
        if (m_Sounds != nullptr) SampleArchive::Release(&m_Sounds);
        m_ReleaseStep = TRUCK_GO;
        return false;
    case TRUCK_GO:
        if (VehicleMover* truck = GetTruck()) {
            truck->SetControlMode(VehicleMover::CONTROL_PARKED);
            truck->Disable();
        }
        // The reference is dropped before the manager that holds the truck is released.
        m_Truck.Set(nullptr);
        m_ReleaseStep = MANAGER_SETTLE;
        return false;
    case MANAGER_SETTLE:
    case MANAGER_DELETE:
        // Polled: the step stays here until the manager is reported released.
        if (!ReleaseEncounterManager(m_Manager)) return false;
        m_ReleaseStep = RELEASED;
        return true;
    default: return true;
    }
}
