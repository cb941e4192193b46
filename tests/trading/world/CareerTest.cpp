// The career inside the player's profile: cash, statistics, the truck, trailer and
// character numbers, the holds, the main cargo, the upgrade tables and the purchases of
// upgrades, trailers (the swap) and paint designs with their messages to the store.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace career_test {

namespace {

// A state that keeps the texts of the messages it handles.
class RecordingState : public States::BaseState {
public:
    // The name is fixed at construction. StoreState() uses this to make a state that passes for
    // the store.
    explicit RecordingState(const char* name) { SetName(name); }
    int32_t Update() override { return -1; }
    // The text is copied into a string before the base class handles the message, so the later
    // comparison does not depend on the message still existing.
    void OnMessage(States::GSMessage* message) override {
        texts.push_back(message->text);
        BaseState::OnMessage(message);
    }
    std::vector<std::string> texts;
};

// The demo world with a started career: character 29's truck and tanker, 10 units of
// fuel bought for 200 in the trailer, 2 parcels in the cab, 10000 cash, at town A.
class Career : public ::testing::Test {
protected:
    // Each AddCargo must answer the full amount, or the numbers the tests build on would be off.
    // The statistics are reset and the changed mark cleared after the setup's own work, so a test
    // sees only what it causes itself.
    void SetUp() override {
        ASSERT_EQ(t.ReadDemo(), 0);
        CareerState& c = career();
        c.m_CareerUpgrades.Init();
        c.m_Character = 29;
        c.m_StartingStatus = &w().m_StartingStatus[0];
        c.m_CabHold.SetTruck(&w().m_Trucks[0]);
        c.m_CabHold.SetContainer(&w().m_Containers[CAB_CONTAINER_ID], true);
        c.m_TrailerHold.SetContainer(&w().m_Containers[0], true);
        ASSERT_EQ(c.m_TrailerHold.AddCargo(R(0), 10, 20), 10);
        ASSERT_EQ(c.m_CabHold.AddCargo(R(3), 2, 60), 2);
        c.m_Cash = 10000;
        c.GetStats().Reset();
        c.SetCurrentLocation(&w().m_Locations[0]);
        t.profile().ClearChanged();
    }
    // The root is unregistered before it shuts down, so no code can reach a root that is already
    // closing through the global pointer.
    void TearDown() override {
        SetRootState(nullptr);
        root.Shutdown();
    }

    GameWorld& w() { return t.world(); }
    CareerState& career() { return t.career(); }
    ResourceDef* R(int i) { return &w().m_Resources[i]; }
    // A running root with a running "GSStoreState" child, registered as the root.
    RecordingState* StoreState() {
        store = new RecordingState("GSStoreState");
        root.SpawnState(store, false, false);
        // The ticks let the spawned child start before the root is registered, so a later purchase
        // finds a store that is already running.
        for (int i = 0; i < 4; ++i) {
            root.Tick();
        }
        SetRootState(&root);
        return store;
    }
    // Messages are handed to the states while the root ticks, so a test calls this before it reads
    // the recorded texts.
    void DeliverMessages() {
        for (int i = 0; i < 2; ++i) {
            root.Tick();
        }
    }

    // Declared first and so destroyed last: the world and the career outlive the states.
    TradeWorld t;
    RecordingState root{"Root"};
    RecordingState* store = nullptr;
};

} // namespace

// A plain TEST without the fixture, because it has to begin with no profile at all. It creates its
// own and destroys it, and both the global pointer and GetCareerState() must then answer null
// again.
TEST(Profile, CreatedOnceWithItsCareerAndDestroyed) {
    EXPECT_EQ(PlayerProfile::GetCareerState(), nullptr);
    PlayerProfile* p = PlayerProfile::Create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_PlayerProfile, p);
    EXPECT_EQ(PlayerProfile::GetCareerState(), &p->GetCareer());
    EXPECT_EQ(p->GetCareer().m_Profile, p);
    // A new profile counts as changed from the start, while a new career has no character yet,
    // shown by -1.
    EXPECT_TRUE(p->IsChanged());
    EXPECT_STREQ(p->m_PlayerName, "B-Gravo");
    EXPECT_EQ(p->m_CareerLaunchValue, 5);
    EXPECT_EQ(p->m_MissionLaunchValue, 4);
    EXPECT_EQ(p->GetCareer().m_Character, -1);
    EXPECT_STREQ(p->m_LaunchInfo.m_MapArchive, "GVX");
    EXPECT_EQ(p->m_LaunchInfo.m_Mission.outsideCareer, 1);
    PlayerProfile::Destroy();
    EXPECT_EQ(g_PlayerProfile, nullptr);
    EXPECT_EQ(PlayerProfile::GetCareerState(), nullptr);
}

