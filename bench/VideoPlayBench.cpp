// A 640 x 480 clip played into the video texture (the graph's decoder hands each frame
// to the VideoTexture, whose texture is refreshed for every frame, on the offscreen
// driver's llvmpipe) against decoding the same clip alone into 24-bit RGB frames, in
// the same run. Frames per second of each; the goal is a ratio of at least 0.8.
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/VideoTexture.h"
#include "platform/com/Com.h"
#include "platform/dshow/ClipEncoder.h"
#include "platform/dshow/DShowTestHooks.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFrames = 100;
std::string g_Clip;

class NullHandler : public WindowMessageHandler {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

bool SetUp() {
    static NullHandler handler;
    HWND window = CreateGameWindow("Gravonne benchmark", 0, 0, 640, 480, WS_POPUP | WS_VISIBLE, 0, &handler);
    if (!window) return false;
    GameRendererImpl::getInstance()->setup(true);
    GrOpen(0, window);
    if (!GrIsOpen()) return false;
    CoInitialize(nullptr);
    DirectShowRegisterClasses();
    g_Clip = (std::filesystem::temp_directory_path() / ("gravonne-video-bench-" + std::to_string(getpid()) + ".mpg"))
                 .string();
    ClipDesc desc;
    desc.width = 640;
    desc.height = 480;
    desc.frames = kFrames;
    desc.sound = false;
    desc.detail = true; // decoding costs what real pictures cost
    std::string error;
    if (!WriteClip(g_Clip, desc, &error)) {
        std::fprintf(stderr, "VideoPlayBench: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Seconds to decode the whole clip alone.
double DecodeAlone() {
    const auto t0 = std::chrono::steady_clock::now();
    const int frames = DirectShowDecodeFileAlone(g_Clip.c_str(), nullptr, nullptr);
    const auto t1 = std::chrono::steady_clock::now();
    if (frames != kFrames) std::fprintf(stderr, "VideoPlayBench: %d frames decoded\n", frames);
    return std::chrono::duration<double>(t1 - t0).count();
}

// Seconds to play the whole clip into the video texture as the game does: the graph
// runs (without waiting for the clock), its decoder thread hands each frame to the
// VideoTexture, and this thread refreshes the texture from the newest frame until the
// graph reports completion. *refreshes counts the refreshes that found a new frame.
double PlayIntoTexture(int* played, int* refreshes) {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    VideoTexture* video = VideoTexture::create();
    graph->AddFilter(video, u"TEXTURERENDERER");
    static_cast<IBaseFilter*>(video)->Release();
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    const std::u16string path(g_Clip.begin(), g_Clip.end());
    const auto t0 = std::chrono::steady_clock::now();
    IBaseFilter* source = nullptr;
    IPin* pin = nullptr;
    if (SUCCEEDED(graph->AddSourceFilter(path.c_str(), u"Source", &source)) &&
        SUCCEEDED(source->FindPin(u"Output", &pin))) {
        graph->Render(pin);
    }
    DirectShowSetUnpaced(true);
    control->Run();
    int seen = 0;
    *refreshes = 0;
    for (;;) {
        long code = 0;
        LONG_PTR a = 0, b = 0;
        const bool done = events->GetEvent(&code, &a, &b, 0) == S_OK && code == EC_COMPLETE;
        const int now = DirectShowFramesRendered(graph);
        if (now != seen) {
            video->GetTexture();
            seen = now;
            ++*refreshes;
        }
        if (done) break;
    }
    const auto t1 = std::chrono::steady_clock::now();
    *played = DirectShowFramesRendered(graph);
    control->Stop();
    DirectShowSetUnpaced(false);
    if (pin) pin->Release();
    if (source) source->Release();
    events->Release();
    control->Release();
    graph->Release();
    if (*played != kFrames) std::fprintf(stderr, "VideoPlayBench: %d frames played\n", *played);
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_PlayAgainstDecodeAlone(benchmark::State& state) {
    double played = 0.0, decoded = 0.0;
    int refreshes = 0, frames = 0;
    for (auto _ : state) {
        decoded += DecodeAlone();
        int r = 0, p = 0;
        played += PlayIntoTexture(&p, &r);
        refreshes += r;
        frames += p;
        state.SetIterationTime(0.0);
    }
    const double n = double(state.iterations()) * kFrames;
    state.counters["played_fps"] = played > 0.0 ? n / played : 0.0;
    state.counters["decoded_fps"] = decoded > 0.0 ? n / decoded : 0.0;
    state.counters["ratio"] = played > 0.0 ? decoded / played : 0.0; // played fps / decoded fps
    // Of the frames played, the share whose picture reached the texture.
    state.counters["refreshed"] = frames > 0 ? double(refreshes) / frames : 0.0;
}
BENCHMARK(BM_PlayAgainstDecodeAlone)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) {
        std::fprintf(stderr, "VideoPlayBench: could not set up\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(g_Clip);
    return 0;
}
