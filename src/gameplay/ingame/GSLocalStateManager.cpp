/*
 * Queues requests for phases of play by priority and starts them, at most one per update, as
 * sub-states of the host. Post hands a message to Enqueue, which copies it into a slot of m_Slots
 * and files the slot's number in m_Order, the queue itself. Update prunes the queue, then polls
 * ClearWay for the head until the states in its way have gone, and Spawn then starts the state or
 * carries out the request. m_Records keeps what runs per type until Forget clears it, so an ended
 * state has to be reported there or messages waiting for it stay queued.
 */
#include "gameplay/ingame/GSLocalStateManager.h"
#include "gameplay/world/GSSpeedCamera.h"

#include "actors/characters/CharacterOwners.h"

#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/encounters/GSHoboState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSStagedState.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "gameplay/world/GSSkyBanks.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/flash/GameplayServices.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/PlayerProfile.h"
#include "world/Events.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"

#include <cstring>

namespace {

// Indexed by type; the higher number is served first. Type 12 (25) goes ahead of type 11 (20), and
// a chase (type 6, 11) ahead of a local encounter (type 7, 10).
constexpr int32_t kTypePriority[GSLocalStateManager::TYPES] = {0, 1, 5,  6,  8, 3, 11, 10, 15,
                                                                4, 3, 20, 25, 4, 2, 12, 0,  14};
// Type 7's modes: 2 parking 50, 9 sub-trader 10, 10 power-up truck 20, 13-16 0.
constexpr int32_t kModePriority[19] = {-1, -1, 50, -1, -1, -1, -1, -1, 25, 10, 20, -1, 0, 0, 0, 0, 0, 0, 0};

// The kinds of the running type-7 event and of the chases.
constexpr int32_t kKindSubTrader = 9;
constexpr int32_t kKindPowerUp = 10;
constexpr int32_t kKindUfo = 13;
constexpr int32_t kKindHobo = 15;
constexpr int32_t kKindPolice = 11;
constexpr int32_t kKindBiker = 12;

// Shared by all managers and indexed by type. A type left null here makes no state, and Spawn
// drops its message.
GSLocalStateManager::Maker s_Makers[GSLocalStateManager::TYPES] = {};

GSTopState* Top() { return GSTopState::Instance(); }

// One log line for a request that makes no state: a type no maker is installed for, or a
// mode (from a level script or a save) that its maker does not know.
void LogAbsent(int32_t type, int32_t mode) {
    DebugPrint("GSLocalStateManager: local message type %d mode %d makes no state; the message is dropped\n",
               type, mode);
}

} // namespace

// Overwrites payload.state without deleting it, so whoever clears a message that still owns a
// mission state must delete that state first, as RemoveAt does.
void GSLocalMessage::ClearPayload() {
    type = 0;
    mode = 0;
    extra = -1;
    value = -1;
    fade = 0;
    faded = 0;
    payload = LocalPayload{};
    timePosted = 0.0f;
    position = -1;
}

// Words 5 to 10 map to words[0] to words[5]; a number outside 0 to 10 reads as 0.
int32_t GSLocalMessage::PayloadWord(int n) const {
    const LocalStateParams& p = payload.params;
    switch (n) {
    case 0: return p.moverCount;
    case 1: return p.usesManager;
    case 2: return p.regionId;
    case 3: return p.graphicsBudget;
    case 4: return p.regionKind;
    default: return n >= 5 && n < 11 ? payload.words[n - 5] : 0;
    }
}

// A word number outside 0 to 10 is ignored.
void GSLocalMessage::SetPayloadWord(int n, int32_t value) {
    LocalStateParams& p = payload.params;
    switch (n) {
    case 0: p.moverCount = value; break;
    case 1: p.usesManager = value; break;
    case 2: p.regionId = value; break;
    case 3: p.graphicsBudget = value; break;
    case 4: p.regionKind = value; break;
    default:
        if (n >= 5 && n < 11) payload.words[n - 5] = value;
        break;
    }
}

GSLocalStateManager::GSLocalStateManager() { Reset(); }

// Clears the bookkeeping only: no running state is asked to leave, and the host stays set. The
// latch starts at 1 so that the first hobo region found can post.
void GSLocalStateManager::Reset() {
    m_Count = 0;
    for (GSLocalMessage& m : m_Slots) m.ClearPayload();
    for (int32_t& o : m_Order) o = -1;
    for (TypeRecord& r : m_Records) r = TypeRecord{};
    m_PopFadePending = m_LoadScreenPushed = m_PopLoadScreenPending = m_CutSceneFade = 0;
    m_RegionLatch = 1;
}

