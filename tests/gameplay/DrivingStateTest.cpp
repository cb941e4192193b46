// The driving state over the demo trading world, run under a root state as the game
// ticks it, with the in-game state's services recorded: the start without the countdown
// movie, the arrival at the destination and at other towns (each posts one message),
// "EXITNOW", the chase event's time and choice, the support trucks' weights, turbos and
// the quad-damage knock (through the rigid-body world).

#include "gameplay/ingame/GSDrivingState.h"

#include "Headless.h"
#include "TradeTestSupport.h"
#include "WorldFixture.h"
#include "actors/vehicles/GSVehicle.h"
#include "vehicle/VehicleMover.h"
#include "core/Archive.h"
#include "core/RandNum.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "gameplay/world/GSLandBlockExtra.h"
#include "scene/T_NODE.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "trading/world/CheatTable.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace driving_state_test {

namespace {

class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

// A park node that shows whether it is enabled.
class ParkNode : public T_NODE {
public:
    void Enable() override { shown = true; }
    void Disable() override { shown = false; }
    bool IsEnabled() override { return shown; }
    bool shown = false;
};

// The driving state with the game's services recorded.
class Driving : public GSDrivingState {
public:
    std::vector<GSLocalMessage> posted;
    int police = 0, bikers = 0;
    std::vector<std::string> support;
    bool canSpawn = true;
    VehicleMover* truck = nullptr;

protected:
    void PostLocal(const GSLocalMessage& m) override { posted.push_back(m); }
    void StartPoliceChase() override { ++police; }
    void StartBikerChase() override { ++bikers; }
    bool RequestSupportVehicle(const char* script) override {
        support.push_back(script);
        return true;
    }
    bool CanSpawnSupport() override { return canSpawn; }
    VehicleMover* PlayerTruck() override { return truck; }
    VehicleMover* PlayerTrailer() override { return nullptr; }
};

struct DrivingState : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        CheatTable::Reset();
        ASSERT_EQ(trade.ReadDemo(), 0);
        ASSERT_GE(trade.world().GetLocationCount(), 2);
        home = trade.world().GetLocation(0);
        destination = trade.world().GetLocation(1);
        trade.profile().m_JourneyDestination = destination;
        trade.career().SetCurrentLocation(home);
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        CheatTable::Reset();
        g_BlockPause = 0;
        g_LastQuadDamageVictim = nullptr;
        GameClock::ResetAll();
    }
    // Spawned and ticked into play (the movies are not in the test's data: each settles
    // as an empty movie, and without its "go" the drive starts at once); the number of
    // ticks taken. No tick limit: the archives settle on the streaming worker.
    int Start(Driving* d) {
        RaiseBlock(g_BlockPause);
        root.SpawnState(d, false, false);
        int ticks = 0;
        while (d->GetStage() != GSStagedState::PLAY || d->GetLoadStep() < 7) {
            UpdateArchives();
            root.Tick();
            ++ticks;
        }
        return ticks;
    }
    void SetSubTrader(Location* at, bool on) {
        for (Trader& t : trade.world().m_Traders) {
            if (t.m_CurrLocation == at) t.m_IsSubTrader = on ? 1 : 0;
        }
    }
    TradeWorld trade;
    Root root;
    Location* home = nullptr;
    Location* destination = nullptr;
};

TEST_F(DrivingState, WithoutTheCountdownMovieTheDriveStartsAndTheLoadsPauseBlockGoes) {
    auto* d = new Driving;
    LogCapture log;
    ASSERT_GT(Start(d), 0);
    EXPECT_TRUE(d->IsGoSeen());
    EXPECT_EQ(g_BlockPause, 0);
    EXPECT_TRUE(log.contains("CountdownFlash has no label \"go\"")) << log.text();
}

