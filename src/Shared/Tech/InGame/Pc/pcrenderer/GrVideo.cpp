// Video playback: the one open video's graph, its state flags and the video quad.
#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RenderQueues.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/VideoTexture.h"
#include "core/DebugPrint.h"
#include "platform/win32/Crt.h"
#include "platform/win32/Time.h"
#include "shell/GamePaths.h"

#include <cstdio>
#include <cstring>

namespace {

IGraphBuilder* g_Graph = nullptr;
IMediaControl* g_Control = nullptr;
IMediaEvent* g_Events = nullptr;
IMediaPosition* g_Position = nullptr;
VideoTexture* g_VideoTexture = nullptr;
uint8_t g_Playing = 0;
uint8_t g_Finished = 1;
int32_t g_BlendMode = 0;

// GrVideoStop asks the graph to stop at most this often, this far apart, before it
// releases the graph anyway.
constexpr int kStopAsks = 100;
constexpr DWORD kStopAskInterval = 10;

constexpr size_t kPathCapacity = 260; // 259 characters and the terminating zero

// Windows-1252 to UTF-16 (the code page the game's 8-bit texts are in).
char16_t FromCodePage1252(uint8_t c) {
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : char16_t(c);
}

void SetRendererVideoPlaying() {
    if (GameRendererImpl* r = g_GrRenderer ? g_GrRenderer : GameRendererImpl::getInstance()) {
        r->setVideoPlaying(g_Graph && g_Control && g_Events && g_Playing);
    }
}

template <class T>
void ReleaseInterface(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

} // namespace

void GrVideoOpen(void*, const char* fileName, int32_t) {
    if (!fileName) return;
    // The name comes from data: one that could reach another folder opens nothing.
    if (std::strchr(fileName, '\\') || std::strchr(fileName, '/') || std::strstr(fileName, "..")) {
        DebugPrint("Video: refused \"%.80s\": a folder in the name\n", fileName);
        return;
    }
    char path[kPathCapacity];
    const char* folder = GamePaths::getInstance()->getPath(GamePaths::VIDEOS);
    const int length = std::snprintf(path, sizeof path, "%s%s", folder, fileName);
    if (length < 0 || size_t(length) >= sizeof path) {
        DebugPrint("Video: refused \"%.80s\": the path is longer than %zu characters\n", fileName, kPathCapacity - 1);
        return;
    }
    char16_t widePath[kPathCapacity];
    for (int i = 0; i <= length; ++i) widePath[i] = FromCodePage1252(uint8_t(path[i]));
    if (_access(path, 0) != 0) {
        DebugPrint("Video: no file \"%s\"\n", path);
        return;
    }
    if (g_Graph) GrVideoStop(); // one video at a time

    DirectShowRegisterClasses();
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&g_Graph))) ||
        !g_Graph) {
        DebugPrint("Video: no filter graph\n");
        g_Graph = nullptr;
        return;
    }
    g_VideoTexture = VideoTexture::create();
    if (g_VideoTexture) {
        g_Graph->AddFilter(g_VideoTexture, u"TEXTURERENDERER");
        // The graph holds the filter's one counted reference; the module keeps a plain pointer.
        static_cast<IBaseFilter*>(g_VideoTexture)->Release();
    }
    IBaseFilter* source = nullptr;
    HRESULT hr = g_Graph->AddSourceFilter(widePath, u"Source", &source);
    if (FAILED(hr) || !source) {
        // The graph stays open with nothing connected: running it completes at once.
        DebugPrint("Video: \"%s\" cannot be read as a video (0x%08x)\n", path, unsigned(hr));
    } else {
        IPin* pin = nullptr;
        if (SUCCEEDED(source->FindPin(u"Output", &pin)) && pin) {
            hr = g_Graph->Render(pin);
            if (FAILED(hr)) DebugPrint("Video: \"%s\" plays nothing (0x%08x)\n", path, unsigned(hr));
        }
        ReleaseInterface(pin);
    }
    g_Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g_Control));
    g_Graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&g_Events));
    g_Graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&g_Position));
    if (g_Control) g_Control->Run();
    ReleaseInterface(source);
}

