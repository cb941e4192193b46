// The journey's police chase in the played game: the whole game headless on the demo tree.
// Once the title has gone a career starts with the police cheat (9) on and an empty
// trailer (under 3 units, so no coin is drawn for the bikers): the driving state's chase
// event starts the police chase (local 6), whose roaming manager brings in the demo's two
// police cars ("policeCar.veh", mover number 150). A speed camera's "CameraTripped" with a
// car beside the truck pulls the player over: the chase starts with its meter at 0.5 and
// its widget showing. Two frames are read back: the chase's warning movie
// ("Police_warn_ENG", its plate and flashing lamps) under the top of the screen while it
// plays, and the meter ("Police_ENG") at the top with the bar's green and red ends and
// the arrow under it where the meter stands. With the police cars out of the chase the
// player drives off, the meter falls and he escapes (the shake-off bonus on the tally and queued on the cash
// display, the cop level one up). A second offence with
// a car creeping beside the still truck fills the meter: the player is caught, the busted
// zoom runs and the fine is paid, and the block, fade and load-screen counts are at rest.
//
// A second run pulls the player over in the helicopter region (kind 9) at the road's
// western end, with the police cars gone: the chase calls the helicopter (local 7, mode
// 14), which comes in over the rig from the demo's "helicopter.mov" with its officer
// ("policeman_c.chr", his animation script "policeman.csa" swapped in) on the rope and
// tells the chase; it follows the trailer, drops the
// officer onto it, and his landing catches the player before the meter would have let
// him escape. Once the police stand down the helicopter leaves with them.

#include "EncounterRun.h"
#include "GameLoop.h"
#include "HudRead.h"
#include "LevelRun.h"
#include "ScriptedMovers.h"
#include "ScreenRead.h"
#include "StateFind.h"

#include "actors/ai/AIBrain.h"
#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/vehicles/GSVehicle.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSBustedState.h"
#include "gameplay/encounters/GSCopState.h"
#include "gameplay/encounters/GSPoliceHelicopterState.h"
#include "gameplay/hud/GSCashDisplay.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace police_chase_loop_test {

namespace {

constexpr int32_t kDriver = 32;

// A vehicle set on the land at `at` with the truck's heading, moving along x at `speed`.
void PlaceBeside(VehicleMover* v, const Vec3& at, float speed) {
    Matrix4 rows = GSGameState::GetPlayerTruck()->GetMatrix();
    rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
    v->PlaceOnLand(at, rows, true, 0.2f, false);
    v->SetLinearVelocity(Vec3{speed, 0.0f, 0.0f});
    v->Enable();
    if (v->m_Brain) v->m_Brain->resetPathCursors();
}

// The truck (and its trailer) held still where they stand.
void HoldRig() {
    for (VehicleMover* v : {GSGameState::GetPlayerTruck(), GSGameState::GetPlayerTrailer()}) {
        if (v != nullptr) v->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    }
}

// Pixels of the rectangle (640 x 480 screen) that pass the test.
template <class F> int CountPixels(const TestImage& image, int x0, int y0, int x1, int y1, F test) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = HudPixel(image, float(x), float(y));
            n += test(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)) ? 1 : 0;
        }
    }
    return n;
}
// The plates of the warning and of the meter: a dark navy blue.
bool Navy(int r, int g, int b) { return r < 60 && g < 70 && b > 45 && b > r + 25; }
bool White(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }
bool LampRed(int r, int g, int b) { return r > 200 && g < 140 && b < 140; }
bool LampBlue(int r, int g, int b) { return b > 200 && r < 140 && g < 170; }
bool BarGreen(int r, int g, int b) { return g > 170 && r < 150 && b < 110; }
bool BarRed(int r, int g, int b) { return r > 190 && g < 110 && b < 90; }
bool ArrowYellow(int r, int g, int b) { return r > 220 && g > 180 && b < 90; }

void Offence() {
    if (GSTopState* top = GSTopState::Instance()) top->Broadcast("GSCopState", "CameraTripped", 0);
}