TEST_F(DrivingState, EachArrivalPostsOneMessageAndDecidesTheBonus) {
    struct Case {
        const char* name;
        bool atDestination, subTrader, bonusLost;
        int32_t type, mode;
        bool won;
    };
    const Case cases[] = {
        {"another town", false, false, false, 15, 3, false},
        {"another town, bonus already lost", false, false, true, 15, 3, false},
        {"the destination", true, false, false, 7, 2, true},
        {"the destination with a sub-trader", true, true, false, 15, 3, true},
        {"the destination, bonus already lost", true, false, true, 7, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Location* at = c.atDestination ? destination : home;
        SetSubTrader(at, c.subTrader);
        auto* d = new Driving;
        ASSERT_GT(Start(d), 0);
        trade.profile().m_DeliveryFailed = c.bonusLost ? 1 : 0;
        d->OnReached(at);
        ASSERT_EQ(d->posted.size(), 1u);
        EXPECT_EQ(d->posted[0].type, c.type);
        EXPECT_EQ(d->posted[0].mode, c.mode);
        EXPECT_EQ(d->posted[0].extra, at->m_APointNumber);
        if (c.type == 7) {
            const LocalStateParams& p = d->posted[0].payload.params;
            EXPECT_EQ(p.regionId, at->m_APointNumber);
            EXPECT_EQ(p.regionKind, 5);
            EXPECT_EQ(p.moverCount, 0);
        }
        EXPECT_EQ(d->IsWon(), c.won);
        EXPECT_EQ(trade.profile().m_DeliveryFailed != 0, !c.won);
        EXPECT_EQ(d->GetArrival(), at);
        // A second arrival after the bonus was decided posts only its message again.
        d->OnReached(at);
        EXPECT_EQ(d->posted.size(), 2u);
        EXPECT_EQ(d->posted[1].type, c.type);
        SetSubTrader(at, false);
        root.KillChildState();
        root.Tick();
    }
}

// The drive shows the parked truck of the journey's destination and hides every other:
// the home town's park, shown on the last journey, goes, as does that of a block that is
// not in (it hides its park when it comes in). The destination's shows at once when its
// block is in, and when it comes in otherwise.
TEST_F(DrivingState, OnlyTheDestinationsParkedTruckStands) {
    ASSERT_GE(destination->blockID, 0);
    ASSERT_GE(home->blockID, 0);
    ASSERT_NE(destination->blockID, home->blockID);
    ParkNode parks[2];
    Land::Init(4, 1);
    const int32_t blocks[3] = {destination->blockID, home->blockID, 3};
    GSLandBlockExtra* extras[3] = {};
    for (int i = 0; i < 3; ++i) {
        LandBlock* record = Land::GetBlockRecord(blocks[i]);
        ASSERT_NE(record, nullptr);
        extras[i] = static_cast<GSLandBlockExtra*>(GSLandBlockExtra::Create(0));
        extras[i]->m_Owner = record;
        record->m_Extra = extras[i];
    }
    for (const bool destinationIn : {true, false}) {
        SCOPED_TRACE(destinationIn ? "the destination's block is in" : "the destination's block is out");
        // Home's block is in with its park found and standing from the last journey; the
        // third block is out, its park last left standing.
        extras[0]->m_Active = destinationIn;
        extras[0]->m_ParkInstance = destinationIn ? &parks[0] : nullptr;
        extras[0]->m_ParkShown = 0;
        parks[0].Disable();
        extras[1]->m_Active = true;
        extras[1]->m_ParkInstance = &parks[1];
        extras[1]->ShowPark();
        extras[2]->m_ParkShown = 1;
        auto* d = new Driving;
        ASSERT_GT(Start(d), 0);
        EXPECT_EQ(extras[0]->m_ParkShown, 1) << "the destination's parked truck stands";
        EXPECT_EQ(parks[0].IsEnabled(), destinationIn);
        EXPECT_FALSE(parks[1].IsEnabled()) << "the home town's is hidden";
        EXPECT_EQ(extras[1]->m_ParkShown, 0);
        EXPECT_EQ(extras[2]->m_ParkShown, 0);
        root.KillChildState();
        root.Tick();
    }
    Land::Release();
}

TEST_F(DrivingState, ExitNowPutsCashAndCargoBackAsTheyWereAtTheStart) {
    const int32_t before = trade.career().GetCash();
    const int32_t cabUsed = trade.career().m_CabHold.GetUsedSlotCount();
    auto* d = new Driving;
    ASSERT_GT(Start(d), 0);
    EXPECT_EQ(d->GetCashBackup(), before);
    States::GSMessage exitNow;
    exitNow.SetText("EXITNOW");
    // Nothing bought or sold: nothing changes.
    d->OnMessage(&exitNow);
    EXPECT_EQ(trade.career().GetCash(), before);
    // 500 gained and the cab emptied: both go back.
    trade.career().AddCash(500);
    trade.career().m_CabHold.Clear();
    d->OnMessage(&exitNow);
    EXPECT_EQ(trade.career().GetCash(), before);
    EXPECT_EQ(trade.career().m_CabHold.GetUsedSlotCount(), cabUsed);
}

TEST_F(DrivingState, TheChaseFiresOnceBetweenTheStartAndHalfTheBonusTime) {
    struct Case {
        const char* name;
        int32_t option; // the delivery's time tier, -1 none
        bool policeCheat, bikersCheat, suppressed;
        int police, bikers;
    };
    const Case cases[] = {
        {"no tier: at the start, police", -1, false, false, false, 1, 0},
        {"tier 0 (40 s): within 20 s", 0, false, false, false, 1, 0},
        {"suppressed: nothing", -1, false, false, true, 0, 0},
        {"police cheat ignores the suppression", -1, true, false, true, 1, 0},
        {"bikers cheat alone: bikers", -1, false, true, true, 0, 1},
        {"both cheats: police", -1, true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheatTable::Reset();
        if (c.policeCheat) CheatTable::Toggle(CheatTable::DRIVING_1);
        if (c.bikersCheat) CheatTable::Toggle(CheatTable::DRIVING_2);
        trade.career().GetDelivery().m_Option = c.option;
        trade.profile().m_ChaseSuppressed = c.suppressed ? 1 : 0;
        // No cargo above 2 spaces in the demo's start: no bikers by the coin.
        GameClock::SetTimeSeconds(100.0f);
        auto* d = new Driving;
        ASSERT_GT(Start(d), 0);
        const float limit = c.option < 0 ? 0.0f : 0.5f * trade.career().GetDelivery().GetTime();
        EXPECT_GE(d->GetChaseTime(), 100.0f);
        EXPECT_LE(d->GetChaseTime(), 100.0f + limit);
        for (int i = 0; i < 60 * 25; ++i) {
            GameClock::SetTimeSeconds(g_GameTimeSeconds + 1.0f / 60.0f);
            d->UpdateChaseEvent();
        }
        EXPECT_TRUE(d->IsChaseStarted());
        EXPECT_EQ(d->police, c.police);
        EXPECT_EQ(d->bikers, c.bikers);
        root.KillChildState();
        root.Tick();
    }
}

TEST_F(DrivingState, SupportWeightsFollowTheTrucksHealthAndTheTurbo) {
    struct Case {
        const char* name;
        bool truck;
        float health;
        bool upgrade;
        int32_t turbos;
        float turbo, repair, explosive;
    };
    const Case cases[] = {
        {"full health: no repair", true, 100.0f, false, 0, 0.0f, 0.0f, 1.0f},
        {"health 25", true, 25.0f, false, 0, 0.0f, 0.75f, 0.25f},
        {"health below 0 clamps", true, -10.0f, false, 0, 0.0f, 1.0f, 0.0f},
        {"no truck: the explosive truck alone", false, 0.0f, false, 0, 0.0f, 0.0f, 1.0f},
        {"turbo upgrade, none stored", true, 100.0f, true, 0, 1.0f, 0.0f, 1.0f},
        {"turbo upgrade, one stored", true, 100.0f, true, 1, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleMover truck(2);
        truck.m_Health = c.health;
        const auto w = GSDrivingState::ComputeSupportWeights(c.truck ? &truck : nullptr, c.upgrade, c.turbos);
        EXPECT_FLOAT_EQ(w.turbo, c.turbo);
        EXPECT_FLOAT_EQ(w.repair, c.repair);
        EXPECT_FLOAT_EQ(w.explosive, c.explosive);
    }
    const GSDrivingState::SupportWeights all{1.0f, 1.0f, 1.0f};
    EXPECT_STREQ(GSDrivingState::ChooseSupportVehicle(all, 0.0f), "Hioctanetruck.veh");
    EXPECT_STREQ(GSDrivingState::ChooseSupportVehicle(all, 0.5f), "Recovery.veh");
    EXPECT_STREQ(GSDrivingState::ChooseSupportVehicle(all, 0.99f), "Explosivetruck.veh");
}

TEST_F(DrivingState, OnlyOneSupportTruckIsOutAndTheCountdownStartsAgain) {
    auto* d = new Driving;
    ASSERT_GT(Start(d), 0);
    d->SetSupportCountdown(0.01f);
    d->UpdatePlay();
    ASSERT_EQ(d->support.size(), 1u);
    EXPECT_GE(d->GetSupportCountdown(), 20.0f);
    EXPECT_LT(d->GetSupportCountdown(), 100.0f);
    d->canSpawn = false; // one is out
    d->SetSupportCountdown(0.01f);
    d->UpdatePlay();
    EXPECT_EQ(d->support.size(), 1u);
    EXPECT_GE(d->GetSupportCountdown(), 20.0f);
}


TEST_F(DrivingState, ATurboBurnsOnlyWithTheUpgradeOneStoredAndNoneBurningAndAPickupRefillsIt) {
    const StdUpgrade* turbo = trade.world().FindStdUpgrade(STD_UPGRADE_TURBO);
    ASSERT_NE(turbo, nullptr);
    // Without the upgrade: nothing is given at the start, nothing burns, nothing is taken.
    auto* d = new Driving;
    ASSERT_GT(Start(d), 0);
    EXPECT_EQ(trade.career().m_TurboCount, 0);
    trade.career().m_TurboCount = 1;
    d->OnTurboPressed();
    EXPECT_EQ(trade.career().m_TurboCount, 1);
    d->OnCollectedTurbo();
    EXPECT_EQ(trade.career().m_TurboCount, 1);
    root.KillChildState();
    root.Tick();
    // With it: one turbo at the start; pressed, it burns (draining) and a second press
    // does nothing; a pickup while it burns refills the meter instead of storing one.
    trade.career().GetCurrentTable()->Init();
    trade.career().GetCurrentTable()->SetOwned(turbo);
    ASSERT_TRUE(trade.career().HasTurboUpgrade());
    trade.career().m_TurboCount = 0;
    d = new Driving;
    ASSERT_GT(Start(d), 0);
    EXPECT_EQ(trade.career().m_TurboCount, 1);
    d->OnTurboPressed();
    EXPECT_EQ(trade.career().m_TurboCount, 0);
    EXPECT_EQ(d->TurboMeter().GetClipState(), GSDrainMeter::DRAINING);
    d->OnTurboPressed();
    EXPECT_EQ(trade.career().m_TurboCount, 0);
    d->OnCollectedTurbo();
    EXPECT_EQ(trade.career().m_TurboCount, 0) << "one burning counts as one held";
    EXPECT_FLOAT_EQ(d->TurboMeter().GetFraction(), 1.0f);
}

} // namespace

// The quad-damage knock over the rigid-body world: the victim's velocity changes by
// F x dt / m in the step after the force, and the same victim is knocked only once
// until another vehicle is hit.
struct QuadKnock : WorldFixture {};

TEST_F(QuadKnock, AFreeVictimGainsForceTimesStepOverMassAndIsKnockedOnce) {
    world.SetGravity(Vec3{0.0f, 0.0f, 0.0f});
    auto make = [&](Vec3 at) {
        auto* v = new GSVehicle(false, false, 0);
        EXPECT_TRUE(world.AddMover(v));
        v->CreateBody();
        v->SetMass(2000.0f);
        v->SetPosition(at);
        return v;
    };
    GSVehicle* victim = make(Vec3{0.0f, 50.0f, 0.0f});
    GSVehicle* other = make(Vec3{30.0f, 50.0f, 0.0f});
    GSDrivingState d;
    GameClock::SetTimeSeconds(10.0f);
    d.QuadDamage().Start();
    ASSERT_TRUE(d.QuadDamage().IsActive());
    RandNum::PushSeeds(1234, 5678);
    const float r1 = RandNum::RandUnit(), r2 = RandNum::RandUnit();
    RandNum::PopSeeds();
    RandNum::PushSeeds(1234, 5678);
    d.KnockVictim(victim, Vec3{0, 50, 0}, Vec3{1, 0, 0});
    d.KnockVictim(victim, Vec3{0, 50, 0}, Vec3{1, 0, 0}); // the same victim again: nothing
    RandNum::PopSeeds();
    EXPECT_EQ(g_LastQuadDamageVictim, victim);
    world.StepPhysics();
    // Identity axes: F = 3500000 x (r1, r2, 1.5).
    const float dt = 1.0f / 60.0f, m = 2000.0f;
    const Vec3 v = victim->GetPointVelocity(victim->GetPosition());
    EXPECT_NEAR(v.x, 3500000.0f * r1 * dt / m, 0.5f);
    EXPECT_NEAR(v.y, 3500000.0f * r2 * dt / m, 0.5f);
    EXPECT_NEAR(v.z, 3500000.0f * 1.5f * dt / m, 0.5f);
    EXPECT_GT(v.z, 40.0f);
    // Another vehicle, then the first again: both are knocked.
    d.KnockVictim(other, Vec3{30, 50, 0}, Vec3{1, 0, 0});
    EXPECT_EQ(g_LastQuadDamageVictim, other);
    d.KnockVictim(victim, Vec3{0, 50, 0}, Vec3{1, 0, 0});
    EXPECT_EQ(g_LastQuadDamageVictim, victim);
    // After 18 s quad damage is over: no knock.
    g_LastQuadDamageVictim = nullptr;
    GameClock::SetTimeSeconds(28.5f);
    d.KnockVictim(other, Vec3{30, 50, 0}, Vec3{1, 0, 0});
    EXPECT_EQ(g_LastQuadDamageVictim, nullptr);
}

} // namespace driving_state_test
