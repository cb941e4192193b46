// The OpenGL-backed Direct3D 9 device in SDL's offscreen driver: real pixels read back.

#include "TestWindow.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/support/Headless.h"

#include <SDL.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace gl_device_test {

namespace {


// Draws small scenes through an OpenGL-backed Direct3D 9 device, presents them and compares the
// pixels read back with expected colours. The fixture creates a new 640 x 480 device for its
// tests, fills one shared vertex buffer with coloured quads and returns the presented picture. The
// order in a drawing test is clear, build quads, change states, draw, present, compare; state
// changes follow the quads because building them sets culling, depth and texture stage 0 anew.
// Tests of creation failures, display modes and multisampling set up their own interfaces.
// Simulated faults live outside the device, so they are cleared around its use.
struct Vertex {
    // Already in screen pixels, y counted down from the top. The tests give rhw as 1, so nothing
    // is scaled by perspective.
    float x, y, z, rhw;
    // Packed as 0xAARRGGBB, the D3DCOLOR layout that D3DFVF_DIFFUSE expects.
    uint32_t colour;
    float u, v;
};
// Must describe Vertex member by member: 16 bytes of position with rhw, 4 of diffuse colour, 8 for
// one texture coordinate pair. That makes 28 bytes, the sizeof(Vertex) passed as the stride.
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// GoogleTest builds a new fixture object for each TEST_F, so render states, textures and streams
// set on the device in one test do not reach the next.
class GLDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // A fault left armed by an earlier test would otherwise make the CreateDevice below fail.
        D3D9ClearCreationFaults();
        // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs and
        // finds the members not yet reached null.
        ASSERT_NE(TestWindow(), nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params = {};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = TestWindow();
        params.Windowed = TRUE;
        // Gives the device a depth-stencil surface of the back buffer's size, which a Clear with
        // the ZBUFFER and STENCIL flags needs.
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Present does not wait for the display's refresh, so the tests are not held to its rate.
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                    &device),
                  D3D_OK);
    }
    // Releases in the reverse order of creation: the buffer before its device, the device before
    // the interface that made it. The null checks cover a SetUp that stopped early and a test that
    // gave up its buffer itself.
    void TearDown() override {
        if (vb) vb->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        D3D9ClearCreationFaults();
    }

    // A vertex buffer with quads given as (x0, y0, x1, y1, colour), two triangles each.
    void makeQuads(const std::vector<std::array<float, 4>>& rects, const std::vector<uint32_t>& colours) {
        // A test may build quads more than once, as the render target test does; without this the
        // only pointer to the earlier buffer would be lost.
        if (vb) vb->Release();
        // Six vertices of 28 bytes for each quad, so two quads take 336 bytes. The buffer is
        // dynamic because the D3DLOCK_DISCARD below is meant for dynamic buffers, and it lies in
        // the default pool, which the device loss test relies on. A failed ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_EQ(device->CreateVertexBuffer(UINT(rects.size() * 6 * sizeof(Vertex)), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                             kFVF, D3DPOOL_DEFAULT, &vb, nullptr),
                  D3D_OK);
        Vertex* v = nullptr;
        // Offset 0 with size 0 locks the whole buffer.
        ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
        for (size_t i = 0; i < rects.size(); ++i) {
            auto [x0, y0, x1, y1] = rects[i];
            // Callers must pass one colour for each rectangle, as the index is not checked against
            // the colours.
            uint32_t c = colours[i];
            // The triangles are top-left, top-right, bottom-left and top-right, bottom-right,
            // bottom-left, both clockwise on screen. Depth is 0.5 throughout, and u and v run from
            // 0 to 1 across the quad, so a texture set later covers it once.
            Vertex q[6] = {{x0, y0, 0.5f, 1, c, 0, 0}, {x1, y0, 0.5f, 1, c, 1, 0}, {x0, y1, 0.5f, 1, c, 0, 1},
                           {x1, y0, 0.5f, 1, c, 1, 0}, {x1, y1, 0.5f, 1, c, 1, 1}, {x0, y1, 0.5f, 1, c, 0, 1}};
            // Quad i begins at vertex i * 6; the second quad starts 168 bytes into the buffer.
            std::memcpy(v + i * 6, q, sizeof q);
        }
        vb->Unlock();
        device->SetFVF(kFVF);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        // Lets tests draw triangles of either winding; the culling test turns culling on after
        // this call.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Several tests clear only the colour target, so the depth buffer's contents must not
        // decide whether a quad appears.
        device->SetRenderState(D3DRS_ZENABLE, 0);
        // Stage 0 passes on its second argument, the vertex colour, and ignores the texture. A
        // test that samples a texture has to change COLOROP after calling makeQuads, since each
        // call puts this back.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Alpha also comes from the vertex colour, which the blending and alpha test figures
        // depend on.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    // Shows the back buffer and reads the picture back. The size is that of SetUp's back buffer,
    // so a test that resets the device to another size must read its picture itself. It uses
    // EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a value.
    TestImage present() {
        TestImage image;
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_TRUE(ReadFrontBuffer(device, 640, 480, &image));
        return image;
    }

    // Owned by the fixture and null until SetUp has created it, like the two pointers below.
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    // Holds the buffer of the latest makeQuads. A test may store its own buffer here and leave its
    // release to TearDown, as the shader test does; one that releases it early must set it back to
    // null.
    IDirect3DVertexBuffer9* vb = nullptr;
    // Kept after creation because Reset takes the same structure; tests change single fields of it
    // and reset again.
    D3DPRESENT_PARAMETERS params{};
};

