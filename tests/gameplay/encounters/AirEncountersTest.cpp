// The encounters from the air over a state tree of the test's own (no in-game state, no
// land): the police helicopter's start over the truck, its officer on the rope and the
// chase told it came, its stand-down, and an officer whose data never comes; the UFO's
// attack chance, what "TAKESTOCK" takes from which cargo, the crate's flight, the
// no-show, a win by leaving the region (the bonus), a loss to the beam, and the
// banana-men mission's receiver.

#include "EncounterFixture.h"
#include "TradeTestSupport.h"
#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/characters/GSUFO.h"
#include "actors/vehicles/GSVehicle.h"
#include "core/RandNum.h"
#include "gameplay/encounters/EncounterMakers.h"
#include "gameplay/encounters/GSCopState.h"
#include "gameplay/encounters/GSPoliceHelicopterState.h"
#include "gameplay/encounters/GSUFOState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "trading/world/WorldRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace air_encounters_test {

namespace {

using encountertest::StateTree;

// The running game as the encounters see it: the player's trailer.
class TrailerLink : public GameStateLink {
public:
    T_ARCBANK* GetLocalBank() const override { return nullptr; }
    int32_t GetHoldOff() const override { return 0; }
    void SetHoldOff(int32_t) override {}
    // Whatever the fixture put in the public pointer below; it is null until Air::SetUp has run,
    // which sets it before it makes this link the running game.
    VehicleMover* PlayerTrailer() const override { return trailer; }
    VehicleMover* trailer = nullptr;
};

// A state that records what reaches its name.
class Recorder : public States::BaseState {
public:
    explicit Recorder(const char* name) { SetName(name); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        // The text is copied into a string, so the record does not depend on how long the message
        // lives. The base class still handles the message afterwards.
        texts.push_back(message->text);
        BaseState::OnMessage(message);
    }
    // Counts exact matches, upper and lower case told apart, so a report spelt any other way
    // counts as 0.
    int Count(const char* text) const {
        int n = 0;
        for (const std::string& t : texts) n += t == text ? 1 : 0;
        return n;
    }
    std::vector<std::string> texts;
};

// The truck at the origin and its trailer 6 behind, a root the movers' reports reach.
struct Air : StateTree {
    // The order matters: the demo world is read before the career starts on it, and the link gets
    // its trailer before it is made the running game.
    void SetUp() override {
        StateTree::SetUp();
        ASSERT_EQ(trade.ReadDemo(), 0);
        trade.profile().StartCareer(800);
        truck.SetPosition(Vec3{0.0f, 0.0f, 0.0f});
        trailer.SetPosition(Vec3{0.0f, 0.0f, -6.0f});
        g_PlayerMover = &truck;
        link.trailer = &trailer;
        GameStateLink::SetRunning(&link);
        SetRootState(&root);
        // This flag is a global that a helicopter state raises and lowers, so it is put down here
        // in case an earlier test left it up.
        g_PoliceHeliPresent = false;
    }
    // The base teardown runs while the globals still point at this fixture's root, link and truck.
    // They are cleared only afterwards, because those objects die with the fixture.
    void TearDown() override {
        StateTree::TearDown();
        SetRootState(nullptr);
        GameStateLink::SetRunning(nullptr);
        g_PlayerMover = nullptr;
    }
    // Starts a recorder beside whatever child the root runs. The numbers go up from 20 (20 for the
    // first, 21 for the next), so two listeners in one test do not share one. Call it before the
    // state under test starts, or its first reports are missed.
    Recorder* Listen(const char* name) {
        auto* r = new Recorder(name);
        root.SpawnSubState(static_cast<int32_t>(listeners++) + 20, r, false, false);
        Step();
        return r;
    }
    // Whether a state of that name still runs under the root.
    bool Running(const char* name) {
        // Only the root's own child is looked at, nothing deeper. No child at all counts as not
        // running, and that check has to come before the name is read.
        const States::BaseState* c = root.GetChild();
        return c != nullptr && std::string(c->GetName()) == name;
    }
    TradeWorld trade;
    GSVehicle truck{false, false, 0};
    GSVehicle trailer{false, false, 3};
    TrailerLink link;
    int listeners = 0;
};

// ---- Police helicopter ----

TEST(PoliceHelicopter, StartsTwentyAboveTheTruckAndUpToTenAwayInTheDrawnDirection) {
    // The drawn x and z are scaled by 10 and the height is always 20 over the truck: for {0.6, 0,
    // 0.8} that is x 100 + 6 = 106, y 5 + 20 = 25 and z -40 + 8 = -32.
    struct Case {
        Vec3 random, expected;
    };
    const Vec3 truck{100.0f, 5.0f, -40.0f};
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {100.0f, 25.0f, -40.0f}},
        {{1.0f, 0.0f, 0.0f}, {110.0f, 25.0f, -40.0f}},
        {{0.0f, -1.0f, -1.0f}, {100.0f, 25.0f, -50.0f}}, // the vector's height is not used
        {{0.6f, 0.0f, 0.8f}, {106.0f, 25.0f, -32.0f}},
    };
    for (const Case& c : cases) {
        const Vec3 p = GSPoliceHelicopterState::StartPosition(truck, c.random);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        EXPECT_FLOAT_EQ(p.z, c.expected.z);
    }
    // Fixed seeds make the 200 draws the same on every run. The distance is measured on the ground
    // plane only, with a small allowance for float rounding; a drawn vector longer than 1 would
    // break the limit of 10.
    RandNum::SetSeeds(5u, 11u);
    for (int i = 0; i < 200; ++i) {
        Vec3 r{0.0f, 0.0f, 0.0f};
        RandNum::RandVector(&r);
        const Vec3 p = GSPoliceHelicopterState::StartPosition(truck, r);
        EXPECT_LE(std::hypot(p.x - truck.x, p.z - truck.z), 10.0f + 1e-4f);
        EXPECT_FLOAT_EQ(p.y, 25.0f);
    }
}

