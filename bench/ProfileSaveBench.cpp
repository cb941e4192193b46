// Saving and loading a full career through the save serialiser in memory (both holds
// full, every statistic set, a full world: 12 towns with 36 producers, 11 traders with
// 36 stock entries, five hidden objects), beside the serialiser writing and reading the
// same number of items of the same sizes from a flat array. The counter "x_flat" is the
// career's time over the flat items' time, both measured in the same run (goal: under 2).

#include "ProfileSaveLayout.h"
#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "trading/world/GameWorld.h"
#include "trading/world/HiddenObjects.h"
#include "trading/world/PlayerProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Discards whatever it is handed. It is the debug print sink for the length of a run, so text
// printed by the serialiser or the world does not go to an output while the clock runs.
void Quiet(const char*, void*) {}

// Slot i takes resource i, so slot 2 holds 3 units bought at 30. The slots keep pointers into the
// world's resource array, which must therefore outlive the hold and have at least CARGO_SLOTS
// entries.
void Fill(CargoHold& hold, ContainerDef* container, GameWorld& w) {
    hold.m_Container = container;
    for (int32_t i = 0; i < CARGO_SLOTS; ++i) {
        hold.m_Slots[i].m_Definition = &w.m_Resources[i];
        hold.m_Slots[i].m_NumUnits = 1 + i;
        hold.m_Slots[i].m_BoughtPrice = 10 * (1 + i);
    }
}

// The global world and a career with every saved slot in use.
void BuildFullCareer() {
    // There is no result to hand back from here, so a failed creation ends the process before the
    // globals below are used.
    if (PlayerProfile::Create() == nullptr) {
        std::abort();
    }
    GameWorld& w = *g_GameWorld;
    w.Reset();
    for (int32_t c = 0; c < 4; ++c) {
        w.m_Containers[c].m_NameId = 95 + c;
    }
    w.m_Trucks[0].m_NameId = 29;
    for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
        w.m_Resources[r].m_NameId = 600 + r;
        w.m_Resources[r].m_UnitSize = 1;
        // Resources 0, 1, 2, 3 get containers 0, 1, 2, 0. Container 3 is never picked here and is
        // kept for the cab hold.
        w.m_Resources[r].m_ContainerType = &w.m_Containers[r % 3];
    }
    for (int32_t l = 0; l < WORLD_LOCATIONS; ++l) {
        w.m_Locations[l].m_NameId = 100 + l;
        for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
            w.m_Locations[l].m_Production[r].m_Definition = &w.m_Resources[r];
        }
    }
    for (int32_t t = 0; t < WORLD_TRADERS; ++t) {
        w.m_Traders[t].m_NameId = 110 + t;
        // Trader t stands in town t, which needs at least as many towns as traders.
        w.m_Traders[t].m_CurrLocation = &w.m_Locations[t];
        for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
            w.m_Traders[t].m_Stock[r].m_Definition = &w.m_Resources[r];
            w.m_Traders[t].m_Stock[r].m_CurrQuantity = 100 + r;
        }
    }
    CareerState& career = g_PlayerProfile->GetCareer();
    career.m_CareerUpgrades.Init();
    career.m_Cash = 123456;
    career.m_Character = 29;
    career.m_CurrentLocation = &w.m_Locations[2];
    Fill(career.m_CabHold, &w.m_Containers[3], w);
    career.m_CabHold.m_Truck = &w.m_Trucks[0];
    Fill(career.m_TrailerHold, &w.m_Containers[0], w);
    CareerStats& stats = career.GetStats();
    for (int32_t r = 0; r < WORLD_RESOURCES; ++r) {
        // The remainder wraps the resources round the towns, so with 12 towns resource 13 is
        // booked in town 1. The sale figure falls from 50 as r rises and stays above zero for 36
        // resources.
        stats.RecordSale(&w.m_Locations[r % WORLD_LOCATIONS], &w.m_Resources[r], 50 - r, 3);
        stats.RecordPurchase(&w.m_Locations[r % WORLD_LOCATIONS], &w.m_Resources[r], 100 + r, 4);
    }
    career.m_Delivery.m_Location = &w.m_Locations[0];
    career.m_Delivery.m_Destination = &w.m_Locations[1];
    for (int32_t line = 0; line < BonusTally::LINES; ++line) {
        career.m_BonusTally.AddEvent(line, 10 * line);
    }
    // The table is global and may still hold the objects of an earlier run, so it is emptied
    // before being filled.
    g_HiddenObjects.Clear();
    for (int32_t i = 0; i < HIDDEN_OBJECTS; ++i) {
        char name[16];
        // Sixteen bytes hold the four-character prefix, the longest 32-bit number (11 characters
        // with its sign) and the terminator.
        std::snprintf(name, sizeof name, "HST_%d", i);
        bool existed = false;
        g_HiddenObjects.Add(i, name, 1, i, &existed);
    }
}

using Clock = std::chrono::steady_clock;

