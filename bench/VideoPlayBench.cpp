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
    ClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.frames = kFrames;
    spec.sound = false;
    std::string error;
    if (!WriteClip(g_Clip, spec, &error)) {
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

// Seconds to play the whole clip into the video texture, refreshing it for each frame.
double PlayIntoTexture() {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    VideoTexture* video = VideoTexture::create();
    graph->AddFilter(video, u"TEXTURERENDERER");
    static_cast<IBaseFilter*>(video)->Release();
    const std::u16string path(g_Clip.begin(), g_Clip.end());
    const auto t0 = std::chrono::steady_clock::now();
    IBaseFilter* source = nullptr;
    IPin* pin = nullptr;
    if (SUCCEEDED(graph->AddSourceFilter(path.c_str(), u"Source", &source)) &&
        SUCCEEDED(source->FindPin(u"Output", &pin))) {
        graph->Render(pin);
    }
    int frames = 0;
    while (DirectShowDecodeSteps(graph, 1) == 1) {
        video->GetTexture();
        ++frames;
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (pin) pin->Release();
    if (source) source->Release();
    graph->Release();
    if (frames != kFrames) std::fprintf(stderr, "VideoPlayBench: %d frames played\n", frames);
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_PlayAgainstDecodeAlone(benchmark::State& state) {
    double played = 0.0, decoded = 0.0;
    for (auto _ : state) {
        decoded += DecodeAlone();
        played += PlayIntoTexture();
        state.SetIterationTime(0.0);
    }
    const double n = double(state.iterations()) * kFrames;
    state.counters["played_fps"] = played > 0.0 ? n / played : 0.0;
    state.counters["decoded_fps"] = decoded > 0.0 ? n / decoded : 0.0;
    state.counters["ratio"] = played > 0.0 ? decoded / played : 0.0; // played fps / decoded fps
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
