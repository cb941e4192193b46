// Cargo holds: space and slots, adding and removing units and space, selling all to a
// trader, copies, the random picks and the cab's truck and design.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "core/RandNum.h"

#include <gtest/gtest.h>

namespace cargo_hold_test {

namespace {

// A tanker with 4 slots and room 10 (13 compressed), the cab, resources of unit sizes 3,
// 1, 1, 1, 1 in the tanker and one in the cab, and a trader that buys only the first two.
const char* kHolds = R"(
    m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 10 m_CompressedSize 13 m_NumSlots 4 m_CashValue 4000 }
    m_Containers [ 3 ] { #REF CAB m_NameId 98 m_Size 4 m_CompressedSize 4 m_NumSlots 1 }
    m_StdUpgrades [ 1 ] { m_NameId 286 }
    m_Resources [ 0 ] { #REF OIL  m_NameId 600 m_UnitSize 3 m_ContainerType TANKER }
    m_Resources [ 1 ] { #REF GAS  m_NameId 601 m_UnitSize 1 m_ContainerType TANKER }
    m_Resources [ 2 ] { #REF TAR  m_NameId 602 m_UnitSize 1 m_ContainerType TANKER }
    m_Resources [ 3 ] { #REF MILK m_NameId 603 m_UnitSize 1 m_ContainerType TANKER }
    m_Resources [ 4 ] { #REF WINE m_NameId 604 m_UnitSize 1 m_ContainerType TANKER }
    m_Resources [ 5 ] { #REF POST m_NameId 605 m_UnitSize 1 m_ContainerType CAB }
    m_Locations [ 0 ] { #REF TOWNA m_NameId 100 }
    m_Traders [ 0 ] { m_NameId 110 m_CurrLocation TOWNA
        m_Stock [ 0 ] { m_Definition OIL m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 7 m_MaxPrice 7 m_PlayerCanSell }
        m_Stock [ 1 ] { m_Definition GAS m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 5 m_MaxPrice 5 m_PlayerCanSell }
        m_Stock [ 2 ] { m_Definition TAR m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 5 m_MaxPrice 5 } }
)";

// The hold under test stands alone and is not the career's own trailer hold. Its capacity still
// depends on the career's upgrades, so that table is initialised here as well.
class Holds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.Read(kHolds), 0);
        hold.SetContainer(&w().m_Containers[0], true);
        t.career().m_CareerUpgrades.Init();
    }
    GameWorld& w() { return t.world(); }
    ResourceDef* R(int i) { return &w().m_Resources[i]; }

    // The world is declared before the hold, which points to its containers and resources, and is
    // therefore destroyed after it.
    TradeWorld t;
    TrailerHold hold;
};

} // namespace

// AddCargo answers the units really added, which may be fewer than asked. A slot keeps the total
// paid, not a unit price: 3 units at 15 make 45.
TEST_F(Holds, AddingFitsWholeUnitsAndMergesIntoTheResourcesSlot) {
    // Unit size 3, free space 10, 5 units asked: 3 are added (9 space units).
    EXPECT_EQ(hold.AddCargo(R(0), 5, 15), 3);
    EXPECT_EQ(hold.GetUsedSpace(), 9);
    EXPECT_EQ(hold.GetFreeSpace(), 1);
    EXPECT_EQ(hold.GetBoughtPrice(R(0)), 45);
    // 2 more units at 10 into the slot holding 3 bought for 45: 5 units for 65.
    hold.m_Container->m_Size = 100;
    EXPECT_EQ(hold.AddCargo(R(0), 2, 10), 2);
    EXPECT_EQ(hold.CountOccupied(), 1);
    EXPECT_EQ(hold.FindItem(R(0))->m_NumUnits, 5);
    // 45 + 2 * 10. Later removals work from this merged total, so the two unit prices can no
    // longer be told apart.
    EXPECT_EQ(hold.FindItem(R(0))->m_BoughtPrice, 65);
    EXPECT_EQ(hold.FindItem(R(0))->m_Hold, &hold);
    // Removing 9 units from a slot of 5 empties it and answers 5.
    EXPECT_EQ(hold.RemoveUnits(R(0), 9), 5);
    EXPECT_EQ(hold.FindItem(R(0)), nullptr);
    EXPECT_EQ(hold.GetUsedSpace(), 0);
    // A null resource is accepted and moves nothing.
    EXPECT_EQ(hold.RemoveUnits(nullptr, 3), 0);
    EXPECT_EQ(hold.AddCargo(nullptr, 3, 1), 0);
}

// The free space without an argument is plain capacity less load, 10 - 4 = 6. With a resource it
// also asks whether the type fits and whether a slot is available, so it can be 0 while space is
// left.
TEST_F(Holds, AFullSetOfSlotsTakesNoNewResourceButMoreOfItsOwn) {
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(hold.AddCargo(R(i), 1, 1), 1);
    }
    EXPECT_EQ(hold.GetFreeSpace(), 6);
    EXPECT_EQ(hold.GetFreeSpace(R(0)), 0) << "a fifth resource has no slot";
    EXPECT_EQ(hold.AddCargo(R(0), 1, 1), 0);
    EXPECT_EQ(hold.GetFreeSpace(R(2)), 6) << "more of one of the four still fits";
    EXPECT_EQ(hold.AddCargo(R(2), 2, 1), 2);
    EXPECT_EQ(hold.GetFreeSpace(R(5)), 0) << "the cab's resource never fits a tanker";
    EXPECT_FALSE(hold.Accepts(R(5)));
    EXPECT_TRUE(hold.Accepts(R(1)));
    // The slots fill in the order of adding. Index 4 lies beyond the container's 4 slots and gives
    // null.
    EXPECT_EQ(hold.GetItem(3)->m_Definition, R(4));
    EXPECT_EQ(hold.GetItem(4), nullptr);
}

// The capacity is worked out from the upgrade table in force each time it is asked for, not stored
// in the hold. Changing the table therefore changes the hold without touching its cargo.
TEST_F(Holds, TheCompressorRaisesTheCapacityAndAShrunkHoldTakesNothing) {
    ASSERT_EQ(hold.AddCargo(R(1), 10, 2), 10);
    EXPECT_EQ(hold.GetCapacity(), 10);
    UpgradeTable& table = t.career().m_CareerUpgrades;
    table.SetOwned(w().FindStdUpgrade(STD_UPGRADE_COMPRESSOR));
    EXPECT_EQ(hold.GetCapacity(), 13);
    EXPECT_EQ(hold.GetFreeSpace(R(1)), 3);
    EXPECT_EQ(hold.GetUnits(R(1)), 10) << "the cargo stays as it was";
    ASSERT_EQ(hold.AddCargo(R(1), 3, 2), 3);
    // A mission table without the compressor shrinks the capacity below the load.
    t.career().UseMissionUpgrades();
    // Capacity 10 with 13 units loaded. The plain free space may be negative, so code that turns
    // it into a unit count has to stop at 0, as AddCargo does.
    EXPECT_EQ(hold.GetFreeSpace(), -3);
    EXPECT_EQ(hold.AddCargo(R(1), 2, 2), 0) << "never a negative count";
    EXPECT_EQ(hold.AddCargo(R(2), 1, 2), 0);
    t.career().ResetUpgradeTable();
    EXPECT_EQ(hold.GetCapacity(), 13);
}

// The slot loses total * removed / units, rounded down, and the rest stays: 50 * 2 / 5 = 20 leaves
// 30.
TEST_F(Holds, RemovingPartOfASlotTakesItsShareOfThePricePaid) {
    struct Case {
        int units;
        int total;
        int removed;
        int totalLeft;
    };
    const Case cases[] = {
        {5, 50, 2, 30},
        {3, 10, 1, 7},   // 10/3 rounded down goes with the unit
        {3, -10, 1, -6}, // rounded down, toward minus infinity
        {4, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units for " << c.total);
        hold.Clear();
        // The slot is filled by hand, because one AddCargo with a whole unit price cannot give a
        // total such as 10 for 3 units.
        hold.m_Slots[0].m_Definition = R(1);
        hold.m_Slots[0].m_NumUnits = c.units;
        hold.m_Slots[0].m_BoughtPrice = c.total;
        EXPECT_EQ(hold.RemoveUnits(R(1), c.removed), c.removed);
        EXPECT_EQ(hold.GetUnits(R(1)), c.units - c.removed);
        EXPECT_EQ(hold.GetBoughtPrice(R(1)), c.totalLeft);
    }
}

TEST_F(Holds, RemovingSpaceTakesWholeSlotsThenWholeUnits) {
    hold.m_Container->m_Size = 100;
    // One slot of unit size 3: 4 space units take 2 units (6 space).
    ASSERT_EQ(hold.AddCargo(R(0), 5, 10), 5);
    // Units are not split, so 4 / 3 is rounded up to 2 units. The answer is the space really
    // freed, 6, and may be more than was asked.
    EXPECT_EQ(hold.RemoveSpace(4), 6);
    EXPECT_EQ(hold.GetUnits(R(0)), 3);
    // The price follows the same sharing rule as RemoveUnits: 2 of 5 units take 20 of the 50.
    EXPECT_EQ(hold.GetBoughtPrice(R(0)), 30);
    // Two slots of unit size 1: 7 of 4 + 6 leaves 3 wherever the walk starts.
    hold.Clear();
    ASSERT_EQ(hold.AddCargo(R(1), 4, 1), 4);
    ASSERT_EQ(hold.AddCargo(R(2), 6, 1), 6);
    // Starting at the first slot takes 4 + 3, starting at the second 6 + 1. Only the sum is
    // checked, because how the 3 units are spread depends on the start.
    EXPECT_EQ(hold.RemoveSpace(7), 7);
    EXPECT_EQ(hold.GetUsedSpace(), 3);
    // At least the whole load empties every slot and answers the load.
    EXPECT_EQ(hold.RemoveSpace(50), 3);
    EXPECT_EQ(hold.CountOccupied(), 0);
    EXPECT_EQ(hold.RemoveSpace(0), 0);
    EXPECT_EQ(hold.RemoveSpace(-5), 0);
}

// SellAllTo answers true only when nothing is left over. False does not mean that nothing
// happened: the units the trader takes are sold and paid for.
TEST_F(Holds, SellingAllSellsWhatTheTraderTakesAndKeepsTheRest) {
    CareerState& career = t.career();
    Trader& trader = w().m_Traders[0];
    career.m_Cash = 0;
    ASSERT_EQ(hold.AddCargo(R(0), 2, 3), 2); // the trader pays 7 a unit
    ASSERT_EQ(hold.AddCargo(R(2), 1, 3), 1); // the trader does not buy it
    EXPECT_EQ(hold.GetCargoValue(&trader), 14 + 5) << "valued at its sell prices, bought or not";
    // The 2 units of the first resource bring 14, while the refused unit makes the answer false.
    EXPECT_FALSE(hold.SellAllTo(&career, &trader));
    EXPECT_EQ(career.GetCash(), 14);
    EXPECT_EQ(hold.CountOccupied(), 1);
    EXPECT_EQ(hold.GetUnits(R(2)), 1) << "refused cargo stays";
    EXPECT_EQ(hold.m_Container, &w().m_Containers[0]);
    // SwapContainer needs an emptied hold, so the one refused unit keeps the old container in
    // place.
    EXPECT_FALSE(hold.SwapContainer(&career, &trader, &w().m_Containers[3])) << "no swap while cargo stays";
    EXPECT_EQ(hold.m_Container, &w().m_Containers[0]);

    hold.RemoveUnits(R(2), 1);
    ASSERT_EQ(hold.AddCargo(R(1), 2, 1), 2);
    // The swap sells the 2 units at 5 first, which takes the cash from 14 to 24. It charges
    // nothing for the new container; paying for that is not its work.
    EXPECT_TRUE(hold.SwapContainer(&career, &trader, &w().m_Containers[3]));
    EXPECT_EQ(career.GetCash(), 24);
    EXPECT_EQ(hold.m_Container, &w().m_Containers[3]);
    EXPECT_EQ(hold.CountOccupied(), 0);
    // The hold is empty by now, yet without a trader the answer is still false.
    EXPECT_FALSE(hold.SellAllTo(&career, nullptr));
}

// Passing null asks for what was paid, 2 * 3 + 3 * 4 = 18, and passing a trader for what he would
// pay, 14 + 15 = 29. Both full values add the container's 4000.
TEST_F(Holds, ValuesCountTheContainerAndTheCargo) {
    Trader& trader = w().m_Traders[0];
    ASSERT_EQ(hold.AddCargo(R(0), 2, 3), 2);
    ASSERT_EQ(hold.AddCargo(R(1), 3, 4), 3);
    EXPECT_EQ(hold.GetCargoValue(nullptr), 6 + 12) << "the recorded totals";
    EXPECT_EQ(hold.GetCargoValue(&trader), 2 * 7 + 3 * 5);
    EXPECT_EQ(hold.GetValueAt(&trader), 4000 + 29);
    EXPECT_EQ(hold.GetTotalValue(), 4000 + 18);
    // A hold without a container has capacity 0, so each query answers 0 and nothing can be added.
    TrailerHold empty;
    EXPECT_EQ(empty.GetFreeSpace(), 0);
    EXPECT_EQ(empty.GetUsedSpace(), 0);
    EXPECT_EQ(empty.AddCargo(R(1), 1, 1), 0);
    EXPECT_FALSE(empty.SetContainer(nullptr, true));
}

TEST_F(Holds, CopiesTakeTheUsedSlots) {
    ASSERT_EQ(hold.AddCargo(R(1), 2, 8), 2);
    CargoItem buffer[CARGO_SLOTS];
    // Filled beforehand to show that CopyTo overwrites the entries of unused slots instead of
    // skipping them.
    buffer[2].m_Definition = R(3);
    hold.CopyTo(buffer);
    EXPECT_EQ(buffer[0].m_Definition, R(1));
    EXPECT_EQ(buffer[0].m_NumUnits, 2);
    EXPECT_EQ(buffer[0].m_BoughtPrice, 16);
    EXPECT_EQ(buffer[2].m_Definition, nullptr) << "empty slots are copied empty";
    buffer[3].m_Definition = R(4);
    buffer[3].m_NumUnits = 5;
    buffer[0].m_NumUnits = 1;
    buffer[5].m_Definition = R(2); // beyond the 4 used slots
    // The number of slots copied comes from the hold's container. Entry 3 is the last one taken,
    // and entry 5 is left out although the buffer has room for it.
    hold.CopyFrom(buffer);
    EXPECT_EQ(hold.GetUnits(R(1)), 1);
    EXPECT_EQ(hold.GetUnits(R(4)), 5);
    EXPECT_EQ(hold.GetUnits(R(2)), 0);
}

TEST_F(Holds, RandomPicksChooseAmongWhatQualifies) {
    EXPECT_EQ(hold.PickRandomCargo(), nullptr);
    // A single unit of size 1 is below the limit. The 3 units added next raise the load to 4.
    ASSERT_EQ(hold.AddCargo(R(1), 1, 1), 1);
    EXPECT_EQ(hold.PickRandomCargo(), nullptr) << "below 2 space units";
    ASSERT_EQ(hold.AddCargo(R(2), 3, 1), 3);
    // Repeated because the choice is random; each draw has to satisfy the rule, whichever slot it
    // hits.
    for (int i = 0; i < 10; ++i) {
        ResourceDef* pick = hold.PickRandomCargo();
        EXPECT_TRUE(pick == R(1) || pick == R(2));
    }
    // The highest price goes to a resource that is not aboard, so the pick shows that only loaded
    // cargo is considered.
    R(0)->m_AveragePrice = 20;
    R(1)->m_AveragePrice = 9;
    R(2)->m_AveragePrice = 4;
    EXPECT_EQ(hold.PickMostValuableCargo(1), R(1));
    // The argument is the least number of units a slot must hold. The dearer resource has 1 unit
    // and drops out, which leaves the one with 3.
    EXPECT_EQ(hold.PickMostValuableCargo(2), R(2)) << "only slots with at least 2 units";
    EXPECT_EQ(hold.PickMostValuableCargo(9), nullptr);
    for (int i = 0; i < 10; ++i) {
        ResourceDef* pick = hold.PickRandomResourceOfType();
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->m_ContainerType, &w().m_Containers[0]);
        // Both ends of the price range count: 9 lies on the upper limit, while 20 and 4 fall
        // outside.
        EXPECT_EQ(hold.PickRandomResource(5, 9), R(1)) << "the only tanker resource priced in [5, 9]";
    }
    EXPECT_EQ(hold.PickRandomResource(100, 200), nullptr);
}

// The default design is index 1 here, so taking it over from the truck cannot be mistaken for a
// plain start at 0.
TEST(CabHold, TheTruckAndItsDesign) {
    TradeWorld t;
    ASSERT_EQ(t.Read("m_Trucks [ 2 ] { m_NameId 31 m_defaultDesignIndex 1"
                     " m_Designs [ 0 ] { m_NameId 720 } m_Designs [ 1 ] { m_NameId 722 } }"),
              0);
    CabHold cab;
    EXPECT_EQ(cab.GetDesignNameId(), 0);
    cab.SetTruck(&t.world().m_Trucks[2]);
    EXPECT_EQ(cab.m_DesignIndex, 1);
    EXPECT_EQ(cab.GetDesignNameId(), 722);
    // SetDesign takes a design's name id, not its index, and looks for it among the truck's
    // designs: 720 leads to index 0.
    cab.SetDesign(720);
    EXPECT_EQ(cab.GetDesignNameId(), 720);
    cab.SetDesign(999);
    EXPECT_EQ(cab.m_DesignIndex, 0) << "unchanged for a design the truck lacks";
    EXPECT_FALSE(cab.IsCab()) << "no container yet";
}

} // namespace cargo_hold_test
