// The road's encounters tied to a place, in the played game: the whole game headless on
// the demo tree. A career starts with the journey's chase held back; once the driving
// state is up the truck is set down between frames in an encounter's land region, and the
// local-state manager's region scan starts the encounter there.
//
// The rock fall: the grass north of the road in block 1 is a rock-fall region (kind 12). Its
// state brings in the demo's three rock types ("rock0.mov" .. "rock2.mov", four rocks) and
// its sounds ("rockSounds"); driving north over the trigger (type 165, index 1) drops the
// rocks from the action point (713, index 1) 20 units over the ground. They come down at
// the fall speed, strike the ground (object collisions) and lie on it.
//
// The hobo: the grass east of the rock fall is a hobo region (kind 11). His state brings in
// "Hobo_c.chr" (the demo figure's "Bip01" and his move network over "Hobo_c_ANM") and
// sets him down at the action point (23, index 1), with the "hobometer" widget
// showing. The rig rolls north past him at 5 m/s: once the trailer's back end has passed
// him he jumps on and rides on its "Bikerpos" node, the camera in the hobo's mode. Driven
// on into the rock fall's region, whose encounter asks his to end, he is delivered: the
// hobo bonus goes on the tally and the delivered count rises. While he rides, a frame read
// back with him drawn and one with him hidden differ by a patch of his brown.
//
// The power-up truck: the main road's east half is a drop stretch (kind 7). Its state
// brings in the crates ("BADCRATE.ARC", "CRATE.ARC") and their sounds ("PowerUpTruck_snd")
// and finds the demo power-up truck (mover 155). With the truck 45 ahead of the rig, both
// at 21.5 m/s, the truck drops a crate: the state makes it at the truck's
// "Dummycratespawn" node and throws it back onto the road, one crate at a time. Leaving
// the stretch ends the encounter (a no-show entry, half of them, is left and entered again).

#include "EncounterRun.h"
#include "GameLoop.h"
#include "LevelRun.h"
#include "StateFind.h"

#include "actors/characters/GSHoboCharacter.h"
#include "actors/vehicles/GSActionTrucks.h"
#include "actors/characters/GSSmallMovers.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSHoboState.h"
#include "gameplay/encounters/GSPowerupTruckState.h"
#include "gameplay/encounters/GSRockFallState.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "core/RandNum.h"
#include "gameplay/world/GSCratePickup.h"
#include "shell/InGame.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldRecords.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "scene/T_NODE.h"
#include "world/movers/CollisionGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace roadside_loop_test {

namespace {

constexpr int32_t kDriver = 32;

// A career begun with the journey's chase held back.
bool StartQuietCareer(const char* name) {
    CheatTable::Reset();
    if (!levelrun::StartCareerGame(kDriver, name)) return false;
    g_PlayerProfile->m_ChaseSuppressed = 1;
    return true;
}

bool DrivingUp() {
    GSDrivingState* driving = levelrun::Driving();
    return driving != nullptr && driving->GetLoadStep() > 6 && GSGameState::GetPlayerTruck() != nullptr;
}

struct RoadsideLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1600;
    }
};

// The rock fall's trigger, and the fall point 20 over the ground beyond it.
const Vec3 kRockStart{350.0f, 0.0f, 178.0f};
constexpr float kTriggerZ = 190.0f;
constexpr float kFallHeight = 20.0f;

enum RockPhase { R_BOOT, R_DRIVING, R_LOADING, R_APPROACH, R_FALLING, R_DONE };

struct RockSeen {
    RockPhase phase = R_BOOT;
    int since = 0;
    std::string reached;
    int rocks = 0;
    float startHeight[GSRockFallState::kRocks] = {-1, -1, -1, -1};
    float lowest[GSRockFallState::kRocks] = {1e9f, 1e9f, 1e9f, 1e9f};
    float restHeight[GSRockFallState::kRocks] = {-1, -1, -1, -1};
    float restSpeed[GSRockFallState::kRocks] = {-1, -1, -1, -1};
    bool struck[GSRockFallState::kRocks] = {};
    bool hiddenBefore = true;
    bool soundsBound = false;
    RestCounts rest;
};

} // namespace

