// The milestone run: the real start-up and frame loop, headless on the demo tree with a
// documents folder of its own, from the top state's load to a clean exit. Each stage of
// the game adds its part here.

#include "GameLoop.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/AutoSaveState.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/GSPCLoadSaveState.h"
#include "frontend/pc/SaveFiles.h"
#include "gameplay/ingame/BlockCounters.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "states/StateHooks.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "VirtualPad.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Draws the whole screen white below everything, so that the fade and the load screen
// show against it.
class WhiteScreenState : public States::BaseState {
public:
    WhiteScreenState() { SetName("WhiteScreen"); }
    int32_t Update() override { return -1; }
    void Draw() override { GrDrawFilledRect(0, 0, 100, 640, 480, 0xFFFFFFFFu); }
};

int Channel(const TestImage& image, int x, int y, int shift) { return int((image.at(x, y) >> shift) & 0xFF); }
bool IsWhite(const TestImage& image, int x, int y) {
    return Channel(image, x, y, 16) > 240 && Channel(image, x, y, 8) > 240 && Channel(image, x, y, 0) > 240;
}
bool IsBlack(const TestImage& image, int x, int y) {
    return Channel(image, x, y, 16) < 8 && Channel(image, x, y, 8) < 8 && Channel(image, x, y, 0) < 8;
}
// Near an 8-bit colour, channel by channel.
bool IsNear(const TestImage& image, int x, int y, int r, int g, int b) {
    return std::abs(Channel(image, x, y, 16) - r) < 24 && std::abs(Channel(image, x, y, 8) - g) < 24 &&
           std::abs(Channel(image, x, y, 0) - b) < 24;
}

struct MilestoneLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
    }
};

