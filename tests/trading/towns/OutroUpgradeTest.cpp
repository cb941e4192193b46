// The rival's upgrade shop: purchases into the fresh mission table with the bar's
// purchase line, the refund on back, and the hand-over once nothing is left to buy.
#include "BarFixture.h"

#include "trading/towns/GSOutroUpgradeState.h"
#include "trading/towns/StoreList.h"

#include <gtest/gtest.h>

namespace outro_upgrade_test {

using namespace bartest;

namespace {

struct OutroShop : BarFixture {
    void SetUp() override {
        BarFixture::SetUp();
        bar = AddRecorder("GSBarState");
        cut = AddCutScene();
        menu = AddRecorder("GSBarMenuState");
    }
    void Open(int32_t cash) {
        career().m_Cash = cash;
        shop = new GSOutroUpgradeState(nullptr, &w().m_Traders[1]);
        menu->SpawnState(shop, false, false);
        // Waits for rows as well as for the list, since a purchase needs a row to select.
        ASSERT_TRUE(WaitFor([&] { return shop->GetList() != nullptr && shop->GetList()->GetRowCount() > 0; }));
        Steps(60);
    }
    // Selects the current row and answers its question with yes.
    void BuySelected() {
        Tap(28);
        ASSERT_TRUE(WaitFor([&] { return shop->GetChild() != nullptr; })) << "the question";
        // The question is removed and its yes broadcast in its place, so the test does not depend
        // on how the dialog is worked.
        shop->KillChildState();
        root.Broadcast("GSOutroUpgradeState", "UPG:Y", 0);
        Steps(5);
    }
    Recorder* bar = nullptr;
    Recorder* menu = nullptr;
    FakeCutScene* cut = nullptr;
    GSOutroUpgradeState* shop = nullptr;
};

} // namespace

TEST_F(OutroShop, BackAfterTwoPurchasesRefundsBothAndTheCareersTableIsInForceAgain) {
    // Kept for comparison: the shop puts another table in force while it is open, and backing out
    // has to restore this very one.
    UpgradeTable* own = career().GetCurrentTable();
    own->Init();
    Open(1000);
    EXPECT_EQ(shop->GetList()->GetRowCount(), 3) << "only the rival's kind";
    EXPECT_NE(career().GetCurrentTable(), own) << "the mission table";

    BuySelected();
    BuySelected();
    EXPECT_EQ(career().GetCash(), 1000 - 300 - 500);
    // Bought rows leave the list, so 3 - 2 = 1 and the next purchase again takes the current row.
    EXPECT_EQ(shop->GetList()->GetRowCount(), 1);
    const std::vector<int32_t> lines = cut->Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (int32_t code : lines) {
        // The purchase line has three versions: 21, 277 and 533.
        EXPECT_EQ(code % 256, 21);
        EXPECT_LT(code / 256, 3);
    }
    EXPECT_TRUE(posted.empty());

    Tap(29);
    EXPECT_TRUE(WaitFor([&] { return !menu->HasActiveChild(); }));
    Steps(2);
    // The 200 left plus the refunded 300 and 500 make 1000 again.
    EXPECT_EQ(career().GetCash(), 1000);
    EXPECT_EQ(career().GetCurrentTable(), own);
    EXPECT_FALSE(own->IsOwned(&w().m_StdUpgrades[1]));
    EXPECT_EQ(bar->Count("CANCELUPGRADE"), 1);
}

TEST_F(OutroShop, BuyingTheLastUpgradeOnOfferHandsOverToTheOutroMission) {
    Open(5000);
    BuySelected();
    BuySelected();
    EXPECT_TRUE(posted.empty());
    // The third purchase costs 700, for 1500 in all. It empties the list, and that triggers the
    // hand-over.
    BuySelected();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, 11);
    EXPECT_EQ(posted[0].mode, 8);
    EXPECT_EQ(posted[0].PayloadWord(0), 11);
    EXPECT_EQ(career().GetCash(), 5000 - 1500);
    EXPECT_TRUE(shop->HasHandedOver());
    EXPECT_TRUE(menu->HasActiveChild()) << "the game's local states replace the town, not the shop";
}

} // namespace outro_upgrade_test
