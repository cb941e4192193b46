// The parking challenge over the demo trading world, run under a root state as the game
// ticks it, with its banners, region and input recorded: the perfect bonus and its
// gallery condition, the knocks' cooldown against the smashes, a short parking time
// running out to "Park_Failed", refused banners, and the arrival summary it posts.

#include "gameplay/encounters/GSParkingState.h"

#include "gameplay/encounters/GSSummaryScreen.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"

#include "Headless.h"
#include "TradeTestSupport.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace parking_test {

namespace {

// Runs the real parking and summary states under a bare root, with their outside calls overridden
// by small recording subclasses. The fixture loads the demo world, spawns a state and ticks it at
// 60 steps a second; a test then moves the truck, builds events or finishes banners by hand and
// checks the phase, bonus, cash and posts. What has to be read after a state has ended is kept in
// a record owned by the fixture. Game clock, events, block counters and HUD flag are shared
// globals, so they have to be put back between tests.
class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    // A result of -1 keeps the root going for as long as the test ticks it; a 0, as the menu
    // further down returns, ends a state.
    int32_t Update() override { return -1; }
};

struct Banner {
    std::string movie;
    int32_t amount;
};

// What the state showed and posted, kept beyond its end.
struct Record {
    std::vector<Banner> banners;
    std::vector<GSLocalMessage> posted;
};

// Gives the parking state a truck, a region, a button and a cash display of the test's own. The
// two vectors are references into the fixture's record, so banners and posts remain readable once
// the state itself is gone.
class Parking : public GSParkingState {
public:
    Parking(const LocalStateParams& p, Record* r) : GSParkingState(p), banners(r->banners), posted(r->posted) {}
    std::vector<Banner>& banners;
    std::vector<GSLocalMessage>& posted;
    // Null until Start fills it in, which has to happen before the state is spawned and begins to
    // ask for the player's truck.
    VehicleMover* truck = nullptr;
    bool refuse = false;
    bool select = false;
    int kerchings = 0;
    // Ids count up from 0, so 0 is a real banner id; a refusal is told by kNoBanner and uses up no
    // id.
    uint8_t nextId = 0;

    // The cash display's notice that a banner has finished.
    void Finish(uint8_t id) {
        States::GSMessage m;
        std::strcpy(m.text, "CASHDISPLAY");
        m.code = id;
        m.value = 2;
        OnMessage(&m);
    }

protected:
    VehicleMover* PlayerTruck() override { return truck; }
    VehicleMover* PlayerTrailer() override { return nullptr; }
    bool InTownRegion() override { return true; }
    bool SelectPressed() override { return select; }
    // Records the request even when it is refused, so a test can count what the state tried to
    // show: two refused banners still give two records.
    uint8_t ShowBanner(const char* movie, int32_t amount) override {
        banners.push_back({movie, amount});
        return refuse ? kNoBanner : nextId++;
    }
    void PostLocal(const GSLocalMessage& m) override { posted.push_back(m); }
    void PlayKerching() override { ++kerchings; }
};

struct ParkingChallenge : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        // One tick is 1/60 s, so 60 ticks make a second; the tick counts expected below rest on
        // this.
        GameClock::SetStepTime(1.0f / 60.0f);
        ASSERT_EQ(trade.ReadDemo(), 0);
        town = trade.world().FindLocationByActionPoint(1);
        ASSERT_NE(town, nullptr);
        truck.m_Speed = 0.0f;
        truck.m_ControlMode = VehicleMover::CONTROL_PLAYER;
    }
    void TearDown() override {
        // The child goes first, while the truck and the record it refers to still exist: the truck
        // is a later member than the root and so is destroyed before it.
        root.KillChildState();
        root.Shutdown();
        Events::Shutdown();
        GameClock::ResetAll();
    }
    // Spawned and ticked into play, with a box 10 across and 20 along at the origin.
    Parking* Start(bool refuse = false) {
        LocalStateParams params{0, 0, town->m_APointNumber, 0, 5};
        auto* p = new Parking(params, &record);
        p->truck = &truck;
        p->refuse = refuse;
        // x = 100 lies far outside the box, so the truck can't count as parked before a test moves
        // it.
        PlaceTruck(100.0f);
        root.SpawnState(p, false, false);
        // The cap of 20 ticks turns a state that never reaches play into a failed check instead of
        // an endless loop.
        for (int i = 0; i < 20 && p->GetStage() != GSStagedState::PLAY; ++i) root.Tick();
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_EQ(p->GetStage(), GSStagedState::PLAY);
        // Set only once play has begun, so the tests work with these known extents around the
        // origin.
        p->SetBox(-5.0f, 5.0f, -10.0f, 10.0f, Matrix4::Identity());
        return p;
    }
    void PlaceTruck(float x) {
        Matrix4 m = Matrix4::Identity();
        // Element 12 is the x of the translation; the rest stays identity, so the truck is
        // unturned at y = 0 and z = 0.
        m.m[12] = x;
        truck.SetMatrix(m);
    }
    // Compares the pointer without following it, so it may be asked after the state has been
    // destroyed. Once it is true, read the record and no longer p.
    bool Ended(Parking* p) { return root.GetChild() != p; }
    TradeWorld trade;
    Record record;
    Root root;
    Location* town = nullptr;
    VehicleMover truck{2};
};

