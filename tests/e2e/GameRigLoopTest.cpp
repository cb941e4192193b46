// The game's rig in the played game: the whole game headless on the demo tree; once the
// title is up a new career's opening game starts as a plain drive, the career owning the
// trailer brakes upgrade (text id 0x11F). The scene set-up makes the player's truck
// ("PLAYER_TRUCK") and its trailer ("TRAILER"), joined, on the game's start on the main
// road's eastbound lane, facing east; it hands the truck to the player's link and the
// game camera, and the truck links its trailer and hands the trailer chassis a brake share
// of 1. Once the driving state has handed the truck over after its countdown, a traffic car
// ("TRAFFIC", the demo traffic script) is parked across the road ahead, and the rig is
// driven a step at a time: on the keyboard's arrow keys it pulls away east, the trailer
// chassis is handed its brake share before every drive step, the truck's brain keeps its
// route on the road path its cursor is on, and the truck runs into the traffic car: the
// world posts the collision of the two. On the reverse key it brakes to a stop, selects
// reverse and backs the rig away, its reverse warning sounding.

#include "GameLoop.h"
#include "LevelRun.h"
#include "PlainOpeningGame.h"
#include "StepProbe.h"
#include "actors/ai/AIPlayerTruckBrain.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTraffic.h"
#include "actors/vehicles/GSTrailer.h"
#include "core/ScriptReader.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "input/Controllers.h"
#include "shell/InGame.h"
#include "sound/pc/Sound3dSlot.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"
#include "world/Events.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"

#include "VirtualPad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace game_rig_loop_test {

namespace {

constexpr int32_t kDriver = 32; // the first driver's name id

struct Seen {
    bool started = false;
    bool probing = false;
    bool made = false;
    bool classes = false;
    bool joined = false;
    bool followed = false; // by the game camera
    int truckMode = -1, trailerMode = -1;
    bool carMade = false;
    // Steps driven, and of them the steps on which the trailer chassis held its share
    // when the next drive step came.
    int drivenSteps = 0, sharedSteps = 0;
    // Steps with the truck's current cursor on a path, and of them those with the
    // brain's first route entry on that path.
    int cursorSteps = 0, routeSteps = 0;
    float eastSpeed = 0.0f;
    bool hit = false;
    int hitStep = -1;
    bool reversed = false;
    float backedAway = 0.0f;
    // Steps in reverse, and of them those with the reverse warning sounding; steps
    // before reverse with it sounding.
    int reverseSteps = 0, beepSteps = 0, beepsBefore = 0;
    bool upgradeOwned = false;
    bool finite = true;
    bool done = false;
};

constexpr int kSettle = 120, kDrive = 900, kBack = 180;
// The traffic car stands on the main road's eastbound lane, 60 units ahead of the start
// (at x 40), in the truck's way.
constexpr float kCarX = 100.0f, kCarZ = 124.0f;

// The drive, one game step at a time (from the step probe): the first step finds the
// rig and parks the car, each later one looks at it and then presses or lets go of the
// keys.
class RigDrive {
public:
    explicit RigDrive(Seen* seen) : m_Seen(seen) {}

    void Step() {
        if (m_Seen->done) return;
        if (m_Truck == nullptr) {
            Find();
            return;
        }
        Observe();
        ++m_Since;
        Drive();
    }

