// Traffic in the level run: a test state under the top state loads the demo level, keeps
// both land blocks in, and drives a focus vehicle along the main road from x 20 east to
// x 300 and back, 100 units a second (its speed reads as the road's limit, 50), standing
// on the road it finds under it. A test
// tracker with the gameplay's values (spawn distance 235, keep distance 250, intervals
// 0.5 to 2 s, a pool of 14 test vehicles, path type 200) follows the focus and runs every
// step after the in-game update: it places its vehicles on the road ahead at the spawn
// distance, and as the focus passes them they fall behind and are returned to the pool
// beyond the keep distance: those placed ahead on the way east once the focus has turned
// back.

#include "GameLoop.h"
#include "LevelRun.h"
#include "TestVehicle.h"
#include "frontend/GlobalTopState.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "world/paths/LandPath.h"
#include "world/paths/RouteTrackerMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace traffic_loop_test {

namespace {

constexpr int kPool = 14;

struct Placement {
    float distance; // from the focus
    float ahead;    // along the focus's forward axis
    bool onRoad;
};

struct Seen {
    bool loaded = false;
    bool done = false;
    bool focusOnRoad = true;
    std::vector<Placement> placements;
    int culls = 0;
    float nearestCull = 1e10f;   // distance of the nearest vehicle the cull returned
    float farthestKept = 0.0f;   // distance of the farthest vehicle left placed
    float focusFarthest = 0.0f;
};

// The gameplay's traffic values on the base manager.
class TestTracker : public RouteTrackerMgr {
public:
    TestTracker() {
        SetPoolCapacity(kPool);
        SetMaxActive(kPool);
        SetSpawnDistance(235.0f);
        SetKeepDistance(250.0f);
        SetSpawnIntervals(0.5f, 2.0f);
        AddPathType(200);
    }
};

class TrafficState : public States::BaseState {
public:
    explicit TrafficState(Seen* seen) : m_Seen(seen) { SetName("Traffic"); }
    ~TrafficState() override { Release(); }

    int32_t Update() override {
        if (m_Step == 0) {
            levelrun::SetUpLevel();
            // The test vehicles stay out of the world's table (its vehicle stages are the
            // vehicle movers'); they file themselves in the land's cells.
            m_Focus = new TestVehicle;
            m_Focus->SetName("FOCUS");
            m_Focus->SetPosition(Vec3{20, 0, 128});
            Land::SetFocusMover(m_Focus, 0);
            Land::SetForcedBlock(0, 0);
            Land::SetForcedBlock(1, 1);
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        if (m_Seen->done) return -1;
        ++m_Step;
        const float run = 100.0f * g_FixedStepLength * static_cast<float>(m_Step);
        const bool east = run <= 280.0f;
        const float x = east ? 20.0f + run : std::fmax(300.0f - (run - 280.0f), 20.0f);
        m_Focus->SetPosition(Vec3{x, 0, 128});
        levelrun::InGameStep();
        PlaceFocus(x, east ? 1 : -1);
        if (m_Tracker == nullptr && Land::GetBlockRecord(1)->m_Activated && Land::GetBlockRecord(0)->m_Activated) {
            StartTraffic();
        }
        if (m_Tracker) Track();
        m_Seen->focusFarthest = std::fmax(m_Seen->focusFarthest, x);
        if (run >= 600.0f && !m_Seen->done) {
            Release();
            m_Seen->done = true;
        }
        return -1;
    }

private:
    // The focus stands on the road under it, heading east (+x) or west.
    void PlaceFocus(float x, int16_t heading) {
        int16_t segment = -1;
        float distance = 0.0f;
        LandPath* road = Land::FindNearestPath(Vec3{x, 0, 128}, &segment, &distance, 200, 0, -1, true);
        if (road == nullptr) {
            // (Before the blocks are in there is no road to find.)
            if (m_Tracker) m_Seen->focusOnRoad = false;
            return;
        }
        const PathPosition at = road->WorldToPath(Vec3{x, 0, 128}, segment, true);
        // The main road's two halves run east in the order of their points.
        m_Focus->StandOn(road, at.distance, heading, 50.0f);
    }

    void StartTraffic() {
        m_Tracker = new TestTracker;
        for (int i = 0; i < kPool; ++i) {
            TestVehicle* v = new TestVehicle;
            v->SetName("TRAFFIC");
            v->m_SpawnSide = 1; // ahead of the focus
            v->Disable();
            m_Pool.push_back(v);
            m_Tracker->TrackVehicle(v, true);
        }
        m_Tracker->FollowVehicle(m_Focus, -1);
    }

    void Track() {
        std::vector<int> spawnsBefore, enabledBefore;
        for (TestVehicle* v : m_Pool) {
            spawnsBefore.push_back(v->m_Spawns);
            enabledBefore.push_back(v->IsEnabled() ? 1 : 0);
        }
        m_Tracker->Update();
        const Vec3 f = m_Focus->GetPosition();
        const Matrix4& m = m_Focus->GetMatrix();
        const Vec3 forward{m.m[8], m.m[9], m.m[10]};
        for (size_t i = 0; i < m_Pool.size(); ++i) {
            TestVehicle* v = m_Pool[i];
            const Vec3 offset = v->GetPosition() - f;
            const float d = offset.Length();
            if (v->m_Spawns != spawnsBefore[i]) {
                const bool onRoad = v->m_Cursor.m_Path != nullptr && v->m_Cursor.m_Path->m_Type == 200;
                m_Seen->placements.push_back(Placement{d, offset.Dot(forward), onRoad});
            } else if (enabledBefore[i] && !v->IsEnabled()) {
                ++m_Seen->culls;
                m_Seen->nearestCull = std::fmin(m_Seen->nearestCull, d);
            }
            if (v->IsEnabled()) m_Seen->farthestKept = std::fmax(m_Seen->farthestKept, d);
        }
    }

    // The tracker and the test vehicles go while the land is still there.
    void Release() {
        delete m_Tracker;
        m_Tracker = nullptr;
        for (TestVehicle* v : m_Pool) delete v;
        m_Pool.clear();
        delete m_Focus;
        m_Focus = nullptr;
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    TestVehicle* m_Focus = nullptr;
    TestTracker* m_Tracker = nullptr;
    std::vector<TestVehicle*> m_Pool;
};

struct TrafficLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull);
        lastFrame = 1200;
    }
};

} // namespace

TEST_F(TrafficLoop, ATrackerFollowingTheFocusPlacesVehiclesAheadAndReturnsThemBeyondTheKeepDistance) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new TrafficState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded) << log.text();
    ASSERT_TRUE(seen.done) << log.text();
    EXPECT_TRUE(seen.focusOnRoad) << "the focus found the main road under it all the way";
    EXPECT_GT(seen.focusFarthest, 290.0f) << "the focus drove past the junction into block 1";
    // Vehicles were placed, each on a road, ahead, at the spawn distance: within 235.
    ASSERT_GE(seen.placements.size(), 3u);
    for (const Placement& p : seen.placements) {
        EXPECT_TRUE(p.onRoad);
        EXPECT_LE(p.distance, 235.0f + 0.01f);
        EXPECT_GE(p.distance, 234.9f) << "refined onto the spawn distance";
        EXPECT_GT(p.ahead, 0.0f) << "ahead of the focus";
    }
    // The focus passed them; beyond the keep distance they went back to the pool, and no
    // placed vehicle was ever left farther than it.
    EXPECT_GE(seen.culls, 1);
    EXPECT_GT(seen.nearestCull, 250.0f);
    EXPECT_LE(seen.farthestKept, 250.0f);
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
}

} // namespace traffic_loop_test
