// The store list's rows for each list type, its selection after a refresh, its room,
// and the trailer gauge.
#include "StoreFixture.h"
#include "trading/towns/StoreIconSet.h"
#include "trading/towns/StoreList.h"
#include "trading/towns/TrailerGauge.h"

namespace store_list_test {

using namespace storetest;

namespace {
// Every list here trades with the fixture's trader for a player on the flatbed (size 10) and a cab
// hold; each test sets cash, cargo and prices before Refresh, because the rows are worked out
// there.
struct ListTest : StoreFixture {
    std::vector<int32_t> Names(const StoreList& list) {
        std::vector<int32_t> names;
        for (int i = 0; i < list.GetRowCount(); ++i) names.push_back(list.GetRow(i)->nameTextId);
        return names;
    }
};
} // namespace

TEST_F(ListTest, BuyRowsComeTrailerGoodsFirstThenCabThenTheRestGreyed) {
    StoreList list(&career(), trader(), StoreList::TYPE_BUY, nullptr, true);
    // Three rows from four stock entries: IRON has no m_PlayerCanBuy, so it gets no row, not even
    // a greyed one.
    ASSERT_EQ(list.Refresh(false, nullptr, false), 3);
    EXPECT_EQ(Names(list), (std::vector<int32_t>{602, 603, 600})) << "flatbed, cab, then the tanker good";
    EXPECT_FALSE(list.GetRow(0)->greyed);
    EXPECT_FALSE(list.GetRow(1)->greyed);
    EXPECT_TRUE(list.GetRow(2)->greyed) << "no hold takes the tanker good";
    EXPECT_EQ(list.GetRow(0)->firstNumber, 3) << "stock";
    EXPECT_EQ(list.GetRow(0)->secondNumber, 100) << "buy price";
    EXPECT_EQ(list.GetSelection(), 0);
}

TEST_F(ListTest, SellRowsShowLossesSignedAndACabRowTheTraderRefusesGreyedAtZero) {
    career().m_TrailerHold.AddCargo(Resource(2), 4, 120); // 4 wood for 480: worth 4 x 150 = 600
    career().m_TrailerHold.AddCargo(Resource(4), 2, 50);  // 2 iron for 100; the trader pays 0
    career().m_CabHold.AddCargo(Resource(3), 1, 900);     // gold, which the trader does not buy
    // Takes IRON's selling price from the fixture's 30 down to 0, so the two units that cost 50
    // each are worth 2 x 0 - 2 x 50 = -100.
    Price(3, 10, 0);
    StoreList list(&career(), trader(), StoreList::TYPE_SELL, nullptr, true);
    ASSERT_EQ(list.Refresh(false, nullptr, false), 3);
    EXPECT_EQ(list.GetRow(0)->secondNumber, 4 * 150 - 4 * 120);
    EXPECT_EQ(list.GetRow(1)->secondNumber, -100) << "a loss";
    EXPECT_TRUE(list.GetRow(1)->signedValue);
    EXPECT_EQ(list.GetRow(2)->nameTextId, 603);
    EXPECT_TRUE(list.GetRow(2)->greyed);
    // GOLD lacks m_PlayerCanSell, so the row shows 0 and not a loss of the 900 paid.
    EXPECT_EQ(list.GetRow(2)->secondNumber, 0);
}

TEST_F(ListTest, KeepSelectionStaysOnTheIndexAndClampsToTheNewLastRow) {
    career().m_TrailerHold.AddCargo(Resource(2), 1, 100);
    career().m_TrailerHold.AddCargo(Resource(4), 1, 100);
    StoreList list(&career(), trader(), StoreList::TYPE_SELL, nullptr, true);
    ASSERT_EQ(list.Refresh(false, nullptr, false), 2);
    list.Select(1);
    // Index 1 no longer exists after this; with one row left the kept selection has to drop to 0,
    // and with no rows to -1 with a null row.
    career().m_TrailerHold.RemoveUnits(Resource(4), 1); // the last row's last unit
    EXPECT_EQ(list.Refresh(true, nullptr, false), 1);
    EXPECT_EQ(list.GetSelection(), 0) << "moves to the new last row";
    career().m_TrailerHold.RemoveUnits(Resource(2), 1);
    EXPECT_EQ(list.Refresh(true, nullptr, false), 0);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_EQ(list.GetSelectedRow(), nullptr);
}

TEST_F(ListTest, UpgradeRowsAndTheRivalFilter) {
    career().m_Cash = 150;
    StoreList list(&career(), trader(), StoreList::TYPE_UPGRADE, nullptr, false);
    list.Refresh(false, nullptr, false);
    // Trailers other than the flatbed and the cab, then the upgrades without the rival flag.
    EXPECT_EQ(Names(list), (std::vector<int32_t>{95, 96, 355, 356, 357}));
    EXPECT_TRUE(list.GetRow(0)->greyed) << "5000 is above cargo value + cash";
    EXPECT_TRUE(list.GetRow(1)->greyed) << "400 is above 150";
    EXPECT_FALSE(list.GetRow(2)->greyed);
    // 356 costs 100, the same as 355, and 150 would cover it, so the missing 355 is what greys it;
    // 357 at 5000 fails on price anyway.
    EXPECT_TRUE(list.GetRow(3)->greyed) << "356 needs 355 first";
    EXPECT_TRUE(list.GetRow(4)->greyed);

    StoreList rivals(&career(), trader(), StoreList::TYPE_UPGRADE, nullptr, false);
    // The third argument turns the filter over: 358, the one upgrade with m_Quorbel, is listed
    // alone, without trailers or the other upgrades.
    rivals.Refresh(false, nullptr, true);
    EXPECT_EQ(Names(rivals), (std::vector<int32_t>{358}));
}

TEST_F(ListTest, HoldsThirtySixTrailerRowsAndTheCabRow) {
    StoreList list(&career(), trader(), StoreList::TYPE_SELL, nullptr, true);
    StoreListRow row;
    for (int i = 0; i < 37; ++i) EXPECT_TRUE(list.AddRow(row)) << i;
    // The 38th row is refused and the count stays at 37, so a caller can tell from the result that
    // a row was dropped.
    EXPECT_FALSE(list.AddRow(row));
    EXPECT_EQ(list.GetRowCount(), 37);
}

TEST(StoreListText, RowsBrightenFromOpacity07) {
    EXPECT_EQ(StoreList::TextLevel(0.69f, 255), 0);
    EXPECT_EQ(StoreList::TextLevel(0.7f, 255), 0);
    EXPECT_EQ(StoreList::TextLevel(0.85f, 255), 107) << "0.15 x 3.3333 x 215 = 107.499";
    // 0.3 x 3.3333 x 215 = 214.998 gives 215 while 107.499 gives 107, which fits rounding to the
    // nearest value and not cutting off.
    EXPECT_EQ(StoreList::TextLevel(1.0f, 255), 215);
    // The second argument is a ceiling, not a scale: 215 is cut to 160, where scaling would give
    // about 135.
    EXPECT_EQ(StoreList::TextLevel(1.0f, 160), 160);
}

TEST_F(ListTest, TheGaugeCountsUpTowardUsedPlusPreview) {
    career().m_TrailerHold.AddCargo(Resource(2), 2, 100);
    TrailerGauge gauge;
    gauge.Init(nullptr, &career().m_TrailerHold, 0);
    EXPECT_EQ(gauge.GetBar().capacity, 10);
    // Init shows the used space at once, 2 wood of unit size 1, without counting up from 0.
    EXPECT_FLOAT_EQ(gauge.GetBar().shown, 2.0f);
    gauge.SetPreview(5);
    gauge.Update();
    EXPECT_FLOAT_EQ(gauge.GetBar().target, 7.0f);
    // One update adds 250 / 60 = 4.1667, so the bar stands at 6.1667 of 7; a second full step
    // would reach 10.33 and has to stop at the target.
    EXPECT_NEAR(gauge.GetBar().shown, 2.0f + 250.0f / 60.0f, 1e-4) << "250 a second";
    gauge.Update();
    EXPECT_FLOAT_EQ(gauge.GetBar().shown, 7.0f);
}

TEST(StoreIcons, WithoutArchivesTheTablesFillOnTheSecondCallAndUnloadingLetsItLoadAgain) {
    StoreIconSet& icons = StoreIconSet::Get();
    // The icon set is shared by the whole process and unloads over several calls, so this runs it
    // down to the unloaded state whatever came before.
    while (!icons.Unload()) {
    }
    EXPECT_FALSE(icons.Load(false));
    EXPECT_FALSE(icons.Load(false));
    EXPECT_EQ(icons.GetLoadStep(), 2) << "filled";
    EXPECT_TRUE(icons.Load(false));
    StdUpgrade negative;
    negative.m_upgIconIndex = -1;
    EXPECT_EQ(icons.GetUpgradeIconFor(&negative), nullptr);
    EXPECT_EQ(icons.GetDesignIcon(-1), nullptr);
    EXPECT_EQ(icons.GetDesignIcon(4), nullptr);
    // Unloading takes three calls from the filled state; a caller has to repeat it until it
    // returns true before the step is back at 0.
    EXPECT_FALSE(icons.Unload());
    EXPECT_FALSE(icons.Unload());
    EXPECT_TRUE(icons.Unload());
    EXPECT_EQ(icons.GetLoadStep(), 0) << "ready to load again";
}

} // namespace store_list_test
