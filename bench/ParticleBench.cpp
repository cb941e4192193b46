// The full particle ring: 650 particles in 10 systems (four plain, three motion-streak
// and three motion-blur systems whose fast particles make 8 copies each), updated and
// drawn in an 800 x 600 frame, against a plain GL loop drawing the same quads (their
// screen rectangles) on the same context, in turns in one run. Goal: at most 1.3 times
// the plain loop. The CPU time of spUpdateParticles plus spRenderParticles is reported
// beside it. On the offscreen driver's llvmpipe.
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "platform/d3d9/GLBenchFrame.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class NullHandler : public WindowMessageHandler {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

struct Bench {
    std::vector<GLBenchQuad> quads;  // the drawn quads' screen rectangles
    GLBenchFrame plain;
    bool ready = false;
};
Bench* g_Bench = nullptr;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

void Fill() {
    spResetParticleSystems();
    const float none[4] = {0, 0, 0, 0}, fading[4] = {-20, -20, -20, -40};
    int32_t systems[10];
    for (int s = 0; s < 10; ++s) {
        const uint32_t flags = s < 4 ? 0 : s < 7 ? 2 : 1;
        systems[s] = spCreateParticleSystem(nullptr, nullptr, s % 2 ? fading : none, 0.5f, 0.1f, 0.1f, 1000.0f, flags,
                                            0.6f, 0.6f, 0xFFFFFFFFu, 0);
    }
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int i = 0; i < 650; ++i) {
        const int s = i % 10;
        const float p[3] = {next() * 30.0f - 15.0f, next() * 22.0f - 11.0f, 20.0f + next() * 20.0f};
        const float v[3] = {next() * 4.0f + 4.0f, next() * 2.0f - 1.0f, 0.0f};  // at least 4: eight blur copies
        const float a[3] = {0.0f, -0.5f, 0.0f};
        if (s >= 4 && s < 7) {
            spAddStreakParticle(systems[s], p, v, a, 0.25f, 0.2f);
        } else {
            spAddParticle(systems[s], p, v, a, next());
        }
    }
}

bool SetUp() {
    static NullHandler handler;
    HWND window = CreateGameWindow("Gravonne benchmark", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE, 0, &handler);
    if (!window) return false;
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->setup(true);
    r->setScreenWidth(800, true);
    GrOpen(0, window);
    if (!GrIsOpen()) return false;
    auto* b = new Bench();
    g_Bench = b;
    Fill();
    r->beginFrame(7);
    GrSetFieldOfView(90.0f);
    r->setViewMatrix(Identity());
    spRenderParticles();
    // The quads as drawn, projected to pixels of the 800 x 600 frame.
    const D3DMATRIX& proj = r->projection();
    for (uint32_t n = 0; n < r->worldBatchCount(); ++n) {
        const PrimitiveBatch* p = r->worldBatches()[n];
        void* data = nullptr;
        if (FAILED(r->pool32().buffer()->Lock(p->firstVertex * 32, p->vertexCount * 32, &data, D3DLOCK_READONLY))) {
            return false;
        }
        const auto* v = static_cast<const PoolVertex32*>(data);
        for (uint32_t i = 0; i + 6 <= p->vertexCount; i += 6) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (int k = 0; k < 6; ++k) {
                const PoolVertex32& q = v[i + k];
                const float w = q.z;
                const float sx = (q.x * proj.m[0][0] / w * 0.5f + 0.5f) * 800.0f;
                const float sy = (0.5f - q.y * proj.m[1][1] / w * 0.5f) * 600.0f;
                x0 = std::min(x0, sx);
                x1 = std::max(x1, sx);
                y0 = std::min(y0, sy);
                y1 = std::max(y1, sy);
            }
            b->quads.push_back({x0, y0, x1, y1, 0, 0, 1, 1, v[i].colour});
        }
        r->pool32().buffer()->Unlock();
    }
    std::fprintf(stderr, "ParticleBench: %zu quads in %u batches\n", b->quads.size(), r->worldBatchCount());
    r->renderFrame(true);
    const std::vector<uint32_t> white(64, 0xFFFFFFFFu);
    b->ready = b->quads.size() > 1500 && b->plain.init(800, 600) && b->plain.setQuadTexture(white.data(), 8, 8);
    return b->ready;
}

// The frame of the ring through the renderer and the plain GL loop, in turns; `ratio`
// is the figure the goal (at most 1.3) is about, `particles_cpu_ms` the update and
// draw calls alone.
void BM_ParticleFrameAgainstPlainGL(benchmark::State& state) {
    if (!g_Bench || !g_Bench->ready) {
        state.SkipWithError("no renderer");
        return;
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    double renderer = 0.0, plain = 0.0, cpu = 0.0;
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 600 == 0) Fill();  // keep the particles near the camera
        auto t0 = std::chrono::steady_clock::now();
        r->beginFrame(7);
        r->setViewMatrix(Identity());
        auto c0 = std::chrono::steady_clock::now();
        spUpdateParticles(1.0f / 60.0f);
        spRenderParticles();
        auto c1 = std::chrono::steady_clock::now();
        r->renderFrame(true);
        GLBenchFrame::finish();
        auto t1 = std::chrono::steady_clock::now();
        g_Bench->plain.quadsFrame(g_Bench->quads.data(), int(g_Bench->quads.size()));
        GLBenchFrame::finish();
        auto t2 = std::chrono::steady_clock::now();
        renderer += std::chrono::duration<double, std::milli>(t1 - t0).count();
        plain += std::chrono::duration<double, std::milli>(t2 - t1).count();
        cpu += std::chrono::duration<double, std::milli>(c1 - c0).count();
    }
    const double n = double(state.iterations());
    state.counters["renderer_ms"] = renderer / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["particles_cpu_ms"] = cpu / n;
    state.counters["ratio"] = plain > 0.0 ? renderer / plain : 0.0;
}

BENCHMARK(BM_ParticleFrameAgainstPlainGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) {
        std::fprintf(stderr, "ParticleBench: the renderer did not open\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