TEST(PoliceHelicopter, TheChaseAsksForModeFourteenInItsRegionAndTheMakersBuildBothAirStates) {
    const GSLocalMessage m = GSCopState::HelicopterMessage(7);
    EXPECT_EQ(m.type, 7);
    EXPECT_EQ(m.mode, 14);
    EXPECT_EQ(m.extra, 7);
    // The five payload words in the order the helicopter state's constructor receives them; a
    // failure prints the index of the word that differs.
    const int32_t params[5] = {1, 0, -1, 0, 9};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(m.PayloadWord(n), params[n]) << n;

    g_PoliceHeliPresent = false;
    // The maker hands over a bare pointer, which the test owns from here. The cast gives null for
    // a missing state as well as for a wrong type, so one check covers both. The presence flag
    // follows the object's lifetime: up once it is made, down when it is deleted, with no state
    // tree involved.
    std::unique_ptr<States::BaseState> heli(EncounterMakers::MakeLocalEncounter(m));
    ASSERT_NE(dynamic_cast<GSPoliceHelicopterState*>(heli.get()), nullptr);
    EXPECT_TRUE(g_PoliceHeliPresent) << "the chase calls no second helicopter while it exists";
    heli.reset();
    EXPECT_FALSE(g_PoliceHeliPresent);

    GSLocalMessage ufo;
    ufo.type = 7;
    ufo.mode = 13;
    std::unique_ptr<States::BaseState> made(EncounterMakers::MakeLocalEncounter(ufo));
    ASSERT_NE(dynamic_cast<GSUFOState*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<GSUFOState*>(made.get())->GetKind(), 13);
}

