/*
 * Measures a wait on the interface clock, spawns the attract clip as a child when it is over, and
 * starts the wait afresh when that child ends.
 */
#include "frontend/GSAttractLauncherState.h"

#include "frontend/GSAttractState.h"
#include "shell/GameClock.h"

namespace {
constexpr const char* kTitleState = "GSPressStartState";
} // namespace

GSAttractLauncherState::GSAttractLauncherState() : m_StartTime(g_InterfaceTime) {
    SetName("GSAttractLauncherState");
    // Its update runs beside its parent's input.
    SetControlInhibitor(false);
}

int32_t GSAttractLauncherState::Update() {
    // The start time stays old while a clip runs, so without this test every step would spawn
    // another.
    if (HasActiveChild()) {
        return -1;
    }
    if (g_InterfaceTime - m_WaitTime >= m_StartTime) {
        SpawnState(new GSAttractState(), false, false);
        m_AttractRunning = 1;
        Broadcast(kTitleState, "FADEDOWNMUSIC", 0);
    }
    return -1;
}

void GSAttractLauncherState::OnChildEnded(States::BaseState* /*state*/, bool isSubState) {
    if (isSubState) {
        return;
    }
    m_AttractRunning = 0;
    m_StartTime = g_InterfaceTime;
    Broadcast(kTitleState, "RESETMAIN", 0);
}
