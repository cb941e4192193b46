// The renderer inside the real start-up and loop: device failures and their messages,
// and screenshots.
#include "GameLoop.h"
#include "JpegRead.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "core/Archive.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace device_loop_test {

namespace {
struct DeviceLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        // The front end needs its required files (the shared menu archive, texts 0 and 5).
        CopyFromGameTree({"pc/data", "lang"});
        ClearLastMessageBoxText();
    }
    void TearDown() override {
        GameLoopTest::TearDown();
        D3D9ClearCreationFaults();
        Direct3D::getInstance()->setErrorState(0);
    }
};

void PushKey(Uint32 type, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = SDLK_PRINTSCREEN;
    e.key.repeat = repeat ? 1 : 0;
    e.key.windowID =
        SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
    SDL_PushEvent(&e);
}

} // namespace

TEST_F(DeviceLoop, DeviceFailuresAtStartUpEndWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* message;
    } cases[] = {
        {"no GL context", [] { D3D9SimulateContextFailure(true); },
         "Gravonne requires a DirectX9 compatible graphics card"},
        {"GL below 3.3", [] { D3D9SimulateGLVersion(2, 1); }, "Gravonne requires a DirectX9 compatible graphics card"},
        {"out of video memory", [] { D3D9SimulateOutOfMemory(true); },
         "Not enough video memory for selected display resolution."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPendingFatalMessage();
        ClearLastMessageBoxText();
        g_QuitFlag = 0;
        c.fault();
        EXPECT_EQ(RunApp(), 0);
        D3D9ClearCreationFaults();
        EXPECT_EQ(g_FrameCounter, 0u) << "no frame runs";
        EXPECT_STREQ(GetLastMessageBoxText(), c.message);
    }
}

TEST_F(DeviceLoop, ADeviceErrorAfterAFrameEndsTheGameWithItsMessage) {
    // The device's error state is its last resource call's result, so the error is set
    // once the boot has finished (the title gone) and every archive is in: no texture is
    // made between the frame that sets it and the check that follows.
    uint32_t setAt = 0;
    OnFramesAfterBoot([&](uint32_t) {
        if (setAt != 0) return;
        for (Archive* a = GetFirstArchive(); a; a = a->GetNext()) {
            if (!a->IsLoaded() && a->GetState() != ARCHIVE_FAILED) return;
        }
        Direct3D::getInstance()->setErrorState(1);
        setAt = frames;
    });
    EXPECT_EQ(RunApp(), 0);
    ASSERT_NE(setAt, 0u) << "the front end finished loading";
    EXPECT_EQ(g_FrameCounter, setAt) << "the game ends after the frame that found the error";
    EXPECT_STREQ(GetLastMessageBoxText(), "Not enough video memory for selected display resolution.");
}

TEST_F(DeviceLoop, ForcedLossIsSurvivedAndFramesGoOn) {
    onFrame = [](uint32_t frame) {
        if (frame == 10) {
            D3D9ForceDeviceLoss();
        }
        if (frame == 40) {
            g_QuitFlag = 1;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_EQ(g_FrameCounter, 40u);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
}

TEST_F(DeviceLoop, PrintScreenSavesOneScreenshotPerPress) {
    bool fullScreen = false;
    int modeWidth = 0, modeHeight = 0;
    onFrame = [&](uint32_t frame) {
        if (frame == 5) {
            Direct3D* d3d = Direct3D::getInstance();
            fullScreen = d3d->fullScreen() == 1;
            modeWidth = static_cast<int>(d3d->currentMode().width);
            modeHeight = static_cast<int>(d3d->currentMode().height);
        }
        // Held for several frames (with key repeats), then a second press.
        if (frame == 10) {
            PushKey(SDL_KEYDOWN, false);
        }
        if (frame >= 11 && frame <= 15) {
            PushKey(SDL_KEYDOWN, true);
        }
        if (frame == 16) {
            PushKey(SDL_KEYUP, false);
        }
        if (frame == 20) {
            PushKey(SDL_KEYDOWN, false);
        }
        if (frame == 21) {
            PushKey(SDL_KEYUP, false);
        }
        if (frame == 30) {
            g_QuitFlag = 1;
        }
    };
    ResetScreenshotCounter();
    EXPECT_EQ(RunApp(), 0);
    namespace fs = std::filesystem;
    ASSERT_TRUE(fullScreen) << "the game runs full screen";
    EXPECT_TRUE(fs::exists(tree.saveFolder() + "/screenshot000.jpg"));
    EXPECT_TRUE(fs::exists(tree.saveFolder() + "/screenshot001.jpg"));
    EXPECT_FALSE(fs::exists(tree.saveFolder() + "/screenshot002.jpg")) << "one screenshot per press";
    DecodedJpeg image;
    ASSERT_TRUE(DecodeJpeg(tree.saveFolder() + "/screenshot000.jpg", &image));
    EXPECT_EQ(image.width, modeWidth);
    EXPECT_EQ(image.height, modeHeight);
}

} // namespace device_loop_test
