// The boot states and the video state without a display: where each layout mode puts a
// picture, the logos' order and their one-at-a-time running count when their clips are
// missing or damaged (each finishes at once), the skip test, and a trading world that
// cannot be read ending the boot with the missing-file message.

#include "Headless.h"
#include "MenuTestSupport.h"
#include "actors/VehicleReflections.h"
#include "frontend/GSInitState.h"
#include "frontend/GSInitVideoState.h"
#include "frontend/PlayVideoState.h"
#include "input/Controllers.h"
#include "platform/com/Com.h"
#include "shell/FatalMessage.h"
#include "shell/GamePaths.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "GameTree.h"
#include "trading/world/GameWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace boot_states_test {

namespace {

struct LayoutCase {
    const char* what;
    int32_t mode;
    Rect client;
    uint32_t vw, vh;
    bool wideDisplay;
    bool bars;
    float x0, y0, x1, y1;
};

// Worked by hand from the layout rules: the fitted cases compare area width x video
// height / area height with the video width.
const LayoutCase kLayouts[] = {
    // Full screen: the element's area is not used.
    {"4:3 full screen fills it", 0, Rect().Set(100, 50, 400, 300), 320, 240, false, true, 0, 0, 640, 480},
    {"16:9 on a 4:3 display is letterboxed", 0, Rect(), 320, 180, false, true, 0, 60, 640, 420},
    {"16:9 on a wide display is stretched", 0, Rect(), 320, 180, true, false, 0, 0, 640, 480},
    {"2:1 is fitted even on a wide display", 0, Rect(), 320, 160, true, true, 0, 80, 640, 400},
    {"native size centred", 1, Rect().Set(100, 50, 400, 300), 320, 180, false, false, 140, 110, 460, 290},
    {"fitted: the width fills", 2, Rect().Set(100, 50, 400, 300), 320, 180, false, true, 100, 87.5f, 500, 312.5f},
    {"fitted: the height fills", 2, Rect().Set(100, 50, 400, 300), 160, 240, false, true, 200, 50, 400, 350},
    {"stretched over the element", 3, Rect().Set(100, 50, 400, 300), 320, 180, true, false, 100, 50, 500, 350},
    {"no picture size yet: nothing but the bars", 2, Rect().Set(100, 50, 400, 300), 0, 0, false, true, 100, 50, 100,
     50},
};

TEST(PlayVideoLayout, EachModePlacesThePictureByItsRule) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.what);
        const PlayVideoState::Layout l = PlayVideoState::ComputeLayout(c.mode, c.client, c.vw, c.vh, c.wideDisplay);
        EXPECT_EQ(l.bars, c.bars);
        EXPECT_FLOAT_EQ(l.x0, c.x0);
        EXPECT_FLOAT_EQ(l.y0, c.y0);
        EXPECT_FLOAT_EQ(l.x1, c.x1);
        EXPECT_FLOAT_EQ(l.y1, c.y1);
        if (c.bars) {
            // The bars fill the area: the whole screen in mode 0, else the element.
            const Rect expected = c.mode == 0 ? Rect().Set(0, 0, 640, 480) : c.client;
            EXPECT_EQ(l.area.x, expected.x);
            EXPECT_EQ(l.area.y, expected.y);
            EXPECT_EQ(l.area.w, expected.w);
            EXPECT_EQ(l.area.h, expected.h);
        }
    }
}

