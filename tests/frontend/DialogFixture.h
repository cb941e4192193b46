#pragma once
// The question-box tests' fixture: the GUI fixture (a recording renderer, 1/60 s steps)
// with a root, a test controller in the first player's slot, small text tables in a
// working folder of their own, and a state that asks and keeps what it is told.

#include "GuiFixture.h"
#include "GuiStates.h"
#include "MenuTestSupport.h"
#include "TextTableBytes.h"
#include "core/FileList.h"
#include "core/Text.h"
#include "input/Controllers.h"
#include "states/gui/MenuInput.h"

#include <string>
#include <vector>

namespace dialogtest {

// Keeps the texts of the messages it receives.
class AskerState : public States::BaseState {
public:
    explicit AskerState(const char* stateName = "Asker") {
        SetName(stateName);
        SetControlInhibitor(false);
    }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        received.push_back(message->text);
        values.push_back(message->value);
    }
    std::vector<std::string> received;
    std::vector<int32_t> values;
};

struct DialogTest : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        FileList::GetInstance()->Close();
        text::UnloadAll();
        text::SetLanguage(0);
        std::vector<std::string> section0(44, LdaNarrow("?"));
        section0[21] = LdaNarrow("Yes");
        section0[22] = LdaNarrow("No");
        section0[43] = LdaNarrow("Quit by key?");
        std::vector<std::string> section5(0x53, LdaNarrow("?"));
        section5[0x51] = LdaNarrow("Quit from the menu?");
        section5[0x52] = LdaNarrow("Quit");
        cwd.dir.write("text0000.lda", LdaTable('0', section0));
        cwd.dir.write("text0005.lda", LdaTable('0', section5));
        ASSERT_EQ(text::LoadSection(0), text::LOAD_DONE);
        ASSERT_EQ(text::LoadSection(5), text::LOAD_DONE);
        g_Controllers[0] = &pad;
        root.Start();
        asker = new AskerState;
        root.SpawnState(asker, false, false);
        root.Tick();
        ASSERT_EQ(asker->GetPhase(), States::BaseState::PhaseRunning);
    }
    void TearDown() override {
        root.Shutdown();
        g_Controllers[0] = nullptr;
        text::UnloadAll();
        GuiFixture::TearDown();
    }
    // One fixed step as the top state runs it: the focus groups rebuilt around the tick,
    // the game buttons driving the current group first.
    void Step() {
        FocusManager::BeginFrame(800, 600);
        MenuInput::NavigateFocus(true, nullptr);
        root.Tick();
        FocusManager::EndFrame();
        pad.NextStep();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // Presses the button for one step, then lets it go and steps once more.
    void Press(int button) {
        pad.Press(button);
        Step();
        pad.Release(button);
        Step();
    }

    menutest::InTempDir cwd;
    menutest::FakeController pad;
    TestRoot root;
    AskerState* asker = nullptr;
};

} // namespace dialogtest