// The helicopter state with its lookups answered from plain members, so a test decides what
// "comes": a null heli is a helicopter that never arrives, and officerMade false is an officer who
// never does. Set these before the state is spawned, since it asks while it loads.
class TestHeli : public GSPoliceHelicopterState {
public:
    // The message is a temporary that is gone once the base constructor returns, so its params can
    // be read only during that call.
    TestHeli() : GSPoliceHelicopterState(GSCopState::HelicopterMessage(1).payload.params) {}
    GSPoliceHelicopter* heli = nullptr;
    GSPoliceCharacter* officer = nullptr;
    bool officerMade = true;
    MoverMgr* managerSlot = nullptr;

protected:
    void BindGame() override {}
    MoverMgr** OfficerManagerSlot() override { return &managerSlot; }
    Mover* FindMover(int32_t id) const override {
        // A null heli comes back as it is, which the state sees as not found. The officer is
        // handed out only while officerMade is set, in step with CountOfficers below, so that the
        // two answers never contradict each other.
        if (id == kHelicopterId) return heli;
        return id == kOfficerId && officerMade ? officer : nullptr;
    }
    int32_t CountOfficers() const override { return officerMade ? 1 : 0; }
    bool InRegion() const override { return true; }
};

struct Helicopter : Air {
    // The state under the root, loaded; the steps it took, or -1.
    int Load(TestHeli* state) {
        // The movers go in before the spawn so the state can find them from its first step. This
        // overwrites heli, so a test that wants no helicopter has to spawn its state itself.
        state->heli = &heli;
        state->officer = &officer;
        root.SpawnState(state, false, false);
        // The limit of 2000 steps is about 33 seconds at 60 steps a second; any wait inside the
        // load has to end before that, or the caller sees -1.
        return StepUntil([&] { return state->GetHeliLoadStep() == 5; }, 2000);
    }
    GSPoliceHelicopter heli;
    GSPoliceCharacter officer;
};

TEST_F(Helicopter, ItComesOverTheTruckWithTheOfficerOnItsRopeAndTellsTheChase) {
    Recorder* cop = Listen("GSCopState");
    auto* state = new TestHeli;
    EXPECT_TRUE(g_PoliceHeliPresent);
    ASSERT_GE(Load(state), 0);
    Step();
    EXPECT_TRUE(heli.IsEnabled());
    // The truck stands at the origin, so the start position is height 20 and the distance from the
    // truck is simply the length of x and z.
    EXPECT_FLOAT_EQ(heli.GetPosition().y, 20.0f);
    EXPECT_LE(std::hypot(heli.GetPosition().x, heli.GetPosition().z), 10.0f + 1e-4f);
    EXPECT_EQ(heli.m_LandCollisions, 0);
    EXPECT_EQ(heli.GetFlightMode(), GSFlyingMover::FOLLOW) << "it follows the trailer";
    EXPECT_EQ(heli.GetTarget(), &trailer);
    EXPECT_EQ(heli.GetOfficer(), &officer);
    EXPECT_EQ(officer.GetCarrier(), &trailer) << "he drops onto the trailer";
    EXPECT_EQ(officer.m_RopeCarrier.Get(), &heli);
    EXPECT_EQ(cop->Count("Spawned:Chopper"), 1);
}

TEST_F(Helicopter, OnlyKillYourselfInAnyCaseSendsItAwayAndTheOfficerGoesWithIt) {
    auto* state = new TestHeli;
    ASSERT_GE(Load(state), 0);
    // Neither text may end the state: after each one it gets five steps in which it could leave,
    // and it must still be running.
    for (const char* ignored : {"ST_LeaveState", "HeliCopLanded"}) {
        root.Broadcast(GSPoliceHelicopterState::kStateName, ignored, 0);
        for (int i = 0; i < 5; ++i) Step();
        EXPECT_TRUE(Running(GSPoliceHelicopterState::kStateName)) << ignored;
    }
    // Written all in lower case, which covers the match in any case. The state needs some steps to
    // go, and 300 of them (5 seconds) is the most it may take.
    root.Broadcast(GSPoliceHelicopterState::kStateName, "killyourself", 0);
    EXPECT_GE(StepUntil([&] { return !Running(GSPoliceHelicopterState::kStateName); }, 300), 0);
    EXPECT_FALSE(officer.IsEnabled());
    EXPECT_FALSE(g_PoliceHeliPresent) << "the chase may call again";
}

