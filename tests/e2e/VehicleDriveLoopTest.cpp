// The drive run: a test state under the top state sets the game world up again, lays a
// held slab for ground and makes the demo car by the game's factory from its script in
// the game tree ("democar.veh", opened by name through the data-file index), then steps
// the world each fixed step in the in-game update's order. The car's chassis steps, the
// car falls and comes to rest on its box; tipped onto its side it rights itself on its
// stabilizer and rests again; at exit the world's release leaves no kit object behind
// (and the sanitizer no leak).

#include "GameLoop.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Chassis.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace vehicle_drive_loop_test {

namespace {

struct Observed {
    bool built = false;
    bool chassisStepped = false;
    float fallSpeed = 0.0f; // the most downward speed the chassis measured, in its own frame
    int restStep = -1;
    Vec3 rest{0.0f, 0.0f, 0.0f};
    int tipStep = -1;
    float tippedTilt = 0.0f;
    int uprightStep = -1;
    float uprightTilt = 90.0f;
    Vec3 upright{0.0f, 0.0f, 0.0f};
    int steps = 0;
    char name[32] = {};
};

float Tilt(const VehicleMover* v) { return std::acos(std::fmin(1.0f, v->GetMatrix().m[5])) / 0.017453292f; }

class DriveState : public States::BaseState {
public:
    explicit DriveState(Observed* seen) : m_Seen(seen) { SetName("DriveRun"); }

    int32_t Update() override {
        if (m_Car == nullptr) {
            Build();
            return -1;
        }
        GameClock::SetTimeSeconds(g_GameTimeSeconds + g_FixedStepLength);
        g_World.SetClock(static_cast<int32_t>(g_GameTimeMs));
        g_World.StepPhysics();
        // Seen as the physics step leaves it: the kit lets a resting body go to sleep,
        // and the drive step wakes a car whose wheels do not touch the ground.
        Observe();
        const uint32_t n = static_cast<uint32_t>((1.0f / 3.0f) / g_FixedStepLength);
        GameClock::SetStepCount(n);
        GameClock::SetStepTime(static_cast<float>(n) * g_FixedStepLength);
        g_World.ThinkMovers();
        GameClock::SetStepTime(g_FixedStepLength);
        g_World.Update();
        g_World.PreStepMovers();
        Events::EndFrame(0.02f);
        ++m_Seen->steps;
        return -1;
    }

private:
    void Observe() {
        Chassis* chassis = m_Car->m_Chassis;
        if (chassis->IsSetUp()) m_Seen->chassisStepped = true;
        m_Seen->fallSpeed = std::fmin(m_Seen->fallSpeed, chassis->m_LocalVelocity.y);
        if (m_Seen->restStep < 0) {
            if (m_Car->m_AtRest) {
                m_Seen->restStep = m_Seen->steps;
                m_Seen->rest = m_Car->GetPosition();
                // Tipped onto its side edge, 80 degrees about its forward axis.
                const float c = std::cos(1.4f), s = std::sin(1.4f);
                const float tipped[12] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0};
                m_Car->Unfreeze();
                m_Car->SetPosition(m_Car->GetPosition() + Vec3{0.0f, 0.5f, 0.0f});
                m_Car->SetRotation(tipped);
                m_Seen->tipStep = m_Seen->steps;
                m_Seen->tippedTilt = Tilt(m_Car);
            }
            return;
        }
        if (m_Seen->uprightStep < 0 && m_Car->m_AtRest) {
            m_Seen->uprightStep = m_Seen->steps;
            m_Seen->uprightTilt = Tilt(m_Car);
            m_Seen->upright = m_Car->GetPosition();
        }
    }