// A career with the police cheat (9) on, both holds empty, 5000 in cash, a shake-off
// bonus of 120 and a normal fine of 200.
bool StartChaseCareer() {
    // Starting a career resets the cheats: the police cheat goes on after it, before the
    // driving state's chase event reads it.
    if (!levelrun::StartCareerGame(kDriver, "Copper")) return false;
    CheatTable::Reset();
    if (CheatTable::GetState(CheatTable::DRIVING_1) != CheatTable::ON) CheatTable::Toggle(CheatTable::DRIVING_1);
    CareerState& career = g_PlayerProfile->GetCareer();
    career.m_TrailerHold.Clear();
    career.m_CabHold.Clear();
    career.m_Cash = 5000;
    g_GameWorld->GetCurrentJuror()->m_CopShakeoff_Bonus = 120;
    g_GameWorld->GetCurrentJuror()->m_normalFine = 200;
    return true;
}

enum Phase { BOOT, CHASE_READY, PULL_OVER, ESCAPE, SECOND_OFFENCE, CAUGHT, FINED, DONE };

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    int32_t vehicles = 0;
    float startMeter = -1.0f;
    bool widgetShowing = false;
    int escapeFrames = -1;
    int32_t copLevelBefore = -1, copLevelAfter = -1;
    int32_t shakeoffTally = -1, shakeoffBonus = -1;
    bool policeCheatOn = false;
    float drivenOff = 0.0f;
    int32_t cashQueuedBefore = -1, cashQueuedAtEscape = -1;
    bool bustedSeen = false;
    int32_t cashBefore = -1, cashAfter = -1, fine = -1;
    RestCounts rest;
    // The frames read back: before the warning, while it plays, and the chase's meter
    // with where the meter stood then.
    TestImage beforeWarning, warning, meter;
    float meterRead = -1.0f;
};

struct PoliceChaseLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2000;
    }
};

} // namespace