    // The career owns the trailer brakes upgrade of the game world's standard upgrades.
    static bool OwnTrailerBrakes() {
        StdUpgrade* upgrade = g_GameWorld ? g_GameWorld->FindStdUpgrade(GSPlayerTruck::UPGRADE_TRAILER_BRAKES) : nullptr;
        if (upgrade == nullptr) return false;
        CareerState& career = g_PlayerProfile->GetCareer();
        career.m_CareerUpgrades.SetOwned(upgrade);
        return career.HasUpgrade(GSPlayerTruck::UPGRADE_TRAILER_BRAKES);
    }

private:
    void Find() {
        Seen& s = *m_Seen;
        m_Truck = ObjectCast<GSPlayerTruck>(GSGameState::GetPlayerTruck());
        m_Trailer = ObjectCast<GSTrailer>(GSGameState::GetPlayerTrailer());
        s.made = GSGameState::GetPlayerTruck() != nullptr && GSGameState::GetPlayerTrailer() != nullptr;
        s.classes = m_Truck != nullptr && m_Trailer != nullptr;
        if (!s.classes) {
            m_Truck = nullptr;
            s.done = true;
            return;
        }
        s.joined = m_Truck->IsJoinedTo(m_Trailer) && m_Trailer->GetTowingTruck() == m_Truck;
        s.truckMode = m_Truck->m_ControlMode;
        s.trailerMode = m_Trailer->m_ControlMode;
        // The game camera follows the truck, and the listener with it.
        s.followed = GSCamera::s_Instance != nullptr && GSCamera::s_Instance->GetFollowMover() == m_Truck;
        m_Chassis = ObjectCast<TrailerChassis>(m_Trailer->m_Chassis);
        s.upgradeOwned = g_PlayerProfile->GetCareer().HasUpgrade(GSPlayerTruck::UPGRADE_TRAILER_BRAKES);
        MakeCar();
    }

    // The demo traffic car from its script, parked on the road ahead of the truck.
    void MakeCar() {
        ScriptReader reader;
        if (reader.OpenFile("demotraffic.veh")) {
            reader.NextToken();
            if (reader.TokenIs("VEHICLE-MOVER-TYPE")) {
                m_Car = ObjectCast<GSTraffic>(ReadVehicleMoverType(&g_World, reader));
            }
        }
        reader.CloseAll();
        if (m_Car == nullptr) return;
        m_Seen->carMade = true;
        // Facing north (its forward row +z), across the truck's way.
        m_Car->PlaceOnLand(Vec3{kCarX, 2.0f, kCarZ}, Matrix4::Identity(), false, 0.0f, false);
        m_Car->Enable();
        m_Car->SetControlMode(VehicleMover::CONTROL_PARKED);
    }

    // After the step's update and before the next step's drive step.
    void Observe() {
        if (m_Truck == nullptr || m_Since <= kSettle) return;
        Seen& s = *m_Seen;
        const Vec3 p = m_Truck->GetPosition();
        if (!std::isfinite(p.x + p.y + p.z)) s.finite = false;
        if (!s.done) {
            ++s.drivenSteps;
            if (m_Chassis && m_Chassis->m_BrakeAssist == 1.0f) ++s.sharedSteps;
            const PathCursor* c = m_Truck->m_CurrentPathCursor;
            if (c && c->m_Path) {
                ++s.cursorSteps;
                if (m_Truck->m_Brain && m_Truck->m_Brain->getRoutePath(0) == c->m_Path) ++s.routeSteps;
            }
        }
        const bool beeping = m_Truck->m_ReverseVoice.GetSlot() && m_Truck->m_ReverseVoice.GetSlot()->IsLive();
        if (!s.done && s.reversed) {
            ++s.reverseSteps;
            if (beeping) ++s.beepSteps;
        } else if (!s.done && beeping) {
            ++s.beepsBefore;
        }
        if (m_Car && !s.hit) {
            Events::ResetSearch();
            MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(m_Truck, m_Car);
            if (Events::FindNextMoverCollision(filter)) {
                s.hit = true;
                s.hitStep = m_Since;
            }
        }
    }

    void Key(SDL_Scancode key, bool down) {
        PushKey(key, down);
        m_Held[key] = down;
    }
    void LetGo() {
        for (auto& [key, down] : m_Held) {
            if (down) PushKey(key, false);
            down = false;
        }
    }

