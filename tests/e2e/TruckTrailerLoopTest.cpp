// The player's truck and trailer in the played game: the whole game headless on the demo
// tree; once the title is up a new career's opening game starts as a plain drive, and the
// scene set-up makes the career's truck and trailer (the truck and trailer chassis, joined
// by a ball joint) on the game's start on the main road's eastbound lane, facing east, and
// hands the truck to the player's link with the first controller. Once the driving state
// has handed the truck over after its countdown, it is driven a step at a time on the
// keyboard's arrow keys: standing without input, its automatic handbrake holds it frozen;
// the throttle pulls the pair away through the automatic gearbox, steering right turns
// both, the coupling holding; braked to a stop and left standing without input, its
// automatic handbrake comes on and freezes it; unhitched, the truck drives off and the
// trailer stays where it was left.

#include "GameLoop.h"
#include "LevelRun.h"
#include "PlainOpeningGame.h"
#include "StepProbe.h"
#include "gameplay/ingame/GSGameState.h"
#include "input/Controllers.h"
#include "platform/physics/Kit.h"
#include "shell/InGame.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/Joint.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include "VirtualPad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace truck_trailer_loop_test {

namespace {

constexpr int32_t kDriver = 32; // the first driver's name id

struct Seen {
    bool started = false;
    bool probing = false;
    bool made = false;
    bool kinds = false;
    Vec3 truckAt{0, 0, 0}, trailerAt{0, 0, 0};
    bool joined = false;
    int wheelNodes = 0; // the truck model's wheel nodes matched to its wheels
    int ballJoints = 0;
    bool attached = false;
    int controlMode = -1;
    int wheelsOnGround = 0;
    float worstGap = 0.0f;
    bool finite = true;
    float pushedSpeed = 0.0f, trailerSpeed = 0.0f;
    float headingTurned = 0.0f; // degrees the truck turned while driven and steered
    int gear = 0;
    bool settledFrozen = false;
    int stoppedAfter = -1; // steps of braking to a stop
    bool frozen = false;
    bool trailerFrozen = false;
    float handbrake = 0.0f; // the most the automatic handbrake pulled while the truck stood
    float trailerMovedAfterBreak = -1.0f; // along the ground
    float trailerUp = 0.0f;
    bool unhitched = false;
    float truckAway = 0.0f; // how far the truck went after the unhitch
    bool done = false;
};

// Fixed steps of each phase: settling on the point, driving, braking and standing (the
// automatic handbrake waits 5 s), and driving off after the unhitch.
constexpr int kSettle = 120, kPush = 360, kStand = 600, kAway = 180;

// The drive, one game step at a time (from the step probe): the first step finds the
// rig, each later one looks at it and then presses or lets go of the keys.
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

private:
    void Find() {
        m_Truck = GSGameState::GetPlayerTruck();
        m_Trailer = GSGameState::GetPlayerTrailer();
        if (m_Truck == nullptr || m_Trailer == nullptr) {
            m_Truck = nullptr;
            m_Seen->done = true;
            return;
        }
        Seen& s = *m_Seen;
        s.made = true;
        s.kinds = ObjectCast<TruckChassis>(m_Truck->m_Chassis) && ObjectCast<TrailerChassis>(m_Trailer->m_Chassis);
        s.truckAt = m_Truck->GetPosition();
        s.trailerAt = m_Trailer->GetPosition();
        s.joined = m_Truck->IsJoinedTo(m_Trailer) && m_Trailer->IsJoinedTo(m_Truck);
        for (const WheelVisual& w : m_Truck->m_WheelVisuals) s.wheelNodes += w.instance != nullptr ? 1 : 0;
        s.ballJoints = MdtWorldGetBSJointCount(g_World.GetDynamicsWorld());
        // The scene set-up made the truck the player's, on the first controller.
        s.attached = g_PlayerVehicleLink.GetVehicle() == m_Truck &&
                     g_PlayerVehicleLink.m_ControllerSlot == &g_Controllers[0] && g_PlayerVehicleLink.HoldsController();
        s.controlMode = m_Truck->m_ControlMode;
    }

