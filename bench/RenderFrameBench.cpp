// An 800 x 600 frame of 2,000 mesh items (the capacity) and 800 screen quads drawn by
// the renderer (queues, sort, passes, command list, the Direct3D stand-in) against a
// plain GL loop making the same draws on the same context, in the same run, on the
// offscreen driver's llvmpipe. The goal is at most 1.5 times the plain loop. A third
// benchmark reports the main thread's CPU time of `renderLists` alone.
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "platform/d3d9/GLBenchFrame.h"
#include "platform/win32/Window.h"
#include "scene/IndexBuffer.h"
#include "scene/PCMaterial.h"
#include "scene/Mesh.h"
#include "scene/VertexBuffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Must stay even: `QueueFrame` puts two items at each position, so 2,000 items fill 1,000
// positions, which is exactly its grid of 40 columns by 25 rows.
constexpr int kItems = 2000;
constexpr int kScreenQuads = 800;
// Used as a scale on a quad that runs from -1 to 1, so it is the reach from the centre: 0.02 * 400
// = 8 pixels to each side and 0.02 * 300 = 6 up and down.
constexpr float kItemSize = 0.02f;  // clip units: 8 x 6 pixels
constexpr float kQuadSize = 16.0f;  // pixels

class NullHandler : public WindowMessageHandler {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

// The mesh, its group and the record list point at one another and at the material inside this
// object, so it must not be copied or moved once `SetUp` has linked them. It is allocated once and
// kept until the process ends.
struct Scene {
    IndexBuffer* indices = nullptr;
    std::unique_ptr<VertexBuffer> vertices;
    PCMaterial material;
    MeshDrawRecord record{MESH_DRAW_TRIANGLE_LIST, 0, nullptr, 0, 4, 2};
    MeshDrawRecord* records[1] = {&record};
    MeshPrimitiveGroup group{};
    Mesh mesh;
    GLBenchFrame plain;
    bool ready = false;
};
// Stays null when `SetUp` gives up early, but is set even when the plain loop's `init` fails. That
// is why each benchmark tests both the pointer and `ready`.
Scene* g_Scene = nullptr;

bool SetUp() {
    // Static because the window is given its address and outlives this call.
    static NullHandler handler;
    HWND window = CreateGameWindow("Gravonne benchmark", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE, 0, &handler);
    if (!window) return false;
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->setup(true);
    r->setScreenWidth(800, true);
    GrOpen(0, window);
    if (!GrIsOpen()) return false;
    auto* s = new Scene();
    // The fields add up to 24 bytes (12 + 4 + 8), the stride given to the vertex buffer below; a
    // changed field needs that number changed too.
    struct L24 {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    const L24 quad[4] = {{-1, 1, 0, 0x80808080u, 0, 0}, {1, 1, 0, 0x80808080u, 1, 0},
                         {-1, -1, 0, 0x80808080u, 0, 1}, {1, -1, 0, 0x80808080u, 1, 1}};
    s->vertices = std::make_unique<VertexBuffer>(4, 24, nullptr, D3DPOOL_MANAGED, false);
    void* v = s->vertices->Lock(0, 4, 0);
    if (!v) return false;
    std::memcpy(v, quad, sizeof quad);
    s->vertices->Unlock();
    s->indices = IndexBuffer::Create(6, D3DPOOL_MANAGED, false);
    uint16_t* i = s->indices ? s->indices->Append(6) : nullptr;
    if (!i) return false;
    // Two triangles sharing the edge between corners 1 and 2, both wound the same way, so culling
    // would treat them alike.
    const uint16_t tri[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(i, tri, sizeof tri);
    s->indices->Unlock();
    s->material.record->vertexShader = GrFindVertexShader(VS_SIMPLE);
    s->material.record->pixelShader = GrFindPixelShader(PS_SIMPLE);
    s->group = {&s->material, s->indices, s->vertices.get(), 0, 4, 0, 0, 1, s->records};
    s->mesh.groupCount = 1;
    s->mesh.groups = &s->group;
    s->ready = s->plain.init(800, 600);
    g_Scene = s;
    return s->ready;
}

// Queues the frame: two items at each of 1,000 positions, then the screen quads.
void QueueFrame() {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->beginFrame(7);
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    r->setViewMatrix(m);
    // Brings the items' depths, 10.0 to 19.9, to about 0.1 to 0.2, inside the 0 to 1 clip range; w
    // stays 1, so there is no perspective.
    m.m[2][2] = 0.01f;
    r->setProjectionMatrix(m);
    const float depths[2] = {1.0f, 2.0f};
    for (int p = 0; p < kItems / 2; ++p) {
        D3DMATRIX world{};
        world.m[0][0] = world.m[1][1] = kItemSize;
        world.m[2][2] = world.m[3][3] = 1.0f;
        // Columns and rows run from -0.9 to 0.9. Position 41 is column 1, row 1: x = -0.9 + 1.8 /
        // 39, about -0.854, and y = -0.9 + 1.8 / 24 = -0.825. Columns are about 0.046 apart and an
        // item is 0.04 wide, so neighbours don't overlap.
        world.m[3][0] = -0.9f + 1.8f * float(p % 40) / 39.0f;
        world.m[3][1] = -0.9f + 1.8f * float(p / 40 % 25) / 24.0f;
        world.m[3][2] = 10.0f + 0.1f * float(p % 100);
        r->setWorldMatrix(world);
        r->submitMesh(&g_Scene->mesh, nullptr, nullptr, depths, 0, 0, nullptr, 0, &g_Scene->mesh, 0);
        r->submitMesh(&g_Scene->mesh, nullptr, nullptr, depths, 0, 0, nullptr, 0, &g_Scene->mesh, 0);
    }
    r->setBlendMode2D(2);
    // Screen vertices are given on a 640-wide scale: 800 pixels become 640 units, and a 16-pixel
    // quad becomes 12.8.
    const float scale = 640.0f / 800.0f, size = kQuadSize * scale;
    for (int q = 0; q < kScreenQuads; ++q) {
        // A fixed scatter, the same in every frame. The remainders keep each quad whole on screen:
        // quad 22 gets 814 % 784 = 30 and 1166 % 584 = 582, so its lower edge is at pixel 598 of
        // 600.
        float x = float((q * 37) % (800 - int(kQuadSize))) * scale, y = float((q * 53) % (600 - int(kQuadSize))) * scale;
        ScreenVertex a{x, y, 100, 0x80FFFFFFu, 0, 0, 0, 0}, b{x + size, y, 100, 0x80FFFFFFu, 1, 0, 0, 0};
        ScreenVertex c{x, y + size, 100, 0x80FFFFFFu, 0, 1, 0, 0}, d{x + size, y + size, 100, 0x80FFFFFFu, 1, 1, 0, 0};
        // Each quad has its own begin and end, because `BM_RendererFrame` expects one screen batch
        // per quad.
        r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
        for (const ScreenVertex& s : {a, b, c, b, d, c}) r->addScreenVertex(s);
        r->endPrimitive();
    }
    r->setBlendMode2D(-1);
}

void BM_RendererFrame(benchmark::State& state) {
    if (!g_Scene || !g_Scene->ready) {
        state.SkipWithError("no GL device");
        return;
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    for (auto _ : state) {
        QueueFrame();
        // Checked before drawing, since a frame that dropped items would do less work and look
        // faster than it is.
        if (r->mainItemCount() != uint32_t(kItems) || r->screenBatchCount() != uint32_t(kScreenQuads)) {
            state.SkipWithError("the frame did not queue everything");
            return;
        }
        r->renderFrame(true);
        GLBenchFrame::finish();
    }
}

void BM_PlainGLFrame(benchmark::State& state) {
    if (!g_Scene || !g_Scene->ready) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) {
        g_Scene->plain.frame(kItems, kItemSize, kScreenQuads, kQuadSize);
        GLBenchFrame::finish();
    }
}

// The main thread's CPU time of the list rendering alone (the queueing, the present and
// GL's own threads are left out).
void BM_RenderListsCpu(benchmark::State& state) {
    if (!g_Scene || !g_Scene->ready) {
        state.SkipWithError("no GL device");
        return;
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        QueueFrame();
        // The steps around `renderLists` are made by hand here, in place of `renderFrame`, so that
        // the timer can run for that one call.
        r->device()->BeginScene();
        r->setFrameDefaults();
        state.ResumeTiming();
        r->renderLists(true);
        state.PauseTiming();
        r->device()->EndScene();
        r->deviceWrapper()->present();
        r->pool32().newFrame();
        GLBenchFrame::finish();
        // The timer must be running again when the iteration ends, because the next one starts by
        // pausing it.
        state.ResumeTiming();
    }
}

// The two frames in turn, so that both see the same machine load: the renderer's
// frame time over the plain loop's is the figure the goal (at most 1.5) is about.
void BM_RendererAgainstPlainGL(benchmark::State& state) {
    if (!g_Scene || !g_Scene->ready) {
        state.SkipWithError("no GL device");
        return;
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    double renderer = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        QueueFrame();
        r->renderFrame(true);
        // Finishing before `t1` is read keeps the renderer's pending GL work from being charged to
        // the plain loop. The renderer's share includes queueing the frame.
        GLBenchFrame::finish();
        auto t1 = std::chrono::steady_clock::now();
        g_Scene->plain.frame(kItems, kItemSize, kScreenQuads, kQuadSize);
        GLBenchFrame::finish();
        auto t2 = std::chrono::steady_clock::now();
        renderer += std::chrono::duration<double, std::milli>(t1 - t0).count();
        plain += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    double n = double(state.iterations());
    state.counters["renderer_ms"] = renderer / n;
    state.counters["plain_ms"] = plain / n;
    // A ratio of totals, so long frames weigh more than in a mean of per-frame ratios: 300 ms
    // against 200 ms gives 1.5.
    state.counters["ratio"] = plain > 0.0 ? renderer / plain : 0.0;
}

BENCHMARK(BM_RendererAgainstPlainGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// Without `UseRealTime`, the run length follows CPU time, the figure wanted here; the others go by
// wall time, which also covers waiting on other threads.
BENCHMARK(BM_RenderListsCpu)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The last argument, 0, keeps a value already in the environment, so another driver can be
    // chosen from outside. Both are set before `SetUp` opens the window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    // A failure doesn't stop the run: each benchmark then reports itself skipped with an error,
    // and the exit code is still 0.
    if (!SetUp()) {
        std::fprintf(stderr, "RenderFrameBench: the renderer did not open\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
