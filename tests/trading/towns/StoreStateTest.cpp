// The store state: the visit result, the idle delays, the storekeeper's lines driven by
// the cut-scene's replies, a visit at a sub-trader played through the menu with its
// auto-save, the tabs and the picker, a tab number that names no tab, the career gallery
// condition, and hostile trading data.
#include "StoreFixture.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/TownFlags.h"
#include "states/StateHooks.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuSlider.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/towns/GSBuyState.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSPriceGraphState.h"
#include "trading/towns/GSSellState.h"
#include "trading/towns/GSStoreState.h"
#include "trading/towns/StoreList.h"

#include <functional>

namespace store_state_test {

using namespace storetest;

TEST(StoreVisit, TheResultFollowsSalesPurchasesAndTheProfitBand) {
    struct Case {
        int32_t sales, purchases, profit;
        VisitResult result;
    };
    // The band is closed at both ends: a profit of 100 or -100 is still Even, and 101 or -101
    // falls outside it. Purchases without a sale count as trade, so {0, 2, 0} is Even and not
    // NoTrade.
    const Case cases[] = {
        {0, 0, 0, VisitResult::NoTrade},   {0, 2, 0, VisitResult::Even},    {1, 0, 101, VisitResult::Profit},
        {1, 0, 100, VisitResult::Even},    {1, 0, -100, VisitResult::Even}, {1, 0, -101, VisitResult::Loss},
        {2, 1, 5000, VisitResult::Profit},
    };
    for (const Case& c : cases) {
        CareerStats stats;
        stats.m_TrackedSales = c.sales;
        stats.m_TrackedPurchases = c.purchases;
        stats.m_TrackedProfit = c.profit;
        EXPECT_EQ(GSStoreState::ComputeVisitResult(stats), c.result) << c.sales << " " << c.purchases << " " << c.profit;
    }
    EXPECT_EQ(GSStoreState::FarewellLine(VisitResult::NoTrade), 7);
    EXPECT_EQ(GSStoreState::FarewellLine(VisitResult::Profit), 6);
    EXPECT_EQ(GSStoreState::FarewellLine(VisitResult::Loss), 8);
    EXPECT_EQ(GSStoreState::FarewellLine(VisitResult::Even), 8);
}

TEST(StoreVisit, IdleDelaysGrowThreefoldUpTo180Seconds) {
    // The first delay is 10 s, so the expected values begin one step later: 10 x 3 = 30, 30 x 3 =
    // 90, then 90 x 3 = 270 is held at 180.
    float delay = GSStoreState::kFirstIdleDelay;
    const float expected[] = {30.0f, 90.0f, 180.0f, 180.0f};
    for (float e : expected) {
        delay = GSStoreState::NextIdleDelay(delay);
        EXPECT_FLOAT_EQ(delay, e);
    }
}

namespace {
// A stand-in for the store's 3D scene: it only has to exist.
class FakeScene : public States::BaseState {
public:
    FakeScene() { SetName("GSStore3DState"); }
    int32_t Update() override { return -1; }
};
// Plugged in as services.createScene, it makes HasScene true. The fake scene answers nothing, so
// the tests broadcast the replies that move the store from phase to phase.
States::BaseState* MakeScene(Location*, StoreInitialLine*) { return new FakeScene(); }

// Runs the store as the child of a recorder, which keeps the messages the store sends up. Once the
// store is leaving, the tests watch parent->HasActiveChild() and no longer go through the store
// pointer.
struct Store : StoreFixture {
    void TearDown() override {
        // The services are static, so a scene maker set by one test would otherwise give the next
        // test's store a scene.
        GSStoreState::SetServices(StoreServices{});
        StoreFixture::TearDown();
    }
    Location* Town() { return &w().m_Locations[0]; }
    // The store under a parent of that name, loaded without archives.
    GSStoreState* Open(const char* parentName, bool townMode) {
        parent = AddRecorder(parentName);
        store = new GSStoreState(Town(), nullptr);
        // Town mode and the missing archives are set before SpawnState, so the store enters the
        // tree with both already decided.
        store->SetTownMode(townMode);
        store->SetWithoutArchives(true);
        parent->SpawnState(store, false, false);
        // Ready means that the buy tab exists as sub-state 0 and the phase is no longer negative;
        // before that, Tab() and the phase checks have nothing to work on.
        EXPECT_TRUE(WaitFor([&] { return store->GetSubState(0) != nullptr && store->GetPhase() >= 0; }));
        Steps(90); // the tabs set up and the menu strip opened
        return store;
    }
    // Tests the condition before each step and once more after the last one, so success on the
    // final step still counts. The default limit of 600 steps is 10 s at 60 steps a second.
    bool WaitFor(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The cast is unchecked: the id has to be that of a tab, 0 for buy, 1 for sell or 2 for
    // upgrade.
    GSStoreTabState* Tab(int id) { return static_cast<GSStoreTabState*>(store->GetSubState(id)); }
    // Accepts menu value `value` (moving right from the current one).
    void Choose(int value) {
        // Moves right and nowhere else: a value left of the current one accepts the current one
        // instead. The loop has no limit, so ask for values the menu can reach. The 20 steps let
        // the slider take each press before it is read again.
        while (store->GetMenuSlider()->GetValue() < value) {
            Tap(27);
            Steps(20);
        }
        Tap(28);
        Steps(20);
    }
    Recorder* parent = nullptr;
    GSStoreState* store = nullptr;
};
} // namespace

TEST_F(Store, AtASubTraderTheStoreBuysSellsAndReportsTheVisitOnLeaving) {
    // Set before Open, so that the store finds a sub-trader when it starts.
    trader()->m_IsSubTrader = 1;
    GSStoreState* s = Open("GSSubTraderCameraState", false);
    EXPECT_FALSE(s->HasScene());
    EXPECT_TRUE(s->IsInputEnabled()) << "a sub-trader store takes input at once";
    EXPECT_EQ(g_PlayerProfile->m_AtSubTrader, 1);
    EXPECT_TRUE(s->GetMenuSlider()->IsValueLocked(1)) << "nothing to sell yet";

    // The player's cash shows on the menu and on the tabs, and follows a purchase.
    EXPECT_TRUE(s->IsCashShown()) << "on the store's menu";
    EXPECT_EQ(s->GetShownCash(), 1000);
    Choose(0);
    ASSERT_EQ(s->GetCurrentTab(), 0);
    EXPECT_TRUE(s->IsCashShown()) << "on the buy tab";
    GSStoreTabState* buy = Tab(0);
    ASSERT_NE(buy->GetList(), nullptr);
    EXPECT_EQ(buy->GetList()->GetSelectedRow()->nameTextId, 602);
    // Forgets the sounds of opening the menu and tab, so the count below covers this purchase
    // alone.
    sounds.clear();
    Tap(28);
    Steps(40);
    ASSERT_NE(buy->GetPicker(), nullptr) << "select opens the picker";
    // Stock is the tightest limit: 1000 in cash would pay for 10 at 100 each, and the empty
    // flatbed has room for 10.
    EXPECT_EQ(buy->GetPicker()->GetDescription().maximum, 3) << "the stock";
    EXPECT_EQ(buy->GetPicker()->GetDescription().reasonTextId, 169);
    // The picker opens at its maximum, so accepting without moving buys all 3 and leaves 1000 -
    // 300 = 700.
    Tap(28);
    Steps(40);
    EXPECT_EQ(career().GetCash(), 1000 - 3 * 100);
    EXPECT_EQ(s->GetShownCash(), 1000 - 3 * 100);
    EXPECT_EQ(career().m_TrailerHold.GetUnits(Resource(2)), 3);
    EXPECT_EQ(Heard(FESounds::SOUND_KERCHING), 1);
    EXPECT_EQ(buy->GetPicker(), nullptr);
    EXPECT_FALSE(s->GetMenuSlider()->IsValueLocked(1)) << "sell is open with cargo aboard";

    Tap(29);
    Steps(10);
    EXPECT_EQ(s->GetCurrentTab(), -1) << "back closes the tab";
    Choose(1);
    ASSERT_EQ(s->GetCurrentTab(), 1);
    GSStoreTabState* sell = Tab(1);
    Tap(28);
    Steps(40);
    ASSERT_NE(sell->GetPicker(), nullptr);
    EXPECT_EQ(sell->GetPicker()->GetDescription().maximum, 3) << "the units held";
    // Lowers the amount from 3 to 2 before accepting, so one unit stays aboard and cash goes from
    // 700 to 1000.
    Tap(25);
    Steps(5);
    Tap(28);
    Steps(40);
    EXPECT_EQ(career().m_TrailerHold.GetUnits(Resource(2)), 1);
    EXPECT_EQ(career().GetCash(), 700 + 2 * 150);

    // Back works one level at a time: the first press closes the sell tab, the second leaves the
    // store and sends the result.
    Tap(29);
    Steps(10);
    Tap(29);
    Steps(10);
    EXPECT_EQ(parent->Count("PL_VALUE"), 1);
    // Two sold for 300 that cost 200: a profit of exactly 100 is "even".
    EXPECT_EQ(parent->codes.back(), int32_t(VisitResult::Even));
    EXPECT_TRUE(WaitFor([&] { return !parent->HasActiveChild(); }));
}

namespace {
// The save modes the load/save launcher is asked for, and by whom.
std::vector<std::pair<States::BaseState*, GAMESAVEMODE>> g_Launches;
// Drops the callback, so the launcher never reports back; the store is still expected to open and
// to leave.
void RecordLaunch(States::BaseState* caller, GAMESAVEMODE mode, StateHookCallback) {
    g_Launches.emplace_back(caller, mode);
}
} // namespace

TEST_F(Store, AtASubTraderTheFirstVisitAfterTheSatNavsStartAutoSavesAChangedProfileOnce) {
    trader()->m_IsSubTrader = 1;
    SetLoadSaveLauncherHook(&RecordLaunch);
    struct Case {
        const char* name;
        uint8_t owed;        // the sat-nav has started since the last save here
        bool changed;        // the profile has changed since it was saved
        uint8_t atSubTrader; // the profile already says it stands at the sub-trader
        size_t saves;
    };
    // A save needs both the owed flag and a changed profile. In the second row the profile starts
    // unchanged, but arriving turns m_AtSubTrader from 0 to 1, and that counts as the change; in
    // the third it is already 1, so nothing is left to save.
    const Case cases[] = {
        {"owed, changed", 1, true, 1, 1},
        {"owed, the stop itself changes the profile", 1, false, 0, 1},
        {"owed, nothing changed", 1, false, 1, 0},
        {"already saved on this journey", 0, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Launches.clear();
        g_SubTraderAutoSave = c.owed;
        g_PlayerProfile->m_AtSubTrader = c.atSubTrader;
        // Set after the fields above, so each pass starts with exactly the changed state its row
        // asks for, whatever the pass before left behind.
        if (c.changed) {
            g_PlayerProfile->SetChanged();
        } else {
            g_PlayerProfile->ClearChanged();
        }
        GSStoreState* s = Open("GSSubTraderCameraState", false);
        ASSERT_EQ(g_Launches.size(), c.saves);
        for (const auto& [caller, mode] : g_Launches) {
            EXPECT_EQ(caller, s);
            EXPECT_EQ(mode, GAMESAVEMODE_AUTOSAVE);
        }
        // The flag is cleared even in the row where nothing was saved, so a later change on the
        // same journey does not bring the save back.
        EXPECT_EQ(g_SubTraderAutoSave, 0) << "the journey's auto-save is spent at the first visit";
        Tap(29);
        ASSERT_TRUE(WaitFor([&] { return !parent->HasActiveChild(); }));
        // Removes this pass's parent recorder, as the next Open adds a new one under the root.
        root.KillChildState();
        Steps(2);
    }
    // The hook is global; left in place it would go on recording launches for later tests.
    SetLoadSaveLauncherHook(nullptr);
}

TEST_F(Store, YesToQuitAtASubTraderEndsTheGameAsThePauseMenusQuitDoes) {
    trader()->m_IsSubTrader = 1;
    InstallTownStore();
    GameLaunchInfo noPlay;
    noPlay.m_LeaveToFrontEnd = 1;
    {
        // The running game, out of the tree: it only queues what it is asked for.
        GSGameState game(noPlay);
        // Any value other than -1 will do: it shows that the quit wrote the -1 checked below.
        g_PlayerProfile->m_MissionMenuReturn = 3;
        Open("GSSubTraderCameraState", false);
        root.Broadcast("GSStoreState", "EXIT:QUITGAME:Y", 0);
        Steps(2);
        const GSLocalMessage* quit = nullptr;
        // Searches all the slots, since the test does not rely on where the message was queued; an
        // empty slot gives null.
        for (int32_t p = 0; p < GSLocalStateManager::SLOTS; ++p) {
            const GSLocalMessage* m = game.GetLocalStates().GetQueued(p);
            if (m != nullptr && m->type == 12) quit = m;
        }
        ASSERT_NE(quit, nullptr) << "the game is asked to finish";
        EXPECT_EQ(quit->mode, 17);
        EXPECT_EQ(quit->PayloadWord(0), 1) << "forwarded as type 1: the game ends";
        EXPECT_EQ(g_PlayerProfile->m_MissionMenuReturn, -1) << "the front end opens its main menu";
        EXPECT_TRUE(WaitFor([&] { return !parent->HasActiveChild(); })) << "the store itself leaves";
    }
    // The shop maker is static too, so it is cleared for the tests that follow.
    GSTradingPost::SetShopMaker(nullptr);
}

TEST_F(Store, ATabNumberThatNamesNoTabIsRefusedAndTheMenuOrOpenTabStaysInCharge) {
    trader()->m_IsSubTrader = 1;
    GSStoreState* s = Open("GSSubTraderCameraState", false);
    // -1 means that the menu is in charge with no tab open, and 0 that the buy tab is; a refused
    // number has to leave either one as it was.
    for (int32_t open : {-1, 0}) {
        root.Broadcast("GSStoreState", "CHANGESUBSTATE", open);
        Steps(10);
        ASSERT_EQ(s->GetCurrentTab(), open);
        // 3 lies just past the last tab, -2 just below the "no tab" value, and 99 far outside.
        for (int32_t bad : {3, -2, 99}) {
            SCOPED_TRACE(std::to_string(open) + " open, asked for " + std::to_string(bad));
            // A new capture for each number, so a line logged for an earlier one cannot satisfy
            // the check.
            LogCapture log;
            root.Broadcast("GSStoreState", "CHANGESUBSTATE", bad);
            Steps(10);
            EXPECT_EQ(s->GetCurrentTab(), open);
            EXPECT_TRUE(log.contains("no tab " + std::to_string(bad))) << log.text();
            if (open >= 0) {
                // The current tab number alone would not show that the tab had begun to shrink
                // away, so its flags are checked as well.
                EXPECT_EQ(Tab(open)->GetFlags() & (States::BaseState::Minimised | States::BaseState::Minimising), 0u)
                    << "the open tab stays open";
            }
        }
    }
    // Back still works: it closes the tab, then leaves the store.
    Tap(29);
    Steps(10);
    EXPECT_EQ(s->GetCurrentTab(), -1);
    Tap(29);
    Steps(10);
    EXPECT_EQ(parent->Count("PL_VALUE"), 1);
    EXPECT_TRUE(WaitFor([&] { return !parent->HasActiveChild(); }));
}

TEST_F(Store, WithoutAScene_TheTownStoreTakesInputAtOnceAndLeavesWithoutAFarewell) {
    // Present so that a count of 0 means the store sent no line, and not that nobody was there to
    // receive it.
    Recorder* cut = AddRecorder("CutSceneState");
    Open("GSTradingPost", true);
    EXPECT_FALSE(store->HasScene());
    EXPECT_TRUE(store->IsInputEnabled());
    Tap(29);
    EXPECT_TRUE(WaitFor([&] { return !parent->HasActiveChild(); }));
    EXPECT_EQ(cut->Count("CHANGELINE"), 0);
}

TEST_F(Store, TheStorekeeperGreetsThenIdlesAfter10_30_90And180Seconds) {
    StoreServices services;
    // Has to be set before Open, because the store gets its scene while it starts up.
    services.createScene = &MakeScene;
    GSStoreState::SetServices(services);
    Recorder* cut = AddRecorder("CutSceneState");
    Open("GSTradingPost", true);
    ASSERT_TRUE(store->HasScene());
    // With a scene the store waits in phase 0, input off, until ENABLE arrives; each later phase
    // up to the menu needs the zoom delay or a reply.
    EXPECT_EQ(store->GetPhase(), 0);
    EXPECT_FALSE(store->IsInputEnabled());
    EXPECT_EQ(store->GetInitialLine(0).blockCode, 1) << "first visit: line 1";

    root.Broadcast("GSStoreState", "ENABLE", 0);
    Steps(2);
    EXPECT_EQ(store->GetPhase(), 1);
    ASSERT_EQ(cut->Count("GETNUM_SUBLINES"), 1);
    EXPECT_EQ(cut->codes.back(), 10) << "the chain starts with the upgrade lines";
    root.Broadcast("GSStoreState", "NUM_UPGRADES", 2); // the cut-scene answers in the value
    Steps(2);
    EXPECT_EQ(cut->codes.back(), 9);
    // With the two pairs of steps above this makes 62 since ENABLE, just over the 60 that make up
    // one second.
    Steps(58);
    ASSERT_EQ(store->GetPhase(), 2) << "the zoom-in 1 s after ENABLE";
    EXPECT_EQ(cut->codes.back(), 5);
    root.Broadcast("GSStoreState", "CSDONEZOOMIN", 0);
    Steps(2);
    EXPECT_EQ(store->GetPhase(), 3);
    EXPECT_EQ(cut->codes.back(), 1) << "the greeting of a first visit";
    // The trader is marked as met while the greeting is still playing, before CSDONEINTRO ends it.
    EXPECT_EQ(trader()->m_Met, 1);
    root.Broadcast("GSStoreState", "CSDONEINTRO", 0);
    Steps(2);
    EXPECT_EQ(store->GetPhase(), 4);
    EXPECT_TRUE(store->IsInputEnabled());
    EXPECT_EQ(cut->codes.back(), 4) << "the menu wait";

    const float delays[] = {10.0f, 30.0f, 90.0f, 180.0f, 180.0f};
    for (float delay : delays) {
        // 10 s is 600 steps. The check comes 5 steps early and the next one 5 steps late; that
        // margin takes in the 2 steps already run since the wait began, so the idle line has to
        // start between about 597 and 607.
        const int frames = int(delay * 60.0f);
        Steps(frames - 5);
        EXPECT_EQ(store->GetPhase(), 4) << "no idle line before " << delay << " s";
        Steps(10);
        ASSERT_EQ(store->GetPhase(), 5) << "an idle line after " << delay << " s";
        // The line number sits in the low byte; the mask drops whatever the higher bits carry. The
        // farewell below is read in the same way.
        EXPECT_EQ(cut->codes.back() & 0xFF, 9);
        root.Broadcast("GSStoreState", "CSDONEIDLE", 0);
        Steps(2);
        EXPECT_EQ(store->GetPhase(), 4);
    }

    // Leaving plays the farewell; the store ends only after it.
    Tap(29);
    Steps(2);
    EXPECT_EQ(store->GetPhase(), 7);
    EXPECT_EQ(cut->codes.back() & 0xFF, 7) << "no trade: line 7";
    // Half a second without a reply: the store has to wait for CSDONEOUTRO and not leave on a
    // timer.
    Steps(30);
    EXPECT_TRUE(parent->HasActiveChild());
    root.Broadcast("GSStoreState", "CSDONEOUTRO", 0);
    EXPECT_TRUE(WaitFor([&] { return !parent->HasActiveChild(); }));
}

TEST_F(Store, ACareerTotalAbove75000MeetsTheGalleryConditionOnLeaving) {
    trader()->m_IsSubTrader = 1;
    // The limit itself does not count: 75000 leaves the condition unmet and 75001 meets it.
    const std::pair<int32_t, uint8_t> cases[] = {{75000, 0}, {75001, 1}};
    for (const auto& [total, met] : cases) {
        // Cleared on each pass, so a 1 can come from this visit alone.
        w().m_GalleryMap.m_Conditions[115].met = 0;
        career().GetStats().m_TotalProfit = total;
        Open("GSSubTraderCameraState", false);
        Tap(29);
        ASSERT_TRUE(WaitFor([&] { return !parent->HasActiveChild(); }));
        EXPECT_EQ(w().m_GalleryMap.m_Conditions[115].met, met) << total;
        root.KillChildState();
        Steps(2);
    }
}

TEST_F(Store, HostileTradingDataOpensEveryTabListPickerAndChart) {
    // Unit size 0, prices 0 and negative, a full stock of 36 entries, an empty trader.
    std::string text = R"(
        m_Containers [ 0 ] { #REF FLATBED m_NameId 97 m_Size 10 m_CompressedSize 10 m_NumSlots 36 m_Buyable }
        m_Containers [ 3 ] { #REF CAB m_NameId 98 m_Size 0 m_NumSlots 0 }
        m_Locations [ 0 ] { #REF TOWNA m_NameId 100 }
        m_Locations [ 1 ] { #REF TOWNB m_NameId 101 }
    )";
    std::string stock;
    for (int i = 0; i < 36; ++i) {
        // i % 3 - 1 runs through -1, 0 and 1, so negative unit sizes are covered besides zero.
        text += "m_Resources [ " + std::to_string(i) + " ] { #REF R" + std::to_string(i) + " m_NameId " +
                std::to_string(600 + i) + " m_UnitSize " + std::to_string(i % 3 - 1) + " m_ContainerType FLATBED }\n";
        // Quantities run from -3 to 32, so the first three entries hold less than nothing and the
        // fourth exactly nothing.
        stock += "m_Stock [ " + std::to_string(i) + " ] { m_Definition R" + std::to_string(i) +
                 " m_CurrQuantity " + std::to_string(i - 3) + " m_PlayerCanBuy m_PlayerCanSell }\n";
    }
    text += "m_Traders [ 0 ] { #REF TRA m_NameId 110 m_CurrLocation TOWNA m_IsSubTrader\n" + stock + "}\n";
    text += "m_Traders [ 1 ] { #REF EMPTY m_NameId 111 m_CurrLocation TOWNB }\n";
    world.Read(text);
    // Points both holds at the containers just read before any cargo goes in; the cab has neither
    // size nor slots.
    career().m_TrailerHold.SetContainer(&w().m_Containers[0], true);
    career().m_CabHold.SetContainer(&w().m_Containers[3], true);
    for (int i = 0; i < 36; ++i) {
        // Even entries cost 0 and odd ones a negative amount, while selling prices run from 0 down
        // to -35, so a division by price or a limit worked out from cash meets both.
        trader()->m_Stock[i].m_CurrBuyPrice = i % 2 == 0 ? 0 : -i;
        trader()->m_Stock[i].m_CurrSellPrice = -i;
        career().m_TrailerHold.AddCargo(&w().m_Resources[i], 1, 5);
    }
    GSStoreState* s = Open("GSSubTraderCameraState", false);
    for (int tab = 0; tab < 3; ++tab) {
        ASSERT_TRUE(parent->HasActiveChild());
        // Opened by message and not through the menu, so a locked menu entry cannot keep a tab out
        // of the round.
        root.Broadcast("GSStoreState", "CHANGESUBSTATE", tab);
        Steps(10);
        EXPECT_EQ(s->GetCurrentTab(), tab);
        // Each pass tries the chart key, the picker and a change of amount, then moves on with 25.
        // Nothing is checked in between, as what opens depends on the tab and the row; getting
        // through is the test.
        for (int row = 0; row < 4; ++row) {
            Tap(30); // the chart on the buy tab
            Steps(10);
            Tap(30);
            Steps(40);
            Tap(28); // the picker (or a dialog)
            Steps(40);
            Tap(24);
            Tap(28);
            Steps(40);
            Tap(25);
        }
        Tap(29); // closes what is open over the list, or the tab
        Steps(40);
        ASSERT_TRUE(parent->HasActiveChild());
        // The back press may have closed a picker or a dialog and not the tab, so this message
        // makes sure that the tab goes before the next one opens.
        root.Broadcast("GSStoreState", "CLOSEBUYSELLUPGRADE", 0);
        Steps(40);
        EXPECT_EQ(s->GetCurrentTab(), -1);
    }
    // Trades at zero or negative prices may happen on the way, but they must not leave the player
    // in debt.
    EXPECT_GE(career().GetCash(), 0);
}

TEST_F(Store, WithoutASceneATownStoresMenuOpensEachTabAtOnce) {
    // No scene answers the tab requests: select opens the tab itself, first time and later.
    Open("GSTradingPost", true);
    ASSERT_FALSE(store->HasScene());
    Choose(0);
    EXPECT_EQ(store->GetCurrentTab(), 0);
    Tap(29);
    Steps(10);
    ASSERT_EQ(store->GetCurrentTab(), -1);
    // Goes from buy straight to upgrade; sell is left out because both holds are empty, which
    // locks that entry.
    Choose(2);
    EXPECT_EQ(store->GetCurrentTab(), 2);
}

TEST_F(Store, WithASceneTheFirstBuyChoiceHidesTheMenuUntilItsOwnMessageOpensTheTab) {
    StoreServices services;
    services.createScene = &MakeScene;
    GSStoreState::SetServices(services);
    AddRecorder("CutSceneState");
    Open("GSTradingPost", true);
    ASSERT_TRUE(store->HasScene());
    root.Broadcast("GSStoreState", "ENABLE", 0);
    Steps(2);
    root.Broadcast("GSStoreState", "NUM_UPGRADES", 2);
    // Covers the one-second wait after ENABLE, so the store is ready for CSDONEZOOMIN when it is
    // sent.
    Steps(60);
    root.Broadcast("GSStoreState", "CSDONEZOOMIN", 0);
    Steps(2);
    root.Broadcast("GSStoreState", "CSDONEINTRO", 0);
    Steps(2);
    ASSERT_EQ(store->GetPhase(), 4);
    ASSERT_TRUE(store->IsMenuShown());
    Steps(30);

    // The press that sends "SUBSTATEBUY" is cleared from the queue with the other menu
    // messages of that update; the store's own message must still arrive after it.
    Choose(0);
    // The fake scene never answers, so the tab can have opened only through the store's own
    // message.
    EXPECT_EQ(store->GetCurrentTab(), 0);
    EXPECT_TRUE(store->IsMenuShown());
}

} // namespace store_state_test
