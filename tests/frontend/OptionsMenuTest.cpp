// The options menu and the language screen: the places the menu offers in the front end
// and from the pause menu, the screens they open, switching auto-saving on (and the
// menu that replaces this one after a good save), back; the language screen's first
// focus, a choice of the language in use, and a new language set while it unloads.

#include "FrontEndScreens.h"
#include "frontend/GSCreditsState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSLanguageSelectState.h"
#include "frontend/GSOptionsState.h"
#include "frontend/GSSoundMenuState.h"
#include "frontend/GSStatsState.h"
#include "frontend/pc/GSPCControllerConfigState.h"
#include "frontend/pc/GSPCGraphicsMenuState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "states/menu/MenuButton.h"

#include <cstring>
#include <typeinfo>

namespace options_menu_test {

namespace {

using frontendtest::ScreenTest;

// The answer the space check gets through Room. SetUp sets it to true, and a test sets it to false
// to act as if there were no room for a save.
bool g_Room = true;
bool Room() { return g_Room; }

struct OptionsMenuTest : ScreenTest {
    void SetUp() override {
        // The base SetUp runs first and the hooks are set after it, so that this fixture's
        // launcher and space check are the ones in force.
        ScreenTest::SetUp();
        frontendtest::g_AutoSaves = {};
        g_Room = true;
        SetLoadSaveLauncherHook(frontendtest::AutoSaveLauncher);
        SetVerifySpaceHook(Room);
    }
    void TearDown() override {
        // s_Active may point at host, a member of this fixture, so it is cleared before host is
        // destroyed. The space hook and the auto-save flag are global as well and would otherwise
        // carry over into later tests.
        GSFrontEndState::s_Active = nullptr;
        SetVerifySpaceHook(nullptr);
        SetAutoSaveFlag(true);
        ScreenTest::TearDown();
    }
    // The options as the main menu opens them (inside the front end) or as the pause
    // menu does.
    GSOptionsState* Open(bool inFrontEnd) {
        // The menu tells its two callers apart by whether a front end is active. This has to be
        // set before OpenOn, since the menu settles its places when it is made.
        GSFrontEndState::s_Active = inFrontEnd ? &host : nullptr;
        GSOptionsState* options = GSOptionsState::OpenOn(frontEnd);
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. The menu
        // is returned even if it never got to run.
        EXPECT_TRUE(StepUntil([&] { return options->GetPhase() == States::BaseState::PhaseRunning; }));
        return options;
    }
    // Sends the message a pressed menu button would send and steps once so that it takes effect. A
    // negative place stands for leaving the menu and uses the leave item's id.
    void Press(GSOptionsState* options, int32_t place) {
        States::GSMessage m;
        m.code = MENU_PRESSED;
        m.fromMenu = 1;
        m.itemId = place < 0 ? GSOptionsState::LEAVE_ITEM_ID : options->GetItemId(place);
        root.Broadcast(GSOptionsState::kStateName, &m);
        Step();
    }
    // This front end is never spawned or stepped; only its address is used, to make s_Active
    // non-null.
    GSFrontEndState host{false, false};
};

TEST_F(OptionsMenuTest, InTheFrontEndEveryScreenIsOfferedAndTheButtonsStandEightApart) {
    SetAutoSaveFlag(true);
    GSOptionsState* options = Open(true);
    // The text ids in the order of the places: place 0 must show text 9, and place 5 text 1603.
    const uint32_t texts[] = {9, 10, 11, 610, 196, 1603};
    for (int32_t place = 0; place < 6; ++place) {
        EXPECT_EQ(options->GetPlaceText(place), texts[place]);
        EXPECT_NE(options->GetButton(place), nullptr) << "place " << place + 1;
    }
    EXPECT_FALSE(options->HasPlace(GSOptionsState::PLACE_AUTOSAVE_ON)) << "auto-saving is on";
    EXPECT_EQ(options->GetItemGap(), 8);
    EXPECT_TRUE(options->GetButton(GSOptionsState::PLACE_SOUND)->GetControl().IsFocused());
}

TEST_F(OptionsMenuTest, FromThePauseMenuThereIsNoLanguageNorCreditsAndTheGapIsTwelve) {
    GSOptionsState* options = Open(false);
    // A place that is not offered has no button either, so GetButton gives null for it and callers
    // must check before using the result.
    EXPECT_FALSE(options->HasPlace(GSOptionsState::PLACE_LANGUAGE));
    EXPECT_FALSE(options->HasPlace(GSOptionsState::PLACE_CREDITS));
    EXPECT_EQ(options->GetButton(GSOptionsState::PLACE_LANGUAGE), nullptr);
    for (int32_t place : {GSOptionsState::PLACE_SOUND, GSOptionsState::PLACE_CONTROLS, GSOptionsState::PLACE_GRAPHICS,
                          GSOptionsState::PLACE_STATS}) {
        EXPECT_NE(options->GetButton(place), nullptr);
    }
    // With the language and credits left out, fewer buttons share the panel, and the gap grows
    // from 8 to 12.
    EXPECT_EQ(options->GetItemGap(), 12);
}

TEST_F(OptionsMenuTest, TheAutoSaveEntryShowsOnlyWhileAutoSavingIsOffAndThereIsRoom) {
    struct Case {
        bool autoSave;
        bool room;
        bool shown;
    } cases[] = {{true, true, false}, {false, false, false}, {false, true, true}};
    for (const Case& c : cases) {
        SetAutoSaveFlag(c.autoSave);
        g_Room = c.room;
        // The menu is only constructed and never spawned. HasPlace can already answer then, so the
        // flag and the room must be set before this line.
        GSOptionsState options;
        EXPECT_EQ(options.HasPlace(GSOptionsState::PLACE_AUTOSAVE_ON), c.shown)
            << "auto-save " << c.autoSave << " room " << c.room;
    }
}

TEST_F(OptionsMenuTest, EachButtonOpensItsScreenAsTheMenusChild) {
    struct Case {
        int32_t place;
        const char* name;
    } cases[] = {{GSOptionsState::PLACE_SOUND, "GSSoundMenuState"},
                 {GSOptionsState::PLACE_CONTROLS, "PCCONTROLLERCONFIG"},
                 {GSOptionsState::PLACE_GRAPHICS, "GSPCGraphicsMenuState"},
                 {GSOptionsState::PLACE_LANGUAGE, "GSLanguageSelectState"},
                 {GSOptionsState::PLACE_STATS, "GSStatsState"},
                 {GSOptionsState::PLACE_CREDITS, "GSCreditsState"}};
    for (const Case& c : cases) {
        // Each round opens a new menu, because the one before has been left together with its
        // screen.
        GSOptionsState* options = Open(true);
        Press(options, c.place);
        ASSERT_NE(options->GetChild(), nullptr) << c.name;
        EXPECT_STREQ(options->GetChild()->GetName(), c.name);
        // A message for the menu while its screen runs is dropped.
        Press(options, -1);
        EXPECT_EQ(options->GetPhase(), States::BaseState::PhaseRunning) << c.name;
        // The screen is left before the menu that owns it as a child. The wait of up to 2000 steps
        // ends when the front end has no child, so the next round starts from an empty one.
        options->GetChild()->LeaveState();
        options->LeaveState();
        ASSERT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }, 2000)) << c.name;
    }
}