    // How far apart the ball joint's anchors on the two bodies have drifted.
    Vec3 Gap() const {
        const MdtBSJoint* ball = m_Truck->m_Joints[0] ? m_Truck->m_Joints[0]->ballJoint : nullptr;
        if (ball == nullptr) return Vec3{1e6f, 0.0f, 0.0f};
        float a[3], b[3];
        MdtBSJointGetPosition(ball, 0, a);
        MdtBSJointGetPosition(ball, 1, b);
        return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    }

    void Observe() {
        if (m_Truck == nullptr) return;
        const Vec3 p = m_Truck->GetPosition(), q = m_Trailer->GetPosition();
        if (!std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z)) m_Seen->finite = false;
        if (m_Since > kSettle && m_Since < kSettle + kPush + kStand) {
            m_Seen->worstGap = std::fmax(m_Seen->worstGap, Gap().Length());
        }
        if (m_Seen->stoppedAfter >= 0 && m_Since < kSettle + kPush + kStand) {
            m_Seen->handbrake = std::fmax(m_Seen->handbrake, m_Truck->m_Handbrake);
        }
    }

    // The player's keys, pressed and let go as a player would (the arrow keys: up is the
    // throttle, down the brake, right steers right).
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
        const int pushEnd = kSettle + kPush, standEnd = pushEnd + kStand;
        if (m_Since == kSettle) {
            s.wheelsOnGround = m_Truck->m_WheelsOnGround + m_Trailer->m_WheelsOnGround;
            s.settledFrozen = m_Truck->m_AtRest != 0;
            m_Heading = Heading(m_Truck);
            Key(SDL_SCANCODE_UP, true);
        }
        if (m_Since == kSettle + 60) Key(SDL_SCANCODE_RIGHT, true);
        if (m_Since > kSettle && m_Since <= pushEnd) {
            // Summed a step at a time, so that a turn past half a circle still counts whole.
            float turned = Heading(m_Truck) - m_Heading;
            if (turned > 180.0f) turned -= 360.0f;
            if (turned < -180.0f) turned += 360.0f;
            s.headingTurned += turned;
            m_Heading = Heading(m_Truck);
        }
        if (m_Since == pushEnd) {
            s.pushedSpeed = m_Truck->m_LinearVelocity.Length();
            s.trailerSpeed = m_Trailer->m_LinearVelocity.Length();
            s.gear = TruckGear(m_Truck);
            LetGo();
            Key(SDL_SCANCODE_DOWN, true);
        }
        if (m_Since > pushEnd && m_Since < standEnd && m_Held[SDL_SCANCODE_DOWN] && m_Truck->m_Speed < 0.2f) {
            s.stoppedAfter = m_Since - pushEnd;
            LetGo();
        }
        if (m_Since == standEnd) {
            s.frozen = m_Truck->m_AtRest != 0;
            s.trailerFrozen = m_Trailer->m_AtRest != 0;
            m_Truck->BreakJoints();
            s.unhitched = !m_Truck->IsJoinedTo(m_Trailer) && MdtWorldGetBSJointCount(g_World.GetDynamicsWorld()) == 0;
            m_Left = m_Trailer->GetPosition();
            m_TruckLeft = m_Truck->GetPosition();
            Key(SDL_SCANCODE_UP, true);
        }
        if (m_Since == standEnd + kAway) {
            LetGo();
            const Vec3 moved = m_Trailer->GetPosition() - m_Left;
            s.trailerMovedAfterBreak = std::sqrt(moved.x * moved.x + moved.z * moved.z);
            s.trailerUp = m_Trailer->ToWorld(Vec3{0.0f, 1.0f, 0.0f}).y;
            s.truckAway = (m_Truck->GetPosition() - m_TruckLeft).Length();
            s.done = true;
        }
    }

    static float Heading(const VehicleMover* v) {
        const Vec3 f = v->ToWorld(Vec3{0.0f, 0.0f, 1.0f});
        return std::atan2(f.x, f.z) / 0.01745329f;
    }

    Seen* m_Seen;
    int m_Since = 0;
    float m_Heading = 0.0f;
    Vec3 m_Left{0, 0, 0}, m_TruckLeft{0, 0, 0};
    std::map<SDL_Scancode, bool> m_Held;
    VehicleMover* m_Truck = nullptr;
    VehicleMover* m_Trailer = nullptr;
};

