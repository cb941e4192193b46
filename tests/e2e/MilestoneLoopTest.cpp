// The milestone run: the real start-up and frame loop, headless on the demo tree with a
// documents folder of its own, from the top state's load to a clean exit. Each stage of
// the game adds its part here.

#include "GameLoop.h"
#include "QuestionKeys.h"
#include "ScreenRead.h"
#include "FrontEndRead.h"
#include "VirtualPad.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSInitState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GSPressStartState.h"
#include "frontend/pc/AutoSaveState.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/GSPCLoadSaveState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "frontend/pc/SaveFiles.h"
#include "frontend/PlayVideoState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "platform/dshow/DShowTestHooks.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "states/StateHooks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace milestone_loop_test {

namespace {

// Draws the whole screen white below everything, so that the fade and the load screen
// show against it.
class WhiteScreenState : public States::BaseState {
public:
    WhiteScreenState() { SetName("WhiteScreen"); }
    int32_t Update() override { return -1; }
    void Draw() override { GrDrawFilledRect(0, 0, 100, 640, 480, 0xFFFFFFFFu); }
};

struct MilestoneLoop : GameLoopTest {
    // The top state runs, the world load has ended and the boot's title has been sent
    // away: the screen is the test's own from here.
    bool BootedWithoutTitle(GSTopState* top) {
        return top->GetPhase() == States::BaseState::PhaseRunning && TitleSentAway() &&
               g_GameWorld->GetLoadResult() != WorldLoadResult::NONE &&
               g_GameWorld->GetLoadResult() != WorldLoadResult::BUSY;
    }

    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull); // one fixed step a frame
    }
};

