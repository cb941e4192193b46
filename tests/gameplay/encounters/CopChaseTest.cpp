// The police chase over a state tree of the test's own (no in-game state): the meter's
// rates, the pull-over's reach and offences, the spawn flags the spawn messages leave, an
// escape with its bonus and cop level, a capture through the busted zoom and the fine,
// and the fines for each kind of purse and cab.

#include "EncounterFixture.h"
#include "TradeTestSupport.h"
#include "actors/vehicles/GSCopCar.h"
#include "gameplay/encounters/GSBustedState.h"
#include "gameplay/encounters/GSCopState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "shell/GameClock.h"
#include "trading/world/CheatTable.h"
#include "trading/world/WorldRecords.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cop_chase_test {

namespace {

using encountertest::StateTree;

class TestCop : public GSCopState {
public:
    using GSCopState::AddVehicle;

protected:
    // No in-game state: no manager, no banks.
    void BindGame() override {}
};

class TestScriptedCop : public GSCopStateScripted {
protected:
    void BindGame() override {}
};

TEST(CopMeter, RatesFollowTheDistanceAndSpeedFactors) {
    struct Case {
        bool truck, widget, officer;
        float d2, speed, rate;
    };
    const Case cases[] = {
        {true, true, false, 100.0f, 0.0f, 0.1008f},    // 10 m, standing: 2 x 0.0504
        {true, true, false, 224.0f, 3.9f, 0.1008f},    // below 15 m, below 4
        {true, true, false, 500.0f, 10.0f, 0.036f},    // (90 - 10) x 0.0125 = 1, below 35 m
        {true, true, false, 1500.0f, 50.0f, 0.01f},    // 0.5 x 0.02
        {true, true, false, 2499.0f, 0.0f, 0.04f},     // just inside 50 m
        {true, true, false, 2500.0f, 0.0f, -0.04f},    // 50 m and more: falls
        {true, true, false, -100.0f, 0.0f, -0.04f},    // no police
        {true, true, false, 100.0f, 100.0f, -0.0063f}, // above 90: falls even beside police
        {true, true, true, -100.0f, 0.0f, 0.1008f},    // the officer aboard counts as d2 1
        {false, true, false, 100.0f, 0.0f, 0.0f},      // no truck
        {true, false, false, 100.0f, 0.0f, 0.0f},      // the widget does not show the meter yet
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GSCopState::MeterRate(c.truck, c.widget, c.officer, c.d2, c.speed), c.rate, 1e-6f)
            << c.d2 << " at " << c.speed;
    }
}

struct Chase : StateTree {
    void SetUp() override {
        StateTree::SetUp();
        ASSERT_EQ(trade.ReadDemo(), 0);
        trade.profile().StartCareer(800);
        Juror* juror = trade.world().GetCurrentJuror();
        juror->m_CopShakeoff_Bonus = 120;
        juror->m_CopDisabled_Bonus = 200;
        juror->m_normalFine = 200;
        juror->m_illegalFine = 800;
        truck.SetPosition(Vec3{0.0f, 0.0f, 0.0f});
        g_PlayerMover = &truck;
        g_PoliceHeliPresent = false;
    }
    void TearDown() override {
        StateTree::TearDown();
        g_PlayerMover = nullptr;
        for (GSCopCar* c : cars) delete c;
    }
    GSCopCar* Car(float x, float speed) {
        auto* car = new GSCopCar;
        car->SetPosition(Vec3{x, 0.0f, 0.0f});
        car->m_Speed = speed;
        car->Enable();
        cars.push_back(car);
        return car;
    }
    // A chase under the root, played up to its roaming play step 4.
    template <class T> T* Start() {
        auto* cop = new T;
        root.SpawnState(cop, false, false);
        EXPECT_GE(StepUntil([&] { return cop->GetPlayStep() == 4; }, 200), 0);
        return cop;
    }
    void Tell(const char* text) {
        root.Broadcast("GSCopState", text, 0);
        Step();
    }
    TradeWorld trade;
    // The player's truck (the busted zoom looks at a game vehicle).
    GSVehicle truck{false, false, 0};
    std::vector<GSCopCar*> cars;
};