TEST_F(GLDeviceTest, ReportsAShaderCapableDirect3D9Device) {
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_GT(caps.MaxStreams, 0u);
    // Streams may start at a byte offset, which the buffer argument test uses with an offset of
    // 16.
    EXPECT_TRUE(caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET);
    // An exact match, for the pixel version too: reporting a higher shader version fails the test
    // just as a lower one does.
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 1));
    EXPECT_GE(caps.MaxAnisotropy, 1u);
}

TEST_F(GLDeviceTest, ClearsAndReadsBackTheClearedColour) {
    device->BeginScene();
    // No rectangles means the whole viewport, which on a new device is the full back buffer.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF2040C0u, 1.0f, 0),
              D3D_OK);
    device->EndScene();
    TestImage image = present();
    // Right and bottom are exclusive, and the last number is the difference allowed from the
    // expected colour.
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 480, 0xFF2040C0u, 1));
    // The comparison can fail: the same picture is not green.
    EXPECT_FALSE(RegionIs(image, 0, 0, 640, 480, 0xFF00FF00u, 8, false));
}

// A point or region off the picture (a projected point that left the screen) fails the
// check instead of reading past the pixels.
TEST(TestImageBounds, OffThePictureIsAFailedCheckNotARead) {
    TestImage image;
    image.width = 2;
    image.height = 2;
    // Stored row by row from the top, so pixel (0, 1) is the third entry.
    image.argb = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    EXPECT_EQ(image.at(1, 1), 0xFF000004u);
    EXPECT_EQ(image.at(0, 1), 0xFF000003u);
    // Starts at 1 so that the 0 expected below can only have come from the call.
    uint32_t read = 1;
    // The macro passes only if the statement raises one nonfatal failure containing this text.
    // Here x is past the width, yet y * width + x is 2, a valid index of the four pixels, so a
    // check of the index alone would return pixel (0, 1). Each coordinate has to be checked by
    // itself.
    EXPECT_NONFATAL_FAILURE(read = image.at(2, 0), "outside the 2 x 2 image");
    EXPECT_EQ(read, 0u);
    EXPECT_NONFATAL_FAILURE(read = image.at(0, -1), "outside");
    // Both coordinates are out of range; the index would be 7 * 2 - 5 = 9.
    EXPECT_NONFATAL_FAILURE(read = image.at(-5, 7), "outside");
    EXPECT_NONFATAL_FAILURE(read = TestImage{}.at(0, 0), "outside the 0 x 0 image");
    // The blue values 1 to 4 are compared with 2, so the largest difference is 2, just within the
    // allowance.
    EXPECT_TRUE(RegionIs(image, 0, 0, 2, 2, 0xFF000002u, 2));
    // Pixel (1, 1) matches exactly, but the region runs to x = 3 in an image 2 wide, so the check
    // fails for its bounds and not for a colour.
    const testing::AssertionResult past = RegionIs(image, 1, 1, 3, 2, 0xFF000004u, 0, false);
    EXPECT_FALSE(past);
    EXPECT_NE(std::string(past.message()).find("not inside"), std::string::npos) << past.message();
}

