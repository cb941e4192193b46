// A clip from the game tree inside the real start-up and loop: the intro plays into the
// video texture and shows on the screen, a filter requested from the frame hook is
// skipped while it plays and applied once it has stopped, and losing activation stops
// the clip.
#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/dshow/DShowTestHooks.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/ClipNames.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace video_loop_test {

namespace {
HWND MainWindow() { return static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle(); }

// Filter kind 4 asks for the negative: black turns white.
constexpr uint32_t kNegative = 4;

// A black quad over the bottom half in screen layer 1, which is drawn before the
// filter pass (screen layer 0, the video's, is drawn after it).
void QueueBlackBottomHalf() {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->setScreenLayer(1, 0);
    r->setTexture(nullptr);
    r->setBlendMode2D(-1);
    r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
    for (const ScreenVertex& v : {ScreenVertex{0, 240, 100, 0xFF000000u, 0, 0, 0, 0},
                                  ScreenVertex{640, 240, 100, 0xFF000000u, 0, 0, 0, 0},
                                  ScreenVertex{640, 480, 100, 0xFF000000u, 0, 0, 0, 0},
                                  ScreenVertex{0, 480, 100, 0xFF000000u, 0, 0, 0, 0}}) {
        r->addScreenVertex(v);
    }
    r->endPrimitive();
    r->setScreenLayer(0, 0);
}

struct VideoLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        // The front end's required files, and of the clips only the one the test plays:
        // without the logo clips the boot goes straight on to the title, which the test
        // sends away before it plays its own clip.
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        const std::string intro = GetClipFileName("intro");
        std::filesystem::create_directories(tree.game() + "/pc/videos");
        std::filesystem::copy_file(std::string(GRAVONNE_GAME_TREE) + "/pc/videos/" + intro,
                                   tree.game() + "/pc/videos/" + intro);
        lastFrame = 900;
    }
};

} // namespace

TEST_F(VideoLoop, AFilterIsSkippedWhileAClipPlaysAndLosingActivationStopsIt) {
    DrawPictures();
    uint32_t shownAt = 0, deactivatedAt = 0;
    bool opened = false, stopped = false;
    TestImage during, after;
    OnFramesAfterBoot([&](uint32_t frame) {
        if (frame == 2) {
            GrVideoOpen(nullptr, GetClipFileName("intro"), 0);
            GrVideoPlay();
            GrVideoSetMode(-1); // opaque
            opened = GrVideoGraph() != nullptr;
        }
        if (frame >= 2 && deactivatedAt == 0) {
            GrVideoUpdate();
            const GrVideoCorner corners[2] = {{0, 0, 100, 0xFFFFFFFFu, {}}, {640, 240, 100, 0xFFFFFFFFu, {}}};
            GrVideoDraw(corners);
            QueueBlackBottomHalf();
            GrRequestFilter(kNegative);
            // Once a picture is in the texture, this frame shows it.
            if (shownAt == 0 && GrVideoGraph() && DirectShowFramesRendered(GrVideoGraph()) > 0) shownAt = frame;
        }
        if (shownAt != 0 && frame == shownAt + 1) {
            during = Presented();
            deactivatedAt = frame;
            PostMessageA(MainWindow(), WM_ACTIVATEAPP, FALSE, 0);
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            e.window.windowID = SDL_GetWindowID(Win32GetSDLWindow(MainWindow()));
            SDL_PushEvent(&e);
        }
        if (deactivatedAt != 0 && frame == deactivatedAt + 1) {
            stopped = GrVideoFinished() && GrVideoGraph() == nullptr && DirectShowLiveGraphs() == 0;
            // With the clip gone the same request is applied: the black half turns white.
            QueueBlackBottomHalf();
            GrRequestFilter(kNegative);
        }
        if (deactivatedAt != 0 && frame == deactivatedAt + 2) {
            after = Presented();
            g_QuitFlag = 1;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_TRUE(opened) << "the intro clip is in the game tree's video folder";
    ASSERT_NE(shownAt, 0u) << "a frame of the clip reached the texture";
    ASSERT_GT(during.width, 0);
    const int w = during.width, h = during.height;
    // The clip shows in the top half. Its first cell carries bit 7 of the frame number,
    // dark in every frame of the 75-frame intro (whichever frame a busy machine reached),
    // where the negative would have made it white.
    EXPECT_TRUE(RegionIs(during, 8, 8, w / 4 - 8, h / 4 - 8, 0xFF000000u, 24));
    // While it plays, the layer-1 quad and the filter pass are skipped: no white.
    EXPECT_TRUE(RegionIs(during, 8, h / 2 + 8, w - 8, h - 8, 0xFF000000u, 0));
    EXPECT_TRUE(stopped) << "losing activation stopped the clip";
    ASSERT_GT(after.width, 0);
    EXPECT_TRUE(RegionIs(after, 8, h / 2 + 8, w - 8, h - 8, 0xFFFFFFFFu, 4)) << "the filter applies without a clip";
}

} // namespace video_loop_test
