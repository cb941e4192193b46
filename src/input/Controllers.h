#pragma once
// The two player controllers and the functions over them: start-up and shut-down of
// input, the once-per-step read, the combined queries and the input idle clock.

#include "input/Controller.h"

#include "platform/win32/Win32Types.h"

// Player 1 and player 2; an entry is null when its controller does not exist.
constexpr int CONTROLLER_TABLE_SIZE = 2;
extern Controller* g_Controllers[CONTROLLER_TABLE_SIZE];

// Starts the input adapter for the game window and, when it starts, creates both
// players' PC controllers. The idle clock is reset either way, and the state engine's
// clear-input hook is pointed at Controllers::ClearAll. True when the adapter started.
bool InitInput(HWND window, HINSTANCE instance);
// Deletes both controllers (their force feedback stopped first), then releases the
// adapter's devices.
void ExitInput();

namespace Controllers {
// Once per fixed step: adds the step time to the idle clock, then updates player 1's
// and player 2's controller.
void ReadAll();
Controller* GetPlayerOne();
// Player 1 pressed the accept button (28) this step.
bool PlayerOneAccepts();
// Either controller reports the button pressed / released this step.
bool AnyPressed(int button);
bool AnyReleased(int button);
// The larger value of the two controllers, never below 0.
float MaxValue(int button);
void ClearAll();
// Set or clear the effects-running flag and start or stop every controller's effects.
void StartEffects();
void StopEffects();
bool EffectsRunning();
// Seconds since the last non-zero input on any binding of either controller.
float GetIdleTime();
void ResetIdleTime();
int GetCount();
} // namespace Controllers
