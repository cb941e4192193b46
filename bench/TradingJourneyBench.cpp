// One journey of a full trading world (12 towns producing all 36 resources, 11 traders
// stocking all 36) and one price graph (36 forecasts at one trader), each against the
// 16.7 ms frame they run in: the counter "frame_%" is the share of the frame one
// iteration takes (goal: under 5 each).

#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;

void Drift(Fluctuator& f, float min, float max) {
    f.m_MinValue = min;
    f.m_MaxValue = max;
    f.m_Step = 1;
    f.OnRead();
}

// Fills the global world as a world text would, running each record's read step.
void BuildFullWorld() {
    if (PlayerProfile::Create() == nullptr) {
        std::abort();
    }
    GameWorld& w = *g_GameWorld;
    w.Reset();
    const int32_t trailers[] = {95, 96, 97};
    for (int32_t c = 0; c < 3; ++c) {
        w.m_Containers[c].m_NameId = trailers[c];
        w.m_Containers[c].m_Size = 100 + 20 * c;
        w.m_Containers[c].m_CompressedSize = 130 + 20 * c;
        w.m_Containers[c].m_NumSlots = 12;
    }
    for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
        ResourceDef& resource = w.m_Resources[r];
        resource.m_NameId = 600 + r;
        resource.m_UnitSize = 1 + r % 3;
        resource.m_ContainerType = &w.m_Containers[r % 3];
    }
    for (int32_t l = 0; l < WORLD_LOCATIONS; ++l) {
        Location& town = w.m_Locations[l];
        town.m_NameId = 100 + l;
        for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
            Producer& producer = town.m_Production[r];
            producer.m_Definition = &w.m_Resources[r];
            producer.m_ProductionRate = (l + r) % 9 - 4;
            Drift(producer.m_ProdFluctuator, -2.0f, 2.0f);
        }
        town.OnRead();
    }
    for (int32_t i = 0; i < WORLD_TRADERS; ++i) {
        Trader& trader = w.m_Traders[i];
        trader.m_NameId = 110 + i;
        trader.m_CurrLocation = &w.m_Locations[i];
        for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
            StoreItem& item = trader.m_Stock[r];
            item.m_Definition = &w.m_Resources[r];
            item.m_MinQuantity = 50;
            item.m_MaxQuantity = 450;
            item.m_CurrQuantity = 50 + 20 * ((i * 7 + r) % 20);
            item.m_MinPrice = 10 + r;
            item.m_MaxPrice = 60 + 2 * r;
            item.m_PlayerCanBuy = 1;
            item.m_PlayerCanSell = 1;
            Drift(item.m_PriceFluctuator, -3.0f, 3.0f);
            item.OnRead();
        }
    }
    w.OnRead();
}

using Clock = std::chrono::steady_clock;

// The share of the frame one iteration took, in per cent, from the loop's wall time.
void FrameShare(benchmark::State& state, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frame_%"] = iterations > 0 ? 100.0 * seconds / (iterations * FRAME_SECONDS) : 0.0;
}

void BM_AdvanceJourney(benchmark::State& state) {
    BuildFullWorld();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        g_GameWorld->AdvanceJourney();
        benchmark::DoNotOptimize(g_GameWorld->m_SeedWord);
    }
    FrameShare(state, start);
    PlayerProfile::Destroy();
}
BENCHMARK(BM_AdvanceJourney)->Unit(benchmark::kMicrosecond);

void BM_PriceGraph36Forecasts(benchmark::State& state) {
    BuildFullWorld();
    const Trader& trader = g_GameWorld->m_Traders[3];
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        int32_t sum = 0;
        for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
            sum += trader.PredictSellPrice(&g_GameWorld->m_Resources[r]);
        }
        benchmark::DoNotOptimize(sum);
    }
    FrameShare(state, start);
    PlayerProfile::Destroy();
}
BENCHMARK(BM_PriceGraph36Forecasts)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
