/*
 * Takes an encounter tied to a place through loading, play and unloading in small polled steps.
 * Setup finds the in-game state and its manager slot. Load then makes or reuses the manager there,
 * adds one mover type and waits for its movers, and UpdatePlay goes on until the player leaves the
 * region. Stop picks the first unload step and Unload polls the release. Both Load and Unload
 * return -1 while work remains and 0 when finished; a failed load step is logged and passed over
 * so that play can still begin.
 */
#include "gameplay/encounters/GSLocalState.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/ingame/GSGameState.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"

namespace {

// The longest the state waits for its movers: 30 s of steps; then it plays without them.
constexpr int32_t kMoverWaitSteps = 1800;

} // namespace

// The search takes no cursor, so its position is kept outside this function, and another search by
// type inside the loop could disturb the count. A negative type, such as the id before a type has
// been added, counts as zero.
int32_t CountMoversOfType(int32_t type) {
    if (type < 0) return 0;
    int32_t count = 0;
    for (Mover* m = g_World.FindMoverByType(type); m != nullptr; m = g_World.FindNextMoverByType(type)) ++count;
    return count;
}

GSGameState* FindGameState(States::BaseState* state) {
    GSGameState* game = state ? dynamic_cast<GSGameState*>(state->GetParent()) : nullptr;
    return game != nullptr ? game : GSGameState::GetInstance();
}

MoverMgr* CreateEncounterManager(MoverMgrDesc desc) {
    desc.deleteAtOnce = 1;
    MoverMgr* manager = ManagerBanks::CreateNewManager(desc);
    if (manager == nullptr) DebugPrint("ERROR: the mover manager %s could not be made\n", desc.name);
    return manager;
}

bool ReleaseEncounterManager(MoverMgr*& slot) {
    if (slot == nullptr) return true;
    // A manager the bank no longer holds has been deleted by someone else.
    if (ManagerBanks::IsNotBanked(slot)) {
        slot = nullptr;
        return true;
    }
    // A manager still starting or running is asked to release, and the answer is false even so,
    // because the release is checked on later calls. Once it has left these two states, only
    // IsReleased is polled.
    if (slot->GetState() == MoverMgr::STATE_ACTIVE || slot->GetState() == MoverMgr::STATE_INIT) {
        slot->Release();
        return false;
    }
    if (!slot->IsReleased()) return false;
    if (slot->DeletesAtOnce()) {
        ManagerBanks::DeleteManager(slot);
    } else {
        // Settled: the bank's upkeep deletes it on its next pass.
        DebugPrint("GSLocalState: the manager %s is left to the bank's upkeep\n", slot->GetName());
    }
    // The slot is cleared in both cases, so that a later Load makes a new manager instead of
    // reusing one that is deleted or about to be.
    slot = nullptr;
    return true;
}

GSLocalState::GSLocalState(const LocalStateParams& params) : GSStagedState(0), m_Params(params) {
    SetName(kStateName);
}

// Keeps the address of the game's manager pointer, not its value, so a manager made or cleared
// through it is seen by other users of the slot. Without a game all four members are null, which
// Load's first step handles.
void GSLocalState::BindGame() {
    GSGameState* game = FindGameState(this);
    m_Slots.game = game;
    m_Slots.manager = game ? &game->m_LocalManager : nullptr;
    m_Slots.graphicsBank = game ? game->GetBank(GSGameState::LOCAL) : nullptr;
    m_Slots.soundBank = game ? game->GetBank(GSGameState::LOCAL_SOUND) : nullptr;
}

void GSLocalState::Setup() {
    GSStagedState::Setup();
    BindGame();
    // Without a manager, loading starts at step 4, which falls to Load's default case and returns
    // 0 on the first call.
    m_LoadStep = UsesManager() ? 0 : kLoadDone;
    m_WaitSteps = 0;
}