TEST_F(Chase, APullOverNeedsPoliceWithinReachAndAnOffenceAndTheTrippedFlagLastsOneFrame) {
    struct Case {
        float copX;
        bool tripped;
        bool chase;
    };
    const Case cases[] = {
        {44.0f, true, true},   // d2 1936
        {45.0f, true, false},  // d2 2025: beyond sqrt(2000)
        {10.0f, false, false}, // no offence
    };
    for (const Case& c : cases) {
        TestCop* cop = Start<TestCop>();
        cop->AddVehicle(Car(c.copX, 0.0f), false);
        if (c.tripped) Tell("cameraTripped");
        EXPECT_EQ(cop->IsCameraTripped(), c.tripped) << c.copX;
        cop->StepHook();
        EXPECT_EQ(cop->GetPhase(), c.chase ? GSCopState::CHASE : GSCopState::PATROL) << c.copX;
        EXPECT_FALSE(cop->IsCameraTripped()) << "cleared every frame";
        if (c.chase) {
            EXPECT_FLOAT_EQ(cop->GetMeter(), 0.5f);
            EXPECT_TRUE(GSCopState::IsChasingOrCaught());
            EXPECT_FALSE(GSCopState::IsCaught());
        }
        root.KillChildState();
        Step();
        EXPECT_EQ(g_CurrentCopState, nullptr);
    }
}

TEST_F(Chase, SpawnMessagesDecideWhichPoliceMaySpawn) {
    trade.profile().m_CopLevel = 1;
    TestCop* cop = Start<TestCop>();
    GSCopCar* car = Car(10.0f, 0.0f);
    GSCopCar* van = Car(20.0f, 0.0f);
    cop->AddVehicle(car, false);
    cop->AddVehicle(van, true);
    Tell("CameraTripped");
    cop->StepHook();
    ASSERT_EQ(cop->GetPhase(), GSCopState::CHASE);
    EXPECT_EQ(cop->GetVansToSpawn(), 3) << "a player with a record gets vans";
    // The may-spawn byte is the one the route tracker hands vehicles out by.
    EXPECT_EQ(car->m_SpawnReady, 1);
    EXPECT_EQ(van->m_SpawnReady, 0) << "vans come only when no car may";
    struct Step_ {
        const char* message;
        int carsSpawned;
        uint8_t carFlag, vanFlag;
    };
    const Step_ steps[] = {
        {"Spawned:Policecar", 1, 1, 0},
        {"Spawned:Policecar", 2, 0, 0},   // two cars out: nothing more
        {"Unspawned:Policecar", 1, 0, 1}, // cars to spawn used up: a van may come
        {"Spawned:Swatvan", 1, 0, 0},     // two out again
    };
    for (const Step_& s : steps) {
        Tell(s.message);
        EXPECT_EQ(cop->GetCarsSpawned(), s.carsSpawned) << s.message;
        EXPECT_EQ(car->m_SpawnReady, s.carFlag) << s.message;
        EXPECT_EQ(van->m_SpawnReady, s.vanFlag) << s.message;
    }
    EXPECT_EQ(cop->GetVansSpawned(), 1);
    EXPECT_EQ(cop->GetVansToSpawn(), 2);
}