TEST_F(GLDeviceTest, ClearCoversOnlyTheViewport) {
    // Done before the viewport is narrowed, so that the black reaches the whole target.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Given as x, y, width and height: columns 100 to 299 and rows 50 to 149, hence the exclusive
    // ends 300 and 150 checked below.
    D3DVIEWPORT9 vp = {100, 50, 200, 100, 0.0f, 1.0f};
    device->SetViewport(&vp);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    TestImage image = present();
    EXPECT_TRUE(RegionIs(image, 100, 50, 300, 150, 0xFFFFFFFFu, 0));
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 50, 0xFF000000u, 0));
    EXPECT_TRUE(RegionIs(image, 300, 50, 640, 150, 0xFF000000u, 0));
}

// Pixel centres lie on integer screen coordinates: a quad from 100 to 200 covers
// pixels 100..199 exactly, rows counted from the top.
TEST_F(GLDeviceTest, PretransformedQuadsCoverExactlyTheirPixels) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Two quads of two triangles each, drawn as four primitives.
    makeQuads({{100, 100, 200, 200}, {300, 20, 340, 60}}, {0xFF0000FFu, 0xFFFF0000u});
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 4), D3D_OK);
    TestImage image = present();
    EXPECT_TRUE(RegionIs(image, 100, 100, 200, 200, 0xFF0000FFu, 1));
    // The one-pixel strips to the left, right, top and bottom must stay black. The edges run
    // exactly through pixel centres, so the tie rule decides: a centre on the left or top edge is
    // drawn, one on the right or bottom edge is not.
    EXPECT_TRUE(RegionIs(image, 99, 100, 100, 200, 0xFF000000u, 1));
    EXPECT_TRUE(RegionIs(image, 200, 100, 201, 200, 0xFF000000u, 1));
    EXPECT_TRUE(RegionIs(image, 100, 99, 200, 100, 0xFF000000u, 1));
    EXPECT_TRUE(RegionIs(image, 100, 200, 200, 201, 0xFF000000u, 1));
    // Lies near the top on purpose: in a picture turned upside down it would appear in rows 420 to
    // 459.
    EXPECT_TRUE(RegionIs(image, 300, 20, 340, 60, 0xFFFF0000u, 1));
}

TEST_F(GLDeviceTest, AlphaBlendingAndAlphaTest) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    // Alpha 0x80 is 128 and 0x20 is 32, on either side of the reference 64 set below.
    makeQuads({{0, 0, 100, 100}, {200, 0, 300, 100}}, {0x80FF0000u, 0x20FF0000u});
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // The result is source * alpha + destination * (1 - alpha). With alpha 128 of 255, red becomes
    // 128 (0x80) and the blue already there 127 (0x7F).
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    // A pixel is drawn only if its alpha is at least the reference: 128 passes, 32 does not.
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_ALPHAREF, 64);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 4);
    TestImage image = present();
    EXPECT_TRUE(RegionIs(image, 5, 5, 95, 95, 0xFF80007Fu, 2));       // half red over blue
    // Without the alpha test the blend would give about 0xFF2000DF here; the discarded pixels
    // leave the clear colour exactly as it was, so no difference is allowed.
    EXPECT_TRUE(RegionIs(image, 205, 5, 295, 95, 0xFF0000FFu, 0));    // alpha 0x20 fails the test
}

// Direct3D's counter-clockwise culling removes triangles wound counter-clockwise on screen.
TEST_F(GLDeviceTest, CullingFollowsScreenWinding) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Used only for its six-vertex buffer and its states; the quad itself is overwritten below.
    makeQuads({{0, 0, 1, 1}}, {0});
    Vertex* v = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    v[0] = {10, 10, 0.5f, 1, 0xFF00FF00u, 0, 0};
    v[1] = {110, 10, 0.5f, 1, 0xFF00FF00u, 0, 0};
    v[2] = {10, 110, 0.5f, 1, 0xFF00FF00u, 0, 0};
    // Counter-clockwise: top-left, bottom-left, top-right (moved right).
    v[3] = {210, 10, 0.5f, 1, 0xFFFF0000u, 0, 0};
    v[4] = {210, 110, 0.5f, 1, 0xFFFF0000u, 0, 0};
    v[5] = {310, 10, 0.5f, 1, 0xFFFF0000u, 0, 0};
    vb->Unlock();
    // Must follow makeQuads, which switches culling off.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    TestImage image = present();
    // The square stays inside the triangle: its slanted edge is the line x + y = 120, and the
    // farthest pixel checked, (39, 39), sums to 78.
    EXPECT_TRUE(RegionIs(image, 15, 15, 40, 40, 0xFF00FF00u, 1));
    // The same square moved 200 to the right, inside the culled triangle, still shows the
    // background.
    EXPECT_TRUE(RegionIs(image, 215, 15, 240, 40, 0xFF000000u, 0));
}

