// The transporter deck in the played game: the whole game headless on the demo tree; once
// the title is up a career starts and the in-game state builds its scene. The player's rig
// is then set down facing north at x 60, z 229 in block 0, which brings in land block 2
// with its deck. The block comes in while the player is in block 0, so the deck waits at
// its far end (z 344), its north walls lowered. The player drives north over the
// transition gate (which turns the top state's progress overlay on) and stops in the
// start-end region; seeing the truck wait there, the empty deck comes over and lowers the
// south walls. The player drives onto the deck and stops; the ride locks the controls,
// takes the camera, shows the ride's progress on the overlay (its percentage read back
// from a presented frame) and carries truck and trailer 60 units north to the far end,
// where it opens the north walls, gives camera and controls back and pays the juror's
// transporter bonus. The player then drives off the deck through the opened end and over
// the northern gate, which turns the overlay off.

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"
#include "VirtualPad.h"

#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"
#include "actors/vehicles/GSVehicle.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSTransporter.h"
#include "shell/InGame.h"
#include "states/flash/GameplayServices.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/land/WallRecords.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace transporter_loop_test {

namespace {

constexpr int32_t kDriver = 32;
constexpr float kDeckX = 60.0f;
constexpr float kSetDownZ = 229.0f; // south of the transition gate at z 232
constexpr float kWaitZ = 242.0f;    // the truck stops here, in the start-end region
constexpr float kDeckTravel = 60.0f; // the deck's run, z 284 to 344
constexpr float kOutGateZ = 368.0f;
constexpr int32_t kBonus = 250; // the demo juror's transporter bonus
// Where the progress movie prints its percentage, in yellow (640 x 480 screen).
const Rect kPercentRect{280, 391, 80, 32};

// The truck and its trailer set down facing north (+z), the truck at (x, z), the trailer
// where it hangs behind the truck, both standing still.
void SetRigNorth(float x, float z) {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
    // How far behind the truck the trailer hangs, along the truck's heading.
    float behind = 0.0f;
    if (trailer != nullptr) {
        const Matrix4& m = truck->GetMatrix();
        const Vec3 d = trailer->GetPosition() - truck->GetPosition();
        behind = -(d.x * m.m[8] + d.y * m.m[9] + d.z * m.m[10]);
    }
    const Matrix4 north = Matrix4::Identity();
    truck->PlaceOnLand(Vec3{x, 2.0f, z}, north, true, 0.2f, false);
    if (trailer != nullptr) trailer->PlaceOnLand(Vec3{x, 2.0f, z - behind}, north, true, 0.2f, false);
    for (VehicleMover* v : {truck, trailer}) {
        if (v != nullptr) v->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    }
}

// The rig brought to a stand (the driver's brakes).
void StopRig() {
    for (VehicleMover* v : {GSGameState::GetPlayerTruck(), GSGameState::GetPlayerTrailer()}) {
        if (v != nullptr) {
            v->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
            v->SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
        }
    }
}

enum Phase { BOOT, SCENE, BLOCK, APPROACH, FETCH, BOARD, RIDE, LEAVE, DONE };

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    // The deck as the block came in, and the fetch.
    float deckAtArrival = -1.0f;
    float lastFrame = 0.0f;
    bool gameClasses = false;
    bool trailerLinked = false;
    float brakeShare = -1.0f;
    bool ownsTrailerBrakes = false;
    bool northOpenAtArrival = false;
    bool southSolidAtArrival = false;
    bool recordsHaveWalls = false;
    bool zoneBeforeGate = true;
    bool zoneAfterGate = false;
    int32_t fetchDirection = 0;
    bool truckStillWhileFetched = true;
    // The ride.
    Vec3 truckStart{0.0f, 0.0f, 0.0f}, trailerStart{0.0f, 0.0f, 0.0f};
    Vec3 truckEnd{0.0f, 0.0f, 0.0f}, trailerEnd{0.0f, 0.0f, 0.0f};
    int32_t savedMode = -1;
    bool lockedDuringRide = true;
    bool cameraTaken = false;
    bool solidDuringRide = true;
    int32_t progressPercent = 0;
    bool movieShown = false;
    int yellowBefore = -1;      // the percentage's place before the gate
    int yellowDuringRide = -1;  // and in a frame of the ride
    int32_t extraBefore = 0, extraAfter = 0;
    int32_t countBefore = 0, countAfter = 0;
    // After the ride.
    bool unlocked = false;
    int32_t cameraPhaseAfter = -1;
    int32_t modeAfter = -2;
    bool busyAfter = false;
    bool northOpenAfter = false;
    float leftTo = 0.0f;
    bool zoneAfterLeaving = true;
};

