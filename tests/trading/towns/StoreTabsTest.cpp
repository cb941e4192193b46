// The trading tabs on their own under a store stand-in: the price chart from the buy
// list, the offered trailer, the sale of the last cargo, and the lists' headings.
#include "StoreFixture.h"
#include "states/menu/FESounds.h"
#include "trading/towns/GSBuyState.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSPriceGraphState.h"
#include "trading/towns/GSSellState.h"
#include "trading/towns/StoreList.h"

#include <functional>

namespace store_tabs_test {

using namespace storetest;

namespace {
struct Tabs : StoreFixture {
    void SetUp() override {
        StoreFixture::SetUp();
        store = AddRecorder("GSStoreState");
    }
    // The tab as sub-state `id` of a recorder, set up and shown.
    template <class Tab>
    Tab* Open(int32_t id) {
        auto* tab = new Tab(nullptr, trader());
        store->SpawnSubState(id, tab, false, false);
        Steps(30);
        return tab;
    }
    Recorder* store = nullptr;
};
} // namespace

TEST_F(Tabs, Button30OpensTheChartAndSelectThenOnlyClosesIt) {
    auto* buy = Open<GSBuyState>(0);
    ASSERT_NE(buy->GetList(), nullptr);
    Tap(30);
    Steps(5);
    GSPriceGraphState* graph = buy->GetPriceGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(buy->CanSwitchTab()) << "the chart holds the tab";
    EXPECT_EQ(graph->GetResource(), Resource(2));
    Tap(25); // the selection moves: the chart pages to the cab good
    Steps(3);
    EXPECT_EQ(graph->GetResource(), Resource(3));
    Tap(28);
    Steps(3);
    EXPECT_EQ(buy->GetPicker(), nullptr) << "select only closes the chart";
    EXPECT_EQ(graph->GetMode(), GSPriceGraphState::MODE_HIDING);
    Steps(120);
    EXPECT_EQ(buy->GetPriceGraph(), nullptr) << "gone once shrunk away";
    EXPECT_TRUE(buy->CanSwitchTab());
}

TEST_F(Tabs, TheTradingListsNameTheirColumnsAndTitleApartFromPromptsAndTabs) {
    // Neither a button prompt's word (texts 131 to 140, "Other option" among them) nor
    // a store menu entry (121 buy, 122 sell, 123 upgrade) heads a column or titles a
    // list; the buy and sell lists' first columns differ (stock, load).
    auto* buy = Open<GSBuyState>(0);
    auto* sell = Open<GSSellState>(1);
    int32_t firstHeadings[2] = {};
    int i = 0;
    for (GSStoreTabState* tab : {static_cast<GSStoreTabState*>(buy), static_cast<GSStoreTabState*>(sell)}) {
        const StoreList* list = tab->GetList();
        ASSERT_NE(list, nullptr);
        for (int32_t id : {list->GetHeading(0), list->GetHeading(1), list->GetTitle()}) {
            EXPECT_GT(id, 0) << tab->GetName();
            EXPECT_FALSE(id >= 131 && id <= 140) << tab->GetName() << " " << id;
            EXPECT_FALSE(id >= 121 && id <= 123) << tab->GetName() << " " << id;
        }
        firstHeadings[i++] = list->GetHeading(0);
        // The title starts right of the panel, whose trailer gauge label stands over
        // the list's left part.
        const Rect panel = tab->GetPanel().GetClientRect();
        EXPECT_GE(list->GetClientRect().x + list->GetTitleX(), panel.x + panel.w) << tab->GetName();
    }
    EXPECT_NE(firstHeadings[0], firstHeadings[1]);
}

TEST_F(Tabs, AResourceNoHoldTakesOffersTheTrailerInstead) {
    auto* buy = Open<GSBuyState>(0);
    Tap(25);
    Tap(25); // the tanker good, greyed
    Steps(2);
    ASSERT_EQ(buy->GetList()->GetSelectedRow()->resource, Resource(0));
    Tap(28);
    Steps(5);
    EXPECT_EQ(buy->GetPicker(), nullptr);
    ASSERT_TRUE(buy->HasActiveChild()) << "a confirm dialog";
    EXPECT_STREQ(buy->GetChild()->GetName(), "GSConfirmDialogState");
    root.Broadcast("GSBuyState", "CONFIRM:Y", 0);
    Steps(3);
    EXPECT_EQ(store->Last("PROMPTTRAILER"), Resource(0)->m_Index);
}

TEST_F(Tabs, SellingTheLastCargoClosesTheTabAndSwapsTheLoad) {
    career().m_TrailerHold.AddCargo(Resource(2), 2, 200); // 200 a unit
    auto* sell = Open<GSSellState>(1);
    ASSERT_EQ(sell->GetList()->GetRowCount(), 1);
    Tap(28);
    Steps(40);
    ASSERT_NE(sell->GetPicker(), nullptr);
    EXPECT_EQ(sell->GetPicker()->GetDescription().maximum, 2);
    EXPECT_EQ(sell->GetPicker()->GetDescription().extra, 2 * 150 - 2 * 200) << "a loss on the row";
    sounds.clear();
    Tap(28);
    Steps(40);
    EXPECT_EQ(career().m_TrailerHold.GetUnits(Resource(2)), 0);
    EXPECT_EQ(Heard(FESounds::SOUND_KERCHING), 1);
    EXPECT_EQ(store->Count("CLOSEBUYSELLUPGRADE"), 1);
    EXPECT_EQ(store->Count("TRAILERSWAP"), 1);
}

TEST_F(Tabs, BackingOutOfThePickerTradesNothingAndTellsTheStoreNothing) {
    auto* buy = Open<GSBuyState>(0);
    Tap(28);
    Steps(40);
    ASSERT_NE(buy->GetPicker(), nullptr);
    sounds.clear();
    Tap(29);
    Steps(40);
    EXPECT_EQ(career().GetCash(), 1000);
    EXPECT_EQ(Heard(FESounds::SOUND_CANCEL), 1);
    EXPECT_EQ(store->Count("TRAILERSWAP"), 0);
    EXPECT_TRUE(buy->GetList()->IsShown()) << "the list is back";
}

} // namespace store_tabs_test
