#pragma once
// What the state engine needs from the rest of the program, behind small hooks that
// the owners install at start-up: the step time, clearing every controller's input,
// and the renderer's brackets around the drawing of one state.

namespace States {

// Length of the current fixed step in seconds; the state timers advance by it. The
// value is read through a pointer to the program's clock global (`g_StepTime`), which
// the shell installs; without one the timers use the fixed step of 1/60 s.
void SetStepTimeSource(const float* stepTime);
float GetStepTime();

// The flag that holds the pausable state timers still (the front end's root keeps it
// equal to the game's pause). A state opts in with `SetTimerPausable`; the others keep
// counting, so that menus shown over a paused game still animate.
void SetTimersPaused(bool paused);
bool TimersPaused();

// Clears the pending input of every controller in the controller table (the first
// four entries, skipping empty ones); installed by the input layer.
using ClearInputFunction = void (*)();
void SetClearInputHook(ClearInputFunction clear);
void ClearAllControllerInput();

// The renderer's brackets around the drawing of one state (GrBeginStateDraw and
// GrEndStateDraw); both may be null.
using StateDrawBracket = void (*)();
void SetStateDrawBrackets(StateDrawBracket begin, StateDrawBracket end);
void BeginStateDraw();
void EndStateDraw();

} // namespace States
