// A screen filter requested through the render API from the frame hook, inside the real
// start-up and loop: the game's own frame applies it to what was drawn before the pass,
// leaves the last screen batches alone, and the request lasts that one frame.
#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace filter_loop_test {

namespace {

// A quad of the virtual screen, queued as a screen batch of the given layer (layer 1 is
// drawn before the world and the filter pass, layer 0 after them).
void QueueQuad(uint32_t layer, float x0, float y0, float x1, float y1, uint32_t colour) {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->setScreenLayer(layer, 0);
    ScreenVertex a{x0, y0, 100, colour, 0, 0, 0, 0}, b{x1, y0, 100, colour, 1, 0, 0, 0};
    ScreenVertex c{x0, y1, 100, colour, 0, 1, 0, 0}, d{x1, y1, 100, colour, 1, 1, 0, 0};
    r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    for (const ScreenVertex& v : {a, b, c, b, d, c}) r->addScreenVertex(v);
    r->endPrimitive();
    r->setScreenLayer(0, 0);
}

struct FilterLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        // The front end needs its required files (the shared menu archive, texts 0 and 5).
        CopyFromGameTree({"pc/data", "lang"});
    }
};

}  // namespace

TEST_F(FilterLoop, AFilterRequestedFromTheFrameHookShowsInThePresentedFrame) {
    DrawPictures();
    TestImage filtered, plain;
    // The hook runs before the frame's draw: what it queues and requests shows in the
    // picture presented at the end of that frame, read in the next hook.
    auto draw = [] {
        QueueQuad(1, 0, 0, 320, 480, 0xFFFF0000u);
        QueueQuad(0, 400, 300, 560, 420, 0xFF0000FFu);
    };
    // Once the boot has finished, so that the logos and the title do not draw over it.
    OnFramesAfterBoot([&](uint32_t frame) {
        if (frame == 5) {
            draw();
            GrRequestFilter(3);  // black and white
        }
        if (frame == 6) {
            filtered = Presented();
            draw();
        }
        if (frame == 7) {
            plain = Presented();
            g_QuitFlag = 1;
        }
    });
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_GT(filtered.width, 0);
    const int w = filtered.width, h = filtered.height;
    // Red before the pass turns to its grey (0.3); blue drawn after it stays blue.
    EXPECT_TRUE(RegionIs(filtered, 4, 4, w / 2 - 4, h - 4, 0xFF4D4D4Du, 3));
    EXPECT_TRUE(RegionIs(filtered, w * 5 / 8 + 4, h * 5 / 8 + 4, w * 7 / 8 - 4, h * 7 / 8 - 4, 0xFF0000FFu, 1));
    EXPECT_TRUE(RegionIs(filtered, w / 2 + 4, 4, w - 4, h / 2, 0xFF000000u, 0));
    // The request lasted one frame.
    ASSERT_GT(plain.width, 0);
    EXPECT_TRUE(RegionIs(plain, 4, 4, w / 2 - 4, h - 4, 0xFFFF0000u, 1));
}

} // namespace filter_loop_test
