// The drive run on the demo land: a test state under the top state sets the game world
// and the demo level up as the in-game state does, waits for land block 0, reads the
// demo tyres and then the demo truck and car from their scripts in the game tree, and
// puts both down on the block's grass. The truck stands on its six wheels at its ride
// height at level 2 (each wheel sunk by its load over the spring rate), the car stands on
// wheel bodies of its own at level 3, and the truck, pushed forward for two seconds,
// rolls on with its wheels turning at its speed over their radius.

#include "GameLoop.h"
#include "LevelRun.h"
#include "core/DataBanks.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Chassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vehicle_land_loop_test {

namespace {

struct Seen {
    bool loaded = false;
    int tyres = 0;
    bool built = false;
    float ground = -100.0f;
    // The truck standing (level 2), then pushed.
    int truckLevel = -1;
    int truckWheels = 0;
    float truckHeight = 0.0f;
    float worstRideHeight = 0.0f; // the largest miss of a mounting point's height
    float loadSum = 0.0f;
    float worstSinking = 0.0f; // the largest |penetration - load / k| over load / k
    int carLevel = -1;
    int carWheelBodies = 0;
    float carClearance = -1.0f;
    float carLoadSum = 0.0f;
    float pushedSpeed = 0.0f;
    float worstSpin = 1.0f; // the largest |spin r / v - 1| after the push
    bool done = false;
};

class VehicleLandState : public States::BaseState {
public:
    explicit VehicleLandState(Seen* seen) : m_Seen(seen) { SetName("VehicleLand"); }

    int32_t Update() override {
        if (m_Step == 0) SetUpLevel();
        if (!m_Seen->loaded) {
            m_Seen->loaded = LoadStep();
            return -1;
        }
        ++m_Step;
        InGameStep();
        if (m_Truck == nullptr) {
            LandContact probe;
            if (probe.TestSegment(Vec3{kTruck.x, 20, kTruck.z}, Vec3{kTruck.x, -20, kTruck.z})) {
                m_Seen->ground = probe.GetHitPoint().y;
                Build();
                m_Placed = m_Step;
            }
            if (m_Step > 400) m_Seen->done = true;
            return -1;
        }
        const int since = m_Step - m_Placed;
        if (since == 240) ObserveStanding();
        if (since > 240 && since <= 360) {
            if (since == 241) m_Truck->Unfreeze();
            m_Truck->AddForce(Vec3{0.0f, 0.0f, kPush});
        }
        // Then it coasts half a second: its wheels catch up with the ground.
        if (since == 390) ObservePushed();
        if (since >= 391) m_Seen->done = true;
        return -1;
    }

private:
    static constexpr Vec3 kTruck{40.0f, 0.0f, 40.0f};
    static constexpr Vec3 kCar{40.0f, 0.0f, 70.0f};
    static constexpr float kPush = 40000.0f;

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

    VehicleMover* ReadVehicle(const char* file) {
        ScriptReader reader;
        VehicleMover* v = nullptr;
        if (reader.OpenFile(file)) {
            reader.NextToken();
            if (reader.TokenIs("VEHICLE-MOVER-TYPE")) v = ReadVehicleMoverType(&g_World, reader);
        }
        reader.CloseAll();
        return v;
    }

    void Build() {
        ScriptReader tyres;
        if (tyres.OpenFile("demotyres.tyr")) m_Seen->tyres = ReadTyreDefinitions(tyres);
        tyres.CloseAll();
        m_Truck = ReadVehicle("demotruck.veh");
        m_Car = ReadVehicle("democar.veh");
        if (m_Truck == nullptr || m_Car == nullptr) return;
        // The standing check weighs the springs: the truck's automatic handbrake would
        // freeze it once it rests, so it goes.
        if (VehicleComponent* handbrake = m_Truck->m_Chassis->FindComponent("HBRKC")) {
            m_Truck->m_Chassis->RemoveComponent(handbrake);
        }
        // The truck 0.3 above its ride height, the car likewise; the car is the player's.
        m_Truck->SetPosition(Vec3{kTruck.x, m_Seen->ground + 2.5f, kTruck.z});
        // Nobody drives it (parked, it would hold still where it was put).
        m_Truck->SetControlMode(VehicleMover::CONTROL_NONE);
        m_Truck->Enable();
        m_Car->SetPosition(Vec3{kCar.x, m_Seen->ground + 1.3f, kCar.z});
        m_Car->SetControlMode(VehicleMover::CONTROL_PLAYER);
        m_Car->SetPhysicsLevel(3);
        m_Car->Enable();
        m_Seen->built = true;
    }