struct TruckTrailerLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 900;
    }
};

} // namespace

TEST_F(TruckTrailerLoop, ThePlayersTruckAndTrailerStandJoinedOnTheStartPullRoundAndUnhitch) {
    Seen seen;
    RigDrive drive(&seen);
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!seen.started && levelrun::TitleUp() && g_PlayerProfile != nullptr) {
            // No journey's chase: the run drives the rig alone.
            StartPlainCareer(kDriver, true);
            seen.started = true;
        }
        // From the countdown's "go" on, the drive takes every step.
        ProbeFromHandOver(&seen.probing, [&drive] { drive.Step(); });
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.probing) << log.text();
    ASSERT_TRUE(seen.made);
    EXPECT_FALSE(log.contains("Could not find"));
    EXPECT_TRUE(seen.kinds) << "the truck and trailer chassis";
    // On the game's start at (40, 124), facing east; the trailer behind it, its kingpin on
    // the truck's coupling (3.2 + 5.5 apart).
    EXPECT_NEAR(seen.truckAt.x, 40.0f, 0.01f);
    EXPECT_NEAR(seen.truckAt.z, 124.0f, 0.01f);
    EXPECT_NEAR(seen.trailerAt.x, 40.0f - 8.7f, 0.01f);
    EXPECT_NEAR(seen.trailerAt.z, 124.0f, 0.01f);
    EXPECT_TRUE(seen.joined);
    EXPECT_EQ(seen.wheelNodes, 6) << "the DEMOTRUCK model's six WHEEL nodes";
    EXPECT_EQ(seen.ballJoints, 1);
    // The player's link holds the first controller: the truck is player driven.
    EXPECT_TRUE(seen.attached);
    EXPECT_EQ(seen.controlMode, VehicleMover::CONTROL_PLAYER);
    EXPECT_EQ(seen.wheelsOnGround, 10) << "six truck and four trailer wheels on the road";
    EXPECT_TRUE(seen.finite);
    // The ball joint gives a little under the trailer's nose load (about 3 cm) and at the
    // jolts of the launch and the gear changes, and never lets the pair apart.
    EXPECT_LT(seen.worstGap, 0.15f) << "the coupling holds";
    // Standing on the start without input, the automatic handbrake held the truck frozen.
    EXPECT_TRUE(seen.settledFrozen);
    // On the throttle the truck pulls the trailer along; steered right, both turn right.
    EXPECT_GT(seen.pushedSpeed, 1.0f);
    EXPECT_GE(seen.gear, 1) << "a forward gear";
    EXPECT_GT(seen.trailerSpeed, 0.5f * seen.pushedSpeed) << "in the turn the trailer runs on the inside";
    EXPECT_LT(seen.trailerSpeed, seen.pushedSpeed);
    EXPECT_LT(seen.headingTurned, -10.0f) << "a right turn (heading measured toward +x)";
    // Braked, it stops; standing without input, the automatic handbrake comes on and
    // freezes the truck.
    EXPECT_GE(seen.stoppedAfter, 0);
    EXPECT_TRUE(seen.frozen);
    EXPECT_EQ(seen.handbrake, 1.0f);
    EXPECT_TRUE(seen.trailerFrozen);
    // Unhitched, the truck drives off; the trailer stays where it was left.
    EXPECT_TRUE(seen.unhitched);
    EXPECT_GT(seen.truckAway, 1.0f);
    EXPECT_GE(seen.trailerMovedAfterBreak, 0.0f);
    EXPECT_LT(seen.trailerMovedAfterBreak, 1.0f);
    EXPECT_GT(seen.trailerUp, 0.9f) << "its nose down, still the right way up";
}

} // namespace truck_trailer_loop_test