void GrVideoPlay() {
    if (g_Control) {
        g_Control->Run();
        g_Playing = 1;
    }
    g_Finished = 0;
    SetRendererVideoPlaying();
}

void GrVideoPause() {
    if (g_Control) {
        g_Control->Pause();
        g_Playing = 0;
    }
    SetRendererVideoPlaying();
}

void GrVideoRewind() {
    if (g_Position) g_Position->put_CurrentPosition(0.0);
}

void GrVideoStop() {
    if (g_Control) {
        // A graph that never reports the stop must not hold the game: after the last
        // ask it is released as it stands.
        for (int ask = 0; ask < kStopAsks; ++ask) {
            g_Control->Stop();
            OAFilterState state = State_Running;
            const HRESULT hr = g_Control->GetState(0, &state);
            if (hr == S_OK && state == State_Stopped) break;
            if (ask + 1 == kStopAsks) {
                DebugPrint("Video: the graph did not stop; released anyway\n");
                break;
            }
            Sleep(kStopAskInterval);
        }
        ReleaseInterface(g_Control);
    }
    ReleaseInterface(g_Events);
    ReleaseInterface(g_Position);
    // The graph releases the filter: the video texture goes with it, or at the end of
    // the frame that still draws it.
    ReleaseInterface(g_Graph);
    g_VideoTexture = nullptr;
    g_Playing = 0;
    SetRendererVideoPlaying();
}

bool GrVideoUpdate() {
    if (!g_Graph || !g_Control || !g_Events) {
        SetRendererVideoPlaying();
        return false;
    }
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (g_Events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        if (code == EC_COMPLETE) g_Finished = 1;
        g_Events->FreeEventParams(code, p1, p2);
    }
    SetRendererVideoPlaying();
    return g_Playing != 0;
}

bool GrVideoGetSize(uint32_t* width, uint32_t* height) {
    if (!GrVideoUpdate()) return false;
    if (width) *width = g_VideoTexture ? g_VideoTexture->GetWidth() : 0;
    if (height) *height = g_VideoTexture ? g_VideoTexture->GetHeight() : 0;
    return true;
}

void GrVideoGetPictureSize(uint32_t* width, uint32_t* height) {
    if (width) *width = g_VideoTexture ? g_VideoTexture->videoWidth() : 0;
    if (height) *height = g_VideoTexture ? g_VideoTexture->videoHeight() : 0;
}

bool GrVideoFinished() { return !g_Graph || g_Finished != 0; }

void GrVideoSetMode(int32_t mode) { g_BlendMode = (mode >= 0 && mode <= 2) ? mode : -1; }

void GrVideoDraw(const GrVideoCorner rectangle[2]) {
    if (!rectangle || g_Finished || !g_VideoTexture) return;
    GameRendererImpl* r = g_GrRenderer ? g_GrRenderer : GameRendererImpl::getInstance();
    const float x0 = rectangle[0].x, y0 = rectangle[0].y, x1 = rectangle[1].x, y1 = rectangle[1].y;
    const float depth = float(rectangle[0].depth);
    const uint32_t colour = rectangle[0].colour;
    const float uS = g_VideoTexture->uScale(), vS = g_VideoTexture->vScale();
    r->setTexture(g_VideoTexture);
    // GrVideoStop may release the graph (and with it the filter) before this frame is
    // drawn: the frame keeps the texture until its batches are dropped.
    r->holdForQueuedBatches(g_VideoTexture);
    r->setBlendMode2D(g_BlendMode);
    r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
    // The frame rows are stored bottom-up: the top of the rectangle takes v = vS.
    r->addScreenVertex({x0, y0, depth, colour, 0.0f, vS, 0.0f, 0.0f});
    r->addScreenVertex({x1, y0, depth, colour, uS, vS, 0.0f, 0.0f});
    r->addScreenVertex({x1, y1, depth, colour, uS, 0.0f, 0.0f, 0.0f});
    r->addScreenVertex({x0, y1, depth, colour, 0.0f, 0.0f, 0.0f, 0.0f});
    r->endPrimitive();
}

VideoTexture* GrVideoTexture() { return g_VideoTexture; }
IGraphBuilder* GrVideoGraph() { return g_Graph; }
int32_t GrVideoBlendMode() { return g_BlendMode; }
