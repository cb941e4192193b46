/*
 * Turns a list of character ids into movers in the world and takes them down again, a little per
 * call. The constructor splits the list into full-size characters and minis and picks the banks;
 * loading then creates the managers, adds one mover type per entry and polls the world until the
 * movers appear or the wait runs out. Unloading goes the other way: managers first, then any banks
 * of its own, since a bank must be empty before it is released. The load and unload steps are kept
 * in counters, and -1 means that more calls are needed.
 */
#include "gameplay/encounters/GSCharacterLoadingState.h"

#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/encounters/CharacterTable.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "world/World.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"

#include <algorithm>

namespace {

// The longest the state waits for its characters: 30 s of steps.
constexpr int32_t kCharacterWaitSteps = 1800;

// The pair of -1 leaves the choice to the constructor: pair 0, or pair 1 when the request wants
// its own banks.
States::BaseState* MakeType9(const GSLocalMessage& message) {
    return new GSCharacterLoadingState(CharacterRequest::FromPayload(message.payload), nullptr, -1);
}

// Differs from MakeType9 in the pair alone, so these managers stay apart from those of a plain
// type 9 request.
States::BaseState* MakeType13(const GSLocalMessage& message) {
    return new GSCharacterLoadingState(CharacterRequest::FromPayload(message.payload), nullptr, 1);
}

int32_t SlotsFor(T_ARCBANK* parent, int64_t bytes) {
    const int64_t slot = parent ? static_cast<int64_t>(parent->GetSlotSize()) : 0;
    if (slot <= 0) return 0;
    // Rounds up so that a part-filled slot is still counted: 3932160 bytes in slots of 1000000
    // need 4. A missing parent or a slot size of 0 gives 0 above, which also avoids the division
    // by zero.
    return static_cast<int32_t>((bytes + slot - 1) / slot);
}

} // namespace

// The type is fixed at 9, so a request posted here reaches pair 1 only through ownBanks. Bank
// pointers set in the request are not carried over.
bool PostCharacterRequest(const CharacterRequest& request, int32_t mode) {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr) return false;
    GSLocalMessage m;
    m.type = 9;
    m.mode = mode;
    request.ToPayload(m.payload);
    game->PostLocalMessage(m);
    return true;
}

CharacterRequest CharacterRequest::FromPayload(const LocalPayload& payload) {
    CharacterRequest r;
    const LocalStateParams& p = payload.params;
    // The payload serves as plain storage: these five fields hold the first five character ids,
    // whatever their names say. The other six follow in words, so characters[7] is words[2].
    const int32_t head[5] = {p.moverCount, p.usesManager, p.regionId, p.graphicsBudget, p.regionKind};
    for (int i = 0; i < 5; ++i) r.characters[i] = head[i];
    for (int i = 0; i < 6; ++i) r.characters[5 + i] = payload.words[i];
    for (int i = 0; i < MAX; ++i) r.counts[i] = payload.flags[i];
    r.characterCount = payload.zeros[0];
    r.firstMini = payload.zeros[1];
    for (int i = 0; i < 3; ++i) r.animationBudgets[i] = payload.minusOnes[i];
    r.ownBanks = payload.bytes[0];
    r.splitFirst = payload.bytes[1];
    return r;
}

// Must mirror FromPayload field for field; a change to one side alone would scramble the request
// without an error.
void CharacterRequest::ToPayload(LocalPayload& payload) const {
    LocalStateParams& p = payload.params;
    p.moverCount = characters[0];
    p.usesManager = characters[1];
    p.regionId = characters[2];
    p.graphicsBudget = characters[3];
    p.regionKind = characters[4];
    for (int i = 0; i < 6; ++i) payload.words[i] = characters[5 + i];
    for (int i = 0; i < MAX; ++i) payload.flags[i] = counts[i];
    payload.zeros[0] = characterCount;
    payload.zeros[1] = firstMini;
    for (int i = 0; i < 3; ++i) payload.minusOnes[i] = animationBudgets[i];
    payload.bytes[0] = ownBanks;
    payload.bytes[1] = splitFirst;
}

