// libFuzzer target for the trade arithmetic: any bytes as a trading-world text, read
// into the program's world; a career with both holds then buys, sells and forecasts at
// every trader over a few journeys. Any value the text gives must trade without
// undefined behaviour (the sanitizers stop the run) and leave no negative stock.

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldTypes.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Quiet(const char*, void*) {}

void TradeEverywhere(CareerState& career, int32_t units) {
    for (Trader& trader : g_GameWorld->m_Traders) {
        for (StoreItem& item : trader.m_Stock) {
            if (item.m_Definition == nullptr) {
                continue;
            }
            CargoHold* hold = career.FindHoldFor(item.m_Definition);
            item.Buy(&career, hold, units);
            trader.PredictSellPrice(item.m_Definition);
            item.Sell(&career, hold, units / 2 + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "#INCLUDE" names resolve in a private, empty folder.
    static char dir[] = "/tmp/gv-fuzz-trade-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::abort();
    }
    SetDebugPrintSink(&Quiet, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) {
        return 0;
    }
    std::vector<uint8_t> text(data, data + size);
    if (PlayerProfile::Create() == nullptr) {
        return 0;
    }
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    bool root = false;
    g_GameWorld->ReadText(text.data(), static_cast<int32_t>(text.size()), "fuzz.txt", &root);

    CareerState& career = g_PlayerProfile->GetCareer();
    career.m_CareerUpgrades.Init();
    career.m_TrailerHold.SetContainer(&g_GameWorld->m_Containers[size % 3], true);
    career.m_CabHold.SetContainer(&g_GameWorld->m_Containers[CAB_CONTAINER_ID], true);
    career.SetCurrentLocation(g_GameWorld->GetLocation(0));
    const int32_t units[] = {1, 7, INT_MAX};
    for (int journey = 0; journey < 3; ++journey) {
        career.m_Cash = journey == 1 ? INT_MAX : 5000;
        TradeEverywhere(career, units[journey]);
        career.m_TrailerHold.RemoveSpace(3);
        g_GameWorld->AdvanceJourney();
        for (const Trader& trader : g_GameWorld->m_Traders) {
            for (const StoreItem& item : trader.m_Stock) {
                if (item.m_Definition && trader.m_CurrLocation && item.m_CurrQuantity < 0 &&
                    trader.m_CurrLocation != career.m_CurrentLocation) {
                    std::abort(); // a journey leaves no negative stock
                }
            }
        }
    }
    career.m_TrailerHold.SellAllTo(&career, g_GameWorld->GetTrader(0));
    if (RandNum::GetLevel() != 0) {
        std::abort(); // a seed level left open
    }
    PlayerProfile::Destroy();
    return 0;
}