void GSLocalStateManager::SetMaker(int32_t type, Maker maker) {
    if (type >= 0 && type < TYPES) s_Makers[type] = maker;
}

GSLocalStateManager::Maker GSLocalStateManager::GetMaker(int32_t type) {
    return type >= 0 && type < TYPES ? s_Makers[type] : nullptr;
}

int32_t GSLocalStateManager::TypePriority(int32_t type) { return type >= 0 && type < TYPES ? kTypePriority[type] : 0; }

int32_t GSLocalStateManager::ModePriority(int32_t mode) { return mode >= 0 && mode < 19 ? kModePriority[mode] : -1; }

// Takes a place in the queue, not a slot number; null past the end of the queue.
const GSLocalMessage* GSLocalStateManager::GetQueued(int32_t position) const {
    if (position < 0 || position >= SLOTS || m_Order[position] < 0) return nullptr;
    return &m_Slots[m_Order[position]];
}

bool GSLocalStateManager::Enqueue(const GSLocalMessage& message) {
    // A duplicate anywhere among the six slots (a removal may have left a hole before it).
    int32_t free = -1;
    // One pass finds both the first free slot (mode 0) and a duplicate. It must not stop at the
    // free slot, because a later slot may hold the same type and mode.
    for (int32_t i = 0; i < SLOTS; ++i) {
        const GSLocalMessage& s = m_Slots[i];
        if (s.mode == 0) {
            if (free < 0) free = i;
            continue;
        }
        if (s.type == message.type && s.mode == message.mode) return false;
    }
    // Mode 0 marks a free slot, so a message with that mode cannot be stored. A full queue refuses
    // the message as well.
    if (free < 0 || message.mode == 0) return false;
    GSLocalMessage& slot = m_Slots[free];
    slot.CopyFrom(message);
    slot.timePosted = g_GameTimeSeconds;
    // Before the first queued message of lower priority (type 7 against type 7 by mode).
    const int32_t priority = TypePriority(message.type);
    // Equal priorities keep their order of arrival, since only a lower one is passed. With types
    // 17 (14) and 7 (10) queued, a type 6 (11) goes in at position 1. Within type 7, parking (50)
    // passes a power-up truck (20).
    int32_t at = m_Count;
    for (int32_t p = 0; p < m_Count; ++p) {
        const GSLocalMessage& other = m_Slots[m_Order[p]];
        const int32_t otherPriority = TypePriority(other.type);
        if (otherPriority < priority ||
            (message.type == 7 && other.type == 7 && otherPriority == priority &&
             ModePriority(other.mode) < ModePriority(message.mode))) {
            at = p;
            break;
        }
    }
    // Shifts from the back so that no entry is overwritten before it has moved. Each moved message
    // gets its new position, which Spawn and StartState later use to remove it.
    for (int32_t p = m_Count; p > at; --p) {
        m_Order[p] = m_Order[p - 1];
        m_Slots[m_Order[p]].position = p;
    }
    m_Order[at] = free;
    slot.position = at;
    ++m_Count;
    // What queuing itself does.
    if ((message.type == 12 && message.PayloadWord(0) != 1) || message.type == 5) {
        // The screen covers the wait until the request is served. The flag makes Spawn ask for the
        // pop once a message other than type 12 comes up. A type 12 whose word 0 is 1 ends the
        // game and pushes no screen.
        if (GSTopState* top = Top()) top->PushLoadScreen(false);
        m_LoadScreenPushed = 1;
    }
    if (m_Host != nullptr && message.type == 10 && message.mode == 4) m_Host->LeaveRoad();
    if (message.type == 17) {
        if (m_Host != nullptr) m_Host->LeaveRoad();
        // A driving request still in the queue would otherwise start once the trading post had
        // been served.
        RemoveType(2);
    }
    return true;
}