TEST_F(MilestoneLoop, TheFrontEndLoadsInStepsShowsItsFadeAndLoadScreenAndExitsCleanly) {
    std::vector<int32_t> steps; // each load step seen, in order
    std::string rootName, topName;
    bool profileMade = false, worldRead = false, countsAtRest = false;
    uint32_t loaded = 0;
    TestImage rest, faded, unfaded, loading, after;
    int loadPicture = -1;
    int panelHeight = 0, panelWidth = 0; // the hint panel's size as laid out for its texts
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (loaded == 0) {
            if (steps.empty() || steps.back() != top->GetLoadStep()) steps.push_back(top->GetLoadStep());
            // Ready once the load is over and the trading world has been read.
            const WorldLoadResult world = g_GameWorld->GetLoadResult();
            if (top->GetPhase() != States::BaseState::PhaseRunning || world == WorldLoadResult::NONE ||
                world == WorldLoadResult::BUSY) {
                return;
            }
            loaded = at;
            rootName = top->GetParent() ? top->GetParent()->GetName() : "";
            topName = top->GetName();
            profileMade = g_PlayerProfile != nullptr;
            worldRead = g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED;
            countsAtRest = top->GetFadeRequests() == 0 && top->GetLoadScreenRequests() == 0 &&
                           top->GetPromptEnableCount() == 0 && g_BlockPause == 0 &&
                           GetGlobalTopState().GetFadeLevel() == 0.0f;
            top->SpawnState(new WhiteScreenState, false, false);
            return;
        }
        switch (at - loaded) {
        case 5:
            rest = Presented();
            top->PushFade(true, true);
            break;
        case 8:
            faded = Presented();
            top->PopFade(true, true);
            break;
        case 11:
            unfaded = Presented();
            loadPicture = top->GetLoadScreen().GetPictureNumber();
            top->PushLoadScreen(false);
            break;
        case 15:
            loading = Presented();
            panelWidth = int(top->GetLoadScreen().GetPanel().GetWidth());
            panelHeight = int(top->GetLoadScreen().GetPanel().GetHeight());
            top->PopLoadScreen();
            break;
        case 19:
            after = Presented();
            g_QuitFlag = 1;
            break;
        default: break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    ASSERT_NE(loaded, 0u) << "the front end finished loading";

    // Every load step in order, 1 to 14, then past the last (the frame hook first sees
    // the top state after its set-up tick, which ran step 0).
    std::vector<int32_t> expected;
    for (int32_t s = 1; s <= GSTopState::LAST_LOAD_STEP + 1; ++s) expected.push_back(s);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(rootName, "GlobalTopState");
    EXPECT_EQ(topName, "GSTopState");
    EXPECT_TRUE(profileMade);
    EXPECT_TRUE(worldRead);
    EXPECT_TRUE(countsAtRest);

    // At rest the screen is clear; a pushed fade turns it black (alpha 254); popped, clear again.
    EXPECT_TRUE(IsWhite(rest, 100, 100));
    EXPECT_TRUE(IsBlack(faded, 100, 100));
    EXPECT_TRUE(IsBlack(faded, 600, 400));
    EXPECT_TRUE(IsWhite(unfaded, 100, 100));

    // The load screen: the front-end backdrop's dark blue-green gradient, "LOAD_TEXT"
    // centred four stars left of 585 with its bottom on 424, the eight stars from 473 at
    // y 440 with one lit, and the hint panel at (320, 191): the logo (160 x 32) beside its
    // heading, its top-left at (x - width / 2 - 40, y - height / 2 + 2 (-5 - 32 / 3)), and the
    // three 96 x 72 pictures along its bottom edge: the middle one's top-left at
    // (x - 48, y + height / 2 - 15), the others 5 pixels beside it and 15 higher.
    for (int y : {20, 460}) {
        const int r = Channel(loading, 320, y, 16), g = Channel(loading, 320, y, 8), b = Channel(loading, 320, y, 0);
        EXPECT_TRUE(r < g && r < b && b < 200 && b > 24) << "backdrop at y " << y << ": " << r << " " << g << " " << b;
    }
    EXPECT_GT(Channel(loading, 320, 460, 0), Channel(loading, 320, 20, 0)) << "the gradient lightens downwards";
    EXPECT_TRUE(IsNear(loading, 521, 416, 48, 224, 96)) << "LOAD_TEXT";
    ASSERT_GT(panelHeight, 0);
    const int logoLeft = 320 - panelWidth / 2 - 40, logoTop = 191 - panelHeight / 2 + 2 * (-5 - 32 / 3);
    EXPECT_TRUE(IsNear(loading, logoLeft + 80, logoTop + 16, 255, 144, 32)) << "LOAD_LOGO";
    const int middleTop = 191 + panelHeight / 2 - 15, sideTop = 191 + panelHeight / 2 - 30;
    EXPECT_TRUE(IsNear(loading, 320 - 48 - 5 - 48, sideTop + 36, 224, 48, 48)) << "IMG1";
    EXPECT_TRUE(IsNear(loading, 320, middleTop + 36, 48, 80, 224)) << "IMG2";
    EXPECT_TRUE(IsNear(loading, 320 + 48 + 5 + 48, sideTop + 36, 200, 48, 200)) << "IMG3";
    int lit = 0;
    for (int star = 0; star < 8; ++star) lit += IsWhite(loading, 473 + 16 * star + 8, 448) ? 1 : 0;
    EXPECT_EQ(lit, 1);
    EXPECT_NE(loadPicture, 3) << "the first load screen never shows picture 3";
    EXPECT_TRUE(IsWhite(after, 100, 100)) << "the load screen went with its request";

    // A clean exit: the tree, the profile, every archive and every bank are gone.
    EXPECT_EQ(GSTopState::Instance(), nullptr);
    EXPECT_EQ(g_PlayerProfile, nullptr);
    EXPECT_EQ(GetFirstArchive(), nullptr);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr);
}

