// The pause and its menu in the front-end screens' tree: what the pause holds and gives
// back, the music's half second, resume against back, the buttons in and out of a
// mission, the quit's local message and the questions, and the backdrop's HIDE and SHOW.

#include "FrontEndScreens.h"
#include "frontend/GSConfirmDialogState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSPauseMenuState.h"
#include "gameplay/ingame/GSPauseState.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "states/gui/MenuItem.h"
#include "states/menu/MenuButton.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace pause_test {

namespace {

// The pause with the quit's local message kept.
class RecordingPause : public GSPauseState {
public:
    std::vector<GSLocalMessage> posted;

protected:
    // Does not call the base, so the message ends here: a test can count the posts and go on
    // stepping the same tree after a quit.
    void PostQuitMessage(const GSLocalMessage& message) override { posted.push_back(message); }
};

// Stands where the driving state stands: keeps the texts it is sent.
class DrivingStandIn : public States::BaseState {
public:
    DrivingStandIn() { SetName("GSDrivingState"); }
    int32_t Update() override { return -1; }
    // The null check guards the recording alone; the base gets the message either way. Texts are
    // copied into strings, so they can be read after the message has gone.
    void OnMessage(States::GSMessage* message) override {
        if (message != nullptr) texts.push_back(message->text);
        BaseState::OnMessage(message);
    }
    std::vector<std::string> texts;
};

struct PauseTest : frontendtest::ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        GameClock::ResetAll();
        g_HudVisible = 1;
        g_BlockForceFeedback = 0;
        // A sub-state, not the front end's child: the child's place stays free for the pause, and
        // PauseGone() can take an empty one to mean that the pause has left.
        frontEnd->SpawnSubState(2, driving, false, false);
        Step();
    }
    void TearDown() override {
        // The tree goes first, so anything the states change on their way out is overwritten by
        // the resets below. The quit test, for one, ends with the HUD still hidden.
        ScreenTest::TearDown();
        GameClock::ResetAll();
        g_HudVisible = 1;
        g_BlockForceFeedback = 0;
    }
    // The pause spawned over the game and its menu running.
    RecordingPause* Pause() {
        auto* pause = new RecordingPause;
        frontEnd->SpawnState(pause, false, false);
        // The menu comes some steps after the pause, hence the null check before its phase is
        // read. EXPECT, because gtest's ASSERT cannot be used in a function that returns a value;
        // after a timeout the pause is still returned, perhaps without a menu.
        EXPECT_TRUE(StepUntil([&] { return Menu(pause) != nullptr && Menu(pause)->GetPhase() == States::BaseState::PhaseRunning; }));
        return pause;
    }
    static GSPauseMenuState* Menu(GSPauseState* pause) { return dynamic_cast<GSPauseMenuState*>(pause->GetChild()); }
    // Sends the menu the message of a pressed item directly, without pad or focus, then steps once
    // so that its effects can be checked on return.
    void Choose(uint32_t itemId) {
        States::GSMessage m;
        m.code = MENU_PRESSED;
        m.fromMenu = 1;
        m.itemId = itemId;
        root.Broadcast(GSPauseMenuState::kStateName, &m);
        Step();
    }
    void Tell(const char* text) {
        root.Broadcast(GSPauseState::kStateName, text, 0);
        Step();
    }
    bool PauseGone() { return frontEnd->GetChild() == nullptr; }
    DrivingStandIn* driving = new DrivingStandIn;
};

