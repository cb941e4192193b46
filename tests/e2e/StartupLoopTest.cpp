// The real start-up and message loop, headless, in this process.
#include "GameTree.h"
#include "TextTableBytes.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "shell/pc/PCTimer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
struct LoopProbe {
    uint32_t quitAtFrame = 0;
    uint32_t frames = 0;
    // Interface time at each frame's start.
    std::vector<float> interfaceTimes;
    std::function<void(LoopProbe&)> onFrame;
};

void Hook(void* context) {
    LoopProbe& probe = *static_cast<LoopProbe*>(context);
    probe.interfaceTimes.push_back(g_InterfaceTime);
    ++probe.frames;
    if (probe.onFrame) {
        probe.onFrame(probe);
    }
    if (probe.quitAtFrame && probe.frames >= probe.quitAtFrame) {
        g_QuitFlag = 1;
    }
}

struct LoopFixture : testing::Test {
    GameTree tree;
    LoopProbe probe;
    void SetUp() override {
        GameClock::ResetAll();
        g_QuitFlag = 0;
        g_FrameCounter = 0;
        SetPlatformFrameHook(Hook, &probe);
    }
    void TearDown() override {
        SetPlatformFrameHook(nullptr, nullptr);
        g_QuitFlag = 0;
    }
    int RunApp() {
        CGVX app;
        char program[] = "gravonne";
        char* argv[] = {program};
        return AfxWinMain(&app, 1, argv);
    }
};
} // namespace

TEST_F(LoopFixture, RunsPacedFixedStepFramesAndExitsCleanly) {
    probe.quitAtFrame = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunApp(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(g_FrameCounter, 300u);
    // Frames are at least one step long, so 300 frames take at least 5 s, and every
    // frame ran at least one step of the interface clock.
    EXPECT_GE(seconds, 299.0 / 60.0);
    EXPECT_GE(g_InterfaceTime, 300.0f / 60.0f - 1e-3f);
    EXPECT_NEAR(g_InterfaceTime, static_cast<float>(seconds), 0.25f);
    for (size_t i = 1; i < probe.interfaceTimes.size(); ++i) {
        const float steps = (probe.interfaceTimes[i] - probe.interfaceTimes[i - 1]) * 60.0f;
        EXPECT_GE(steps, 0.99f);
        EXPECT_LE(steps, 10.01f);
    }
}

TEST_F(LoopFixture, FocusLossPausesAndRegainResumesWithoutCatchingUp) {
    std::thread waker;
    uint32_t resumedAt = 0;
    probe.quitAtFrame = 120;
    probe.onFrame = [&](LoopProbe& p) {
        if (p.frames == 30) {
            HWND window = static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle();
            PostMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
            // The loop now blocks; 0.5 s later the window gets the focus back.
            Uint32 id = SDL_GetWindowID(Win32GetSDLWindow(window));
            waker = std::thread([id] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                SDL_Event e{};
                e.type = SDL_WINDOWEVENT;
                e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
                e.window.windowID = id;
                SDL_PushEvent(&e);
            });
        }
        if (p.frames == 31) {
            resumedAt = p.frames;
            EXPECT_FALSE(PCTimer::getInstance()->IsPaused());
            EXPECT_GT(PCTimer::getInstance()->ElapsedAtLastResumeMs(), 0.0);
        }
    };
    EXPECT_EQ(RunApp(), 0);
    if (waker.joinable()) {
        waker.join();
    }
    ASSERT_EQ(resumedAt, 31u);
    ASSERT_GE(probe.interfaceTimes.size(), 32u);
    // Frame 30 ran, then half a second passed in the background: the first frame
    // after the resume simulates about one step, not thirty.
    const float steps = (probe.interfaceTimes[31] - probe.interfaceTimes[30]) * 60.0f;
    EXPECT_LE(steps, 2.01f);
    EXPECT_GE(steps, 0.99f);
}

