// The chase vehicles in the played game: the whole game headless on the demo tree; once
// the title is up a career starts and the in-game state builds its scene. When the
// driving state has handed the truck over, the game's vehicles are made from their demo
// scripts on the main road (which runs east, along x) and run under their own brains:
//  - a racing lorry ("TRUCK", the race brain) starts behind a traffic car held to 6 units
//    a second and passes it;
//  - three police cars placed 22, 30 and 38 behind the player's truck, all moving east
//    at 11 units a second with the rig, are spawned (the spawner's hook): each tells the
//    state named "GSCopState" "Spawned:Policecar", and that state starts a chase of the
//    three; while the player drives on at 11 they close up on the truck and queue behind
//    it in their order, the second and third to either side of the first, with their
//    lights flashing (frames read back while the camera looks back show the blue and
//    the red lights; a frame read back looking the same way once the lights are off, the
//    cars still in their places, shows them gone) and their sirens sounding; then the
//    state ends the chase and the sirens and lights stop.

#include "GameLoop.h"
#include "LevelRun.h"
#include "StandInState.h"
#include "VirtualPad.h"

#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSBiker.h"
#include "actors/vehicles/GSCopCar.h"
#include "actors/vehicles/GSTraffic.h"
#include "actors/vehicles/GSTruck.h"
#include "actors/ai/AIBrain.h"
#include "actors/ai/GSAIBrain.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "sound/pc/Sound3dSlot.h"
#include "states/BaseState.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/Chassis.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace chase_loop_test {

namespace {

constexpr int32_t kDriver = 32;

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

GSDrivingState* Driving() {
    GSGameState* game = GSGameState::GetInstance();
    return game ? dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2)) : nullptr;
}

using levelrun::East;
using levelrun::MakeVehicle;
constexpr auto Place = levelrun::PlaceVehicle;

// Whether the loaded land answers a ground probe straight down at (x, z): a vehicle set
// down where it does not yet (its block's physics still streaming in) is left in the air
// and falls onto the ground once it comes in.
bool GroundAt(float x, float z) {
    LandSegmentHit hit;
    return Chassis::s_LandQuery != nullptr && Chassis::s_LandQuery(Vec3{x, 10.0f, z}, Vec3{x, -10.0f, z}, &hit);
}

// Taken off the road (to the land north of it, `slot` apart) and disabled, so that it is
// no obstacle to the vehicles that come after it.
void Park(VehicleMover* v, int slot) {
    v->PlaceOnLand(Vec3{20.0f + 8.0f * static_cast<float>(slot), 2.0f, 40.0f}, East(), true, 0.2f, false);
    v->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    v->Disable();
}

// A point in a vehicle's own frame (x to its side, z ahead).
Vec3 Local(const VehicleMover* v, const Vec3& p) {
    const Matrix4& m = v->GetMatrix();
    const Vec3 d = p - v->GetPosition();
    return Vec3{d.x * m.m[0] + d.y * m.m[1] + d.z * m.m[2], d.x * m.m[4] + d.y * m.m[5] + d.z * m.m[6],
                d.x * m.m[8] + d.y * m.m[9] + d.z * m.m[10]};
}

// Pixels of a frame that are plainly the flash parts' blue (or red). Other things are
// red too (a car's rear lamps, a red traffic car) and blue (the truck's arrow on the
// radar), so the lights are told apart by comparing frames of the same view with them on
// and off.
int FlashPixels(const TestImage& image, bool blue) {
    int n = 0;
    for (uint32_t p : image.argb) {
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        if (blue ? (b > 180 && r < 60 && g < 60) : (r > 180 && b < 60 && g < 60)) ++n;
    }
    return n;
}

bool Sounding(const Sound3d& voice) { return voice.GetSlot() != nullptr && voice.GetSlot()->IsLive(); }

