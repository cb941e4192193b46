// The save check and the front end in one continuous run of the game: a save written by
// the auto-save in a first start, a stale lock beside it; in the second start select at
// the title runs the save check (the lock recovered, one save counted) and the front end
// opens on the profile menu, whose load takes the save to the main menu. There the save
// list, asked for through the launcher, shows the save and loads it again; back asks the
// quit question, whose yes goes back to the title behind a load screen; Alt+F4 and yes
// end the game cleanly.

#include "GameLoop.h"
#include "QuestionKeys.h"
#include "ScreenRead.h"
#include "VirtualPad.h"

#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GSPressStartState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/GSPCLoadSaveState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "frontend/pc/SaveFiles.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "states/StateHooks.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace save_check_loop_test {

namespace {

// "BACKGROUND"'s amber band left of the menus' logo.
bool ShowsBackground(const TestImage& image) {
    const int r = Channel(image, 60, 325, 16), g = Channel(image, 60, 325, 8), b = Channel(image, 60, 325, 0);
    return r > 120 && r > g && g > b;
}
// Pixels of a light label (red and green both high) within the rectangle.
int LabelPixels(const TestImage& image, const Rect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += Channel(image, x, y, 16) > 150 && Channel(image, x, y, 8) > 130;
    return n;
}

bool ChainHolds(GSTopState* top, const char* name) {
    for (States::BaseState* s = top != nullptr ? top->GetSubState(0) : nullptr; s != nullptr; s = s->GetChild()) {
        if (std::strcmp(s->GetName(), name) == 0) return true;
    }
    return false;
}

struct SaveCheckLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
        // The title's start sound is paced by the sound device: the loopback device mixes
        // one step's worth a frame.
        UseLoopbackSound();
    }
    void TearDown() override {
        SetSaveLoadedFlag(false);
        GameLoopTest::TearDown();
    }
};