TEST_F(Chase, ThePoliceCheatKeepsEveryPoliceCarAndVanFromSpawning) {
    // The police found in the world when the chase is ready (a car, mover 150, and a
    // van, mover 156) may enter play at once unless the cheat is on; whatever the chase
    // then does, the cheat keeps both out.
    trade.profile().m_CopLevel = 1;
    for (bool cheat : {false, true}) {
        CheatTable::Reset();
        if (cheat) CheatTable::Toggle(CheatTable::POLICE);
        ASSERT_EQ(CheatTable::IsOn(CheatTable::POLICE), cheat);
        GSCopCar* car = Car(10.0f, 0.0f);
        GSCopCar* van = Car(20.0f, 0.0f);
        car->m_Id = GSCopState::kCarId;
        van->m_Id = GSCopState::kVanId;
        car->SetSpawnReady(1); // as a script's SPAWNABLE leaves it
        ASSERT_TRUE(g_World.AddMover(car));
        ASSERT_TRUE(g_World.AddMover(van));
        TestCop* cop = Start<TestCop>();
        ASSERT_EQ(cop->GetVehicleCount(), 2);
        struct Moment {
            const char* what;
            uint8_t carFlag, vanFlag; // with the cheat off
        };
        const Moment moments[] = {
            {"ready", 1, 0},
            {"Spawned:Policecar", 1, 0},
            {"CameraTripped", 1, 0},      // the chase starts: two cars to spawn
            {"Spawned:Policecar", 0, 0},  // two out
            {"Unspawned:Policecar", 1, 0},
            {"Spawned:Policecar", 0, 0},  // the chase's two cars used up
            {"Unspawned:Policecar", 0, 1}, // a van may come instead
        };
        for (const Moment& m : moments) {
            if (std::strcmp(m.what, "ready") != 0) Tell(m.what);
            if (std::strcmp(m.what, "CameraTripped") == 0) {
                cop->StepHook();
                ASSERT_EQ(cop->GetPhase(), GSCopState::CHASE);
            }
            EXPECT_EQ(car->m_SpawnReady, cheat ? 0 : m.carFlag) << m.what << (cheat ? " with the cheat" : "");
            EXPECT_EQ(van->m_SpawnReady, cheat ? 0 : m.vanFlag) << m.what << (cheat ? " with the cheat" : "");
        }
        root.KillChildState();
        Step();
        for (GSCopCar* c : cars) delete c;
        cars.clear();
    }
    CheatTable::Reset();
}

TEST_F(Chase, DrivingOffEscapesAfterTwelveAndAHalfSecondsWithTheBonusAndACopLevelMore) {
    for (bool chopper : {false, true}) {
        trade.world().m_GalleryMap.SetConditionMet(GSCopState::kHelicopterGallery, false);
        trade.career().GetBonusTally().Reset();
        const int32_t levelBefore = trade.profile().m_CopLevel;
        TestCop* cop = Start<TestCop>();
        cop->AddVehicle(Car(40.0f, 5.0f), false);
        Tell("CameraTripped");
        cop->StepHook();
        ASSERT_EQ(cop->GetPhase(), GSCopState::CHASE);
        // Away from the police: 60 m.
        truck.SetPosition(Vec3{100.0f, 0.0f, 0.0f});
        if (chopper) Tell("Spawned:Chopper");
        const int steps = StepUntil([&] { return cop->GetPhase() != GSCopState::CHASE; }, 1000);
        // 0.5 at 0.04 a second: 750 steps (a step or two less when the Spawned message's
        // step already counted).
        EXPECT_NEAR(steps, 750, 3) << chopper;
        EXPECT_EQ(cop->GetResult(), GSCopState::ESCAPED_RESULT);
        EXPECT_EQ(cop->GetPhase(), GSCopState::PATROL);
        EXPECT_EQ(trade.profile().m_CopLevel, levelBefore + 1);
        EXPECT_EQ(trade.career().GetBonusTally().GetLineValue(GSCopState::kTallyEscaped), 120);
        EXPECT_EQ(trade.world().m_GalleryMap.m_Conditions[GSCopState::kHelicopterGallery].met != 0, chopper);
        EXPECT_FALSE(cop->IsHelicopterCallAllowed());
        root.KillChildState();
        Step();
        truck.SetPosition(Vec3{0.0f, 0.0f, 0.0f});
    }
}

TEST_F(Chase, StandingStillBesidePoliceIsCaughtZoomedAndFinedAndTheCountsComeBackToRest) {
    trade.profile().m_CopLevel = 2;
    trade.career().m_Cash = 1000;
    trade.career().m_CabHold.Clear();
    TestCop* cop = Start<TestCop>();
    GSCopCar* car = Car(10.0f, 5.0f);
    cop->AddVehicle(car, false);
    car->Enable();
    Tell("CameraTripped");
    cop->StepHook();
    ASSERT_EQ(cop->GetPhase(), GSCopState::CHASE);
    // 0.5 more at 0.1008 a second: 4.96 s.
    const int caught = StepUntil([&] { return cop->GetPhase() == GSCopState::CAUGHT; }, 600);
    EXPECT_NEAR(caught, 298, 3);
    EXPECT_EQ(cop->GetResult(), GSCopState::CAUGHT_RESULT);
    EXPECT_TRUE(GSCopState::IsCaught());
    auto* busted = dynamic_cast<GSBustedState*>(cop->GetChild());
    ASSERT_NE(busted, nullptr) << "the busted zoom runs as the chase's child";
    Step();
    EXPECT_EQ(g_BlockCameraChange, 1);
    // 100 zoom steps, then 1 s of hold while the truck stands still.
    const int zoomed = StepUntil([&] { return busted->GetStage() == GSBustedState::ZOOM_BACK; }, 400);
    EXPECT_NEAR(zoomed, 100 + 60, 3);
    EXPECT_EQ(trade.profile().m_CopLevel, 0);
    Step();
    EXPECT_FALSE(car->IsEnabled()) << "the police go once the truck is zoomed in";
    ASSERT_GE(StepUntil([&] { return cop->GetChild() == nullptr; }, 2000), 0);
    EXPECT_EQ(trade.career().GetCash(), 800) << "the normal fine";
    EXPECT_EQ(g_BlockCameraChange, 0);
    EXPECT_EQ(cop->GetPhase(), GSCopState::CAUGHT) << "caught until asked to leave";
    root.KillChildState();
    Step();
}

