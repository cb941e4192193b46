// The quit confirmation: its question (the body text by where it was opened from, the
// title, "No" first, in front of the darkening), yes raising the quit flag, and no or
// back closing the question and the darkening without quitting.

#include "DialogFixture.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSPCQuitConfirm.h"
#include "shell/InGame.h"
#include "states/menu/MenuButton.h"

namespace quit_confirm_test {

namespace {

using dialogtest::DialogTest;

// Spawns the quit confirmation under an asking state, steps until its dialog runs, and answers
// with menu buttons. The confirmation is the asker's child and the dialog is the confirmation's
// child, so one answer has to take both down, which Gone checks from the asker. The result lands
// in the global quit flag; it is cleared before and after each test so that a yes in one cannot
// leak into another.
struct QuitConfirm : DialogTest {
    void SetUp() override {
        DialogTest::SetUp();
        g_QuitFlag = 0;
    }
    void TearDown() override {
        g_QuitFlag = 0;
        DialogTest::TearDown();
    }
    GSPCQuitConfirm* Open(bool fromMenu) {
        auto* quit = new GSPCQuitConfirm(fromMenu);
        asker->SpawnState(quit, false, false);
        // Gives the confirmation time to spawn its dialog and get it running, as the tests read
        // the dialog straight away.
        Steps(4);
        return quit;
    }
    bool Gone() {
        // Closing may take several steps; after 20 the answer is false instead of an endless wait.
        for (int i = 0; i < 20 && asker->GetChild() != nullptr; ++i) Step();
        return asker->GetChild() == nullptr;
    }
};

TEST_F(QuitConfirm, AsksWithTheBodyTextOfWhereItWasOpenedFrom) {
    for (bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "from the menu" : "by Alt+F4");
        GSPCQuitConfirm* quit = Open(fromMenu);
        GSConfirmDialogState* dialog = quit->GetDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(quit->GetChild(), dialog);
        EXPECT_EQ(dialog->GetPhase(), States::BaseState::PhaseRunning);
        const ConfirmDialogDesc& desc = dialog->GetWindow().GetDesc();
        char body[32] = {}, title[32] = {};
        ASSERT_NE(desc.body, nullptr);
        ASSERT_NE(desc.title, nullptr);
        desc.body->ToAscii(body, sizeof body);
        desc.title->ToAscii(title, sizeof title);
        EXPECT_STREQ(body, fromMenu ? "Quit from the menu?" : "Quit by key?");
        EXPECT_STREQ(title, "Quit");
        // Three above the darkening's 65526 checked below, which puts the question in front.
        EXPECT_EQ(dialog->GetWindow().GetDepth(), 65529u);
        EXPECT_STREQ(dialog->GetTarget(), "GSPCQuitConfirm");
        EXPECT_STREQ(dialog->GetMessageWord(), "PCQUIT");
        ASSERT_EQ(dialog->GetChoiceCount(), 2);
        EXPECT_EQ(dialog->GetChoiceAnswer(0), 'Y');
        EXPECT_EQ(dialog->GetChoiceAnswer(1), 'N');
        ASSERT_NE(dialog->GetChoiceButton(1), nullptr);
        EXPECT_TRUE(dialog->GetChoiceButton(1)->IsFocused()) << "No has the first focus";
        EXPECT_FALSE(dialog->GetChoiceButton(0)->IsFocused());

        // The darkening: black at alpha 180 over the whole screen, behind the question.
        TakeRects();
        // The queue was emptied just before and this draws the confirmation alone, so the one
        // rectangle must be its darkening. 0xB4 in the top byte is the alpha of 180.
        quit->Draw();
        const std::vector<QueuedRect> rects = TakeRects();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0], (QueuedRect{0, 0, 640, 480, 65526, 0xB4000000u}));

        Press(MenuInput::BUTTON_BACK);
        // Must be gone before the next round opens another under the same asker.
        EXPECT_TRUE(Gone());
    }
    EXPECT_EQ(g_QuitFlag, 0u);
}

TEST_F(QuitConfirm, SelectAtOnceKeepsTheProgramRunningAndYesQuits) {
    Open(false);
    // No button moves the focus first, so this picks the one focused at the start, which is "No".
    Press(MenuInput::BUTTON_SELECT);
    EXPECT_TRUE(Gone()) << "no: the question and the darkening go";
    EXPECT_EQ(g_QuitFlag, 0u);

    Open(false);
    // Moves the focus from "No" to "Yes", the choice before it.
    Press(MenuInput::BUTTON_LEFT);
    Press(MenuInput::BUTTON_SELECT);
    // The flag may rise some steps after the press, so it is polled for up to ten.
    for (int i = 0; i < 10 && g_QuitFlag == 0; ++i) Step();
    EXPECT_EQ(g_QuitFlag, 1u);
}

} // namespace

} // namespace quit_confirm_test
