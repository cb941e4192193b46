// The journey planner spawned straight into the front-end screens' tree over the demo
// trading world and archives of the tests' own: the first proposal, the way on without
// its speech bank, a new town while a route loads, confirming and backing out, the town
// list's order with locked sub-traders, a locked town never proposed, the bonus tiers
// without cargo, the menus' tips and the news of a mission reopened elsewhere, the
// backdrop's colours, and the route names it asks for.

#include "FrontEndScreens.h"
#include "Headless.h"
#include "TradeTestSupport.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/map/GSSatNav.h"
#include "frontend/TipStates.h"
#include "gameplay/map/GSSatNavMenus.h"
#include "sound/SpeechBank.h"
#include "states/GSMessage.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace sat_nav_test {

namespace {

// Stands where the planner stands for its menus: keeps the texts and values it is sent.
class PlannerStandIn : public States::BaseState {
public:
    PlannerStandIn() { SetName("GSSatNav"); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        if (message != nullptr) received.push_back(*message);
        BaseState::OnMessage(message);
    }
    int Count(const char* text) const {
        int n = 0;
        for (const States::GSMessage& m : received) n += std::strcmp(m.text, text) == 0 ? 1 : 0;
        return n;
    }
    std::vector<States::GSMessage> received;
};

struct SatNavTest : frontendtest::ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        trade.emplace();
        ASSERT_EQ(trade->ReadDemo(), 0);
        trade->career().StartCareer(&trade->world().m_StartingStatus[0], true);
        g_BlockPause = 0;
        g_BlockForceFeedback = 0;
        // The character's map, the bonus menu and every route between the demo towns.
        Write("SATNAV_C1", {"MAP"});
        Write("BONUSMENU_ENG", {"TITLE"});
        for (const char* a : {"AA", "BB", "CC", "DD"}) {
            for (const char* b : {"AA", "BB", "CC", "DD"}) {
                if (std::strcmp(a, b) != 0) Write(std::string("RT_") + a + "_" + b, {"ROUTE"});
            }
        }
    }
    void TearDown() override {
        frontEnd->KillChildState();
        root.KillChildState();
        SpeechBank::DeleteAll();
        trade.reset();
        ScreenTest::TearDown();
        g_BlockPause = 0;
        g_BlockForceFeedback = 0;
    }
    Location* Town(int32_t i) { return trade->world().GetLocation(i); }
    // One step of the game: the speech banks load beside the states and archives.
    void GameStep() {
        SpeechBank::UpdateAll(1.0f / 60.0f);
        Step();
    }
    // One step in which nothing that streams can finish.
    void HeldStep() {
        FocusManager::BeginFrame(800, 600);
        root.Tick();
        FocusManager::EndFrame();
        pad.NextStep();
    }
    GSSatNav* Spawn(int32_t startTown) {
        trade->career().SetCurrentLocation(Town(startTown));
        auto* satNav = new GSSatNav;
        frontEnd->SpawnState(satNav, false, false);
        GameStep();
        return satNav;
    }
    bool UntilStage(GSSatNav* s, uint8_t stage) {
        for (int i = 0; i < 600; ++i) {
            if (s->GetCurrentStage() == stage) return true;
            GameStep();
        }
        return s->GetCurrentStage() == stage;
    }
    void Tell(const char* text, int32_t value = 0) { root.Broadcast("GSSatNav", text, value); }
    // A tip record of the world for the text id (the demo world has none of the sat-nav's).
    Tip& AddTip(int32_t slot, int32_t textId) {
        Tip& tip = trade->world().m_TipControl.tips[slot];
        tip.TextId = textId;
        return tip;
    }
    // Steps until a tip dialog stands over the state (at most `limit` steps).
    static TipDialogState* OpenTip(States::BaseState* over) {
        return over != nullptr ? dynamic_cast<TipDialogState*>(over->GetChild()) : nullptr;
    }
    TipDialogState* UntilTip(States::BaseState* over, int limit = 120) {
        for (int i = 0; i < limit && OpenTip(over) == nullptr; ++i) GameStep();
        return OpenTip(over);
    }
    const char* RouteEntry(GSSatNav* s) {
        ArcImageList::Entry* e = s->GetImages().FindAnyById(GSSatNav::ROUTE_ARCHIVE);
        return e ? e->name : "";
    }
    std::optional<TradeWorld> trade;
};

