#pragma once
// The front end's entry points that the application's frame calls: start-up, the
// per-step interface update, the two render passes, the end of the frame and exit.

#include <cstdint>

// Set by PreInit: the front end runs.
extern uint8_t g_FrontEndEnabled;

namespace TopStates {
// Start-up, in this order, after the frame limiter is set up.
void PreInit();
void Init();
// One fixed step of the interface and of the whole state tree; advances the interface clock.
void Update();
// The pre-draw pass of the state tree, between saving and restoring the random seeds.
void DrawWithSavedSeeds();
// The draw pass of the state tree and the global fade.
void Draw();
void EndFrame();
// Leaves every state under the root.
void Exit();
} // namespace TopStates