TEST_F(MilestoneLoop, TheFrontEndLoadsInStepsShowsItsFadeAndLoadScreenAndExitsCleanly) {
    DrawPictures();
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

// One logo as the run saw it.
struct LogoRun {
    std::string file;
    uint32_t first = 0, last = 0; // the frames it existed in
    uint32_t shownAt = 0;         // the first frame after its picture reached the texture
    bool wide = false;
    TestImage picture;
};
LogoRun Started(const char* file, uint32_t at) {
    LogoRun run;
    run.file = file;
    run.first = run.last = at;
    return run;
}

TEST_F(MilestoneLoop, TheBootPlaysBothLogosCancelSkipsTheSecondThenTheWorldLoadsAndTheTitleScreenFollows) {
    DrawPictures();
    CopyFromGameTree({"pc/videos"});
    std::vector<LogoRun> logos;
    PlayVideoState* current = nullptr;
    uint32_t pressedAt = 0, titleAt = 0;
    bool worldBeforeTitle = false;
    onFrame = [&](uint32_t at) {
        // The decoder keeps pace with the fake clock: each frame waits until it has
        // handed on every picture that is due.
        if (GrVideoGraph() != nullptr) DirectShowWaitUntilIdle(GrVideoGraph(), 20000);
        PlayVideoState* logo = RunningLogo();
        if (logo != current && logo != nullptr) {
            logos.push_back(Started(logo->GetFileName(), at));
        }
        current = logo;
        if (logo != nullptr) {
            LogoRun& run = logos.back();
            run.last = at;
            run.wide = logo->IsWide();
            if (run.shownAt == 0 && logo->GetPhase() == States::BaseState::PhaseRunning && GrVideoGraph() &&
                DirectShowFramesRendered(GrVideoGraph()) > 0) {
                run.shownAt = at;
            } else if (run.shownAt != 0 && at == run.shownAt + 2) {
                run.picture = Presented(); // drawn after the picture was in the texture
                if (logos.size() == 2) {
                    PushKey(SDL_SCANCODE_ESCAPE, true);
                    pressedAt = at;
                }
            } else if (pressedAt != 0 && at == pressedAt + 1) {
                PushKey(SDL_SCANCODE_ESCAPE, false);
            }
        }
        if (titleAt == 0 && TitleScreenUp()) {
            titleAt = at;
            worldBeforeTitle = g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED;
        }
        if (titleAt != 0 && at == titleAt + 3) g_QuitFlag = 1;
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(logos.size(), 2u) << log.text();
    EXPECT_EQ(logos[0].file, "velmira.mpg");
    EXPECT_EQ(logos[1].file, "quarlex.mpg");
    EXPECT_FALSE(logos[0].wide);
    EXPECT_TRUE(logos[1].wide);
    ASSERT_GT(logos[0].picture.width, 0) << "a picture of the first logo was presented";
    ASSERT_GT(logos[1].picture.width, 0) << "a picture of the second logo was presented";
    const TestImage& first = logos[0].picture;
    const TestImage& second = logos[1].picture;
    const int w = first.width, h = first.height;
    // The first logo (4:3) fills the screen; its first frames' top-left cells are red.
    EXPECT_TRUE(IsNear(first, w / 8, h / 4, 208, 48, 48)) << std::hex << first.at(w / 8, h / 4);
    EXPECT_TRUE(IsNear(first, w / 8, 8, 208, 48, 48)) << "no bar above a 4:3 logo";
    // The second (16:9) between black bars of 60 of the 480 lines each; its dark cells are blue.
    EXPECT_TRUE(IsBlack(second, w / 2, h * 30 / 480));
    EXPECT_TRUE(IsBlack(second, w / 2, h * 450 / 480));
    EXPECT_TRUE(IsBlack(second, w / 8, h * 54 / 480)) << "the bar ends at line 60";
    EXPECT_TRUE(IsNear(second, w / 8, h * 66 / 480, 48, 80, 208)) << "the picture starts at line 60";
    EXPECT_TRUE(IsNear(second, w / 8, h * (60 + 90) / 480, 48, 80, 208)) << std::hex << second.at(w / 8, h * 150 / 480);
    // The first played its 50 pictures (2 s, 120 frames); cancel ended the second at once.
    EXPECT_GE(logos[0].last - logos[0].first, 110u);
    ASSERT_NE(pressedAt, 0u);
    EXPECT_LE(logos[1].last, pressedAt + 3) << "cancel skipped the second logo";
    EXPECT_TRUE(log.contains("*** finished video"));
    // Then the trading world, then the title screen in the boot states' place.
    ASSERT_NE(titleAt, 0u) << log.text();
    EXPECT_TRUE(worldBeforeTitle);
    EXPECT_TRUE(log.contains("trading world read from GameWorld.txt"));
    EXPECT_TRUE(log.contains("  Spawn PressStart"));
    EXPECT_EQ(PlayVideoState::GetRunningCount(), 0);
}

TEST_F(MilestoneLoop, WithoutTheClipsEachLogoFinishesAtOnce) {
    // The fixture's tree has no video folder. A logo without its clip ends in its first
    // update, inside one frame: the frames from the boot states' start to the end of
    // the logos show how long the two took together.
    uint32_t bootAt = 0, logosGoneAt = 0, titleAt = 0;
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        States::BaseState* init = top ? top->GetSubState(0) : nullptr;
        const bool booting = init != nullptr && std::strcmp(init->GetName(), "GSInitState") == 0;
        if (bootAt == 0 && booting) bootAt = at;
        if (bootAt != 0 && logosGoneAt == 0 && (!booting || init->GetSubState(GSInitState::VIDEO_SUBSTATE) == nullptr)) {
            logosGoneAt = at;
        }
        if (titleAt == 0 && TitleScreenUp()) titleAt = at;
        if (titleAt != 0) g_QuitFlag = 1;
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(bootAt, 0u) << log.text();
    ASSERT_NE(logosGoneAt, 0u) << log.text();
    EXPECT_LE(logosGoneAt - bootAt, 8u) << "two clips of 2 s would take 240 frames";
    const std::string text = log.text();
    const size_t first = text.find("velmira.mpg"), second = text.find("quarlex.mpg");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_TRUE(log.contains("*** finished video"));
    EXPECT_NE(titleAt, 0u) << "the boot went on to the title screen";
    EXPECT_EQ(g_GameWorld->GetLoadResult(), WorldLoadResult::LOADED);
}

// The title screen once the boot (without its logo clips) has opened it, on the loopback
// sound device (its mix advances one step's worth a frame, so the start sound ends on the
// frames' clock).
TEST_F(MilestoneLoop, TheTitleShowsItsPicturesInPlaceAndStartTakesItThroughTheSaveCheckToTheFrontEndStep) {
    DrawPictures();
    DirectSoundUseLoopback(44100);
    uint32_t spawned = 0, built = 0, atFrontEnd = 0;
    TestImage title;
    std::vector<int32_t> steps;
    std::string holder; // what holds the title's place once it has handed over
    onFrame = [&](uint32_t at) {
        std::vector<float> mix(2 * 735);
        DirectSoundRenderLoopback(mix.data(), 735);
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (spawned == 0) {
            if (TitleScreenUp()) spawned = at;
            return;
        }
        if (atFrontEnd != 0 && at == atFrontEnd + 30) {
            States::BaseState* next = top->GetSubState(0);
            holder = next ? next->GetName() : "";
            g_QuitFlag = 1;
        }
        auto* screen = dynamic_cast<GSPressStartState*>(top->GetSubState(0));
        if (screen == nullptr) return;
        if (built == 0) {
            if (screen->IsBuilt()) built = at;
            return;
        }
        // 4.5 s after the build every picture has popped in and the prompt stands.
        if (at == built + 270) title = Presented();
        if (at == built + 272) PushKey(SDL_SCANCODE_RETURN, true);
        if (at == built + 274) PushKey(SDL_SCANCODE_RETURN, false);
        if (at >= built + 272 && (steps.empty() || steps.back() != screen->GetStep())) steps.push_back(screen->GetStep());
        if (atFrontEnd == 0 && screen->GetStep() == GSPressStartState::STEP_FRONT_END) atFrontEnd = at;
        if (at > built + 900) g_QuitFlag = 1; // astray: fails below
    };
    lastFrame = 2000;
    EXPECT_EQ(RunApp(), 0);
    DirectSoundUseLoopback(0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(built, 0u) << "the title built its screen";
    EXPECT_LT(built - spawned, 120u) << "its archive, sounds and playlist loaded within 2 s";

    // Each picture's own colour at a point that only it covers (centres from the layout).
    struct Spot {
        const char* name;
        int x, y, r, g, b;
    };
    const Spot spots[] = {
        {"SPIKYSTAR", 307, 190, 255, 204, 0}, {"BIGGRAVO", 300, 130, 255, 136, 0}, {"VANTROSE", 380, 240, 221, 34, 34},
        {"TWO", 441, 206, 34, 102, 238},       {"BANNER", 320, 445, 34, 170, 68},   {"MA", 320, 300, 153, 51, 204},
        {"ZELVIE", 211, 340, 238, 119, 187},   {"TORNIK", 415, 321, 0, 170, 170},   {"WENK", 150, 330, 170, 102, 51},
        {"AMBREL", 492, 345, 102, 204, 255},   {"STICKER", 100, 420, 17, 34, 85},
    };
    for (const Spot& s : spots) {
        EXPECT_TRUE(IsNear(title, s.x, s.y, s.r, s.g, s.b))
            << s.name << " at " << s.x << ", " << s.y << ": " << Channel(title, s.x, s.y, 16) << " "
            << Channel(title, s.x, s.y, 8) << " " << Channel(title, s.x, s.y, 0);
    }

    // The strap line (a light picture) over the banner.
    for (int shift : {16, 8, 0}) EXPECT_GT(Channel(title, 320, 403, shift), 170) << "TRUCKMETEXT";

    // Start: the save check, the wait for its screens, the fade-out, and the front end's step.
    const std::vector<int32_t> expected = {2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(holder, "GSFrontEndState") << "the front end takes the title's place";
}

// Alt+F4 over the screen that is up asks before quitting: the screen darkens under the
// question with "No" focused; select keeps the game running; a second Alt+F4 and the
// answer "Y" (left to it, then select) end the game with a clean exit.
TEST_F(MilestoneLoop, AltF4AsksBeforeQuittingAndOnlyYesEndsTheGame) {
    DrawPictures();
    uint32_t ready = 0, keptRunningAt = 0;
    TestImage before, asking;
    std::string firstQuestion, secondQuestion;
    bool noFocused = false, yesFocused = true;
    Rect body{}, noButton{}, yesButton{};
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
            if (!BootedWithoutTitle(top)) return;
            ready = at;
            // The screen below: white, beside the top state's own (sub-state 7 is free).
            top->SpawnSubState(7, new WhiteScreenState, false, false);
            return;
        }
        const uint32_t t = at - ready;
        switch (t) {
        case 5:
            before = Presented();
            AltF4();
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
            AltF4();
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

// After a game the front end comes back with both flags, as the game's end spawns it: the
// backdrop with "BACKGROUND", the main menu's logo and six buttons. Back asks the quit
// question; yes holds a load screen up until the front-end sounds have switched back from
// the career's character to the bank of no character, then the title screen takes the
// front end's place and the front end gives its bank back.
TEST_F(MilestoneLoop, TheMainMenuAfterAGameQuitsToTheTitleScreenBehindALoadScreen) {
    DrawPictures();
    enum Phase { WAIT, CHARACTER, OPENING, SHOWN, ASKED, TO_YES, ANSWERED, QUITTING, TITLE, DONE };
    Phase phase = WAIT;
    uint32_t since = 0;
    GSMainMenuState* menu = nullptr;
    TestImage shown, loading;
    Rect buttonRects[GSMainMenuState::BUTTON_COUNT] = {};
    int buttons = 0, loadFrames = 0;
    int32_t characterWhenLoadUp = 0, characterWhenLoadDown = 0;
    bool asked = false, frontEndGone = false, bankGone = false, screenAtRest = false;
    std::string holder;
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    auto dialog = [&]() { return dynamic_cast<GSConfirmDialogState*>(menu->GetChild()); };
    onFrame = [&](uint32_t at) {
        GSTopState* top = ReadyTop();
        if (top == nullptr) return;
        switch (phase) {
        case WAIT:
        case CHARACTER:
            // The career's character chose its own front-end sounds.
            if (FESounds::LoadForCharacter(29)) {
                top->SpawnSubState(0, new GSFrontEndState(true, true), false, false);
                next(OPENING, at);
            }
            break;
        case OPENING:
            menu = FrontEndMenu();
            if (menu && menu->GetPhase() == States::BaseState::PhaseRunning) next(SHOWN, at);
            break;
        case SHOWN:
            if (at - since == 90) {
                shown = Presented();
                for (int i = 0; i < GSMainMenuState::BUTTON_COUNT; ++i) {
                    if (menu->GetButton(i) == nullptr) continue;
                    buttonRects[buttons++] = menu->GetButton(i)->GetClientRect();
                }
                PushKey(SDL_SCANCODE_ESCAPE, true);
            }
            if (at - since == 91) {
                PushKey(SDL_SCANCODE_ESCAPE, false);
                next(ASKED, at);
            }
            break;
        case ASKED:
            if (dialog() && dialog()->GetPhase() == States::BaseState::PhaseRunning && at - since > 20) {
                asked = std::strcmp(dialog()->GetMessageWord(), "EXIT:QUITGAME") == 0;
                next(TO_YES, at);
            }
            if (at - since > 200) next(DONE, at); // a hang: fails below
            break;
        case TO_YES: {
            const YesStep step = StepTowardsYes(dialog(), at - since);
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
            if (at - since > 200) next(DONE, at);
            break;
        case QUITTING:
            if (top->IsLoadScreenRequested()) {
                ++loadFrames;
                if (at - since == 2) loading = Presented();
            } else {
                characterWhenLoadDown = FESounds::GetCurrentCharacter();
                next(TITLE, at);
            }
            if (at - since > 400) next(DONE, at);
            break;
        case TITLE:
            if (GSFrontEndState::s_Active == nullptr && top->GetSubState(0)) {
                holder = top->GetSubState(0)->GetName();
                frontEndGone = true;
            }
            if (frontEndGone && at - since > 3) {
                bool frontBank = false;
                for (T_ARCBANK* bank = T_ARCBANK::GetFirstBank(); bank; bank = bank->GetNext()) {
                    frontBank = frontBank || (std::strcmp(bank->GetName(), "FrontEnd") == 0 && !bank->IsDeletePending());
                }
                bankGone = !frontBank;
                screenAtRest = top->GetFadeRequests() == 0 && top->GetLoadScreenRequests() == 0 &&
                               top->GetPromptEnableCount() == 0 && g_BlockPause == 0;
                next(DONE, at);
            }
            if (at - since > 600) next(DONE, at);
            break;
        case DONE:
            g_QuitFlag = 1;
            break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    ASSERT_EQ(phase, DONE);

    // "BACKGROUND"'s amber band left of the logo, the orange logo at x 198, six labelled buttons.
    EXPECT_TRUE(Channel(shown, 60, 325, 16) > 120 && Channel(shown, 60, 325, 16) > Channel(shown, 60, 325, 8) &&
                Channel(shown, 60, 325, 8) > Channel(shown, 60, 325, 0))
        << "BACKGROUND";
    EXPECT_TRUE(IsNear(shown, 198 - 76, 237, 200, 120, 40)) << "MAINLOGO";
    EXPECT_EQ(buttons, 6);
    for (int i = 0; i < buttons; ++i) {
        const Rect& r = buttonRects[i];
        int label = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) label += Channel(shown, x, y, 16) > 150 && Channel(shown, x, y, 8) > 150;
        EXPECT_GT(label, 10) << "button " << i;
    }

    // The quit question, then the load screen until the sounds are those of no character.
    EXPECT_TRUE(asked);
    EXPECT_EQ(characterWhenLoadUp, 29);
    EXPECT_GT(loadFrames, 2);
    EXPECT_TRUE(IsNear(loading, 521, 416, 48, 224, 96)) << "LOAD_TEXT";
    EXPECT_EQ(characterWhenLoadDown, -1);
    EXPECT_TRUE(frontEndGone);
    EXPECT_EQ(holder, "GSPressStartState");
    EXPECT_TRUE(bankGone);
    EXPECT_TRUE(screenAtRest);
}



// A new career from the profile menu: the front end opens the profile menu (no saves:
// new career focused), select opens the character select, right and select choose 32,
// "trucker1" is typed into the name entry and accepted; the first auto-save writes
// TRUCKER1.GVX and the main menu opens.
TEST_F(MilestoneLoop, ANewCareerIsChosenNamedSavedAndReachesTheMainMenu) {
    DrawPictures();
    enum Phase { BOOT, PROFILE, CHARACTER, NAME, SAVING, MENU, DONE };
    Phase phase = BOOT;
    uint32_t since = 0;
    std::vector<std::string> names; // the deepest screen's name each time it changes
    TestImage profileFrame, characterFrame, nameFrame;
    int32_t chosen = -1;
    std::string typed;
    bool newCareerFocused = false, countsAtRest = false;
    int32_t careerCharacter = -1;
    std::string profileName;
    int typedCount = 0;
    const char* const word = "trucker1";
    auto next = [&](Phase p, uint32_t at) {
        phase = p;
        since = at;
    };
    auto tap = [&](SDL_Scancode key, uint32_t at, uint32_t when) {
        if (at - since == when) PushKey(key, true);
        if (at - since == when + 1) PushKey(key, false);
    };
    onFrame = [&](uint32_t at) {
        GSTopState* top = GSTopState::Instance();
        if (top == nullptr) return;
        if (States::BaseState* deepest = DeepestScreen(top)) {
            if (names.empty() || names.back() != deepest->GetName()) names.push_back(deepest->GetName());
        }
        switch (phase) {
        case BOOT:
            if (top->GetPhase() == States::BaseState::PhaseRunning &&
                g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED) {
                top->SpawnSubState(0, new GSFrontEndState(false, false), false, false);
                next(PROFILE, at);
            }
            break;
        case PROFILE: {
            GSProfileMenuState* menu = FindScreen<GSProfileMenuState>(top);
            if (menu == nullptr || menu->GetPhase() != States::BaseState::PhaseRunning) {
                since = at;
                break;
            }
            // The logo pops in after 0.6 s and settles by 0.9 s.
            if (at - since == 60) {
                profileFrame = Presented();
                MenuButton* b = menu->GetButton(GSProfileMenuState::NEW_CAREER);
                newCareerFocused = b != nullptr && b->GetControl().IsFocused();
            }
            tap(SDL_SCANCODE_RETURN, at, 61);
            if (FindScreen<GSCharacterSelectState>(top) != nullptr) next(CHARACTER, at);
            break;
        }
        case CHARACTER: {
            if (FindScreen<GSPCEnterNameState>(top) != nullptr) {
                next(NAME, at);
                break;
            }
            GSCharacterSelectState* select = FindScreen<GSCharacterSelectState>(top);
            if (select == nullptr) break;
            if (select->GetPhase() != States::BaseState::PhaseRunning ||
                select->GetPanel().GetStep() < MenuStrip::STEP_OPEN) {
                since = at;
                break;
            }
            tap(SDL_SCANCODE_RIGHT, at, 2);
            // Driver 32 settled, his portrait slid in (1500 pixels a second from x 704).
            if (chosen < 0 && at - since >= 30 && select->GetCurrent() == 32 && select->IsSettled()) {
                characterFrame = Presented();
                chosen = select->GetCurrent();
                since = at;
            }
            if (chosen >= 0) tap(SDL_SCANCODE_RETURN, at, 1);
            break;
        }
        case NAME: {
            GSPCEnterNameState* entry = FindScreen<GSPCEnterNameState>(top);
            if (entry == nullptr || entry->GetPhase() != States::BaseState::PhaseRunning ||
                entry->GetStrip().GetStep() < MenuStrip::STEP_OPEN) {
                since = at;
                break;
            }
            // One character a frame: the input adapter keeps one typed character.
            if (typedCount < 8 && (at - since) % 2 == 1) {
                const char one[2] = {word[typedCount++], '\0'};
                PushText(one);
            }
            if (at - since == 20) {
                typed = entry->GetText();
                nameFrame = Presented();
            }
            tap(SDL_SCANCODE_RETURN, at, 21);
            if (at - since > 22) next(SAVING, at);
            break;
        }
        case SAVING: {
            GSMainMenuState* menu = FindScreen<GSMainMenuState>(top);
            if (menu != nullptr && menu->GetPhase() == States::BaseState::PhaseRunning) next(MENU, at);
            if (at - since > 600) next(DONE, at);
            break;
        }
        case MENU:
            if (at - since == 3) {
                countsAtRest = top->GetFadeRequests() == 0 && top->GetLoadScreenRequests() == 0 && g_BlockPause == 0;
                careerCharacter = g_PlayerProfile->GetCareer().m_Character;
                profileName = g_PlayerProfile->m_PlayerName;
                next(DONE, at);
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    lastFrame = 1500;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_STREQ(GetPendingFatalMessage(), "");
    ASSERT_EQ(phase, DONE) << frames << " frames";

    // The screens in order.
    const std::vector<std::string> order = {"GSProfileMenuState", "GSCharacterSelectState", "GSPCEnterNameState",
                                            "AutoSaveState", "GSMainMenuState"};
    size_t found = 0;
    for (const std::string& n : names) {
        if (found < order.size() && n == order[found]) ++found;
    }
    std::string seen;
    for (const std::string& n : names) seen += n + " ";
    EXPECT_EQ(found, order.size()) << seen;
    EXPECT_TRUE(newCareerFocused) << "no saves: the new career has the focus";
    EXPECT_EQ(chosen, 32);
    EXPECT_EQ(typed, "TRUCKER1");
    EXPECT_EQ(careerCharacter, 32) << "the career started with driver 32";
    EXPECT_EQ(profileName, "TRUCKER1");
    EXPECT_TRUE(countsAtRest);

    // The frames: the profile menu's logo (192 x 48, the demo logo's colour 64, 200, 220)
    // centred at x 198, y 237; Tornik's portrait (128 x 160, colour 230, 200, 60, drawn
    // over his truck) centred at (441, 283), read at its upper left clear of the head; the
    // typed name lit in the entry box at (320, 287) against the dark screen beside it.
    ASSERT_GT(profileFrame.width, 0);
    EXPECT_GT(MeanChannel(profileFrame, 150, 229, 250, 245, 8), 150.0) << "the profile logo's green";
    EXPECT_LT(MeanChannel(profileFrame, 150, 229, 250, 245, 16), 120.0) << "the profile logo's red";
    EXPECT_GT(MeanChannel(characterFrame, 380, 215, 388, 240, 16), 180.0) << "Tornik's portrait, red";
    EXPECT_GT(MeanChannel(characterFrame, 380, 215, 388, 240, 8), 150.0) << "Tornik's portrait, green";
    EXPECT_LT(MeanChannel(characterFrame, 380, 215, 388, 240, 0), 120.0) << "Tornik's portrait, blue";
    EXPECT_GT(MeanChannel(nameFrame, 280, 280, 360, 294, 16), MeanChannel(nameFrame, 200, 250, 230, 260, 16) + 10.0)
        << "the name in the box";

    // The save: TRUCKER1.GVX, a whole good save, and nothing left of the write around it.
    const std::string save = tree.saveFolder() + "/TRUCKER1.GVX";
    std::ifstream in(save, std::ios::binary);
    ASSERT_TRUE(in.good()) << save;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(SaveFiles::CheckBytes(bytes.data(), bytes.size()), SaveFiles::Check::Good);
    EXPECT_FALSE(std::ifstream(save + ".lock").good());
    EXPECT_FALSE(std::ifstream(save + ".tmp").good());
}

// The screen that asks for the save list (as the profile menu does).
class SaveListCaller : public States::BaseState {
public:
    SaveListCaller() { SetName("SaveListCaller"); }
    int32_t Update() override { return -1; }
};

TEST_F(MilestoneLoop, TheSaveListShowsASaveTheAutoSaveWroteAndLoadsIt) {
    DrawPictures();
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
            if (top && top->GetPhase() == States::BaseState::PhaseRunning && TitleSentAway() && g_PlayerProfile &&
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

// A second start in one process (the milestone's reload run) finds the packed data file
// open again and reaches the title screen as the first did.
TEST_F(MilestoneLoop, TheGameStartsASecondTimeInOneProcessAndReadsItsPackedFilesAgain) {
    for (int run = 1; run <= 2; ++run) {
        bool titleSeen = false;
        onFrame = [&](uint32_t) {
            if (TitleScreenUp()) {
                titleSeen = true;
                g_QuitFlag = 1;
            }
        };
        LogCapture log;
        EXPECT_EQ(RunApp(), 0) << "run " << run;
        EXPECT_STREQ(GetLastMessageBoxText(), "") << "run " << run;
        EXPECT_TRUE(titleSeen) << "run " << run << log.text();
        EXPECT_FALSE(log.contains("no streaming worker running")) << "run " << run;
    }
}

} // namespace milestone_loop_test
