// The renderer on the GL-backed device in SDL's offscreen driver: opening, frames of
// screen vertices read back, loss and reset, the screenshot, and failed opens.

#include "JpegRead.h"
#include "TestWindow.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win32/Window.h"
#include "TestSettings.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace renderer_render_test {

namespace {


// A quad of the virtual screen as a screen batch of two triangles, alpha-blended.
void Quad(GameRendererImpl* r, float x0, float y0, float x1, float y1, uint32_t colour) {
    // The corners are a top left, b top right, c bottom left and d bottom right, with y growing
    // downwards.
    ScreenVertex a{x0, y0, 100, colour, 0, 0, 0, 0}, b{x1, y0, 100, colour, 1, 0, 0, 0};
    ScreenVertex c{x0, y1, 100, colour, 0, 1, 0, 0}, d{x1, y1, 100, colour, 1, 1, 0, 0};
    r->setBlendMode2D(2);
    r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    // A triangle list shares no vertices, so the edge from b to c is sent twice. Both triangles, a
    // b c and b d c, run clockwise on the screen; swapping two corners of one would turn it to
    // face the other way.
    for (const ScreenVertex& v : {a, b, c, b, d, c}) r->addScreenVertex(v);
    r->endPrimitive();
    r->setBlendMode2D(-1);
}

// Opens the real renderer on the shared test window for each test and closes it again. Setup runs
// before GrOpen because the open takes its display size from the options, here the default 640 x
// 480.
class RendererRenderTest : public testing::Test {
protected:
    void SetUp() override {
        // Faults and saved options are process-wide, so what an earlier test left could make this
        // open fail or pick another size.
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        ASSERT_EQ(Direct3D::getInstance()->errorState(), 0);
    }
    void TearDown() override {
        GrClose();
        EXPECT_FALSE(GrIsOpen());
        // Direct3D 9 refuses to reset a device while default pool resources are alive, so a leak
        // is caught here, in the test that caused it.
        EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    }

    // Returns what renderFrame returns. The tests read -1 as a frame lost to the device and zero
    // or more as a frame shown, in which case expectPicture can check it.
    int drawFrame() {
        renderer->beginFrame(7);
        Quad(renderer, 64, 48, 192, 144, 0xFFFF0000u);
        Quad(renderer, 320, 240, 640, 480, 0xFF00FF00u);
        Quad(renderer, 400, 60, 560, 180, 0x800000FFu);  // half transparent blue over black
        return renderer->renderFrame(true);
    }

    // Holds only at 640 x 480, where the virtual screen's coordinates are pixels. The coloured
    // regions stop 4 pixels inside their quads so that edge pixels do not count, and the black
    // regions must match exactly.
    void expectPicture() {
        TestImage image;
        ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        EXPECT_TRUE(RegionIs(image, 68, 52, 188, 140, 0xFFFF0000u, 2));
        EXPECT_TRUE(RegionIs(image, 324, 244, 636, 476, 0xFF00FF00u, 2));
        // Alpha 0x80 over black leaves 255 x 128 / 255 = 128, or 0x80, of blue.
        EXPECT_TRUE(RegionIs(image, 404, 64, 556, 176, 0xFF000080u, 2));
        EXPECT_TRUE(RegionIs(image, 0, 0, 60, 480, 0xFF000000u, 0));
        EXPECT_TRUE(RegionIs(image, 200, 0, 320, 240, 0xFF000000u, 0));
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
};

TEST_F(RendererRenderTest, OpensFullScreenWithItsResources) {
    Direct3D* d3d = Direct3D::getInstance();
    EXPECT_EQ(d3d->fullScreen(), 1);
    EXPECT_EQ(d3d->currentMode().width, 640u);
    EXPECT_NE(renderer->whiteTexture(), nullptr);
    EXPECT_NE(renderer->occlusionQuery(), nullptr);
    EXPECT_NE(renderer->pool32().buffer(), nullptr);
    EXPECT_EQ(renderer->pool48().stride(), 48u);
    EXPECT_EQ(renderer->pool24().capacity(), 4u);
    EXPECT_FLOAT_EQ(renderer->nearClip(), 1.0f);
    EXPECT_FLOAT_EQ(renderer->farClip(), 65535.0f);
}

TEST_F(RendererRenderTest, ClearsAndDrawsScreenVerticesThroughTheCommandList) {
    renderer->beginFrame(7);
    // An empty frame goes first to show that the clear alone blacks the whole screen, before any
    // quad is drawn.
    EXPECT_GE(renderer->renderFrame(true), 0);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 480, 0xFF000000u, 0));

    EXPECT_GE(drawFrame(), 0);
    expectPicture();
    // The check can fail: the red quad is not green.
    ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    EXPECT_FALSE(RegionIs(image, 68, 52, 188, 140, 0xFF00FF00u, 2, false));
}

TEST_F(RendererRenderTest, CountsVisiblePixelsOfAMarkedBatch) {
    renderer->beginFrame(7);
    // The mark applies to the next batch, so it has to be set before Quad opens its own.
    renderer->setCountNextBatch(1);
    Quad(renderer, 0, 0, 64, 48, 0xFFFFFFFFu);  // 64 x 48 pixels of 640 x 480
    renderer->renderFrame(true);
    // The result of an occlusion query arrives some frames after the draw, so empty frames are run
    // until a count appears. The limit of 200 makes a count that never comes fail the check below
    // instead of hanging the test.
    for (int i = 0; i < 200 && renderer->visiblePixelCount() == 0; ++i) {
        renderer->beginFrame(7);
        renderer->renderFrame(true);
    }
    // The count comes back as half the covered pixels: 64 x 48 = 3072 gives 1536, within 64.
    EXPECT_NEAR(renderer->visiblePixelCount(), 64 * 48 / 2, 64);
}

