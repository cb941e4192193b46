// A menu panel of 200 buttons (auto layout, the focus group, one step's update and
// layout pass, then each button's three material quads and its label) against a plain
// loop drawing the same quads and labels, in turns in one run. Goal: at most 1.5 times
// the plain loop.
//
// The material and the font come from a small archive written at start (one picture,
// one plain layer; DejaVu Sans at 14 pixels). Both sides queue into the renderer's
// screen batches, which are dropped unrendered after each side, on the offscreen
// driver's llvmpipe.
#include "ArchiveWriter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/LString.h"
#include "platform/win32/Window.h"
#include "scene/PCMaterial.h"
#include "scene/SceneArchiveTypes.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"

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

constexpr int kButtons = 200;

struct Label {
    Rect rect;
    uint32_t depth;
    const lstring* text;
};

struct Bench {
    std::unique_ptr<MenuPanel> panel;
    std::vector<Label> labels;
    std::vector<Rect> boxes;
    std::vector<uint32_t> depths;
    TextStyle style;
    PCMaterial* material = nullptr;
    Font* font = nullptr;
    Archive* archive = nullptr;
    float step = 1.0f / 60.0f;
};
Bench* g_Bench = nullptr;

using screenbench::DropQueues;
using screenbench::Renderer;

void PanelStep(Bench& b) {
    FocusManager::BeginFrame(800, 600);
    b.panel->Update();
    b.panel->Arrange();
    FocusManager::EndFrame();
    b.panel->DrawItems();
}

// The same three quads (left cap, mirrored right cap, stretched middle) and the label.
void PlainLoop(Bench& b) {
    const int32_t e = b.material->GetWidth();
    for (size_t i = 0; i < b.boxes.size(); ++i) {
        const Rect& r = b.boxes[i];
        const float x0 = float(r.x), x1 = float(r.x + r.w - 1), top = float(r.y), bottom = float(r.y + r.h - 1);
        const uint32_t d = b.depths[i];
        DrawMenuQuad(b.material, x0, top, x0 + float(e - 1), bottom, 0, 0, 1, 1, d, 0xB3FFFFFFu);
        DrawMenuQuad(b.material, x1 - float(e), top, x1, bottom, 1, 0, 0, 1, d, 0xB3FFFFFFu);
        DrawMenuQuad(b.material, x0 + float(e - 1), top, float(r.x + r.w - e), bottom, 0, 0, 1, 1, d, 0xB3FFFFFFu);
        const Label& l = b.labels[i];
        b.font->UseStyle(&b.style);
        TextSize size{};
        b.font->Draw(&size, *l.text, l.rect, l.depth);
        b.font->UseStyle(nullptr);
    }
}

bool LoadAssets(Bench& b) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/gv-menu-panel-bench";
    std::filesystem::create_directories(dir);
    std::string picture;
    auto put = [&picture](uint32_t w) {
        for (int i = 0; i < 4; ++i) picture += char(w >> (8 * i));
    };
    for (uint32_t w : {16u, 32u, 1u, 0u, 21u}) put(w);
    for (int i = 0; i < 16 * 32; ++i) put(0xFFC08040u);
    std::ofstream(dir + "/pic.bin", std::ios::binary) << picture;
    std::vector<arcwriter::Entry> entries;
    std::string error;
    const std::string manifest = "entry 1 PIC pic.bin\nmaterial MAT\nlayer 0 image=PIC\n"
                                 "font FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 14\n";
    if (!arcwriter::ParseManifest(manifest, dir, &entries, &error)) {
        std::fprintf(stderr, "MenuPanelBench: %s\n", error.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    std::ofstream(dir + "/panelbench.arc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    RegisterRendererArchiveTypes(); // the font, as the game registers it
    b.archive = LoadArchive((dir + "/panelbench").c_str());
    ArchivePC* pc = dynamic_cast<ArchivePC*>(b.archive);
    if (pc == nullptr) return false;
    b.material = static_cast<PCMaterial*>(pc->GetMaterial("MAT"));
    b.font = static_cast<Font*>(pc->GetFont("FONT"));
    return b.material != nullptr && b.font != nullptr;
}

bool SetUp() {
    if (!screenbench::OpenRenderer(400)) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    if (!LoadAssets(*b)) return false;
    b->panel = std::make_unique<MenuPanel>();
    b->panel->SetPosition(320, 20, true);
    b->panel->SetAlignment(1, 3);
    b->panel->SetActivateFocusGroup(true);
    b->panel->GetItemList().Resize(kButtons);
    static const char16_t* const kLabels[] = {u"Start", u"Options", u"Load game", u"Credits", u"Quit to desktop"};
    for (int i = 0; i < kButtons; ++i) {
        auto* button = new MenuButton(kLabels[i % 5], true);
        button->SetMaterials(b->material, b->material);
        button->SetFont(b->font);
        b->panel->GetItemList().AddItem(button, false);
    }
    // A few steps for the focus to settle, then one step's quads and labels recorded.
    for (int s = 0; s < 5; ++s) PanelStep(*b);
    b->style.Init(0xFFC0C0C0u, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE, 1.0f, 0);
    for (int i = 0; i < kButtons; ++i) {
        auto* button = static_cast<MenuButton*>(b->panel->GetItemList().GetItem(i));
        Rect r = button->GetClientRect();
        const int32_t e = b->material->GetWidth();
        Rect box = r;
        if (box.w < 2 * e) box.w = 2 * e;
        b->boxes.push_back(box);
        b->depths.push_back(button->GetDepth());
        Rect label = r;
        label.y += 1;
        label.h -= 1;
        b->labels.push_back({label, button->GetDepth() + 2, button->GetLabel()});
    }
    DropQueues();
    return true;
}

// The panel's step and draw and the plain loop in turns; the ratio is the figure the
// goal is about.
void BM_PanelOfButtonsAgainstPlainQuads(benchmark::State& state) {
    if (!g_Bench || !g_Bench->panel) {
        state.SkipWithError("no renderer, material or font");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(state, "panel_us", [&] { PanelStep(b); }, [&] { PlainLoop(b); }, DropQueues);
}
BENCHMARK(BM_PanelOfButtonsAgainstPlainQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!SetUp()) std::fprintf(stderr, "MenuPanelBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Bench) {
        g_Bench->panel.reset();
        ReleaseArchive(&g_Bench->archive);
        UnloadAllArchives();
        delete g_Bench;
    }
    GrClose();
    return 0;
}
