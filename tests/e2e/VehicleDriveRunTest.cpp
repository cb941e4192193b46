// The drive run on the demo land: a test state under the top state sets the game world
// and the demo level up as the in-game state does, reads the demo tyres and the demo
// truck, and puts the truck down on the block's grass. Braked in neutral from 20 m/s
// with nobody driving (no rolling resistance), it stops within a tenth of the distance
// its brakes and the truck engine's braking on a lifted throttle give: the brakes' axle
// torques over the tyre radius, plus 27000 N while it is faster than 5 m/s, over the
// mass. Driven by a script with full throttle, the truck gearbox changes up one gear at a
// time above its suggested engine speed; the truck pulls away through its clutch and
// gathers speed, its engine never past its top speed plus 300 rpm; braked, it stops;
// parked, it brakes, freezes below 0.2 m/s and stays frozen. Put down on open grass and
// held at about 3 m/s with a fixed steering input, it turns wider than the wheelbase over
// the tangent of its front axle's angle on the truck tyres' low-speed slip shaping, and
// within 15 % of it on plain tyre slip. Reset and put down on block 1's ramp, nobody at the wheel,
// its automatic handbrake holds it where it stands and freezes it.

#include "GameLoop.h"
#include "LevelRun.h"
#include "core/DataBanks.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Axle.h"
#include "vehicle/Brakes.h"
#include "vehicle/Chassis.h"
#include "vehicle/Clutch.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vehicle_drive_run_test {

namespace {

struct Change {
    int from = 0;
    int to = 0;
    float rpm = 0.0f; // the engine speed the gearbox saw on the step of the change
};

struct Seen {
    bool loaded = false;
    bool built = false;
    bool parts = false;
    // Braking in neutral.
    float brakeStart = 0.0f;
    float stopDistance = -1.0f;
    float expectedDistance = 0.0f;
    float groundRise = 0.0f;
    // Driving.
    std::vector<Change> changes;
    float speedAt3s = 0.0f;
    float speedAt5s = 0.0f;
    float topRpm = 0.0f;
    float upRpm = 0.0f; // the truck gearbox's suggested change-up speed
    float highestRpm = 0.0f;
    bool clutchSlipped = false;
    bool clutchLocked = false;
    // Braked, then parked.
    int stoppedStep = -1;
    int frozenStep = -1;
    bool stayedFrozen = false;
    // Turning at about 3 m/s.
    float turnSpeed = 0.0f;
    float turnRadius = 0.0f;    // speed over yaw rate
    float steerAngle = 0.0f;    // the front axle's
    float shapedRadius = 0.0f;  // the same with the truck tyres' low-speed slip shaping
    float shapedSteer = 0.0f;
    // Standing on the ramp.
    float slope = 0.0f;         // the ground's rise per metre under it
    float slopeHandbrake = 0.0f;
    float slopeCreep = -1.0f;   // how far it moved after touching down
    bool slopeFrozen = false;
    bool done = false;
};

class DriveRunState : public States::BaseState {
public:
    explicit DriveRunState(Seen* seen) : m_Seen(seen) { SetName("DriveRun"); }

    int32_t Update() override {
        if (m_Step == 0) SetUpLevel();
        if (!m_Seen->loaded) {
            m_Seen->loaded = LoadStep();
            return -1;
        }
        ++m_Step;
        Drive();
        InGameStep();
        if (m_Truck == nullptr) {
            LandContact probe;
            if (probe.TestSegment(Vec3{kStart.x, 20, kStart.z}, Vec3{kStart.x, -20, kStart.z})) {
                m_Ground = probe.GetHitPoint().y;
                Build();
                m_Phase = SETTLE;
                m_PhaseStep = 0;
            }
            if (m_Step > 400) m_Seen->done = true;
            return -1;
        }
        Observe();
        return -1;
    }

private:
    enum Phase { NONE, SETTLE, BRAKE, DRIVE, STOP, PARK, TURN, SLOPE, DONE };
    static constexpr Vec3 kTurnStart{110.0f, 0.0f, 30.0f};
    static constexpr Vec3 kRamp{432.0f, 0.0f, 40.0f}; // halfway up block 1's ramp, which rises to the east
    static constexpr Vec3 kStart{64.0f, 0.0f, 20.0f};

