// The world's physics in the running game: a test state under the top state sets the
// game world up again, makes two movers with the demo crate's shape from "CRATE_PHY.ARC"
// (file "CRATE", MATERIAL 1), holds one frozen in the air and drops the other onto it
// from 1.5 m, and then steps the world each fixed step in the in-game update's order.
// The drop is registered in slot 0, its impact posts a mover collision, it comes to rest
// on the other and the kit reports it at rest; at exit the world's release leaves no
// geometry behind (and the sanitizer no leak).

#include "CrateMover.h"
#include "GameLoop.h"
#include "core/Archive.h"
#include "core/Cmemfile.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cmath>

namespace world_physics_loop_test {

namespace {

struct Observed {
    int steps = 0;
    int impactStep = -1;
    float impact = 0.0f; // the squared approach speed
    float bounce = 0.0f; // the upward speed after the impact's step
    int restStep = -1;
    Vec3 rest{0.0f, 0.0f, 0.0f};
    bool built = false;
};

class CrateDropState : public States::BaseState {
public:
    explicit CrateDropState(Observed* seen) : m_Seen(seen) { SetName("CrateDrop"); }

    int32_t Update() override {
        if (m_Drop == nullptr) {
            Build();
            return -1;
        }
        // One in-game update, in its order.
        GameClock::SetTimeSeconds(g_GameTimeSeconds + g_FixedStepLength);
        g_World.SetClock(static_cast<int32_t>(g_GameTimeMs));
        g_World.StepPhysics();
        const uint32_t n = static_cast<uint32_t>((1.0f / 3.0f) / g_FixedStepLength);
        GameClock::SetStepCount(n);
        GameClock::SetStepTime(static_cast<float>(n) * g_FixedStepLength);
        g_World.ThinkMovers();
        GameClock::SetStepTime(g_FixedStepLength);
        g_World.Update();
        g_World.PreStepMovers();
        MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(m_Drop, m_Held);
        const MoverCollisionEvent* hit = Events::FindNextMoverCollision(filter);
        if (hit && m_Seen->impactStep < 0) {
            m_Seen->impactStep = m_Seen->steps;
            m_Seen->impact = hit->m_Impact;
            m_Seen->bounce = m_Drop->m_LinearVelocity.y;
        }
        if (m_Drop->m_AtRest && m_Seen->restStep < 0) {
            m_Seen->restStep = m_Seen->steps;
            m_Seen->rest = m_Drop->GetPosition();
        }
        Events::EndFrame(0.02f);
        ++m_Seen->steps;
        return -1;
    }

private:
    void Build() {
        ReleaseGameWorld();
        SetupGameWorld();
        m_Drop = e2e::MakeCrate(true, Vec3{0.0f, 3.0f, 0.0f});
        m_Held = e2e::MakeCrate(false, Vec3{0.0f, 0.5f, 0.0f});
        if (m_Held) m_Held->FreezeHeld();
        m_Seen->built = m_Drop && m_Held && m_Drop->m_Model && m_Held->m_Model;
    }

    Observed* m_Seen;
    Mover* m_Drop = nullptr;
    Mover* m_Held = nullptr;
};

struct WorldPhysicsLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 400;
    }
};

} // namespace

TEST_F(WorldPhysicsLoop, ACrateDroppedOnAFrozenCrateHitsItComesToRestOnItAndLeavesNothingBehind) {
    Observed seen;
    bool spawned = false;
    int restFrames = 0;
    LogCapture log;
    onFrame = [&](uint32_t) {
        // Once the top state has set the game world up.
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new CrateDropState(&seen), false, false);
            spawned = true;
        }
        if (seen.restStep >= 0 && ++restFrames > 10) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_TRUE(log.contains("World::AddMover, adding mover at position 0 (numMovers=1)"));
    EXPECT_TRUE(log.contains("World::AddMover, adding mover at position 1 (numMovers=2)"));
    // 1.5 m of fall: about 0.55 s (33 steps) and 5.4 m/s.
    ASSERT_GE(seen.impactStep, 0) << "no mover collision was found";
    EXPECT_NEAR(seen.impactStep, 33, 3);
    const float approach = std::sqrt(seen.impact);
    EXPECT_NEAR(approach, std::sqrt(2.0f * 9.8f * 1.5f), 0.3f);
    EXPECT_NEAR(seen.bounce / approach, 0.3f, 0.03f) << "the game's restitution of 0.3 between movers";
    ASSERT_GE(seen.restStep, 0) << "the crate never came to rest";
    EXPECT_GT(seen.restStep, seen.impactStep);
    EXPECT_NEAR(seen.rest.y, 1.5f, 0.03f) << "on top of the held crate";
    EXPECT_NEAR(seen.rest.x, 0.0f, 0.01f);
    EXPECT_NEAR(seen.rest.z, 0.0f, 0.01f);
    // The exit released the world: both movers, their shapes and the kit objects.
    EXPECT_TRUE(log.contains("World::DeleteAllMovers"));
    EXPECT_TRUE(log.contains("World::RemoveMover, removing mover at position 1 (numMovers=0)"));
    EXPECT_FALSE(log.contains("Failed to destroy all geometries"));
    EXPECT_FALSE(g_World.IsInitialised());
    EXPECT_EQ(GetFirstArchive(), nullptr) << "the physics archive was released";
}

} // namespace world_physics_loop_test
