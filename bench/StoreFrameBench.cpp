// A frame of the town store (the fixed step's update of the whole state tree, its draw
// into the renderer's screen batches and the frame rendered and presented on the
// offscreen driver's llvmpipe) with the buy tab's list, the amount picker and the price
// chart open, over the demo world and a new career of driver 32, against a whole frame
// of a bare menu panel (its frame and nothing in it), in turns in one run. Goal: the
// store frame within 2 times the bare panel's. The time each side spends before the
// render (update and queueing) is reported beside it.
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/LString.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "states/menu/MenuPanel.h"
#include "trading/towns/GSBuyState.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSPriceGraphState.h"
#include "trading/towns/GSStoreState.h"
#include "trading/towns/StoreList.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "trading/world/WorldTypes.h"

#include "ScreenBench.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

struct Bench {
    Root root;
    GSStoreState* store = nullptr;
    std::unique_ptr<MenuPanel> panel;
    float step = 1.0f / 60.0f;
};
Bench* g_Bench = nullptr;

using screenbench::DropQueues;

bool ReadDemoWorld() {
    std::ifstream in(GV_SOURCE_DIR "/gamescripts/GameWorld.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    if (s.empty() || PlayerProfile::Create() == nullptr) return false;
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    bool root = false;
    g_GameWorld->ReadText(s.data(), int32_t(s.size()), "GameWorld.txt", &root);
    if (!root) return false;
    g_PlayerProfile->StartCareer(32);
    return true;
}

void StoreFrame(Bench& b) {
    FocusManager::BeginFrame(800, 600);
    b.root.Tick();
    FocusManager::EndFrame();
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

bool SetUp() {
    if (!screenbench::OpenRenderer(2000)) return false;
    auto* b = new Bench();
    g_Bench = b;
    States::SetStepTimeSource(&b->step);
    if (!ReadDemoWorld()) return false;
    Location* town = g_GameWorld->GetLocation(0);
    b->root.Tick();
    // The store of the first town without its archives or scene: the menu takes input at once.
    b->store = new GSStoreState(town, nullptr);
    b->store->SetWithoutArchives(true);
    b->root.SpawnState(b->store, false, false);
    for (int i = 0; i < 120 && b->store->GetSubState(0) == nullptr; ++i) StoreFrame(*b);
    b->root.Broadcast(GSStoreState::kStateName, "CHANGESUBSTATE", 0, 0);
    for (int i = 0; i < 60; ++i) StoreFrame(*b);
    auto* buy = dynamic_cast<GSBuyState*>(b->store->GetSubState(0));
    const StoreListRow* row = buy != nullptr && buy->GetList() != nullptr ? buy->GetList()->GetSelectedRow() : nullptr;
    if (row == nullptr || row->resource == nullptr) return false;
    Trader* trader = b->store->GetTrader();
    buy->SpawnSubState(GSPriceGraphState::kSubStateId, new GSPriceGraphState(row->resource, trader, nullptr), false,
                       false);
    buy->OpenPickAmount(10, 10, 169, row->resource, trader->GetBuyPrice(row->resource), 0, true);
    for (int i = 0; i < 120; ++i) StoreFrame(*b);
    if (buy->GetPriceGraph() == nullptr || buy->GetChild() == nullptr) return false;

    b->panel = std::make_unique<MenuPanel>();
    b->panel->SetRect(5, 74, 65373, 250, 348, true);
    for (int i = 0; i < 5; ++i) PanelFrame(*b);
    DropQueues();
    return true;
}

void BM_StoreFrameAgainstBarePanel(benchmark::State& state) {
    if (!g_Bench || !g_Bench->panel) {
        state.SkipWithError("no renderer, world or store");
        return;
    }
    Bench& b = *g_Bench;
    GameRendererImpl* r = screenbench::Renderer();
    using Clock = std::chrono::steady_clock;
    auto us = [](Clock::time_point a, Clock::time_point z) {
        return std::chrono::duration<double, std::micro>(z - a).count();
    };
    double store = 0.0, panel = 0.0, storeQueue = 0.0, panelQueue = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        r->beginFrame(7);
        StoreFrame(b);
        const auto t1 = Clock::now();
        r->renderFrame(true);
        const auto t2 = Clock::now();
        r->beginFrame(7);
        PanelFrame(b);
        const auto t3 = Clock::now();
        r->renderFrame(true);
        const auto t4 = Clock::now();
        store += us(t0, t2);
        panel += us(t2, t4);
        storeQueue += us(t0, t1);
        panelQueue += us(t2, t3);
    }
    const double n = double(state.iterations());
    state.counters["store_us"] = store / n;
    state.counters["plain_us"] = panel / n;
    state.counters["store_queue_us"] = storeQueue / n;
    state.counters["plain_queue_us"] = panelQueue / n;
    state.counters["ratio"] = panel > 0.0 ? store / panel : 0.0;
}
BENCHMARK(BM_StoreFrameAgainstBarePanel)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!SetUp()) std::fprintf(stderr, "StoreFrameBench: set-up failed\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Bench) {
        g_Bench->panel.reset();
        g_Bench->root.KillChildState();
        g_Bench->root.Shutdown();
        delete g_Bench;
        PlayerProfile::Destroy();
    }
    GrClose();
    return 0;
}
