/*
 * Runs the boot as a step counter: an early return of -1 keeps Update on its step, and breaking
 * out of the switch moves it on by one. The logos run as a sub-state, the trading world is then
 * polled until its load ends, and the last step spawns the title screen through the top state.
 * Vehicle reflections are a global that Setup turns off; the clean-up turns it on again, or the
 * destructor when no clean-up ran.
 */
#include "frontend/GSInitState.h"

#include "actors/VehicleReflections.h"
#include "core/DebugPrint.h"
#include "frontend/GSInitVideoState.h"
#include "frontend/GlobalTopState.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "trading/world/GameWorld.h"

GSInitState::GSInitState() { SetName("GSInitState"); }

GSInitState::~GSInitState() {
    if (m_ReflectionsOff) {
        g_VehicleReflections = 1;
    }
}

void GSInitState::Setup() {
    m_Step = 0;
    m_Failed = false;
    m_Wait.Reset();
    SetControlInhibitor(true);
    flags &= ~SubStatesFollowInhibitors;
    g_VehicleReflections = 0;
    m_ReflectionsOff = true;
}

void GSInitState::Cleanup() {
    g_VehicleReflections = 1;
    m_ReflectionsOff = false;
}

int32_t GSInitState::Update() {
    if (m_Failed) {
        return -1; // the program is ending with its message
    }
    switch (m_Step) {
    case 0:
        SpawnSubState(VIDEO_SUBSTATE, new GSInitVideoState, false, false);
        break;
    case 1:
        // The pointer is looked up again on each call; once the logos have ended it is null and
        // the step moves on.
        if (auto* videos = static_cast<GSInitVideoState*>(GetSubState(VIDEO_SUBSTATE))) {
            videos->SetSkipAllowed(true);
            return -1;
        }
        break;
    case 2: {
        WaitStatus world = WaitStatus::Failed;
        if (g_GameWorld != nullptr) {
            // A true answer from Load only means that the read is over, so the load result decides
            // between Done and Failed. Without a world object the status stays Failed.
            world = !g_GameWorld->Load(false) ? WaitStatus::Busy
                    : g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED ? WaitStatus::Done
                                                                               : WaitStatus::Failed;
        }
        const WaitStatus status = m_Wait.Poll(GameWorld::ARCHIVE_NAME, world);
        if (status == WaitStatus::Busy) {
            return -1;
        }
        if (status == WaitStatus::Failed) {
            // No career can start without the trading world: the game ends with the
            // missing-file message.
            m_Failed = true;
            DebugPrint("ERROR: GSInitState: the required file %s is missing or damaged; the game ends\n",
                       GameWorld::ARCHIVE_NAME);
            SetFatalMessage(FATAL_GAME_FILE, GameWorld::ARCHIVE_NAME);
            g_QuitFlag = 1;
            return -1;
        }
        DebugPrint("GSInitState: trading world read from %s with %d report(s)\n", GameWorld::FILE_NAME,
                   g_GameWorld->GetLoadReportCount());
        break;
    }
    case 3:
    case 4: break;
    default:
        if (GSTopState* top = GSTopState::Instance()) {
            top->SpawnPressStart();
        } else {
            DebugPrint("GSInitState: no top state to show the title screen\n");
        }
        return 0;
    }
    ++m_Step;
    return -1;
}