// Texture rows are stored top first, as Direct3D has them: v = 0 is the top row.
TEST_F(GLDeviceTest, TexturesKeepTheirOrigin) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* row0 = static_cast<uint32_t*>(locked.pBits);
    // The next row begins Pitch bytes on, which may be more than the 8 bytes that two pixels take,
    // so the step is made on a byte pointer.
    auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + locked.Pitch);
    row0[0] = 0xFFFF0000u;
    row0[1] = 0xFF00FF00u;
    row1[0] = 0xFF0000FFu;
    row1[1] = 0xFFFFFFFFu;
    texture->UnlockRect(0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // White leaves the texels unchanged when the stage multiplies by it. Two texels over 200
    // pixels give 100 pixels each, so the four colours meet at (200, 200).
    makeQuads({{100, 100, 300, 300}}, {0xFFFFFFFFu});
    device->SetTexture(0, texture);
    // Replaces the choice of the vertex colour that makeQuads made; the second argument is still
    // the diffuse colour.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // With linear filtering the four colours would run into each other over much of the quad.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    texture->Release();  // the device keeps it while it is set
    TestImage image = present();
    EXPECT_TRUE(RegionIs(image, 105, 105, 195, 195, 0xFFFF0000u, 1));
    EXPECT_TRUE(RegionIs(image, 205, 105, 295, 195, 0xFF00FF00u, 1));
    EXPECT_TRUE(RegionIs(image, 105, 205, 195, 295, 0xFF0000FFu, 1));
    EXPECT_TRUE(RegionIs(image, 205, 205, 295, 295, 0xFFFFFFFFu, 1));
    // Takes the texture off the stage, ending the hold that outlived the test's own Release.
    device->SetTexture(0, nullptr);
}

TEST_F(GLDeviceTest, OcclusionQueryCountsDrawnPixelsWithoutBlocking) {
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // 20 x 10 pixels, the 200 expected of the query. The buffer is filled before the query begins,
    // so only the draw lies between BEGIN and END.
    makeQuads({{10, 10, 30, 20}}, {0xFFFFFFFFu});
    query->Issue(D3DISSUE_BEGIN);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    query->Issue(D3DISSUE_END);
    DWORD count = 0;
    HRESULT hr = S_FALSE;
    // S_FALSE means that the result is not ready yet. The loop asks up to 2000 times with a pause
    // of at least a millisecond, and any other result, an error included, ends it for the check
    // below. The flush flag sends off waiting commands, without which the result might not arrive.
    for (int i = 0; i < 2000 && hr == S_FALSE; ++i) {
        hr = query->GetData(&count, sizeof count, D3DGETDATA_FLUSH);
        if (hr == S_FALSE) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(count, 200u);
    query->Release();
}

TEST_F(GLDeviceTest, LossNeedsDefaultResourcesReleasedBeforeReset) {
    // Leaves a default-pool vertex buffer alive, the one that must block the first Reset.
    makeQuads({{0, 0, 10, 10}}, {0xFFFFFFFFu});
    D3D9ForceDeviceLoss();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // The loss is reported as over but not yet repaired: the device may now be reset.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Declared before the refused Reset so that its message is caught.
    LogCapture log;
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);  // the vertex buffer still exists
    EXPECT_TRUE(log.contains("default-pool resources still exist"));
    vb->Release();
    // TearDown would otherwise release the buffer a second time.
    vb = nullptr;
    // The count must fall to 0 even though makeQuads had set the buffer on stream 0.
    EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // Clearing and presenting show that the device works again after the Reset, not merely that it
    // reports success.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    TestImage image = present();
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 480, 0xFF00FF00u, 0));
}

