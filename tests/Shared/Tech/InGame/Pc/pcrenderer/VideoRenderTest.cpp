// Video playback on the GL-backed device: the video texture's set-up for the frames'
// size, its copies, a clip's frames in the texture in order and on time (the graph's
// fake clock), completion, the quad on the screen, and the refusals and failures that
// leave the video finished.

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/VideoTexture.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "platform/com/Com.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/dshow/ClipEncoder.h"
#include "platform/dshow/DShowTestHooks.h"
#include "platform/win32/Time.h"
#include "shell/GamePaths.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/platform/dshow/ClipFrames.h"
#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace video_render_test {

namespace {

// Plays short generated clips through the GrVideo calls under a clock the tests move by hand, and
// reads the result back from the video texture or the front buffer. A typical test writes a clip
// into the game tree, opens it by name, plays it, waits until the graph is idle and then advances
// this time so that the next frame falls due. The time is in nanoseconds and SetUp puts it back to
// 1000 ms. Other tests skip the clip and hand media types and samples straight to a VideoTexture,
// whose reference they must release themselves.
std::atomic<uint64_t> g_Now{0};
// SetFakeClock takes a plain function, which is why the time it returns lives in a global.
uint64_t FakeNow() { return g_Now.load(); }
constexpr uint64_t kMs = 1000000;

// A hand-made media type: video, RGB24, a video-info block of width x height.
struct TypeFixture {
    VIDEOINFOHEADER info{};
    CMediaType type;
    // Fields not set here stay zero. The height may be negative, as it is for a top-down picture,
    // and the format pointer refers to this object's own info block.
    TypeFixture(LONG width, LONG height) {
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = 24;
        type.majortype = MEDIATYPE_Video;
        type.subtype = MEDIASUBTYPE_RGB24;
        type.formattype = FORMAT_VideoInfo;
        type.cbFormat = sizeof info;
        type.pbFormat = reinterpret_cast<BYTE*>(&info);
    }
};

// Stands in for a sample on the test's stack: the reference counts are constants, so a Release by
// the receiver does not destroy it. It owns its copy of the bytes, and both size calls report the
// whole buffer as picture data.
class BytesSample : public IMediaSample {
public:
    explicit BytesSample(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetPointer(BYTE** p) override {
        *p = m_Bytes.data();
        return S_OK;
    }
    long GetSize() override { return long(m_Bytes.size()); }
    long GetActualDataLength() override { return long(m_Bytes.size()); }
    HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }

private:
    std::vector<uint8_t> m_Bytes;
};

// The texture's level 0 as ARGB words, rows as stored.
std::vector<uint32_t> ReadTexture(VideoTexture* video, uint32_t* width, uint32_t* height) {
    auto* texture = static_cast<IDirect3DTexture9*>(video->GetTexture());
    std::vector<uint32_t> words;
    if (!texture) return words;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return words;
    words.resize(size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Copied row by row because the locked pitch may be larger than the width times 4.
        std::memcpy(&words[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    size_t(desc.Width) * 4);
    }
    texture->UnlockRect(0);
    *width = desc.Width;
    *height = desc.Height;
    return words;
}

// The frame number the texture shows (its picture is the top-left video x height).
int TextureFrameNumber(VideoTexture* video) {
    uint32_t tw = 0, th = 0;
    const std::vector<uint32_t> words = ReadTexture(video, &tw, &th);
    // Rows are rounded up to a multiple of 4 bytes: 321 pixels take 963 bytes, and (963 + 3) & ~3
    // is 964.
    const int w = int(video->videoWidth()), h = int(video->videoHeight()), pitch = (w * 3 + 3) & ~3;
    if (words.empty()) return -1;
    std::vector<uint8_t> rows(size_t(pitch) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The row step is the texture's width, not the picture's, because the texture can be
            // wider than the picture in it.
            const uint32_t p = words[size_t(y) * tw + size_t(x)];
            uint8_t* out = &rows[size_t(y) * size_t(pitch) + size_t(x) * 3];
            // The low byte of an ARGB word is blue, which comes first in a 24-bit pixel.
            out[0] = uint8_t(p);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p >> 16);
        }
    }
    return ClipFrameNumber(rows.data(), w, h, pitch);
}

