/*
 * Drives a gameplay state through its stages. Setup builds the stage machine from two tables;
 * after that each Update runs the work of the current stage and, once that work is done, spawns
 * the event that leads to the next. The work and the hooks are virtual, so derived states supply
 * the content while the order stays here. Results come from UpdatePlay or from SetResult, and both
 * go through EndPlay. The archive loader at the end stands apart from the machine.
 */
#include "gameplay/ingame/GSStagedState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "trading/world/PlayerProfile.h"

namespace {

struct StageRow {
    uint8_t index;
    const char* name;
};
constexpr StageRow kStagedStageNames[] = {{0, "Setup"}, {1, "Intro"}, {2, "Play"},     {3, "Won"},
                                    {4, "Lost"},  {5, "Outro"}, {6, "Finished"}, {7, "Leave Req"}};

// One allowed move: {2, 4, 4, 1} takes Play to Lost on event 4. Setup and Intro have no row to Won
// or Lost, which is why SetResult holds back an early result.
struct TransitionRow {
    uint8_t from, to;
    uint16_t event;
    uint8_t priority;
};
// The leave request (priority 0) beats every other event of a tick (priority 1).
constexpr TransitionRow kStagedTransitions[] = {
    {0, 1, 0, 1}, {0, 7, 7, 0}, {1, 2, 1, 1}, {1, 7, 7, 0}, {2, 3, 3, 1}, {2, 4, 4, 1}, {2, 7, 7, 0},
    {3, 5, 5, 1}, {3, 7, 7, 0}, {4, 5, 5, 1}, {4, 7, 7, 0}, {5, 6, 6, 1}, {5, 7, 7, 0},
};

} // namespace

GSStagedState::GSStagedState(uint32_t argument) : m_Argument(argument) {}

void GSStagedState::Setup() {
    CreateMachine(STAGE_COUNT);
    for (const StageRow& row : kStagedStageNames) AddStage(row.index, row.name, &m_Stages[row.index]);
    for (const TransitionRow& t : kStagedTransitions) AddTransition(t.from, t.to, t.event, t.priority);
    SetLeaveRequestEvent(TO_LEAVE);
    SetExitStage(FINISHED);
    SetExitStage(LEAVE_REQ);
    SetInitialStage(SETUP);
    // A leave request that comes while the state is still starting waits for its start.
    startFlags &= ~LeaveWhileStarting;
}

int32_t GSStagedState::Update() { return RunStage(); }

int32_t GSStagedState::RunStage() {
    switch (GetCurrentStage()) {
    case SETUP:
        // An answer of -1 means the stage still has work and is run again next time; any other
        // value finishes it. The other stage operations follow the same rule.
        if (UpdateSetup() != -1) {
            OnSetupDone();
            SpawnEvent(TO_INTRO);
        }
        break;
    case INTRO:
        if (UpdateIntro() != -1) {
            OnIntroDone();
            SpawnEvent(TO_PLAY);
        }
        break;
    case PLAY: {
        // A result that came during Setup or Intro is used here in place of UpdatePlay, which does
        // not run on that tick.
        if (m_PendingResult != -1) {
            EndPlay(m_PendingResult, m_ResultArgument);
            break;
        }
        const int32_t result = UpdatePlay();
        if (result != GOING_ON) EndPlay(result, m_ResultArgument);
        break;
    }
    case WON:
        if (UpdateWon() != -1) {
            OnResultDone();
            SpawnEvent(TO_OUTRO);
            // Set when the Won stage's work is done, not when the result arrives, so HasWon is
            // still false while UpdateWon answers -1.
            m_Won = true;
        }
        break;
    case LOST:
        if (UpdateLost() != -1) {
            OnResultDone();
            SpawnEvent(TO_OUTRO);
        }
        break;
    case OUTRO:
        if (UpdateOutro() != -1) SpawnEvent(TO_FINISHED);
        break;
    default: break;
    }
    return -1;
}

int32_t GSStagedState::EndPlay(int32_t result, uint32_t argument) {
    m_ResultArgument = argument;
    if (result == WON_RESULT || result == WON_RESULT_ALT) {
        OnWon();
        SpawnEvent(TO_WON);
    } else if (result == LOST_RESULT) {
        OnLost();
        SpawnEvent(TO_LOST);
    }
    return result;
}

int32_t GSStagedState::SetResult(int32_t result, uint32_t argument) {
    const uint8_t stage = GetCurrentStage();
    if (stage == SETUP || stage == INTRO) {
        m_PendingResult = result;
        m_ResultArgument = argument;
        return result;
    }
    if (stage == PLAY) {
        // The base EndPlay stores the 0 before it calls OnWon or OnLost, so those hooks see a
        // result argument of 0 here; the caller's argument is stored afterwards. A held-back
        // result reaches them with its own argument.
        const int32_t answer = EndPlay(result, 0);
        m_ResultArgument = argument;
        return answer;
    }
    return stage;
}

bool LoadStolenCrateArchive(T_ARCBANK* bank, Archive** slot) {
    PlayerProfile* profile = g_PlayerProfile;
    if (profile == nullptr || profile->GetCareer().m_TrailerHold.m_Container == nullptr || bank == nullptr ||
        slot == nullptr || *slot != nullptr) {
        DebugPrint("ERROR: Unable to load stolen archives\n");
        // A slot that is already filled also ends here, so an archive in use is not overwritten.
        return false;
    }
    const int32_t slots = T_ARCBANK::SlotsForArchive("CRATE.ARC", bank, false);
    *slot = bank->StreamArchive("CRATE.ARC", slots, -1, 0);
    return *slot != nullptr;
}