// One save and one load of the profile; false when either failed.
bool SaveAndLoadProfile(std::vector<uint8_t>& buffer) {
    // When saving, the items are registered first and Process runs after them. The chain stops at
    // the first step that fails.
    if (GFS::Prepare(GFS::MODE_SAVE, static_cast<int32_t>(buffer.size()), PlayerProfile::SAVE_VERSION, false,
                     buffer.data()) != 1 ||
        !g_PlayerProfile->Serialize() || GFS::Process(false) != 1) {
        return false;
    }
    // The size is read before Destroy because the load below has to be prepared with it. The saved
    // bytes themselves stay in the caller's buffer.
    const int32_t total = GFS::GetTotalSize();
    GFS::Destroy();
    if (GFS::Prepare(GFS::MODE_LOAD, total, PlayerProfile::SAVE_VERSION, false, nullptr) != 1) {
        return false;
    }
    // No buffer was passed for the load, so the saved image is copied to the serialiser's own base
    // before Process looks at it.
    std::memcpy(GFS::GetBase(), buffer.data(), static_cast<size_t>(total));
    // Loading reverses the order: Process runs first and Serialize then reads the items out. The
    // result is held in a variable so that Destroy runs on failure too.
    const bool ok = GFS::Process(false) == 1 && g_PlayerProfile->Serialize();
    GFS::Destroy();
    return ok;
}

// The same items, by size, written from and read back into a flat array.
bool SaveAndLoadFlat(std::vector<uint8_t>& buffer, std::vector<uint8_t>& flat,
                     const std::vector<profilelayout::Item>& items) {
    // Mode, capacity and version match the career's save, leaving the items as the difference
    // between the two timings.
    if (GFS::Prepare(GFS::MODE_SAVE, static_cast<int32_t>(buffer.size()), PlayerProfile::SAVE_VERSION, false,
                     buffer.data()) != 1) {
        return false;
    }
    for (const profilelayout::Item& item : items) {
        GFS::Serialize(&flat[static_cast<size_t>(item.offset)], item.size, 10, 0.0f, nullptr);
    }
    if (GFS::Process(false) != 1) {
        return false;
    }
    const int32_t total = GFS::GetTotalSize();
    GFS::Destroy();
    if (GFS::Prepare(GFS::MODE_LOAD, total, PlayerProfile::SAVE_VERSION, false, nullptr) != 1) {
        return false;
    }
    std::memcpy(GFS::GetBase(), buffer.data(), static_cast<size_t>(total));
    bool ok = GFS::Process(false) == 1;
    for (const profilelayout::Item& item : items) {
        // Items are read in the order they were written, each back to its own offset. After one
        // failure the rest are skipped, but Destroy is still reached.
        ok = ok && GFS::Serialize(&flat[static_cast<size_t>(item.offset)], item.size, 10, 0.0f, nullptr) == 1;
    }
    GFS::Destroy();
    return ok;
}

// Each iteration times both halves back to back with its own clock readings, so slow drift in the
// machine's speed touches both alike. The time the library itself reports covers the two together;
// the counters separate them.
void BM_FullCareerSaveAndLoad(benchmark::State& state) {
    SetDebugPrintSink(&Quiet, nullptr);
    // The library may call this function several times while it settles the iteration count, so
    // the career is rebuilt on each call and destroyed at the end.
    BuildFullCareer();
    const std::vector<profilelayout::Item> items = profilelayout::Items(HIDDEN_OBJECTS);
    // The last item's end gives the array's size, so the layout must not be empty and its last
    // item must reach furthest. An offset of 100 with a size of 4 would give 104 bytes.
    std::vector<uint8_t> flat(static_cast<size_t>(items.back().offset + items.back().size), 7);
    std::vector<uint8_t> buffer(PlayerProfile::SAVE_BYTES);
    double careerSeconds = 0.0;
    double flatSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!SaveAndLoadProfile(buffer)) {
            state.SkipWithError("the career did not save and load");
            break;
        }
        // One reading closes the career's time and opens the flat items' time. Neither total grows
        // unless both halves succeeded.
        const Clock::time_point middle = Clock::now();
        if (!SaveAndLoadFlat(buffer, flat, items)) {
            state.SkipWithError("the flat items did not save and load");
            break;
        }
        careerSeconds += std::chrono::duration<double>(middle - start).count();
        flatSeconds += std::chrono::duration<double>(Clock::now() - middle).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(items.size());
    state.counters["career_us"] = n > 0 ? 1e6 * careerSeconds / n : 0.0;
    state.counters["flat_us"] = n > 0 ? 1e6 * flatSeconds / n : 0.0;
    // This is a ratio of summed times, not a mean of per-iteration ratios: 3 ms against 2 ms gives
    // 1.5. Zero stands in when no flat time was gathered.
    state.counters["x_flat"] = flatSeconds > 0 ? careerSeconds / flatSeconds : 0.0;
    PlayerProfile::Destroy();
    SetDebugPrintSink(nullptr, nullptr);
}
BENCHMARK(BM_FullCareerSaveAndLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