TEST_F(Helicopter, AnOfficerWhoNeverComesLeavesTheHelicopterToFlyAloneAndAHelicopterThatNeverComesEndsIt) {
    Recorder* cop = Listen("GSCopState");
    auto* alone = new TestHeli;
    // Load still sets the officer pointer, but this switch hides him from both FindMover and
    // CountOfficers, so the state has to give up on him by itself.
    alone->officerMade = false;
    ASSERT_GE(Load(alone), 0) << "the officer's wait is bounded";
    EXPECT_TRUE(heli.IsEnabled());
    EXPECT_EQ(heli.GetOfficer(), nullptr);
    Step();
    EXPECT_EQ(cop->Count("Spawned:Chopper"), 1);
    // The first state must be gone before the second is spawned under the same root. Once Running
    // says no, the pointer must not be used again.
    alone->LeaveState();
    ASSERT_GE(StepUntil([&] { return !Running(GSPoliceHelicopterState::kStateName); }, 300), 0);

    auto* none = new TestHeli;
    none->heli = nullptr;
    none->officer = &officer;
    // Spawned directly because Load would put the helicopter back in. The same recorder goes on
    // listening, so the count staying at 1 shows that this state reported nothing.
    root.SpawnState(none, false, false);
    EXPECT_GE(StepUntil([&] { return !Running(GSPoliceHelicopterState::kStateName); }, 300), 0);
    EXPECT_EQ(cop->Count("Spawned:Chopper"), 1) << "nothing came, nothing told";
    EXPECT_FALSE(g_PoliceHeliPresent);
}

// ---- UFO ----

TEST(Ufo, FourDrawsInAHundredAttackAndAtMostTwoUnitsAreTaken) {
    int attacks = 0;
    // Every draw from 0 to 99 is tried once, so the sum is the exact chance: 96, 97, 98 and 99
    // attack, 4 in 100.
    for (int32_t draw = 0; draw < 100; ++draw) attacks += GSUFOState::AttackRoll(draw) ? 1 : 0;
    EXPECT_EQ(attacks, 4);
    EXPECT_FALSE(GSUFOState::AttackRoll(95));
    EXPECT_TRUE(GSUFOState::AttackRoll(96));
    const int32_t taken[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {40, 2}};
    for (const auto& t : taken) EXPECT_EQ(GSUFOState::UnitsTaken(t[0]), t[1]) << t[0];
}

class TestUfo : public GSUFOState {
public:
    // Params is static because it is called for the base constructor's argument, before this
    // object exists.
    TestUfo() : GSUFOState(Params()) {}
    static LocalStateParams Params() {
        LocalStateParams p;
        p.moverCount = 1;
        p.usesManager = 1;
        p.regionId = 4;
        p.regionKind = 3;
        return p;
    }
    GSUFO* ufo = nullptr;
    // Clearing this is how a test drives the truck out of the region; the state reads it through
    // InRegion below.
    bool inRegion = true;
    Vec3 point{50.0f, 2.0f, 30.0f};

protected:
    void BindGame() override {}
    GSUFO* FindUfo() const override { return ufo; }
    bool FindActionPoint(Vec3* at) const override {
        *at = point;
        return true;
    }
    bool InRegion() const override { return inRegion; }
};

