// The checkpoint banner's frame (its 40 x 4 grid's wave update and its quads drawn
// through a material) against filling the same 468 vertices from a plain array and
// drawing them through the same material, in turns in one run, each frame rendered on
// an 800 x 600 context. Goal: at most 1.5 times the plain array. The CPU time of the
// banner's update and draw calls alone is reported beside it. On the offscreen driver's
// llvmpipe.
#include "ScreenBench.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "gameplay/missions/CheckpointBanner.h"
#include "platform/win32/Window.h"
#include "scene/PCMaterial.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

struct Bench {
    PCMaterial material;
    std::unique_ptr<CheckpointBanner> banner;
    std::vector<PCMaterial::WorldVertex> source; // the plain array
    std::vector<PCMaterial::WorldVertex> filled;
    bool ready = false;
};
Bench* g_Bench = nullptr;

bool SetUp() {
    if (!screenbench::OpenRenderer(16)) return false;
    auto* b = new Bench();
    g_Bench = b;
    b->banner = std::make_unique<CheckpointBanner>(20.0f, 2.0f, &b->material);
    // In front of the camera, 30 ahead.
    Matrix4 m = Matrix4::Identity();
    m.m[14] = 30.0f;
    b->banner->SetMatrix(m);
    b->banner->UpdateBy(0.0f);
    b->banner->BuildVertices();
    b->source = b->banner->Vertices();
    b->filled.resize(b->source.size());
    std::fprintf(stderr, "CheckpointBannerBench: %zu vertices\n", b->source.size());
    b->ready = !b->source.empty();
    return b->ready;
}

void BeginFrame(GameRendererImpl* r) {
    r->beginFrame(7);
    GrSetFieldOfView(90.0f);
    r->setViewMatrix(Identity());
}

// The banner's frame and the plain array's, in turns; `ratio` is the figure the goal
// (at most 1.5) is about.
void BM_BannerFrameAgainstPlainArray(benchmark::State& state) {
    if (!g_Bench || !g_Bench->ready) {
        state.SkipWithError("no renderer");
        return;
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    Bench& b = *g_Bench;
    double banner = 0.0, plain = 0.0, cpu = 0.0;
    float lift = 0.0f;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        BeginFrame(r);
        const auto c0 = std::chrono::steady_clock::now();
        b.banner->UpdateBy(1.0f / 60.0f);
        b.banner->Render();
        const auto c1 = std::chrono::steady_clock::now();
        r->renderFrame(true);
        const auto t1 = std::chrono::steady_clock::now();
        BeginFrame(r);
        // The same vertices from the plain array, moved a little each frame.
        lift = lift > 0.5f ? 0.0f : lift + 0.01f;
        for (size_t i = 0; i < b.source.size(); ++i) {
            b.filled[i] = b.source[i];
            b.filled[i].z += lift;
        }
        GrSetWorldMatrix(Identity());
        GrSetCullMode(0);
        b.material.DrawQuads3D(b.filled.data(), static_cast<int32_t>(b.filled.size()));
        GrSetCullMode(2);
        r->renderFrame(true);
        const auto t2 = std::chrono::steady_clock::now();
        banner += std::chrono::duration<double, std::milli>(t1 - t0).count();
        plain += std::chrono::duration<double, std::milli>(t2 - t1).count();
        cpu += std::chrono::duration<double, std::milli>(c1 - c0).count();
    }
    const double n = double(state.iterations());
    state.counters["banner_ms"] = banner / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["banner_cpu_ms"] = cpu / n;
    state.counters["ratio"] = plain > 0.0 ? banner / plain : 0.0;
}

BENCHMARK(BM_BannerFrameAgainstPlainArray)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) std::fprintf(stderr, "CheckpointBannerBench: the renderer did not open\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
