/*
 * Brings a police helicopter, with an officer on its rope if he can be loaded, over the player's
 * truck and takes both away again. Load is a step machine that advances at most one step per call:
 * it makes the officer's manager and type, waits for him, swaps his animation, then finds the
 * helicopter and hands both to Deploy. Trouble with the officer leads on to the helicopter step
 * instead of stopping the load. Unload runs the other way, finishing the base class first, then
 * dropping the officer and releasing his manager.
 */
#include "gameplay/encounters/GSPoliceHelicopterState.h"

#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/encounters/GSCopState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "world/World.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"

#include <strings.h>

namespace {

// The officer's files and the budgets his manager is created with in the first step of Load.
constexpr const char* kOfficerFile = "policeman_c.chr";
constexpr const char* kOfficerGraphics = "policeman_c_gra";
constexpr int32_t kOfficerGraphicsBudget = 425984;
constexpr int32_t kOfficerScriptBudget = 2048;
constexpr int32_t kOfficerAnimationBudget = 452608;
// His animation script and set, swapped in over his type once he is made.
constexpr const char* kOfficerAnimation = "policeman.csa";
constexpr const char* kOfficerAnimationArchive = "Policeman_Anim_Arc";

} // namespace

GSPoliceHelicopterState::GSPoliceHelicopterState(const LocalStateParams& params) : GSLocalState(params) {
    SetName(kStateName);
    SetKind(kKind);
    // The helicopter is the local manager's one mover, with sound and no physics.
    UseOneLocalMover(kRegionKind, 0, 1, 0);
    m_TypeScriptName = "helicopter.mov";
    g_PoliceHeliPresent = true;
}

GSPoliceHelicopterState::~GSPoliceHelicopterState() { g_PoliceHeliPresent = false; }

GSPoliceHelicopter* GSPoliceHelicopterState::GetHelicopter() const {
    return dynamic_cast<GSPoliceHelicopter*>(static_cast<Mover*>(m_Helicopter.Get()));
}

GSPoliceCharacter* GSPoliceHelicopterState::GetOfficer() const { return GSPoliceCharacter::Cast(m_Officer.Get()); }

// Ids are narrowed to 16 bits for the world's lookup; both ids used here, 701 and 292, fit.
Mover* GSPoliceHelicopterState::FindMover(int32_t id) const { return g_World.FindMoverById(static_cast<uint16_t>(id)); }

// The y of the random vector is ignored. A truck at (100, 5, 200) with a random x of 0.5 and z of
// -1 gives (105, 25, 190).
Vec3 GSPoliceHelicopterState::StartPosition(const Vec3& truck, const Vec3& random) {
    return Vec3{truck.x + kStartReach * random.x, truck.y + kStartHeight, truck.z + kStartReach * random.z};
}

// Helicopter and trailer are linked before the officer is attached, first to the rope and then to
// the trailer. Without a truck the helicopter keeps its current position.
void GSPoliceHelicopterState::Deploy(GSPoliceHelicopter* helicopter, GSPoliceCharacter* officer, Mover* truck,
                                     Mover* trailer, const Vec3& random) {
    if (helicopter == nullptr) return;
    helicopter->Enable();
    if (truck != nullptr) helicopter->SetPosition(StartPosition(truck->GetPosition(), random));
    helicopter->DisableLandCollisions();
    helicopter->SetTrailer(trailer);
    helicopter->SetTarget(trailer);
    helicopter->FollowPlayerTrailer();
    helicopter->SetOfficer(officer);
    if (officer != nullptr) {
        officer->Enable();
        officer->AttachToRope(helicopter);
        officer->AttachTo(trailer);
    }
    // An unheard broadcast is only logged; the helicopter stays deployed.
    if (!BroadcastFromRoot("GSCopState", "Spawned:Chopper", 0)) {
        DebugPrint("GSPoliceHelicopterState: no chase heard that the helicopter came\n");
    }
}

void GSPoliceHelicopterState::Setup() {
    GSLocalState::Setup();
    m_HeliLoadStep = 0;
    m_HeliUnloadStep = 0;
    m_LocalUnloadDone = 0;
    m_Wait.Reset();
}