struct Saucer : Air {
    void SetUp() override {
        Air::SetUp();
        // Air::SetUp has to come first: the profile, the juror and the trailer hold changed here
        // come from the world and career it sets up.
        trade.profile().m_GameMode = 2; // a mission: the UFO always shows
        trade.world().GetCurrentJuror()->m_ufo_Bonus = 130;
        hold().Clear();
    }
    CargoHold& hold() { return trade.career().m_TrailerHold; }
    // Two resources that the trailer takes, the first the dearer (the demo world has one
    // per container: another one is moved into the trailer's).
    void TwoCargoes(ResourceDef** dear, ResourceDef** cheap) {
        *dear = *cheap = nullptr;
        // The first resource the trailer accepts becomes the dear one; further accepted ones are
        // passed over. The first refused one with a unit size of 1 becomes the cheap one and ends
        // the search. Prices are set by hand below, so which is dearer does not depend on the demo
        // data.
        for (int32_t i = 0; i < trade.world().GetResourceCount() && *cheap == nullptr; ++i) {
            ResourceDef* r = trade.world().GetResource(i);
            if (r == nullptr) continue;
            if (*dear == nullptr && hold().Accepts(r)) {
                *dear = r;
            } else if (!hold().Accepts(r) && r->m_UnitSize == 1) {
                *cheap = r;
            }
        }
        ASSERT_NE(*dear, nullptr);
        ASSERT_NE(*cheap, nullptr);
        (*cheap)->m_ContainerType = hold().GetContainer();
        ASSERT_TRUE(hold().Accepts(*cheap));
        (*dear)->m_AveragePrice = 900;
        (*cheap)->m_AveragePrice = 100;
    }
    // The state under the root, played into its Play stage.
    TestUfo* Play() {
        auto* state = new TestUfo;
        state->ufo = &ufo;
        root.SpawnState(state, false, false);
        EXPECT_GE(StepUntil([&] { return state->GetStage() == GSStagedState::PLAY; }, 2000), 0);
        return state;
    }
    int Tally() { return trade.career().GetBonusTally().GetLineValue(GSUFOState::kTallyLine); }
    GSUFO ufo;
};

