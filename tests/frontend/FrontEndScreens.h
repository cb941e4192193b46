#pragma once
// The front-end screens' tests: a state tree of their own (a root and a stand-in front
// end that records the messages it gets), a controller whose presses the test sets,
// typed characters through the input adapter, the player profile, a documents folder of
// the test's own for saves, and archives written by the test into its working folder.

#include "MenuArchiveFixture.h"
#include "core/LString.h"
#include "input/Controllers.h"
#include "input/DirectInputAdapter.h"
#include "shell/GamePaths.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "states/menu/FESounds.h"
#include "trading/world/PlayerProfile.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace frontendtest {

class Root : public States::BaseState {
public:
    Root() { SetName("TestRoot"); }
    int32_t Update() override { return -1; }
};

// Stands where the front end stands: it keeps every message it is sent.
class FrontEndStandIn : public States::BaseState {
public:
    FrontEndStandIn() { SetName("GSFrontEndState"); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        if (message != nullptr) received.push_back(*message);
        BaseState::OnMessage(message);
    }
    std::vector<States::GSMessage> received;
};

// The auto-save as the screens' tests see it: the launcher (install it with
// SetLoadSaveLauncherHook(AutoSaveLauncher)) counts the auto-saves asked for and runs an
// "AutoSaveState" child that ends in its first update with the result the test chose.
struct AutoSaveRecord {
    int launches = 0;
    int32_t result = 1;
};
inline AutoSaveRecord g_AutoSaves;

class AutoSaveStandIn : public States::BaseState {
public:
    AutoSaveStandIn() { SetName("AutoSaveState"); }
    int32_t Update() override {
        SetAutoSaveResult(g_AutoSaves.result);
        return 0;
    }
};

inline void AutoSaveLauncher(States::BaseState* caller, GAMESAVEMODE mode, StateHookCallback) {
    if (mode != GAMESAVEMODE_AUTOSAVE || caller == nullptr) return;
    ++g_AutoSaves.launches;
    caller->SpawnState(new AutoSaveStandIn, false, true);
}

struct ScreenTest : menutest::MenuArchiveTest {
    void SetUp() override {
        MenuArchiveTest::SetUp();
        States::SetStepTimeSource(&stepTime);
        saved = g_Controllers[0];
        g_Controllers[0] = &pad;
        FESounds::Reset();
        docs = cwd.dir.path() + "/docs";
        setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
        GamePaths::destroyInstance();
        GamePaths::getInstance()->setUp();
        lstring::InitSlots(200);
        PlayerProfile::Create();
        SetAutoSaveFlag(true);
        TakeAutoSaveResult();
        root.Tick();
        root.SpawnState(frontEnd, false, false);
        root.Tick();
        SetRootState(&root);
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        SetRootState(nullptr);
        SetLoadSaveLauncherHook(nullptr);
        PlayerProfile::Destroy();
        FESounds::Reset();
        g_Controllers[0] = saved;
        DirectInputAdapter::GetInstance()->ClearTypedChars();
        GamePaths::destroyInstance();
        unsetenv("XDG_DOCUMENTS_DIR");
        States::SetStepTimeSource(nullptr);
        MenuArchiveTest::TearDown();
    }
    // One fixed step with these buttons pressed in it (each a new press).
    void Step(std::initializer_list<int> buttons = {}) {
        for (int b : buttons) pad.Press(b);
        FocusManager::BeginFrame(800, 600);
        root.Tick();
        FocusManager::EndFrame();
        UpdateArchives();
        FESounds::TickTimers();
        pad.NextStep();
        for (int b : buttons) pad.Release(b);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // Steps until the condition holds (at most `limit` steps); whether it did.
    template <class F>
    bool StepUntil(F condition, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            Step();
        }
        return condition();
    }
    static void Type(char c) { DirectInputAdapter::GetInstance()->PutTypedChar(uint8_t(c)); }
    // The error sound was asked for since the last clear.
    static bool ErrorSounded() { return FESounds::GetTimer(FESounds::SOUND_ERROR) > 0.0f; }
    static void ClearSounds() { FESounds::Reset(); }
    // A save of that name in the save folder (its contents do not matter to the menus).
    void WriteSave(const std::string& name) {
        const std::string folder = docs + "/Gravonne";
        std::system(("mkdir -p '" + folder + "'").c_str());
        FILE* f = std::fopen((folder + "/" + name + ".GVX").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("save", f);
        std::fclose(f);
    }

    float stepTime = 1.0f / 60.0f;
    menutest::FakeController pad;
    Controller* saved = nullptr;
    std::string docs;
    Root root;
    FrontEndStandIn* frontEnd = new FrontEndStandIn;
};

} // namespace frontendtest