// Empties the slot as well as the queue entry, so a reference to the message reads defaults
// afterwards. Callers copy what they still need first.
void GSLocalStateManager::RemoveAt(int32_t position) {
    if (position < 0 || position >= m_Count || m_Order[position] < 0) return;
    GSLocalMessage& m = m_Slots[m_Order[position]];
    // A mission state that never started belongs to its message.
    if (m.payload.state != nullptr && m.type == 8) delete m.payload.state;
    m.ClearPayload();
    // Closes the gap and renumbers. Order 2, 0, 1 with position 0 removed becomes 0, 1, and slots
    // 0 and 1 now hold positions 0 and 1.
    for (int32_t p = position; p + 1 < SLOTS; ++p) {
        m_Order[p] = m_Order[p + 1];
        if (m_Order[p] >= 0) m_Slots[m_Order[p]].position = p;
    }
    m_Order[SLOTS - 1] = -1;
    --m_Count;
}

// Walks backwards because RemoveAt pulls later entries forward; those have been checked already.
void GSLocalStateManager::RemoveType(int32_t type) {
    for (int32_t p = m_Count - 1; p >= 0; --p) {
        if (m_Order[p] >= 0 && m_Slots[m_Order[p]].type == type) RemoveAt(p);
    }
}

bool GSLocalStateManager::IsRunning(int32_t type) const {
    return type >= 0 && type < TYPES && m_Records[type].running == 1 && m_Records[type].state != nullptr;
}

States::BaseState* GSLocalStateManager::GetRunning(int32_t type) const {
    return IsRunning(type) ? m_Records[type].state : nullptr;
}

GSStagedState* GSLocalStateManager::GetStaged(int32_t type) const {
    return dynamic_cast<GSStagedState*>(GetRunning(type));
}

// Returns -1 when the type is not running or its state is not a staged one. Kind 0 is a real kind,
// which Prune tests for.
int32_t GSLocalStateManager::RunningKind(int32_t type) const {
    const GSStagedState* s = GetStaged(type);
    return s ? s->GetKind() : -1;
}

// True only once the hobo's state reports that it has started; a hobo state that merely runs does
// not count.
bool GSLocalStateManager::HoboAboard() const {
    if (RunningKind(7) != kKindHobo) return false;
    const auto* hobo = dynamic_cast<const GSHoboState*>(GetRunning(7));
    return hobo != nullptr && hobo->IsStarted();
}

bool GSLocalStateManager::BikerRiderActive() const {
    if (RunningKind(6) != kKindBiker) return false;
    const auto* bikers = dynamic_cast<const BikerOwner*>(GetRunning(6));
    return bikers != nullptr && bikers->AnyRiderActive();
}

// Drops requests that what is running rules out, before the head is chosen. During a mission only
// special chases and encounters stay; otherwise the test is whether the type, or for type 7 the
// same kind, already runs.
void GSLocalStateManager::Prune() {
    const bool mission = IsRunning(8);
    const int32_t missionKind = RunningKind(8);
    bool typeSevenKept = false;
    // The index advances only when the message is kept, because RemoveAt moves the next one into
    // the same position.
    for (int32_t p = 0; p < m_Count;) {
        const GSLocalMessage& m = m_Slots[m_Order[p]];
        bool drop = false;
        if (!mission) {
            if (!IsRunning(m.type)) {
                // No chase or local encounter may wait behind type 4 or a trading post and then
                // start when it ends.
                drop = (m.type == 6 || m.type == 7) && (IsRunning(4) || IsRunning(17));
            } else if (m.type == 2 || m.type == 3 || m.type == 6) {
                // A second driving, train or chase request is dropped while one runs, even if its
                // mode differs.
                drop = true;
            } else if (m.type == 7) {
                if (RunningKind(7) == m.mode) {
                    drop = true;
                } else {
                    DebugPrint(" New  Local \n");
                }
            }
        } else if (m.type == 6) {
            // A chase survives during a mission only when the mission is of kind 0 and the
            // message's mover count is 2.
            drop = !(missionKind == 0 && m.PayloadWord(0) == 2);
        } else if (m.type == 7) {
            if (IsRunning(7) && RunningKind(7) == m.mode) {
                drop = true;
            } else if (missionKind == 10 && m.mode == kKindUfo) {
                DebugPrint("Started UFO for banana men mission\n");
            } else {
                drop = true;
            }
        }
        // Only the first type 7 message that passed the tests stays. The queue is sorted by mode
        // priority, so with parking (50) and a UFO (0) both queued, the UFO goes.
        if (!drop && m.type == 7) {
            drop = typeSevenKept;
            typeSevenKept = true;
        }
        if (drop) {
            RemoveAt(p);
        } else {
            ++p;
        }
    }
}