GSCharacterLoadingState::GSCharacterLoadingState(const CharacterRequest& request, T_ARCBANK* graphicsBank,
                                                 int32_t pair)
    : GSStagedState(0), m_Request(request) {
    SetName(kStateName);
    // The count may come from a message and is used to index arrays of MAX entries, so it is
    // bounded before anything reads it.
    m_Request.characterCount = std::clamp(m_Request.characterCount, 0, CharacterRequest::MAX);
    // The argument wins over the request's bank, and the shared bank is the last resort.
    m_GraphicsBank = graphicsBank ? graphicsBank : (m_Request.graphicsBank ? m_Request.graphicsBank : g_GraphicsBank);
    m_AnimationBank = m_Request.animationBank ? m_Request.animationBank : g_DataBank;
    if (m_Request.ownBanks) {
        m_Pair = 1;
        // The result can be ignored: on failure the bank pointers chosen above stay in use, still
        // with pair 1.
        MakeOwnBanks();
    } else {
        m_Pair = pair >= 0 ? std::min(pair, 1) : 0;
    }
    // The minis start at the first entry whose row is a mini; the full-size ones come
    // before them.
    const int32_t n = m_Request.characterCount;
    // The request's own firstMini is replaced. With five entries of which the fourth is the first
    // mini, first is 3 and the mini count 2; splitting then gives one character to the second
    // manager and two to the first. An id without a row does not count as a mini.
    int32_t first = n;
    for (int32_t i = 0; i < n; ++i) {
        const CharacterTableRow* row = GetCharacterRow(m_Request.characters[i]);
        if (row != nullptr && row->mini) {
            first = i;
            break;
        }
    }
    m_Request.firstMini = first;
    m_MiniCount = n - first;
    if (m_Request.splitFirst && first > 0) {
        m_SecondCount = 1;
        m_FirstCount = first - 1;
    } else {
        m_FirstCount = first;
    }
}

GSCharacterLoadingState::~GSCharacterLoadingState() {
    // Banks that never emptied (a state torn down before its unload) go as they are.
    if (m_OwnGraphicsBank) T_ARCBANK::Release(&m_OwnGraphicsBank);
    if (m_OwnAnimationBank) T_ARCBANK::Release(&m_OwnAnimationBank);
}

void GSCharacterLoadingState::Register() {
    GSLocalStateManager::SetMaker(9, &MakeType9);
    GSLocalStateManager::SetMaker(13, &MakeType13);
}

bool GSCharacterLoadingState::MakeOwnBanks() {
    // At least one character's worth is asked for, even for an empty list. Minis are counted at
    // the full-size budget too.
    const int32_t n = std::max(1, m_Request.characterCount);
    m_OwnGraphicsBank = T_ARCBANK::CreateSubBank(
        m_GraphicsBank, SlotsFor(m_GraphicsBank, static_cast<int64_t>(n) * kGraphicsBudget), "Character Bank");
    m_OwnAnimationBank = T_ARCBANK::CreateSubBank(m_AnimationBank, 2, "Character Anim Bank");
    if (m_OwnGraphicsBank == nullptr || m_OwnAnimationBank == nullptr) {
        DebugPrint("ERROR: GSCharacterLoadingState: the character banks could not be made; the shared banks are "
                   "used\n");
        // Both or neither: one bank without the other is given back, and the pointers in use have
        // not been touched yet.
        if (m_OwnGraphicsBank) T_ARCBANK::Release(&m_OwnGraphicsBank);
        if (m_OwnAnimationBank) T_ARCBANK::Release(&m_OwnAnimationBank);
        return false;
    }
    m_GraphicsBank = m_OwnGraphicsBank;
    m_AnimationBank = m_OwnAnimationBank;
    return true;
}