TEST_F(MilestoneLoop, WhenTheTopStateLeavesItsUnloadStepsReleaseEverythingAndEndTheGame) {
    uint32_t asked = 0;
    int32_t lastUnloadStep = -1;
    std::vector<std::string> leftAtStep9;
    bool pendingOnlyAtStep9 = true;
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (asked == 0 && top->GetPhase() == States::BaseState::PhaseRunning &&
            g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
            top->LeaveState();
            asked = at;
        }
        lastUnloadStep = top->GetUnloadStep();
        if (lastUnloadStep == GSTopState::LAST_UNLOAD_STEP) {
            // The banks are released (deleted at the next upkeep); only the shell's own
            // archives are left.
            for (T_ARCBANK* bank = T_ARCBANK::GetFirstBank(); bank; bank = bank->GetNext()) {
                pendingOnlyAtStep9 = pendingOnlyAtStep9 && bank->IsDeletePending();
            }
            leftAtStep9.clear();
            for (Archive* a = GetFirstArchive(); a; a = a->GetNext()) leftAtStep9.push_back(a->GetFileName());
        }
        if (asked != 0 && at > asked + 2000) g_QuitFlag = 1; // a hang: fails below
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(asked, 0u);
    EXPECT_EQ(lastUnloadStep, GSTopState::LAST_UNLOAD_STEP) << "the last unload step raised the quit flag";
    EXPECT_TRUE(pendingOnlyAtStep9);
    for (const std::string& name : leftAtStep9) {
        EXPECT_TRUE(name == "PCMENUARC.arc" || name == "SPECULAR.arc") << name << " was left behind";
    }
    EXPECT_EQ(GetFirstArchive(), nullptr);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr);
}

// Alt+F4 over the screen that is up asks before quitting: the screen darkens under the
// question with "No" focused; select keeps the game running; a second Alt+F4 and the
// answer "Y" (left to it, then select) end the game with a clean exit.
TEST_F(MilestoneLoop, AltF4AsksBeforeQuittingAndOnlyYesEndsTheGame) {
    uint32_t ready = 0, keptRunningAt = 0;
    TestImage before, asking;
    std::string firstQuestion, secondQuestion;
    bool noFocused = false, yesFocused = true;
    Rect body{}, noButton{}, yesButton{};
    auto altF4 = [] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F4;
        e.key.keysym.scancode = SDL_SCANCODE_F4;
        e.key.keysym.mod = KMOD_LALT;
        e.key.windowID = SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
    };
    auto question = [] {
        GSTopState* top = GSTopState::Instance();
        States::BaseState* deepest = top ? top->GetDeepestChild() : nullptr;
        return deepest && std::strcmp(deepest->GetName(), "GSConfirmDialogState") == 0
                   ? static_cast<GSConfirmDialogState*>(deepest)
                   : nullptr;
    };
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (ready == 0) {
            if (top->GetPhase() != States::BaseState::PhaseRunning ||
                g_GameWorld->GetLoadResult() == WorldLoadResult::NONE ||
                g_GameWorld->GetLoadResult() == WorldLoadResult::BUSY) {
                return;
            }
            ready = at;
            // The screen below: white, beside the top state's own (sub-state 7 is free).
            top->SpawnSubState(7, new WhiteScreenState, false, false);
            return;
        }
        const uint32_t t = at - ready;
        switch (t) {
        case 5:
            before = Presented();
            altF4();
            break;
        case 20:
            if (GSConfirmDialogState* q = question()) {
                firstQuestion = q->GetParent() ? q->GetParent()->GetName() : "";
                noFocused = q->GetChoiceButton(1) && q->GetChoiceButton(1)->IsFocused();
                yesFocused = q->GetChoiceButton(0) && q->GetChoiceButton(0)->IsFocused();
                body = q->GetWindow().GetBodyRect();
                noButton = q->GetChoiceButton(1)->GetClientRect();
                yesButton = q->GetChoiceButton(0)->GetClientRect();
            }
            asking = Presented();
            PushKey(SDL_SCANCODE_RETURN, true);
            break;
        case 21: PushKey(SDL_SCANCODE_RETURN, false); break;
        case 40:
            if (question() == nullptr && top->GetChild() == nullptr && g_QuitFlag == 0) keptRunningAt = at;
            altF4();
            break;
        case 55:
            if (GSConfirmDialogState* q = question()) secondQuestion = q->GetParent()->GetName();
            PushKey(SDL_SCANCODE_LEFT, true);
            break;
        case 56: PushKey(SDL_SCANCODE_LEFT, false); break;
        case 60: PushKey(SDL_SCANCODE_RETURN, true); break;
        case 61: PushKey(SDL_SCANCODE_RETURN, false); break;
        default: break;
        }
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0) << "a clean exit code";
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(ready, 0u);

    // The question, opened by the key, over the darkened screen with "No" focused.
    EXPECT_EQ(firstQuestion, "GSPCQuitConfirm");
    EXPECT_TRUE(noFocused);
    EXPECT_FALSE(yesFocused);
    EXPECT_TRUE(IsWhite(before, 20, 20));
    // White under black at alpha 180: 75 in each channel.
    EXPECT_TRUE(IsNear(asking, 20, 20, 75, 75, 75)) << std::hex << asking.at(20, 20);
    EXPECT_TRUE(IsNear(asking, 620, 460, 75, 75, 75));
    // The question's window is not darkened, and its body text shows in it.
    ASSERT_GT(body.h, 0);
    int textPixels = 0;
    for (int y = body.y; y < body.y + body.h; ++y) {
        for (int x = body.x; x < body.x + body.w; ++x) textPixels += IsWhite(asking, x, y) ? 1 : 0;
    }
    EXPECT_GT(textPixels, 20) << "the body text";
    // The focused button's label is drawn in the highlight colour, the other's is not.
    auto highlighted = [&](const Rect& r) {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) n += IsNear(asking, x, y, 0xEE, 0xD7, 0x3B) ? 1 : 0;
        }
        return n;
    };
    EXPECT_GT(highlighted(noButton), 5) << "No is focused";
    EXPECT_EQ(highlighted(yesButton), 0);

    // Select on "No" closed the question and the darkening; the game ran on.
    EXPECT_NE(keptRunningAt, 0u);
    EXPECT_EQ(secondQuestion, "GSPCQuitConfirm");
    // "Y" ended the game through the quit flag, well before the run's safety net.
    EXPECT_TRUE(log.contains("GSPCQuitConfirm: quitting"));
    EXPECT_GT(frames, ready + 60);
    EXPECT_LT(frames, ready + 70);
    EXPECT_EQ(GSTopState::Instance(), nullptr);
    EXPECT_EQ(GetFirstArchive(), nullptr);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr);
}