TEST_F(Saucer, TakeStockTakesTwoOfTheDearestCargoWithTwoAboardOrNothing) {
    ResourceDef *dear = nullptr, *cheap = nullptr;
    TwoCargoes(&dear, &cheap);
    struct Case {
        const char* what;
        int32_t dearUnits, cheapUnits;
        int32_t dearLeft, cheapLeft;
        bool crate;
    };
    // The dearest cargo with at least two units loses two. With 1 dear and 4 cheap the dear one is
    // too few, so the cheap one goes from 4 to 2; with 1 and 1 neither qualifies, and no crate
    // flies.
    const Case cases[] = {
        {"the dearer of two", 5, 3, 3, 3, true},
        {"the dearer has one unit only", 1, 4, 1, 2, true},
        {"two units, both go", 0, 2, 0, 0, true},
        {"nothing with two units", 1, 1, 1, 1, false},
        {"an empty trailer", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        hold().Clear();
        if (c.dearUnits > 0) {
            ASSERT_EQ(hold().AddCargo(dear, c.dearUnits, 10), c.dearUnits);
        }
        if (c.cheapUnits > 0) {
            ASSERT_EQ(hold().AddCargo(cheap, c.cheapUnits, 10), c.cheapUnits);
        }
        TestUfo state;
        // The state is driven by hand here, without a tree. Setup chooses the wanted cargo from
        // what is aboard, so the hold must be filled before it is called.
        state.Setup();
        EXPECT_EQ(state.GetWantedCargo() == nullptr, !c.crate) << c.what;
        state.TakeStock();
        // A second take would leave 1 of the 5 dear units in the first case instead of 3.
        state.TakeStock(); // once only
        EXPECT_EQ(hold().GetUnits(dear), c.dearLeft) << c.what;
        EXPECT_EQ(hold().GetUnits(cheap), c.cheapLeft) << c.what;
        EXPECT_EQ(state.IsCrateFlying(), c.crate) << c.what;
        state.Stop();
    }
}

TEST_F(Saucer, TheCrateRisesFromTheTrailerIntoTheSaucerInThreeAndAThirdSeconds) {
    ResourceDef *dear = nullptr, *cheap = nullptr;
    TwoCargoes(&dear, &cheap);
    hold().AddCargo(dear, 4, 10);
    auto* state = Play();
    ufo.SetPosition(Vec3{0.0f, 16.0f, -6.0f}); // hovering over the trailer
    root.Broadcast(GSUFOState::kStateName, "TAKESTOCK", 0);
    Step();
    ASSERT_TRUE(state->IsCrateFlying());
    int steps = 0;
    float halfway = -1.0f;
    // The crate is flown by direct calls so that each one can be counted; the limit of 400 stops
    // the loop if it never arrives. A full flight is 1 / 0.3 = 3.33 seconds, 200 steps. The saucer
    // is 16 up, so 99 steps give 16 x 99 / 200 = 7.92.
    while (state->IsCrateFlying() && steps < 400) {
        state->FlyCrate();
        if (++steps == 100) halfway = state->GetCratePosition().y;
    }
    EXPECT_NEAR(steps, 200, 1) << "0.3 of the way a second at 60 steps a second";
    EXPECT_NEAR(halfway, 8.0f * 99.0f / 100.0f, 0.01f) << "at the 100th step it has flown 99 steps of 200";
    EXPECT_FLOAT_EQ(state->GetCratePosition().x, 0.0f);
    EXPECT_FLOAT_EQ(state->GetCratePosition().z, -6.0f);
}

TEST_F(Saucer, OnTheOpenRoadHalfTheEntriesAreNoShowsThatLoadNothingAndPayNothing) {
    trade.profile().m_GameMode = 1;
    int noShows = 0, shows = 0;
    uint32_t noShowSeed = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // Each seed gives one repeatable draw, so the split between shows and no-shows is the same
        // on every run. The limits of more than 8 in 40 are kept well below the expected half.
        RandNum::SetSeeds(seed, seed * 13u);
        TestUfo state;
        state.Setup();
        if (!state.IsNoShow()) {
            ++shows;
            state.Stop();
            continue;
        }
        ++noShows;
        // Keeps the first seed that gave a no-show, to replay it in a spawned state below. 0 can
        // stand for "none yet" because the seeds start at 1.
        noShowSeed = noShowSeed == 0 ? seed : noShowSeed;
        EXPECT_EQ(state.Load(), 0) << "nothing to load";
        EXPECT_EQ(state.GetWantedCargo(), nullptr);
        state.Stop();
        EXPECT_EQ(state.Unload(), 0) << "nothing to unload";
    }
    EXPECT_GT(noShows, 8);
    EXPECT_GT(shows, 8);

    // A no-show runs until its region is left, then ends without a bonus.
    RandNum::SetSeeds(noShowSeed, noShowSeed * 13u);
    const int tally = Tally();
    auto* state = new TestUfo;
    state->ufo = &ufo;
    root.SpawnState(state, false, false);
    for (int i = 0; i < 60; ++i) Step();
    ASSERT_TRUE(Running(GSUFOState::kStateName));
    ASSERT_TRUE(state->IsNoShow());
    EXPECT_EQ(state->GetUfo(), nullptr) << "no UFO";
    // The fixture's UFO was there to be found, so its height of 0 shows that the state never
    // placed it.
    EXPECT_FLOAT_EQ(ufo.GetPosition().y, 0.0f) << "not brought over the road";
    state->inRegion = false;
    EXPECT_GE(StepUntil([&] { return !Running(GSUFOState::kStateName); }, 100), 0);
    EXPECT_EQ(Tally(), tally);

    trade.profile().m_GameMode = 2;
    // These seeds are the first 20 of the open-road loop; only the game mode differs.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        RandNum::SetSeeds(seed, seed * 13u);
        TestUfo mission;
        mission.Setup();
        EXPECT_FALSE(mission.IsNoShow()) << "a mission always gets its UFO";
        mission.Stop();
    }
}

