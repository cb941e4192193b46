// A bar frame (the state tree's step, then its draw passes) with the bar's menu up over
// the bar's scene stand-in, against a frame of a bare menu panel with the same four
// entries as buttons (layout, focus, update, draw), in turns in one run. Goal: the bar
// frame within 3 times the bare panel.
//
// The bar runs over the demo world's first town without its archives; its 3D scene is a
// state that draws nothing (the land, characters and cut-scene belong to the game's
// level run). Both sides queue into the renderer's screen batches, dropped unrendered
// after each side, on the offscreen driver's llvmpipe.
#include "InTurns.h"
#include "ScreenBench.h"

#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"
#include "trading/towns/GSBarMenuState.h"
#include "trading/towns/GSBarState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldTypes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

class Root : public States::BaseState {
public:
    Root() {
        SetName("BenchRoot");
        SetControlInhibitor(false);
        SetRootState(this);
    }
    int32_t Update() override { return -1; }
};

class SceneStandIn : public States::BaseState {
public:
    SceneStandIn() { SetName("GSBar3DState"); }
    int32_t Update() override { return -1; }
};

struct Bench {
    Root root;
    GSBarState* bar = nullptr;
    std::unique_ptr<MenuPanel> panel;
    float step = 1.0f / 60.0f;
};
Bench* g_Bench = nullptr;

using screenbench::DropQueues;

void BarFrame(Bench& b) {
    b.root.Tick();
    b.root.PreRender();
    b.root.Render(false);
}

void PanelFrame(Bench& b) {
    FocusManager::BeginFrame(800, 600);
    b.panel->Update();
    b.panel->Arrange();
    FocusManager::EndFrame();
    b.panel->Draw();
    b.panel->DrawItems();
}

bool ReadDemoWorld() {
    std::ifstream in(GV_SOURCE_DIR "/gamescripts/GameWorld.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    if (s.empty() || PlayerProfile::Create() == nullptr) return false;
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    return g_GameWorld->ReadText(s.data(), int32_t(s.size()), "GameWorld.txt") == 0;
}

bool SetUp() {
    if (!screenbench::OpenRenderer(400)) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    if (!ReadDemoWorld()) return false;
    g_GameWorld->m_TipControl.m_Mode = 0; // no tip dialogs over the bar
    for (int i = 0; i < 4; ++i) b->root.Tick();
    GSBarState::SetSceneMaker([](Location*, BarCharacter*) -> States::BaseState* { return new SceneStandIn(); });
    b->bar = new GSBarState(g_GameWorld->GetLocation(0));
    b->bar->SetWithoutArchives(true);
    b->root.SpawnState(b->bar, false, false);
    for (int i = 0; i < 20; ++i) b->root.Tick();
    b->root.Broadcast(GSBarState::kStateName, "ENABLE", 0);
    for (int i = 0; i < 120 && b->bar->GetMenu() == nullptr; ++i) b->root.Tick();
    if (b->bar->GetMenu() == nullptr) {
        std::fprintf(stderr, "BarFrameBench: the bar opened no menu (stage %d, enabled %d)\n", int(b->bar->GetStage()),
                     int(b->bar->IsEnabled()));
        return false;
    }
    // Past the arrival, with the talk chain's lines counting as played (no cut-scene).
    for (int i = 0; i < 240; ++i) b->root.Tick();

    b->panel = std::make_unique<MenuPanel>();
    b->panel->SetPosition(320, 470, true);
    b->panel->SetAlignment(1, 2);
    b->panel->SetActivateFocusGroup(true);
    b->panel->GetItemList().Resize(4);
    static const char16_t* const kLabels[] = {u"Talk to Big Sal", u"Talk to Judge Alder", u"Casino", u"Leave"};
    for (const char16_t* label : kLabels) b->panel->GetItemList().AddItem(new MenuButton(label, true), false);
    for (int s = 0; s < 5; ++s) PanelFrame(*b);
    DropQueues();
    return true;
}

void BM_BarFrameAgainstBarePanel(benchmark::State& state) {
    if (!g_Bench || !g_Bench->panel) {
        state.SkipWithError("no renderer, world or bar");
        return;
    }
    Bench& b = *g_Bench;
    TimeInTurns(state, "bar_us", [&] { BarFrame(b); }, [&] { PanelFrame(b); }, DropQueues);
}
BENCHMARK(BM_BarFrameAgainstBarePanel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!SetUp()) std::fprintf(stderr, "BarFrameBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Bench) {
        g_Bench->root.KillChildState();
        g_Bench->root.Shutdown();
        GSBarState::SetSceneMaker(nullptr);
        g_Bench->panel.reset();
        delete g_Bench;
        PlayerProfile::Destroy();
    }
    GrClose();
    return 0;
}