TEST_F(OptionsMenuTest, BackLeavesTheMenu) {
    GSOptionsState* options = Open(true);
    // The -1 makes Press send the leave item's id instead of that of a place.
    Press(options, -1);
    EXPECT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }));
}

TEST_F(OptionsMenuTest, SwitchingAutoSavingOnSavesAndASuccessfulSaveReopensTheMenuWithoutTheEntry) {
    SetAutoSaveFlag(false);
    GSOptionsState* options = Open(true);
    ASSERT_TRUE(options->HasPlace(GSOptionsState::PLACE_AUTOSAVE_ON));
    Press(options, GSOptionsState::PLACE_AUTOSAVE_ON);
    EXPECT_TRUE(GetAutoSaveFlag());
    EXPECT_EQ(frontendtest::g_AutoSaves.launches, 1);
    ASSERT_TRUE(StepUntil([&] {
        auto* now = dynamic_cast<GSOptionsState*>(frontEnd->GetChild());
        // The type alone would also match the old menu, so the pointer must differ too, and the
        // new menu must be running before its places are read.
        return now != nullptr && now != options && now->GetPhase() == States::BaseState::PhaseRunning;
    }));
    // The menu is fetched again because the first one has been replaced; from here on options must
    // not be used.
    auto* reopened = dynamic_cast<GSOptionsState*>(frontEnd->GetChild());
    EXPECT_FALSE(reopened->HasPlace(GSOptionsState::PLACE_AUTOSAVE_ON));
}

