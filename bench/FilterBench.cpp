// Each screen filter's pass (the copy of the back buffer, the filter's draws and copies,
// and the copy that follows it) on an 800 x 600 frame, against a plain GL loop making
// the same copies and draws on the same context, in turns in one run. Goal: at most 1.5
// times the plain loop. On the offscreen driver's llvmpipe.
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"
#include "platform/d3d9/GLBenchFilters.h"
#include "platform/d3d9/GLBenchFrame.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class NullHandler : public WindowMessageHandler {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

GLBenchFilters* g_Plain = nullptr;

using Step = GLBenchFilterStep;
constexpr Step Copy() { return {Step::CopyFrame, 0, 0, {0, 0, 0, 0}}; }
constexpr Step Shrink(int target) { return {Step::ShrinkFrame, target, 0, {0, 0, 0, 0}}; }
constexpr Step Draw(int target, int taps, int a, int b = 0, int c = 0, int d = 0) {
    return {Step::Draw, target, taps, {a, b, c, d}};
}

// The plain loop's steps for one filter's pass: the copy before it, what the filter
// does (texture 0 is the screen copy, 1 the history, 2 and 3 the scratch targets; the
// first pass reads the screen copy), and the copy as the pass reaches the next slot.
std::vector<Step> PlainSteps(uint32_t id) {
    std::vector<Step> steps = {Copy()};
    switch (id) {
        case 0:  // extract, blur across and down, add
            steps.insert(steps.end(), {Draw(2, 1, 0), Draw(3, 4, 2, 2, 2, 2), Draw(2, 4, 3, 3, 3, 3), Draw(0, 2, 0, 2)});
            break;
        case 2:
        case 5: steps.push_back(Draw(0, 3, 0, 0, 0)); break;
        case 6: steps.push_back(Draw(0, 4, 0, 0, 0, 0)); break;
        case 8:
        case 9: steps.insert(steps.end(), {Draw(0, 2, 0, 1), Shrink(1)}); break;
        case 10:
            steps.insert(steps.end(), {Draw(2, 4, 0, 0, 0, 0), Draw(3, 4, 2, 2, 2, 2), Draw(2, 4, 3, 3, 3, 3),
                                       Draw(3, 4, 2, 2, 2, 2), Draw(0, 2, 0, 3)});
            break;
        default: steps.push_back(Draw(0, 1, 0)); break;  // the one-tap filters
    }
    if (id < GrFilterManager::kFilterCount - 1) steps.push_back(Copy());
    return steps;
}

bool SetUp() {
    static NullHandler handler;
    HWND window = CreateGameWindow("Gravonne benchmark", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE, 0, &handler);
    if (!window) return false;
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->setup(true);
    r->setScreenWidth(800, true);
    GrOpen(0, window);
    if (!GrIsOpen() || !GrFilterManager::getInstance()->screenCopy()) return false;
    g_Plain = new GLBenchFilters();
    return g_Plain->init(800, 600);
}

// One filter's pass through the renderer and the plain loop, in turns; `ratio` is the
// figure the goal (at most 1.5) is about.
void BM_FilterPassAgainstPlainGL(benchmark::State& state) {
    if (!g_Plain) {
        state.SkipWithError("no renderer");
        return;
    }
    const uint32_t id = uint32_t(state.range(0));
    GrFilterManager* manager = GrFilterManager::getInstance();
    GrFilter* filter = manager->filter(id);
    if (!filter) {
        state.SkipWithError("no filter");
        return;
    }
    const std::vector<Step> steps = PlainSteps(id);
    double renderer = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        filter->parameter = 0.5f;
        manager->enableFilter(id);
        manager->applyFilters();
        GLBenchFrame::finish();
        auto t1 = std::chrono::steady_clock::now();
        g_Plain->pass(steps.data(), int(steps.size()));
        GLBenchFrame::finish();
        auto t2 = std::chrono::steady_clock::now();
        renderer += std::chrono::duration<double, std::milli>(t1 - t0).count();
        plain += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["renderer_ms"] = renderer / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["ratio"] = plain > 0.0 ? renderer / plain : 0.0;
}

BENCHMARK(BM_FilterPassAgainstPlainGL)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) {
        std::fprintf(stderr, "FilterBench: the renderer did not open\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