TEST_F(ParkingChallenge, AParkedTruckWithTheWholeBonusIsPaidMeetsTheGalleryConditionAndShowsBothBanners) {
    Parking* p = Start();
    ASSERT_EQ(p->banners.size(), 1u);
    EXPECT_EQ(p->banners[0].movie, "PARKING");
    // Taken after the start, so the difference below holds the payout alone.
    const int32_t cash = trade.career().GetCash();
    PlaceTruck(0.0f);
    root.Tick();
    EXPECT_EQ(p->GetPhase(), GSParkingState::PARKED_FIRST);
    EXPECT_EQ(trade.career().GetCash() - cash, 1000);
    EXPECT_EQ(p->kerchings, 1);
    EXPECT_EQ(p->Reward().GetAmount(), 1000) << "the reward text shows the amount";
    EXPECT_EQ(truck.m_ControlMode, VehicleMover::CONTROL_PARKED);

    // The truck is already paid, but the first banner has not been reported finished, so this tick
    // must not show the result.
    root.Tick();
    EXPECT_EQ(p->banners.size(), 1u) << "the result waits for the first banner";
    p->Finish(p->GetFirstBanner());
    root.Tick();
    ASSERT_EQ(p->banners.size(), 2u);
    EXPECT_EQ(p->banners[1].movie, "Park_Passed");
    EXPECT_EQ(p->banners[1].amount, 1000);
    // The index is the town's action point, 1, plus 76.
    EXPECT_EQ(trade.world().m_GalleryMap.m_Conditions[1 + 76].met, 1) << "the town's gallery condition";

    p->Finish(p->GetResultBanner());
    for (int i = 0; i < 20 && !Ended(p); ++i) root.Tick();
    ASSERT_TRUE(Ended(p));
    ASSERT_EQ(record.posted.size(), 1u) << "the arrival summary";
}

// Calls StepHook and UpdatePenalties directly instead of ticking the root, so the test alone
// decides how much time passes between knocks. The bonus goes 1000, 900 after the first pair, 700
// after two smashes, then 600.
TEST_F(ParkingChallenge, KnocksWithinTheCooldownCostOnceAndSmashesCostEachTime) {
    ASSERT_TRUE(Events::Init(4096));
    Events::EndFrame(0.02f);
    Parking* p = Start();
    Mover wall;
    const Vec3 at{1.0f, 0.0f, 2.0f}, zero{0.0f, 0.0f, 0.0f};
    const float extra[3] = {0.0f, 0.0f, 0.0f};
    // Two collisions in one step, then two smashes.
    Events::Build<MoverCollisionEvent>(&truck, &wall, 5.0f, 0.0f, at, zero, zero);
    // The truck is the second party here and the first above: the pair costs 100 together, as the
    // first one charged starts the 0.5 s cooldown.
    Events::Build<MoverCollisionEvent>(&wall, &truck, 5.0f, 0.0f, at, zero, zero);
    p->StepHook();
    EXPECT_EQ(p->GetBonus(), 900);
    EXPECT_FLOAT_EQ(p->GetCooldown(), 0.5f);
    // Clears the events already charged; left in place, the smashes would be charged again by the
    // next StepHook.
    Events::Flush();
    Events::Build<SmashEvent>(&truck, nullptr, 1.0f, at, zero, extra, 0, 0);
    Events::Build<SmashEvent>(&truck, nullptr, 1.0f, at, zero, extra, 0, 0);
    p->StepHook();
    EXPECT_EQ(p->GetBonus(), 700) << "smashes do not wait for the cooldown";
    int popUps = 0;
    for (int i = 0; i < GSParkingState::kPopUps; ++i) popUps += p->GetPopUp(i).amount == 100 ? 1 : 0;
    // One pop-up for the knock that cost and one for each smash; the second knock leaves none.
    EXPECT_EQ(popUps, 3);
    Events::Flush();

    // Within the cooldown a collision costs nothing; after 0.5 s it costs again.
    p->UpdatePenalties(0.4f);
    Events::Build<MoverCollisionEvent>(&truck, &wall, 5.0f, 0.0f, at, zero, zero);
    p->StepHook();
    EXPECT_EQ(p->GetBonus(), 700);
    Events::Flush();
    // 0.4 + 0.1 uses up the 0.5 s exactly, so the next collision is charged.
    p->UpdatePenalties(0.1f);
    Events::Build<MoverCollisionEvent>(&truck, &wall, 5.0f, 0.0f, at, zero, zero);
    p->StepHook();
    EXPECT_EQ(p->GetBonus(), 600);
    Events::Flush();
    // The pop-ups rise and are freed after their second.
    p->UpdatePenalties(1.0f);
    // An amount of -1 marks a free slot. The newest pop-up has had just this one second, the
    // earlier ones 1.5 s.
    for (int i = 0; i < GSParkingState::kPopUps; ++i) EXPECT_EQ(p->GetPopUp(i).amount, -1);
}