// AddCash answers the amount really applied, not the amount asked for. A caller that shows or
// records the change has to use that answer, since the sum is clamped to the int range.
TEST_F(Career, CashStaysWithin32BitsAndMarksTheProfileChanged) {
    CareerState& c = career();
    EXPECT_EQ(c.AddCash(-250), -250);
    EXPECT_EQ(c.GetCash(), 9750);
    EXPECT_TRUE(t.profile().IsChanged());
    // Cleared so that the next check reflects only the zero amount, not the 250 just paid.
    t.profile().ClearChanged();
    EXPECT_EQ(c.AddCash(0), 0);
    EXPECT_FALSE(t.profile().IsChanged()) << "no change, no save due";
    // Only 5 fit below INT_MAX, so 5 of the 100 are added.
    c.m_Cash = INT_MAX - 5;
    EXPECT_EQ(c.AddCash(100), 5);
    EXPECT_EQ(c.GetCash(), INT_MAX);
    c.m_Cash = INT_MIN + 1;
    // The amount is 64 bits wide, and the cast comes before the multiplication because INT_MAX * 4
    // would overflow an int. From INT_MIN + 1 only -1 can still be applied.
    EXPECT_EQ(c.AddCash(-static_cast<int64_t>(INT_MAX) * 4), -1);
    EXPECT_EQ(c.GetCash(), INT_MIN);
}

// A sale adds a visit when the count of tracked sales is 0 at that moment. The four phases below
// move that count through 0, 1 to 12, a frozen 12, and 0 again.
TEST_F(Career, StoreVisitsCountOncePerTrackedVisitAndEachUntrackedSale) {
    CareerStats& s = career().GetStats();
    Location* town = &w().m_Locations[0];
    // Twelve sales while the tracked sales count is 0 (no visit tracked yet): 12 visits.
    for (int i = 0; i < 12; ++i) {
        s.RecordSale(town, R(0), 5, 1);
    }
    EXPECT_EQ(s.GetVisitCount(), 12);
    // The condition is met as a side effect of recording sales: the twelfth sale has taken the
    // count past 10.
    EXPECT_EQ(w().m_GalleryMap.m_Conditions[21].met, 1) << "more than 10 visits";
    // Twelve sales during one tracked visit: 1 visit.
    s.StartTracking();
    for (int i = 0; i < 12; ++i) {
        s.RecordSale(town, R(0), 5, 1);
    }
    EXPECT_EQ(s.GetVisitCount(), 13);
    EXPECT_EQ(s.GetTrackedSales(), 12);
    // 12 sales with a profit of 5 each.
    EXPECT_EQ(s.GetTrackedProfit(), 60);
    // After the visit ends sales add no visit until the next one starts tracking.
    s.StopTracking();
    // The tracked count stays at 12 after the stop. As it is not 0, this sale adds no visit, but
    // it still goes into the total profit.
    s.RecordSale(town, R(0), 5, 1);
    EXPECT_EQ(s.GetVisitCount(), 13);
    EXPECT_EQ(s.GetTrackedSales(), 12);
    // Starting again puts the tracked count back to 0, so the next sale is the first of a new
    // visit and makes it 14.
    s.StartTracking();
    s.RecordSale(town, R(0), 5, 1);
    EXPECT_EQ(s.GetVisitCount(), 14);
    // 12 + 12 + 1 + 1 sales: the total covers tracked and untracked ones alike.
    EXPECT_EQ(s.GetTotalProfit(), 26 * 5);
    EXPECT_EQ(s.GetResourceProfit(0).count, 26);
    EXPECT_EQ(s.GetResourceProfit(0).resource, R(0));
    EXPECT_EQ(s.GetResourceProfit(36).count, 0);
}