class VideoRenderTest : public testing::Test {
protected:
    void SetUp() override {
        // Creation faults and settings are process-wide, so those left by an earlier test are
        // cleared before the device is opened.
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        CoInitialize(nullptr);
        GamePaths::getInstance()->setUp();
        // The clock is set and installed before any graph exists, so a clip's whole playback runs
        // on the fake time.
        g_Now = 1000 * kMs;
        SetFakeClock(FakeNow);
    }
    void TearDown() override {
        // The order matters: the video stops while the fake clock and COM are still there, then
        // the graphs are counted, and the device closes before its default-pool resources are
        // counted. A graph or texture that a test leaks fails here.
        GrVideoStop();
        DirectShowSimulateStuckStop(false);
        SetFakeClock(nullptr);
        CoUninitialize();
        EXPECT_EQ(DirectShowLiveGraphs(), 0);
        GrClose();
        EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    }
    // Writes a silent clip into the game's video folder, so a test can then open it by its bare
    // name.
    void Clip(const char* name, int width, int height, int frames) {
        ClipDesc desc;
        desc.width = width;
        desc.height = height;
        desc.frames = frames;
        desc.sound = false;
        std::string error;
        ASSERT_TRUE(WriteClip(tree.game() + "/pc/videos/" + name, desc, &error)) << error;
    }
    // Draws one whole frame with the video over the full 640 by 480 screen and keeps the front
    // buffer in image. The two corners are the top left and the bottom right. A failed ASSERT here
    // leaves this helper but not the calling test.
    void DrawFrame() {
        renderer->beginFrame(7);
        GrSetViewport(0, 0, 640, 480, 0, 1);
        const GrVideoCorner corners[2] = {{0, 0, 100, 0xFFFFFFFFu, {}}, {640, 480, 100, 0xFFFFFFFFu, {}}};
        GrVideoDraw(corners);
        ASSERT_GE(renderer->renderFrame(true), 0);
        ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    }

    GameTree tree;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    TestImage image;
};