MoverMgrDesc GSLocalState::MakeManagerDesc(const LocalStateParams& params, int32_t typeCount, bool animation,
                                           T_ARCBANK* graphicsBank, T_ARCBANK* soundBank) {
    MoverMgrDesc desc;
    desc.SetName(kManagerName);
    // The count is clamped before it is narrowed to eight bits: 300 becomes 255 instead of
    // wrapping to 44, and -1 becomes 0.
    desc.typeSlotCount = static_cast<uint8_t>(typeCount < 0 ? 0 : (typeCount > 255 ? 255 : typeCount));
    desc.graphicsParent = graphicsBank;
    desc.graphicsSlotSize = params.graphicsBudget != 0 ? params.graphicsBudget : kDefaultGraphicsBudget;
    desc.soundParent = soundBank;
    desc.soundSlotSize = kSoundBudget;
    desc.physicsParent = g_DataBank;
    desc.physicsSlotSize = kPhysicsBudget;
    desc.scriptParent = g_DataBank;
    desc.scriptSlotSize = kScriptBudget;
    if (animation) {
        desc.animationParent = g_DataBank;
        desc.animationSlotSize = kAnimationBudget;
    }
    return desc;
}

int32_t GSLocalState::Load() {
    switch (m_LoadStep) {
    case 0:
        if (m_Slots.manager == nullptr) {
            DebugPrint("ERROR: %s: no in-game state to load movers through; the state goes on without them\n",
                       GetName());
            m_LoadStep = 3;
            return -1;
        }
        // A manager already in the slot is shared as it is; this encounter's budgets and type
        // count are then not applied to it.
        if (*m_Slots.manager == nullptr && UsesManager()) {
            *m_Slots.manager = CreateEncounterManager(MakeManagerDesc(
                m_Params, m_ManagerTypeCount, m_TypeFlag3 != 0, m_Slots.graphicsBank, m_Slots.soundBank));
        }
        m_LoadStep = 1;
        return -1;
    case 1: {
        if (m_Params.moverCount < 1) {
            m_LoadStep = 3;
            return -1;
        }
        MoverMgr* manager = GetManager();
        MoverTypeDesc desc(m_TypeScriptName, m_TypeArchiveName, nullptr, nullptr, 0, m_TypeFlag2, m_TypeFlag1,
                           m_TypeFlag3, m_FifthTypeName, 0, 0, m_Params.moverCount);
        m_MoverTypeId = manager != nullptr ? ManagerBanks::AddMoverType(manager, desc, false) : -1;
        if (m_MoverTypeId < 0) {
            // Nothing would ever make the movers: waiting for them would hang.
            DebugPrint("ERROR: %s: the mover type %s could not be added; the state goes on without it\n", GetName(),
                       m_TypeScriptName ? m_TypeScriptName : "(none)");
            m_LoadStep = 3;
            return -1;
        }
        m_LoadStep = 2;
        return -1;
    }
    case 2:
        // The count covers the whole world, so movers of this type that were already there also
        // satisfy it. The wait counter rises only on a failed check, and the 1801st failure gives
        // up.
        if (CountMoversOfType(m_MoverTypeId) >= m_Params.moverCount) {
            m_LoadStep = 3;
        } else if (++m_WaitSteps > kMoverWaitSteps) {
            DebugPrint("ERROR: %s: the movers of %s did not come within 30 s; the state goes on without them\n",
                       GetName(), m_TypeScriptName ? m_TypeScriptName : "(none)");
            m_LoadStep = 3;
        }
        return -1;
    default: return 0;
    }
}

// Call this before Setup, which picks the first load step from usesManager. The mover count and
// manager use of the request are overwritten, but its region kind is replaced only when it is 0.
void GSLocalState::UseOneLocalMover(int32_t regionKind, uint8_t physics, uint8_t sound, uint8_t animation) {
    m_Params.moverCount = 1;
    m_Params.usesManager = 1;
    if (m_Params.regionKind == 0) m_Params.regionKind = regionKind;
    m_TypeFlag1 = physics;
    m_TypeFlag2 = sound;
    m_TypeFlag3 = animation;
}

bool GSLocalState::InRegion() const {
    return Land::FindActiveRegion(static_cast<int16_t>(m_Params.regionKind), -1) != nullptr;
}

int32_t GSLocalState::UpdatePlay() { return InRegion() ? GOING_ON : WON_RESULT; }

void GSLocalState::Stop() { m_UnloadStep = UsesManager() ? 0 : kUnloadDone; }

int32_t GSLocalState::Unload() {
    switch (m_UnloadStep) {
    case 0:
        if (MoverMgr* manager = GetManager(); manager != nullptr) manager->Release();
        m_UnloadStep = 1;
        return -1;
    case 1:
        // A null slot pointer means there was no game to hold a manager, so there is nothing to
        // wait for.
        if (m_Slots.manager == nullptr || ReleaseEncounterManager(*m_Slots.manager)) m_UnloadStep = 2;
        return -1;
    default: return 0;
    }
}
