// The trading loop in the running game, headless on the demo tree with the fake clock and
// the loopback sound device, driven by keys. Run 1: a begun career of driver 32 (who
// starts in TOWND on the journey to TOWNA) starts on the road; the truck is driven east
// into TOWNA's region, where the parking challenge lays its box out (drawn on the road)
// and runs out its short clock; the arrival summary is closed; the trading post
// auto-saves and opens its menu; its first-visit tip is read and closed with select, as
// are the store's, the buy list's and the juror's; the store buys three units of fuel and
// sells a parcel;
// leaving asks, and 'Y' hands over to the journey planner,
// which takes the next town and a bonus tier; the scene is rebuilt on the road and its
// set-up auto-saves the traded career. Run 2, a new start in the same documents folder:
// the save loads back with the trade's cash and cargo.

#include "ArrivalSteps.h"
#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "TipSteps.h"
#include "VirtualPad.h"

#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSSummaryMenuState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/TipStates.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/SaveFiles.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/map/GSSatNav.h"
#include "gameplay/map/GSSatNavMenus.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/Window.h"
#include "shell/InGame.h"
#include "states/StateHooks.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuSlider.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSStoreState.h"
#include "trading/towns/GSStoreTabState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace trading_loop_test {

namespace {

Location* Town(int i) { return g_GameWorld ? g_GameWorld->GetLocation(i) : nullptr; }

// The career as the save keeps it, by ids (the world's records are read again on a load).
std::string DescribeCareer() {
    if (g_PlayerProfile == nullptr) return "no profile";
    const CareerState& c = g_PlayerProfile->GetCareer();
    std::ostringstream out;
    out << "name " << g_PlayerProfile->m_PlayerName << " character " << c.m_Character << " cash " << c.m_Cash
        << " town " << (c.m_CurrentLocation ? c.m_CurrentLocation->m_NameId : -1);
    for (const CargoHold* hold : {static_cast<const CargoHold*>(&c.m_CabHold), static_cast<const CargoHold*>(&c.m_TrailerHold)}) {
        out << " [";
        for (const CargoItem& slot : hold->m_Slots) {
            if (slot.m_Definition != nullptr) out << " " << slot.m_Definition->m_NameId << "x" << slot.m_NumUnits;
        }
        out << " ]";
    }
    const DeliveryBonus& d = const_cast<CareerState&>(c).GetDelivery();
    out << " delivery " << (d.m_Location ? d.m_Location->m_NameId : -1) << "-"
        << (d.m_Destination ? d.m_Destination->m_NameId : -1) << " tier " << d.m_Option;
    return out.str();
}

int32_t Units(const CargoHold& hold, int32_t nameId) {
    int32_t units = 0;
    for (const CargoItem& slot : hold.m_Slots) {
        if (slot.m_Definition != nullptr && slot.m_Definition->m_NameId == nameId) units += slot.m_NumUnits;
    }
    return units;
}

// Units of a cargo in both holds.
int32_t Units(const CareerState& c, int32_t nameId) { return Units(c.m_CabHold, nameId) + Units(c.m_TrailerHold, nameId); }

struct Trade {
    int32_t nameId = 0;
    int32_t cashBefore = 0, cashAfter = 0, price = 0, amount = 0, unitsBefore = 0, unitsAfter = 0;
};

struct RunOne {
    std::vector<std::string> localStates; // the game state's local states as they start
    arrival::Seen arrival;
    bool postSaved = false;
    std::string postSave;
    Trade bought, sold;
    int postTips = 0;         // tips closed over the post's menu on arrival
    arrival::Leaving leaving; // the tips, the question and the planner on the way out
    std::string careerAfterTrade;
    std::string careerOnRoad;
    bool countsAtRest = false;
    Location* nextDestination = nullptr;
};

struct TradingLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        ClearLastMessageBoxText();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        DirectSoundUseLoopback(44100);
    }
    void TearDown() override {
        DirectSoundUseLoopback(0);
        GameLoopTest::TearDown();
    }
    // Three steps' worth of the loopback device a frame: speech and samples keep pace.
    static void Mix() {
        std::vector<float> mix(2 * 2205);
        DirectSoundRenderLoopback(mix.data(), 2205);
    }
};

} // namespace

