// The truck and trailer on the demo land: a test state under the top state loads the
// demo level as the in-game state does; block 0's land script makes the player's truck
// and trailer (the truck and trailer chassis, joined by a ball joint) on the block's
// action point of id 0. The truck is handed to the player's link with the first
// controller; pushed forward with its wheels steered it pulls the trailer round, the
// coupling holding; stopped and left standing, its automatic handbrake freezes it (and
// its trailer); unhitched, the truck is pushed away and the trailer stays where it was
// left.

#include "GameLoop.h"
#include "LevelRun.h"
#include "frontend/GlobalTopState.h"
#include "input/Controllers.h"
#include "platform/physics/Kit.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Joint.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Seen {
    bool loaded = false;
    bool made = false;
    bool kinds = false;
    Vec3 truckAt{0, 0, 0}, trailerAt{0, 0, 0};
    bool joined = false;
    int ballJoints = 0;
    bool attached = false;
    int controlMode = -1;
    int wheelsOnGround = 0;
    float worstGap = 0.0f;
    bool finite = true;
    float pushedSpeed = 0.0f, trailerSpeed = 0.0f;
    float headingTurned = 0.0f; // degrees the truck turned while pushed and steered
    bool frozen = false;
    float trailerMovedAfterBreak = -1.0f; // along the ground
    float trailerUp = 0.0f;
    bool unhitched = false;
    float truckAway = 0.0f; // how far the truck went after the unhitch
    bool done = false;
};

constexpr int kSettle = 120, kPush = 360, kStand = 420, kBreak = 60, kAway = 180;

class TruckTrailerState : public States::BaseState {
public:
    explicit TruckTrailerState(Seen* seen) : m_Seen(seen) { SetName("TruckTrailer"); }

    int32_t Update() override {
        if (m_Step == 0) {
            levelrun::SetUpLevel();
            m_Focus = new Mover;
            g_World.AddMover(m_Focus);
            m_Focus->SetName("FOCUS");
            m_Focus->SetPosition(Vec3{160, 0, 64});
            Land::SetFocusMover(m_Focus, 0);
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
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
    static VehicleMover* Named(const char* name) {
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
            auto* v = ObjectCast<VehicleMover>(g_World.GetMover(s));
            if (v && strcmp(v->GetName(), name) == 0) return v;
        }
        return nullptr;
    }

    void Find() {
        m_Truck = Named("DemoTruck");
        m_Trailer = Named("DemoTrailer");
        if (m_Truck == nullptr || m_Trailer == nullptr) {
            m_Truck = nullptr;
            return;
        }
        Seen& s = *m_Seen;
        s.made = true;
        s.kinds = ObjectCast<TruckChassis>(m_Truck->m_Chassis) && ObjectCast<TrailerChassis>(m_Trailer->m_Chassis);
        s.truckAt = m_Truck->GetPosition();
        s.trailerAt = m_Trailer->GetPosition();
        s.joined = m_Truck->IsJoinedTo(m_Trailer) && m_Trailer->IsJoinedTo(m_Truck);
        s.ballJoints = MdtWorldGetBSJointCount(g_World.GetDynamicsWorld());
        // The game's way of making a truck the player's; the level leaves its vehicles
        // disabled until the game takes them over (the trailer comes with the truck).
        m_Truck->Enable();
        g_PlayerVehicleLink.m_ControllerSlot = &g_Controllers[0];
        s.attached = g_PlayerVehicleLink.Attach(m_Truck);
        s.controlMode = m_Truck->m_ControlMode;
    }

    Vec3 Gap() const {
        const Joint* a = m_Truck->m_Joints[0];
        const Joint* b = m_Trailer->m_Joints[0];
        return (m_Truck->GetPosition() + m_Truck->ToWorld(a->anchor)) -
               (m_Trailer->GetPosition() + m_Trailer->ToWorld(b->anchor));
    }

    void Observe() {
        if (m_Truck == nullptr) return;
        const Vec3 p = m_Truck->GetPosition(), q = m_Trailer->GetPosition();
        if (!std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z)) m_Seen->finite = false;
        if (m_Since > kSettle && m_Since < kSettle + kPush + kStand) {
            m_Seen->worstGap = std::fmax(m_Seen->worstGap, Gap().Length());
        }
    }