// The police chase state's stand-in: on the third "Spawned:Policecar" it starts the chase
// of the test's three cars; the test asks it to end the chase. It counts the spawn
// messages into `spawned`.
class CopState : public States::BaseState {
public:
    CopState(CopState** live, GSCopCar** cars, int* spawned) : m_Live(live), m_Cars(cars), m_Spawned(spawned) {
        SetName("GSCopState");
        *m_Live = this;
    }
    ~CopState() override { *m_Live = nullptr; }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        if (std::strcmp(message->text, "Spawned:Policecar") == 0 && ++*m_Spawned == 3) {
            for (int32_t i = 0; i < 3; ++i) m_Cars[i]->StartChase(i);
        }
        BaseState::OnMessage(message);
    }
    void EndChase() {
        for (int32_t i = 0; i < 3; ++i) m_Cars[i]->EndChase();
    }

private:
    CopState** m_Live;
    GSCopCar** m_Cars;
    int* m_Spawned;
};

enum Phase { BOOT, SCENE, RACE, COPS, DONE };

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    bool made = false;
    float rigZ = 0.0f;
    // The race.
    float racerStartBehind = 0.0f;
    float passedBy = -1e9f;
    float widestAbreast = 0.0f;
    // The police.
    int spawnedMessages = 0;
    float lastCarStart = 0.0f, lastCarEnd = 0.0f;
    int chaseFrames = 0;
    int flashToggles = 0;
    int sirenFrames = 0;
    int bluePixels = 0, redPixels = 0;
    int bluePixelsDark = -1, redPixelsDark = -1; // the same view once the lights are off
    bool quietAfter = false;
    bool darkAfter = false;
    bool patrolAfter = false;
    // The queue over the chase's last second: frames checked, and frames on which the
    // cars lay behind the truck in their order, each on the side of the truck its chase
    // offset gives (the first in its line, the second to its left, the third to its right).
    int queueFrames = 0, queuedFrames = 0;
    std::string queueSeen; // the places on the first frame out of order
};

// The sides of the truck of the police cars' chase offsets, (0, 0, 0), (-1.8, 0, -9) and
// (1.8, 0, -18): in its line, to its left and to its right.
constexpr float kQueueSides[3] = {0.0f, -1.0f, 1.0f};

struct GangSeen;

struct ChaseLoop : GameLoopTest {
    void PlayGang(GangSeen& seen, bool bikesRide);
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2000;
    }
};

} // namespace