    void SetUpLevel() {
        levelrun::SetUpLevel();
        m_Focus = new Mover;
        g_World.AddMover(m_Focus);
        m_Focus->SetName("FOCUS");
        m_Focus->SetPosition(Vec3{64, 0, 64});
        Land::SetFocusMover(m_Focus, 0);
        m_Step = 1;
    }

    bool LoadStep() { return levelrun::LoadStep(&m_Load); }

    void InGameStep() { levelrun::InGameStep(); }

    void Build() {
        ScriptReader tyres;
        if (tyres.OpenFile("demotyres.tyr")) ReadTyreDefinitions(tyres);
        tyres.CloseAll();
        ScriptReader reader;
        if (reader.OpenFile("demotruck.veh")) {
            reader.NextToken();
            if (reader.TokenIs("VEHICLE-MOVER-TYPE")) m_Truck = ReadVehicleMoverType(&g_World, reader);
        }
        reader.CloseAll();
        if (m_Truck == nullptr) return;
        m_Engine = Engine::Of(m_Truck);
        m_Gearbox = ObjectCast<TruckGearbox>(Gearbox::Of(m_Truck));
        m_Clutch = ObjectCast<GenericClutch>(m_Truck->m_Clutch);
        m_Brakes = Brakes::Of(m_Truck);
        m_Seen->parts = m_Engine && m_Gearbox && m_Clutch && m_Brakes;
        if (!m_Seen->parts) return;
        m_Truck->SetPosition(Vec3{kStart.x, m_Ground + 2.5f, kStart.z});
        // The script writes every input itself: the player's truck's brain, which holds
        // the inputs of control mode 0 at zero, is taken out.
        m_Truck->SetBrain(nullptr);
        m_Truck->SetControlMode(VehicleMover::CONTROL_NONE);
        m_Truck->Enable();
        // No rolling resistance: the brakes alone stop it.
        m_Truck->ForEachWheel([](Wheel* w) { w->m_Tyre->m_Model->m_RollingResistanceCoeff = 0.0f; });
        m_Seen->built = true;
    }

    void Enter(Phase phase) {
        m_Phase = phase;
        m_PhaseStep = 0;
    }

    // The inputs for the coming step, as the game's code would write them.
    void Drive() {
        if (m_Truck == nullptr || !m_Seen->parts) return;
        switch (m_Phase) {
        case BRAKE:
            // (The automatic handbrake pulled the handbrake on while the truck stood; a
            // script writes every input.)
            m_Truck->m_Brake = 1.0f;
            m_Truck->m_Handbrake = 0.0f;
            break;
        case DRIVE:
            // The script drives; the truck gearbox shifts by its suggested engine speeds.
            m_Truck->m_Throttle = 1.0f;
            m_Truck->m_Brake = 0.0f;
            m_Truck->m_Handbrake = 0.0f;
            m_BeforeGear = m_Gearbox->m_Gear;
            break;
        case STOP:
            m_Truck->m_Throttle = 0.0f;
            m_Truck->m_Brake = 1.0f;
            break;
        case TURN:
            // A gentle throttle holds about 3 m/s; the steering input stays at 0.8 left.
            m_Truck->m_Throttle = m_Truck->m_Speed < 3.0f ? 0.35f : 0.0f;
            m_Truck->m_Brake = m_Truck->m_Speed > 3.3f ? 0.2f : 0.0f;
            m_Truck->m_Handbrake = 0.0f;
            m_Truck->m_Steer = 0.8f;
            break;
        case SLOPE:
            m_Truck->m_Throttle = m_Truck->m_Brake = m_Truck->m_Steer = 0.0f;
            break;
        default: break;
        }
    }