// A career started between frames is auto-saved by the launcher without a caller: the
// save runs as the top state's sub-state 1, one step a frame, while the screen keeps
// drawing. A second start finds a lock left behind, recovers, and the load gives the
// saved career back.
TEST_F(MilestoneLoop, AnAutoSaveBetweenFramesWritesTheCareerAndASecondStartLoadsItBack) {
    uint32_t ready = 0, launchedAt = 0, endedAt = 0;
    std::vector<int32_t> steps; // the auto-save's step after each frame
    std::vector<TestImage> shots;
    int32_t result = -1, savedCash = 0;
    bool launched = false;
    auto waitReady = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr || top->GetPhase() != States::BaseState::PhaseRunning ||
            g_GameWorld->GetLoadResult() == WorldLoadResult::NONE ||
            g_GameWorld->GetLoadResult() == WorldLoadResult::BUSY) {
            return false;
        }
        if (ready == 0) {
            ready = at;
            top->SpawnSubState(7, new WhiteScreenState, false, false);
        }
        return true;
    };
    onFrame = [&](uint32_t at) {
        if (!waitReady(at)) return;
        GSTopState* top = GSTopState::Instance();
        const uint32_t t = at - ready;
        if (t == 5) {
            shots.push_back(Presented());
            g_PlayerProfile->StartCareer(32);
            g_PlayerProfile->SetName("TRUCKER1");
            g_PlayerProfile->GetCareer().m_Cash = 4321;
            g_PlayerProfile->m_NameCheck = 1; // a new profile
            g_PlayerProfile->SetChanged();
            savedCash = g_PlayerProfile->GetCareer().m_Cash;
            launched = CallLoadSaveLauncher(nullptr, GAMESAVEMODE_AUTOSAVE, nullptr);
            launchedAt = at;
            return;
        }
        if (launchedAt == 0) return;
        if (endedAt == 0) {
            States::BaseState* save = top->GetSubState(1);
            if (save != nullptr && std::strcmp(save->GetName(), "AutoSaveState") == 0) {
                steps.push_back(static_cast<AutoSaveState*>(save)->GetStep());
                if (steps.size() == 4) shots.push_back(Presented());
            } else {
                endedAt = at;
                result = TakeAutoSaveResult();
            }
            return;
        }
        if (at == endedAt + 2) {
            shots.push_back(Presented());
            g_QuitFlag = 1;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_NE(ready, 0u);
    EXPECT_TRUE(launched);
    EXPECT_EQ(result, AUTOSAVE_SAVED);
    // Name check, space check, then the run 0, 6, 5, 1, 2, 7, 3, 0: one step a frame.
    EXPECT_EQ(steps, (std::vector<int32_t>{9, 0, 6, 5, 1, 2, 7, 3, 0})) << "after the frames from " << launchedAt;
    // The screen below drew the same before, during and after the save.
    ASSERT_EQ(shots.size(), 3u);
    for (const TestImage& shot : shots) {
        for (int y = 20; y < 480; y += 110) {
            for (int x = 20; x < 640; x += 150) EXPECT_TRUE(IsWhite(shot, x, y)) << x << "," << y;
        }
    }
    const std::string folder = tree.saveFolder() + "/";
    EXPECT_EQ(access((folder + "TRUCKER1.GVX").c_str(), F_OK), 0);
    EXPECT_NE(access((folder + "TRUCKER1.GVX.lock").c_str(), F_OK), 0);
    EXPECT_NE(access((folder + "TRUCKER1.GVX.tmp").c_str(), F_OK), 0);
    EXPECT_EQ(SaveFiles::CheckFile("TRUCKER1", SaveFiles::Kind::Save), SaveFiles::Check::Good);

    // The second start: a lock left behind, as after a crash during a later save.
    FILE* lock = fopen((folder + "TRUCKER1.GVX.lock").c_str(), "wb");
    ASSERT_NE(lock, nullptr);
    fclose(lock);
    ready = 0;
    frames = 0;
    g_QuitFlag = 0;
    g_FrameCounter = 0;
    GameClock::ResetAll();
    ClearPendingFatalMessage();
    uint32_t loadedAt = 0;
    int32_t loadedCash = 0, loadedCharacter = 0;
    std::string loadedName;
    bool lockGone = false;
    onFrame = [&](uint32_t at) {
        if (!waitReady(at)) return;
        GSTopState* top = GSTopState::Instance();
        const uint32_t t = at - ready;
        if (t == 5) {
            EXPECT_NE(g_PlayerProfile->GetCareer().m_Cash, savedCash) << "a fresh profile before the load";
            top->SpawnState(new GSPCLoadGameState("TRUCKER1"), false, false);
            return;
        }
        if (t > 5 && loadedAt == 0 && GetSaveLoadedFlag()) {
            loadedAt = at;
            loadedCash = g_PlayerProfile->GetCareer().m_Cash;
            loadedCharacter = g_PlayerProfile->GetCareer().m_Character;
            loadedName = g_PlayerProfile->m_PlayerName;
            lockGone = access((folder + "TRUCKER1.GVX.lock").c_str(), F_OK) != 0;
            g_QuitFlag = 1;
        }
    };
    SetSaveLoadedFlag(false);
    EXPECT_EQ(RunApp(), 0);
    ASSERT_NE(loadedAt, 0u) << "the load finished";
    EXPECT_EQ(loadedName, "TRUCKER1");
    EXPECT_EQ(loadedCash, savedCash);
    EXPECT_EQ(loadedCharacter, 32);
    EXPECT_TRUE(lockGone);
    SetSaveLoadedFlag(false);
}

// The screen that asks for the save list (as the profile menu does).
class SaveListCaller : public States::BaseState {
public:
    SaveListCaller() { SetName("SaveListCaller"); }
    int32_t Update() override { return -1; }
};

// Pixels of the focused label's yellow within the rectangle.
int YellowPixels(const TestImage& image, const Rect& r) {
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            const uint32_t p = image.at(int(float(x) * sx), int(float(y) * sy));
            const int red = int(p >> 16 & 0xFF), green = int(p >> 8 & 0xFF), blue = int(p & 0xFF);
            n += (red > 150 && green > 130 && blue < 110) ? 1 : 0;
        }
    }
    return n;
}

