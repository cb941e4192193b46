#pragma once
// The store tests' state tree (the trading tests' fixture) with recorders named as the
// states the store talks to side by side under the root, the sounds asked for, and a
// small trading world: one trader at TOWNA selling a tanker good, a
// flatbed good and a cab good and buying back a fridge good; the player pulls a flatbed.

#include "../TradingFixture.h"
#include "TradeTestSupport.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/TradeRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace storetest {

using tradingtest::Pad;
using tradingtest::Recorder;

constexpr const char* kWorld = R"(
    m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 100 m_CompressedSize 100 m_NumSlots 4 m_Buyable m_CashValue 5000 }
    m_Containers [ 1 ] { #REF FRIDGE m_NameId 96 m_Size 20 m_CompressedSize 20 m_NumSlots 4 m_Buyable m_CashValue 400 }
    m_Containers [ 2 ] { #REF FLATBED m_NameId 97 m_Size 10 m_CompressedSize 10 m_NumSlots 4 m_Buyable m_CashValue 300 }
    m_Containers [ 3 ] { #REF CAB m_NameId 98 m_Size 1 m_CompressedSize 1 m_NumSlots 1 }
    m_StdUpgrades [ 0 ] { m_NameId 355 m_CashValue 100 }
    m_StdUpgrades [ 1 ] { m_NameId 356 m_CashValue 100 }
    m_StdUpgrades [ 2 ] { m_NameId 357 m_CashValue 5000 }
    m_StdUpgrades [ 3 ] { m_NameId 358 m_CashValue 10 m_Quorbel }
    m_Resources [ 0 ] { #REF FUEL m_NameId 600 m_UnitSize 1 m_ContainerType TANKER m_IconIndex 4 }
    m_Resources [ 1 ] { #REF FISH m_NameId 601 m_UnitSize 2 m_ContainerType FRIDGE }
    m_Resources [ 2 ] { #REF WOOD m_NameId 602 m_UnitSize 1 m_ContainerType FLATBED m_IconIndex 7 }
    m_Resources [ 3 ] { #REF GOLD m_NameId 603 m_UnitSize 1 m_ContainerType CAB }
    m_Resources [ 4 ] { #REF IRON m_NameId 604 m_UnitSize 1 m_ContainerType FLATBED }
    m_Locations [ 0 ] { #REF TOWNA m_NameId 100 m_APointNumber 7 }
    m_Locations [ 1 ] { #REF TOWNB m_NameId 101 }
    m_Traders [ 0 ] { #REF TRA m_NameId 110 m_CurrLocation TOWNA
        m_Stock [ 0 ] { m_Definition FUEL m_CurrQuantity 50 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 20 m_PlayerCanBuy }
        m_Stock [ 1 ] { m_Definition WOOD m_CurrQuantity 3 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 20 m_PlayerCanBuy m_PlayerCanSell }
        m_Stock [ 2 ] { m_Definition GOLD m_CurrQuantity 5 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 20 m_PlayerCanBuy }
        m_Stock [ 3 ] { m_Definition IRON m_CurrQuantity 0 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 20 m_PlayerCanSell } }
)";

struct StoreFixture : tradingtest::TradingFixture {
    void SetUp() override {
        TradingFixture::SetUp();
        StoreUi::SetSoundListener(&StoreFixture::Heard, this);
        ASSERT_EQ(world.Read(kWorld), 0);
        career().m_TrailerHold.SetContainer(Container(2), true);
        career().m_CabHold.SetContainer(Container(3), true);
        career().m_Cash = 1000;
        Price(0, 100, 80);
        Price(1, 100, 150);
        Price(2, 50, 40);
        Price(3, 10, 30);
        root.Start();
    }
    void TearDown() override {
        TradingFixture::TearDown();
        StoreUi::SetSoundListener(nullptr, nullptr);
    }
    static void Heard(int32_t sound, void* self) { static_cast<StoreFixture*>(self)->sounds.push_back(sound); }
    int Heard(int32_t sound) const {
        int n = 0;
        for (int32_t s : sounds) n += s == sound ? 1 : 0;
        return n;
    }

    Recorder* AddRecorder(const char* name) {
        // Side by side as the root's sub-states (a state has one child).
        auto* recorder = new Recorder(name);
        root.SpawnSubState(100 + recorders++, recorder, false, false);
        root.Tick();
        return recorder;
    }

    GameWorld& w() { return world.world(); }
    CareerState& career() { return world.career(); }
    ContainerDef* Container(int i) { return &w().m_Containers[i]; }
    ResourceDef* Resource(int i) { return &w().m_Resources[i]; }
    Trader* trader() { return &w().m_Traders[0]; }
    // Quoted prices of the trader's stock entry fixed at these values.
    void Price(int entry, int32_t buy, int32_t sell) {
        trader()->m_Stock[entry].m_CurrBuyPrice = buy;
        trader()->m_Stock[entry].m_CurrSellPrice = sell;
    }

    TradeWorld world;
    std::vector<int32_t> sounds;
    int recorders = 0;
};

} // namespace storetest