TEST_F(ChaseLoop, ARacerPassesAndThePoliceChaseWithLightsAndSirens) {
    DrawPictures();
    Seen seen;
    LogCapture log;
    CopState* cops = nullptr;
    GSCopCar* copCars[3] = {};
    GSTruck* racer = nullptr;
    GSTraffic* slow = nullptr;
    bool lastShown = false;
    bool throttle = false;
    // The player's foot: the throttle held while `more`, let go otherwise.
    auto pedal = [&](bool more) {
        if (more != throttle) PushKey(SDL_SCANCODE_UP, more);
        throttle = more;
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
        switch (seen.phase) {
        case BOOT:
            // The journey's own chase stays off: its police and bikes would meet the run's.
            if (TitleUp() && levelrun::StartCareerGame(kDriver, "Chaser")) {
                g_PlayerProfile->m_ChaseSuppressed = 1;
                next(SCENE, "scene");
            }
            break;
        case SCENE: {
            GSDrivingState* driving = Driving();
            if (game == nullptr || game->GetChild() != nullptr || truck == nullptr || trailer == nullptr ||
                driving == nullptr || driving->GetLoadStep() <= 6) {
                if (seen.since > 600) next(DONE, "no scene");
                break;
            }
            seen.rigZ = truck->GetPosition().z;
            racer = MakeVehicle<GSTruck>("demoracetruck.veh");
            slow = MakeVehicle<GSTraffic>("demotraffic.veh");
            for (GSCopCar*& car : copCars) car = MakeVehicle<GSCopCar>("democop.veh");
            seen.made = racer && slow && copCars[0] && copCars[1] && copCars[2];
            if (!seen.made) {
                next(DONE, "not made");
                break;
            }
            for (VehicleMover* v : {static_cast<VehicleMover*>(copCars[0]), static_cast<VehicleMover*>(copCars[1]),
                                    static_cast<VehicleMover*>(copCars[2])}) {
                v->Disable();
            }
            // The race: the player's rig waits at x 40; the racer starts 15 behind the
            // slow car, both in the truck's lane.
            levelrun::SetRig(40.0f, 0.0f);
            Place(racer, 75.0f, seen.rigZ, 14.0f);
            Place(slow, 90.0f, seen.rigZ, 6.0f);
            slow->SetControlMode(VehicleMover::CONTROL_TRAFFIC);
            slow->m_OwnSpeedLimit = 6.0f;
            slow->EnableSpeedLimit(true);
            seen.racerStartBehind = slow->GetPosition().x - racer->GetPosition().x;
            next(RACE, "race");
            break;
        }
        case RACE: {
            const Vec3 rel = racer->GetPosition() - slow->GetPosition();
            if (std::fabs(rel.x) < 4.0f) seen.widestAbreast = std::fmax(seen.widestAbreast, std::fabs(rel.z));
            // The drive's own chase request (which ends any police chase) comes first.
            GSDrivingState* driving = Driving();
            if (rel.x > 8.0f && driving != nullptr && driving->IsChaseStarted()) {
                seen.passedBy = rel.x;
                Park(racer, 0);
                Park(slow, 1);
                // The police: three cars 22, 30 and 38 behind the truck, all moving
                // east at 11 with the rig, spawned.
                levelrun::SetRig(70.0f, 11.0f);
                // The police chase state's stand-in, beside the game under the top state.
                GSTopState::Instance()->SpawnSubState(40, new CopState(&cops, copCars, &seen.spawnedMessages), false,
                                                      false);
                for (int i = 0; i < 3; ++i) {
                    Place(copCars[i], 48.0f - 8.0f * static_cast<float>(i), seen.rigZ, 11.0f);
                    copCars[i]->RandomisePerformance();
                }
                next(COPS, "cops");
            } else if (seen.since > 300) {
                next(DONE, "no pass");
            }
            break;
        }
        case COPS: {
            GSCopCar** cars = copCars;
            pedal(truck->m_Speed < 11.0f);
            if (cars[0]->sirenOn) {
                ++seen.chaseFrames;
                if (cars[0]->flashShown[0] != lastShown) ++seen.flashToggles;
                lastShown = cars[0]->flashShown[0];
                if (Sounding(cars[0]->sirenVoice) || Sounding(cars[0]->burstVoice)) ++seen.sirenFrames;
                // How far the last car lies behind the truck as the chase begins and ends.
                const float behind = -Local(truck, cars[2]->GetPosition()).z;
                if (seen.chaseFrames == 1) seen.lastCarStart = behind;
                seen.lastCarEnd = behind;
            }
            // The queue in the chase's last second.
            if (cars[0]->sirenOn && seen.since >= 130 && seen.since < 150) {
                ++seen.queueFrames;
                bool queued = true;
                float ahead = 0.0f; // the truck's own place
                std::string places;
                for (int i = 0; i < 3; ++i) {
                    const Vec3 at = Local(truck, cars[i]->GetPosition());
                    const float side = kQueueSides[i];
                    queued = queued && at.z < ahead && (side == 0.0f || at.x * side > 0.0f);
                    ahead = at.z;
                    places += " (" + std::to_string(at.x) + ", " + std::to_string(at.z) + ")";
                }
                if (queued) {
                    ++seen.queuedFrames;
                } else if (seen.queueSeen.empty()) {
                    seen.queueSeen = places;
                }
            }
            // Looking back over the cab for a second, the frames read back.
            if (seen.since == 130) PushKey(SDL_SCANCODE_W, true);
            if (seen.since > 135 && seen.since < 150) {
                const TestImage frame = Presented();
                seen.bluePixels = std::max(seen.bluePixels, FlashPixels(frame, true));
                seen.redPixels = std::max(seen.redPixels, FlashPixels(frame, false));
            }
            // The chase ends while the camera still looks back: the frame drawn after the
            // lights went out, from the same place, is the one without them.
            if (seen.since == 150 && cops) cops->EndChase();
            if (seen.since == 153) {
                const TestImage frame = Presented();
                seen.bluePixelsDark = FlashPixels(frame, true);
                seen.redPixelsDark = FlashPixels(frame, false);
                PushKey(SDL_SCANCODE_W, false);
            }
            if (seen.since == 154) {
                seen.quietAfter = true;
                seen.darkAfter = true;
                seen.patrolAfter = true;
                for (GSCopCar*& car : copCars) {
                    seen.quietAfter = seen.quietAfter && !Sounding(car->sirenVoice) && !Sounding(car->burstVoice);
                    for (bool shown : car->flashShown) seen.darkAfter = seen.darkAfter && !shown;
                    seen.patrolAfter = seen.patrolAfter && car->onPatrol && car->ChaseBrain() == nullptr;
                    Park(car, 2 + static_cast<int>(&car - &copCars[0]));
                }
                pedal(false);
                next(DONE, "done");
            }
            break;
        }
        case DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.reached, "done") << log.text();
    // The racer came from 15 behind, went past beside the slow car and ended ahead of it.
    EXPECT_GT(seen.racerStartBehind, 10.0f);
    EXPECT_GT(seen.passedBy, 8.0f);
    EXPECT_GT(seen.widestAbreast, 1.5f) << "beside, not through";
    // The police: announced to their chase state; the last car, spawned 38 behind, closes
    // up on the truck.
    EXPECT_EQ(seen.spawnedMessages, 3);
    EXPECT_GT(seen.chaseFrames, 140);
    EXPECT_GT(seen.lastCarStart - seen.lastCarEnd, 10.0f) << seen.lastCarStart << " " << seen.lastCarEnd;
    // In the chase's last second they queue behind the truck in their order, the second
    // and third to either side (chase offsets (0, 0, 0), (-1.8, 0, -9), (1.8, 0, -18)).
    EXPECT_EQ(seen.queueFrames, 20);
    EXPECT_EQ(seen.queuedFrames, seen.queueFrames) << seen.queueSeen;
    // Lights: a phase every 0.2 s (four frames of 0.05 s), so about 35 changes in 7 s.
    EXPECT_GE(seen.flashToggles, 25);
    EXPECT_LE(seen.flashToggles, 45);
    EXPECT_GT(seen.sirenFrames, seen.chaseFrames / 2);
    // Looking back, the lit frames hold plainly more of the lights' blue and red than the
    // frame of the same view with the lights off.
    ASSERT_GE(seen.bluePixelsDark, 0);
    EXPECT_GT(seen.bluePixels - seen.bluePixelsDark, 20) << "the blue lights seen looking back";
    EXPECT_GT(seen.redPixels - seen.redPixelsDark, 20) << "the red lights seen looking back";
    EXPECT_TRUE(seen.quietAfter);
    EXPECT_TRUE(seen.darkAfter);
    EXPECT_TRUE(seen.patrolAfter);
}

// Two bikes and the power-up truck in the played game, after the same start:
//  - two bikes placed behind the rig, whose chase the test starts, ride up beside the
//    trailer while the player drives east at 11 units a second: each is alongside it for
//    a while, at its chase offset (1.5, 0, 0) or (-1.5, 0, 0): the first on the
//    trailer's right, the second on its left;
//  - the power-up truck, armed by the test, drives under its own brain 42 ahead of the
//    rig on the road's drop stretch (the demo's region of kind 7), starting at 24 units a
//    second with the player following at 26: it drops once, with the player inside its
//    drop window, and "CREATE_COLLECTABLE" reaches the state named "GSPowerupTruckState"
//    (a stand-in here). The rig is set down at x 330 (at x 290 it stood at the story's
//    start and the sub-trader's point at x 300, which hold the player's truck in control
//    mode 3, and past x 440 the last town's region holds it too). The player comes up
//    from behind: the brain aims at a point ahead of its target by its follow distance
//    plus a quarter of the gap beyond it plus ten times the speed the truck lacks; once
//    the truck is up to speed that point lies behind it (about 28 ahead of the player at
//    42 apart), and the truck slows for the player on its own road instead of planning
//    back towards the point and swinging round across the road.
// Each run plays one of the two after the start.

namespace {

enum GangPhase { G_BOOT, G_SCENE, G_BIKES, G_LAND, G_POWERUP, G_DONE };

struct GangSeen {
    GangPhase phase = G_BOOT;
    int since = 0;
    std::string reached;
    float rigZ = 0.0f;
    int alongsideFrames[2] = {0, 0};
    float side[2] = {0.0f, 0.0f}; // the bike's side of the trailer while alongside
    std::vector<std::string> powerupTexts;
    int drops = 0;
    // The truck's speed and the player's distance behind it on the last frame before
    // its drop began, and whether it still ran east on the main road then.
    float dropSpeed = 0.0f;
    float dropDistance = 0.0f;
    bool dropOnMainRoad = false;
    bool dropBegun = false;
};

// Plays the start, then the bikes' ride (`bikesRide`) or the power-up truck's run.
void ChaseLoop::PlayGang(GangSeen& seen, bool bikesRide) {
    GSBiker* bikes[2] = {};
    GSPowerupTruck* powerup = nullptr;
    bool throttle = false;
    auto pedal = [&](bool more) {
        if (more != throttle) PushKey(SDL_SCANCODE_UP, more);
        throttle = more;
    };
    // The power-up truck 42 ahead of the rig's truck on the drop stretch at 24 units a
    // second, the rig coming up behind it at 26. The rig's jump to x 330 takes it into
    // block 1, whose ground streams in over a few frames: the truck is set down once the
    // land under its place (and the stretch it drives on) answers, the rig put back to
    // x 330 then.
    constexpr float kRigSpeed = 26.0f;
    constexpr float kRigX = 330.0f;
    auto startPowerup = [&](VehicleMover* truck) {
        levelrun::SetRig(kRigX, kRigSpeed);
        powerup->Enable();
        powerup->RandomisePerformance(); // on the road, aimed at the player's truck
        Place(powerup, truck->GetPosition().x + 42.0f, seen.rigZ, 24.0f);
        powerup->dropArmed = true;
    };
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](GangPhase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSGameState* game = GSGameState::GetInstance();
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        VehicleMover* trailer = GSGameState::GetPlayerTrailer();
        switch (seen.phase) {
        case G_BOOT:
            // The journey's own chase stays off: its police and bikes would meet the run's.
            if (TitleUp() && levelrun::StartCareerGame(kDriver, "Rider")) {
                g_PlayerProfile->m_ChaseSuppressed = 1;
                next(G_SCENE, "scene");
            }
            break;
        case G_SCENE: {
            GSDrivingState* driving = Driving();
            if (game == nullptr || game->GetChild() != nullptr || truck == nullptr || trailer == nullptr ||
                driving == nullptr || driving->GetLoadStep() <= 6) {
                if (seen.since > 600) next(G_DONE, "no scene");
                break;
            }
            seen.rigZ = truck->GetPosition().z;
            for (GSBiker*& bike : bikes) bike = MakeVehicle<GSBiker>("demobike.veh");
            powerup = MakeVehicle<GSPowerupTruck>("demopowerup.veh");
            if (!bikes[0] || !bikes[1] || !powerup) {
                next(G_DONE, "not made");
                break;
            }
            Park(powerup, 0);
            GSTopState::Instance()->SpawnSubState(
                41, new StandInState("GSPowerupTruckState", &seen.powerupTexts), false, false);
            // The rig at x 60 moving at 11; the bikes 10 behind the trailer's tail (it
            // reaches 6 behind the trailer's place), one to either side of its line, as
            // fast.
            if (!bikesRide) {
                levelrun::SetRig(kRigX, kRigSpeed);
                next(G_LAND, "land");
                break;
            }
            levelrun::SetRig(60.0f, 11.0f);
            for (int i = 0; i < 2; ++i) {
                Place(bikes[i], trailer->GetPosition().x - 16.0f, seen.rigZ + (i == 0 ? -1.5f : 1.5f), 11.0f);
                bikes[i]->StartChase(i);
            }
            next(G_BIKES, "bikes");
            break;
        }
        case G_BIKES: {
            pedal(truck->m_Speed < 11.0f);
            for (int i = 0; i < 2; ++i) {
                if (!bikes[i]->IsAlongsideTarget()) continue;
                ++seen.alongsideFrames[i];
                seen.side[i] += Local(trailer, bikes[i]->GetPosition()).x;
            }
            if ((seen.alongsideFrames[0] > 40 && seen.alongsideFrames[1] > 40) || seen.since > 400) {
                for (int i = 0; i < 2; ++i) {
                    bikes[i]->EndChase();
                    Park(bikes[i], 1 + i);
                }
                pedal(false);
                next(G_DONE, "done");
            }
            break;
        }
        case G_LAND:
            pedal(truck->m_Speed < kRigSpeed);
            if (GroundAt(kRigX + 42.0f, seen.rigZ) && GroundAt(480.0f, seen.rigZ)) {
                startPowerup(truck);
                next(G_POWERUP, "powerup");
            } else if (seen.since > 300) {
                next(G_DONE, "no land");
            }
            break;
        case G_POWERUP:
            pedal(truck->m_Speed < kRigSpeed);
            if (!seen.dropBegun && (powerup->drops > 0 || powerup->anim.state != ActionAnimation::IDLE)) {
                seen.dropBegun = true;
            } else if (!seen.dropBegun) {
                seen.dropSpeed = powerup->m_Speed;
                seen.dropDistance = powerup->targetDistance;
                const Vec3 at = powerup->GetPosition();
                seen.dropOnMainRoad = std::fabs(at.z - seen.rigZ) < 8.0f && at.x > truck->GetPosition().x &&
                                      powerup->GetMatrix().m[8] > 0.9f;
            }
            seen.drops = powerup->drops;
            if ((seen.drops > 0 && seen.since > 40) || seen.since > 300 || truck->GetPosition().x > 480.0f) {
                pedal(false);
                next(G_DONE, "done");
            }
            break;
        case G_DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
}

} // namespace

TEST_F(ChaseLoop, TwoBikesRideAlongsideTheTrailer) {
    GangSeen seen;
    LogCapture log;
    PlayGang(seen, true);
    ASSERT_EQ(seen.reached, "done") << log.text();
    // Both bikes rode alongside the trailer, the first on its right and the second on its
    // left.
    EXPECT_GT(seen.alongsideFrames[0], 40);
    EXPECT_GT(seen.alongsideFrames[1], 40);
    EXPECT_GT(seen.side[0], 0.0f);
    EXPECT_LT(seen.side[1], 0.0f);
}

TEST_F(ChaseLoop, ThePowerupTruckAheadDropsOnceAndTheStateIsToldToCreateACollectable) {
    GangSeen seen;
    LogCapture log;
    PlayGang(seen, false);
    ASSERT_EQ(seen.reached, "done") << log.text();
    // One drop, begun while the truck ran east on the main road above 20 units a second
    // with the player inside its window: f = (speed - 20) / 30, from 10 f + 30 to
    // 40 f + 60 behind (half a unit of slack for the frame's steps).
    EXPECT_EQ(seen.drops, 1);
    ASSERT_TRUE(seen.dropBegun);
    EXPECT_TRUE(seen.dropOnMainRoad);
    EXPECT_GT(seen.dropSpeed, 20.0f);
    const float f = (seen.dropSpeed - 20.0f) / 30.0f;
    EXPECT_GT(seen.dropDistance, 10.0f * f + 30.0f - 0.5f) << seen.dropSpeed;
    EXPECT_LT(seen.dropDistance, 40.0f * f + 60.0f + 0.5f) << seen.dropSpeed;
    // Its request reached the power-up state, once.
    EXPECT_EQ(std::count(seen.powerupTexts.begin(), seen.powerupTexts.end(), "CREATE_COLLECTABLE"), 1);
}

} // namespace chase_loop_test