// Pops asked for by a spawn are done at the start of the next update, even if the queue is empty
// by then. After that only the head is looked at, so a head whose way is not clear holds back
// everything behind it.
void GSLocalStateManager::Update() {
    GSTopState* top = Top();
    if (m_PopFadePending) {
        if (top) top->PopFade(true, false);
        m_PopFadePending = 0;
    }
    if (m_PopLoadScreenPending) {
        if (top) top->PopLoadScreen();
        m_PopLoadScreenPending = 0;
    }
    if (m_Count == 0) return;
    Prune();
    const int32_t position = HeadPosition();
    if (position < 0) return;
    GSLocalMessage& head = m_Slots[m_Order[position]];
    const bool clear = ClearWay(head);
    // Pushed once per message, while the way is still being cleared. It must come before Spawn,
    // because StartState asks for the pop only if the message is marked as faded.
    if (head.fade && !head.faded) {
        if (top) top->PushFade(true, false);
        head.faded = 1;
    }
    if (clear) Spawn(head);
}

int32_t GSLocalStateManager::HeadPosition() const {
    for (int32_t p = 0; p < SLOTS; ++p) {
        if (m_Order[p] >= 0) return p;
    }
    return -1;
}

// Asks a running state to leave once per head and returns true for as long as it still runs, so
// the caller knows to wait. StartState resets the request marks.
bool GSLocalStateManager::Leave(int32_t type) {
    if (!IsRunning(type)) return false;
    TypeRecord& r = m_Records[type];
    if (!r.leaveRequested) {
        r.state->LeaveState();
        r.leaveRequested = 1;
    }
    return true;
}

// Works in stages: type 4 has to go first, then the trading post, and only then are the character
// loadings asked to leave. Those are not waited for, so the result is true in the same step.
bool GSLocalStateManager::CommonTail() {
    if (IsRunning(4)) {
        Leave(4);
        return false;
    }
    if (!IsRunning(17)) {
        Leave(9);
        Leave(13);
        return true;
    }
    Leave(17);
    return false;
}

// Called again every step until it returns true. The requests in a case do not stop at the first
// state still running, so the states wind down side by side.
bool GSLocalStateManager::ClearWay(GSLocalMessage& head) {
    bool clear = true;
    auto leave = [&](int32_t type) {
        if (Leave(type)) clear = false;
    };
    // Unlike leave, repeats LeaveState every step until the state has gone, and sets no request
    // mark.
    auto ask = [&](int32_t type) {
        if (IsRunning(type)) {
            m_Records[type].state->LeaveState();
            clear = false;
        }
    };
    // Before the train or a town: the speed cameras go, the HUD's speedometer goes, its
    // map is cleared and the land's map archive let go.
    auto camerasGone = [&]() {
        if (!GSSpeedCameraBonusManager::Get().Unload()) clear = false;
    };
    auto hudAtRest = [&]() {
        camerasGone();
        // Without a built HUD only the speed cameras have to be gone.
        if (!GSHud::IsBuilt()) return;
        if (!g_Hud.LoadSpeedo(false, true)) clear = false;
        if (!ClearMapAndLoadPendingLand(&g_Hud)) clear = false;
    };
    switch (head.type) {
    case 5:
        // The sat-nav can open over a sub-trader without anything having to leave.
        if (RunningKind(7) == kKindSubTrader) return true;
        leave(9);
        leave(13);
        leave(17);
        return clear;
    case 6:
        if (head.mode == kKindPolice && IsRunning(7) && RunningKind(7) == kKindUfo) {
            // A police chase ends a running UFO event by setting its result instead of calling
            // LeaveState. The mark keeps Leave from asking it as well, and the chase waits until
            // the UFO is gone.
            GetStaged(7)->SetResult(1, 1);
            m_Records[7].leaveRequested = 1;
            return false;
        }
        // Only a hobo who has boarded must get off first; one still waiting by the road
        // stays where he is while the chase runs.
        if ((head.mode == kKindPolice || head.mode == kKindBiker) && HoboAboard()) {
            ask(7);
            return false;
        }
        return true;
    case 7:
        if (head.mode == 2) {
            if (RunningKind(7) == kKindPowerUp) ask(7);
            if (RunningKind(6) == kKindBiker) ask(6);
            ask(2);
            leave(6);
            return clear;
        }
        // The UFO waits for a police chase to end but does not ask it to leave. In the other
        // direction the chase does end the UFO.
        if (head.mode == kKindUfo) return RunningKind(6) != kKindPolice;
        leave(7);
        return clear;
    case 8:
        leave(6);
        // CommonTail stands first so that it runs even while the chase is still leaving; the other
        // way round, the && would skip it.
        return CommonTail() && clear;
    case 10:
        leave(10);
        if (head.mode == 4) leave(13);
        ask(2);
        leave(3);
        leave(7);
        leave(6);
        hudAtRest();
        if (head.mode == 4 && !Land::IsReady()) clear = false;
        return clear;
    case 11: return CommonTail();
    case 12:
        leave(8);
        leave(10);
        leave(17);
        leave(13);
        if (RunningKind(7) == kKindSubTrader) leave(7);
        leave(9);
        leave(4);
        return clear && !IsRunning(17);
    case 15:
        camerasGone();
        leave(3);
        leave(2);
        leave(6);
        // A running sub-trader is left alone by the arrival summary.
        if (RunningKind(7) != kKindSubTrader) leave(7);
        return clear;
    case 17:
        leave(17);
        leave(13);
        ask(2);
        leave(3);
        leave(7);
        leave(6);
        hudAtRest();
        if (!Land::IsReady()) clear = false;
        // The town needs the second sky's memory: the bank goes whole before the post
        // starts, so that the post's bank release finds it gone.
        if (!SkyBanks::DropArcBank2()) clear = false;
        return clear;
    default: return true;
    }
}

