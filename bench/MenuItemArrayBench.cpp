// A sprite array of 200 entries (one step's update and the draw of every entry) against
// a plain loop drawing the same 200 sprite quads, in turns in one run. Goal: at most
// 1.5 times the plain loop.
//
// The sprite comes from a small archive written at start (one 32 x 32 picture). Both
// sides queue into the renderer's screen batches, which are dropped unrendered after
// each side, on the offscreen driver's llvmpipe.
#include "ArchiveWriter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/LString.h"
#include "platform/win32/Window.h"
#include "scene/SceneArchiveTypes.h"
#include "states/StateServices.h"
#include "states/widgets/MenuItemArray.h"

#include "InTurns.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int kSprites = 200;

class NullHandler : public WindowMessageHandler {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

struct Quad {
    int32_t x, y;
    uint32_t depth;
    int32_t w, h;
};

struct Bench {
    std::unique_ptr<MenuItemArray> array;
    std::vector<Quad> quads; // what the array's draw hands the sprite
    uint32_t colour = 0;
    Sprite2D* sprite = nullptr;
    Archive* archive = nullptr;
    float step = 1.0f / 60.0f;
};
Bench* g_Bench = nullptr;

GameRendererImpl* Renderer() { return GameRendererImpl::getInstance(); }

void DropQueues() {
    Renderer()->resetQueues(true);
    Renderer()->pool32().newFrame();
    Renderer()->beginFrame(7);
}

void WidgetStep(Bench& b) {
    b.array->Update();
    b.array->Draw();
}

void PlainLoop(Bench& b) {
    for (const Quad& q : b.quads) b.sprite->DrawSized(q.x, q.y, q.depth, q.w, q.h, b.colour);
}

Sprite2D* LoadSprite(Bench& b) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/gv-menu-array-bench";
    std::filesystem::create_directories(dir);
    // A 32 x 32 picture of A8R8G8B8 pixels.
    std::string picture;
    auto put = [&picture](uint32_t w) {
        for (int i = 0; i < 4; ++i) picture += char(w >> (8 * i));
    };
    for (uint32_t w : {32u, 32u, 1u, 0u, 21u}) put(w);
    for (int i = 0; i < 32 * 32; ++i) put(0xFFC08040u);
    std::ofstream(dir + "/chip.bin", std::ios::binary) << picture;
    std::vector<arcwriter::Entry> entries;
    std::string error;
    if (!arcwriter::ParseManifest("entry 1 CHIP chip.bin\n", dir, &entries, &error)) {
        std::fprintf(stderr, "MenuItemArrayBench: %s\n", error.c_str());
        return nullptr;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    std::ofstream(dir + "/arraybench.arc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ArchivePC::Install();
    RegisterRendererArchiveTypes();
    RegisterSceneArchiveTypes();
    b.archive = LoadArchive((dir + "/arraybench").c_str());
    ArchivePC* pc = dynamic_cast<ArchivePC*>(b.archive);
    return pc ? static_cast<Sprite2D*>(pc->GetImage("CHIP")) : nullptr;
}

bool SetUp() {
    static NullHandler handler;
    HWND window = CreateGameWindow("Gravonne benchmark", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE, 0, &handler);
    if (!window) return false;
    lstring::InitSlots(200);
    GameRendererImpl* r = Renderer();
    r->setup(true);
    r->setScreenWidth(800, true);
    GrOpen(0, window);
    if (!GrIsOpen()) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    b->sprite = LoadSprite(*b);
    if (b->sprite == nullptr) return false;
    // A stack of 200 chips in a grid of 20 x 10, each stretched to 24 x 24 and one depth
    // step above the one before.
    b->array = std::make_unique<MenuItemArray>();
    b->array->SetCount(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        b->array->SetEntry(i, b->sprite, 30 * (i % 20), 44 * (i / 20), i, 24, 24);
    }
    b->array->SetPosition(16, 20, true);
    b->array->SetDepth(60000);
    b->array->SetColour(255, 255, 255, 230, true);
    WidgetStep(*b);
    int32_t x = 0, y = 0;
    b->array->GetClientArea(&x, &y, nullptr, nullptr);
    for (int i = 0; i < kSprites; ++i) {
        const MenuItemArray::Entry* e = b->array->GetEntry(i);
        b->quads.push_back({x + e->x, y + e->y, b->array->GetDepth() + uint32_t(e->depthOffset), e->width, e->height});
    }
    b->colour = 0xE6FFFFFFu;
    DropQueues();
    return true;
}

// The array's step and draw and the plain loop in turns; the ratio is the figure the
// goal is about.
void BM_ItemArrayAgainstSpriteQuads(benchmark::State& state) {
    if (!g_Bench || g_Bench->sprite == nullptr) {
        state.SkipWithError("no renderer or sprite");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(state, "widgets_us", [&] { WidgetStep(b); }, [&] { PlainLoop(b); }, DropQueues);
}
BENCHMARK(BM_ItemArrayAgainstSpriteQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!SetUp()) std::fprintf(stderr, "MenuItemArrayBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Bench) {
        g_Bench->array.reset();
        ReleaseArchive(&g_Bench->archive);
        UnloadAllArchives();
        delete g_Bench;
    }
    GrClose();
    return 0;
}