// The amount of a sale is its profit and may be negative. Before the first record the getters
// answer null, so callers must check the pointer.
TEST_F(Career, TradeRecordsKeepTheBestWorstAndLargest) {
    CareerState& c = career();
    CareerStats& s = c.GetStats();
    EXPECT_EQ(s.GetBestSale(), nullptr);
    EXPECT_EQ(s.GetLargestPurchase(), nullptr);
    Location* a = &w().m_Locations[0];
    Location* b = &w().m_Locations[1];
    c.RecordSale(a, R(0), 40, 2);
    c.RecordSale(b, R(1), -15, 3);
    c.RecordSale(b, R(2), 90, 1);
    c.RecordSale(nullptr, R(2), 900, 1); // nothing without a town
    c.RecordSale(a, nullptr, 900, 1);    // or a resource
    EXPECT_EQ(s.GetBestSale()->amount, 90);
    EXPECT_EQ(s.GetBestSale()->resource, R(2));
    EXPECT_EQ(s.GetWorstSale()->amount, -15);
    EXPECT_EQ(s.GetWorstSale()->location, b);
    EXPECT_EQ(s.GetWorstSale()->units, 3);
    // 40 - 15 + 90. The two calls with a null argument would have added 900 each.
    EXPECT_EQ(s.GetTotalProfit(), 115);
    s.StartTracking();
    c.RecordPurchase(a, R(0), 300, 10);
    // Smaller than the 300 before it, so it counts as a tracked purchase but does not replace the
    // largest one.
    c.RecordPurchase(a, R(1), 200, 10);
    c.RecordPurchase(nullptr, R(1), 5000, 10);
    EXPECT_EQ(s.GetLargestPurchase()->amount, 300);
    // The purchase without a town is left out of this count too, not just out of the record.
    EXPECT_EQ(s.GetTrackedPurchases(), 2);
}

// Truck numbers and trailer types are the world index plus 1, and 0 means none. Character numbers
// start at 29, so character 31 has index 2.
TEST_F(Career, TruckTrailerAndCharacterNumbers) {
    CareerState& c = career();
    EXPECT_EQ(c.GetTruckNumber(), 1);
    EXPECT_EQ(c.GetTrailerType(), 1);
    EXPECT_EQ(c.GetCharacterIndex(), 0) << "character 29 has index 0";
    EXPECT_STREQ(c.GetCharacterCutSceneId(), "C1");
    const struct {
        int truck, container, character;
        int truckNumber, trailerType, characterIndex;
    } cases[] = {{1, 1, 30, 2, 2, 1}, {2, 2, 31, 3, 3, 2}, {3, 3, 32, 4, 0, 3}};
    // The last case puts the cab's container into the trailer hold. It is container 3, yet it
    // gives type 0 and not 4.
    for (const auto& k : cases) {
        c.m_CabHold.SetTruck(&w().m_Trucks[k.truck]);
        c.m_TrailerHold.SetContainer(&w().m_Containers[k.container], true);
        c.m_Character = k.character;
        EXPECT_EQ(c.GetTruckNumber(), k.truckNumber);
        EXPECT_EQ(c.GetTrailerType(), k.trailerType) << "the cab is no trailer type";
        EXPECT_EQ(c.GetCharacterIndex(), k.characterIndex);
    }
    // Without a truck the number is 0, and without a starting status there is no cut-scene id, so
    // the answer is a null string pointer.
    c.m_CabHold.SetTruck(nullptr);
    c.m_StartingStatus = nullptr;
    EXPECT_EQ(c.GetTruckNumber(), 0);
    EXPECT_EQ(c.GetCharacterCutSceneId(), nullptr);
}

