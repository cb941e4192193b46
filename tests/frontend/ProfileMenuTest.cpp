// The profile menu: the load button and the first focus with and without saves, the
// leave question on cancel ("No" focused), a new career, and what the end of the save
// list brings (the loaded driver's sounds, or nothing after a failed load).

#include "FrontEndScreens.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "shell/InGame.h"
#include "states/menu/MenuButton.h"

#include <cstdio>
#include <string>

namespace profile_menu_test {

namespace {

using frontendtest::ScreenTest;

struct ProfileMenuTest : ScreenTest {
    void Open() {
        menu = new GSProfileMenuState;
        frontEnd->SpawnState(menu, false, false);
        ASSERT_TRUE(StepUntil([&] { return menu->GetPhase() == States::BaseState::PhaseRunning; }));
        Step();
    }
    bool Focused(int32_t button) const {
        MenuButton* b = menu->GetButton(button);
        return b != nullptr && b->GetControl().IsFocused();
    }
    GSProfileMenuState* menu = nullptr;
};

TEST_F(ProfileMenuTest, WithoutSavesTheLoadButtonIsHiddenAndNewCareerHasTheFocus) {
    Open();
    ASSERT_NE(menu->GetButton(GSProfileMenuState::LOAD), nullptr);
    EXPECT_FALSE(menu->GetButton(GSProfileMenuState::LOAD)->IsShown());
    EXPECT_TRUE(Focused(GSProfileMenuState::NEW_CAREER));
    EXPECT_NE(menu->GetButton(GSProfileMenuState::LANGUAGE), nullptr);
    EXPECT_NE(menu->GetButton(GSProfileMenuState::LEAVE), nullptr);
}

TEST_F(ProfileMenuTest, WithASaveTheLoadButtonIsShownAndFocusedFirst) {
    WriteSave("TRUCKER1");
    Open();
    EXPECT_TRUE(menu->GetButton(GSProfileMenuState::LOAD)->IsShown());
    EXPECT_TRUE(Focused(GSProfileMenuState::LOAD));
    // And still once the strip has opened and its buttons take their places.
    ASSERT_TRUE(StepUntil([&] { return menu->GetStrip().GetStep() == MenuStrip::STEP_OPEN; }));
    Steps(3);
    EXPECT_TRUE(Focused(GSProfileMenuState::LOAD));
}

// In the game the menu's logo streams in over a few frames; the focus group is rebuilt
// each frame from the buttons that update, and none does before the menu runs.
class SlowLoadingProfileMenu : public GSProfileMenuState {
public:
    int32_t Load() override { return framesHeld-- > 0 ? -1 : GSProfileMenuState::Load(); }
    int framesHeld = 3;
};

TEST_F(ProfileMenuTest, WithASaveLoadKeepsTheFirstFocusThroughALoadOfSeveralFrames) {
    WriteSave("TRUCKER1");
    menu = new SlowLoadingProfileMenu;
    frontEnd->SpawnState(menu, false, false);
    ASSERT_TRUE(StepUntil([&] { return menu->GetPhase() == States::BaseState::PhaseRunning; }));
    Steps(2);
    EXPECT_TRUE(Focused(GSProfileMenuState::LOAD));
    EXPECT_FALSE(Focused(GSProfileMenuState::NEW_CAREER));
}

TEST_F(ProfileMenuTest, CancelAsksToLeaveWithNoFocusedAndYesEndsTheProgram) {
    Open();
    Step({29});
    auto* question = dynamic_cast<GSConfirmDialogState*>(menu->GetChild());
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->GetMessageWord(), "EXIT:WINDOWS");
    EXPECT_STREQ(question->GetTarget(), "GSProfileMenuState");
    ASSERT_EQ(question->GetChoiceCount(), 2);
    EXPECT_EQ(question->GetChoiceAnswer(0), 'Y');
    EXPECT_EQ(question->GetChoiceAnswer(1), 'N');
    EXPECT_GE(pad.clears, 1) << "the controller's input cleared first";
    ASSERT_TRUE(StepUntil([&] { return question->GetChoiceButton(1) != nullptr &&
                                       question->GetChoiceButton(1)->GetControl().IsFocused(); }, 10))
        << "\"No\" has the focus";
    EXPECT_FALSE(question->GetChoiceButton(0)->GetControl().IsFocused());