// Returns -1 until the step machine is through. The steps run 0, 1, 2, 3, 6, 4, 5, with 6 being
// the wait for the animation swap, and 5 falls to the default case, which reports completion.
int32_t GSPoliceHelicopterState::Load() {
    if (GSLocalState::Load() == -1) return -1;
    MoverMgr** slot = OfficerManagerSlot();
    switch (m_HeliLoadStep) {
    case 0:
        // An existing manager is kept, so a filled slot is not overwritten.
        if (*slot == nullptr) {
            *slot = CreateEncounterManager(encounter::CharacterManagerDesc(
                kManagerName, GetGraphicsBank(), kOfficerGraphicsBudget, kOfficerScriptBudget, kOfficerAnimationBudget));
        }
        m_HeliLoadStep = 1;
        return -1;
    case 1: {
        m_OfficerType = encounter::AddCharacterType(*slot, kOfficerFile, kOfficerGraphics, kStateName);
        // A negative type means the officer could not be added, so the waits for him are skipped.
        m_HeliLoadStep = m_OfficerType < 0 ? 4 : 2;
        return -1;
    }
    case 2: {
        const WaitStatus s = m_Wait.Poll(kOfficerFile, WaitStatusOf(CountOfficers() == 1));
        if (s == WaitStatus::Busy) return -1;
        // A wait that ends without success goes straight to the helicopter, and m_Officer is left
        // unset.
        m_HeliLoadStep = s == WaitStatus::Done ? 3 : 4;
        return -1;
    }
    case 3: {
        // Looked up again on every poll, because the officer may not be findable on the first one.
        m_Officer.Set(GSPoliceCharacter::Cast(FindMover(kOfficerId)));
        const WaitStatus s = m_Wait.Poll("the officer (mover 292)", WaitStatusOf(GetOfficer() != nullptr));
        if (s == WaitStatus::Busy) return -1;
        GSPoliceCharacter* officer = GetOfficer();
        if (officer != nullptr && officer->SetAnimation(kOfficerAnimation, kOfficerAnimationArchive, nullptr, nullptr,
                                                        true)) {
            m_HeliLoadStep = 6;
        } else {
            if (officer != nullptr) {
                DebugPrint("ERROR: GSPoliceHelicopterState: %s from %s was refused; the officer keeps his own\n",
                           kOfficerAnimation, kOfficerAnimationArchive);
            }
            // After a refused swap m_Officer stays set, so he still takes part in the drop with
            // his own animations.
            m_HeliLoadStep = 4;
        }
        return -1;
    }
    case 6: {
        // The swap disables and locks him until his manager has re-read his script over
        // the new set; a swap that never ends leaves him out of the drop.
        GSPoliceCharacter* officer = GetOfficer();
        const bool swapped = officer != nullptr && officer->IsEnabled() && !officer->IsLocked();
        const WaitStatus s = m_Wait.Poll(kOfficerAnimation, WaitStatusOf(swapped));
        if (s == WaitStatus::Busy) return -1;
        if (s == WaitStatus::Done) {
            m_OfficerAnimated = 1;
        } else {
            // Clearing the reference makes GetOfficer return null, so Deploy sends the helicopter
            // without him.
            m_Officer.Set(nullptr);
        }
        m_HeliLoadStep = 4;
        return -1;
    }
    case 4: {
        m_Helicopter.Set(dynamic_cast<GSPoliceHelicopter*>(FindMover(kHelicopterId)));
        GSPoliceHelicopter* helicopter = GetHelicopter();
        if (helicopter == nullptr) {
            DebugPrint("ERROR: GSPoliceHelicopterState: no helicopter (mover %d); the chase goes on without it\n",
                       kHelicopterId);
            // The step still moves on to 5 below, so Load completes even though the state has
            // asked to leave.
            LeaveState();
        } else {
            Vec3 random{0.0f, 0.0f, 0.0f};
            RandNum::RandVector(&random);
            Deploy(helicopter, GetOfficer(), g_PlayerMover, encounter::PlayerTrailer(), random);
        }
        m_HeliLoadStep = 5;
        return -1;
    }
    default: return 0;
    }
}

void GSPoliceHelicopterState::OnMessage(States::GSMessage* message) {
    // Only the chase's stand-down; nothing else, not even the base messages.
    if (message != nullptr && strcasecmp(message->text, "KillYourself") == 0) LeaveState();
}

void GSPoliceHelicopterState::Stop() {
    GSLocalState::Stop();
    if (GSPoliceCharacter* officer = GetOfficer()) officer->Disable();
    // Starts the unload sequence from its beginning, whatever an earlier run left in these fields.
    m_HeliUnloadStep = 0;
    m_LocalUnloadDone = 0;
}

int32_t GSPoliceHelicopterState::Unload() {
    // The flag keeps later polls from running the base unload again while the officer's manager is
    // still being released.
    if (!m_LocalUnloadDone) {
        if (GSLocalState::Unload() == -1) return -1;
        m_LocalUnloadDone = 1;
        m_Helicopter.Set(nullptr);
    }
    switch (m_HeliUnloadStep) {
    case 0:
        if (GSPoliceCharacter* officer = GetOfficer()) officer->Disable();
        // The reference is dropped one step before the manager that made the officer is released.
        m_Officer.Set(nullptr);
        m_HeliUnloadStep = 1;
        return -1;
    case 1:
        // Tried again on each call until the manager has gone; only then does Unload report 0.
        if (!ReleaseEncounterManager(*OfficerManagerSlot())) return -1;
        m_HeliUnloadStep = 2;
        return 0;
    default: return 0;
    }
}