    float Forward() const { return m_Truck->GetPosition().z; }

    void Observe() {
        ++m_PhaseStep;
        switch (m_Phase) {
        case SETTLE:
            if (m_PhaseStep == 180) {
                // 20 m/s straight ahead in neutral, braking from the next step.
                m_Truck->Unfreeze();
                m_Gearbox->m_Gear = 0;
                m_Truck->SetLinearVelocity(Vec3{0.0f, 0.0f, 20.0f});
                m_Seen->brakeStart = Forward();
                m_StartHeight = m_Truck->GetPosition().y;
                float torque = 0.0f;
                for (const Axle* axle : m_Truck->m_Axles) {
                    if (axle && axle->m_BrakeBias != 0.0f) torque += m_Brakes->AxleTorque(axle, 1.0f, 20.0f);
                }
                const float mass = 8000.0f + 1100.0f + 600.0f; // body, axles and tyres
                const float a = torque / (0.5f * mass);
                const float drag = 27000.0f / mass; // the lifted throttle's engine braking
                m_Seen->expectedDistance = (20.0f * 20.0f - 5.0f * 5.0f) / (2.0f * (a + drag)) + 5.0f * 5.0f / (2.0f * a);
                Enter(BRAKE);
            }
            break;
        case BRAKE:
            if (m_Truck->m_LinearVelocity.z < 0.05f || m_PhaseStep > 900) {
                m_Seen->stopDistance = Forward() - m_Seen->brakeStart;
                m_Seen->groundRise = m_Truck->GetPosition().y - m_StartHeight;
                m_Truck->m_Brake = 0.0f;
                // Turned about, back toward the start: the drive has the same flat ground.
                const float about[12] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};
                m_Truck->SetRotation(about);
                m_Truck->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
                m_Gearbox->m_Gear = 1; // out of neutral: the truck gearbox only changes a gear at a time
                m_Seen->topRpm = m_Engine->TopRpm();
                m_Seen->upRpm = m_Gearbox->m_SuggestedUpRpm;
                Enter(DRIVE);
            }
            break;
        case DRIVE:
            m_Seen->highestRpm = std::fmax(m_Seen->highestRpm, m_Engine->m_Rpm);
            if (m_Clutch->m_Disengagement > 0.0f && m_Clutch->m_Disengagement < 1.0f) m_Seen->clutchSlipped = true;
            if (m_Clutch->m_LockFactor == 1.0f) m_Seen->clutchLocked = true;
            if (m_Gearbox->m_Gear > m_BeforeGear && m_BeforeGear >= 1) {
                m_Seen->changes.push_back(Change{m_BeforeGear, m_Gearbox->m_Gear, m_Engine->m_Rpm});
            }
            if (m_PhaseStep == 180) m_Seen->speedAt3s = m_Truck->m_Speed;
            if (m_PhaseStep == 300) {
                m_Seen->speedAt5s = m_Truck->m_Speed;
                Enter(STOP);
            }
            break;
        case STOP:
            if (m_Truck->m_Speed < 0.3f && m_Seen->stoppedStep < 0) {
                m_Seen->stoppedStep = m_PhaseStep;
                m_Truck->SetControlMode(VehicleMover::CONTROL_PARKED);
                Enter(PARK);
            }
            if (m_PhaseStep > 1200) Enter(DONE);
            break;
        case PARK:
            if (m_Seen->frozenStep < 0 && m_Truck->m_AtRest) {
                m_Seen->frozenStep = m_PhaseStep;
                m_Seen->stayedFrozen = true;
            }
            if (m_Seen->frozenStep >= 0 && !m_Truck->m_AtRest) m_Seen->stayedFrozen = false;
            if (m_PhaseStep > 300) {
                // Put down on the open grass south of the road, facing north, for the turns.
                LandContact probe;
                if (probe.TestSegment(Vec3{kTurnStart.x, 20, kTurnStart.z}, Vec3{kTurnStart.x, -20, kTurnStart.z})) {
                    m_Truck->ResetDrive();
                    m_Truck->PlaceOnLand(probe.GetHitPoint(), Matrix4::Identity(), false, 0.0f, false);
                }
                m_Truck->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
                Enter(TURN);
            }
            break;
        case TURN: Turn(); break;
        case SLOPE: Slope(); break;
        case DONE: m_Seen->done = true; break;
        default: break;
        }
    }