TEST_F(TradingLoop, DriveParkTradeLeaveAndTheSavedCareerLoadsBack) {
    DrawPictures();
    RunOne one;
    ScriptedRun run;
    auto game = [] { return GSGameState::GetInstance(); };
    GSStoreState* store = nullptr;
    GSStoreTabState* tab = nullptr;

    // --- The career on the road, into TOWNA and its trading post. ---
    arrival::DriveIntoTown(run, one.arrival, "TRUCKER1", &Presented);
    // The post's first-visit tip, read and closed.
    tipsteps::CloseTips(run, 30, "the post's tip", &one.postTips)
        .Do("post saved",
            [&] {
                one.postSaved = SaveFiles::CheckFile("TRUCKER1", SaveFiles::Kind::Save) == SaveFiles::Check::Good;
            })
        // The shop; its buy tab; three units of the first row (fuel, for the tanker).
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSStoreState>() != nullptr; }, "shop", 30)
        // The store's first-visit tip comes up as its scene begins: read and closed.
        .Wait(tipsteps::ClosingTips([&] {
                store = Find<GSStoreState>();
                return Running(store) && store->IsInputEnabled() && store->IsMenuShown() &&
                       store->GetStrip().GetStep() == MenuStrip::STEP_OPEN;
            }),
            "store", 600)
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return store->GetCurrentTab() == 0; }, "buy tab", 20)
        .Wait(
            [&] {
                tab = store->GetCurrentTab() == 0 ? static_cast<GSStoreTabState*>(store->GetSubState(0)) : nullptr;
                return tab != nullptr && tab->GetList() != nullptr;
            },
            "buy list", 200);
    // The buy list's tip (the price chart's key), read and closed.
    tipsteps::CloseTips(run, 20, "the buy list's tip")
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return tab->GetPicker() != nullptr; }, "buy picker", 20)
        .Wait([&] { return tab->GetPicker() != nullptr && Running(tab->GetPicker()); }, "picker", 200)
        .Frames(20)
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return tab->GetPicker()->GetCurrentAmount() <= 3; }, "three", 600)
        .Do("buy",
            [&] {
                const CareerState& c = g_PlayerProfile->GetCareer();
                one.bought.cashBefore = c.m_Cash;
                one.bought.price = tab->GetPicker()->GetDescription().price;
                one.bought.amount = tab->GetPicker()->GetCurrentAmount();
                one.bought.unitsBefore = Units(c.m_TrailerHold, 600);
                PushKey(SDL_SCANCODE_RETURN, true);
            })
        .Do("buy up", [] { PushKey(SDL_SCANCODE_RETURN, false); })
        .Wait([&] { return tab->GetPicker() == nullptr; }, "bought", 200)
        .Do("bought",
            [&] {
                const CareerState& c = g_PlayerProfile->GetCareer();
                one.bought.cashAfter = c.m_Cash;
                one.bought.unitsAfter = Units(c.m_TrailerHold, 600);
            })
        // Back to the strip; the sell tab; one unit of its first row.
        .TapUntil(SDL_SCANCODE_ESCAPE, [&] { return store->GetCurrentTab() == -1; }, "close buy", 20);
    // With the first tab closed and the cash for the juror, the juror's tip, read and closed.
    tipsteps::CloseTips(run, 20, "the juror's tip")
        .TapUntil(SDL_SCANCODE_RIGHT, [&] { return store->GetMenuSlider()->GetValue() == 1; }, "to sell", 10)
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return store->GetCurrentTab() == 1; }, "sell tab", 20)
        .Wait(
            [&] {
                tab = store->GetCurrentTab() == 1 ? static_cast<GSStoreTabState*>(store->GetSubState(1)) : nullptr;
                return tab != nullptr && tab->GetList() != nullptr;
            },
            "sell list", 200)
        .Frames(20)
        .TapUntil(SDL_SCANCODE_RETURN, [&] { return tab->GetPicker() != nullptr; }, "sell picker", 20)
        .Wait([&] { return tab->GetPicker() != nullptr && Running(tab->GetPicker()); }, "picker", 200)
        .Frames(20)
        .TapUntil(SDL_SCANCODE_DOWN, [&] { return tab->GetPicker()->GetCurrentAmount() <= 1; }, "one", 600)
        .Do("sell",
            [&] {
                const CareerState& c = g_PlayerProfile->GetCareer();
                one.sold.cashBefore = c.m_Cash;
                one.sold.price = tab->GetPicker()->GetDescription().price;
                one.sold.amount = tab->GetPicker()->GetCurrentAmount();
                const ResourceDef* sold = tab->GetPicker()->GetDescription().resource;
                one.sold.nameId = sold != nullptr ? sold->m_NameId : 0;
                one.sold.unitsBefore = Units(c, one.sold.nameId);
                PushKey(SDL_SCANCODE_RETURN, true);
            })
        .Do("sell up", [] { PushKey(SDL_SCANCODE_RETURN, false); })
        .Wait([&] { return tab->GetPicker() == nullptr; }, "sold", 200)
        .Do("sold",
            [&] {
                const CareerState& c = g_PlayerProfile->GetCareer();
                one.sold.cashAfter = c.m_Cash;
                one.sold.unitsAfter = Units(c, one.sold.nameId);
                one.careerAfterTrade = DescribeCareer();
            })
        // Out of the store: the menu comes back.
        .TapUntil(SDL_SCANCODE_ESCAPE, [&] { return store->GetCurrentTab() == -1; }, "close sell", 20)
        .TapUntil(SDL_SCANCODE_ESCAPE, [&] { return store->IsLeaving() || Find<GSStoreState>() == nullptr; }, "leave store", 20)
        .Wait(
            [&] {
                auto* menu = Find<GSTradingPostMenuState>();
                return Find<GSStoreState>() == nullptr && Running(menu) && menu->GetSlider()->IsSettled();
            },
            "menu again", 600);
    // Leave: the post's tips, the question, the planner's next town (TOWNB) and tier 1.
    arrival::LeavePost(run, one.leaving)
        // Back on the road: the planner gone, the scene rebuilt (its set-up auto-saves the
        // traded career) and the driving state's countdown run.
        .Wait(
            [&] {
                GSDrivingState* d = levelrun::Driving();
                return Find<GSSatNav>() == nullptr && d != nullptr && d->GetLoadStep() > 6 &&
                       game()->GetChild() == nullptr && !IsAutoSaveBusy();
            },
            "road", 2400)
        .Frames(10)
        .Do("on the road", [&] {
            one.careerOnRoad = DescribeCareer();
            one.nextDestination = g_PlayerProfile->m_JourneyDestination;
            GSTopState* top = GSTopState::Instance();
            one.countsAtRest = top->GetLoadScreenRequests() == 0 && top->GetFadeRequests() == 0 &&
                               g_BlockCameraChange == 0 && g_BlockForceFeedback == 0;
        });

    onFrame = [&](uint32_t at) {
        Mix();
        if (GSGameState* g = game()) {
            for (int type = 0; type < 18; ++type) {
                States::BaseState* s = g->GetLocalStates().GetRunning(type);
                if (s != nullptr && (one.localStates.empty() || one.localStates.back() != s->GetName())) {
                    one.localStates.emplace_back(s->GetName());
                }
            }
        }
        run.Frame(at);
    };
    LogCapture log;
    lastFrame = 9000;
    EXPECT_EQ(RunApp(), 0);
    onFrame = nullptr;
    ASSERT_TRUE(run.Done()) << run.Failure() << "\n" << log.text().substr(log.text().size() > 20000 ? log.text().size() - 20000 : 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");

    // The career's first journey leads to TOWNA: reaching it is reaching the destination,
    // so parking runs (and its box is drawn on the road) before the summary.
    EXPECT_EQ(one.arrival.destination, Town(0));
    EXPECT_TRUE(one.arrival.heldBeforeGo);
    EXPECT_TRUE(one.arrival.boxLaidOut);
    EXPECT_EQ(one.arrival.yellowBefore, 0);
    EXPECT_GT(one.arrival.yellowDuringParking, 200) << "the box's yellow frame on the road";
    EXPECT_EQ(one.arrival.parkingPhaseAtEnd, GSParkingState::FAILED);
    EXPECT_TRUE(log.contains("Park_Failed")) << "the failed banner";
    EXPECT_TRUE(one.arrival.summaryShown);
    // The trading post's auto-save on entry, a good save of TRUCKER1.
    EXPECT_TRUE(one.postSaved);
    // The post's first-visit tip came up over its menu and select closed it.
    EXPECT_EQ(one.postTips, 1);
    // The trade, at the picker's prices: three units bought, one sold.
    EXPECT_EQ(one.bought.amount, 3);
    EXPECT_GT(one.bought.price, 0);
    EXPECT_EQ(one.bought.unitsAfter, one.bought.unitsBefore + 3);
    EXPECT_EQ(one.bought.cashAfter, one.bought.cashBefore - 3 * one.bought.price);
    EXPECT_EQ(one.sold.amount, 1);
    EXPECT_GT(one.sold.unitsBefore, 0);
    EXPECT_EQ(one.sold.unitsAfter, one.sold.unitsBefore - 1);
    EXPECT_EQ(one.sold.cashAfter, one.sold.cashBefore + one.sold.price);
    // Leaving asks first.
    EXPECT_GE(one.leaving.tipsBeforeConfirm, 1) << "a leave tip shown over the post and closed by select";
    EXPECT_TRUE(one.leaving.askedToLeave);
    EXPECT_TRUE(one.leaving.plannerShown);
    // The next journey, TOWNA to TOWNB at tier 1, is the one now driven; the career is the
    // traded one.
    EXPECT_EQ(one.nextDestination, Town(1));
    EXPECT_TRUE(one.countsAtRest);

    // --- Run 2: a new start loads the save written on the way out of town. ---
    std::string loaded;
    ScriptedRun two;
    two.Wait([] { return TitleScreenUp() && g_GameWorld != nullptr && g_PlayerProfile != nullptr; }, "title", 900)
        .Do("load",
            [] {
                SetSaveLoadedFlag(false);
                GSTopState::Instance()->SpawnState(new GSPCLoadGameState("TRUCKER1"), false, false);
            })
        .Wait([] { return GetSaveLoadedFlag(); }, "loaded", 600)
        .Do("career", [&] { loaded = DescribeCareer(); });
    onFrame = [&](uint32_t at) {
        Mix();
        two.Frame(at);
    };
    EXPECT_EQ(RunApp(), 0);
    onFrame = nullptr;
    ASSERT_TRUE(two.Done()) << two.Failure();
    EXPECT_EQ(loaded, one.careerOnRoad);
    EXPECT_NE(loaded.find(" town 100 "), std::string::npos) << loaded;
    EXPECT_NE(loaded.find(" delivery 100-101 tier 1"), std::string::npos) << loaded;
    // The traded cash and cargo, not those of the save on entry.
    std::ostringstream cash;
    cash << " cash " << one.sold.cashAfter << " ";
    EXPECT_NE(loaded.find(cash.str()), std::string::npos) << loaded;
    std::ostringstream left;
    left << " " << one.sold.nameId << "x" << one.sold.unitsAfter << " ";
    EXPECT_NE(loaded.find(left.str()), std::string::npos) << loaded;
    EXPECT_NE(one.careerAfterTrade.find(left.str()), std::string::npos) << one.careerAfterTrade;
}

} // namespace trading_loop_test
