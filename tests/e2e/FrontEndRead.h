#pragma once
// The front end in the running game, for the loop tests that drive it: the top state
// once the world is ready, and the main menu under the front end's host.

#include "frontend/GSFrontEndState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GlobalTopState.h"
#include "trading/world/GameWorld.h"

// The top state once it runs and the trading world has been read; null before.
inline GSTopState* ReadyTop() {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr || top->GetPhase() != States::BaseState::PhaseRunning) return nullptr;
    return g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED ? top : nullptr;
}

// The main menu under the running front end's host; null when it shows none.
inline GSMainMenuState* FrontEndMenu() {
    GSFrontEndState* front = GSFrontEndState::s_Active;
    return front ? dynamic_cast<GSMainMenuState*>(front->GetChild()) : nullptr;
}
