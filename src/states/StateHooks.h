#pragma once
// The state hook table: global function pointers and a few shared values through which
// the front end and gameplay screens reach the PC save system without naming it. The
// application installs the load/save launcher, the save-name check and the free-space
// check at start-up; every other hook stays empty. A call through an empty hook gives
// its neutral result.

#include <cstdint>

namespace States {
class BaseState;
}

// The save modes the load/save launcher knows; any other value opens the save list in
// that mode.
enum GAMESAVEMODE : int32_t {
    GAMESAVEMODE_LOAD = 0,
    GAMESAVEMODE_CHECK = 4,
    GAMESAVEMODE_AUTOSAVE = 10,
};

// A callback handed through the launcher and start hooks; the start hook's fallback
// calls it with the given state (start-up passes the function that spawns the top state
// under the root).
using StateHookCallback = void (*)(States::BaseState* state);

using LoadSaveLauncherHook = void (*)(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback callback);
using VerifyNameHook = bool (*)(const char* name, const char16_t* wideName);
using VerifySpaceHook = bool (*)();
using StartHook = void (*)(States::BaseState* state, int32_t mode, StateHookCallback callback);
using FrontEndHook = bool (*)();
using InitialScreenHook = void (*)(States::BaseState* state, int32_t value);
using InitialScreenHook2 = void (*)(States::BaseState* state, int32_t value, int32_t value2);

// Setters: each stores the pointer; null removes the hook.
void SetLoadSaveLauncherHook(LoadSaveLauncherHook hook);
void SetVerifyNameHook(VerifyNameHook hook);
void SetVerifySpaceHook(VerifySpaceHook hook);
void SetStartHook(StartHook hook);
void SetFrontEndHook(FrontEndHook hook);
void SetInitialScreenHook(InitialScreenHook hook);
void SetInitialScreenHook2(InitialScreenHook2 hook);

// True after calling the launcher; false without one, and false without calling it for
// an auto-save (mode 10) while an auto-save is busy.
bool CallLoadSaveLauncher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback callback);
// The installed save-name check (null when none); nothing in the engine calls it.
VerifyNameHook GetVerifyNameHook();
// The free-space check's answer; true without a hook.
bool CallVerifySpace();
// With a hook: calls it and returns true. Without: calls the callback with the state
// (when there is a callback) and returns false.
bool CallStartHook(States::BaseState* state, int32_t mode, StateHookCallback callback);
// The hook's answer while the first front-end flag is set; false otherwise.
bool CallFrontEndHook();
// True after calling the hook; false without one.
bool CallInitialScreenHook(States::BaseState* state, int32_t value);
bool CallInitialScreenHook2(States::BaseState* state, int32_t value, int32_t value2);

// The two front-end flags: the first gates CallFrontEndHook, the second is stored only.
void SetFrontEndFlags(bool first, bool second);
bool GetFrontEndFlag(int which);

// The program-wide auto-save switch (on at start).
bool GetAutoSaveFlag();
void SetAutoSaveFlag(bool on);

// The running auto-save state registers its busy byte here (null removes it).
void SetAutoSaveBusyFlag(const uint8_t* busy);
bool IsAutoSaveBusy();

// The root of the state tree, for code outside the states that posts to a state by
// name (Broadcast is called on the root). The root registers itself; null removes it.
void SetRootState(States::BaseState* root);
States::BaseState* GetRootState();
// Broadcast from the root; false without a root or when no state of that name took it.
bool BroadcastFromRoot(const char* targetName, const char* text, int32_t value);

// Outcome of the last auto-save: 1 saved, 2 the player refused to overwrite, 3 no space,
// 4 failed (nothing new on disk), 0 none. Take returns it and clears it; callers treat
// 4 like 2 and 3.
enum AutoSaveResult : int32_t {
    AUTOSAVE_NONE = 0,
    AUTOSAVE_SAVED = 1,
    AUTOSAVE_REFUSED = 2,
    AUTOSAVE_NO_SPACE = 3,
    AUTOSAVE_FAILED = 4,
};
void SetAutoSaveResult(int32_t result);
int32_t TakeAutoSaveResult();

// Set when a save has been loaded (the profile menu reads it and clears it).
void SetSaveLoadedFlag(bool on);
bool GetSaveLoadedFlag();

// The number of saves in the save folder, as last counted (the save list sizes itself
// by it; the profile menu offers loading while it is above 0).
void SetSaveCount(int32_t count);
int32_t GetSaveCount();

// The shared save values as the program starts with them: auto-saving on, no auto-save
// result, no save loaded, no saves counted. Start-up calls it, so that a game started
// again in the same process does not inherit the last run's.
void ResetSaveValues();