void GSCharacterLoadingState::BindGame() {
    GSGameState* game = FindGameState(this);
    m_Game = game;
    if (game == nullptr) return;
    // These are addresses of the game state's own manager pointers, so a manager created through
    // them is stored there and one already there is found. Without a game state they stay null,
    // which Load checks.
    m_Slots.first = &game->m_CharManagers[m_Pair][0];
    m_Slots.second = &game->m_CharManagers[m_Pair][1];
    m_Slots.mini = &game->m_MiniCharManager;
}

void GSCharacterLoadingState::Setup() {
    GSStagedState::Setup();
    BindGame();
    m_LoadStep = 0;
    m_WaitSteps = 0;
}

// Follows the split made in the constructor. In the example there, entry 0 goes to the second
// manager, 1 and 2 to the first, 3 and 4 to the mini one. Entries after the first mini count as
// minis whatever their row says.
MoverMgr** GSCharacterLoadingState::SlotOf(int32_t n) const {
    if (n >= m_Request.firstMini) return m_Slots.mini;
    if (m_SecondCount > 0 && n == 0) return m_Slots.second;
    return m_Slots.first;
}

int32_t GSCharacterLoadingState::Load() {
    switch (m_LoadStep) {
    case 0: {
        if (m_Slots.first == nullptr || m_Slots.second == nullptr || m_Slots.mini == nullptr) {
            DebugPrint("ERROR: GSCharacterLoadingState: no in-game state to load the characters through\n");
            // Skips straight to the end, so the steps that dereference the slots are not reached
            // without them.
            m_LoadStep = 3;
            return -1;
        }
        auto make = [&](MoverMgr** slot, const char* name, int32_t types, int32_t graphics, int32_t script,
                        int32_t animationBudget, int32_t animationDefault) {
            // A group without characters gets no manager, and a slot that is already filled keeps
            // the one it has.
            if (types < 1 || *slot != nullptr) return;
            MoverMgrDesc desc;
            desc.SetName(name);
            desc.typeSlotCount = static_cast<uint8_t>(types);
            desc.graphicsParent = m_GraphicsBank;
            desc.graphicsSlotSize = graphics;
            desc.scriptParent = g_DataBank;
            desc.scriptSlotSize = script;
            desc.animationParent = m_AnimationBank;
            // A negative budget means the default; 0 is taken as given.
            desc.animationSlotSize = animationBudget >= 0 ? animationBudget : animationDefault;
            *slot = CreateEncounterManager(desc);
        };
        // The budgets are not in the order of these calls: index 0 is the first manager, 2 the
        // second and 1 the minis.
        make(m_Slots.first, kManagerName, m_FirstCount, kGraphicsBudget, kScriptBudget, m_Request.animationBudgets[0],
             kAnimationBudget);
        make(m_Slots.second, kManagerName, m_SecondCount, kGraphicsBudget, kScriptBudget,
             m_Request.animationBudgets[2], kAnimationBudget);
        make(m_Slots.mini, kMiniManagerName, m_MiniCount, kMiniGraphicsBudget, kMiniScriptBudget,
             m_Request.animationBudgets[1], kMiniAnimationBudget);
        m_LoadStep = 1;
        return -1;
    }
    case 1:
        for (int32_t n = 0; n < m_Request.characterCount; ++n) {
            const CharacterTableRow* row = GetCharacterRow(m_Request.characters[n]);
            MoverMgr* manager = *SlotOf(n);
            if (row == nullptr || manager == nullptr) {
                DebugPrint("ERROR: GSCharacterLoadingState: character %d (entry %d) cannot be loaded\n",
                           m_Request.characters[n], n);
                continue;
            }
            MoverTypeDesc desc(row->file, nullptr, nullptr, nullptr, 0, 0, 0, row->animation != nullptr ? 1 : 0,
                               row->animation, 0, 0, m_Request.counts[n], nullptr, nullptr, 0, 1);
            // An entry skipped above keeps its id of -1, which the wait and GetCharacter both read
            // as not loaded.
            m_TypeIds[n] = ManagerBanks::AddMoverType(manager, desc, false);
            if (m_TypeIds[n] < 0) DebugPrint("ERROR: GSCharacterLoadingState: %s was not taken\n", row->file);
        }
        m_LoadStep = 2;
        return -1;
    case 2: {
        // The search stops at the first character still to come; one is enough to wait another
        // step.
        bool all = true;
        for (int32_t n = 0; n < m_Request.characterCount && all; ++n) {
            // A character asked for with a count of 0 makes no mover, and one whose files
            // are missing never will (its manager has logged it): neither is waited for.
            if (m_TypeIds[n] < 0 || m_Request.counts[n] <= 0) continue;
            MoverMgr* manager = *SlotOf(n);
            if (manager != nullptr && manager->IsTypeMissing(m_TypeIds[n])) continue;
            if (g_World.FindMoverByType(m_TypeIds[n]) == nullptr) all = false;
        }
        // A state asked to leave stops waiting: no one will use the characters, and the
        // state can only leave once its load is done.
        if (m_LeaveAsked) all = true;
        // Counts calls, not time: 1800 of them may wait and the next one goes on.
        if (!all && ++m_WaitSteps > kCharacterWaitSteps) {
            DebugPrint("ERROR: GSCharacterLoadingState: the characters did not all come within 30 s; the state goes "
                       "on without them\n");
            all = true;
        }
        if (all) m_LoadStep = 3;
        return -1;
    }
    default:
        // Loaded means that the waiting is over, not that the characters are there; it is set
        // after a timeout or without a game state as well.
        m_Loaded = 1;
        return 0;
    }
}