TEST_F(GLDeviceTest, BufferAndTextureArgumentsAreChecked) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    // 60 + 8 = 68 passes the end of the 64 bytes.
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    // In 32 bits this offset plus 32 wraps round to 16, which a plain comparison of the sum with
    // the size would accept.
    EXPECT_EQ(buffer->Lock(0xFFFFFFF0u, 32, &data, 0), D3DERR_INVALIDCALL);
    // 32 + 32 = 64 ends exactly at the buffer's end and is allowed.
    ASSERT_EQ(buffer->Lock(32, 32, &data, 0), D3D_OK);
    EXPECT_EQ(buffer->Lock(0, 4, &data, 0), D3DERR_INVALIDCALL);  // already locked
    buffer->Unlock();
    // Draws that would read past the end of stream 0 are refused: 64 bytes hold two
    // vertices of 28 bytes (XYZRHW, diffuse, one set), and a third only partly.
    device->SetFVF(kFVF);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    {
        LogCapture log;
        // One line from vertex 1 reads vertices 1 and 2, and vertex 2 would end at byte 84.
        EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 1, 1), D3DERR_INVALIDCALL);
        EXPECT_TRUE(log.contains("pass the end of its 64-byte buffer")) << log.text();
        // Vertices 0 and 1 end at byte 56, inside the 64.
        EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3D_OK);
        // The same two vertices now end at 16 + 56 = 72.
        device->SetStreamSource(0, buffer, 16, sizeof(Vertex));  // an offset counts too
        EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3DERR_INVALIDCALL);
    }
    // Takes the buffer off the stream before the test gives up its reference.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // Neither refused call may write a texture pointer.
    EXPECT_EQ(texture, nullptr);
}

TEST_F(GLDeviceTest, InjectedCreationFaultsAreReturned) {
    IDirect3DTexture9* texture = nullptr;
    // Arms a fault for a single creation; the identical call further down succeeds and so shows
    // that the count was used up.
    D3D9FailNextCreates(D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    texture->Release();
}

// Device creation without a usable GL: below the required level, or out of memory.
TEST(GLDeviceCreation, FailuresReportTheirCause) {
    ASSERT_NE(TestWindow(), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // The fields not set below stay zero, so no depth-stencil surface or multisampling is
    // requested.
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.Windowed = TRUE;
    p.hDeviceWindow = TestWindow();
    IDirect3DDevice9* device = nullptr;
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*arrange)();
        HRESULT expected;
    };
    const Case cases[] = {
        {[] { D3D9SimulateContextFailure(true); }, D3DERR_NOTAVAILABLE},
        {[] { D3D9SimulateGLVersion(3, 2); }, D3DERR_NOTAVAILABLE},
        {[] { D3D9SimulateOutOfMemory(true); }, D3DERR_OUTOFVIDEOMEMORY},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  c.expected);
        // A failed creation must leave the pointer null, so the next case starts from the same
        // state.
        EXPECT_EQ(device, nullptr);
        // The faults stay in force until cleared, so an earlier case would otherwise hide the
        // cause that the next one is meant to report.
        D3D9ClearCreationFaults();
    }
    // No fault is armed any more, so this refusal comes from the arguments themselves.
    p.BackBufferWidth = 0;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), 0, &p, &device), D3DERR_INVALIDCALL);
    // None of the failed creations may leave a default-pool resource behind.
    EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    d3d->Release();
}

TEST(GLDirect3D9, OffersModesFrom640x480UpToTheDesktop) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    ASSERT_GE(d3d->GetAdapterCount(), 1u);
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    UINT n = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    ASSERT_GE(n, 1u);
    bool has640 = false;
    for (UINT i = 0; i < n; ++i) {
        D3DDISPLAYMODE m{};
        ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m), D3D_OK);
        // Modes wider than the desktop must not be offered.
        EXPECT_LE(m.Width, desktop.Width);
        has640 |= m.Width == 640 && m.Height == 480;
    }
    EXPECT_TRUE(has640);
    // A 16-bit display format is answered with no modes, not with an error.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
    // Any code other than D3D_OK will do, since only the refusal matters.
    EXPECT_NE(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D15S1),
              D3D_OK);
    d3d->Release();
}