// Faulty messages are only logged here; Enqueue then refuses a mode of 0. Its result is not passed
// on, so a duplicate or a full queue goes unnoticed by the caller.
void GSLocalStateManager::Post(const GSLocalMessage& message) {
    if (message.type == 0) DebugPrint(" Message type not set \n");
    if (message.mode == 0) DebugPrint(" Message mode not set \n");
    Enqueue(message);
}

void GSLocalStateManager::Spawn(GSLocalMessage& head) {
    // Type 12 only passes a request on, so the load screen stays up until the message it queues is
    // served.
    if (m_LoadScreenPushed && head.type != 12) {
        m_LoadScreenPushed = 0;
        m_PopLoadScreenPending = 1;
    }
    const int32_t position = head.position;
    switch (head.type) {
    case 4:
    case 10:
    case 14:
    case 16:
        // These types start nothing from the queue. The message is removed so that it does not
        // stay at the head, though a type 10 has by then had its effects in Enqueue and ClearWay.
        DebugPrint(" UNKWOWN MESSAGE\n");
        RemoveAt(position);
        return;
    case 11: {
        DebugPrint("RESET BLOCK PAUSE\n");
        // The counters are zeroed rather than lowered, so blocks still held by states of the old
        // game do not carry over into the restart.
        g_BlockPause = 0;
        DebugPrint("RESET BLOCK FORCEFEEDBACK\n");
        g_BlockForceFeedback = 0;
        g_ForceFeedbackDelay = 0;
        DebugPrint("RESET BLOCK CAMERACHANGE\n");
        g_BlockCameraChange = 0;
        Controllers::StartEffects();
        // Read before RemoveAt, which clears the slot that head refers to.
        const int32_t mission = head.PayloadWord(0);
        RemoveAt(position);
        if (m_Host == nullptr) return;
        m_Host->ReturnToRoad();
        GameLaunchInfo launch;
        if (PlayerProfile* profile = g_PlayerProfile) {
            if (profile->m_GameMode != 2) {
                profile->m_GameMode = 2;
                profile->SetChanged();
            }
            launch.CopyFrom(profile->m_LaunchInfo);
            GameLaunchInfo::SetupMission(&launch, launch.m_Mission.outsideCareer != 0, mission, -1, false, -1, -1);
        }
        m_Host->StartGame(launch);
        return;
    }
    case 12: {
        // Words 0 and 1 become the type and mode of a new message: 17 and 1 queue a trading post
        // of mode 1, while type 1 finishes the game. Only extra and value come along; the rest of
        // the payload stays at its defaults.
        GSLocalMessage forward;
        forward.type = head.PayloadWord(0);
        forward.mode = head.PayloadWord(1);
        forward.extra = head.extra;
        forward.value = head.value;
        const bool finish = forward.type == 1;
        RemoveAt(position);
        if (finish) {
            if (PlayerProfile* profile = g_PlayerProfile; profile && profile->m_GameMode != 0) {
                profile->m_GameMode = 0;
                profile->SetChanged();
            }
            if (m_Host) m_Host->FinishGame();
        } else {
            Post(forward);
        }
        return;
    }
    default: break;
    }
    States::BaseState* state = nullptr;
    if (head.type == 8) {
        state = head.payload.state;
        // Ownership passes to the running state. Were the pointer left in place, RemoveAt would
        // delete that state when StartState removes the message.
        head.payload.state = nullptr;
    } else if (Maker maker = GetMaker(head.type)) {
        state = maker(head);
    }
    if (state == nullptr) {
        // No such state (or none could be made): the message must not hold up the queue,
        // and the type stays not running.
        LogAbsent(head.type, head.mode);
        // The pause block raised for the driving state belongs to it.
        if (head.type == 2) LowerBlock(g_BlockPause);
        RemoveAt(position);
        return;
    }
    // Done only after a state has been made, so a failed request leaves the banks and block
    // counters as they were. Zeroing the delay makes the count before force feedback returns start
    // afresh once the block is lifted.
    if (head.type == 17) {
        ReleaseModeBanks(6);
        ReleaseModeBanks(-1);
        ReleaseModeBanks(7);
        RaiseBlock(g_BlockForceFeedback);
        g_ForceFeedbackDelay = 0;
        Controllers::StopEffects();
        RaiseBlock(g_BlockCameraChange);
        RaiseBlock(g_BlockPause);
    }
    if (head.type == 5 || (head.type == 7 && head.mode == 2)) ReleaseModeBanks(6);
    // Kept because StartState clears head, whose type then reads 0.
    const bool tradingPost = head.type == 17;
    if (tradingPost) g_HudVisible = 0;
    StartState(state, head.type, &head);
    // (The message is gone from its slot now.)
    if (tradingPost) StartTownCharacters();
}

