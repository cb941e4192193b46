// Text in the demo font (DejaVu Sans at 12 pixels, made by the font builder), a wrapped
// 640 x 480 page of 2,000 glyphs:
//  - laying it out and queueing it with Font::Draw, against FreeType loading and
//    rendering the same 2,000 glyphs at the same size from an open face, in turns in one
//    run (goal: at most 0.1 times FreeType);
//  - the 800 x 600 frame that draws it, against a plain GL loop drawing the same quads
//    with the same page on the same context (goal: at most 1.5 times the plain loop).
// On the offscreen driver's llvmpipe.
#include "FontBuilder.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/LString.h"
#include "platform/d3d9/GLBenchFrame.h"
#include "platform/win32/Window.h"
#include "scene/Material.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kPixels = 12;
constexpr int kGlyphs = 2000;
const Rect kPage = {0, 0, 640, 480};

class NullHandler : public WindowMessageHandler {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

struct Bench {
    std::unique_ptr<Font> font;
    std::string text;       // 2,000 glyphs in words between blanks
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<GLBenchQuad> quads;  // the page as the renderer queues it
    GLBenchFrame plain;
    bool ready = false;
};
Bench* g_Bench = nullptr;

// Words of 2 to 9 letters from a fixed sequence, between blanks, until the text holds
// kGlyphs letters.
std::string MakeText() {
    const char* letters = "etaoinshrdlucmfwypvbgkqjxzETAOINSHRDLU";
    std::string text;
    int glyphs = 0;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    while (glyphs < kGlyphs) {
        int length = std::min(2 + int(next() % 8), kGlyphs - glyphs);
        if (!text.empty()) text += ' ';
        for (int i = 0; i < length; ++i) text += letters[next() % 38];
        glyphs += length;
    }
    return text;
}

bool SetUp() {
    static NullHandler handler;
    HWND window = CreateGameWindow("Gravonne benchmark", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE, 0, &handler);
    if (!window) return false;
    lstring::InitSlots(200);
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->setup(true);
    r->setScreenWidth(800, true);
    GrOpen(0, window);
    if (!GrIsOpen()) return false;
    auto* b = new Bench();
    g_Bench = b;
    std::vector<uint8_t> record;
    std::string error;
    if (!fontbuilder::BuildFont(kFontFile, kPixels, &record, &error)) {
        std::fprintf(stderr, "FontBench: %s\n", error.c_str());
        return false;
    }
    Font* font = nullptr;
    if (!Font::Read(record.data(), record.size(), "DEMOFONT", &font) || !font) return false;
    b->font.reset(font);
    b->text = MakeText();
    if (FT_Init_FreeType(&b->library) != 0 || FT_New_Face(b->library, kFontFile, 0, &b->face) != 0) return false;
    FT_Set_Pixel_Sizes(b->face, 0, kPixels);

    // The quads the page makes, read back from the pool, in pixels of the 800 x 600 frame.
    r->beginFrame(7);
    TextSize size{};
    font->Draw(&size, lstring(b->text.c_str(), true), kPage, 1000);
    if (size.height > kPage.h) {
        std::fprintf(stderr, "FontBench: the page is %d pixels high\n", size.height);
        return false;
    }
    for (uint32_t batch = 0; batch < r->screenBatchCount(); ++batch) {
        const PrimitiveBatch* p = r->screenBatches()[batch];
        void* data = nullptr;
        if (FAILED(r->pool32().buffer()->Lock(p->firstVertex * 32, p->vertexCount * 32, &data, D3DLOCK_READONLY))) {
            return false;
        }
        const auto* v = static_cast<const PoolVertex32*>(data);
        for (uint32_t i = 0; i + 6 <= p->vertexCount; i += 6) {
            b->quads.push_back({v[i].x + 400.5f, 300.5f - v[i].y, v[i + 4].x + 400.5f, 300.5f - v[i + 4].y, v[i].u0,
                                v[i].v0, v[i + 4].u0, v[i + 4].v0, v[i].colour});
        }
        r->pool32().buffer()->Unlock();
    }
    r->renderFrame(true);
    if (b->quads.size() < size_t(kGlyphs) * 9 / 10) {
        std::fprintf(stderr, "FontBench: only %zu glyphs on the page\n", b->quads.size());
        return false;
    }
    // The plain loop samples a copy of the font's page.
    std::vector<uint32_t> page(256 * 256);
    auto* texture = static_cast<IDirect3DTexture9*>(font->Texture(0)->GetTexture());
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return false;
    for (int y = 0; y < 256; ++y) {
        std::memcpy(&page[size_t(y) * 256], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 1024);
    }
    texture->UnlockRect(0);
    b->ready = b->plain.init(800, 600) && b->plain.setQuadTexture(page.data(), 256, 256);
    return b->ready;
}

void Layout() {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    r->beginFrame(7);
    TextSize size{};
    g_Bench->font->Draw(&size, lstring(g_Bench->text.c_str(), true), kPage, 1000);
    benchmark::DoNotOptimize(size);
}

void FreeTypeGlyphs() {
    for (char c : g_Bench->text) {
        if (c == ' ') continue;
        FT_Load_Char(g_Bench->face, uint8_t(c), FT_LOAD_RENDER);
        benchmark::DoNotOptimize(g_Bench->face->glyph->bitmap.buffer);
    }
}

// Layout and FreeType in turns; the ratio is the figure the goal (at most 0.1) is about.
void BM_LayoutAgainstFreeType(benchmark::State& state) {
    if (!g_Bench || !g_Bench->ready) {
        state.SkipWithError("no renderer or font");
        return;
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    double layout = 0.0, freetype = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Layout();
        auto t1 = std::chrono::steady_clock::now();
        FreeTypeGlyphs();
        auto t2 = std::chrono::steady_clock::now();
        layout += std::chrono::duration<double, std::milli>(t1 - t0).count();
        freetype += std::chrono::duration<double, std::milli>(t2 - t1).count();
        // The queued batches are dropped unseen: a frame that renders nothing.
        state.PauseTiming();
        r->resetQueues(true);
        r->pool32().newFrame();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["layout_ms"] = layout / n;
    state.counters["freetype_ms"] = freetype / n;
    state.counters["ratio"] = freetype > 0.0 ? layout / freetype : 0.0;
}

// The frame of the page through the renderer and the plain GL loop, in turns; the ratio
// is the figure the goal (at most 1.5) is about.
void BM_TextFrameAgainstPlainGL(benchmark::State& state) {
    if (!g_Bench || !g_Bench->ready) {
        state.SkipWithError("no renderer or font");
        return;
    }
    GameRendererImpl* r = GameRendererImpl::getInstance();
    double renderer = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Layout();
        r->renderFrame(true);
        GLBenchFrame::finish();
        auto t1 = std::chrono::steady_clock::now();
        g_Bench->plain.quadsFrame(g_Bench->quads.data(), int(g_Bench->quads.size()));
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

BENCHMARK(BM_LayoutAgainstFreeType)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TextFrameAgainstPlainGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) {
        std::fprintf(stderr, "FontBench: the renderer or the font did not open\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