    const uint32_t quit = g_QuitFlag;
    root.Broadcast("GSProfileMenuState", "EXIT:WINDOWS:Y", 0);
    Step();
    EXPECT_EQ(g_QuitFlag, 1u);
    g_QuitFlag = quit;
}

TEST_F(ProfileMenuTest, NewCareerResetsTheProfileAndOpensTheCharacterSelect) {
    Open();
    g_PlayerProfile->GetCareer().m_Character = 31;
    menu->NewCareer();
    EXPECT_EQ(g_PlayerProfile->GetCareer().m_Character, -1);
    EXPECT_NE(dynamic_cast<GSCharacterSelectState*>(menu->GetChild()), nullptr);
}

// The save list's stand-in: it ends at once without a load.
class SaveListStandIn : public States::BaseState {
public:
    SaveListStandIn() { SetName("GSPCLoadSaveState"); }
    int32_t Update() override { return 0; }
};

TEST_F(ProfileMenuTest, AFailedLoadReturnsWithoutLoadingSounds) {
    WriteSave("TRUCKER1");
    Open();
    menu->SpawnState(new SaveListStandIn, false, false);
    ASSERT_TRUE(StepUntil([&] { return menu->GetChild() == nullptr; }, 10));
    Steps(2);
    EXPECT_EQ(menu->GetChild(), nullptr) << "no GSCharSoundLoadState";
    EXPECT_EQ(menu->GetPhase(), States::BaseState::PhaseRunning);
    EXPECT_TRUE(menu->GetButton(GSProfileMenuState::LOAD)->IsShown());
}

} // namespace

namespace {

TEST_F(ProfileMenuTest, DeletingTheLastSaveHidesTheLoadButtonWhenTheListCloses) {
    WriteSave("TRUCKER1");
    Open();
    ASSERT_TRUE(menu->GetButton(GSProfileMenuState::LOAD)->IsShown());
    menu->SpawnState(new SaveListStandIn, false, false);
    std::remove((docs + "/Gravonne/TRUCKER1.GVX").c_str());
    ASSERT_TRUE(StepUntil([&] { return menu->GetChild() == nullptr; }, 10));
    EXPECT_FALSE(menu->GetButton(GSProfileMenuState::LOAD)->IsShown());
    EXPECT_TRUE(Focused(GSProfileMenuState::NEW_CAREER));
}

TEST_F(ProfileMenuTest, ALoadedSaveSwitchesToItsDriversSoundsThenTheMainMenuReplacesTheMenu) {
    WriteSave("TRUCKER1");
    Open();
    g_PlayerProfile->GetCareer().m_Character = 30;
    LogCapture log;
    menu->SpawnState(new SaveListStandIn, false, false);
    SetSaveLoadedFlag(true);
    ASSERT_TRUE(StepUntil([&] { return menu->GetChild() != nullptr &&
                                       std::string(menu->GetChild()->GetName()) == "GSCharSoundLoadState"; },
                          10));
    ASSERT_TRUE(StepUntil([&] { return dynamic_cast<GSMainMenuState*>(frontEnd->GetQueuedChild()) != nullptr ||
                                       dynamic_cast<GSMainMenuState*>(frontEnd->GetChild()) != nullptr; },
                          2 * LoadWait::BACKSTOP_STEPS + 100))
        << (frontEnd->GetChild() ? frontEnd->GetChild()->GetName() : "none") << " "
        << (menu->GetChild() ? menu->GetChild()->GetName() : "none") << " switch " << FESounds::GetSwitchStep()
        << " char " << FESounds::GetCurrentCharacter();
    // No sound device runs here, so driver 30's bank ("TornikFESounds") never arrives:
    // the wait gives up and the front end goes on with the bank of no character.
    EXPECT_TRUE(log.contains("TornikFESounds"));
    EXPECT_EQ(FESounds::GetCurrentCharacter(), -1);
}

} // namespace

} // namespace profile_menu_test