TEST_F(VideoRenderTest, TheTextureFitsThePictureAsTheDeviceWantsIt) {
    Clip("021.dat", 320, 240, 3);
    GrVideoOpen(nullptr, "021.dat", 0);
    GrVideoPlay();
    VideoTexture* video = GrVideoTexture();
    ASSERT_NE(video, nullptr);
    // Powers of two on this device; 24-bit requests become X8R8G8B8.
    EXPECT_EQ(video->rowPitch(), 960u);
    // The scales are the part of the texture the picture fills: 320 of 512 columns is 0.625 and
    // 240 of 256 rows is 0.9375.
    EXPECT_FLOAT_EQ(video->uScale(), 0.625f);
    EXPECT_FLOAT_EQ(video->vScale(), 0.9375f);
    EXPECT_EQ(video->m_Format, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(video->dynamic());
    EXPECT_FALSE(video->converts());
    EXPECT_STREQ(video->m_Name, "VIDEO");
    EXPECT_EQ(video->m_Kind, 2u);
    uint32_t w = 0, h = 0;
    // The size reported is that of the texture, 512 by 256, not that of the 320 by 240 picture.
    ASSERT_TRUE(GrVideoGetSize(&w, &h));
    EXPECT_EQ(w, 512u);
    EXPECT_EQ(h, 256u);
}

TEST_F(VideoRenderTest, AClipsFramesReachTheTextureInOrderAndOnTimeThenItFinishes) {
    Clip("000.dat", 160, 120, 8);
    GrVideoOpen(nullptr, "000.dat", 0);
    GrVideoPlay();
    GrVideoSetMode(0);
    ASSERT_NE(GrVideoGraph(), nullptr);
    for (int k = 0; k < 8; ++k) {
        // Time stands still until the end of the loop body, so once the graph is idle it has shown
        // the frames due so far and no more: frame k is due at k x 40 ms, which makes k + 1
        // frames.
        ASSERT_TRUE(DirectShowWaitUntilIdle(GrVideoGraph(), 20000));
        EXPECT_EQ(DirectShowFramesRendered(GrVideoGraph()), k + 1);
        EXPECT_EQ(TextureFrameNumber(GrVideoTexture()), k) << "at " << k * 40 << " ms";
        EXPECT_TRUE(GrVideoUpdate());
        EXPECT_FALSE(GrVideoFinished());
        g_Now += 40 * kMs;
    }
    // The quad shows the picture upright: frame 7 is 0000 0111, so the top row of cells
    // is black and the bottom row's last three are white.
    DrawFrame();
    EXPECT_TRUE(RegionIs(image, 20, 20, 140, 100, 0xFF000000u, 24));
    // The picture has two rows of four cells, each 160 by 240 on this screen. This is the bottom
    // right cell, the lowest bit of 7; upside down, it would show the black top row instead.
    EXPECT_TRUE(RegionIs(image, 500, 260, 620, 460, 0xFFFFFFFFu, 24));
    EXPECT_TRUE(RegionIs(image, 20, 260, 140, 460, 0xFF000000u, 24));

    // The loop left the clock at 8 x 40 = 320 ms, past the last frame, so the graph can now reach
    // its end.
    ASSERT_TRUE(DirectShowWaitUntilIdle(GrVideoGraph(), 20000));
    EXPECT_TRUE(GrVideoUpdate()); // the completion event: playing stays set
    EXPECT_TRUE(GrVideoFinished());
    ASSERT_NE(GrVideoGraph(), nullptr); // open until stopped
    const uint32_t before = renderer->screenBatchCount();
    const GrVideoCorner corners[2] = {{0, 0, 100, 0xFFFFFFFFu, {}}, {640, 480, 100, 0xFFFFFFFFu, {}}};
    GrVideoDraw(corners);
    // A finished video adds no batch, although its graph is still open.
    EXPECT_EQ(renderer->screenBatchCount(), before);
    GrVideoStop();
    EXPECT_TRUE(GrVideoFinished());
    EXPECT_FALSE(GrVideoUpdate());
    EXPECT_EQ(GrVideoTexture(), nullptr);
}

TEST_F(VideoRenderTest, AVideoStoppedAfterItsDrawIsStillDrawnThatFrameThenFreed) {
    Clip("001.dat", 160, 120, 3);
    GrVideoOpen(nullptr, "001.dat", 0);
    GrVideoPlay();
    GrVideoSetMode(-1);
    ASSERT_TRUE(DirectShowWaitUntilIdle(GrVideoGraph(), 20000));
    // One step of 40 ms makes the second frame due, so two frames have been rendered in all.
    g_Now += 40 * kMs; // frame 1: 0000 0001, the last cell of the bottom row white
    ASSERT_TRUE(DirectShowWaitUntilIdle(GrVideoGraph(), 20000));
    ASSERT_EQ(DirectShowFramesRendered(GrVideoGraph()), 2);
    // Our own reference to the Direct3D texture tells when the video texture lets it go.
    IDirect3DBaseTexture9* d3dTexture = GrVideoTexture()->GetTexture();
    ASSERT_NE(d3dTexture, nullptr);
    // Keeps the pointer valid after the video has gone, so that the final Release can report how
    // many references are left.
    d3dTexture->AddRef();

    renderer->beginFrame(7);
    GrSetViewport(0, 0, 640, 480, 0, 1);
    const GrVideoCorner corners[2] = {{0, 0, 100, 0xFFFFFFFFu, {}}, {640, 480, 100, 0xFFFFFFFFu, {}}};
    GrVideoDraw(corners);
    // The player skips between the draw and the frame: the graph and its filter go.
    GrVideoStop();
    EXPECT_EQ(DirectShowLiveGraphs(), 0);
    EXPECT_EQ(GrVideoTexture(), nullptr);
    // The graph and the video texture are gone at once; what keeps the picture for the pending
    // draw is the renderer's own hold on the Direct3D texture.
    EXPECT_EQ(renderer->heldTextureCount(), 1u);
    ASSERT_GE(renderer->renderFrame(true), 0);
    ASSERT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
    // The last cell of the bottom row spans x 480 to 640 and is white for bit 0. The cell to its
    // left, sampled next, is bit 1 and black, so the picture is neither frame 0 nor shifted.
    EXPECT_TRUE(RegionIs(image, 540, 300, 620, 440, 0xFFFFFFFFu, 24));
    EXPECT_TRUE(RegionIs(image, 380, 300, 460, 440, 0xFF000000u, 24));
    // Once drawn, the frame lets the texture go.
    EXPECT_EQ(renderer->heldTextureCount(), 0u);
    Direct3D::getInstance()->flushStates(); // the device drops the frame's binding
    // Zero means that ours was the last reference: neither the renderer nor the device still holds
    // the texture.
    EXPECT_EQ(d3dTexture->Release(), 0u);
}

TEST_F(VideoRenderTest, OpeningNothingLeavesTheVideoFinished) {
    LogCapture log;
    // This name is too long by itself, whatever the folder.
    const std::string longName(300, 'a');
    const size_t folder = std::strlen(GamePaths::getInstance()->getPath(GamePaths::VIDEOS));
    // Folder and name together count towards the limit. With a folder of 50 characters, the first
    // name has 209 and just fits at 259, and the second has 210 and is one too long. The
    // subtraction needs a folder path shorter than 259.
    const std::string fits(259 - folder, 'b'), almost(259 - folder + 1, 'b');
    // Both kinds of slash and a bare ".." count as a folder in the name, even where the path would
    // lead back into the video folder.
    const struct {
        std::string name;
        const char* log;
    } cases[] = {
        {"nothere.dat", "no file"},
        {"..\\data\\cdfiles.dat", "a folder in the name"},
        {"../pc/videos/000.dat", "a folder in the name"},
        {"sub\\000.dat", "a folder in the name"},
        {"..", "a folder in the name"},
        {longName, "longer than 259"},
        {almost, "longer than 259"},
        {fits, "no file"}, // 259 characters: looked for
    };
    // Each refused name goes through the full round of play, update, draw and stop, because
    // callers make these calls without knowing that the open failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        // Cleared for each case, so a message from the previous name cannot satisfy the check.
        log.clear();
        GrVideoOpen(nullptr, c.name.c_str(), 0);
        EXPECT_EQ(DirectShowLiveGraphs(), 0);
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        GrVideoPlay();
        EXPECT_FALSE(GrVideoUpdate());
        EXPECT_TRUE(GrVideoFinished());
        const uint32_t before = renderer->screenBatchCount();
        const GrVideoCorner corners[2] = {{0, 0, 100, 0xFFFFFFFFu, {}}, {640, 480, 100, 0xFFFFFFFFu, {}}};
        GrVideoDraw(corners);
        EXPECT_EQ(renderer->screenBatchCount(), before);
        GrVideoStop();
    }
}