    // The truck tyres' low-speed slip shaping first (each tyre's trailer factor 1, as
    // without a trailer), then plain slip (factor 0, as with the trailer jack-knifed): after
    // 6 s of turning each time, the radius over the next two seconds, the mean speed over
    // the mean yaw rate.
    void Turn() {
        const int at = m_PhaseStep > 480 ? m_PhaseStep - 480 : m_PhaseStep;
        if (at > 360) {
            m_SpeedSum += m_Truck->m_Speed;
            m_YawSum += m_Truck->m_AngularVelocity.y;
            m_SteerSum += m_Truck->m_Axles[0]->m_SteerAngle;
        }
        if (at != 480) return;
        const float speed = m_SpeedSum / 120.0f;
        const float radius = speed / std::fabs(m_YawSum / 120.0f);
        const float steer = m_SteerSum / 120.0f;
        m_SpeedSum = m_YawSum = m_SteerSum = 0.0f;
        if (m_PhaseStep == 480) {
            m_Seen->shapedRadius = radius;
            m_Seen->shapedSteer = steer;
            m_Truck->ForEachWheel([](Wheel* w) {
                if (auto* tyre = ObjectCast<TruckTyre>(w->m_Tyre)) tyre->m_TrailerFactor = 0.0f;
            });
            return;
        }
        m_Seen->turnSpeed = speed;
        m_Seen->turnRadius = radius;
        m_Seen->steerAngle = steer;
        m_Truck->SetControlMode(VehicleMover::CONTROL_NONE);
        m_Focus->SetPosition(kRamp);
        Enter(SLOPE);
    }

    void Slope() {
        // The land about the ramp streams in on the loader's thread: the truck is put down
        // once the ground is found both sides of the ramp's middle, however long a busy
        // machine makes that take.
        if (m_SlopePlacedAt < 0) {
            if (m_PhaseStep < 60) return;
            LandContact up, down;
            if (!up.TestSegment(Vec3{kRamp.x + 4.0f, 50, kRamp.z}, Vec3{kRamp.x + 4.0f, -50, kRamp.z}) ||
                !down.TestSegment(Vec3{kRamp.x - 4.0f, 50, kRamp.z}, Vec3{kRamp.x - 4.0f, -50, kRamp.z})) {
                if (m_PhaseStep > 3000) Enter(DONE);
                return;
            }
            m_SlopePlacedAt = m_PhaseStep;
            m_Seen->slope = (up.GetHitPoint().y - down.GetHitPoint().y) / 8.0f;
            const float ground = 0.5f * (up.GetHitPoint().y + down.GetHitPoint().y);
            Matrix4 east = Matrix4::Identity();
            const float rows[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
            for (int i = 0; i < 12; ++i) east.m[i] = rows[i];
            // Reset as the level resets a vehicle it places, and put down facing uphill.
            m_Truck->ResetDrive();
            m_Truck->PlaceOnLand(Vec3{kRamp.x, ground, kRamp.z}, east, false, 0.0f, false);
            return;
        }
        const int since = m_PhaseStep - m_SlopePlacedAt;
        m_Seen->slopeHandbrake = std::fmax(m_Seen->slopeHandbrake, m_Truck->m_Handbrake);
        if (since == 60) m_SlopeAt = m_Truck->GetPosition();
        if (since == 420) {
            m_Seen->slopeCreep = (m_Truck->GetPosition() - m_SlopeAt).Length();
            m_Seen->slopeFrozen = m_Truck->m_AtRest != 0;
            Enter(DONE);
        }
    }

    Seen* m_Seen;
    int m_Step = 0;
    float m_SpeedSum = 0.0f, m_YawSum = 0.0f, m_SteerSum = 0.0f;
    Vec3 m_SlopeAt{0, 0, 0};
    int m_SlopePlacedAt = -1;
    int m_Load = 0;
    Phase m_Phase = NONE;
    int m_PhaseStep = 0;
    float m_Ground = 0.0f;
    float m_StartHeight = 0.0f;
    int m_BeforeGear = 0;
    Mover* m_Focus = nullptr;
    VehicleMover* m_Truck = nullptr;
    Engine* m_Engine = nullptr;
    TruckGearbox* m_Gearbox = nullptr;
    GenericClutch* m_Clutch = nullptr;
    Brakes* m_Brakes = nullptr;
};

struct VehicleDriveRun : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2000;
    }
    void TearDown() override {
        ReleaseTyreModels();
        GameLoopTest::TearDown();
    }
};

} // namespace

