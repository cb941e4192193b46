/*
 * Connects the states to functions registered from outside and holds a few values shared between
 * them: the root state, front-end flags and auto-save status. Setters store plain pointers in
 * globals, and the Call functions test for null before using them. What a missing hook means
 * differs by call: most report false, the space check passes, and the start hook's callback is run
 * directly. Nothing here locks, so callers on several threads need their own ordering.
 */
#include "states/StateHooks.h"

#include "states/BaseState.h"

namespace {
LoadSaveLauncherHook g_LoadSaveLauncherHook = nullptr;
VerifyNameHook g_VerifyNameHook = nullptr;
VerifySpaceHook g_VerifySpaceHook = nullptr;
StartHook g_StartHook = nullptr;
FrontEndHook g_FrontEndHook = nullptr;
InitialScreenHook g_InitialScreenHook = nullptr;
InitialScreenHook2 g_InitialScreenHook2 = nullptr;
bool g_FrontEndFlags[2] = {false, false};
bool g_AutoSaveFlag = true;
bool g_SaveLoaded = false;
int32_t g_SaveCount = 0;
// Points at a byte owned elsewhere that is read anew on each query, so it must outlive its
// registration; null counts as not busy.
const uint8_t* g_AutoSaveBusy = nullptr;
int32_t g_AutoSaveResult = 0;
States::BaseState* g_RootState = nullptr;
} // namespace

void SetRootState(States::BaseState* root) { g_RootState = root; }
States::BaseState* GetRootState() { return g_RootState; }
bool BroadcastFromRoot(const char* targetName, const char* text, int32_t value) {
    return g_RootState ? g_RootState->Broadcast(targetName, text, value) : false;
}

void SetLoadSaveLauncherHook(LoadSaveLauncherHook hook) { g_LoadSaveLauncherHook = hook; }
void SetVerifyNameHook(VerifyNameHook hook) { g_VerifyNameHook = hook; }
void SetVerifySpaceHook(VerifySpaceHook hook) { g_VerifySpaceHook = hook; }
void SetStartHook(StartHook hook) { g_StartHook = hook; }
void SetFrontEndHook(FrontEndHook hook) { g_FrontEndHook = hook; }
void SetInitialScreenHook(InitialScreenHook hook) { g_InitialScreenHook = hook; }
void SetInitialScreenHook2(InitialScreenHook2 hook) { g_InitialScreenHook2 = hook; }

// True means the hook was called, not that saving or loading succeeded. On false the callback has
// not been run, so the caller must carry on by itself.
bool CallLoadSaveLauncher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback callback) {
    if (!g_LoadSaveLauncherHook) {
        return false;
    }
    if (mode == GAMESAVEMODE_AUTOSAVE && IsAutoSaveBusy()) {
        return false; // one auto-save at a time: nothing is started
    }
    g_LoadSaveLauncherHook(state, mode, callback);
    return true;
}

// Hands out the pointer itself, which is null until a hook is set, so callers have to test it.
VerifyNameHook GetVerifyNameHook() { return g_VerifyNameHook; }

bool CallVerifySpace() { return g_VerifySpaceHook ? g_VerifySpaceHook() : true; }

// Without a hook the callback runs before this returns false, so a caller must not run it again on
// that result.
bool CallStartHook(States::BaseState* state, int32_t mode, StateHookCallback callback) {
    if (g_StartHook) {
        g_StartHook(state, mode, callback);
        return true;
    }
    if (callback) {
        callback(state);
    }
    return false;
}

// False can mean that the first flag is off, that no hook is set, or that the hook itself returned
// false.
bool CallFrontEndHook() {
    if (!g_FrontEndFlags[0] || !g_FrontEndHook) {
        return false;
    }
    return g_FrontEndHook();
}

bool CallInitialScreenHook(States::BaseState* state, int32_t value) {
    if (!g_InitialScreenHook) {
        return false;
    }
    g_InitialScreenHook(state, value);
    return true;
}

bool CallInitialScreenHook2(States::BaseState* state, int32_t value, int32_t value2) {
    if (!g_InitialScreenHook2) {
        return false;
    }
    g_InitialScreenHook2(state, value, value2);
    return true;
}

void SetFrontEndFlags(bool first, bool second) {
    g_FrontEndFlags[0] = first;
    g_FrontEndFlags[1] = second;
}

bool GetFrontEndFlag(int which) { return which >= 0 && which < 2 ? g_FrontEndFlags[which] : false; }

bool GetAutoSaveFlag() { return g_AutoSaveFlag; }
void SetAutoSaveFlag(bool on) { g_AutoSaveFlag = on; }

void SetAutoSaveBusyFlag(const uint8_t* busy) { g_AutoSaveBusy = busy; }
bool IsAutoSaveBusy() { return g_AutoSaveBusy && *g_AutoSaveBusy != 0; }

void SetAutoSaveResult(int32_t result) { g_AutoSaveResult = result; }

// Reading clears the result, so it is delivered once: after a stored 3, the first call gives 3 and
// the next 0.
int32_t TakeAutoSaveResult() {
    int32_t result = g_AutoSaveResult;
    g_AutoSaveResult = 0;
    return result;
}

void SetSaveLoadedFlag(bool on) { g_SaveLoaded = on; }
bool GetSaveLoadedFlag() { return g_SaveLoaded; }

// Negative counts are stored as 0.
void SetSaveCount(int32_t count) { g_SaveCount = count < 0 ? 0 : count; }
int32_t GetSaveCount() { return g_SaveCount; }

// Restores the start values of the save data only; hooks, front-end flags, the busy pointer and
// the root state stay.
void ResetSaveValues() {
    g_AutoSaveFlag = true;
    g_AutoSaveResult = 0;
    g_SaveLoaded = false;
    g_SaveCount = 0;
}