// ClearWay held the post back until any earlier type 13 had ended, so the record is free here.
void GSLocalStateManager::StartTownCharacters() {
    // The player's character for the town, loaded beside the post as type 13 (no queued
    // message is removed).
    Maker maker = GetMaker(13);
    if (maker == nullptr) return;
    GSLocalMessage m;
    m.type = 13;
    m.mode = 1;
    m.payload.params.moverCount = g_PlayerProfile ? g_PlayerProfile->GetCareer().GetCharacterIndex() : 0;
    m.payload.zeros[0] = 1;             // one character
    m.payload.minusOnes[0] = 491520;    // its animation budget
    m.payload.flags[0] = 1;             // one mover of it
    if (States::BaseState* state = maker(m)) StartState(state, 13, nullptr);
}

// The record is filled in before the host spawns the state, so IsRunning is already true during
// the spawn. A null message means that the state did not come from the queue.
void GSLocalStateManager::StartState(States::BaseState* state, int32_t type, GSLocalMessage* message) {
    TypeRecord& r = m_Records[type];
    r.running = 1;
    r.state = state;
    if (m_Host != nullptr) m_Host->HostState()->SpawnSubState(type, state, false, false);
    if (message != nullptr && message->position != -1) {
        // Must be read before RemoveAt clears the message.
        if (message->fade && message->faded) m_PopFadePending = 1;
        RemoveAt(message->position);
    }
    // States that go on running can now be asked to leave again for the next head.
    for (TypeRecord& each : m_Records) each.leaveRequested = 0;
}

// Meant to be polled: true once the type is not running. While it runs, each call repeats the
// request and removes queued messages of the type, so that none restarts it.
bool GSLocalStateManager::EndType(int32_t type) {
    if (!IsRunning(type)) return true;
    m_Records[type].state->LeaveState();
    RemoveType(type);
    return false;
}

// The pointer must match, so the late end of an old state does not clear the record of its
// successor in the same type.
void GSLocalStateManager::Forget(States::BaseState* state, int32_t type) {
    if (type < 0 || type >= TYPES) return;
    TypeRecord& r = m_Records[type];
    if (r.state == state) {
        r.running = -1;
        r.state = nullptr;
    }
}