TEST_F(RendererRenderTest, AFailedPresentRunsTheResetPath) {
    LogCapture log;
    // The loss is noticed when the frame is presented. That frame returns -1, but the reset
    // happens inside the same call, so no reset is pending afterwards and the pools are there for
    // the next frame.
    D3D9ForceDeviceLoss();
    EXPECT_EQ(drawFrame(), -1);
    EXPECT_TRUE(log.contains("D3D RESET : Not Reset\n"));
    EXPECT_FALSE(renderer->resetPending());
    EXPECT_NE(renderer->pool32().buffer(), nullptr);
    EXPECT_GE(drawFrame(), 0);
    expectPicture();
}

TEST_F(RendererRenderTest, AFailedResetIsRetriedUntilItWorks) {
    D3D9ForceDeviceLoss();
    // The first failure is used up by the frame that loses the device, the second by the next
    // frame. The third frame resets with success and also draws, so its picture can be checked at
    // once.
    D3D9FailNextResets(2);
    EXPECT_EQ(drawFrame(), -1);
    EXPECT_TRUE(renderer->resetPending());
    EXPECT_EQ(drawFrame(), -1);  // tried again, failed again: nothing drawn
    EXPECT_TRUE(renderer->resetPending());
    EXPECT_GE(drawFrame(), 0);
    EXPECT_FALSE(renderer->resetPending());
    expectPicture();
}

TEST_F(RendererRenderTest, ResetOnActivationRebuildsTheResources) {
    LogCapture log;
    // Here the device is healthy, so the log says Device OK, where the path after a failed present
    // says Not Reset.
    EXPECT_TRUE(renderer->reset());
    EXPECT_TRUE(log.contains("D3D RESET : Device OK "));
    EXPECT_GE(drawFrame(), 0);
    expectPicture();
}

// The screenshot as the game takes it: only in full screen, the front buffer copied
// into a scratch surface of the display's size and saved as a JPEG file.
TEST_F(RendererRenderTest, ScreenshotWritesAJpegOfTheDisplaySize) {
    ASSERT_GE(drawFrame(), 0);
    TempDir dir;
    std::string name = dir.file("screenshot000.jpg");
    Direct3D* d3d = Direct3D::getInstance();
    ASSERT_EQ(d3d->fullScreen(), 1);
    IDirect3DSurface9* surface = nullptr;
    // GetFrontBufferData delivers 32-bit A8R8G8B8 whatever the display format is, and needs a
    // surface in system memory of at least the display's size.
    ASSERT_EQ(d3d->createOffscreenSurface(d3d->currentMode().width, d3d->currentMode().height, D3DFMT_A8R8G8B8,
                                          D3DPOOL_SCRATCH, &surface, nullptr),
              D3D_OK);
    ASSERT_EQ(d3d->device()->GetFrontBufferData(0, surface), D3D_OK);
    ASSERT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_JPG, surface, nullptr, nullptr), D3D_OK);
    surface->Release();
    DecodedJpeg image;
    ASSERT_TRUE(DecodeJpeg(name, &image));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    // Guards the two reads in row 100 below, which would otherwise leave a shorter image.
    ASSERT_GT(image.height, 100);
    const uint8_t* red = image.pixel(100, 100);    // inside the red quad
    const uint8_t* black = image.pixel(300, 100);  // between the quads
    // JPEG is lossy, so the colours are held to bounds and not to exact values.
    EXPECT_GT(red[0], 220);
    EXPECT_LT(red[1] + red[2], 40);
    EXPECT_LT(black[0] + black[1] + black[2], 30);
}

// Failed opens leave the error state that names the failure.
TEST(RendererOpenFailures, GiveTheirErrorStates) {
    ASSERT_NE(TestWindow(), nullptr);
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    TestSettingsClear();
    renderer->setup(true);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*arrange)();
        HWND window;
        int32_t expected;
    };
    const Case cases[] = {
        {"no GL context", [] { D3D9SimulateContextFailure(true); }, TestWindow(), DEVICE_ERROR_BELOW_LEVEL},
        {"GL 3.1", [] { D3D9SimulateGLVersion(3, 1); }, TestWindow(), DEVICE_ERROR_BELOW_LEVEL},
        {"out of memory", [] { D3D9SimulateOutOfMemory(true); }, TestWindow(), DEVICE_ERROR_OUT_OF_MEMORY},
        {"no window", [] {}, nullptr, DEVICE_ERROR_OTHER},
    };
    for (const Case& c : cases) {
        c.arrange();
        // The first two rows expect the same code, so a state left by the row before could pass
        // for the new one.
        Direct3D::getInstance()->setErrorState(0);
        GrOpen(0, c.window);
        EXPECT_FALSE(GrIsOpen()) << c.what;
        EXPECT_EQ(Direct3D::getInstance()->errorState(), c.expected) << c.what;
        // Faults stay on until cleared; without this the missing context of the first row would
        // also fail the later ones and hide their own causes.
        D3D9ClearCreationFaults();
    }
    // An open after four failed ones must work, which shows that they left nothing behind that
    // blocks it.
    GrOpen(0, TestWindow());
    EXPECT_TRUE(GrIsOpen());
    EXPECT_EQ(Direct3D::getInstance()->errorState(), 0);
    GrClose();
}

}  // namespace

} // namespace renderer_render_test
