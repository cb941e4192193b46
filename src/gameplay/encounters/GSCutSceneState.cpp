#include "gameplay/encounters/GSCutSceneState.h"

#include "camera/cutscene/CutSceneRequest.h"
#include "frontend/GlobalTopState.h"

GSCutSceneState::GSCutSceneState(States::BaseState* hosted, bool loadScreenHooks) : GSStagedState(0) {
    SetName(kStateName);
    SetCascadeChild(hosted, false);
    g_CutSceneBarDepth = kBarDepth;
    // Its own update runs while the child runs.
    SetControlInhibitor(false);
    if (loadScreenHooks) {
        g_CutSceneBeginHook = &BeginLoadScreenHook;
        g_CutSceneEndHook = &EndLoadScreenHook;
    } else {
        g_CutSceneBeginHook = &BeginFadeHook;
        g_CutSceneEndHook = &EndFadeHook;
    }
}

int32_t GSCutSceneState::UpdatePlay() {
    // The hosted state hands over to the reader and the player in turn: one of them is
    // the child, waiting or cascaded, until the scene has ended.
    if (HasActiveChild() || GetQueuedChild() != nullptr || GetCascadeChild() != nullptr) return GOING_ON;
    return WON_RESULT;
}

void GSCutSceneState::BeginFadeHook() {
    if (GSTopState* top = GSTopState::Instance()) top->PushFade(true, false);
}

void GSCutSceneState::EndFadeHook() {
    if (GSTopState* top = GSTopState::Instance()) top->PopFade(false, false);
}

void GSCutSceneState::BeginLoadScreenHook() {
    if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(true);
}

void GSCutSceneState::EndLoadScreenHook() {
    if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
}