TEST_F(OptionsMenuTest, AFailedSaveKeepsTheMenu) {
    SetAutoSaveFlag(false);
    frontendtest::g_AutoSaves.result = AUTOSAVE_FAILED;
    GSOptionsState* options = Open(true);
    Press(options, GSOptionsState::PLACE_AUTOSAVE_ON);
    // Five steps give the save time to end, and a wrong replacement of the menu time to happen,
    // before the menu is compared with the one opened.
    Steps(5);
    EXPECT_EQ(frontEnd->GetChild(), options);
    EXPECT_EQ(options->GetPhase(), States::BaseState::PhaseRunning);
    EXPECT_FALSE(options->HasFlag(States::BaseState::Minimised)) << "shown again after the save";
    // Being visible is not enough: the menu must also act on a message again, which it drops while
    // a child is running.
    Press(options, -1);
    EXPECT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; })) << "and it takes input";
}

// --- the language screen ---------------------------------------------------------------------

struct LanguageTest : ScreenTest {
    void TearDown() override {
        // The language is global. Setting it back to 0 lets each test start from the same one,
        // which the test that changes to language 1 relies on.
        g_CurrentLanguage = 0;
        ScreenTest::TearDown();
    }
    GSLanguageSelectState* Open() {
        auto* screen = new GSLanguageSelectState;
        frontEnd->SpawnState(screen, false, false);
        EXPECT_TRUE(StepUntil([&] { return screen->GetPhase() == States::BaseState::PhaseRunning; }));
        return screen;
    }
    // Presses the button of the given language by sending its id to the screen by name, then steps
    // once so that the message is handled.
    void Choose(GSLanguageSelectState* screen, int32_t language) {
        States::GSMessage m;
        m.code = MENU_PRESSED;
        m.fromMenu = 1;
        m.itemId = screen->GetButton(language)->GetId();
        root.Broadcast(GSLanguageSelectState::kStateName, &m);
        Step();
    }
};

TEST_F(LanguageTest, TheCurrentLanguagesButtonHasTheFocusAndEveryLanguageHasOne) {
    // Set before the screen opens, so that language 2 is the one in use when the first focus is
    // chosen.
    g_CurrentLanguage = 2;
    GSLanguageSelectState* screen = Open();
    Steps(2);
    for (int32_t language = 0; language < GSLanguageSelectState::LANGUAGE_COUNT; ++language) {
        ASSERT_NE(screen->GetButton(language), nullptr);
        // Checked for each button, so exactly one may have the focus: that of language 2 and no
        // other.
        EXPECT_EQ(screen->GetButton(language)->GetControl().IsFocused(), language == 2) << language;
    }
}

TEST_F(LanguageTest, ChoosingTheLanguageInUseLeavesWithoutAChange) {
    g_CurrentLanguage = 1;
    GSLanguageSelectState* screen = Open();
    Choose(screen, 1);
    // Even without a change the choice must close the screen, and the language must still be 1
    // afterwards.
    ASSERT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }));
    EXPECT_EQ(g_CurrentLanguage, 1);
}

TEST_F(LanguageTest, AnotherLanguageIsSetWhileTheScreenUnloads) {
    GSLanguageSelectState* screen = Open();
    Choose(screen, 1);
    // The screen starts with language 0, so choosing 1 is a real change. It is checked only once
    // the screen is gone, because the new language is set during the unloading and not at the
    // press.
    ASSERT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }));
    EXPECT_EQ(g_CurrentLanguage, 1);
}

TEST_F(LanguageTest, TheProfileMenusLanguageButtonOpensTheScreen) {
    auto* menu = new GSProfileMenuState;
    frontEnd->SpawnState(menu, false, false);
    ASSERT_TRUE(StepUntil([&] { return menu->GetPhase() == States::BaseState::PhaseRunning; }));
    ASSERT_NE(menu->GetButton(GSProfileMenuState::LANGUAGE), nullptr);
    States::GSMessage m;
    m.code = MENU_PRESSED;
    m.fromMenu = 1;
    m.itemId = menu->GetItemId(GSProfileMenuState::LANGUAGE);
    // The message goes to the profile menu by its own name, with the item id of its language
    // button. The Choose helper would address the language screen, which is not open yet.
    root.Broadcast("GSProfileMenuState", &m);
    Step();
    // The child has to exist before its name is read. The name must be the one the language screen
    // takes its own messages under.
    ASSERT_NE(menu->GetChild(), nullptr);
    EXPECT_STREQ(menu->GetChild()->GetName(), GSLanguageSelectState::kStateName);
}

} // namespace

} // namespace options_menu_test