TEST_F(SaveCheckLoop, TheSaveCheckTheFrontEndTheSaveListAndTheQuitsInOneRun) {
    DrawPictures();
    const std::string folder = tree.saveFolder() + "/";
    constexpr int32_t kCharacter = 29;

    // The first start: the auto-save writes the career "RIVER" of driver 29.
    int32_t savedCash = 0, saveResult = -1;
    bool saving = false;
    onFrame = [&](uint32_t) {
        MixOneFrame();
        GSTopState* top = GSTopState::Instance();
        if (!saving) {
            if (top && top->GetPhase() == States::BaseState::PhaseRunning && TitleSentAway() && g_PlayerProfile &&
                g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
                g_PlayerProfile->GetCareer().m_Character = kCharacter;
                g_PlayerProfile->SetName("RIVER");
                g_PlayerProfile->GetCareer().AddCash(1234);
                g_PlayerProfile->SetChanged();
                savedCash = g_PlayerProfile->GetCareer().GetCash();
                saving = CallLoadSaveLauncher(nullptr, GAMESAVEMODE_AUTOSAVE, nullptr);
                if (!saving) g_QuitFlag = 1;
            }
        } else if (!IsAutoSaveBusy()) {
            saveResult = TakeAutoSaveResult();
            g_QuitFlag = 1;
        }
    };
    ASSERT_EQ(RunApp(), 0);
    ASSERT_EQ(saveResult, AUTOSAVE_SAVED);
    ASSERT_EQ(SaveFiles::CheckFile("RIVER", SaveFiles::Kind::Save), SaveFiles::Check::Good);
    // A later auto-save that never finished left its lock.
    FILE* lock = fopen((folder + "RIVER.GVX.lock").c_str(), "wb");
    ASSERT_NE(lock, nullptr);
    fclose(lock);

    // The second start, one continuous run.
    enum Phase { TITLE, CHECK, PROFILE, PROFILE_LIST, MENU, LIST, LOADING, ASK, TO_YES, ANSWERED, QUITTING, BACK,
                 EXIT_ASK, EXIT_YES, DONE };
    Phase phase = TITLE;
    uint32_t since = 0, entered = 0; // since: the phase's own clock; entered: when it began
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = entered = at;
    };
    auto tap = [&](SDL_Scancode key, uint32_t at, uint32_t when) {
        if (at - since == when) PushKey(key, true);
        if (at - since == when + 1) PushKey(key, false);
    };
    bool checkSeen = false, lockGoneAtFrontEnd = false, loadFocused = false, profileLoaded = false;
    bool listLoaded = false, asked = false, exitAsked = false;
    int32_t countAtFrontEnd = -1, profileCash = -1, listCash = -1;
    int32_t characterWhenLoadUp = 0, characterWhenLoadDown = 0;
    int loadFrames = 0, buttons = 0;
    TestImage profileFrame, menuFrame, listFrame, loadingFrame;
    Rect buttonRects[GSMainMenuState::BUTTON_COUNT] = {};
    std::u16string label;
    Rect labelRect{};
    std::string holder;
    GSMainMenuState* menu = nullptr;
    GSPCLoadSaveState* list = nullptr;
    std::vector<std::string> order; // the deepest screen of the front end each time it changes
    // The main menu's question, in the front end's chain; the quit question of Alt+F4,
    // over the top state's own children.
    auto question = [&] { return menu ? dynamic_cast<GSConfirmDialogState*>(menu->GetChild()) : nullptr; };
    auto exitQuestion = [] {
        GSTopState* top = GSTopState::Instance();
        States::BaseState* deepest = top ? top->GetDeepestChild() : nullptr;
        return deepest ? dynamic_cast<GSConfirmDialogState*>(deepest) : nullptr;
    };
    Phase astrayIn = DONE;
    onFrame = [&](uint32_t at) {
        MixOneFrame();
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (ChainHolds(top, "GVXPCAutoCheck")) checkSeen = true;
        if (States::BaseState* s = top->GetSubState(0)) {
            while (s->GetChild() != nullptr) s = s->GetChild();
            if (order.empty() || order.back() != s->GetName()) order.push_back(s->GetName());
        }
        if (at - entered > 900 && phase != DONE) { // astray: fails below
            astrayIn = phase;
            next(DONE, at);
        }
        switch (phase) {
        case TITLE: {
            auto* title = dynamic_cast<GSPressStartState*>(top->GetSubState(0));
            if (title != nullptr && title->GetStep() > GSPressStartState::STEP_WAIT_START) {
                PushKey(SDL_SCANCODE_RETURN, false);
                next(CHECK, at);
                break;
            }
            if (title == nullptr || !title->IsBuilt() || title->GetStep() != GSPressStartState::STEP_WAIT_START) {
                since = entered = at; // the boot is not through yet
                break;
            }
            tap(SDL_SCANCODE_RETURN, at, 60);
            break;
        }
        case CHECK:
            // The check has ended and the front end has taken the title's place.
            if (GSFrontEndState::s_Active != nullptr) {
                countAtFrontEnd = GetSaveCount();
                lockGoneAtFrontEnd = access((folder + "RIVER.GVX.lock").c_str(), F_OK) != 0;
                next(PROFILE, at);
            }
            break;
        case PROFILE: {
            GSProfileMenuState* profile = FindScreen<GSProfileMenuState>(top);
            if (profile == nullptr || profile->GetPhase() != States::BaseState::PhaseRunning) {
                since = at;
                break;
            }
            if (at - since == 60) {
                profileFrame = Presented();
                MenuButton* load = profile->GetButton(GSProfileMenuState::LOAD);
                loadFocused = load != nullptr && load->GetControl().IsFocused();
            }
            tap(SDL_SCANCODE_RETURN, at, 61);
            if (FindScreen<GSPCLoadSaveState>(top) != nullptr) next(PROFILE_LIST, at);
            break;
        }
        case PROFILE_LIST: {
            // The profile menu's own save list: select loads the one save.
            GSPCLoadSaveState* saves = FindScreen<GSPCLoadSaveState>(top);
            if (saves != nullptr && (saves->GetPhase() != States::BaseState::PhaseRunning || saves->GetList() == nullptr ||
                                     !saves->GetList()->IsViewReady() ||
                                     saves->GetStrip().GetStep() != MenuStrip::STEP_OPEN)) {
                since = at;
                break;
            }
            if (saves != nullptr) tap(SDL_SCANCODE_RETURN, at, 20);
            if (GetSaveLoadedFlag() && !profileLoaded) {
                profileLoaded = true;
                profileCash = g_PlayerProfile->GetCareer().GetCash();
            }
            menu = FindScreen<GSMainMenuState>(top);
            if (menu != nullptr && menu->GetPhase() == States::BaseState::PhaseRunning) next(MENU, at);
            break;
        }
        case MENU:
            if (at - since == 90) {
                menuFrame = Presented();
                for (int i = 0; i < GSMainMenuState::BUTTON_COUNT; ++i) {
                    if (menu->GetButton(i) != nullptr) buttonRects[buttons++] = menu->GetButton(i)->GetClientRect();
                }
                // The career moves on; the load must bring the saved one back.
                g_PlayerProfile->GetCareer().AddCash(5000);
                SetSaveLoadedFlag(false);
                CallLoadSaveLauncher(menu, GAMESAVEMODE_LOAD, nullptr);
                list = dynamic_cast<GSPCLoadSaveState*>(menu->GetQueuedChild() ? menu->GetQueuedChild()
                                                                               : menu->GetChild());
                if (list == nullptr) next(DONE, at);
                else next(LIST, at);
            }
            break;
        case LIST:
            if (list->GetPhase() != States::BaseState::PhaseRunning || list->GetList() == nullptr ||
                !list->GetList()->IsViewReady() || list->GetStrip().GetStep() != MenuStrip::STEP_OPEN) {
                since = at;
                break;
            }
            if (at - since == 20) {
                listFrame = Presented();
                if (!list->GetEntries().empty()) {
                    label = list->GetEntries()[0]->label;
                    labelRect = list->GetEntries()[0]->button->GetClientRect();
                }
            }
            tap(SDL_SCANCODE_RETURN, at, 21);
            if (at - since > 22) next(LOADING, at);
            break;
        case LOADING:
            if (!listLoaded && GetSaveLoadedFlag()) {
                listLoaded = true;
                listCash = g_PlayerProfile->GetCareer().GetCash();
            }
            // The list has gone and the main menu is the screen again.
            if (listLoaded && menu->GetChild() == nullptr && FindScreen<GSMainMenuState>(top) == menu) {
                if (at - since > 40) next(ASK, at);
            } else {
                since = at;
            }
            break;
        case ASK:
            tap(SDL_SCANCODE_ESCAPE, at, 1);
            if (GSConfirmDialogState* box = question();
                box && box->GetPhase() == States::BaseState::PhaseRunning && at - since > 20) {
                asked = std::strcmp(box->GetMessageWord(), "EXIT:QUITGAME") == 0;
                next(TO_YES, at);
            }
            break;
        case TO_YES: {
            const YesStep step = StepTowardsYes(question(), at - since);
            if (step == YesStep::Gone) next(DONE, at);
            if (step == YesStep::Selected) next(ANSWERED, at);
            break;
        }
        case ANSWERED:
            if (at - since == 1) PushKey(SDL_SCANCODE_RETURN, false);
            if (top->IsLoadScreenRequested()) {
                characterWhenLoadUp = FESounds::GetCurrentCharacter();
                next(QUITTING, at);
            }
            break;
        case QUITTING:
            if (top->IsLoadScreenRequested()) {
                ++loadFrames;
                if (at - since == 2) loadingFrame = Presented();
            } else {
                characterWhenLoadDown = FESounds::GetCurrentCharacter();
                next(BACK, at);
            }
            break;
        case BACK:
            if (GSFrontEndState::s_Active == nullptr && top->GetSubState(0) != nullptr) {
                holder = top->GetSubState(0)->GetName();
                if (holder == "GSPressStartState" && at - since > 30) {
                    AltF4();
                    next(EXIT_ASK, at);
                }
            } else {
                since = at;
            }
            break;
        case EXIT_ASK:
            if (GSConfirmDialogState* box = exitQuestion();
                box && box->GetPhase() == States::BaseState::PhaseRunning && at - since > 15) {
                exitAsked = box->GetParent() && std::strcmp(box->GetParent()->GetName(), "GSPCQuitConfirm") == 0;
                next(EXIT_YES, at);
            }
            break;
        case EXIT_YES:
            tap(SDL_SCANCODE_LEFT, at, 1);
            tap(SDL_SCANCODE_RETURN, at, 5);
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    lastFrame = 6000;
    LogCapture log;
    EXPECT_EQ(RunApp(), 0) << "a clean exit code";
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    std::string seen;
    for (const std::string& n : order) seen += n + " ";
    ASSERT_EQ(phase, EXIT_YES) << "the run went astray in phase " << astrayIn << " after " << frames << " frames: " << seen;

    // Select at the title: the save check recovered the lock and counted the one save.
    EXPECT_TRUE(checkSeen);
    EXPECT_TRUE(log.contains("\"RIVER\" was interrupted while saving"));
    EXPECT_TRUE(lockGoneAtFrontEnd);
    EXPECT_EQ(countAtFrontEnd, 1);
    // The front end over "BACKGROUND", the profile menu with load focused.
    EXPECT_TRUE(ShowsBackground(profileFrame)) << "BACKGROUND under the profile menu";
    EXPECT_TRUE(loadFocused) << "a save is there: load has the focus";
    EXPECT_TRUE(profileLoaded);
    EXPECT_EQ(profileCash, savedCash);
    // The main menu: the backdrop, the logo at x 198 and six labelled buttons.
    ASSERT_GT(menuFrame.width, 0);
    EXPECT_TRUE(ShowsBackground(menuFrame)) << "BACKGROUND under the main menu";
    EXPECT_TRUE(IsNear(menuFrame, 198 - 76, 237, 200, 120, 40)) << "MAINLOGO";
    EXPECT_EQ(buttons, 6);
    for (int i = 0; i < buttons; ++i) EXPECT_GT(LabelPixels(menuFrame, buttonRects[i]), 10) << "button " << i;
    // The save list on the main menu: the save by its label, loaded back.
    EXPECT_EQ(label, u"RIVER");
    ASSERT_GT(listFrame.width, 0);
    EXPECT_GT(LabelPixels(listFrame, labelRect), 20) << "the save's label is drawn";
    EXPECT_TRUE(listLoaded) << "SAVE_LOADED";
    EXPECT_EQ(listCash, savedCash) << "the saved career is back";
    // The quit question; the load screen up until the sounds of driver 29 gave way to
    // those of no driver; the title back in the front end's place.
    EXPECT_TRUE(asked);
    EXPECT_EQ(characterWhenLoadUp, kCharacter);
    EXPECT_GT(loadFrames, 2);
    EXPECT_TRUE(IsNear(loadingFrame, 521, 416, 48, 224, 96)) << "LOAD_TEXT";
    EXPECT_EQ(characterWhenLoadDown, -1);
    EXPECT_EQ(holder, "GSPressStartState");
    // Alt+F4 and yes: the game ended through the quit question.
    EXPECT_TRUE(exitAsked);
    EXPECT_TRUE(log.contains("GSPCQuitConfirm: quitting"));
    EXPECT_LT(frames, since + 30) << "yes ends the game at once";
    EXPECT_EQ(GSTopState::Instance(), nullptr);
}

} // namespace

} // namespace save_check_loop_test