TEST_F(SatNavTest, TheFirstProposalIsTownOneUnlessThePlayerStandsThere) {
    const struct {
        int32_t start, chosen;
        const char* route;
    } cases[] = {{0, 1, "RT_AA_BB"}, {1, 2, "RT_BB_CC"}, {2, 1, "RT_CC_BB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        GSSatNav* s = Spawn(c.start);
        EXPECT_EQ(s->GetStart(), Town(c.start));
        EXPECT_EQ(s->GetChosen(), Town(c.chosen));
        EXPECT_STREQ(RouteEntry(s), c.route);
        frontEnd->KillChildState();
        GameStep();
    }
}

TEST_F(SatNavTest, WithoutItsSpeechBankThePlannerStillOpensAndLogsIt) {
    LogCapture log;
    GSSatNav* s = Spawn(0);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    EXPECT_TRUE(log.contains("SatnavSpeech failed to load")) << log.text();
    EXPECT_NE(dynamic_cast<GSSatNavMenuState*>(s->GetChild()), nullptr);
    EXPECT_EQ(g_BlockPause, 1);
    EXPECT_EQ(g_BlockForceFeedback, 1);
}

TEST_F(SatNavTest, ANewTownWhileTheRouteLoadsWaitsThenLoadsTheLatestTown) {
    GSSatNav* s = Spawn(0);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    // The menu's first proposal has been shown by now; pick town C.
    Tell("LOC:SELECT", 2);
    ASSERT_TRUE(UntilStage(s, GSSatNav::LOAD));
    // Town D while C's route has not come in.
    HeldStep();
    Tell("LOC:SELECT", 3);
    HeldStep();
    HeldStep();
    EXPECT_EQ(s->GetCurrentStage(), GSSatNav::LOAD_WAIT);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    // Show may hide and load once more for the town that came last.
    for (int i = 0; i < 120 && (s->GetCurrentStage() != GSSatNav::SHOW || s->GetShownRoute() != Town(3) ||
                                !s->GetImages().IsReady(GSSatNav::ROUTE_ARCHIVE));
         ++i) {
        GameStep();
    }
    EXPECT_EQ(s->GetChosen(), Town(3));
    EXPECT_EQ(s->GetShownRoute(), Town(3));
    EXPECT_STREQ(RouteEntry(s), "RT_AA_DD");
}

TEST_F(SatNavTest, ConfirmingSetsTheDeliveryAndRestartReturnsToShowAtFullStrength) {
    Tip& bonusTip = AddTip(5, 479);
    GSSatNav* s = Spawn(0);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    auto* menu = dynamic_cast<GSSatNavMenuState*>(s->GetChild());
    ASSERT_NE(menu, nullptr);
    Tell("LOC:SELECT", 1);
    for (int i = 0; i < 60; ++i) GameStep();
    ASSERT_EQ(s->GetCurrentStage(), GSSatNav::SHOW);
    Tell("DEST:SELECT");
    ASSERT_TRUE(UntilStage(s, GSSatNav::APPLY));
    EXPECT_TRUE(s->IsApplied());
    EXPECT_EQ(s->PictureAlpha(), 0x20u);
    EXPECT_EQ(trade->career().GetDelivery().m_Location, Town(0));
    EXPECT_EQ(trade->career().GetDelivery().m_Destination, Town(1));
    GameStep();
    auto* bonus = dynamic_cast<GSSatNavBonusMenuState*>(menu->GetChild());
    ASSERT_NE(bonus, nullptr);
    // The bonus menu's tip stands over it.
    EXPECT_NE(UntilTip(bonus), nullptr);
    EXPECT_EQ(bonusTip.m_Shown, 1);
    bonus->Back();
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    EXPECT_FALSE(s->IsApplied());
    EXPECT_EQ(s->PictureAlpha(), 0xFFu);
    EXPECT_EQ(s->GetChild(), menu);
    // The pictures come back up toward full strength.
    const float before = s->GetFade();
    GameStep();
    EXPECT_GT(s->GetFade(), before);
}

TEST_F(SatNavTest, TheBackdropIsTheGoldAndBlackGradientFadingWithTheRoute) {
    GSSatNav* s = Spawn(0);
    EXPECT_EQ(s->GetBackdrop().GetTopColour(), 0xFFB18C47u);
    EXPECT_EQ(s->GetBackdrop().GetBottomColour(), 0xFF000000u);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    // Hidden for a new town's route, then coming up with it.
    Tell("LOC:SELECT", 2);
    ASSERT_TRUE(UntilStage(s, GSSatNav::HIDE));
    s->Draw();
    EXPECT_EQ(s->GetBackdrop().GetTopColour(), 0x00B18C47u) << "no route, no backdrop";
    EXPECT_EQ(s->GetBackdrop().GetBottomColour(), 0x00000000u);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    for (int i = 0; i < 5; ++i) GameStep();
    const float fade = s->GetFade();
    ASSERT_GT(fade, 0.0f);
    ASSERT_LT(fade, 1.0f);
    s->Draw();
    const uint32_t a = uint32_t(fade * 255.0f);
    EXPECT_EQ(s->GetBackdrop().GetTopColour(), a << 24 | 0xB18C47u);
    EXPECT_EQ(s->GetBackdrop().GetBottomColour(), a << 24);
}

TEST_F(SatNavTest, TheTownMenusTipComesFirstThenAMissionReopenedElsewhereIsToldOnce) {
    Tip& menuTip = AddTip(5, 478);
    Tip& newsTip = AddTip(6, 652);
    // Town B's mission has reopened, and so has one in town A, where the journey starts.
    MissionDef& elsewhere = trade->world().m_Missions[3];
    ASSERT_EQ(elsewhere.m_location, Town(1));
    elsewhere.m_status.bits |= MISSION_REOPENED;
    MissionDef& here = trade->world().m_Missions[5];
    here.m_location = Town(0);
    here.m_status.bits |= MISSION_REOPENED;

    // The first journey: the menu's own tip, over the menu; the news waits.
    GSSatNav* s = Spawn(0);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    auto* menu = dynamic_cast<GSSatNavMenuState*>(s->GetChild());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(UntilTip(menu), nullptr);
    EXPECT_EQ(menuTip.m_Shown, 1);
    EXPECT_EQ(newsTip.m_Shown, 0);
    EXPECT_NE(elsewhere.m_status.bits & MISSION_REOPENED, 0);
    frontEnd->KillChildState();
    GameStep();

    // The next: the news of the mission in town B, whose mark then goes.
    s = Spawn(0);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    menu = dynamic_cast<GSSatNavMenuState*>(s->GetChild());
    EXPECT_NE(UntilTip(menu), nullptr);
    EXPECT_EQ(newsTip.m_Shown, 1);
    EXPECT_EQ(elsewhere.m_status.bits & MISSION_REOPENED, 0);
    EXPECT_NE(here.m_status.bits & MISSION_REOPENED, 0) << "the start town's mission is not news";
    frontEnd->KillChildState();
    GameStep();

    // Told once: with B's mark gone there is no news, even with the tip free to show again.
    newsTip.m_Shown = 0;
    s = Spawn(0);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    menu = dynamic_cast<GSSatNavMenuState*>(s->GetChild());
    EXPECT_EQ(UntilTip(menu, 30), nullptr);
    EXPECT_EQ(newsTip.m_Shown, 0);
    EXPECT_NE(here.m_status.bits & MISSION_REOPENED, 0);
}

TEST_F(SatNavTest, LeavingForTheJourneyClearsTheTownStartSoTheNextGameDrives) {
    // Set by the story's end or an accepted bar mission: the next game opens at the post.
    trade->profile().m_StatusBytes[0] = 1;
    GSSatNav* s = Spawn(0);
    ASSERT_TRUE(UntilStage(s, GSSatNav::SHOW));
    EXPECT_EQ(trade->profile().m_StatusBytes[0], 1) << "still set while the planner shows";
    s->LeaveState();
    for (int i = 0; i < 600 && frontEnd->GetChild() != nullptr; ++i) GameStep();
    ASSERT_EQ(frontEnd->GetChild(), nullptr);
    EXPECT_EQ(trade->profile().m_StatusBytes[0], 0);
}

TEST_F(SatNavTest, TownsWithALockedSubTraderComeLastAndCannotBeChosen) {
    // Town 4 is the demo's roadside sub-trader, locked until its juror is paid.
    auto setLocked = [&](int32_t town, bool locked) {
        for (Trader& t : trade->world().m_Traders) {
            if (t.m_CurrLocation == Town(town)) {
                t.m_IsSubTrader = 1;
                t.enabled = locked ? 0 : 1;
            }
        }
    };
    struct Case {
        const char* name;
        std::vector<int32_t> locked;
        std::vector<int32_t> unlocked;
        std::vector<int32_t> order;
        bool lastLocked;
        bool jurorTip; // the last town's juror is named (B's trader has no juror)
    };
    const Case cases[] = {{"only the sub-trader locked", {}, {}, {1, 2, 3, 4}, true, true},
                          {"the sub-trader unlocked", {}, {4}, {1, 2, 3, 4}, false, false},
                          {"B locked", {1}, {}, {2, 3, 1, 4}, true, true},
                          {"B locked, the sub-trader open", {1}, {4}, {2, 3, 4, 1}, true, false},
                          {"every other town locked", {1, 2, 3}, {}, {1, 2, 3, 4}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(trade->ReadDemo(), 0);
        trade->career().StartCareer(&trade->world().m_StartingStatus[0], true);
        Tip& jurorTip = AddTip(5, 660);
        ASSERT_TRUE(Town(4) != nullptr && Town(4)->HasLockedSubTrader());
        for (int32_t town : c.locked) setLocked(town, true);
        for (int32_t town : c.unlocked) setLocked(town, false);
        auto* planner = new PlannerStandIn;
        frontEnd->SpawnState(planner, false, false);
        GameStep();
        auto* menu = new GSSatNavMenuState(Town(0), Town(1));
        planner->SpawnState(menu, false, false);
        for (int i = 0; i < 30 && menu->GetPhase() != States::BaseState::PhaseRunning; ++i) GameStep();
        ASSERT_EQ(menu->GetTownCount(), int32_t(c.order.size()));
        for (size_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(menu->GetTown(int32_t(i)), Town(c.order[i])) << i;
        // Confirming the last town: chosen only when it is open.
        planner->received.clear();
        menu->Confirm(menu->GetTownCount() - 1);
        GameStep();
        EXPECT_EQ(planner->Count("DEST:SELECT"), c.lastLocked ? 0 : 1);
        EXPECT_EQ(jurorTip.m_Shown, c.jurorTip ? 1 : 0);
        EXPECT_EQ(OpenTip(menu) != nullptr, c.jurorTip);
        frontEnd->KillChildState();
        GameStep();
    }
}

TEST_F(SatNavTest, ALockedTownIsNeverTheFirstProposal) {
    // The best place to sell is the locked sub-trader's stand: the first open town is
    // proposed in its place.
    auto* planner = new PlannerStandIn;
    frontEnd->SpawnState(planner, false, false);
    GameStep();
    ASSERT_TRUE(Town(4)->HasLockedSubTrader());
    auto* menu = new GSSatNavMenuState(Town(0), Town(4));
    planner->SpawnState(menu, false, false);
    for (int i = 0; i < 30 && menu->GetPhase() != States::BaseState::PhaseRunning; ++i) GameStep();
    EXPECT_EQ(menu->GetProposal(), Town(1));
    EXPECT_FALSE(menu->LockedHere());
}

TEST_F(SatNavTest, WithoutCargoOnlyTheFirstTierCanBeChosen) {
    struct Case {
        bool cargo;
        std::vector<int> presses; // +1 right, -1 left
        int32_t tier;
    } cases[] = {{false, {+1}, 0}, {false, {+1, +1, -1}, 0}, {true, {+1}, 1},
                 {true, {+1, +1, +1}, 2}, {true, {+1, -1, -1}, 0}};
    for (const Case& c : cases) {
        SatNavBonusChoice choice;
        choice.hasCargo = c.cargo;
        for (int p : c.presses) {
            if (p > 0) {
                choice.MoveRight();
            } else {
                choice.MoveLeft();
            }
        }
        EXPECT_EQ(choice.selected, c.tier) << "cargo " << c.cargo << ", " << c.presses.size() << " presses";
    }
}

TEST(SatNavRoute, ARouteIsNamedOnlyForTwoDifferentTowns) {
    TradeWorld trade;
    ASSERT_EQ(trade.ReadDemo(), 0);
    Location* a = trade.world().GetLocation(0);
    Location* b = trade.world().GetLocation(1);
    const struct {
        Location *start, *chosen;
        const char* name; // null: no route
    } cases[] = {{a, b, "RT_AA_BB"}, {b, a, "RT_BB_AA"}, {a, a, nullptr}, {nullptr, b, nullptr}, {a, nullptr, nullptr}};
    for (const auto& c : cases) {
        char name[32] = "unchanged";
        const bool named = GSSatNav::RouteArchiveName(c.start, c.chosen, name, sizeof name);
        EXPECT_EQ(named, c.name != nullptr);
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        }
    }
}

TEST(SatNavRoute, SpeechLinesAreNamedByTheTownsNameIds) {
    const struct {
        int32_t id;
        const char* line;
    } cases[] = {{13, "saltsea"}, {18, "clearview"}, {191, "HoboRoad"}, {195, "Military"}, {19, ""}, {100, ""}};
    for (const auto& c : cases) EXPECT_STREQ(GSSatNav::GetSpeechName(c.id), c.line) << c.id;
}

} // namespace

} // namespace sat_nav_test