TEST_F(Chase, TheScriptedChaseStartsAtOnceAndCannotBeEscaped) {
    TestScriptedCop* cop = Start<TestScriptedCop>();
    EXPECT_EQ(cop->GetPhase(), GSCopState::CHASE);
    EXPECT_FALSE(cop->IsHelicopterCallAllowed());
    EXPECT_TRUE(cop->IsMeterHigh());
    EXPECT_FALSE(cop->MayVansSpawn());
    for (int i = 0; i < 900; ++i) Step(); // no police: the meter falls 0.6
    EXPECT_LT(cop->GetMeter(), 0.0f);
    EXPECT_EQ(cop->GetPhase(), GSCopState::CHASE);
    EXPECT_EQ(cop->GetResult(), GSCopState::NONE);
    root.KillChildState();
    Step();
}

// ---- The fine ----

// A fine that tells the test which movie it chose before it goes.
class RecordedFine : public FineState {
public:
    explicit RecordedFine(std::string* movie) : m_Out(movie) {}
    void Cleanup() override {
        *m_Out = GetMovieBase() ? GetMovieBase() : "";
        FineState::Cleanup();
    }

private:
    std::string* m_Out;
};

struct Fine : Chase {
    ResourceDef* CabResource() {
        for (int32_t i = 0; i < trade.world().GetResourceCount(); ++i) {
            ResourceDef* r = trade.world().GetResource(i);
            if (r != nullptr && r->IsDefined() && trade.career().m_CabHold.Accepts(r)) return r;
        }
        return nullptr;
    }
};

TEST_F(Fine, TheFineFollowsThePurseAndTheCabAndAConfiscationEmptiesTheWholeCab) {
    struct Case {
        int32_t cash;
        int32_t cabUnits;
        const char* movie;
        int32_t fine;
        int32_t cashAfter;
    };
    const Case cases[] = {
        {1000, 0, "pink_fine", 200, 800},
        {150, 0, "pink_fine", 150, 0}, // less than the fine: all of it
        {0, 0, "pink_warning", 0, 0},  // nothing to take: a warning
        {1000, 3, "confiscated", 800, 200},
        {500, 2, "confiscated", 500, 0},
    };
    ResourceDef* cargo = CabResource();
    ASSERT_NE(cargo, nullptr);
    for (const Case& c : cases) {
        CareerState& career = trade.career();
        career.m_CabHold.Clear();
        if (c.cabUnits > 0) {
            ASSERT_EQ(career.m_CabHold.AddCargo(cargo, c.cabUnits, 5), c.cabUnits);
        }
        career.m_Cash = c.cash;
        std::string movie;
        root.SpawnState(new RecordedFine(&movie), false, false);
        ASSERT_GE(StepUntil([&] { return root.GetChild() == nullptr; }, 300), 0) << c.cash;
        EXPECT_EQ(movie, c.movie) << c.cash;
        EXPECT_EQ(career.GetCash(), c.cashAfter) << c.cash;
        EXPECT_EQ(career.m_CabHold.GetUsedSpace(), 0) << c.cash;
    }
    EXPECT_EQ(FineState::FineFor(200, -5), 0) << "a debt pays nothing";
}

} // namespace

} // namespace cop_chase_test