// A texture render target keeps Direct3D's orientation: what is drawn at the top of the
// target is sampled at v = 0, and StretchRect copies without flipping.
TEST_F(GLDeviceTest, RenderTargetTexturesAndStretchRectKeepTheirOrientation) {
    IDirect3DTexture9* target = nullptr;
    // Direct3D allows render target textures only in the default pool.
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* back = nullptr;
    // This call and the next hand out a new reference each, hence the two surface releases at the
    // end of the test.
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    // Nothing that follows needs depth: depth testing is off and the clears name only the colour
    // target.
    device->SetDepthStencilSurface(nullptr);
    // Changing the render target also sets the viewport to the target's full size, so the next
    // Clear covers just the 64 x 64 texture; going back to the back buffer widens it again.
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);  // blue everywhere
    makeQuads({{0, 0, 64, 32}}, {0xFFFF0000u});                         // red top half
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);

    // The texture has to stop being the render target before it can be sampled.
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Replaces the earlier buffer and makes stage 0 show the vertex colour again, which is why the
    // texture states are set after it.
    makeQuads({{0, 0, 128, 128}}, {0xFFFFFFFFu});
    device->SetTexture(0, target);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    device->SetTexture(0, nullptr);
    // Source and destination are both 64 x 64, so the copy needs no scaling.
    RECT from = {0, 0, 64, 64}, to = {200, 0, 264, 64};
    ASSERT_EQ(device->StretchRect(level, &from, back, &to, D3DTEXF_NONE), D3D_OK);
    TestImage image = present();
    // 64 texels over 128 pixels double the size, so the seam at texel row 32 falls on screen row
    // 64. The regions stay two pixels clear of it.
    EXPECT_TRUE(RegionIs(image, 2, 2, 126, 62, 0xFFFF0000u, 1));
    EXPECT_TRUE(RegionIs(image, 2, 66, 126, 126, 0xFF0000FFu, 1));
    // The 1:1 copy must match up to the seam itself, row 32.
    EXPECT_TRUE(RegionIs(image, 200, 0, 264, 32, 0xFFFF0000u, 1));
    EXPECT_TRUE(RegionIs(image, 200, 32, 264, 64, 0xFF0000FFu, 1));
    level->Release();
    back->Release();
    target->Release();
}

// Programs given as GLSL: declaration elements reach their inputs, the vertex
// constants c[] and pixel constants pc[] reach the stages.
TEST_F(GLDeviceTest, ShaderProgramsGetDeclarationsAndConstants) {
    // The text declares neither in_Position, in_Color0, c[] nor gvSetPosition, so these must come
    // from the device when it compiles the program.
    const char* vs = R"(
        out vec4 v_Colour;
        void main() {
            // c[0..3]: the transposed matrix, one row per register, as the game uploads them.
            vec4 p = vec4(in_Position.xyz, 1.0);
            gvSetPosition(vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3])));
            v_Colour = in_Color0;
        })";
    // Multiplies by pc[2], the register that the test fills with its tint.
    const char* ps = R"(
        in vec4 v_Colour;
        void main() { gvOutput(v_Colour * pc[2]); })";
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    // The interface takes DWORD tokens, so the GLSL text goes through a cast. No length is passed
    // along.
    ASSERT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vs), &vertexShader), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(ps), &pixelShader), D3D_OK);
    IDirect3DPixelShader9* broken = nullptr;
    LogCapture log;
    EXPECT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>("void main() { nonsense; }"), &broken),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(broken, nullptr);
    // GL's own account of the fault is logged, naming the undeclared word.
    EXPECT_TRUE(log.contains("pixel program compilation failed")) << log.text();
    EXPECT_TRUE(log.contains("nonsense")) << log.text();
    // Must match V below: three floats fill bytes 0 to 11, and the packed colour follows at byte
    // 12.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    struct V {
        float x, y, z;
        uint32_t colour;
    };
    // Clip-space corners of the left half of the screen, scaled by c[] (x 0.5).
    const V quad[6] = {{-2, 2, 0.5f, 0xFFFFFFFFu}, {0, 2, 0.5f, 0xFFFFFFFFu}, {-2, -2, 0.5f, 0xFFFFFFFFu},
                       {0, 2, 0.5f, 0xFFFFFFFFu},  {0, -2, 0.5f, 0xFFFFFFFFu}, {-2, -2, 0.5f, 0xFFFFFFFFu}};
    // Stored in the fixture's member so that TearDown releases it. The FVF is 0 because the
    // declaration describes the vertices.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    // Each group of four floats is one register, and the vertex program takes a dot product with
    // each. Halving x and y turns x = -2 into -1, the left edge, leaves 0 at the middle, and turns
    // y = 2 and -2 into the top and bottom edges; z stays 0.5.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // White times this tint is no red, full green and half blue, the 0xFF00FF80 expected below;
    // half of 255 may round either way.
    const float tint[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    // The count is in registers of four floats, so 4 covers the 16 values.
    device->SetVertexShaderConstantF(0, half, 4);
    device->SetPixelShaderConstantF(2, tint, 1);
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
    device->SetStreamSource(0, vb, 0, sizeof(V));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // The programs and the declaration are taken off the device before the test releases them.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    TestImage image = present();
    EXPECT_TRUE(RegionIs(image, 2, 2, 318, 478, 0xFF00FF80u, 2));
    // The right half begins at column 320 and must keep the clear colour.
    EXPECT_TRUE(RegionIs(image, 322, 2, 638, 478, 0xFF000000u, 0));
    declaration->Release();
    vertexShader->Release();
    pixelShader->Release();
}