// A hold is found by the container type a resource needs, not by what is loaded: parcels go to the
// cab, fuel to the tanker, and a fridge resource finds no hold.
TEST_F(Career, TheHoldsAnswerForTheirResources) {
    CareerState& c = career();
    EXPECT_EQ(c.FindHoldFor(R(3)), &c.m_CabHold);
    EXPECT_EQ(c.FindHoldFor(R(0)), &c.m_TrailerHold);
    EXPECT_EQ(c.FindHoldFor(R(1)), nullptr) << "no fridge";
    EXPECT_FALSE(c.CanCarry(R(2)));
    EXPECT_TRUE(c.HasCargo());
    EXPECT_TRUE(c.IsPlayerContainer(&w().m_Containers[0]));
    EXPECT_FALSE(c.IsPlayerContainer(&w().m_Containers[1]));
    EXPECT_EQ(c.GetCargoSpace(R(0)), 10);
    EXPECT_EQ(c.GetCargoSpace(R(3)), 2) << "from the cab when the trailer has none";
    const Trader* trb = &w().m_Traders[1];
    // The value uses the trader's sell price and not the 20 a unit paid. The second argument of
    // GetCargoValue decides whether the cab's 2 parcels are added.
    const int32_t trailer = 10 * trb->GetSellPrice(R(0));
    EXPECT_EQ(c.GetCargoValue(trb, false), trailer);
    EXPECT_EQ(c.GetCargoValue(trb, true), trailer + 2 * trb->GetSellPrice(R(3)));
}

// The id is the resource's index shifted by an amount that depends on the trailer type: -17 for
// type 1, -23 for type 2, +1 for type 3. So index 1 in a fridge gives -22 and index 2 in the third
// trailer gives 3.
TEST_F(Career, TheMainCargoIdByTrailerType) {
    CareerState& c = career();
    EXPECT_EQ(c.GetMainCargoId(), 0 - 17) << "fuel, index 0, in a tanker";
    c.m_TrailerHold.SetContainer(&w().m_Containers[1], true);
    EXPECT_EQ(c.GetMainCargoId(), 0) << "a fridge with nothing of its own; the cab's parcels do not count";
    c.m_TrailerHold.AddCargo(R(1), 2, 1);
    EXPECT_EQ(c.GetMainCargoId(), 1 - 23);
    c.m_TrailerHold.SetContainer(&w().m_Containers[2], true);
    c.m_TrailerHold.AddCargo(R(2), 2, 1);
    EXPECT_EQ(c.GetMainCargoId(), 2 + 1);
    c.m_TrailerHold.Clear();
    c.m_CabHold.Clear();
    EXPECT_EQ(c.GetMainCargoId(), 0) << "nothing carried";
}

// The table follows the order of the world's standard upgrades, so an index answered by IndexOf or
// ClearOwned is also the upgrade's place in the world.
TEST_F(Career, UpgradeTablesRememberOnlyTheStandardUpgrades) {
    CareerState& c = career();
    UpgradeTable& table = c.m_CareerUpgrades;
    StdUpgrade* turbo = w().FindStdUpgrade(STD_UPGRADE_TURBO);
    ASSERT_EQ(table.IndexOf(turbo), 0);
    EXPECT_EQ(table.m_Entries[3].upgrade, nullptr) << "an empty world entry";
    EXPECT_FALSE(c.HasTurboUpgrade());
    table.SetOwned(turbo);
    EXPECT_TRUE(c.HasTurboUpgrade());
    EXPECT_TRUE(c.HasUpgrade(STD_UPGRADE_TURBO));
    EXPECT_FALSE(c.HasUpgrade(999));
    // Trailers and designs have no entry.
    table.SetOwned(&w().m_Containers[1]);
    EXPECT_FALSE(table.IsOwned(&w().m_Containers[1]));
    EXPECT_EQ(table.ClearOwned(&w().m_Containers[1]), WORLD_STD_UPGRADES);
    // A mission game has a fresh table of its own.
    c.UseMissionUpgrades();
    EXPECT_FALSE(c.HasTurboUpgrade());
    c.ResetUpgradeTable();
    EXPECT_TRUE(c.HasTurboUpgrade());
    EXPECT_EQ(table.ClearOwned(turbo), 0);
    EXPECT_FALSE(c.HasTurboUpgrade());
}

TEST_F(Career, BuyingAStandardUpgrade) {
    CareerState& c = career();
    StdUpgrade* bars = &w().m_StdUpgrades[2];
    // Purchases are counted only while a visit is tracked, so tracking has to start before the
    // upgrade is bought.
    c.GetStats().StartTracking();
    EXPECT_TRUE(bars->Buy(&t.profile(), &w().m_Traders[0], nullptr));
    EXPECT_EQ(c.GetCash(), 10000 - 1500);
    EXPECT_TRUE(c.HasUpgrade(283));
    EXPECT_TRUE(t.profile().IsChanged());
    EXPECT_EQ(c.GetStats().GetTrackedPurchases(), 1);
    EXPECT_EQ(bars->GetLabelId(), 281);
    bars->Remove(nullptr);
    EXPECT_FALSE(c.HasUpgrade(283));
    // Without a profile there is no one to pay, so the purchase is refused.
    EXPECT_FALSE(bars->Buy(nullptr, nullptr, nullptr));
}

