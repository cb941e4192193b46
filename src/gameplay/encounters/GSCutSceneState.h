#pragma once
// The host of one cut-scene inside a gameplay state: the hosted state (a DoCutSceneState)
// starts as this state's child when this state starts; the hooks that the cut-scene
// engine calls as a scene begins and ends cover the screen with a fade or a load screen
// and uncover it again. The host ends (Play won) once it has no child left.

#include "gameplay/ingame/GSStagedState.h"

#include <cstdint>

class GSCutSceneState : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSCutSceneState";
    static constexpr int32_t kBarDepth = 65325;

    // Takes the hosted state; loadScreenHooks chooses the load-screen hooks over the
    // fade hooks. Owners may replace the end hook afterwards.
    GSCutSceneState(States::BaseState* hosted, bool loadScreenHooks);

    int32_t UpdatePlay() override;

    // The four hooks (free of state; others call them directly too).
    static void BeginFadeHook();
    static void EndFadeHook();
    static void BeginLoadScreenHook();
    static void EndLoadScreenHook();
};