TEST_F(VehicleDriveRun, TheDemoTruckStopsInItsBrakingDistanceDrivesUpThroughItsGearsStopsAndParks) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new DriveRunState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.built) << log.text();
    // Braked from 20 m/s in neutral on flat ground: v^2 / 2a within 10 %.
    EXPECT_LT(std::fabs(seen.groundRise), 0.3f) << "the ground stays flat along the run";
    EXPECT_NEAR(seen.stopDistance, seen.expectedDistance, 0.1f * seen.expectedDistance);
    // Driven: it pulls away through the clutch and changes up at the thresholds.
    EXPECT_TRUE(seen.clutchSlipped);
    EXPECT_TRUE(seen.clutchLocked);
    EXPECT_GT(seen.speedAt3s, 1.0f);
    EXPECT_GT(seen.speedAt5s, seen.speedAt3s + 2.0f) << "its speed rises";
    EXPECT_EQ(seen.upRpm, 1900.0f) << "the demo truck's SUGGESTED-RPM";
    ASSERT_GE(seen.changes.size(), 2u);
    for (const Change& c : seen.changes) {
        EXPECT_EQ(c.to, c.from + 1);
        EXPECT_GT(c.rpm, seen.upRpm) << "from gear " << c.from;
    }
    EXPECT_LE(seen.highestRpm, seen.topRpm + 300.0f);
    // Braked, it stops; parked, it freezes and stays frozen.
    EXPECT_GE(seen.stoppedStep, 0);
    EXPECT_GE(seen.frozenStep, 0);
    EXPECT_TRUE(seen.stayedFrozen);
    // Turning at about 3 m/s on plain tyre slip: R = L / tan(delta) within 15 %, L from the
    // front axle to the middle of the two rear axles (2.6 + 2.0). The truck tyres' shaping
    // below 17 m/s scales the slip angle by the sideways speed over 17, so the same input
    // turns the truck wider.
    EXPECT_GT(seen.shapedRadius, 1.3f * 4.6f / std::tan(std::fabs(seen.shapedSteer))) << "understeer";
    EXPECT_NEAR(seen.turnSpeed, 3.0f, 0.5f);
    ASSERT_GT(std::fabs(seen.steerAngle), 0.02f);
    const float expectedRadius = 4.6f / std::tan(std::fabs(seen.steerAngle));
    EXPECT_NEAR(seen.turnRadius, expectedRadius, 0.15f * expectedRadius) << "front axle at " << seen.steerAngle;
    // On the ramp (4 m over 64 m) the automatic handbrake holds it from the start.
    EXPECT_NEAR(seen.slope, 4.0f / 64.0f, 0.01f);
    EXPECT_EQ(seen.slopeHandbrake, 1.0f);
    EXPECT_GE(seen.slopeCreep, 0.0f);
    EXPECT_LT(seen.slopeCreep, 0.1f);
    EXPECT_TRUE(seen.slopeFrozen);
}

} // namespace vehicle_drive_run_test