// Reading clears the flag, so one fade is reported once.
bool GSLocalStateManager::TakeCutSceneFadeDone() {
    const bool done = m_CutSceneFade != 0;
    m_CutSceneFade = 0;
    return done;
}

void GSLocalStateManager::ReleaseModeBanks(int32_t code) {
    if (m_Host == nullptr) return;
    m_Host->ReleaseBank(code);
}

// Runs every step and may post the same encounter again and again. Enqueue refuses one already
// queued, and Prune drops one whose kind is already running.
void GSLocalStateManager::ScanRegions() {
    const bool mission = IsRunning(8);
    auto post = [&](int32_t mode, int32_t kind, int32_t regionId, bool withManager, int32_t budget) {
        GSLocalMessage m;
        m.type = 7;
        m.mode = mode;
        m.extra = regionId;
        m.payload.params.regionId = regionId;
        m.payload.params.regionKind = kind;
        if (withManager) {
            m.payload.params.moverCount = 1;
            m.payload.params.usesManager = 1;
        }
        m.payload.params.graphicsBudget = budget;
        if (m_Host) m_Host->CreateModeBanks(true, false, false, false, false);
        Post(m);
    };
    if (const RegionPair* r = Land::FindActiveRegion(6, -1); r && !mission) post(kKindSubTrader, 6, r->id, false, 0);
    if (RunningKind(7) != kKindHobo) {
        const RegionPair* r = Land::FindActiveRegion(11, -1);
        if (r && !mission) {
            // Gives one hobo per visit: the post sets the latch to 0, and only a scan that finds
            // no such region, or a mission, sets it back to 1. A hobo who leaves while the truck
            // is still in the region is not posted again.
            if (m_RegionLatch == 1) {
                post(kKindHobo, 11, r->id, false, 0);
                m_RegionLatch = 0;
            }
        } else {
            m_RegionLatch = 1;
        }
    }
    if (const RegionPair* r = Land::FindActiveRegion(3, -1)) {
        // Outside a mission of kind 10 the UFO needs a cargo space of at least 3; a space of 2
        // posts nothing. Without a profile the space counts as 0.
        const int32_t space = g_PlayerProfile ? g_PlayerProfile->GetCareer().GetCargoSpace(nullptr) : 0;
        // Never while a biker's rider is about: both would take the cargo at once.
        if (((!mission && space > 2) || RunningKind(8) == 10) && !BikerRiderActive()) {
            post(kKindUfo, 3, r->id, true, 524288);
        }
    }
    if (RunningKind(7) != kKindPowerUp) {
        if (const RegionPair* r = Land::FindActiveRegion(7, -1); r && !mission) post(kKindPowerUp, 7, r->id, false, 0);
    }
    if (const RegionPair* r = Land::FindActiveRegion(12, -1); r && !mission) post(16, 12, r->id, true, 0);
}

void GSLocalStateManager::CheckTriggers() {
    // The hooks run even when there is no player vehicle; the trigger searches below need one.
    for (int32_t type = 0; type < TYPES; ++type) {
        if (GSStagedState* staged = GetStaged(type)) staged->StepHook();
    }
    if (g_PlayerMover == nullptr) return;
    Events::ResetSearch();
    // With several matching events in a step the last one decides: a positive side turns the zone
    // on, any other turns it off. Without an event the zone keeps its value.
    const TriggerEvent zone = TriggerEvent::InitFilter(g_PlayerMover, 167, -1, 0);
    while (TriggerEvent* e = Events::FindNextTrigger(zone)) g_TransitionZone = e->m_Side > 0;
    // Block swaps follow the triggers only while no chase or mission runs.
    const bool chase = RunningKind(6) == kKindPolice;
    // Only a police chase counts here; a biker chase leaves the swaps working.
    if (!chase && !IsRunning(8)) {
        Events::ResetSearch();
        const TriggerEvent swap = TriggerEvent::InitFilter(g_PlayerMover, 152, -1, 0);
        while (TriggerEvent* e = Events::FindNextTrigger(swap)) {
            // Trigger numbers start one above the swap numbers: trigger 1 selects swap 0.
            if (e->m_Side > 0) GSBlockSwapManager::SetGroupSwap(0, e->m_TriggerIndex - 1);
        }
    } else {
        // Set again every step, so a swap chosen earlier does not stay on through the chase or
        // mission.
        GSBlockSwapManager::SetGroupSwap(0, -1);
    }
}