    void ObserveStanding() {
        m_Seen->truckLevel = m_Truck->m_PhysicsLevel;
        m_Seen->truckHeight = m_Truck->GetPosition().y;
        m_Truck->ForEachWheel([&](Wheel* w) {
            ++m_Seen->truckWheels;
            m_Seen->loadSum += w->m_Load;
            const float expected = w->m_Load / w->m_Axle->m_SpringStiffness;
            m_Seen->worstSinking = std::fmax(m_Seen->worstSinking, std::fabs(w->m_Penetration - expected) / expected);
            // Each mounting point a tyre's radius less its sinking above the ground.
            const float height = w->GetAttachment().y - (m_Seen->ground + 0.5f - w->m_Penetration);
            m_Seen->worstRideHeight = std::fmax(m_Seen->worstRideHeight, std::fabs(height));
        });
        m_Seen->carLevel = m_Car->m_PhysicsLevel;
        m_Car->ForEachWheel([&](Wheel* w) {
            m_Seen->carWheelBodies += w->m_Body != nullptr;
            m_Seen->carLoadSum += w->m_Load;
        });
        // The car's box (1.4 tall, centred) clears the ground.
        m_Seen->carClearance = m_Car->GetPosition().y - 0.7f - m_Seen->ground;
    }

    void ObservePushed() {
        const float v = m_Truck->m_LinearVelocity.z;
        m_Seen->pushedSpeed = v;
        m_Seen->worstSpin = 0.0f;
        m_Truck->ForEachWheel([&](Wheel* w) {
            const float r = w->m_Tyre->m_Model->m_Radius;
            m_Seen->worstSpin = std::fmax(m_Seen->worstSpin, std::fabs(w->m_Tyre->m_SpinRate * r / v - 1.0f));
        });
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    int m_Placed = 0;
    Mover* m_Focus = nullptr;
    VehicleMover* m_Truck = nullptr;
    VehicleMover* m_Car = nullptr;
};

struct VehicleLandLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 700;
    }
    void TearDown() override {
        ReleaseTyreModels();
        GameLoopTest::TearDown();
    }
};

} // namespace

TEST_F(VehicleLandLoop, TheDemoTruckAndCarStandOnTheirWheelsOnTheDemoLandAndThePushedTruckRolls) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new VehicleLandState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    EXPECT_EQ(seen.tyres, 4) << "the truck's two, the car's and the race car's";
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_FALSE(log.contains("Could not find tyre type"));
    // The truck at level 2 on its six wheels, the springs carrying its weight (its own
    // 8 tonnes, its axles' 1.1 and its ten tyres' 0.6).
    EXPECT_EQ(seen.truckLevel, 2);
    EXPECT_EQ(seen.truckWheels, 6);
    EXPECT_NEAR(seen.loadSum, (8000.0f + 1100.0f + 600.0f) * 9.8f, 0.02f * 9700.0f * 9.8f);
    EXPECT_LT(seen.worstSinking, 0.05f) << "each wheel sinks its load over the spring rate";
    EXPECT_LT(seen.worstRideHeight, 0.01f) << "at its ride height";
    EXPECT_GT(seen.truckHeight, seen.ground + 2.0f) << "its box (0.6 above its wheels' feet) clear of the ground";
    // The car at level 3, on wheel bodies, its box clear of the ground.
    EXPECT_EQ(seen.carLevel, 3);
    EXPECT_EQ(seen.carWheelBodies, 4);
    EXPECT_GT(seen.carLoadSum, 0.0f);
    EXPECT_GT(seen.carClearance, 0.05f);
    // Pushed for two seconds, the truck rolls; coasting, its wheels turn at v / r.
    EXPECT_GT(seen.pushedSpeed, 2.0f);
    EXPECT_LT(seen.worstSpin, 0.1f);
}

} // namespace vehicle_land_loop_test
