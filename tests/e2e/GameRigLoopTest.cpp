// The game's rig on the demo land: a test state under the top state loads the demo level
// as the in-game state does; block 0's land script makes the player's truck
// ("PLAYER_TRUCK") and its trailer ("TRAILER"), joined, on the block's action point of id
// 0, facing north toward the main road. The in-game set-up's part is done by the state:
// the player's link takes the truck, and with the career owning the trailer brakes
// upgrade (text id 0x11F) the truck links its trailer and hands the trailer chassis a
// brake share of 1. A traffic car ("TRAFFIC", the demo traffic script) is
// parked on the road ahead. On the keyboard's arrow keys the rig pulls away north, the
// trailer chassis is handed its brake share before every drive step, the truck's brain
// keeps its route on the road path its cursor is on, and the truck runs into the
// traffic car: the world posts the collision of the two. On the reverse key it brakes
// to a stop, selects reverse and backs the rig away, its reverse warning sounding.

#include "GameLoop.h"
#include "LevelRun.h"
#include "actors/ai/AIPlayerTruckBrain.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTraffic.h"
#include "actors/vehicles/GSTrailer.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSCamera.h"
#include "input/Controllers.h"
#include "shell/InGame.h"
#include "sound/pc/Sound3dSlot.h"
#include "states/BaseState.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/TyreModel.h"
#include "world/Events.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"

#include "VirtualPad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

struct Seen {
    bool loaded = false;
    bool made = false;
    bool classes = false;
    bool joined = false;
    int truckMode = -1, trailerMode = -1;
    bool carMade = false;
    // Steps driven, and of them the steps on which the trailer chassis held its share
    // when the next drive step came.
    int drivenSteps = 0, sharedSteps = 0;
    // Steps with the truck's current cursor on a path, and of them those with the
    // brain's first route entry on that path.
    int cursorSteps = 0, routeSteps = 0;
    float northSpeed = 0.0f;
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
// The traffic car stands on the main road's south lane, in the truck's way.
constexpr float kCarX = 180.0f, kCarZ = 124.0f;

class GameRigState : public States::BaseState {
public:
    explicit GameRigState(Seen* seen) : m_Seen(seen) { SetName("GameRig"); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(Vec3{160, 0, 64});
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        // The trading world, for its standard upgrades.
        if (!m_WorldLoaded) {
            m_WorldLoaded = g_GameWorld->Load(false);
            return -1;
        }
        ++m_Step;
        levelrun::InGameStep(nullptr, [this] { Observe(); });
        if (m_Truck == nullptr) {
            Find();
            if (m_Step > 600) m_Seen->done = true;
            return -1;
        }
        ++m_Since;
        Drive();
        return -1;
    }

private:
    template <class T> static T* Named(const char* name) {
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
            auto* v = ObjectCast<T>(g_World.GetMover(s));
            if (v && strcmp(v->GetName(), name) == 0) return v;
        }
        return nullptr;
    }

    void Find() {
        auto* truck = Named<VehicleMover>("DemoTruck");
        auto* trailer = Named<VehicleMover>("DemoTrailer");
        if (truck == nullptr || trailer == nullptr) return;
        Seen& s = *m_Seen;
        s.made = true;
        m_Truck = ObjectCast<GSPlayerTruck>(truck);
        m_Trailer = ObjectCast<GSTrailer>(trailer);
        s.classes = m_Truck != nullptr && m_Trailer != nullptr;
        if (!s.classes) {
            m_Truck = nullptr;
            s.done = true;
            return;
        }
        s.joined = m_Truck->IsJoinedTo(m_Trailer) && m_Trailer->GetTowingTruck() == m_Truck;
        s.truckMode = m_Truck->m_ControlMode;
        s.trailerMode = m_Trailer->m_ControlMode;
        // The in-game set-up's part: the player's link, the trailer chassis and its share.
        m_Truck->Enable();
        g_PlayerVehicleLink.m_ControllerSlot = &g_Controllers[0];
        g_PlayerVehicleLink.Attach(m_Truck);
        // The game camera follows the truck, and the listener with it.
        if (GSCamera* camera = GSCamera::s_Instance) {
            camera->SetFollowTarget(m_Truck);
            camera->ChangeMode(4);
        }
        m_Chassis = ObjectCast<TrailerChassis>(m_Trailer->m_Chassis);
        s.upgradeOwned = OwnTrailerBrakes();
        m_Truck->LinkTrailer(m_Trailer);
        MakeCar();
    }

    // The career owns the trailer brakes upgrade of the game world's standard upgrades.
    static bool OwnTrailerBrakes() {
        StdUpgrade* upgrade = g_GameWorld ? g_GameWorld->FindStdUpgrade(GSPlayerTruck::UPGRADE_TRAILER_BRAKES) : nullptr;
        if (upgrade == nullptr) return false;
        if (g_PlayerProfile == nullptr) PlayerProfile::Create();
        CareerState& career = g_PlayerProfile->GetCareer();
        career.m_CareerUpgrades.Init();
        career.ResetUpgradeTable();
        career.m_CareerUpgrades.SetOwned(upgrade);
        return career.HasUpgrade(GSPlayerTruck::UPGRADE_TRAILER_BRAKES);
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
        // Facing west (its forward row -x), across the truck's way.
        Matrix4 west = Matrix4::Identity();
        west.m[0] = 0.0f;
        west.m[2] = 1.0f;
        west.m[8] = -1.0f;
        west.m[10] = 0.0f;
        m_Car->PlaceOnLand(Vec3{kCarX, 2.0f, kCarZ}, west, false, 0.0f, false);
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
            s.northSpeed = std::fmax(s.northSpeed, m_Truck->m_LinearVelocity.z);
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
            g_PlayerVehicleLink.Attach(nullptr);
            s.done = true;
        }
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    bool m_WorldLoaded = false;
    int m_Since = 0;
    Vec3 m_BackFrom{0, 0, 0};
    int m_ReverseAt = -1;
    std::map<SDL_Scancode, bool> m_Held;
    Mover* m_Focus = nullptr;
    GSPlayerTruck* m_Truck = nullptr;
    GSTrailer* m_Trailer = nullptr;
    TrailerChassis* m_Chassis = nullptr;
    GSTraffic* m_Car = nullptr;
};

struct GameRigLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1200;
    }
    void TearDown() override {
        ReleaseTyreModels();
        if (g_PlayerProfile) PlayerProfile::Destroy();
        GameLoopTest::TearDown();
    }
};

} // namespace

TEST_F(GameRigLoop, ThePlayersTruckAndTrailerDriveIntoTrafficAndBackAway) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new GameRigState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.made) << log.text();
    // The level's keywords made the game's classes: the player's truck under the
    // player's control, the trailer towed, joined at the trailer's first joint.
    ASSERT_TRUE(seen.classes);
    EXPECT_TRUE(seen.joined);
    EXPECT_TRUE(seen.upgradeOwned);
    EXPECT_EQ(seen.truckMode, VehicleMover::CONTROL_PLAYER);
    // Joined, the trailer is driven through its truck: no inputs of its own (the towed
    // mode its brain gives it, or none, which the joint gives a follower).
    EXPECT_TRUE(seen.trailerMode == AITrailerBrain::CONTROL_TOWED || seen.trailerMode == VehicleMover::CONTROL_NONE)
        << seen.trailerMode;
    ASSERT_TRUE(seen.carMade) << log.text();
    EXPECT_TRUE(seen.finite);
    // Pulled away north on the throttle.
    EXPECT_GT(seen.northSpeed, 3.0f);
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
