// The renderer's frame inside the real start-up and loop: a screen batch queued from
// the frame hook shows in the presented picture, and after a forced device loss the
// shaders are the same objects and frames draw again.
#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace render_frame_test {

namespace {
// A quad of the virtual screen, queued as a screen batch.
void QueueQuad(float x0, float y0, float x1, float y1, uint32_t colour) {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    ScreenVertex a{x0, y0, 100, colour, 0, 0, 0, 0}, b{x1, y0, 100, colour, 1, 0, 0, 0};
    ScreenVertex c{x0, y1, 100, colour, 0, 1, 0, 0}, d{x1, y1, 100, colour, 1, 1, 0, 0};
    r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    for (const ScreenVertex& v : {a, b, c, b, d, c}) r->addScreenVertex(v);
    r->endPrimitive();
}

struct RenderFrame : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        // The front end needs its required files (the shared menu archive, texts 0 and 5).
        CopyFromGameTree({"pc/data", "lang"});
    }
    void TearDown() override {
        GameLoopTest::TearDown();
        D3D9ClearCreationFaults();
        Direct3D::getInstance()->setErrorState(0);
    }
};

}  // namespace

TEST_F(RenderFrame, ABatchQueuedFromTheFrameHookShowsAndShadersSurviveALoss) {
    DrawPictures();
    VertexShader* screenSpace = nullptr;
    PixelShader* simple = nullptr;
    IDirect3DVertexShader9* screenSpaceShader = nullptr;
    TestImage before, after;
    // The frames count from the one on which the boot's title has gone, so that the
    // logos and the title do not draw over the test's quads.
    OnFramesAfterBoot([&](uint32_t frame) {
        if (frame == 5) {
            screenSpace = VertexShaderTable[VS_SCREEN_SPACE].shader;
            simple = PixelShaderTable[PS_SIMPLE].shader;
            screenSpaceShader = screenSpace ? screenSpace->shader() : nullptr;
            QueueQuad(160, 120, 480, 360, 0xFFFF0000u);
        }
        if (frame == 6) before = Presented();
        if (frame == 10) D3D9ForceDeviceLoss();
        if (frame == 20) {
            EXPECT_EQ(VertexShaderTable[VS_SCREEN_SPACE].shader, screenSpace);
            EXPECT_EQ(PixelShaderTable[PS_SIMPLE].shader, simple);
            ASSERT_NE(screenSpace, nullptr);
            EXPECT_EQ(screenSpace->shader(), screenSpaceShader);
            QueueQuad(0, 0, 320, 240, 0xFF00FF00u);
        }
        if (frame == 21) {
            after = Presented();
            g_QuitFlag = 1;
        }
    });
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_TRUE(log.contains("D3D RESET : Not Reset")) << "the loss was reset";
    ASSERT_GT(before.width, 0);
    int w = before.width, h = before.height;
    // The quad covers the middle of the virtual screen, whatever size the screen has.
    EXPECT_TRUE(RegionIs(before, w / 4 + 4, h / 4 + 4, 3 * w / 4 - 4, 3 * h / 4 - 4, 0xFFFF0000u, 2));
    EXPECT_TRUE(RegionIs(before, 0, 0, w / 4 - 4, h, 0xFF000000u, 0));
    ASSERT_GT(after.width, 0);
    EXPECT_TRUE(RegionIs(after, 4, 4, w / 2 - 4, h / 2 - 4, 0xFF00FF00u, 2));
    EXPECT_TRUE(RegionIs(after, w / 2 + 4, h / 2 + 4, w, h, 0xFF000000u, 0));
}

} // namespace render_frame_test