TEST(PlayVideoLayout, TheTwoConstructorsSetTheirAreaModeAndColours) {
    PlayVideoState full;
    EXPECT_EQ(full.GetLayoutMode(), PlayVideoState::LAYOUT_FULL_SCREEN);
    EXPECT_EQ(full.GetElement().GetDepth(), 65485u);
    const Rect all = full.GetElement().GetClientRect();
    EXPECT_EQ(all.x, 0);
    EXPECT_EQ(all.y, 0);
    EXPECT_EQ(all.w, 640);
    EXPECT_EQ(all.h, 480);
    EXPECT_EQ(full.GetElement().GetColourARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(full.GetElement().GetBorderColourARGB(), 0xFF000000u) << "the bars are black";
    EXPECT_TRUE(full.HasFlag(States::BaseState::DrawInhibitor));

    PlayVideoState window(Rect().Set(40, 30, 200, 150), 60000);
    EXPECT_EQ(window.GetLayoutMode(), PlayVideoState::LAYOUT_NATIVE);
    EXPECT_EQ(window.GetElement().GetDepth(), 60000u);
    const Rect area = window.GetElement().GetClientRect();
    EXPECT_EQ(area.x, 40);
    EXPECT_EQ(area.y, 30);
    EXPECT_EQ(area.w, 200);
    EXPECT_EQ(area.h, 150);
}

class TestRoot : public States::BaseState {
public:
    TestRoot() { SetName("TestRoot"); }
    int32_t Update() override { return -1; }
};

struct BootStates : testing::Test {
    void SetUp() override {
        GameClock::SetStepTime(1.0f / 60.0f);
        CoInitialize(nullptr);
        std::filesystem::create_directories(tree.game() + "/pc/videos");
        GamePaths::getInstance()->setUp();
        root.Tick();
        g_QuitFlag = 0;
        ClearPendingFatalMessage();
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        g_QuitFlag = 0;
        ClearPendingFatalMessage();
        CoUninitialize();
        GameClock::ResetAll();
    }
    // Ticks until the states spawned under the root have gone (at most `limit` ticks);
    // returns the ticks it took.
    int RunUntilGone(int limit) {
        for (int tick = 1; tick <= limit; ++tick) {
            root.Tick();
            if (root.GetChild() == nullptr && root.GetQueuedChild() == nullptr) return tick;
        }
        return -1;
    }
    GameTree tree;
    TestRoot root;
};

// A video state that notes the running count once its own set-up has counted it.
class CountingVideo : public PlayVideoState {
public:
    explicit CountingVideo(int32_t* seen) : m_Seen(seen) {}
    void Setup() override {
        PlayVideoState::Setup();
        *m_Seen = std::max(*m_Seen, GetRunningCount());
    }

private:
    int32_t* m_Seen;
};

TEST_F(BootStates, MissingOrDamagedLogosFinishAtOnceInOrder) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged clips" : "missing clips");
        if (damaged) {
            // Bytes that are no video at all under both logo names.
            for (const char* name : {"velmira.mpg", "quarlex.mpg"}) {
                std::ofstream(tree.game() + "/pc/videos/" + name, std::ios::binary) << std::string(4096, '\x5A');
            }
        }
        LogCapture log;
        root.SpawnState(new GSInitVideoState, false, false);
        const int ticks = RunUntilGone(40);
        ASSERT_GT(ticks, 0) << "the logos never finished\n" << log.text();
        const std::string text = log.text();
        const size_t first = text.find("velmira.mpg"), second = text.find("quarlex.mpg");
        const size_t finished = text.find("*** finished video");
        ASSERT_NE(first, std::string::npos) << text;
        ASSERT_NE(second, std::string::npos) << text;
        ASSERT_NE(finished, std::string::npos) << text;
        EXPECT_LT(first, second) << "velmira plays first";
        EXPECT_LT(second, finished);
        EXPECT_LE(ticks, 12) << "each logo ends in its first update";
        EXPECT_EQ(PlayVideoState::GetRunningCount(), 0);
        EXPECT_FALSE(PlayVideoState::IsVideoPlaying());
    }
}

TEST_F(BootStates, VideoStatesOneAfterTheOtherKeepTheRunningCountAtOne) {
    int32_t seen = 0;
    for (const char* file : {"one.mpg", "two.mpg"}) {
        auto* video = new CountingVideo(&seen);
        video->SetFileName(file);
        root.SpawnState(video, false, false); // the second waits until the first has gone
    }
    ASSERT_GT(RunUntilGone(20), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(PlayVideoState::GetRunningCount(), 0);
}

TEST_F(BootStates, TheSkipTestNeedsPermissionAndTheCancelButtonOnEitherController) {
    menutest::FakeController one, two;
    Controller* saved[2] = {g_Controllers[0], g_Controllers[1]};
    g_Controllers[0] = &one;
    g_Controllers[1] = &two;
    GSInitVideoState videos;
    EXPECT_EQ(GSInitVideoState::SkipTest(&videos), 0);
    two.Press(29);
    EXPECT_EQ(GSInitVideoState::SkipTest(&videos), 0) << "skipping is not allowed yet";
    videos.SetSkipAllowed(true);
    EXPECT_EQ(GSInitVideoState::SkipTest(&videos), 1) << "the second controller's cancel";
    two.NextStep();
    one.Press(28);
    EXPECT_EQ(GSInitVideoState::SkipTest(&videos), 0) << "select does not skip";
    one.Press(29);
    EXPECT_EQ(GSInitVideoState::SkipTest(&videos), 1);
    EXPECT_EQ(GSInitVideoState::SkipTest(nullptr), 0);
    g_Controllers[0] = saved[0];
    g_Controllers[1] = saved[1];
}

TEST_F(BootStates, AWorldThatCannotBeReadEndsTheBootWithTheMissingFileMessage) {
    // No data bank: the world's archive cannot be streamed.
    LogCapture log;
    root.SpawnState(new GSInitState, false, false);
    root.Tick();
    EXPECT_EQ(g_VehicleReflections, 0) << "off while the boot runs";
    for (int tick = 0; tick < 40 && g_QuitFlag == 0; ++tick) root.Tick();
    EXPECT_EQ(g_QuitFlag, 1u) << log.text();
    EXPECT_STREQ(GetPendingFatalMessage(), "A game file is missing or damaged: GameWorld.txt.arc");
    // It stays, without going on to the title screen, until the program ends.
    for (int tick = 0; tick < 5; ++tick) root.Tick();
    ASSERT_NE(root.GetChild(), nullptr);
    EXPECT_EQ(static_cast<GSInitState*>(root.GetChild())->GetStep(), 2);
    EXPECT_FALSE(log.contains("Spawn PressStart"));
    root.KillChildState();
    EXPECT_EQ(g_VehicleReflections, 1) << "back on at the clean-up";
}

} // namespace

} // namespace boot_states_test