TEST_F(VideoRenderTest, AVideoWhoseTextureCannotBeMadeFinishesAtOnce) {
    Clip("040.dat", 64, 48, 5);
    D3D9FailNextCreates(E_OUTOFMEMORY, 2); // the dynamic texture, then the managed one
    GrVideoOpen(nullptr, "040.dat", 0);
    GrVideoPlay();
    ASSERT_NE(GrVideoTexture(), nullptr);
    // The video texture object exists, but it has no Direct3D texture behind it.
    EXPECT_EQ(GrVideoTexture()->GetTexture(), nullptr);
    // The return value does not matter here; one update is enough for the video to count as
    // finished.
    GrVideoUpdate();
    EXPECT_TRUE(GrVideoFinished());
    D3D9ClearCreationFaults();
}

TEST_F(VideoRenderTest, AGraphThatDoesNotStopIsAskedAHundredTimesThenReleased) {
    Clip("050.dat", 64, 48, 5);
    GrVideoOpen(nullptr, "050.dat", 0);
    GrVideoPlay();
    ASSERT_EQ(DirectShowLiveGraphs(), 1);
    // Switched on after playback has begun, so the stop is the call that meets the stuck graph.
    DirectShowSimulateStuckStop(true);
    LogCapture log;
    GrVideoStop();
    // The stop asks for the state 100 times, then gives up waiting and releases the graph all the
    // same, so a stuck graph cannot hang the game.
    EXPECT_EQ(DirectShowGetStateCalls(), 100);
    EXPECT_EQ(DirectShowLiveGraphs(), 0);
    EXPECT_TRUE(log.contains("did not stop"));
    EXPECT_TRUE(GrVideoFinished());
}

TEST_F(VideoRenderTest, TheMediaTypeCheckTakesOnlyRgb24VideoInfo) {
    VideoTexture* video = VideoTexture::create();
    ASSERT_NE(video, nullptr);
    TypeFixture ok(32, 32);
    EXPECT_EQ(video->CheckMediaType(&ok.type), S_OK);
    // Each case changes one field of the accepted type, so a refusal can be put down to that
    // field. A wrong format block gives E_INVALIDARG, a wrong major type or subtype E_FAIL.
    TypeFixture wave = ok;
    wave.type.formattype = FORMAT_WaveFormatEx;
    EXPECT_EQ(video->CheckMediaType(&wave.type), E_INVALIDARG);
    TypeFixture audio = ok;
    audio.type.majortype = MEDIATYPE_Audio;
    EXPECT_EQ(video->CheckMediaType(&audio.type), E_FAIL);
    TypeFixture pcm = ok;
    pcm.type.subtype = MEDIASUBTYPE_PCM;
    EXPECT_EQ(video->CheckMediaType(&pcm.type), E_FAIL);
    static_cast<IBaseFilter*>(video)->Release();
}