TEST_F(ParkingChallenge, AShortParkingTimeRunsOutToTheFailedBannerAndThenTheSummary) {
    town->m_ParkingTime = 1000;
    Parking* p = Start();
    const int32_t cash = trade.career().GetCash();
    // 1 s of clock, then the bonus falls 10 every 0.1 s: 10 s more to reach 0.
    int ticks = 0;
    while (p->GetPhase() == GSParkingState::PARKING && ticks < 2000) {
        root.Tick();
        ++ticks;
    }
    // 60 ticks of clock, then 100 drops of 10 at 6 ticks each, make 660; the margin of 12 ticks is
    // 0.2 s.
    EXPECT_NEAR(ticks, 11 * 60, 12);
    EXPECT_EQ(p->GetPhase(), GSParkingState::FAILED);
    EXPECT_EQ(p->GetBonus(), 0);
    EXPECT_EQ(truck.m_ControlMode, VehicleMover::CONTROL_PARKED);
    p->Finish(p->GetFirstBanner());
    root.Tick();
    ASSERT_EQ(p->banners.size(), 2u);
    EXPECT_EQ(p->banners[1].movie, "Park_Failed");
    p->Finish(p->GetResultBanner());
    for (int i = 0; i < 20 && !Ended(p); ++i) root.Tick();
    ASSERT_TRUE(Ended(p));
    // A failed parking pays nothing and takes nothing.
    EXPECT_EQ(trade.career().GetCash(), cash);
    ASSERT_EQ(record.posted.size(), 1u);
    EXPECT_EQ(record.posted[0].type, 15);
    EXPECT_EQ(record.posted[0].mode, 3);
    EXPECT_EQ(record.posted[0].extra, 1);
}

TEST_F(ParkingChallenge, RefusedBannersCountAsFinishedSoNothingWaitsForThem) {
    town->m_ParkingTime = 0;
    Parking* p = Start(true);
    // 2000 ticks are about 33 s, ample for a bonus that needs some 10 s to fall from 1000 to 0. No
    // Finish is called, so a state waiting for a notice would still be there at the end.
    for (int i = 0; i < 2000 && !Ended(p); ++i) root.Tick();
    EXPECT_TRUE(Ended(p)) << "no notice ever comes for a refused banner";
    ASSERT_EQ(record.banners.size(), 2u);
    EXPECT_EQ(record.banners[1].movie, "Park_Failed");
}

TEST_F(ParkingChallenge, SelectDuringTheFailureEndsAtOnce) {
    town->m_ParkingTime = 0;
    Parking* p = Start();
    for (int i = 0; i < 2000 && p->GetPhase() != GSParkingState::FAILED; ++i) root.Tick();
    // Pressed while the first banner is still unfinished, so the state has to leave without
    // waiting for it and without showing the result.
    p->select = true;
    for (int i = 0; i < 20 && !Ended(p); ++i) root.Tick();
    EXPECT_TRUE(Ended(p));
    EXPECT_EQ(record.banners.size(), 1u) << "the failure banner never came";
}