TEST_F(MilestoneLoop, TheSaveListShowsASaveTheAutoSaveWroteAndLoadsIt) {
    enum Phase { WAIT, SAVING, OPENING, SHOWN, LOADING, DONE };
    Phase phase = WAIT;
    uint32_t since = 0;
    SaveListCaller* caller = nullptr;
    GSPCLoadSaveState* list = nullptr;
    int32_t savedCash = 0, loadedCash = -1, saveResult = 0;
    bool launched = false, loaded = false;
    std::u16string label;
    Rect labelRect{};
    TestImage shown;
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        switch (phase) {
        case WAIT:
            if (top && top->GetPhase() == States::BaseState::PhaseRunning && g_PlayerProfile &&
                g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
                g_PlayerProfile->SetName("RIVER");
                g_PlayerProfile->GetCareer().AddCash(1234);
                savedCash = g_PlayerProfile->GetCareer().GetCash();
                launched = CallLoadSaveLauncher(nullptr, GAMESAVEMODE_AUTOSAVE, nullptr);
                next(SAVING, at);
            }
            break;
        case SAVING:
            if (at - since > 2 && !IsAutoSaveBusy()) {
                saveResult = TakeAutoSaveResult();
                // The career moves on after the save; the load must bring the saved one back.
                g_PlayerProfile->GetCareer().AddCash(5000);
                caller = new SaveListCaller;
                top->SpawnSubState(3, caller, false, false);
                next(OPENING, at);
            }
            break;
        case OPENING:
            if (caller->GetPhase() != States::BaseState::PhaseRunning) break;
            if (list == nullptr) {
                CallLoadSaveLauncher(caller, GAMESAVEMODE_LOAD, nullptr);
                list = dynamic_cast<GSPCLoadSaveState*>(caller->GetQueuedChild() ? caller->GetQueuedChild()
                                                                                 : caller->GetChild());
                if (list == nullptr) next(DONE, at);
                break;
            }
            if (list->GetPhase() == States::BaseState::PhaseRunning && list->GetList() &&
                list->GetList()->IsViewReady() && list->GetStrip().GetStep() == MenuStrip::STEP_OPEN) {
                next(SHOWN, at);
            }
            if (at - since > 300) next(DONE, at);
            break;
        case SHOWN:
            if (at - since == 20) {
                shown = Presented();
                if (!list->GetEntries().empty()) {
                    label = list->GetEntries()[0]->label;
                    labelRect = list->GetEntries()[0]->button->GetClientRect();
                }
                PushKey(SDL_SCANCODE_RETURN, true);
            }
            if (at - since == 21) {
                PushKey(SDL_SCANCODE_RETURN, false);
                next(LOADING, at);
            }
            break;
        case LOADING:
            if (!loaded && GetSaveLoadedFlag()) {
                loaded = true;
                loadedCash = g_PlayerProfile ? g_PlayerProfile->GetCareer().GetCash() : -1;
            }
            if ((loaded && caller->GetChild() == nullptr) || at - since > 300) next(DONE, at);
            break;
        case DONE:
            if (at - since == 2) g_QuitFlag = 1;
            break;
        }
    };
    SetSaveLoadedFlag(false);
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(phase, DONE);
    EXPECT_TRUE(launched);
    EXPECT_EQ(saveResult, AUTOSAVE_SAVED);
    EXPECT_EQ(label, u"RIVER") << "the list shows the save by its name";
    ASSERT_GT(shown.width, 0);
    EXPECT_GT(labelRect.w, 0);
    EXPECT_GT(YellowPixels(shown, labelRect), 20) << "the focused label is drawn";
    EXPECT_TRUE(loaded) << "SAVE_LOADED";
    EXPECT_TRUE(std::ifstream(tree.saveFolder() + "/RIVER.GVX").good());
    EXPECT_EQ(loadedCash, savedCash) << "the saved career is back";
}

} // namespace