TEST_F(VideoRenderTest, RowsAreCopiedWithoutTheirFillBytes) {
    VideoTexture* video = VideoTexture::create();
    // A row of 321 pixels is 963 bytes, padded to 964, which leaves one fill byte at its end. The
    // texture's width goes up to the next power of two, 512.
    TypeFixture type(321, -2); // a top-down height counts by its size
    ASSERT_EQ(video->SetMediaType(&type.type), S_OK);
    EXPECT_EQ(video->rowPitch(), 964u);
    EXPECT_EQ(video->videoHeight(), 2u);
    EXPECT_EQ(video->GetWidth(), 512u);
    // Before any sample the texture is black.
    uint32_t tw = 0, th = 0;
    std::vector<uint32_t> words = ReadTexture(video, &tw, &th);
    ASSERT_EQ(tw, 512u);
    EXPECT_EQ(words[0] & 0xFFFFFFu, 0u);
    std::vector<uint8_t> bytes(964 * 2, 0xEE); // fill bytes 0xEE
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 321; ++x) {
            uint8_t* p = &bytes[size_t(row) * 964 + size_t(x) * 3];
            p[0] = uint8_t(x);        // blue
            // Blue carries the column and green the row (0, then 100 = 0x64), so a pixel from the
            // wrong place shows in its value.
            p[1] = uint8_t(row * 100); // green
            p[2] = 0x40;              // red
        }
    }
    BytesSample sample(bytes);
    EXPECT_EQ(video->DoRenderSample(&sample), S_OK);
    words = ReadTexture(video, &tw, &th);
    // The columns sit at the start, around multiples of four and at the row's end, where a copy
    // that works in groups of pixels would go wrong. Column 320 wraps to a blue of 0x40.
    for (int x : {0, 1, 3, 4, 5, 7, 318, 319, 320}) {
        EXPECT_EQ(words[size_t(x)], 0xFF400000u | uint32_t(uint8_t(x))) << x;
        // The sample's first row is the texture's first row, and the alpha the sample lacks is
        // filled in as 0xFF. The second row starts at word 512.
        EXPECT_EQ(words[512 + size_t(x)], 0xFF406400u | uint32_t(uint8_t(x))) << x;
    }
    // Pixel 321 is the first one past the picture; its blue would be 0xEE if the fill byte had
    // been copied.
    EXPECT_NE(words[321] & 0xFFu, 0xEEu); // the fill byte did not become a pixel
    // The reference from create belongs to the test. It goes back before TearDown counts the
    // default-pool resources, among which a dynamic texture would still be found.
    static_cast<IBaseFilter*>(video)->Release();
}

TEST_F(VideoRenderTest, APictureWiderThanTheLargestTextureIsCutOff) {
    const DWORD largest = Direct3D::getInstance()->caps().MaxTextureWidth;
    ASSERT_GT(largest, 0u);
    VideoTexture* video = VideoTexture::create();
    // Two columns more than the texture can hold. The picture then fills the whole width, so the
    // scale is 1.
    TypeFixture type(LONG(largest) + 2, 2);
    ASSERT_EQ(video->SetMediaType(&type.type), S_OK);
    EXPECT_TRUE(video->converts());
    EXPECT_FLOAT_EQ(video->uScale(), 1.0f);
    EXPECT_EQ(video->GetWidth(), largest);
    const size_t pitch = video->rowPitch();
    std::vector<uint8_t> bytes(pitch * 2, 0);
    // Red is 0x10 up to column largest - 2 and 0xFF from largest - 1 on, so the last texture
    // column must show 0xFF and the first 0x10.
    for (size_t x = 0; x < largest + 2; ++x) bytes[x * 3 + 2] = x >= largest - 1 ? 0xFF : 0x10; // red
    BytesSample sample(bytes);
    video->DoRenderSample(&sample);
    uint32_t tw = 0, th = 0;
    const std::vector<uint32_t> words = ReadTexture(video, &tw, &th);
    ASSERT_EQ(tw, largest);
    EXPECT_EQ(words[0] & 0xFFFFFFu, 0x100000u);
    EXPECT_EQ(words[largest - 1] & 0xFFFFFFu, 0xFF0000u);
    static_cast<IBaseFilter*>(video)->Release();
}

TEST_F(VideoRenderTest, TheBlendModeIsZeroOneOrTwoElseOff) {
    // Values outside 0 to 2 on either side become -1, which is off.
    const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {5, -1}, {-3, -1}};
    for (const auto& c : cases) {
        GrVideoSetMode(c[0]);
        EXPECT_EQ(GrVideoBlendMode(), c[1]) << c[0];
    }
    // The mode is kept without an open video, so the test sets it back to 0.
    GrVideoSetMode(0);
    // Nothing open: no update, finished, and stopping only clears the state.
    EXPECT_FALSE(GrVideoUpdate());
    EXPECT_TRUE(GrVideoFinished());
    GrVideoStop();
    EXPECT_TRUE(GrVideoFinished());
}

} // namespace

} // namespace video_render_test
