#pragma once
// The save screens' fixture: a state tree under a test root driven step by step with a
// fake controller, the menu archive layer (the list's logo), text tables of the test's
// own (the label "#C1", the delete question), and a documents folder of the test's own
// whose "Gravonne" folder is the save folder.

#include "GuiStates.h"
#include "Headless.h"
#include "MenuArchiveFixture.h"
#include "TextTableBytes.h"
#include "core/LString.h"
#include "core/Text.h"
#include "input/Controllers.h"
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "states/gui/MenuInput.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace savetest {

struct SaveScreensTest : menutest::MenuArchiveTest {
    void SetUp() override {
        MenuArchiveTest::SetUp();
        States::SetStepTimeSource(&stepTime);
        lstring::InitSlots(400);
        text::UnloadAll();
        text::SetLanguage(0);
        std::vector<std::string> section0(700, LdaNarrow("?"));
        section0[21] = LdaNarrow("Yes");
        section0[22] = LdaNarrow("No");
        section0[25] = LdaNarrow("#C1");
        section0[59] = LdaNarrow("Select");
        section0[665] = LdaNarrow("Warning");
        std::vector<std::string> section5(0x50, LdaNarrow("?"));
        section5[0x2C] = LdaNarrow("Delete");
        section5[0x4A] = LdaNarrow("Not enough space to save");
        section5[0x4B] = LdaNarrow("The save could not be loaded. Press #S1");
        section5[0x4C] = LdaNarrow("Delete the save #C1?");
        cwd.dir.write("text0000.lda", LdaTable('0', section0));
        cwd.dir.write("text0005.lda", LdaTable('0', section5));
        ASSERT_EQ(text::LoadSection(0), text::LOAD_DONE);
        ASSERT_EQ(text::LoadSection(5), text::LOAD_DONE);

        SetDocumentsFolderOverride(documents.path().c_str());
        GamePaths::getInstance()->setUp();
        folder = documents.path() + "/Gravonne";
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << "the save folder is made at set-up";

        g_Controllers[0] = &pad;
        ResetMenuItemIds();
        MenuInput::ResetNavigation();
        SetAutoSaveFlag(true);
        root.Start();
    }
    void TearDown() override {
        root.Shutdown();
        FocusManager::ReleaseGroup(nullptr);
        g_Controllers[0] = nullptr;
        g_Controllers[1] = nullptr;
        SetAutoSaveFlag(true);
        SetDocumentsFolderOverride(nullptr);
        GamePaths::destroyInstance();
        text::UnloadAll();
        lstring::Release();
        States::SetStepTimeSource(nullptr);
        MenuArchiveTest::TearDown();
    }
    // One fixed step as the top state runs it: the focus groups rebuilt around the tick,
    // the game buttons driving the current group first.
    void Step() {
        UpdateArchives();
        FocusManager::BeginFrame(800, 600);
        MenuInput::NavigateFocus(true, nullptr);
        root.Tick();
        FocusManager::EndFrame();
        pad.NextStep();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // Presses the button for one step, then lets it go for one.
    void Tap(int button) {
        pad.Press(button);
        Step();
        pad.Release(button);
        Step();
    }
    // Steps until `done` holds; false after `limit` steps.
    template <class F>
    bool StepUntil(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    void WriteSave(const std::string& file, const std::string& bytes = std::string(32, 'x')) {
        FILE* f = fopen((folder + "/" + file).c_str(), "wb");
        ASSERT_NE(f, nullptr) << file;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    bool Exists(const std::string& file) const {
        struct stat st;
        return stat((folder + "/" + file).c_str(), &st) == 0;
    }

    float stepTime = 1.0f / 60.0f;
    TempDir documents;
    std::string folder;
    menutest::FakeController pad;
    TestRoot root;
};

} // namespace savetest