TEST_F(ParkingChallenge, TheBoxTakesPointsStrictlyInsideItsWidenedExtents) {
    Parking* p = Start();
    struct Case {
        float x, z;
        bool inside;
    };
    const Case cases[] = {{0, 0, true}, {4.9f, 9.9f, true}, {5.0f, 0, false}, {0, -10.0f, false}, {-6, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        // The height of 3 plays no part: the box has extents along its two ground axes only.
        EXPECT_EQ(p->IsInsideBox(Vec3{c.x, 3.0f, c.z}), c.inside);
    }
    // A turned box: its first axis along the world's z.
    Matrix4 turned = Matrix4::Identity();
    turned.m[0] = 0.0f;
    turned.m[2] = 1.0f;
    turned.m[8] = 1.0f;
    turned.m[10] = 0.0f;
    p->SetBox(-1.0f, 1.0f, -8.0f, 8.0f, turned);
    // The first axis now reads z, 0.5 within -1 to 1, and the other reads x, 7 within -8 to 8.
    // Swapped, as in the next check, 7 falls outside the first range.
    EXPECT_TRUE(p->IsInsideBox(Vec3{7.0f, 0.0f, 0.5f}));
    EXPECT_FALSE(p->IsInsideBox(Vec3{0.5f, 0.0f, 7.0f}));
}

// The summary screen with a menu that ends after a few ticks, its post recorded.
class Summary : public GSSummaryScreen {
public:
    Summary(int32_t point, std::vector<GSLocalMessage>* out) : GSSummaryScreen(point), posted(out) {}
    std::vector<GSLocalMessage>* posted;

protected:
    class Menu : public States::BaseState {
    public:
        Menu() { SetName("Menu"); }
        // Goes on for three updates and ends on the fourth, which leaves time to check the blocks
        // while the menu is up.
        int32_t Update() override { return ++ticks > 3 ? 0 : -1; }
        int ticks = 0;
    };
    void PostLocal(const GSLocalMessage& m) override { posted->push_back(m); }
    States::BaseState* MakeMenu() override { return new Menu; }
};

TEST_F(ParkingChallenge, TheSummaryHoldsThePauseAndCameraWhileItsMenuRunsThenAsksForTheTownsPost) {
    struct Case {
        const char* name;
        bool subTrader;
        size_t posts;
    };
    const Case cases[] = {{"a town without a sub-trader opens its post", false, 1},
                          {"a town with a sub-trader hands over to the spawner", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Trader& t : trade.world().m_Traders) {
            if (t.m_CurrLocation == town) t.m_IsSubTrader = c.subTrader ? 1 : 0;
        }
        std::vector<GSLocalMessage> posted;
        // Starts visible, so the 0 checked below shows that the summary hid it.
        g_HudVisible = 1;
        auto* s = new Summary(town->m_APointNumber, &posted);
        root.SpawnState(s, false, false);
        root.Tick();
        root.Tick();
        EXPECT_TRUE(s->IsMenuSpawned());
        EXPECT_EQ(g_HudVisible, 0);
        EXPECT_EQ(g_BlockPause, 1);
        EXPECT_EQ(g_BlockCameraChange, 1);
        EXPECT_EQ(g_BlockForceFeedback, 1);
        for (int i = 0; i < 30 && root.GetChild() == s; ++i) root.Tick();
        // The message follows s, which is sound because it is built only when the check fails, and
        // then s is still the root's child.
        ASSERT_NE(root.GetChild(), s) << "phase " << int(s->GetPhase()) << " child " << (s->GetChild() != nullptr);
        // Back to exactly 0: each block raised once is lowered once, in both cases.
        EXPECT_EQ(g_BlockPause, 0);
        EXPECT_EQ(g_BlockCameraChange, 0);
        EXPECT_EQ(g_BlockForceFeedback, 0);
        ASSERT_EQ(posted.size(), c.posts);
        if (c.posts == 1) {
            // Type 17 with mode 4 is the request for the trading post.
            EXPECT_EQ(posted[0].type, 17);
            EXPECT_EQ(posted[0].mode, 4);
            EXPECT_EQ(posted[0].extra, 1);
            EXPECT_EQ(posted[0].fade, 1);
        }
    }
    // The flag is global and TearDown leaves it alone, so it is set back here for later tests.
    g_HudVisible = 1;
}

} // namespace

} // namespace parking_test
