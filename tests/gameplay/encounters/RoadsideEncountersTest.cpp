// The bikers, the hobo, the power-up truck and the rock fall without an in-game state:
// the bikers' attack roll, grab meter and stolen amount (never more than is aboard, none
// from an empty trailer), a rider made to fall before the chase may end; the hobo's
// animation sets and his delivery bonus (only when delivered); the power-up truck's
// no-show; the rocks' names, layout and the one unit the first truck hit costs.

#include "EncounterFixture.h"
#include "TradeTestSupport.h"
#include "actors/characters/GSBikerCharacter.h"
#include "actors/characters/GSFallTrigger.h"
#include "actors/characters/GSHoboCharacter.h"
#include "actors/characters/GSSmallMovers.h"
#include "core/RandNum.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/encounters/GSBikerState.h"
#include "gameplay/encounters/GSHoboState.h"
#include "gameplay/encounters/GSPowerupTruckState.h"
#include "gameplay/encounters/GSRockFallState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "shell/GameClock.h"
#include "states/StateHooks.h"
#include "trading/world/WorldRecords.h"
#include "world/Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace roadside_encounters_test {

namespace {

using encountertest::StateTree;

// ---- Bikers ----

TEST(BikerChase, AttackRollsRiseWithTheHitsAndNineHitsAlwaysAttack) {
    struct Case {
        int32_t hits, draw;
        bool attack;
    };
    const Case cases[] = {
        {0, 0, true}, {0, 1, false}, {4, 4, true}, {4, 5, false}, {8, 8, true}, {8, 9, false}, {9, 9, true},
        {30, 9, true},
    };
    // The roll succeeds when the draw is not above the hits: with 4 hits a draw of 4 attacks and 5
    // does not. From 9 hits on, the draw of 9 passes as well.
    for (const Case& c : cases) EXPECT_EQ(GSBikerState::AttackRoll(c.hits, c.draw), c.attack) << c.hits << "/" << c.draw;
}

TEST(BikerChase, TheStolenAmountIsAtLeastOneAtMostHalfAndNeverMoreThanIsAboard) {
    // Fixed seeds make the 400 draws the same on each run, so the extremes found below do not
    // vary.
    RandNum::SetSeeds(1234, 5678);
    struct Case {
        int32_t used, low, high;
    };
    // The upper end is half the used space, rounded down, but at least 1 when something is aboard:
    // 11 gives 1 to 5, 1 gives 1 although its half is 0, and 0 gives 0.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 2}, {10, 1, 5}, {11, 1, 5}};
    for (const Case& c : cases) {
        // Both start outside the possible results, so the first draw replaces them.
        int32_t seenLow = 1000, seenHigh = -1;
        for (int i = 0; i < 400; ++i) {
            const int32_t a = encounter::StolenSpace(c.used);
            seenLow = std::min(seenLow, a);
            seenHigh = std::max(seenHigh, a);
        }
        // Equality, not a bound: both ends of the range have to be drawn as well as never passed.
        EXPECT_EQ(seenLow, c.low) << c.used;
        EXPECT_EQ(seenHigh, c.high) << c.used;
    }
}

// Opens AddRider to the tests, which supply riders by hand, and binds nothing of the game.
class TestBikers : public GSBikerState {
public:
    using GSBikerState::AddRider;

protected:
    void BindGame() override {}
};

struct Bikers : StateTree {
    void SetUp() override {
        StateTree::SetUp();
        // The data has to be read before a career can start on it, and the juror is fetched after
        // that. The bonus of 110 is the test's own figure, looked for in the tally later.
        ASSERT_EQ(trade.ReadDemo(), 0);
        trade.profile().StartCareer(800);
        trade.world().GetCurrentJuror()->m_BikerShakeoff_Bonus = 110;
        g_GameTimeSeconds = 100.0f;
    }
    void TearDown() override {
        // The state is shut down while the trade world and the clock still hold their values; the
        // global clock goes back to 0 last.
        StateTree::TearDown();
        g_GameTimeSeconds = 0.0f;
    }
    TestBikers* Start() {
        auto* bikers = new TestBikers;
        root.SpawnState(bikers, false, false);
        // Play step 4 is where the chase is running and the tests can drive it by calls and
        // messages.
        EXPECT_GE(StepUntil([&] { return bikers->GetPlayStep() == 4; }, 200), 0);
        return bikers;
    }
    TradeWorld trade;
};

TEST_F(Bikers, ARiderAboardFillsTheGrabMeterInFiveSecondsPausedWhileTheTruckSwaysAndCargoIsLost) {
    CargoHold& trailer = trade.career().m_TrailerHold;
    const int32_t before = trailer.GetUsedSpace();
    ASSERT_GT(before, 0) << "the first character starts with cargo";
    TestBikers* bikers = Start();
    EXPECT_EQ(bikers->GetPhase(), GSBikerState::FOLLOWING);
    bikers->StartAttack();
    EXPECT_EQ(bikers->GetPhase(), GSBikerState::ABOARD);
    // One second of steps. A meter that fills to 100 in 5 s gains 20 a second, or a third of a
    // point a step, so the tolerance of 0.5 allows for one step more or less.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_NEAR(bikers->GetGrabMeter(), 20.0f, 0.5f);
    root.Broadcast("GSBikerState", "BIKER:SWAYINGSTART", 0);
    // Another second with no gain, so the pause has to hold the meter, neither filling nor
    // emptying it.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_TRUE(bikers->IsGrabPaused());
    EXPECT_NEAR(bikers->GetGrabMeter(), 20.0f, 0.5f) << "held while the truck sways";
    root.Broadcast("GSBikerState", "BIKER:SWAYINGEND", 0);
    const int steps = StepUntil([&] { return bikers->IsCrateStolen(); }, 400);
    // After the pause 80 points are left, and at 20 a second that is 4 s, or 240 steps. A meter
    // restarted from 0 would need 300.
    EXPECT_NEAR(steps, 240, 3);
    EXPECT_LT(trailer.GetUsedSpace(), before);
    EXPECT_EQ(bikers->GetCratePickup(), nullptr) << "no rider on the trailer: nothing thrown";
    // Read before the message so that only the difference is checked, whatever the line held
    // already. The Step after the broadcast lets it take effect.
    const int32_t tally = trade.career().GetBonusTally().GetLineValue(GSBikerState::kTallyShakeoff);
    root.Broadcast("GSBikerState", "BIKER:FALLINGEND", 0);
    Step();
    EXPECT_EQ(trade.career().GetBonusTally().GetLineValue(GSBikerState::kTallyShakeoff) - tally, 110);
    bikers->ResetChase();
    EXPECT_EQ(bikers->GetPhase(), GSBikerState::FOLLOWING);
    EXPECT_EQ(bikers->GetGrabMeter(), 0.0f);
    // Ending the state has to clear the global pointer to the current biker state, or it would
    // point at a deleted object.
    root.KillChildState();
    Step();
    EXPECT_EQ(g_CurrentBikerState, nullptr);
}

TEST_F(Bikers, AnEmptyTrailerLosesNothingAndOneUnitAboardIsAllThatGoes) {
    CargoHold& trailer = trade.career().m_TrailerHold;
    TestBikers* bikers = Start();
    // Emptied after the start, because the career begins with cargo. StealCargo must then take
    // nothing and leave the crate flag unset.
    trailer.Clear();
    bikers->StealCargo();
    EXPECT_FALSE(bikers->IsCrateStolen());
    ResourceDef* r = nullptr;
    // Looks for a resource that takes one unit of space and that this trailer accepts, so adding
    // one unit makes the used space exactly 1. Null and undefined entries are skipped.
    for (int32_t i = 0; i < trade.world().GetResourceCount() && r == nullptr; ++i) {
        ResourceDef* each = trade.world().GetResource(i);
        if (each != nullptr && each->IsDefined() && each->GetUnitSize() == 1 && trailer.Accepts(each)) r = each;
    }
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(trailer.AddCargo(r, 1, 10), 1);
    // With 1 aboard the stolen amount is 1, so the hold ends empty.
    bikers->StealCargo();
    EXPECT_TRUE(bikers->IsCrateStolen());
    EXPECT_EQ(trailer.GetUsedSpace(), 0);
    root.KillChildState();
    Step();
}

TEST_F(Bikers, TheChaseCannotEndWhileARiderIsAboardAndMakesHimFallFirst) {
    TestBikers* bikers = Start();
    GSBikerCharacter rider;
    bikers->AddRider(&rider);
    // No animation runs here, so the test sets by hand the poses that the chase reads from the
    // rider.
    rider.SetPose(GSHijacker::POSE_RIDE);
    // CanLeave is more than a query: with a rider aboard it answers false, sends him the fall
    // request (behaviour 0) and marks the chase as leaving.
    EXPECT_FALSE(bikers->CanLeave());
    EXPECT_EQ(rider.GetBehaviour(), 0) << "told to fall";
    EXPECT_TRUE(bikers->IsLeaving());
    rider.SetPose(GSHijacker::POSE_FALL_FIRST);
    EXPECT_FALSE(bikers->CanLeave()) << "still falling";
    // Only when the rider is idle again does the same call answer true, so a caller has to keep
    // asking.
    rider.SetPose(GSHijacker::POSE_IDLE);
    EXPECT_TRUE(bikers->CanLeave());
    // Cleared just before the end, so that a non-zero value afterwards must come from the chase's
    // own ending.
    trade.world().m_GalleryMap.m_Conditions[GSBikerState::kNoLossGallery].met = 0;
    // The rider is a local of this test. The chase has to end and release him before he goes out
    // of scope; the null owner below confirms that it did.
    root.KillChildState();
    Step();
    EXPECT_EQ(rider.GetOwner(), nullptr);
    EXPECT_NE(trade.world().m_GalleryMap.m_Conditions[GSBikerState::kNoLossGallery].met, 0)
        << "an escape without losing cargo";
}

// A truck swerving hard from side to side: the sway flips between +12 and -12 a reading.
float g_Swerve = 12.0f;
// Flips the sign before writing, so successive readings differ by 24. The sign carries over
// between calls, and no reading is zero.
bool Swerving(Vec3* out) {
    g_Swerve = -g_Swerve;
    *out = Vec3{g_Swerve, 0.0f, 0.0f};
    return true;
}

TEST_F(Bikers, HardSwervesReachOnlyARiderWhoHasBoardedAndStopWithHisFall) {
    // The source and the root state are globals that the fixture does not restore, so both are
    // reset at the end. The checks in between are EXPECT, which do not leave the test early and
    // skip that.
    GSFallTrigger::SetSwaySource(&Swerving);
    SetRootState(&root); // where the fall watch's messages start
    TestBikers* bikers = Start();
    GSBikerCharacter rider;
    bikers->AddRider(&rider);
    rider.SetPose(GSHijacker::POSE_RIDE);
    // Following: swerving tells no one.
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FALSE(bikers->IsFallWatchOn());
    // -1 means no request is waiting, whereas a request to fall shows as 0.
    EXPECT_EQ(rider.GetBehaviour(), -1);
    // Aboard: a few swerves, and he is told to fall.
    bikers->StartAttack();
    // StartAttack turns the watch on; adding a rider in the riding pose was not enough.
    EXPECT_TRUE(bikers->IsFallWatchOn());
    EXPECT_GE(StepUntil([&] { return rider.GetBehaviour() != -1; }, 20), 0) << "FALL sent to the rider aboard";
    // His fall resets the chase: the watch goes off and tells no one again.
    bikers->ResetChase();
    EXPECT_FALSE(bikers->IsFallWatchOn());
    Step(); // what was sent before the reset arrives
    // Drops a fall request that was already on its way at the reset. Without this, the check after
    // the next ten steps could not tell an old message from a new one.
    rider.ClearRequests();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(rider.GetBehaviour(), -1);
    GSFallTrigger::SetSwaySource(nullptr);
    SetRootState(nullptr);
    // Ends the chase while the local rider still exists.
    root.KillChildState();
    Step();
}

// ---- Hobo ----

TEST(Hobo, TheAnimationSetFollowsTheTrailer) {
    struct Case {
        int32_t trailer;
        const char* file;
        const char* archive;
    };
    const Case cases[] = {{1, "hobo_tan.csa", "Hobo_Anim_Tan_Arc"},
                          {2, "hobo_fri.csa", "Hobo_Anim_Fri_Arc"},
                          {3, "hobo_flb.csa", "Hobo_Anim_Flb_Arc"},
                          {0, "hobo_tan.csa", "Hobo_Anim_Tan_Arc"}};
    // Goes from trailer to set and from set to file and archive, so a mismatch between the two
    // lookups shows. Trailer 0 gets the same set as trailer 1.
    for (const Case& c : cases) {
        const int32_t set = GSHoboState::AnimationSet(c.trailer);
        EXPECT_STREQ(GSHoboState::AnimationFile(set), c.file) << c.trailer;
        EXPECT_STREQ(GSHoboState::AnimationArchive(set), c.archive) << c.trailer;
    }
}

class TestHobo : public GSHoboState {
public:
    TestHobo() : GSHoboState(Params()) {}
    // Static because its result is passed to the base constructor, before the object exists.
    static LocalStateParams Params() {
        LocalStateParams p;
        p.regionId = 0;
        p.regionKind = 11;
        return p;
    }
    // Links both ways, the state to the hobo and the hobo to his owner, without running a load.
    void Give(GSHoboCharacter* hobo) {
        m_HoboRef.Set(hobo);
        hobo->SetOwner(this);
    }
    // The polled unload to its end (bounded).
    bool UnloadAll() {
        Stop();
        // Unload does a part of its work per call and answers 0 when done; 100 calls keep an
        // unload that never finishes from hanging the test.
        for (int i = 0; i < 100; ++i) {
            if (Unload() == 0) return true;
        }
        return false;
    }

protected:
    void BindGame() override {}
};

// No state tree: the tests hold their states as locals and call them directly, over a demo career
// with a known bonus of 150.
struct HoboRide : testing::Test {
    void SetUp() override {
        ASSERT_EQ(trade.ReadDemo(), 0);
        trade.profile().StartCareer(800);
        trade.world().GetCurrentJuror()->m_hobo_Bonus = 150;
    }
    TradeWorld trade;
};

TEST_F(HoboRide, OnlyADeliveredHoboPaysTheBonusAndCountsOnce) {
    struct Case {
        const char* how;
        bool delivered;
    };
    const Case cases[] = {{"asked to end while riding", true}, {"fell off", false}, {"never boarded", false}};
    for (const Case& c : cases) {
        // The career is shared by the three cases, so tally and count are read anew each time and
        // only the differences are checked.
        const int32_t tally = trade.career().GetBonusTally().GetLineValue(GSHoboState::kTallyLine);
        const int32_t count = trade.profile().m_HobosDelivered;
        // Declared before the state, so the state is destroyed first and can still reach the hobo.
        GSHoboCharacter hobo;
        TestHobo state;
        // Construction registers the state in the global; after the loop it must be null again,
        // which each destructor has to see to.
        EXPECT_EQ(g_CurrentHoboState, &state);
        state.Give(&hobo);
        // The label also selects the steps below, so rewording one in the table without its
        // comparison changes what the case does.
        if (std::strcmp(c.how, "never boarded") != 0) {
            state.StartEncounter();
            EXPECT_TRUE(state.IsAboard());
            hobo.SetPose(GSHijacker::POSE_RIDE);
        }
        if (std::strcmp(c.how, "asked to end while riding") == 0) {
            // As with the bikers, the first CanLeave asks the hobo to get off (behaviour 0) and
            // answers false; once he is idle it answers true, and the ride counts as delivered.
            EXPECT_FALSE(state.CanLeave()) << "he hops off first";
            EXPECT_EQ(hobo.GetBehaviour(), 0);
            hobo.SetPose(GSHijacker::POSE_IDLE);
            EXPECT_TRUE(state.CanLeave());
        } else if (std::strcmp(c.how, "fell off") == 0) {
            state.EndEncounter(false);
        }
        ASSERT_TRUE(state.UnloadAll()) << c.how;
        // Checked after the unload has finished: 150 and one more hobo for the delivered case,
        // nothing for the other two.
        EXPECT_EQ(trade.career().GetBonusTally().GetLineValue(GSHoboState::kTallyLine) - tally, c.delivered ? 150 : 0)
            << c.how;
        EXPECT_EQ(trade.profile().m_HobosDelivered - count, c.delivered ? 1 : 0) << c.how;
        EXPECT_FALSE(hobo.IsEnabled()) << c.how;
    }
    EXPECT_EQ(g_CurrentHoboState, nullptr);
}

// ---- Power-up truck ----

// (The state tree's end releases the managers of the states that did show.)
struct PowerupTruck : StateTree {};

TEST_F(PowerupTruck, ANoShowLoadsNothingAndMakesNoCrate) {
    int noShows = 0;
    // Tries fixed seed pairs (3 gives 3 and 21) until three occasions turn out to be no-shows.
    // Forty tries are the limit, and the count is checked after the loop so that too few fail.
    for (uint32_t seed = 1; seed <= 40 && noShows < 3; ++seed) {
        RandNum::SetSeeds(seed, seed * 7u);
        LocalStateParams p;
        p.regionKind = 7;
        GSPowerupTruckState state(p);
        state.Setup();
        // Setup makes the decision, so the flag is read after it. A truck that does show is
        // stopped and skipped.
        if (!state.IsNoShow()) {
            state.Stop();
            continue;
        }
        ++noShows;
        EXPECT_EQ(state.Load(), 0) << "done at once";
        EXPECT_FALSE(state.CreateCrate());
        EXPECT_EQ(state.GetCratesMade(), 0);
        state.Stop();
    }
    EXPECT_EQ(noShows, 3) << "about half the occasions";
    // The border of the draw: 4 is still cargo, 5 is not.
    EXPECT_TRUE(GSPowerupTruckState::IsCargoDraw(4));
    EXPECT_FALSE(GSPowerupTruckState::IsCargoDraw(5));
}

// ---- Rock fall ----

TEST(RockFall, RockNamesAndTheirGridAroundTheFallPoint) {
    char model[32], graphics[32];
    GSRockFallState::TypeNames(0, false, model, graphics, 32);
    EXPECT_STREQ(model, "rock0.mov");
    EXPECT_STREQ(graphics, "rock0");
    GSRockFallState::TypeNames(2, true, model, graphics, 32);
    EXPECT_STREQ(model, "snowrock2.mov");
    EXPECT_STREQ(graphics, "snowrock2");
    // One rock of type 0, two of type 1 and one of type 2 make the four positions listed below.
    EXPECT_EQ(GSRockFallState::RocksOfType(0) + GSRockFallState::RocksOfType(1) + GSRockFallState::RocksOfType(2), 4);
    // Fall point (100, 20, 50), first axis +x, third axis +z: the grid starts 8 back
    // along x and 1.5 up; type k is row k, 8 apart along z; type 1's two rocks 8 apart.
    const Vec3 expected[4] = {{92.0f, 21.5f, 50.0f}, {92.0f, 21.5f, 58.0f}, {100.0f, 21.5f, 58.0f}, {92.0f, 21.5f, 66.0f}};
    for (int n = 0; n < 4; ++n) {
        // For n = 2, the second rock of type 1: x = 100 - 8 + 8 = 100, y = 20 + 1.5 = 21.5, z = 50
        // + 1 * 8 = 58.
        const Vec3 p = GSRockFallState::RockStart(n, Vec3{100.0f, 20.0f, 50.0f}, Vec3{1.0f, 0.0f, 0.0f},
                                                  Vec3{0.0f, 0.0f, 1.0f});
        EXPECT_FLOAT_EQ(p.x, expected[n].x) << n;
        EXPECT_FLOAT_EQ(p.y, expected[n].y) << n;
        EXPECT_FLOAT_EQ(p.z, expected[n].z) << n;
    }
}

class TestRockFall : public GSRockFallState {
public:
    TestRockFall() : GSRockFallState(Params()) {}
    static LocalStateParams Params() {
        LocalStateParams p;
        p.regionKind = 12;
        return p;
    }
    // Puts a rock of the test into the state's array without loading one. The state keeps a bare
    // pointer, so the test has to take it out again.
    void SetRock(int n, GSRock* rock) { m_Rocks[n] = rock; }

protected:
    void BindGame() override {}
};

struct Rocks : HoboRide {
    void SetUp() override {
        // The career comes first, then the event buffer, emptied and with one frame closed so that
        // the hits start in a fresh frame. The truck becomes the player's mover, which is how a
        // hit is known to be the truck's.
        HoboRide::SetUp();
        Events::Init(4096);
        Events::ResetAll();
        Events::EndFrame(0.02f);
        g_PlayerMover = &truck;
    }
    void TearDown() override {
        // The truck belongs to the fixture, so the global must not keep pointing at it after the
        // test.
        g_PlayerMover = nullptr;
        Events::Shutdown();
    }
    Mover truck;
};

TEST_F(Rocks, OnlyTheFirstTruckHitCostsOneUnitOfTheChosenCargo) {
    CargoHold& trailer = trade.career().m_TrailerHold;
    // A trailer with more than one unit is needed for the state to choose a cargo at all.
    ASSERT_GT(trailer.GetUsedSpace(), 1);
    TestRockFall state;
    ASSERT_NE(state.GetChosenCargo(), nullptr);
    // Counted after construction, which picks the cargo but does not yet take anything.
    const int32_t units = trailer.GetUnits(state.GetChosenCargo());
    GSRock rock;
    state.SetRock(0, &rock);
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    for (int hit = 0; hit < 3; ++hit) {
        // Each pass builds one collision, lets CheckHits read it and then closes the frame, so the
        // three hits fall in separate frames.
        Events::Build<MoverCollisionEvent>(&truck, &rock, 6.0f, 0.0f, zero, zero, zero);
        state.CheckHits();
        Events::EndFrame(0.02f);
        EXPECT_TRUE(state.IsCargoLost());
        // The same figure in all three passes: the first hit takes the unit, and the lost flag
        // stays set while later hits take no more.
        EXPECT_EQ(trailer.GetUnits(state.GetChosenCargo()), units - 1) << "hit " << hit;
    }
    // The rock is declared after the state and so destroyed before it; clearing the entry keeps
    // the state's destructor from meeting a dangling pointer.
    state.SetRock(0, nullptr);
}

TEST_F(Rocks, ATrailerWithOneUnitOrLessGivesNoChosenCargoAndHitsCostNothing) {
    CargoHold& trailer = trade.career().m_TrailerHold;
    // Emptied before the state is built, because the cargo is chosen during construction.
    trailer.Clear();
    TestRockFall state;
    EXPECT_EQ(state.GetChosenCargo(), nullptr);
    GSRock rock;
    state.SetRock(0, &rock);
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    Events::Build<MoverCollisionEvent>(&truck, &rock, 6.0f, 0.0f, zero, zero, zero);
    state.CheckHits();
    // With no chosen cargo the hit is still read, but nothing is taken and the flag stays false.
    EXPECT_FALSE(state.IsCargoLost());
    state.SetRock(0, nullptr);
}

} // namespace

} // namespace roadside_encounters_test
