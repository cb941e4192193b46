// The state hook table: neutral results of empty hooks, installed hooks, auto-save values.

#include <gtest/gtest.h>

#include "TestStates.h"
#include "states/StateHooks.h"

namespace state_hooks_test {

using StatesTest::Journal;
using StatesTest::ScriptedState;

namespace {

// These recorders are globals because the hooks are plain function pointers without a context
// argument. They keep their values between tests, so a test that checks a count zeroes it first.
int g_LauncherCalls = 0;
// Starts at a mode the test does not pass, so finding GAMESAVEMODE_CHECK later proves that the
// argument came through.
GAMESAVEMODE g_LauncherMode = GAMESAVEMODE_LOAD;
States::BaseState* g_LauncherState = nullptr;
void Launcher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback) {
    ++g_LauncherCalls;
    g_LauncherMode = mode;
    g_LauncherState = state;
}

int g_CallbackCalls = 0;
States::BaseState* g_CallbackState = nullptr;
void Callback(States::BaseState* state) {
    ++g_CallbackCalls;
    g_CallbackState = state;
}

int g_StartHookCalls = 0;
void StartHookFn(States::BaseState*, int32_t, StateHookCallback) { ++g_StartHookCalls; }

bool g_SpaceAnswer = false;
bool VerifySpace() { return g_SpaceAnswer; }
bool FrontEnd() { return true; }
bool VerifyName(const char*, const char16_t*) { return true; }

// The setters change state that outlives a test, so TearDown empties every hook and flag used
// here; otherwise the checks of empty hooks would depend on test order.
class Hooks : public ::testing::Test {
protected:
    void TearDown() override {
        SetLoadSaveLauncherHook(nullptr);
        SetVerifySpaceHook(nullptr);
        SetVerifyNameHook(nullptr);
        SetStartHook(nullptr);
        SetFrontEndHook(nullptr);
        SetInitialScreenHook(nullptr);
        SetInitialScreenHook2(nullptr);
        SetFrontEndFlags(false, false);
        SetAutoSaveBusyFlag(nullptr);
        SetAutoSaveFlag(false);
        // Taking the result also resets it to 0, so the returned value is dropped here on purpose.
        TakeAutoSaveResult();
    }
};

} // namespace

TEST_F(Hooks, LoadSaveLauncher) {
    Journal journal;
    ScriptedState state(&journal, "Caller");
    g_LauncherCalls = 0;
    EXPECT_FALSE(CallLoadSaveLauncher(&state, GAMESAVEMODE_CHECK, nullptr));
    SetLoadSaveLauncherHook(Launcher);
    EXPECT_TRUE(CallLoadSaveLauncher(&state, GAMESAVEMODE_CHECK, nullptr));
    EXPECT_EQ(g_LauncherCalls, 1);
    EXPECT_EQ(g_LauncherMode, GAMESAVEMODE_CHECK);
    EXPECT_EQ(g_LauncherState, &state);

    // One auto-save at a time.
    uint8_t busy = 1;
    // The flag is held by address: the plain write busy = 0 below is seen without another setter
    // call. The pointer must be detached before this local is used up.
    SetAutoSaveBusyFlag(&busy);
    EXPECT_TRUE(IsAutoSaveBusy());
    // Refused before the hook is reached, so the count stays at 1.
    EXPECT_FALSE(CallLoadSaveLauncher(nullptr, GAMESAVEMODE_AUTOSAVE, nullptr));
    EXPECT_EQ(g_LauncherCalls, 1);
    busy = 0;
    EXPECT_FALSE(IsAutoSaveBusy());
    EXPECT_TRUE(CallLoadSaveLauncher(nullptr, GAMESAVEMODE_AUTOSAVE, nullptr));
    EXPECT_EQ(g_LauncherCalls, 2);
    SetAutoSaveBusyFlag(nullptr);
    EXPECT_FALSE(IsAutoSaveBusy());
}

TEST_F(Hooks, StartHookFallsBackToTheCallback) {
    Journal journal;
    ScriptedState root(&journal, "Root");
    g_CallbackCalls = 0;
    EXPECT_FALSE(CallStartHook(&root, 0, nullptr));
    // The result tells whether a start hook took the call, not whether anything ran: the callback
    // is invoked, yet the answer is false.
    EXPECT_FALSE(CallStartHook(&root, 0, Callback));
    EXPECT_EQ(g_CallbackCalls, 1);
    EXPECT_EQ(g_CallbackState, &root);
    SetStartHook(StartHookFn);
    g_StartHookCalls = 0;
    EXPECT_TRUE(CallStartHook(&root, 0, Callback));
    EXPECT_EQ(g_StartHookCalls, 1);
    // Still 1, because an installed hook receives the callback instead of having it called
    // directly, and StartHookFn ignores it.
    EXPECT_EQ(g_CallbackCalls, 1);
}

TEST_F(Hooks, NeutralResultsAndInstalledAnswers) {
    // With no hook the space check passes, whereas the empty launcher, start and front-end hooks
    // answer false.
    EXPECT_TRUE(CallVerifySpace());
    SetVerifySpaceHook(VerifySpace);
    g_SpaceAnswer = false;
    EXPECT_FALSE(CallVerifySpace());

    EXPECT_EQ(GetVerifyNameHook(), nullptr);
    SetVerifyNameHook(VerifyName);
    EXPECT_EQ(GetVerifyNameHook(), &VerifyName);

    // The front-end hook answers only while the first front-end flag is set.
    EXPECT_FALSE(CallFrontEndHook());
    SetFrontEndHook(FrontEnd);
    // FrontEnd itself returns true, so this false can only come from the unset flag.
    EXPECT_FALSE(CallFrontEndHook());
    SetFrontEndFlags(true, false);
    EXPECT_TRUE(CallFrontEndHook());
    EXPECT_FALSE(GetFrontEndFlag(1));

    EXPECT_FALSE(CallInitialScreenHook(nullptr, 1));
    EXPECT_FALSE(CallInitialScreenHook2(nullptr, 1, 2));
}

TEST_F(Hooks, AutoSaveValues) {
    SetAutoSaveFlag(false);
    EXPECT_FALSE(GetAutoSaveFlag());
    SetAutoSaveFlag(true);
    EXPECT_TRUE(GetAutoSaveFlag());
    SetAutoSaveResult(3);
    EXPECT_EQ(TakeAutoSaveResult(), 3);
    // The first take returned 3 and cleared it, so a result is delivered once.
    EXPECT_EQ(TakeAutoSaveResult(), 0);
}

} // namespace state_hooks_test
