/*
 * Keeps the installed hooks in file-local globals, where each setter replaces the earlier value
 * and each call tests its pointer first, so a missing hook simply has no effect.
 */
#include "states/StateServices.h"

namespace States {

namespace {
const float kDefaultStepTime = 1.0f / 60.0f;
const float* g_StepTimeSource = nullptr;
ClearInputFunction g_ClearInput = nullptr;
StateDrawBracket g_BeginStateDraw = nullptr;
StateDrawBracket g_EndStateDraw = nullptr;
bool g_TimersPaused = false;
} // namespace

void SetTimersPaused(bool paused) { g_TimersPaused = paused; }

bool TimersPaused() { return g_TimersPaused; }

void SetStepTimeSource(const float* stepTime) { g_StepTimeSource = stepTime; }

// The pointer is read on each call, so the float behind it must stay alive while it is installed.
float GetStepTime() { return g_StepTimeSource ? *g_StepTimeSource : kDefaultStepTime; }

void SetClearInputHook(ClearInputFunction clear) { g_ClearInput = clear; }

void ClearAllControllerInput() {
    if (g_ClearInput) {
        g_ClearInput();
    }
}

void SetStateDrawBrackets(StateDrawBracket begin, StateDrawBracket end) {
    g_BeginStateDraw = begin;
    g_EndStateDraw = end;
}

void BeginStateDraw() {
    if (g_BeginStateDraw) {
        g_BeginStateDraw();
    }
}

void EndStateDraw() {
    if (g_EndStateDraw) {
        g_EndStateDraw();
    }
}

} // namespace States