TEST_F(Saucer, LeavingTheRegionDuringTheWarningWinsOnceTheWarningHasPlayedAndTheUfoFlees) {
    ResourceDef *dear = nullptr, *cheap = nullptr;
    TwoCargoes(&dear, &cheap);
    hold().AddCargo(dear, 4, 10);
    const int tally = Tally();
    auto* state = new TestUfo;
    state->ufo = &ufo;
    // Out of the region before the state even starts, yet it must still load the UFO and play its
    // warning before the win counts.
    state->inRegion = false;
    root.SpawnState(state, false, false);
    ASSERT_GE(StepUntil([&] { return state->GetUfoLoadStep() >= 3; }, 2000), 0);
    EXPECT_TRUE(ufo.IsEnabled());
    // The action point lies at height 2, so 2 + 16 = 18.
    EXPECT_FLOAT_EQ(ufo.GetPosition().y, 18.0f) << "16 above its action point";
    EXPECT_EQ(ufo.GetTarget(), &truck);
    EXPECT_GE(StepUntil([&] { return !Running(GSUFOState::kStateName); }, 2000), 0) << "no wait is left hanging";
    EXPECT_EQ(Tally() - tally, 130);
    // The UFO belongs to the fixture and outlives the state, so it can still be asked after the
    // state has gone.
    EXPECT_EQ(ufo.GetMode(), GSUFO::RUNNING_AWAY);
    EXPECT_TRUE(ufo.IsFleeing());
    EXPECT_EQ(hold().GetUnits(dear), 4) << "nothing taken";
}

TEST_F(Saucer, AHoveringUfoTakesTheCargoAndTheBananaMenMissionIsToldOfTheLock) {
    ResourceDef *dear = nullptr, *cheap = nullptr;
    TwoCargoes(&dear, &cheap);
    hold().AddCargo(dear, 5, 10);
    Recorder* mission = Listen("GSBananaMenMission");
    RandNum::SetSeeds(3u, 9u);
    const int tally = Tally();
    TestUfo* state = Play();
    // The mission takes the UFO's reports.
    mission->Broadcast(GSUFOState::kStateName, "SETUFORECIEVER", 0);
    Step();
    Step();
    EXPECT_EQ(mission->Count("UFOPOINTER"), 1);
    EXPECT_STREQ(ufo.m_Receiver, "GSBananaMenMission");
    EXPECT_TRUE(ufo.IsCaptured());
    // The attack starts on a draw of 96 or more.
    EXPECT_GE(StepUntil([&] { return state->IsAttacking(); }, 1000), 0);
    EXPECT_EQ(ufo.GetMode(), GSUFO::ATTACKING);
    EXPECT_EQ(mission->Count("LOCK"), 0);
    // Its beam out over the truck: the lock is told once.
    ufo.m_DeployPhase = 3;
    // Four steps with the beam out must still give a single report.
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(mission->Count("LOCK"), 1);
    EXPECT_EQ(state->AttackHud().GetWanted(), GSUfoAttackHud::ATTACK);
    // It hovers over the truck and takes stock: lost, then it flies off.
    ufo.m_UfoMode = GSUFO::HOVERING;
    root.Broadcast(GSUFOState::kStateName, "TAKESTOCK", 0);
    ASSERT_GE(StepUntil([&] { return state->GetStage() == GSStagedState::LOST; }, 10), 0);
    EXPECT_EQ(hold().GetUnits(dear), 3);
    // The UFO is still set to hovering, so the lost stage has to hold through these steps; only
    // the change to running away below lets the state end.
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(state->GetStage(), GSStagedState::LOST) << "until the UFO flies off";
    ufo.m_UfoMode = GSUFO::RUNNING_AWAY;
    EXPECT_GE(StepUntil([&] { return !Running(GSUFOState::kStateName); }, 2000), 0);
    EXPECT_EQ(Tally(), tally) << "no bonus for a loss";
    // The UFO outlives the state, so a receiver left set would go on naming someone after the
    // encounter is over.
    EXPECT_EQ(ufo.m_Receiver, nullptr) << "the UFO no longer holds the state's name";
    EXPECT_EQ(mission->Count("LOCK"), 1);
}

} // namespace

} // namespace air_encounters_test