TEST_F(LoopFixture, CloseRequestsEndTheProgram) {
    // 0: a request from outside the program (a signal); 1: Alt+F4; 2: the window's close
    // button. The last two go through the quit confirmation in the state tree.
    for (int variant = 0; variant < 3; ++variant) {
        g_FrameCounter = 0;
        g_QuitFlag = 0;
        probe.frames = 0;
        probe.quitAtFrame = 0;
        probe.onFrame = [variant](LoopProbe& p) {
            if (p.frames > 1) {
                ASSERT_NE(GSTopState::Instance(), nullptr) << "the state tree runs under the top state";
            }
            if (p.frames == 20) {
                SDL_Event e{};
                const Uint32 id =
                    SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
                if (variant == 0) {
                    e.type = SDL_QUIT;
                } else if (variant == 1) {
                    e.type = SDL_KEYDOWN;
                    e.key.keysym.sym = SDLK_F4;
                    e.key.keysym.mod = KMOD_LALT;
                    e.key.windowID = id;
                } else {
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = SDL_WINDOWEVENT_CLOSE;
                    e.window.windowID = id;
                }
                SDL_PushEvent(&e);
            }
            ASSERT_LT(p.frames, 200u) << "the close request was not honoured";
        };
        LogCapture log;
        EXPECT_EQ(RunApp(), 0);
        EXPECT_GE(g_FrameCounter, 20u);
        EXPECT_LT(g_FrameCounter, 25u);
        EXPECT_EQ(log.contains("GSPCQuitConfirm: quitting"), variant != 0) << variant;
        EXPECT_EQ(GSTopState::Instance(), nullptr) << "the tree was left at exit";
    }
}

TEST_F(LoopFixture, StartUpSetsTheInstalledLanguageAndTheFrontEndLoadsItsTexts) {
    // Without a data-file index the tables are opened from the working folder.
    tree.setInstalled(4); // language 3
    tree.dir().write("game/pc/bin/text0300.lda", LdaTable('0', {LdaNarrow("Seleziona")}));
    tree.dir().write("game/pc/bin/text0305.lda", LdaTable('1', {LdaWide(u"Freccia \u2191")}));
    tree.dir().write("game/pc/bin/text0100.lda", LdaTable('0', {LdaNarrow("Valider")}));
    tree.dir().write("game/pc/bin/text0105.lda", LdaTable('0', {LdaNarrow("Haut")}));
    bool checked = false;
    probe.onFrame = [&](LoopProbe& p) {
        if (p.frames == 10) {
            checked = true;
            EXPECT_EQ(g_CurrentLanguage, 3);
            EXPECT_EQ(lstring::GetSlotCount(), 200) << "the front end made the string pool";
            EXPECT_STREQ(text::GetNarrow(text::MakeId(0, 0)), "Seleziona");
            ASSERT_NE(text::GetWide(text::MakeId(5, 0)), nullptr);
            EXPECT_EQ(std::u16string(text::GetWide(text::MakeId(5, 0))), u"Freccia \u2191");
            // A language chosen later reloads both sections and asks the tree to reload.
            int32_t result = -1;
            for (int i = 0; i < 100 && result == -1; ++i) {
                result = text::SetLanguage(1);
            }
            EXPECT_EQ(result, 0);
            EXPECT_STREQ(text::GetNarrow(text::MakeId(5, 0)), "Haut");
            EXPECT_TRUE(GetGlobalTopState().HasFlag(States::BaseState::Reloading));
            ASSERT_NE(GSTopState::Instance(), nullptr);
            EXPECT_TRUE(GSTopState::Instance()->HasFlag(States::BaseState::Reloading));
            g_QuitFlag = 1;
        }
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(log.contains("Language set to ITALIANO"));
    EXPECT_TRUE(log.contains("lstring::Release()"));
    EXPECT_EQ(lstring::GetSlotCount(), 0) << "released at exit";
    EXPECT_FALSE(text::IsSectionLoaded(0)) << "unloaded at exit";
    EXPECT_FALSE(text::IsSectionLoaded(5));
    text::SetLanguage(0);
}