    void Build() {
        ReleaseGameWorld();
        SetupGameWorld();
        // The ground: a held slab whose top is at y = 0.
        Mover* ground = new Mover;
        if (!g_World.AddMover(ground)) return;
        CollisionGeometry* g = new CollisionGeometry;
        const Matrix4 identity = Matrix4::Identity();
        g->SetGeometry(McdBoxCreate(g_World.GetFramework(), 60.0f, 1.0f, 60.0f), identity.m, 0);
        ground->SetCollisionGeometry(g);
        ground->SetCollisionMaterial(0);
        ground->SetPosition(Vec3{0.0f, -0.5f, 0.0f});
        ground->FreezeHeld();
        // The car, from its script in the game's data.
        ScriptReader reader;
        if (!reader.OpenFile("democar.veh")) return;
        reader.NextToken();
        if (reader.TokenIs("VEHICLE-MOVER-TYPE")) m_Car = ReadVehicleMoverType(&g_World, reader);
        reader.CloseAll();
        if (m_Car == nullptr) return;
        m_Car->SetPosition(Vec3{0.0f, 3.0f, 0.0f});
        // Nobody drives it: a parked car would hold still where it was put.
        m_Car->SetControlMode(VehicleMover::CONTROL_NONE);
        m_Car->Enable();
        m_Seen->built = m_Car->m_Body && m_Car->m_Model && m_Car->m_Stabilizer && m_Car->m_ContactGroup;
        snprintf(m_Seen->name, sizeof(m_Seen->name), "%s", m_Car->GetName());
    }

    Observed* m_Seen;
    VehicleMover* m_Car = nullptr;
};

struct VehicleDriveLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 900;
        // The slab is the only ground (there is no land): it counts as loaded land, so
        // the car keeps its physics.
        landLoaded = VehicleMover::s_LandLoadedQuery;
        VehicleMover::s_LandLoadedQuery = [](const Vec3&) { return true; };
    }
    void TearDown() override {
        VehicleMover::s_LandLoadedQuery = landLoaded;
        GameLoopTest::TearDown();
    }
    VehicleMover::LandLoadedQuery landLoaded = nullptr;
};

} // namespace

TEST_F(VehicleDriveLoop, TheDemoCarFallsRestsOnItsBoxRightsItselfWhenTippedAndLeavesNothingBehind) {
    Observed seen;
    bool spawned = false;
    int doneFrames = 0;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new DriveState(&seen), false, false);
            spawned = true;
        }
        if (seen.uprightStep >= 0 && ++doneFrames > 10) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_TRUE(log.contains(" ***** ****** NEW VEHICLE MOVER \n"));
    EXPECT_STREQ(seen.name, "DemoCar");
    EXPECT_TRUE(seen.chassisStepped);
    // Its box's base 2.3 m above the ground: about 6.7 m/s at the impact, measured in the
    // car's own frame.
    EXPECT_NEAR(seen.fallSpeed, -std::sqrt(2.0f * 9.8f * 2.3f), 0.15f);
    ASSERT_GE(seen.restStep, 0) << "the car never came to rest";
    EXPECT_NEAR(seen.rest.y, 0.7f, 0.03f) << "on its box, 1.4 tall and centred on the car";
    EXPECT_NEAR(seen.rest.x, 0.0f, 0.05f);
    EXPECT_NEAR(seen.tippedTilt, 80.2f, 0.5f);
    ASSERT_GE(seen.uprightStep, 0) << "the tipped car never came to rest again";
    EXPECT_LT(seen.uprightTilt, 2.0f) << "it righted itself";
    EXPECT_NEAR(seen.upright.y, 0.7f, 0.05f);
    EXPECT_LT((seen.uprightStep - seen.tipStep) / 60.0f, 10.0f) << "within ten seconds";
    // The exit released the world: the car, its chassis, contact group and stabilizer.
    EXPECT_TRUE(log.contains("World::DeleteAllMovers"));
    EXPECT_FALSE(log.contains("Failed to destroy all geometries"));
    EXPECT_FALSE(g_World.IsInitialised());
    EXPECT_EQ(Chassis::GetRegisteredCount(), 0);
    EXPECT_TRUE(Chassis::GetGlobalList().empty());
}

} // namespace vehicle_drive_loop_test
