// The real start-up and message loop, headless, in this process.
#include <thread>
#include "GameTree.h"
#include "TextTableBytes.h"
#include "VirtualPad.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "core/Archive.h"
#include "platform/win32/Time.h"
#include "shell/pc/PCTimer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

namespace startup_loop_test {

namespace {
// The loop's clock: it moves only when a test moves it, plus one microsecond each
// time it is read, so that no wait can spin for ever.
std::atomic<uint64_t> g_FakeNs{1'000'000'000ull};
std::atomic<uint64_t> g_FakeReads{0};
uint64_t FakeNow() {
    ++g_FakeReads;
    return g_FakeNs += 1000;
}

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
        g_FakeReads = 0;
        // No data-file index: the front end's required files are read from the working
        // folder (the shared menu archive and the trading world as built, texts 0 and 5 of
        // the installed language).
        std::filesystem::copy_file(GRAVONNE_STAGING "/GLOBALMENUASSETS.arc", tree.bin() + "/GLOBALMENUASSETS.arc");
        std::filesystem::copy_file(GRAVONNE_STAGING "/GameWorld.txt.arc", tree.bin() + "/GameWorld.txt.arc");
        tree.dir().write("game/pc/bin/text0000.lda", LdaTable('0', {LdaNarrow("Select")}));
        tree.dir().write("game/pc/bin/text0005.lda", LdaTable('0', {LdaNarrow("Up")}));
        SetFakeClock(FakeNow);
    }
    void TearDown() override {
        SetFakeClock(nullptr);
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
    // Frames of 20, 35 and 17 ms in turn, and one of 250 ms (15 steps of time): at most
    // ten steps run and the five whole steps beyond them are dropped, not carried.
    constexpr uint64_t kMs = 1'000'000ull;
    const uint64_t lengths[3] = {20 * kMs, 35 * kMs, 17 * kMs};
    constexpr uint32_t kLongFrame = 150;
    uint64_t planned = 0;
    probe.quitAtFrame = 300;
    probe.onFrame = [&](LoopProbe& p) {
        const uint64_t length = p.frames == kLongFrame ? 250 * kMs : lengths[p.frames % 3];
        planned += length;
        g_FakeNs += length;
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_EQ(g_FrameCounter, 300u);
    ASSERT_EQ(probe.interfaceTimes.size(), 300u);
    const double step = 1.0 / 60.0;
    // Time that passed before the last frame's steps: every planned frame but the
    // last, and at most a microsecond per read of the clock.
    const double passed = static_cast<double>(planned - lengths[300 % 3]) * 1e-9;
    const double reads = static_cast<double>(g_FakeReads.load()) * 1e-6;
    const double interface = probe.interfaceTimes.back();
    // The steps run make up the time that passed, less the five dropped steps and a
    // remainder under one step.
    EXPECT_LE(interface, passed + reads - 5 * step + 1e-3);
    EXPECT_GE(interface, passed - 6 * step - 1e-3);
    for (size_t i = 1; i < probe.interfaceTimes.size(); ++i) {
        const float steps = (probe.interfaceTimes[i] - probe.interfaceTimes[i - 1]) * 60.0f;
        EXPECT_GE(steps, 0.99f) << i;
        EXPECT_LE(steps, 10.01f) << i;
    }
    const float longSteps = (probe.interfaceTimes[kLongFrame] - probe.interfaceTimes[kLongFrame - 1]) * 60.0f;
    EXPECT_NEAR(longSteps, 10.0f, 0.01f);
    // Exit leaves no archive behind, released or not.
    EXPECT_EQ(GetFirstArchive(), nullptr);
}

TEST_F(LoopFixture, FocusLossPausesAndRegainResumesWithoutCatchingUp) {
    uint32_t resumedAt = 0;
    int waits = 0;
    probe.quitAtFrame = 120;
    probe.onFrame = [&](LoopProbe& p) {
        g_FakeNs += 17'000'000ull; // a little over one step a frame
        if (p.frames == 30) {
            PostMessageA(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle(), WM_ACTIVATEAPP, FALSE, 0);
        }
        if (p.frames == 31) {
            resumedAt = p.frames;
            EXPECT_FALSE(PCTimer::getInstance()->IsPaused());
            EXPECT_GE(PCTimer::getInstance()->ElapsedAtLastResumeMs(), 500.0);
        }
    };
    // The inactive loop pauses and blocks for messages: then half a second passes in
    // the background and the window gets the focus back.
    struct Waker {
        int* waits;
        static void Wake(void* context) {
            ++*static_cast<Waker*>(context)->waits;
            EXPECT_TRUE(PCTimer::getInstance()->IsPaused());
            g_FakeNs += 500'000'000ull;
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            e.window.windowID = SDL_GetWindowID(
                Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
            SDL_PushEvent(&e);
        }
    } waker{&waits};
    SetMessageWaitHook(&Waker::Wake, &waker);
    EXPECT_EQ(RunApp(), 0);
    SetMessageWaitHook(nullptr, nullptr);
    EXPECT_EQ(waits, 1);
    ASSERT_EQ(resumedAt, 31u);
    ASSERT_GE(probe.interfaceTimes.size(), 32u);
    // Frame 30 ran, then half a second passed in the background: the first frame
    // after the resume simulates about one step, not thirty.
    const float steps = (probe.interfaceTimes[31] - probe.interfaceTimes[30]) * 60.0f;
    EXPECT_LE(steps, 2.01f);
    EXPECT_GE(steps, 0.99f);
}

TEST_F(LoopFixture, CloseRequestsEndTheProgram) {
    // 0: a request from outside the program (a signal), which ends it at once; 1: Alt+F4
    // and 2: the window's close button, which both ask first through the quit
    // confirmation in the state tree: the answer "yes" (left to it, then select) ends it.
    for (int variant = 0; variant < 3; ++variant) {
        g_FrameCounter = 0;
        g_QuitFlag = 0;
        probe.frames = 0;
        probe.quitAtFrame = 0;
        std::string askedAt25;
        probe.onFrame = [variant, &askedAt25](LoopProbe& p) {
            g_FakeNs += 17'000'000ull;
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
            if (p.frames == 25) {
                askedAt25 = GSTopState::Instance()->GetDeepestChild()->GetName();
            }
            const std::pair<uint32_t, std::pair<SDL_Scancode, bool>> keys[] = {
                {26, {SDL_SCANCODE_LEFT, true}},
                {27, {SDL_SCANCODE_LEFT, false}},
                {29, {SDL_SCANCODE_RETURN, true}},
                {30, {SDL_SCANCODE_RETURN, false}},
            };
            for (const auto& k : keys) {
                if (p.frames == k.first) PushKey(k.second.first, k.second.second);
            }
            ASSERT_LT(p.frames, 200u) << "the close request was not honoured";
        };
        LogCapture log;
        EXPECT_EQ(RunApp(), 0);
        if (variant == 0) {
            EXPECT_GE(g_FrameCounter, 20u);
            EXPECT_LT(g_FrameCounter, 25u);
        } else {
            EXPECT_EQ(askedAt25, "GSConfirmDialogState") << variant;
            EXPECT_GE(g_FrameCounter, 30u);
            EXPECT_LT(g_FrameCounter, 36u);
        }
        EXPECT_EQ(log.contains("GSPCQuitConfirm: quitting"), variant != 0) << variant;
        EXPECT_EQ(GSTopState::Instance(), nullptr) << "the tree was left at exit";
    }
}

TEST_F(LoopFixture, ClosingTheWindowWhileInactiveEndsTheProgram) {
    // The game loses the focus and blocks for messages; the window is closed from the
    // desktop while it waits. The state tree does not run while inactive, so the close
    // cannot wait for it.
    probe.onFrame = [](LoopProbe& p) {
        g_FakeNs += 17'000'000ull;
        if (p.frames == 10) {
            PostMessageA(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle(), WM_ACTIVATEAPP, FALSE, 0);
        }
        ASSERT_LE(p.frames, 10u) << "a frame ran after the focus was lost";
    };
    int waits = 0;
    struct Closer {
        static void Close(void* context) {
            ++*static_cast<int*>(context);
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID =
                SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
            SDL_PushEvent(&e);
        }
    };
    SetMessageWaitHook(&Closer::Close, &waits);
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    SetMessageWaitHook(nullptr, nullptr);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(g_FrameCounter, 10u);
    EXPECT_FALSE(log.contains("GSPCQuitConfirm"));
    EXPECT_EQ(GSTopState::Instance(), nullptr) << "the normal exit ran";
    EXPECT_EQ(GetFirstArchive(), nullptr);
}

TEST_F(LoopFixture, StartUpSetsTheInstalledLanguageAndTheFrontEndLoadsItsTexts) {
    // Without a data-file index the tables are opened from the working folder.
    tree.setInstalled(4); // language 3
    tree.dir().write("game/pc/bin/text0300.lda", LdaTable('0', {LdaNarrow("Seleziona")}));
    tree.dir().write("game/pc/bin/text0305.lda", LdaTable('1', {LdaWide(u"Freccia \u2191")}));
    tree.dir().write("game/pc/bin/text0100.lda", LdaTable('0', {LdaNarrow("Valider")}));
    tree.dir().write("game/pc/bin/text0105.lda", LdaTable('0', {LdaNarrow("Haut")}));
    bool checked = false;
    probe.quitAtFrame = 3000; // a safety net: the texts are checked long before
    probe.onFrame = [&](LoopProbe&) {
        // Once the front end has loaded its texts (after the shared menu archive).
        if (!checked && text::IsSectionLoaded(0) && text::IsSectionLoaded(5)) {
            checked = true;
            EXPECT_EQ(g_CurrentLanguage, 3);
            EXPECT_EQ(lstring::GetSlotCount(), 200) << "the front end made the string pool";
            EXPECT_STREQ(text::GetNarrow(text::MakeId(0, 0)), "Seleziona");
            ASSERT_NE(text::GetWide(text::MakeId(5, 0)), nullptr);
            EXPECT_EQ(std::u16string(text::GetWide(text::MakeId(5, 0))), u"Freccia \u2191");
            // A language chosen later reloads both sections and asks the tree to reload.
            int32_t result = -1;
            while (result == -1) {  // the packed tables' reads may take a while
                result = text::SetLanguage(1);
                if (result == -1) std::this_thread::yield();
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

} // namespace startup_loop_test