TEST_F(PoliceChaseLoop, APullOverEscapedThenASecondOffenceCaughtAndFined) {
    DrawPictures();
    Seen seen;
    LogCapture log;
    OnFramesAfterBoot([&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSCopState* cop = g_CurrentCopState;
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        switch (seen.phase) {
        case BOOT:
            if (seen.since == 1) {
                ASSERT_TRUE(StartChaseCareer());
                next(CHASE_READY, "chase");
            }
            break;
        case CHASE_READY:
            // The warning plays once the chase's cars are in: a frame before it and one a
            // second into it (the plate popped in, a lamp lit).
            if (cop != nullptr && cop->GetPlayStep() == 0) seen.beforeWarning = Presented();
            if (cop != nullptr && cop->GetPlayStep() == 1 && seen.warning.width == 0 &&
                cop->WarningDialog().GetPlayhead() >= 1.0f) {
                seen.warning = Presented();
            }
            // The chase has loaded its cars and its widget.
            if (cop != nullptr && truck != nullptr && cop->GetPlayStep() == 4) {
                seen.vehicles = cop->GetVehicleCount();
                if (seen.vehicles == 0) {
                    next(DONE, "no police cars");
                    break;
                }
                HoldRig();
                const Vec3 at = truck->GetPosition();
                PlaceBeside(cop->GetVehicle(0), Vec3{at.x - 12.0f, at.y, at.z + 4.0f}, 0.0f);
                Offence();
                next(PULL_OVER, "pull over");
            } else if (seen.since > 900) {
                next(DONE, "no chase");
            }
            break;
        case PULL_OVER:
            if (cop != nullptr && cop->GetPhase() == GSCopState::CHASE) {
                seen.startMeter = cop->GetMeter();
                seen.widgetShowing = cop->IsChaseShowing();
                seen.copLevelBefore = g_PlayerProfile->m_CopLevel;
                seen.policeCheatOn = CheatTable::IsOn(CheatTable::DRIVING_1);
                seen.cashQueuedBefore = g_Hud.GetCashDisplay().GetQueueCount();
                seen.drivenOff = truck->GetPosition().x;
                levelrun::PlaceRig(truck->GetPosition(), 90.0f, 6.0f);
                // The police left 60 m behind, and kept there.
                for (int32_t n = 0; n < cop->GetVehicleCount(); ++n) cop->GetVehicle(n)->Disable();
                next(ESCAPE, "escape");
            } else if (seen.since > 10) {
                next(DONE, "no pull-over");
            }
            break;
        case ESCAPE:
            // The player drives off east along the road, away from the police.
            levelrun::KeepRigMoving(6.0f);
            // Two seconds in, the meter's opening and highlight clips have played: it
            // holds its panel, the arrow under it.
            if (seen.since == 40 && cop != nullptr) {
                seen.meter = Presented();
                seen.meterRead = cop->GetMeter();
            }
            if (cop != nullptr && cop->GetPhase() == GSCopState::PATROL) {
                HoldRig();
                seen.escapeFrames = seen.since;
                seen.drivenOff = truck->GetPosition().x - seen.drivenOff;
                seen.cashQueuedAtEscape = g_Hud.GetCashDisplay().GetQueueCount();
                seen.copLevelAfter = g_PlayerProfile->m_CopLevel;
                seen.shakeoffTally = g_PlayerProfile->GetCareer().GetBonusTally().GetLineValue(GSCopState::kTallyEscaped);
                seen.shakeoffBonus = g_GameWorld->GetCurrentJuror()->m_CopShakeoff_Bonus;
                next(SECOND_OFFENCE, "second offence");
            } else if (seen.since > 400) {
                next(DONE, "no escape");
            }
            break;
        case SECOND_OFFENCE: {
            HoldRig();
            const Vec3 at = truck->GetPosition();
            PlaceBeside(cop->GetVehicle(0), Vec3{at.x - 9.0f, at.y, at.z + 4.0f}, 0.5f);
            seen.cashBefore = g_PlayerProfile->GetCareer().GetCash();
            Offence();
            next(CAUGHT, "caught");
            break;
        }
        case CAUGHT:
            HoldRig();
            // The car creeps along beside the truck so that it counts as moving police.
            if (cop != nullptr && cop->GetPhase() != GSCopState::CAUGHT) {
                if (VehicleMover* car = cop->GetVehicle(0)) {
                    const Vec3 at = truck->GetPosition();
                    if ((car->GetPosition() - at).LengthSquared() > 400.0f) PlaceBeside(car, Vec3{at.x - 9.0f, at.y, at.z + 4.0f}, 0.5f);
                    car->SetLinearVelocity(Vec3{0.5f, 0.0f, 0.0f});
                }
            }
            if (Find<GSBustedState>() != nullptr) seen.bustedSeen = true;
            if (cop != nullptr && cop->GetPhase() == GSCopState::CAUGHT && seen.bustedSeen &&
                Find<GSBustedState>() == nullptr) {
                next(FINED, "fined");
            } else if (seen.since > 500) {
                next(DONE, "not caught");
            }
            break;
        case FINED:
            if (seen.since == 5) {
                seen.cashAfter = g_PlayerProfile->GetCareer().GetCash();
                seen.fine = g_GameWorld->GetCurrentJuror()->m_normalFine;
                seen.rest.Read();
                next(DONE, "done");
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    CheatTable::Reset();
    if (const char* dir = std::getenv("GV_DUMP_FRAMES")) {
        WritePpm(std::string(dir) + "/police_before.ppm", seen.beforeWarning);
        WritePpm(std::string(dir) + "/police_warning.ppm", seen.warning);
        WritePpm(std::string(dir) + "/police_meter.ppm", seen.meter);
    }
    ASSERT_EQ(seen.reached, "done") << log.text();
    EXPECT_EQ(seen.vehicles, 2) << "the roaming manager's two police cars";
    // The warning: its navy plate (190 x 76, centred at (320, 121)) with the white word,
    // and a lamp of its light bar lit, red on the left or blue on the right; none of it
    // before.
    ASSERT_GT(seen.warning.width, 0);
    ASSERT_GT(seen.beforeWarning.width, 0);
    EXPECT_GT(CountPixels(seen.warning, 227, 85, 413, 157, Navy), 5000);
    EXPECT_LT(CountPixels(seen.beforeWarning, 227, 85, 413, 157, Navy), 300);
    EXPECT_GT(CountPixels(seen.warning, 250, 118, 390, 150, White), 300) << "the word";
    EXPECT_GT(CountPixels(seen.warning, 250, 85, 306, 111, LampRed) + CountPixels(seen.warning, 334, 85, 390, 111, LampBlue),
              150)
        << "a lamp";
    // The meter: its navy panel (186 x 64, centred at (320, 56)), the bar green at its
    // escape end and red at its caught end, and the yellow arrow under the bar, 100
    // pixels wide from x 270, at the meter.
    ASSERT_GT(seen.meter.width, 0);
    EXPECT_GT(CountPixels(seen.meter, 229, 26, 411, 86, Navy), 4000);
    EXPECT_LT(CountPixels(seen.beforeWarning, 229, 26, 411, 86, Navy), 300);
    EXPECT_GT(CountPixels(seen.meter, 272, 65, 286, 76, BarGreen), 60);
    EXPECT_GT(CountPixels(seen.meter, 354, 65, 368, 76, BarRed), 60);
    const int arrowX = 270 + int(100.0f * seen.meterRead);
    EXPECT_GT(CountPixels(seen.meter, arrowX - 8, 84, arrowX + 9, 103, ArrowYellow), 40) << "the arrow at " << arrowX;
    EXPECT_LT(CountPixels(seen.meter, arrowX + 20, 84, arrowX + 37, 103, ArrowYellow), 5) << "and not beside it";
    // 0.5 at the pull-over, and rising a frame later with the car 13 m off.
    EXPECT_NEAR(seen.startMeter, 0.5f, 0.02f);
    EXPECT_TRUE(seen.widgetShowing);
    // 0.5 at 0.04 a second: 12.5 s, 250 frames of three steps.
    EXPECT_NEAR(seen.escapeFrames, 250, 3);
    EXPECT_EQ(seen.copLevelAfter, seen.copLevelBefore + 1);
    EXPECT_EQ(seen.shakeoffTally, seen.shakeoffBonus);
    EXPECT_TRUE(seen.policeCheatOn);
    EXPECT_GT(seen.drivenOff, 50.0f) << "12.5 s at 6 units a second";
    // The bonus goes onto the cash display's queue at the escape.
    EXPECT_EQ(seen.cashQueuedAtEscape, seen.cashQueuedBefore + 1);
    EXPECT_TRUE(seen.bustedSeen);
    EXPECT_EQ(seen.cashBefore - seen.cashAfter, seen.fine) << "the normal fine: the cab is empty";
    EXPECT_EQ(seen.rest.cameraBlock, 0);
    EXPECT_EQ(seen.rest.fades, 0);
    EXPECT_EQ(seen.rest.loadScreens, 0);
}

namespace {

enum HeliPhase { H_BOOT, H_CHASE_READY, H_PULL_OVER, H_COMING, H_LANDING, H_BUSTED, H_DONE };

struct HeliSeen {
    HeliPhase phase = H_BOOT;
    int since = 0;
    std::string reached;
    float heliHeight = -1.0f, heliReach = -1.0f;
    bool heliFollows = false, officerOnRope = false, officerAnimated = false, chaseTold = false;
    int chaseFrames = 0, caughtFrames = -1;
    float meterWhenCaught = -1.0f;
    bool officerLanded = false, bustedSeen = false;
    bool heliGoneAfter = false;
    RestCounts rest;
};

} // namespace

TEST_F(PoliceChaseLoop, InTheHelicopterRegionTheHelicopterDropsItsOfficerAndHeCatchesThePlayer) {
    HeliSeen seen;
    LogCapture log;
    std::unique_ptr<TrailerPin> pin;
    OnFramesAfterBoot([&](uint32_t) {
        ++seen.since;
        auto next = [&](HeliPhase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSCopState* cop = g_CurrentCopState;
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        if (seen.phase >= H_PULL_OVER && seen.phase <= H_LANDING) HoldRig();
        switch (seen.phase) {
        case H_BOOT:
            if (seen.since == 1) {
                ASSERT_TRUE(StartChaseCareer());
                next(H_CHASE_READY, "chase");
            }
            break;
        case H_CHASE_READY:
            if (cop != nullptr && truck != nullptr && cop->GetPlayStep() == 4 && cop->GetVehicleCount() > 0) {
                // Into the helicopter region at the road's western end.
                levelrun::SetRig(15.0f, 0.0f);
                const Vec3 at = GSGameState::GetPlayerTruck()->GetPosition();
                PlaceBeside(cop->GetVehicle(0), Vec3{at.x + 12.0f, at.y, at.z + 4.0f}, 0.0f);
                Offence();
                next(H_PULL_OVER, "pull over");
            } else if (seen.since > 900) {
                next(H_DONE, "no chase");
            }
            break;
        case H_PULL_OVER:
            if (cop != nullptr && cop->GetPhase() == GSCopState::CHASE) {
                // The police cars gone: the meter falls, and only the helicopter can catch.
                for (int32_t n = 0; n < cop->GetVehicleCount(); ++n) cop->GetVehicle(n)->Disable();
                next(H_COMING, "helicopter");
            } else if (seen.since > 10) {
                next(H_DONE, "no pull-over");
            }
            break;
        case H_COMING: {
            ++seen.chaseFrames;
            auto* state = Find<GSPoliceHelicopterState>();
            GSPoliceHelicopter* heli = state != nullptr ? state->GetHelicopter() : nullptr;
            if (heli != nullptr && state->GetHeliLoadStep() == 5 && seen.since > 1) {
                const Vec3 d = heli->GetPosition() - truck->GetPosition();
                seen.heliHeight = d.y;
                seen.heliReach = std::hypot(d.x, d.z);
                seen.heliFollows = heli->GetFlightMode() == GSFlyingMover::FOLLOW;
                GSPoliceCharacter* officer = state->GetOfficer();
                seen.officerOnRope = officer != nullptr && officer->m_RopeCarrier.Get() == heli;
                seen.officerAnimated = state->IsOfficerAnimated();
                seen.chaseTold = cop != nullptr && cop->WasHelicopterSpawned();
                if (officer != nullptr && officer->m_CopNode == nullptr) {
                    pin = std::make_unique<TrailerPin>(GSGameState::GetPlayerTrailer());
                    officer->m_CopNode = pin.get();
                }
                next(H_LANDING, "landing");
            } else if (seen.since > 300) {
                next(H_DONE, "no helicopter");
            }
            break;
        }
        case H_LANDING:
            ++seen.chaseFrames;
            if (auto* state = Find<GSPoliceHelicopterState>(); state != nullptr && state->GetOfficer() != nullptr) {
                seen.officerLanded = seen.officerLanded || state->GetOfficer()->IsLanded();
            }
            if (cop != nullptr && cop->GetPhase() == GSCopState::CAUGHT) {
                seen.caughtFrames = seen.chaseFrames;
                seen.meterWhenCaught = cop->GetMeter();
                next(H_BUSTED, "busted");
            } else if (cop == nullptr || cop->GetPhase() != GSCopState::CHASE) {
                next(H_DONE, "escaped");
            }
            break;
        case H_BUSTED:
            if (Find<GSBustedState>() != nullptr) seen.bustedSeen = true;
            if (seen.bustedSeen && Find<GSBustedState>() == nullptr && Find<GSPoliceHelicopterState>() == nullptr) {
                seen.heliGoneAfter = !g_PoliceHeliPresent;
                seen.rest.Read();
                next(H_DONE, "done");
            } else if (seen.since > 600) {
                next(H_DONE, "not fined");
            }
            break;
        case H_DONE: g_QuitFlag = 1; break;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    CheatTable::Reset();
    ASSERT_EQ(seen.reached, "done") << log.text();
    // Placed 20 above and within 10 of the truck, then already flying for the trailer.
    EXPECT_GT(seen.heliHeight, 5.0f);
    EXPECT_LE(seen.heliReach, 15.0f);
    EXPECT_TRUE(seen.heliFollows);
    EXPECT_TRUE(seen.officerOnRope);
    EXPECT_TRUE(seen.officerAnimated) << "policeman.csa over Policeman_Anim_Arc";
    EXPECT_TRUE(seen.chaseTold) << "Spawned:Chopper";
    EXPECT_TRUE(seen.officerLanded);
    // Caught by the officer: well before the falling meter's escape (250 frames).
    EXPECT_LT(seen.caughtFrames, 250);
    EXPECT_LT(seen.meterWhenCaught, 1.0f);
    EXPECT_TRUE(seen.bustedSeen);
    EXPECT_TRUE(seen.heliGoneAfter) << "the helicopter stood down with the police";
    EXPECT_EQ(seen.rest.cameraBlock, 0);
    EXPECT_EQ(seen.rest.fades, 0);
    EXPECT_EQ(seen.rest.loadScreens, 0);
}

} // namespace police_chase_loop_test