TEST_F(RoadsideLoop, DrivingOverTheRockFallTriggerBringsFourRocksDownOntoTheRoad) {
    RockSeen seen;
    LogCapture log;
    OnFramesAfterBoot([&](uint32_t) {
        ++seen.since;
        auto next = [&](RockPhase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        auto* state = Find<GSRockFallState>();
        switch (seen.phase) {
        case R_BOOT:
            if (seen.since == 1) {
                ASSERT_TRUE(StartQuietCareer("Stones"));
                next(R_DRIVING, "driving");
            }
            break;
        case R_DRIVING:
            if (DrivingUp()) {
                // Stopped facing north, 12 units short of the trigger (set down again once
                // block 1 has come in under it).
                levelrun::PlaceRig(kRockStart, 0.0f, 0.0f);
                next(R_LOADING, "rock fall");
            } else if (seen.since > 900) {
                next(R_DONE, "no driving");
            }
            break;
        case R_LOADING:
            if (seen.since == 30) levelrun::PlaceRig(kRockStart, 0.0f, 0.0f);
            levelrun::KeepRigMoving(0.0f);
            if (seen.since > 30 && state != nullptr && state->GetRockLoadStep() >= 4 && seen.since > 2) {
                for (int32_t n = 0; n < GSRockFallState::kRocks; ++n) {
                    if (GSRock* rock = state->GetRock(n)) {
                        ++seen.rocks;
                        seen.hiddenBefore = seen.hiddenBefore && !rock->IsVisible();
                    }
                }
                next(R_APPROACH, "approach");
            } else if (seen.since > 600) {
                next(R_DONE, "no rock fall");
            }
            break;
        case R_APPROACH:
            // North over the trigger at 6 m/s; held still once past it.
            if (state == nullptr) {
                next(R_DONE, "ended early");
                break;
            }
            levelrun::KeepRigMoving(GSGameState::GetPlayerTruck()->GetPosition().z < kTriggerZ + 3.0f ? 6.0f : 0.0f);
            if (GSRock* rock = state->GetRock(0); rock != nullptr && rock->IsVisible()) {
                for (int32_t n = 0; n < GSRockFallState::kRocks; ++n) {
                    if (GSRock* r = state->GetRock(n)) seen.startHeight[n] = r->GetPosition().y;
                }
                next(R_FALLING, "falling");
            } else if (seen.since > 200) {
                next(R_DONE, "no drop");
            }
            break;
        case R_FALLING: {
            levelrun::KeepRigMoving(0.0f);
            for (int32_t n = 0; n < GSRockFallState::kRocks; ++n) {
                if (GSRock* r = state != nullptr ? state->GetRock(n) : nullptr) {
                    seen.lowest[n] = std::min(seen.lowest[n], r->GetPosition().y);
                    seen.struck[n] = state->HasRockStruck(n);
                }
            }
            // Four seconds for the fall, then up to four more for a rock still rolling
            // down the grass to settle.
            bool settled = seen.since >= 80 && state != nullptr;
            for (int32_t n = 0; settled && n < GSRockFallState::kRocks; ++n) {
                if (GSRock* r = state->GetRock(n)) settled = seen.since >= 160 || r->m_LinearVelocity.Length() < 0.5f;
            }
            if (settled) {
                for (int32_t n = 0; n < GSRockFallState::kRocks; ++n) {
                    if (GSRock* r = state->GetRock(n)) {
                        seen.restHeight[n] = r->GetPosition().y;
                        seen.restSpeed[n] = r->m_LinearVelocity.Length();
                    }
                }
                // The encounter plays on until the local-state manager asks it to leave.
                seen.rest.Read();
                next(R_DONE, "done");
            }
            break;
        }
        case R_DONE: g_QuitFlag = 1; break;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    CheatTable::Reset();
    ASSERT_EQ(seen.reached, "done") << log.text();
    EXPECT_EQ(seen.rocks, GSRockFallState::kRocks) << "one of type 0, two of type 1, one of type 2";
    EXPECT_TRUE(seen.hiddenBefore);
    for (int32_t n = 0; n < GSRockFallState::kRocks; ++n) {
        SCOPED_TRACE(n);
        // Dropped 1.5 over the action point, which stands 20 over the road.
        EXPECT_NEAR(seen.startHeight[n], kFallHeight + GSRockFallState::kLift, 0.5f);
        EXPECT_TRUE(seen.struck[n]) << "its landing is an object collision";
        // On the road (its sphere's radius, 0.5 to 0.7, over it) and still.
        EXPECT_LT(seen.restHeight[n], 1.5f);
        EXPECT_GT(seen.lowest[n], -0.5f) << "it did not fall through the road";
        EXPECT_LT(seen.restSpeed[n], 1.0f);
    }
    EXPECT_EQ(seen.rest.cameraBlock, 0);
    EXPECT_EQ(seen.rest.pauseBlock, 0);
    EXPECT_EQ(seen.rest.fades, 0);
    EXPECT_EQ(seen.rest.loadScreens, 0);
}

namespace {

// The hobo's spot, and where the rig starts: facing north, the hobo 3 to its right and
// 25 ahead.
const Vec3 kHoboSpot{438.0f, 0.0f, 215.0f};
const Vec3 kHoboRigStart{435.0f, 0.0f, 190.0f};

enum HoboPhase { B_BOOT, B_DRIVING, B_LOADING, B_PASSING, B_RIDING, B_DELIVERING, B_DONE };

struct HoboSeen {
    HoboPhase phase = B_BOOT;
    int since = 0;
    std::string reached;
    float spotDistance = -1.0f;
    bool widgetShowing = false;
    float boardedAtRear = 1e9f; // the hobo's distance behind the trailer's back end as he boarded
    float trailerSpeed = -1.0f;
    int ridingFrames = 0;
    float worstSeatOffset = -1.0f; // across the trailer's deck
    float lowestLift = 1e9f, highestLift = -1e9f;
    int32_t cameraMode = -1;
    bool paid = false;
    int32_t tallyBefore = -1, tallyAfter = -1, bonus = -1;
    int32_t deliveredBefore = -1, deliveredAfter = -1;
    TestImage shown, hidden; // frames read back while he rides, drawn and hidden
    RestCounts rest;
};

} // namespace

TEST_F(RoadsideLoop, TheHoboBoardsTheSlowTrailerRidesOnItAndIsDeliveredWhenTheEncounterEnds) {
    DrawPictures();
    HoboSeen seen;
    LogCapture log;
    OnFramesAfterBoot([&](uint32_t) {
        ++seen.since;
        auto next = [&](HoboPhase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        auto* state = Find<GSHoboState>();
        GSHoboCharacter* hobo = state != nullptr ? state->GetHobo() : nullptr;
        VehicleMover* trailer = GSGameState::GetPlayerTrailer();
        switch (seen.phase) {
        case B_BOOT:
            if (seen.since == 1) {
                ASSERT_TRUE(StartQuietCareer("Lift"));
                next(B_DRIVING, "driving");
            }
            break;
        case B_DRIVING:
            if (DrivingUp()) {
                levelrun::PlaceRig(kHoboRigStart, 0.0f, 0.0f);
                seen.tallyBefore = g_PlayerProfile->GetCareer().GetBonusTally().GetLineValue(GSHoboState::kTallyLine);
                seen.deliveredBefore = g_PlayerProfile->m_HobosDelivered;
                next(B_LOADING, "hobo");
            } else if (seen.since > 900) {
                next(B_DONE, "no driving");
            }
            break;
        case B_LOADING:
            if (seen.since == 30) levelrun::PlaceRig(kHoboRigStart, 0.0f, 0.0f);
            levelrun::KeepRigMoving(0.0f);
            if (seen.since > 30 && hobo != nullptr && state->GetHoboLoadStep() >= 12 && hobo->IsEnabled()) {
                seen.spotDistance = (hobo->GetPosition() - kHoboSpot).Length();
                seen.widgetShowing = state->IsChaseShowing();
                next(B_PASSING, "passing");
            } else if (seen.since > 600) {
                next(B_DONE, "no hobo");
            }
            break;
        case B_PASSING:
            // North at 5 m/s past him.
            levelrun::KeepRigMoving(5.0f);
            if (state == nullptr) {
                next(B_DONE, "ended before boarding");
            } else if (state->IsStarted()) {
                const Vec3 local = trailer->ToLocal(hobo->GetPosition());
                seen.boardedAtRear = -(local.z + trailer->m_Geometry->GetBoundsMax().z);
                seen.trailerSpeed = trailer->m_Speed;
                if (GSCamera* camera = GSCamera::s_Instance) seen.cameraMode = camera->GetGSMode();
                next(B_RIDING, "riding");
            } else if (seen.since > 300) {
                next(B_DONE, "no boarding");
            }
            break;
        case B_RIDING:
            // The rig stands still for a moment while frames are read back with the hobo
            // drawn and hidden.
            levelrun::KeepRigMoving(seen.ridingFrames >= 10 && seen.ridingFrames < 25 ? 0.0f : 5.0f);
            if (hobo != nullptr && seen.ridingFrames == 20) seen.shown = Presented();
            if (hobo != nullptr && seen.ridingFrames == 21) hobo->SetVisible(false);
            if (hobo != nullptr && seen.ridingFrames == 23) {
                seen.hidden = Presented();
                hobo->SetVisible(true);
            }
            if (hobo != nullptr && hobo->GetPose() == GSHijacker::POSE_RIDE && hobo->m_Attached &&
                hobo->GetRiddenVehicle() == trailer) {
                // Read back from the scene: his root bone over the trailer's ride node, lifted.
                if (++seen.ridingFrames > 1) {
                    Vec3 bone{0, 0, 0}, seat{0, 0, 0};
                    hobo->m_Instance->FindChild("Bip01")->GetWorldPosition(&bone);
                    trailer->m_Instance->FindChild("Bikerpos")->GetWorldPosition(&seat);
                    const Vec3 d = bone - seat;
                    seen.worstSeatOffset = std::max(seen.worstSeatOffset, std::hypot(d.x, d.z));
                    seen.lowestLift = std::min(seen.lowestLift, d.y);
                    seen.highestLift = std::max(seen.highestLift, d.y);
                }
            }
            if (seen.ridingFrames >= 30) {
                // On into the rock fall's region, where its encounter asks his to end.
                levelrun::PlaceRig(kRockStart, 0.0f, 0.0f);
                next(B_DELIVERING, "delivering");
            } else if (seen.since > 300) {
                next(B_DONE, "no ride");
            }
            break;
        case B_DELIVERING:
            levelrun::KeepRigMoving(0.0f);
            if (state != nullptr) seen.paid = state->WasPaid();
            if (state == nullptr) {
                seen.tallyAfter = g_PlayerProfile->GetCareer().GetBonusTally().GetLineValue(GSHoboState::kTallyLine);
                seen.bonus = g_GameWorld->GetCurrentJuror()->m_hobo_Bonus;
                seen.deliveredAfter = g_PlayerProfile->m_HobosDelivered;
                seen.rest.Read();
                next(B_DONE, "done");
            } else if (seen.since > 900) {
                next(B_DONE, "not delivered");
            }
            break;
        case B_DONE: g_QuitFlag = 1; break;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    CheatTable::Reset();
    ASSERT_EQ(seen.reached, "done") << log.text();
    EXPECT_LT(seen.spotDistance, 0.5f) << "he waits on his action point";
    EXPECT_TRUE(seen.widgetShowing) << "hobometer";
    // He jumps once the trailer's back end has come within 1 of him, never further than 5.5.
    EXPECT_GE(seen.boardedAtRear, GSHoboCharacter::MIN_BEHIND);
    EXPECT_LE(seen.boardedAtRear, GSHoboCharacter::MAX_BEHIND);
    EXPECT_LE(seen.trailerSpeed, GSHoboCharacter::MAX_TRAILER_SPEED);
    EXPECT_EQ(seen.cameraMode, GSHoboState::kCameraMode);
    EXPECT_GE(seen.worstSeatOffset, 0.0f);
    EXPECT_LT(seen.worstSeatOffset, 0.05f) << "his bone stays over the trailer's ride node";
    // Seen in the frames: hiding him takes away a patch of his brown from the picture.
    const FrameDiff diff = DiffFrames(seen.shown, seen.hidden);
    EXPECT_GT(diff.changed, 100) << "he is drawn on the trailer";
    EXPECT_GT(diff.brown, diff.changed / 2) << diff.brown << " of " << diff.changed;
    // Lifted 0.3 over it as he lands, then crouched 0.1 lower by his ride animation.
    EXPECT_LE(seen.highestLift, GSHoboCharacter::LIFT + 0.02f);
    EXPECT_GE(seen.lowestLift, GSHoboCharacter::LIFT - 0.1f - 0.02f);
    EXPECT_LE(seen.lowestLift, GSHoboCharacter::LIFT - 0.1f + 0.02f);
    EXPECT_TRUE(seen.paid);
    EXPECT_EQ(seen.tallyAfter - seen.tallyBefore, seen.bonus);
    EXPECT_EQ(seen.bonus, 150) << "the demo world's hobo bonus";
    EXPECT_EQ(seen.deliveredAfter, seen.deliveredBefore + 1);
    EXPECT_EQ(seen.rest.cameraBlock, 0);
    EXPECT_EQ(seen.rest.pauseBlock, 0);
    EXPECT_EQ(seen.rest.fades, 0);
    EXPECT_EQ(seen.rest.loadScreens, 0);
}

namespace {

// The power-up truck's drop stretch (kind 7) is the main road's east half; the rig waits
// on its eastbound lane at x 280 (clear of the towns' regions either side), and a spot
// west of the stretch takes it out again.
constexpr float kLaneZ = 124.0f;
const Vec3 kPowerupRigStart{280.0f, 0.0f, kLaneZ};
const Vec3 kOffStretch{120.0f, 0.0f, kLaneZ};
// Both at 21.5 units a second, the truck 45 ahead: inside its drop window at that speed
// (30.5 to 62.0 behind it).
constexpr float kRunSpeed = 21.5f;
constexpr float kLead = 45.0f;

enum PowerPhase { P_BOOT, P_DRIVING, P_ENTERING, P_LEAVING, P_RUNNING, P_FLYING, P_ENDING, P_DONE };

struct PowerSeen {
    PowerPhase phase = P_BOOT;
    int since = 0;
    std::string reached;
    int entries = 0;
    bool truckFound = false;
    float truckXAtCrate = 0.0f;
    Vec3 crateStart{0, 0, 0};
    int32_t crateState = -1;
    float crateLowest = 1e9f;
    int32_t cratesMade = -1;
    bool oneAtATime = true;
    std::string endingNote;
    RestCounts rest;
};

} // namespace

TEST_F(RoadsideLoop, OnTheDropStretchThePowerupTruckAheadDropsACrateThatTheStateThrowsBackOntoTheRoad) {
    PowerSeen seen;
    LogCapture log;
    GSPowerupTruck* truck = nullptr;
    // The truck held upright on the lane, facing east at the run's speed.
    auto holdTruck = [&](float x) { levelrun::PlaceVehicle(truck, x, kLaneZ, kRunSpeed); };
    OnFramesAfterBoot([&](uint32_t) {
        ++seen.since;
        auto next = [&](PowerPhase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        auto* state = Find<GSPowerupTruckState>();
        switch (seen.phase) {
        case P_BOOT:
            if (seen.since == 1) {
                ASSERT_TRUE(StartQuietCareer("Crates"));
                next(P_DRIVING, "driving");
            }
            break;
        case P_DRIVING:
            if (DrivingUp()) {
                // The power-up truck (mover 155) waits off the road until the run.
                truck = levelrun::MakeVehicle<GSPowerupTruck>("demopowerup.veh");
                if (truck == nullptr) {
                    next(P_DONE, "no power-up truck");
                    break;
                }
                truck->PlaceOnLand(Vec3{150.0f, 2.0f, 60.0f}, levelrun::East(), true, 0.2f, false);
                // Whether an entry is a no-show is a coin toss: a known stream makes the
                // run the same every time (and the retries below cover any stream).
                RandNum::SetSeeds(7u, 91u);
                truck->Disable();
                levelrun::PlaceRig(kPowerupRigStart, 90.0f, 0.0f);
                ++seen.entries;
                next(P_ENTERING, "power-up");
            } else if (seen.since > 900) {
                next(P_DONE, "no driving");
            }
            break;
        case P_ENTERING:
            // Held on the stretch until the encounter has loaded and found its truck;
            // half the entries are no-shows, which end when the stretch is left.
            if (seen.since == 30) levelrun::PlaceRig(kPowerupRigStart, 90.0f, 0.0f);
            levelrun::KeepRigMoving(0.0f);
            if (state != nullptr && state->IsNoShow()) {
                levelrun::PlaceRig(kOffStretch, 90.0f, 0.0f);
                next(P_LEAVING, "leaving a no-show");
            } else if (state != nullptr && state->GetTruck() == truck && seen.since > 30) {
                seen.truckFound = true;
                truck->Enable();
                truck->RandomisePerformance(); // on the road, aimed at the player's truck
                holdTruck(kPowerupRigStart.x + kLead);
                levelrun::PlaceRig(kPowerupRigStart, 90.0f, kRunSpeed);
                next(P_RUNNING, "running");
            } else if (seen.since > 600) {
                next(P_DONE, "no encounter");
            }
            break;
        case P_LEAVING:
            levelrun::KeepRigMoving(0.0f);
            if (state == nullptr && seen.since > 2) {
                if (seen.entries >= 8) {
                    next(P_DONE, "only no-shows");
                    break;
                }
                levelrun::PlaceRig(kPowerupRigStart, 90.0f, 0.0f);
                ++seen.entries;
                next(P_ENTERING, "power-up again");
            } else if (seen.since > 300) {
                next(P_DONE, "no-show never ended");
            }
            break;
        case P_RUNNING:
            levelrun::KeepRigMoving(kRunSpeed);
            holdTruck(truck->GetPosition().x);
            if (state == nullptr) {
                next(P_DONE, "ended early");
            } else if (GSMoverPickup* crate = state->GetCrate()) {
                seen.truckXAtCrate = truck->GetPosition().x;
                seen.crateStart = crate->GetPosition();
                next(P_FLYING, "flying");
            } else if (GSGameState::GetPlayerTruck()->GetPosition().x > 430.0f) {
                next(P_DONE, "no crate on the stretch");
            }
            break;
        case P_FLYING: {
            // Both slow to a stop; the crate tumbles down behind the truck.
            const float speed = std::max(0.0f, kRunSpeed - 1.5f * static_cast<float>(seen.since));
            levelrun::KeepRigMoving(speed);
            levelrun::PlaceVehicle(truck, truck->GetPosition().x, kLaneZ, speed);
            GSMoverPickup* crate = state != nullptr ? state->GetCrate() : nullptr;
            if (crate != nullptr) {
                seen.crateState = std::max(seen.crateState, crate->GetState());
                if (crate->m_Mover != nullptr) seen.crateLowest = std::min(seen.crateLowest, crate->m_Mover->GetPosition().y);
            }
            if (state != nullptr) seen.oneAtATime = seen.oneAtATime && state->GetCratesMade() <= 1;
            if (seen.since >= 60) {
                seen.cratesMade = state != nullptr ? state->GetCratesMade() : -1;
                levelrun::PlaceRig(kOffStretch, 90.0f, 0.0f);
                next(P_ENDING, "ending");
            }
            break;
        }
        case P_ENDING:
            levelrun::KeepRigMoving(0.0f);
            if (state == nullptr && seen.since > 2) {
                seen.rest.Read();
                next(P_DONE, "done");
            } else if (seen.since > 300) {
                seen.endingNote = "stage " + std::to_string(state->GetCurrentStage()) + ", unload steps " +
                                  std::to_string(state->GetUnloadStep()) + "/" +
                                  std::to_string(state->GetPowerUnloadStep());
                next(P_DONE, "never ended");
            }
            break;
        case P_DONE: g_QuitFlag = 1; break;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    CheatTable::Reset();
    ASSERT_EQ(seen.reached, "done") << log.text() << "\nentries " << seen.entries << ", crates made "
                                    << seen.cratesMade << ", crate state " << seen.crateState << ", " << seen.endingNote;
    EXPECT_TRUE(seen.truckFound);
    EXPECT_EQ(seen.cratesMade, 1) << "one crate at a time while it lies on the road";
    EXPECT_TRUE(seen.oneAtATime);
    // Made at the truck's "Dummycratespawn" node, 3 behind its middle and 0.3 up.
    EXPECT_NEAR(seen.crateStart.x, seen.truckXAtCrate - 3.0f, 1.5f);
    EXPECT_NEAR(seen.crateStart.z, kLaneZ, 0.5f);
    EXPECT_GE(seen.crateState, GSMoverPickup::FLYING) << "its mover came and it was thrown";
    EXPECT_LT(seen.crateLowest, 1.5f) << "it came down onto the road";
    EXPECT_GT(seen.crateLowest, -0.5f) << "and not through it";
    EXPECT_EQ(log.text().find("Could not create collectable"), std::string::npos);
    EXPECT_EQ(seen.rest.cameraBlock, 0);
    EXPECT_EQ(seen.rest.pauseBlock, 0);
    EXPECT_EQ(seen.rest.fades, 0);
    EXPECT_EQ(seen.rest.loadScreens, 0);
}

} // namespace roadside_loop_test
