// 200 menu picture widgets popping, pulsing and spinning, one step and one draw each,
// against a plain loop that draws the same rotated quads with the material's own
// rotated screen draw, in turns in one run. Goal: at most 1.5 times the plain loop.
//
// The material comes from a small archive written at start (one picture, one plain
// layer). Both sides queue into the renderer's screen batches, which are dropped
// unrendered after each side, on the offscreen driver's llvmpipe.
#include "ArchiveWriter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/LString.h"
#include "platform/win32/Window.h"
#include "scene/PCMaterial.h"
#include "scene/SceneArchiveTypes.h"
#include "states/StateServices.h"
#include "states/widgets/MenuImage.h"

#include "InTurns.h"
#include "ScreenBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int kImages = 200;

struct Quad {
    int32_t x, y;
    uint32_t depth;
    int32_t w, h;
    float angle;
    uint32_t colour;
};

struct Bench {
    std::vector<std::unique_ptr<MenuAnimImage>> images;
    std::vector<Quad> quads; // what the widgets' draw hands the material
    PCMaterial* material = nullptr;
    Archive* archive = nullptr;
    float step = 1.0f / 60.0f;
};
Bench* g_Bench = nullptr;

using screenbench::DropQueues;
using screenbench::Renderer;

void WidgetStep(Bench& b) {
    for (auto& image : b.images) image->Update();
    for (auto& image : b.images) image->Draw();
}

void PlainLoop(Bench& b) {
    for (const Quad& q : b.quads) b.material->Draw2DRotated(q.x, q.y, q.depth, q.w, q.h, q.angle, q.colour);
}

PCMaterial* LoadMaterial(Bench& b) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/gv-menu-image-bench";
    std::filesystem::create_directories(dir);
    // A 32 x 32 picture of A8R8G8B8 pixels.
    std::string picture;
    auto put = [&picture](uint32_t w) {
        for (int i = 0; i < 4; ++i) picture += char(w >> (8 * i));
    };
    for (uint32_t w : {32u, 32u, 1u, 0u, 21u}) put(w);
    for (int i = 0; i < 32 * 32; ++i) put(0xFFC08040u);
    std::ofstream(dir + "/pic.bin", std::ios::binary) << picture;
    std::vector<arcwriter::Entry> entries;
    std::string error;
    if (!arcwriter::ParseManifest("entry 1 PIC pic.bin\nmaterial MAT\nlayer 0 image=PIC\n", dir, &entries, &error)) {
        std::fprintf(stderr, "MenuImageBench: %s\n", error.c_str());
        return nullptr;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    std::ofstream(dir + "/menubench.arc", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  std::streamsize(bytes.size()));
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    b.archive = LoadArchive((dir + "/menubench").c_str());
    ArchivePC* pc = dynamic_cast<ArchivePC*>(b.archive);
    return pc ? static_cast<PCMaterial*>(pc->GetMaterial("MAT")) : nullptr;
}

bool SetUp() {
    if (!screenbench::OpenRenderer(200)) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    b->material = LoadMaterial(*b);
    if (b->material == nullptr) return false;
    // A grid of 20 x 10 pictures: each pops in, pulses its scale and colour and spins.
    for (int i = 0; i < kImages; ++i) {
        auto image = std::make_unique<MenuAnimImage>();
        image->SetImage(b->material, false);
        image->SetRect(16 + 30 * (i % 20), 20 + 44 * (i / 20), 60000, 28, 28, true);
        image->StartPop(0.01f * float(i % 7), 0.2f, 0.08f, 1.25f, 0.0f, 1.0f);
        image->SetScalePulse(0.5f, 1.6f, 0.9f, 1.1f, 0.1f * float(i));
        image->SetColourPulse(0.0f, 2.0f, 0xFFFFFFFFu, 0xFF808080u, 0.05f * float(i));
        image->SetSpin(0.0f, 30.0f + float(i % 11));
        b->images.push_back(std::move(image));
    }
    // Warm the animations up, then record one step's quads as the widgets draw them.
    for (int s = 0; s < 60; ++s) WidgetStep(*b);
    for (auto& image : b->images) {
        const Rect c = image->GetClientRect();
        b->quads.push_back({c.x + c.w / 2, c.y + c.h / 2, image->GetDepth(),
                            int32_t(float(int32_t(image->GetWidth())) * image->scaleX),
                            int32_t(float(int32_t(image->GetHeight())) * image->scaleY), image->GetAngle(),
                            image->GetCurrentColour()});
    }
    DropQueues();
    return true;
}

// The widgets' step and draw and the plain loop in turns; the ratio is the figure the
// goal is about.
void BM_AnimImagesAgainstRotatedQuads(benchmark::State& state) {
    if (!g_Bench || g_Bench->material == nullptr) {
        state.SkipWithError("no renderer or material");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(state, "widgets_us", [&] { WidgetStep(b); }, [&] { PlainLoop(b); }, DropQueues);
}
BENCHMARK(BM_AnimImagesAgainstRotatedQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!SetUp()) std::fprintf(stderr, "MenuImageBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Bench) {
        g_Bench->images.clear();
        ReleaseArchive(&g_Bench->archive);
        UnloadAllArchives();
        delete g_Bench;
    }
    GrClose();
    return 0;
}