TEST_F(PauseTest, ThePauseHoldsTheGameAndResumingGivesEverythingBack) {
    // Resume (with its sound) or back (silent), after a quarter second (the music still
    // fading) or after a second (the music paused at half a second).
    struct Case {
        const char* name;
        bool back;
        int steps;
        bool musicPaused;
    } cases[] = {{"resume within half a second", false, 15, false},
                 {"back within half a second", true, 15, false},
                 {"resume after a second", false, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An "UNPAUSE" left from the case before would satisfy the search at the end of this one.
        driving->texts.clear();
        RecordingPause* pause = Pause();
        EXPECT_EQ(g_GamePaused, 1);
        EXPECT_EQ(g_HudVisible, 0);
        EXPECT_EQ(g_BlockForceFeedback, 1);
        EXPECT_TRUE(pause->IsBackdropDrawn());
        // These steps come on top of those Pause() spent opening the menu. At 60 steps a second,
        // 15 are 0.25 s, short of the music's half second, and 60 are a full second, well past it.
        Steps(c.steps);
        EXPECT_EQ(pause->MusicWasPaused(), c.musicPaused);
        // A timer below zero goes with paused music, so the two checks must agree in every case.
        EXPECT_EQ(pause->GetMusicTimer() < 0.0f, c.musicPaused);
        // Cleared just before the choice, so a select timer above zero can come only from the
        // choice itself.
        ClearSounds();
        GSPauseMenuState* menu = Menu(pause);
        // RESUME is the button's place in the menu, while the message carries an item id, so the
        // menu is asked for it. Back has a fixed id of its own.
        Choose(c.back ? uint32_t(MenuPanel::ID_BACK) : menu->GetItemId(GSPauseMenuState::RESUME));
        EXPECT_EQ(FESounds::GetTimer(FESounds::SOUND_SELECT) > 0.0f, !c.back);
        ASSERT_TRUE(StepUntil([&] { return PauseGone(); }));
        EXPECT_EQ(g_GamePaused, 0);
        EXPECT_EQ(g_HudVisible, 1);
        EXPECT_EQ(g_BlockForceFeedback, 0);
        Step();
        EXPECT_NE(std::find(driving->texts.begin(), driving->texts.end(), "UNPAUSE"), driving->texts.end());
    }
}

TEST_F(PauseTest, TheMenuHasFourButtonsOutsideAMissionAndFiveInOne) {
    struct Case {
        const char* name;
        bool mission;
        int buttons;
    } cases[] = {{"a career drive", false, 4}, {"a mission game", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the pause is spawned, so the menu opens with the flag already in place.
        g_PlayerProfile->m_LaunchInfo.m_Mission.missionGame = c.mission ? 1 : 0;
        RecordingPause* pause = Pause();
        GSPauseMenuState* menu = Menu(pause);
        EXPECT_EQ(menu->GetButtonCount(), c.buttons);
        EXPECT_EQ(menu->GetButton(GSPauseMenuState::RESTART) != nullptr, c.mission);
        EXPECT_NE(menu->GetButton(GSPauseMenuState::MAP), nullptr);
        EXPECT_NE(menu->GetButton(GSPauseMenuState::OPTIONS), nullptr);
        EXPECT_TRUE(menu->GetButton(GSPauseMenuState::RESUME)->GetControl().IsFocused());
        // Takes the menu away with its pause, so the next case opens a fresh one with its own set
        // of buttons.
        frontEnd->KillChildState();
        Step();
    }
    g_PlayerProfile->m_LaunchInfo.m_Mission.missionGame = 0;
}

TEST_F(PauseTest, QuitAsksFirstThenPostsTheType12MessageAndCannotBeResumed) {
    RecordingPause* pause = Pause();
    GSPauseMenuState* menu = Menu(pause);
    Choose(menu->GetItemId(GSPauseMenuState::QUIT));
    auto* ask = dynamic_cast<GSConfirmDialogState*>(menu->GetChild());
    ASSERT_NE(ask, nullptr);
    EXPECT_STREQ(ask->GetTarget(), "GSPauseState");
    // The answer is this word with ":Y" or ":N" added, sent to the target above. The test sends it
    // itself instead of pressing the dialog's buttons.
    EXPECT_STREQ(ask->GetMessageWord(), "EXIT:QUITGAME");
    // "N" keeps the menu and the pause.
    Tell("EXIT:QUITGAME:N");
    Steps(3);
    EXPECT_EQ(pause->GetExitCode(), GSPauseState::RUNNING);
    EXPECT_EQ(menu->GetPhase(), States::BaseState::PhaseRunning);
    EXPECT_TRUE(pause->posted.empty());
    Tell("EXIT:QUITGAME:Y");
    Step();
    // ASSERT, since the lines below index the first message and would read past an empty list.
    ASSERT_EQ(pause->posted.size(), 1u);
    EXPECT_EQ(pause->posted[0].type, 12);
    EXPECT_EQ(pause->posted[0].mode, 17);
    EXPECT_EQ(pause->posted[0].PayloadWord(0), 1);
    EXPECT_EQ(pause->GetExitCode(), GSPauseState::QUITTING);
    // No way back any more: the pause stays until the front end takes over.
    Tell("EXIT:RESUMEGAME");
    Steps(5);
    EXPECT_FALSE(PauseGone());
    EXPECT_EQ(pause->posted.size(), 1u);
    EXPECT_EQ(g_HudVisible, 0);
}

TEST_F(PauseTest, RestartingTheMissionIsAskedAndPassedToEveryState) {
    g_PlayerProfile->m_LaunchInfo.m_Mission.missionGame = 1;
    RecordingPause* pause = Pause();
    GSPauseMenuState* menu = Menu(pause);
    Choose(menu->GetItemId(GSPauseMenuState::RESTART));
    auto* ask = dynamic_cast<GSConfirmDialogState*>(menu->GetChild());
    ASSERT_NE(ask, nullptr);
    EXPECT_STREQ(ask->GetMessageWord(), "EXIT:RESTARTMISSION");
    // Emptied before the answer, so a match below can only have come after the "Y".
    frontEnd->received.clear();
    Tell("EXIT:RESTARTMISSION:Y");
    Step();
    bool restarted = false;
    // The whole text must match, so the answer "EXIT:RESTARTMISSION:Y" would not count as the
    // restart passed on.
    for (const States::GSMessage& m : frontEnd->received) restarted = restarted || std::strcmp(m.text, "RESTARTMISSION") == 0;
    EXPECT_TRUE(restarted);
    // The pause itself goes on.
    EXPECT_EQ(pause->GetExitCode(), GSPauseState::RUNNING);
    g_PlayerProfile->m_LaunchInfo.m_Mission.missionGame = 0;
}

TEST_F(PauseTest, HideWithoutShowStopsTheBackdropUntilAnotherShow) {
    // The messages act as a running balance that may go either way. Two HIDEs and a SHOW leave one
    // HIDE over, so nothing is drawn; a SHOW before a HIDE is not lost but cancels it, so the
    // backdrop stays.
    struct Case {
        std::vector<const char*> texts;
        bool drawn;
    } cases[] = {{{"HIDE"}, false}, {{"HIDE", "SHOW"}, true}, {{"HIDE", "HIDE", "SHOW"}, false}, {{"SHOW", "HIDE"}, true}};
    for (const Case& c : cases) {
        // A new pause for each case, so that the balance starts level: the lone HIDE of the first
        // would otherwise spoil the second.
        RecordingPause* pause = Pause();
        for (const char* text : c.texts) Tell(text);
        EXPECT_EQ(pause->IsBackdropDrawn(), c.drawn) << c.texts.size() << " messages";
        frontEnd->KillChildState();
        Step();
    }
}

} // namespace

} // namespace pause_test