// Makes its own device because the fixture's has no multisampling.
TEST(GLDeviceMultisample, FourSamplesResolveOnPresent) {
    ASSERT_NE(TestWindow(), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 320;
    p.BackBufferHeight = 240;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.hDeviceWindow = TestWindow();
    p.Windowed = FALSE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    // One colour throughout means that neither resolving nor scaling may change a pixel.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699u, 1.0f, 0);
    // A copy of the multisampled back buffer into a texture of another size is resolved
    // first, then scaled (as the screen filters copy the screen).
    IDirect3DTexture9* copy = nullptr;
    ASSERT_EQ(device->CreateTexture(512, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &copy, nullptr), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* level = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    copy->GetSurfaceLevel(0, &level);
    const RECT whole{0, 0, 512, 256};
    // The null source rectangle takes the whole 320 x 240 picture, stretched to 512 x 256.
    ASSERT_EQ(device->StretchRect(back, nullptr, level, &whole, D3DTEXF_NONE), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const uint32_t*>(locked.pBits);
    // The first and last pixel of the top row show that the stretch reached the texture's full
    // width.
    EXPECT_EQ(row[0], 0xFF336699u);
    EXPECT_EQ(row[511], 0xFF336699u);
    copy->UnlockRect(0);
    level->Release();
    back->Release();
    copy->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(device, 320, 240, &image));
    EXPECT_TRUE(RegionIs(image, 0, 0, 320, 240, 0xFF336699u, 1));
    device->Release();
    d3d->Release();
}

// A multisampled back buffer stretched into a smaller texture is resolved first (GL
// blits multisampled pixels only 1:1), so the texture holds the picture scaled down.
TEST(GLDeviceMultisample, StretchRectScalesAMultisampledBackBuffer) {
    ASSERT_NE(TestWindow(), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 320;
    p.BackBufferHeight = 240;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.hDeviceWindow = TestWindow();
    p.Windowed = TRUE;
    p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    IDirect3DTexture9* small = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(small->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // The halves meet at column 160. Scaling 320 columns down to 64 divides by 5 and puts the seam
    // at column 32 of the texture.
    const D3DRECT left = {0, 0, 160, 240}, right = {160, 0, 320, 240};
    device->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    ASSERT_EQ(device->StretchRect(back, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK);

    // The texture drawn 1:1 at the top-left corner of a black picture.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // In strip order: top-left, top-right, bottom-left, bottom-right. Four vertices make the two
    // triangles drawn below.
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                            {0, 64, 0.5f, 1, 0xFFFFFFFFu, 0, 1}, {64, 64, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    device->SetFVF(kFVF);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetTexture(0, small);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    TestImage image;
    ASSERT_TRUE(ReadFrontBuffer(device, 320, 240, &image));
    // Columns 31 and 32, on either side of the seam, are left out because the scaling may blend
    // them.
    EXPECT_TRUE(RegionIs(image, 1, 1, 31, 63, 0xFFFF0000u, 1));
    EXPECT_TRUE(RegionIs(image, 33, 1, 63, 63, 0xFF0000FFu, 1));
    EXPECT_TRUE(RegionIs(image, 66, 0, 320, 240, 0xFF000000u, 0));
    back->Release();
    level->Release();
    small->Release();
    device->Release();
    d3d->Release();
}

// The surface the window shows follows every size the device gives the window: a larger
// window, full screen on the display, and back. Each time the whole picture (red with a
// green top-right quarter) fills the window's surface, scaled to fit and centred.
TEST_F(GLDeviceTest, TheShownSurfaceFollowsTheWindowThroughEveryReset) {
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // A back buffer size and mode, with the window size that must follow. In the full screen case
    // the window takes the desktop's size while the picture stays 640 x 480.
    struct Case {
        UINT width, height;
        BOOL windowed;
        int windowWidth, windowHeight;
    } cases[] = {{800, 600, TRUE, 800, 600}, {640, 480, FALSE, desktop.w, desktop.h}, {640, 480, TRUE, 640, 480}};
    for (const Case& c : cases) {
        params.BackBufferWidth = c.width;
        params.BackBufferHeight = c.height;
        params.Windowed = c.windowed;
        // Allowed because this test creates no default-pool resources of its own.
        ASSERT_EQ(device->Reset(&params), D3D_OK) << c.width << " windowed " << c.windowed;
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
        const D3DRECT quarter{LONG(c.width / 2), 0, LONG(c.width), LONG(c.height / 2)};
        device->Clear(1, &quarter, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        std::vector<uint32_t> window;
        int w = 0, h = 0;
        // Must be asked for before Present, which fills in the pixels and size of the window's
        // surface.
        D3D9CaptureNextPresent(&window, &w, &h);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        int sdlWidth = 0, sdlHeight = 0;
        SDL_GetWindowSize(Win32GetSDLWindow(TestWindow()), &sdlWidth, &sdlHeight);
        EXPECT_EQ(sdlWidth, c.windowWidth) << c.width << " windowed " << c.windowed;
        EXPECT_EQ(sdlHeight, c.windowHeight) << c.width << " windowed " << c.windowed;
        // These two are fatal because the regions below are computed from w and h.
        ASSERT_EQ(w, sdlWidth);
        ASSERT_EQ(h, sdlHeight);
        const TestImage shown{w, h, window};
        // The smaller ratio keeps the whole picture visible. On a 1920 x 1080 desktop, 640 x 480
        // gives min(3, 2.25) = 2.25, a picture of 1440 x 1080 that starts at x0 = 240, y0 = 0.
        const double scale = std::min(double(w) / c.width, double(h) / c.height);
        const int pw = int(c.width * scale + 0.5), ph = int(c.height * scale + 0.5);
        const int x0 = (w - pw) / 2, y0 = (h - ph) / 2;
        // The quarters, a few pixels in from the seams that the scaling blends.
        EXPECT_TRUE(RegionIs(shown, x0, y0 + ph / 2 + 2, x0 + pw / 2 - 2, y0 + ph, 0xFFFF0000u, 1));
        EXPECT_TRUE(RegionIs(shown, x0 + pw / 2 + 2, y0, x0 + pw, y0 + ph / 2 - 2, 0xFF00FF00u, 1));
        EXPECT_TRUE(RegionIs(shown, x0, y0, x0 + pw / 2 - 2, y0 + ph / 2 - 2, 0xFFFF0000u, 1));
    }
}

// The window shows the picture through the gamma ramp (in a lookup pass where the
// display takes no ramp, as in the offscreen driver).
TEST_F(GLDeviceTest, TheWindowShowsThePictureThroughTheGammaRamp) {
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) {
        // 257 spreads 0 to 255 over the full 16 bits, as 255 * 257 = 65535, so red is left
        // unchanged.
        ramp.red[i] = WORD(i * 257);
        ramp.green[i] = WORD(i * 257 / 2);  // half as bright
        ramp.blue[i] = WORD(65535 - i * 257);  // inverted
    }
    device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC0C040u, 1.0f, 0);
    std::vector<uint32_t> window;
    int w = 0, h = 0;
    D3D9CaptureNextPresent(&window, &w, &h);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    TestImage shown{w, h, window};
    // A ramp applied by the display works after the captured surface, so the pixels there are
    // still the cleared colour.
    if (D3D9GammaThroughDisplay()) {
        EXPECT_TRUE(RegionIs(shown, 0, 0, w, h, 0xFFC0C040u, 1));
    } else {
        // Red 0xC0 stays. Green 192 gives 192 * 257 / 2 = 24672, which is 96 (0x60) in 8 bits.
        // Blue 64 gives 65535 - 16448 = 49087, which is 191 (0xBF).
        EXPECT_TRUE(RegionIs(shown, 0, 0, w, h, 0xFFC060BFu, 2));
    }
    // The front buffer keeps the picture before the ramp.
    TestImage front;
    ASSERT_TRUE(ReadFrontBuffer(device, 640, 480, &front));
    EXPECT_TRUE(RegionIs(front, 0, 0, 640, 480, 0xFFC0C040u, 0));
    // Puts an unchanged ramp back so that the halved green and inverted blue do not stay in force
    // after the test.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 257);
    device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
}

}  // namespace

} // namespace gl_device_test