    void Drive() {
        Seen& s = *m_Seen;
        const int last = kSettle + kDrive + kBack;
        if (m_Since == kSettle) Key(SDL_SCANCODE_UP, true);
        if (m_Held[SDL_SCANCODE_UP]) {
            s.eastSpeed = std::fmax(s.eastSpeed, m_Truck->m_LinearVelocity.x);
            // Shortly after the hit (or at the latest at the end of the drive) the throttle
            // is let go and the reverse key held: it brakes the truck to a stop, then
            // selects reverse and backs the rig away.
            if ((s.hit && m_Since > s.hitStep + 20) || m_Since >= kSettle + kDrive) {
                Key(SDL_SCANCODE_UP, false);
                Key(SDL_SCANCODE_DOWN, true);
            }
        }
        const Gearbox* gearbox = Gearbox::Of(m_Truck);
        if (m_Held[SDL_SCANCODE_DOWN] && !s.reversed && gearbox && gearbox->m_Gear == Gearbox::REVERSE) {
            s.reversed = true;
            m_ReverseAt = m_Since;
            m_BackFrom = m_Truck->GetPosition();
        }
        if ((s.reversed && m_Since == m_ReverseAt + kBack) || m_Since >= last) {
            LetGo();
            const Vec3 back = m_Truck->GetPosition() - m_BackFrom;
            if (s.reversed) s.backedAway = -back.Dot(m_Truck->ToWorld(Vec3{0.0f, 0.0f, 1.0f}));
            s.done = true;
        }
    }

    Seen* m_Seen;
    int m_Since = 0;
    Vec3 m_BackFrom{0, 0, 0};
    int m_ReverseAt = -1;
    std::map<SDL_Scancode, bool> m_Held;
    GSPlayerTruck* m_Truck = nullptr;
    GSTrailer* m_Trailer = nullptr;
    TrailerChassis* m_Chassis = nullptr;
    GSTraffic* m_Car = nullptr;
};

struct GameRigLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 900;
    }
};

} // namespace

TEST_F(GameRigLoop, ThePlayersTruckAndTrailerDriveIntoTrafficAndBackAway) {
    Seen seen;
    RigDrive drive(&seen);
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!seen.started && levelrun::TitleUp() && g_PlayerProfile != nullptr) {
            // No journey's chase: the run drives the rig alone. The upgrade is owned before
            // the scene set-up links the rig.
            StartPlainCareer(kDriver, true);
            RigDrive::OwnTrailerBrakes();
            seen.started = true;
        }
        // Once the truck is handed over, the rig's drive takes every step.
        ProbeFromHandOver(&seen.probing, [&drive] { drive.Step(); });
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.probing) << log.text();
    ASSERT_TRUE(seen.made) << log.text();
    // The scene set-up made the game's classes: the player's truck under the player's
    // control and followed by the game camera, the trailer towed, joined at the trailer's
    // first joint.
    ASSERT_TRUE(seen.classes);
    EXPECT_TRUE(seen.joined);
    EXPECT_TRUE(seen.followed);
    EXPECT_TRUE(seen.upgradeOwned);
    EXPECT_EQ(seen.truckMode, VehicleMover::CONTROL_PLAYER);
    // Joined, the trailer is driven through its truck: no inputs of its own (the towed
    // mode its brain gives it, or none, which the joint gives a follower).
    EXPECT_TRUE(seen.trailerMode == AITrailerBrain::CONTROL_TOWED || seen.trailerMode == VehicleMover::CONTROL_NONE)
        << seen.trailerMode;
    ASSERT_TRUE(seen.carMade) << log.text();
    EXPECT_TRUE(seen.finite);
    // Pulled away east on the throttle.
    EXPECT_GT(seen.eastSpeed, 3.0f);
    // The brake share reached the trailer chassis before every drive step.
    EXPECT_GT(seen.drivenSteps, 0);
    EXPECT_EQ(seen.sharedSteps, seen.drivenSteps);
    // On the road the brain's route starts on the path the truck's cursor is on.
    EXPECT_GT(seen.cursorSteps, 0);
    EXPECT_EQ(seen.routeSteps, seen.cursorSteps);
    // The truck ran into the parked car: the collision of the two was posted.
    EXPECT_TRUE(seen.hit);
    // Held on the reverse key at a standstill, the truck selects reverse and backs away.
    EXPECT_TRUE(seen.reversed);
    EXPECT_GT(seen.backedAway, 0.5f);
    // The reverse warning sounds while in reverse (the beep and its pause make one
    // sample, played again as it ends), and never before.
    EXPECT_GT(seen.reverseSteps, 0);
    EXPECT_GT(seen.beepSteps, seen.reverseSteps * 3 / 4);
    EXPECT_EQ(seen.beepsBefore, 0);
}

} // namespace game_rig_loop_test