    void Drive() {
        Seen& s = *m_Seen;
        const int pushEnd = kSettle + kPush;
        if (m_Since == kSettle) {
            s.wheelsOnGround = m_Truck->m_WheelsOnGround + m_Trailer->m_WheelsOnGround;
            m_Heading = Heading(m_Truck);
        }
        if (m_Since > kSettle && m_Since <= pushEnd) {
            // The drive step brings the throttle with the engine: until then the truck is
            // pushed along its own forward axis, its wheels steered half right after a second.
            if (m_Truck->m_AtRest) m_Truck->Unfreeze();
            m_Truck->m_Throttle = 0.5f;
            m_Truck->AddLocalForce(Vec3{0.0f, 0.0f, 30000.0f});
            m_Truck->m_Steer = m_Since > kSettle + 60 ? 1.0f : 0.0f;
        }
        if (m_Since == pushEnd) {
            s.pushedSpeed = m_Truck->m_LinearVelocity.Length();
            s.trailerSpeed = m_Trailer->m_LinearVelocity.Length();
            float turned = Heading(m_Truck) - m_Heading;
            if (turned > 180.0f) turned -= 360.0f;
            if (turned < -180.0f) turned += 360.0f;
            s.headingTurned = turned;
            m_Truck->m_Steer = 0.0f;
            m_Truck->m_Throttle = 0.0f;
            // The brakes come with the drive step: the pair is stopped where it is.
            m_Truck->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
            m_Truck->SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
        }
        if (m_Since == pushEnd + kStand) {
            s.frozen = m_Truck->m_AtRest != 0;
            m_Truck->BreakJoints();
            s.unhitched = !m_Truck->IsJoinedTo(m_Trailer) && MdtWorldGetBSJointCount(g_World.GetDynamicsWorld()) == 0;
            m_Left = m_Trailer->GetPosition();
            m_TruckLeft = m_Truck->GetPosition();
        }
        if (m_Since > pushEnd + kStand && m_Since <= pushEnd + kStand + kAway) {
            if (m_Truck->m_AtRest) m_Truck->Unfreeze();
            m_Truck->m_Throttle = 0.5f;
            m_Truck->AddLocalForce(Vec3{0.0f, 0.0f, 30000.0f});
        }
        if (m_Since == pushEnd + kStand + kAway) {
            const Vec3 moved = m_Trailer->GetPosition() - m_Left;
            s.trailerMovedAfterBreak = std::sqrt(moved.x * moved.x + moved.z * moved.z);
            s.trailerUp = m_Trailer->ToWorld(Vec3{0.0f, 1.0f, 0.0f}).y;
            s.truckAway = (m_Truck->GetPosition() - m_TruckLeft).Length();
            (void)kBreak;
            g_PlayerVehicleLink.Attach(nullptr);
            s.done = true;
        }
    }

    static float Heading(const VehicleMover* v) {
        const Vec3 f = v->ToWorld(Vec3{0.0f, 0.0f, 1.0f});
        return std::atan2(f.x, f.z) / 0.01745329f;
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    int m_Since = 0;
    float m_Heading = 0.0f;
    Vec3 m_Left{0, 0, 0}, m_TruckLeft{0, 0, 0};
    Mover* m_Focus = nullptr;
    VehicleMover* m_Truck = nullptr;
    VehicleMover* m_Trailer = nullptr;
};

struct TruckTrailerLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 900;
    }
};

} // namespace

TEST_F(TruckTrailerLoop, TheLevelsTruckAndTrailerStandJoinedOnThePlayersPointPullRoundAndUnhitch) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new TruckTrailerState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.made) << log.text();
    EXPECT_FALSE(log.contains("Could not find"));
    EXPECT_TRUE(seen.kinds) << "the truck and trailer chassis";
    // On the action point of id 0 at (180, 40), facing north; the trailer behind it, its
    // kingpin on the truck's coupling (3.2 + 5.5 apart).
    EXPECT_NEAR(seen.truckAt.x, 180.0f, 0.01f);
    EXPECT_NEAR(seen.truckAt.z, 40.0f, 0.01f);
    EXPECT_NEAR(seen.trailerAt.x, 180.0f, 0.01f);
    EXPECT_NEAR(seen.trailerAt.z, 40.0f - 8.7f, 0.01f);
    EXPECT_TRUE(seen.joined);
    EXPECT_EQ(seen.ballJoints, 1);
    // The player's link holds the first controller: the truck is player driven.
    EXPECT_TRUE(seen.attached);
    EXPECT_EQ(seen.controlMode, VehicleMover::CONTROL_PLAYER);
    EXPECT_EQ(seen.wheelsOnGround, 10) << "six truck and four trailer wheels on the grass";
    EXPECT_TRUE(seen.finite);
    EXPECT_LT(seen.worstGap, 0.05f) << "the coupling holds";
    // Pushed, the truck pulls the trailer along; steered, both turn.
    EXPECT_GT(seen.pushedSpeed, 1.0f);
    EXPECT_GT(seen.trailerSpeed, 0.5f * seen.pushedSpeed) << "in the turn the trailer runs on the inside";
    EXPECT_LT(seen.trailerSpeed, seen.pushedSpeed);
    EXPECT_GT(std::fabs(seen.headingTurned), 10.0f);
    // Standing without input, the automatic handbrake froze the truck.
    EXPECT_TRUE(seen.frozen);
    // Unhitched, the truck goes; the trailer stays where it was left.
    EXPECT_TRUE(seen.unhitched);
    EXPECT_GT(seen.truckAway, 1.0f);
    EXPECT_GE(seen.trailerMovedAfterBreak, 0.0f);
    EXPECT_LT(seen.trailerMovedAfterBreak, 1.0f);
    EXPECT_GT(seen.trailerUp, 0.9f) << "its nose down on the grass, still the right way up";
}