Mover* GSCharacterLoadingState::GetCharacter(int32_t n) const {
    if (!m_Loaded || n < 0 || n >= m_Request.characterCount || m_TypeIds[n] < 0) return nullptr;
    // Looked up in the world on each call, so the result can be null even after loading and should
    // be tested.
    return g_World.FindMoverByType(m_TypeIds[n]);
}

void GSCharacterLoadingState::Stop() { m_UnloadStep = 0; }

int32_t GSCharacterLoadingState::Unload() {
    switch (m_UnloadStep) {
    case 0:
        // The mini manager is shared, so it is touched only if this state had minis to put in it.
        for (MoverMgr** slot : {m_Slots.first, m_Slots.second, m_MiniCount > 0 ? m_Slots.mini : nullptr}) {
            if (slot != nullptr && *slot != nullptr) (*slot)->Release();
        }
        m_UnloadStep = 1;
        return -1;
    case 1: {
        // The mini manager first.
        if (m_MiniCount > 0 && m_Slots.mini && !ReleaseEncounterManager(*m_Slots.mini)) return -1;
        bool done = true;
        for (MoverMgr** slot : {m_Slots.first, m_Slots.second}) {
            // Both are tried on every call, so a slow first manager does not hold up the second.
            if (slot != nullptr && !ReleaseEncounterManager(*slot)) done = false;
        }
        if (done) m_UnloadStep = 2;
        return -1;
    }
    default:
        if (m_OwnGraphicsBank || m_OwnAnimationBank) {
            // Neither bank is released until both are empty, because the managers took their
            // memory from them. The shared banks are not waited for.
            if ((m_OwnGraphicsBank && !m_OwnGraphicsBank->IsEmpty()) ||
                (m_OwnAnimationBank && !m_OwnAnimationBank->IsEmpty())) {
                return -1;
            }
            if (m_OwnGraphicsBank) T_ARCBANK::Release(&m_OwnGraphicsBank);
            if (m_OwnAnimationBank) T_ARCBANK::Release(&m_OwnAnimationBank);
        }
        return 0;
    }
}