// The same fridge is tried three times: at a trader who refuses the fuel, with no trader at all,
// and at one who takes it. Cash, cargo and container are checked after the refusal, because a
// half-done swap would lose one of them.
TEST_F(Career, TheTrailerSwapSellsTheWholeCargoFirstOrNothingHappens) {
    RecordingState* storeState = StoreState();
    CareerState& c = career();
    Trader& trb = w().m_Traders[1];
    ContainerDef* fridge = &w().m_Containers[1];

    // A trader that does not take the fuel: no swap, nothing paid, nothing lost.
    trb.FindEntry(R(0))->m_PlayerCanSell = 0;
    EXPECT_FALSE(fridge->Buy(&t.profile(), &trb, nullptr));
    EXPECT_EQ(c.GetCash(), 10000);
    EXPECT_EQ(c.m_TrailerHold.GetUnits(R(0)), 10);
    EXPECT_EQ(c.m_TrailerHold.m_Container, &w().m_Containers[0]);
    // Refused because there is cargo aboard and nobody to sell it to. The empty trailer at the end
    // of the test needs no trader.
    EXPECT_FALSE(fridge->Buy(&t.profile(), nullptr, nullptr));

    trb.FindEntry(R(0))->m_PlayerCanSell = 1;
    const int32_t income = 10 * trb.GetSellPrice(R(0));
    EXPECT_TRUE(fridge->Buy(&t.profile(), &trb, nullptr));
    // The cargo is paid for at the trader's price, then the fridge's 4500 are taken off.
    EXPECT_EQ(c.GetCash(), 10000 + income - 4500);
    EXPECT_EQ(c.m_TrailerHold.m_Container, fridge);
    EXPECT_EQ(c.m_TrailerHold.CountOccupied(), 0);
    // The profit is the income less the 200 paid for the 10 units. The price of the trailer is no
    // part of it.
    EXPECT_EQ(c.GetStats().GetTotalProfit(), income - 200);
    // The launch info holds its own copy of the trailer type, which has to follow the swap.
    EXPECT_EQ(t.profile().m_LaunchInfo.m_TrailerType, 2);
    EXPECT_EQ(c.GetTrailerType(), 2);
    EXPECT_EQ(fridge->GetLabelId(), 185);
    DeliverMessages();
    // Exactly one text after three attempts: the two refused ones sent nothing.
    EXPECT_EQ(storeState->texts, std::vector<std::string>{"TRAILERSWAP"});

    // An empty trailer swaps without a trader's help.
    EXPECT_TRUE(w().m_Containers[2].Buy(&t.profile(), nullptr, nullptr));
    EXPECT_EQ(c.GetTrailerType(), 3);
}

// The designs are told apart by their name ids: 700 is the one in place at the start and 702 the
// one bought for 800.
TEST_F(Career, APaintDesignSetsTheCabsDesignAndTellsTheStore) {
    RecordingState* storeState = StoreState();
    CareerState& c = career();
    TruckDesign* second = &w().m_Trucks[0].m_Designs[1];
    EXPECT_EQ(c.m_CabHold.GetDesignNameId(), 700);
    EXPECT_TRUE(second->Buy(&t.profile(), nullptr, nullptr));
    EXPECT_EQ(c.m_CabHold.GetDesignNameId(), 702);
    EXPECT_EQ(c.GetCash(), 10000 - 800);
    EXPECT_EQ(second->GetLabelId(), 261);
    DeliverMessages();
    EXPECT_EQ(storeState->texts, std::vector<std::string>{"TRUCKSWAP"});
    // Without a root the purchase still happens; the message has nowhere to go.
    SetRootState(nullptr);
    EXPECT_TRUE(w().m_Trucks[0].m_Designs[0].Buy(&t.profile(), nullptr, nullptr));
    EXPECT_EQ(c.m_CabHold.GetDesignNameId(), 700);
}

} // namespace career_test