struct TransporterLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2000;
    }
};

int32_t GameCameraMode() {
    auto* camera = dynamic_cast<GSCamera*>(GetCurrentCamera());
    return camera != nullptr ? camera->GetGSMode() : -1;
}

} // namespace

TEST_F(TransporterLoop, TheDeckFetchedToTheTruckCarriesTheRigAcrossAndPaysTheBonus) {
    DrawPictures();
    Seen seen;
    LogCapture log;
    bool throttle = false;
    auto pedal = [&](bool on) {
        if (on != throttle) PushKey(SDL_SCANCODE_UP, on);
        throttle = on;
    };
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSGameState* game = GSGameState::GetInstance();
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        VehicleMover* trailer = GSGameState::GetPlayerTrailer();
        GSTransporter* deck = GSTransporter::GetLive();
        switch (seen.phase) {
        case BOOT:
            if (levelrun::TitleUp() && levelrun::StartCareerGame(kDriver, "Ferry")) next(SCENE, "scene");
            break;
        case SCENE: {
            GSDrivingState* driving = levelrun::Driving();
            if (game == nullptr || game->GetChild() != nullptr || truck == nullptr || trailer == nullptr ||
                driving == nullptr || driving->GetLoadStep() <= 6) {
                if (seen.since > 600) next(DONE, "no scene");
                break;
            }
            // The scene made the game's classes and linked the truck to its trailer's
            // chassis, with the share the career's trailer brakes upgrade gives.
            if (auto* player = GSPlayerTruck::Cast(truck)) {
                seen.gameClasses = ObjectCast<GSTrailer>(trailer) != nullptr;
                Vec3 at{0, 0, 0};
                seen.trailerLinked = player->GetTrailerChassisPosition(&at) && (at - trailer->GetPosition()).Length() < 0.01f;
                seen.brakeShare = player->trailerBrakeShare;
                seen.ownsTrailerBrakes = g_PlayerProfile->GetCareer().HasUpgrade(GSPlayerTruck::UPGRADE_TRAILER_BRAKES);
            }
            SetRigNorth(kDeckX, kSetDownZ);
            next(BLOCK, "block");
            break;
        }
        case BLOCK:
            // Block 2 comes in with its deck while the truck stands in block 0.
            StopRig();
            if (deck != nullptr && !deck->IsDisabled() && deck->m_Active) {
                seen.deckAtArrival = deck->GetDeckTime();
                seen.lastFrame = deck->GetLastFrame();
                seen.northOpenAtArrival = deck->GetWalls().Get(TransporterWalls::NORTH, 0).movement == -1 ||
                                          !WallRecords::IsSolid(TransporterWalls::NORTH_RECORD);
                seen.southSolidAtArrival = WallRecords::IsSolid(TransporterWalls::SOUTH_RECORD);
                seen.recordsHaveWalls = WallRecords::HasWall(TransporterWalls::NORTH_RECORD) &&
                                        WallRecords::HasWall(TransporterWalls::SOUTH_RECORD);
                seen.zoneBeforeGate = g_TransitionZone;
                next(APPROACH, "approach");
            } else if (seen.since > 400) {
                next(DONE, "no deck");
            }
            break;
        case APPROACH:
            if (seen.yellowBefore < 0) seen.yellowBefore = YellowPixels(Presented(), kPercentRect);
            // North over the gate into the start-end region, and stop there.
            if (truck->GetPosition().z >= kWaitZ) {
                pedal(false);
                StopRig();
                seen.zoneAfterGate = g_TransitionZone;
                next(FETCH, "fetch");
            } else {
                pedal(true);
                if (seen.since > 300) next(DONE, "not at the start end");
            }
            break;
        case FETCH:
            // The truck waits at the start end: the empty deck comes over, and the south
            // walls go down once it is there.
            StopRig();
            if (deck->GetDirection() != 0) seen.fetchDirection = deck->GetDirection();
            if (deck->GetState() != GSTransporter::IDLE) seen.truckStillWhileFetched = false;
            if (deck->GetDeckTime() == 0.0f && deck->GetDirection() == 0 &&
                !WallRecords::IsSolid(TransporterWalls::SOUTH_RECORD)) {
                next(BOARD, "board");
            } else if (seen.since > 200) {
                next(DONE, "no fetch");
            }
            break;
        case BOARD:
            // Onto the deck; stopped once the whole rig is on it.
            if (deck->GetState() == GSTransporter::RIDING) {
                seen.truckStart = truck->GetPosition();
                seen.trailerStart = trailer->GetPosition();
                seen.extraBefore = g_PlayerProfile->GetCareer().GetBonusTally().GetExtraTotal();
                seen.countBefore = g_PlayerProfile->m_TransporterCount;
                next(RIDE, "ride");
                break;
            }
            if (GSTransporter::IsOnDeck(truck) && GSTransporter::IsOnDeck(trailer)) {
                pedal(false);
                StopRig();
                if (seen.savedMode < 0) seen.savedMode = GameCameraMode();
            } else {
                pedal(true);
            }
            if (seen.since > 400) next(DONE, "no ride");
            break;
        case RIDE: {
            if (auto* v = dynamic_cast<GSVehicle*>(truck); v != nullptr && !v->IsLocked() &&
                                                           deck->GetState() == GSTransporter::RIDING) {
                seen.lockedDuringRide = false;
            }
            if (deck->GetState() == GSTransporter::RIDING) {
                if (deck->GetCamera().GetPhase() != 0) seen.cameraTaken = true;
                if (!WallRecords::IsSolid(TransporterWalls::NORTH_RECORD) ||
                    !WallRecords::IsSolid(TransporterWalls::SOUTH_RECORD)) {
                    seen.solidDuringRide = false;
                }
                FlashTransition& movie = GSTopState::Instance()->Transition();
                seen.progressPercent = std::max(seen.progressPercent, movie.GetPercent());
                if (movie.GetState() != 0) seen.movieShown = true;
                // A presented frame once the ride is under way shows the percentage.
                if (movie.GetPercent() >= 30 && seen.yellowDuringRide < 20) {
                    seen.yellowDuringRide = std::max(seen.yellowDuringRide, YellowPixels(Presented(), kPercentRect));
                }
            }
            if (deck->GetState() == GSTransporter::ARRIVED) {
                seen.truckEnd = truck->GetPosition();
                seen.trailerEnd = trailer->GetPosition();
                seen.extraAfter = g_PlayerProfile->GetCareer().GetBonusTally().GetExtraTotal();
                seen.countAfter = g_PlayerProfile->m_TransporterCount;
                auto* v = dynamic_cast<GSVehicle*>(truck);
                seen.unlocked = v != nullptr && !v->IsLocked();
                seen.cameraPhaseAfter = deck->GetCamera().GetPhase();
                seen.modeAfter = GameCameraMode();
                seen.busyAfter = GSTransporter::IsBusy();
                next(LEAVE, "leave");
            } else if (seen.since > 200) {
                next(DONE, "no arrival");
            }
            break;
        }
        case LEAVE:
            // The controls are the player's again: off the deck through the opened end.
            if (!WallRecords::IsSolid(TransporterWalls::NORTH_RECORD)) seen.northOpenAfter = true;
            pedal(seen.northOpenAfter);
            seen.leftTo = truck->GetPosition().z;
            if (seen.leftTo > kOutGateZ + 1.0f) {
                pedal(false);
                seen.zoneAfterLeaving = g_TransitionZone;
                next(DONE, "done");
            } else if (seen.since > 300) {
                pedal(false);
                next(DONE, "not off the deck");
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.reached, "done") << log.text();
    EXPECT_TRUE(seen.gameClasses);
    EXPECT_TRUE(seen.trailerLinked);
    EXPECT_EQ(seen.brakeShare, seen.ownsTrailerBrakes ? 1.0f : 0.0f);
    // The block came in while the truck was in block 0: the deck at its far end (the last
    // of its 121 frames), its north walls going down and the south ones standing.
    EXPECT_FLOAT_EQ(seen.lastFrame, 120.0f);
    EXPECT_FLOAT_EQ(seen.deckAtArrival, 120.0f);
    EXPECT_TRUE(seen.northOpenAtArrival);
    EXPECT_TRUE(seen.southSolidAtArrival) << "the start end stays closed while the deck is away";
    EXPECT_TRUE(seen.recordsHaveWalls) << "the first walls' boxes meet the land's collision";
    EXPECT_FALSE(seen.zoneBeforeGate);
    EXPECT_TRUE(seen.zoneAfterGate) << "the southern gate turns the overlay on";
    // The truck waiting at the start end fetched the deck, which carried no one.
    EXPECT_EQ(seen.fetchDirection, -1);
    EXPECT_TRUE(seen.truckStillWhileFetched);
    // The ride: controls locked, the camera taken, both ends closed, the progress movie
    // shown up to the whole trip.
    EXPECT_TRUE(seen.lockedDuringRide);
    EXPECT_TRUE(seen.cameraTaken);
    EXPECT_TRUE(seen.solidDuringRide);
    EXPECT_TRUE(seen.movieShown);
    // Read once a frame (three steps): the last reading comes at most 5 % before the end.
    EXPECT_GE(seen.progressPercent, 90);
    EXPECT_LT(seen.yellowBefore, 5) << "no percentage before the ride";
    EXPECT_GT(seen.yellowDuringRide, 20) << "the frames of the ride show the progress movie's percentage";
    // Truck and trailer carried the deck's 60 units north, within 10 cm, across not at all.
    for (auto [from, to] : {std::pair{seen.truckStart, seen.truckEnd}, std::pair{seen.trailerStart, seen.trailerEnd}}) {
        EXPECT_NEAR(to.z - from.z, kDeckTravel, 0.1f);
        EXPECT_NEAR(to.x, from.x, 0.1f);
    }
    // Arrived: controls and camera back (in the mode it had), the bonus paid once on the
    // tally's extra line and the ride counted; the aftermath holds other events back.
    EXPECT_TRUE(seen.unlocked);
    EXPECT_EQ(seen.cameraPhaseAfter, 0);
    EXPECT_EQ(seen.modeAfter, seen.savedMode);
    EXPECT_EQ(seen.extraAfter - seen.extraBefore, kBonus);
    EXPECT_EQ(seen.countAfter - seen.countBefore, 1);
    EXPECT_TRUE(seen.busyAfter);
    // The north end opened and the player drove off through it.
    EXPECT_TRUE(seen.northOpenAfter);
    EXPECT_GT(seen.leftTo, kOutGateZ);
    EXPECT_FALSE(seen.zoneAfterLeaving) << "the northern gate turns the overlay off";
    EXPECT_FALSE(log.contains("GSTransporter: the block")) << "the deck and its follower were found";
    EXPECT_FALSE(log.contains("no action point 17"));
}

} // namespace transporter_loop_test
