// The route trackers over a written level with test vehicles that place themselves on
// their paths: the walk to the spawn distance (on, across a junction, to a dead end, past
// the walk limit), the keep ratios and the cull, the choice of a free vehicle, the room
// made under the cap, the spawn timing, the seeding of the roads, and the foci taking
// turns.

#include "BlockFixture.h"
#include "TestVehicle.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/RouteTrackerMgr.h"

#include <cmath>
#include <memory>

namespace route_tracker_test {

namespace {

// A straight road along z = 100: a (8) - b (200) - c (392) - e (504), and a closed road
// north from b to d. Speed limits 50.
const char* kLevel = "junction a 8 0 100\n"
                     "junction b 200 0 100\n"
                     "junction c 392 0 100\n"
                     "junction e 504 0 100\n"
                     "junction d 200 0 240\n"
                     "path ab a b\n"
                     "path bc b c\n"
                     "path ce c e\n"
                     "path bd b d closed\n"
                     "block 0 blk00 cells 0 0 7 3 step 64\n"
                     "region 0:0 vertices 0,0 512,0 512,256 0,256\n";

enum { AB, BC, CE, BD };

struct RouteTrackers : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level(kLevel);
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
        RandNum::SetSeeds(1234, 5678);
        focus = Add();
        mgr.SetPoolCapacity(14);
        mgr.SetMaxActive(14);
        mgr.AddPathType(200);
        mgr.SetSpawnDistance(150.0f);
        mgr.SetKeepDistance(160.0f);
        mgr.SetSpawnIntervals(0.5f, 2.0f);
    }
    void TearDown() override {
        mgr.Reset();
        BlockFixture::TearDown();
    }
    // A test vehicle of the world, at rest (disabled).
    TestVehicle* Add() {
        TestVehicle* v = new TestVehicle;
        EXPECT_TRUE(world.AddMover(v));
        v->Disable();
        return v;
    }
    // `n` pool vehicles.
    std::vector<TestVehicle*> Pool(int n) {
        std::vector<TestVehicle*> vs;
        for (int i = 0; i < n; ++i) {
            vs.push_back(Add());
            mgr.TrackVehicle(vs.back(), true);
        }
        return vs;
    }
    // The focus on road `path` at `distance`, driving at `speed`, followed in slot 0.
    void Focus(int path, float distance, float speed, int16_t direction = 1) {
        focus->StandOn(Land::GetPath(path), distance, direction, speed);
        mgr.FollowVehicle(focus, 0);
        mgr.RefreshFoci();
    }
    float FromFocus(const Mover* v) const { return (v->GetPosition() - focus->GetPosition()).Length(); }

    levelwriter::Level level;
    RouteTrackerMgr mgr;
    TestVehicle* focus = nullptr;
};

TEST_F(RouteTrackers, APlacementWalksAlongTheRoadToTheSpawnDistance) {
    std::vector<TestVehicle*> pool = Pool(1);
    struct Case {
        const char* what;
        float keep;
        int16_t side;
        bool placed;
        float x; // where on the road
    } cases[] = {
        // 92 along ab, 10 above the limit: ahead, across b onto bc (north is closed).
        {"ahead across a junction", 160.0f, -1, true, 250.0f},
        // Behind: a has no other road.
        {"behind to a dead end", 160.0f, 0, false, 0.0f},
        // The walk gives up after twice the keep distance (80: b is 100 away).
        {"past the walk limit", 40.0f, -1, false, 0.0f},
        // The base keep distance of 0 places nothing.
        {"no keep distance", 0.0f, -1, false, 0.0f},
    };
    for (const Case& c : cases) {
        pool[0]->Disable();
        pool[0]->m_SpawnSide = c.side;
        mgr.SetKeepDistance(c.keep);
        Focus(AB, 92.0f, 60.0f);
        mgr.PrepareFocus();
        EXPECT_EQ(mgr.TrySpawn(false, nullptr), c.placed) << c.what;
        if (!c.placed) {
            EXPECT_FALSE(pool[0]->IsEnabled()) << c.what;
            continue;
        }
        EXPECT_TRUE(pool[0]->IsEnabled());
        EXPECT_EQ(pool[0]->m_Cursor.m_Path, Land::GetPath(BC)) << c.what;
        EXPECT_NEAR(pool[0]->GetPosition().x, c.x, 0.05f) << c.what;
        EXPECT_NEAR(FromFocus(pool[0]), 150.0f, 0.01f) << "refined onto the spawn distance";
        EXPECT_EQ(std::abs(pool[0]->m_Direction), 1);
        EXPECT_EQ(pool[0]->m_Lane, -1) << "the base mover's side offset: no lane";
        EXPECT_EQ(mgr.m_SpawnTimer, 0.0f);
    }
}

TEST_F(RouteTrackers, AVehicleInTheWayStopsThePlacement) {
    std::vector<TestVehicle*> pool = Pool(2);
    Focus(AB, 92.0f, 60.0f);
    mgr.PrepareFocus();
    ASSERT_TRUE(mgr.TrySpawn(false, pool[0]));
    // The same spot again: the first vehicle stands there.
    mgr.PrepareFocus();
    EXPECT_FALSE(mgr.TrySpawn(false, pool[1]));
    EXPECT_FALSE(pool[1]->IsEnabled());
}

TEST_F(RouteTrackers, KeepRatiosAndTheCull) {
    std::vector<TestVehicle*> pool = Pool(4);
    Focus(AB, 92.0f, 60.0f); // at x 100, facing +x
    mgr.PrepareFocus();       // 10 above the limit: behind factor 0.8
    EXPECT_FLOAT_EQ(mgr.m_BehindFactor, 0.8f);
    struct Case {
        float x;
        float keepOverride;
        float ratio;
    } cases[] = {
        {180, -1, 6400.0f / 25600.0f * 100.0f},           // ahead, 80 of 160
        {250, -1, 22500.0f / 25600.0f * 100.0f},          // ahead, 150
        {-50, -1, 22500.0f / (25600.0f * 0.8f) * 100.0f}, // behind: the radius shrinks
        {180, 10000, 64.0f},                              // its own keep radius
        {400, -1, 200.0f},                                // far: capped at 2
    };
    for (const Case& c : cases) {
        pool[0]->SetPosition(Vec3{c.x, 0, 100});
        pool[0]->m_KeepDistanceSqOverride = c.keepOverride;
        EXPECT_NEAR(mgr.GetKeepRatio(pool[0]), c.ratio, 1e-3f) << c.x;
    }
    EXPECT_FLOAT_EQ(mgr.GetKeepRatio(nullptr), -1.0f);
    pool[0]->m_KeepDistanceSqOverride = -1.0f;
    // Faster still: 45 or more above the limit, the factor is 0.1.
    focus->m_Speed = 100.0f;
    mgr.RefreshFoci();
    mgr.PrepareFocus();
    EXPECT_FLOAT_EQ(mgr.m_BehindFactor, 0.1f);
    mgr.m_KeepBehindFixed = 1;
    mgr.PrepareFocus();
    EXPECT_FLOAT_EQ(mgr.m_BehindFactor, 1.0f);
    mgr.m_KeepBehindFixed = 0;
    mgr.PrepareFocus();

    // The cull: 80 ahead stays, 150 behind goes (even a vehicle that is not spawnable).
    const float xs[] = {180, -50, 250, 200};
    for (int i = 0; i < 4; ++i) {
        pool[i]->SetPosition(Vec3{xs[i], 0, 100});
        pool[i]->Enable();
    }
    pool[1]->m_Spawnable = 0;
    mgr.CullTraffic();
    EXPECT_EQ(mgr.m_ActiveCount, 3);
    EXPECT_FALSE(pool[1]->IsEnabled());
    EXPECT_EQ(pool[1]->m_DamageResets, 1) << "returned with its damage reset";
    // With no focus: every spawnable one goes and the count is 0.
    ASSERT_TRUE(mgr.UnfollowVehicle(focus));
    EXPECT_FALSE(mgr.UnfollowVehicle(focus));
    pool[1]->Enable();
    mgr.CullTraffic();
    EXPECT_EQ(mgr.m_ActiveCount, 0);
    for (int i : {0, 2, 3}) EXPECT_FALSE(pool[i]->IsEnabled()) << i;
    EXPECT_TRUE(pool[1]->IsEnabled()) << "not spawnable: it stays";
}

TEST_F(RouteTrackers, FreeVehiclesGoByPriorityThenAtRandom) {
    std::vector<TestVehicle*> pool = Pool(4);
    pool[0]->m_Priority = 1;
    pool[1]->m_Priority = 2;
    pool[2]->m_Priority = 2;
    pool[3]->m_Priority = 3;
    pool[3]->m_SpawnReady = 0;
    int chosen[4] = {};
    for (int i = 0; i < 400; ++i) {
        Mover* v = mgr.GetFreeVehicle();
        ASSERT_NE(v, nullptr);
        for (int k = 0; k < 4; ++k) chosen[k] += v == pool[k] ? 1 : 0;
    }
    EXPECT_EQ(chosen[0], 0) << "a lower priority waits";
    EXPECT_EQ(chosen[3], 0) << "not spawn-ready";
    EXPECT_GT(chosen[1], 150);
    EXPECT_GT(chosen[2], 150);
    pool[1]->Enable(); // placed: no longer free
    EXPECT_EQ(mgr.GetFreeVehicle(), pool[2]);
    mgr.m_ActiveCount = 4;
    EXPECT_EQ(mgr.GetFreeVehicle(), nullptr) << "the pool is all active";
    mgr.m_ActiveCount = 0;
    mgr.SetMaxActive(0);
    EXPECT_EQ(mgr.GetFreeVehicle(), nullptr) << "a cap of 0";
}

TEST_F(RouteTrackers, RoomIsMadeFromTheFarthest) {
    std::vector<TestVehicle*> pool = Pool(6);
    Focus(AB, 92.0f, 40.0f);
    const float xs[] = {120, 230, 140, 240, 160, 400}; // the last beyond the keep radius
    for (int i = 0; i < 6; ++i) {
        pool[i]->SetPosition(Vec3{xs[i], 0, 100});
        pool[i]->Enable();
    }
    mgr.m_ActiveCount = 6;
    mgr.SetMaxActive(6);
    mgr.MakeRoom(3);
    EXPECT_EQ(mgr.m_ActiveCount, 3);
    for (int i : {0, 2, 4}) EXPECT_TRUE(pool[i]->IsEnabled()) << i;
    for (int i : {1, 3, 5}) EXPECT_FALSE(pool[i]->IsEnabled()) << "the beyond one, then the two farthest; " << i;
    // An excess above the active count returns them all.
    mgr.MakeRoom(10);
    EXPECT_EQ(mgr.m_ActiveCount, 0);
    for (TestVehicle* v : pool) EXPECT_FALSE(v->IsEnabled());
}

TEST_F(RouteTrackers, APlacementIsDueByTheKeepDistanceThePoolAndTheSpeed) {
    Pool(4);
    struct Case {
        float speed;
        float timer;
        bool due;
    } cases[] = {
        // (160 + 160) / 4 / 20 = 4 s, held to the 2 s at most.
        {20.0f, 1.9f, false},
        {20.0f, 2.1f, true},
        // (160 + 160) / 4 / 200 = 0.4 s, raised to the 0.5 s at least.
        {200.0f, 0.45f, false},
        {200.0f, 0.55f, true},
        // (160 + 160) / 4 / 100 = 0.8 s.
        {100.0f, 0.75f, false},
        {100.0f, 0.85f, true},
        // Standing still: the longest interval.
        {0.0f, 1.9f, false},
        {0.0f, 2.1f, true},
    };
    for (const Case& c : cases) {
        Focus(AB, 92.0f, c.speed);
        mgr.m_BehindFactor = 1.0f;
        mgr.m_SpawnTimer = c.timer;
        EXPECT_EQ(mgr.IsSpawnDue(), c.due) << c.speed << " " << c.timer;
    }
    RouteTrackerMgr empty; // no pool: the longest interval, no division by 0
    empty.m_SpawnTimer = 2.9f;
    EXPECT_FALSE(empty.IsSpawnDue());
    empty.m_SpawnTimer = 3.1f;
    EXPECT_TRUE(empty.IsSpawnDue());
}

TEST_F(RouteTrackers, SeedingFillsTheRoadUpToTheSpawnDistance) {
    std::vector<TestVehicle*> pool = Pool(14);
    mgr.SetSpawnDistance(290.0f);
    Focus(AB, 12.0f, 60.0f); // at x 20
    mgr.SeedTraffic(-1, 20.0f);
    EXPECT_FLOAT_EQ(mgr.m_SpawnDistance, 290.0f);
    EXPECT_FLOAT_EQ(mgr.m_SpawnDistanceSq, 290.0f * 290.0f);
    std::vector<float> placed;
    for (TestVehicle* v : pool) {
        if (v->IsEnabled()) placed.push_back(FromFocus(v));
    }
    std::sort(placed.begin(), placed.end());
    // 13 of 14 (the cap less one), from 290 - 240 to 290 in steps of 20.
    ASSERT_EQ(placed.size(), 13u);
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_NEAR(placed[i], 50.0f + 20.0f * static_cast<float>(i), 0.01f) << i;
}

TEST_F(RouteTrackers, FociTakeTurnsAndFollowOnlyOnce) {
    TestVehicle* second = Add();
    Focus(AB, 92.0f, 60.0f);
    second->StandOn(Land::GetPath(CE), 50.0f, 1, 30.0f);
    mgr.FollowVehicle(second, -1);
    mgr.FollowVehicle(second, -1); // already followed: nothing
    EXPECT_EQ(mgr.m_OccupiedFoci, 2);
    EXPECT_EQ(mgr.GetFocusSlot(1)->GetFollowed(), second);
    EXPECT_EQ(mgr.GetFocusSlot(2)->GetFollowed(), nullptr);
    int seen[2] = {};
    for (int i = 0; i < 6; ++i) {
        mgr.RefreshFoci();
        ++seen[mgr.m_CurrentFocus];
    }
    EXPECT_EQ(seen[0], 3);
    EXPECT_EQ(seen[1], 3);
    EXPECT_EQ(mgr.GetFocusSlot(1)->GetPath(), Land::GetPath(CE));
    EXPECT_FLOAT_EQ(mgr.GetFocusSlot(1)->m_Speed, 30.0f);
    // A placement inside the other focus's spawn radius is refused.
    mgr.m_Focus = mgr.GetFocusSlot(0);
    EXPECT_FALSE(mgr.IsClearOfOtherFoci(second->GetPosition() + Vec3{100, 0, 0}));
    EXPECT_TRUE(mgr.IsClearOfOtherFoci(second->GetPosition() + Vec3{-200, 0, 0}));
}

TEST(RouteTrackerFocusTest, AnObjectsSpeedIsInUnitsPerSecond) {
    GameClock::ResetAll();
    RouteTrackerFocus slot;
    PositionedObject camera;
    camera.SetPosition(Vec3{0, 0, 0});
    GameClock::SetTimeSeconds(1.0f);
    slot.TrackObject(&camera);
    EXPECT_FLOAT_EQ(slot.m_Speed, 0.0f) << "newly followed";
    camera.SetPosition(Vec3{10, 0, 0});
    slot.TrackObject(&camera);
    EXPECT_FLOAT_EQ(slot.m_Speed, 0.0f) << "no time passed";
    camera.SetPosition(Vec3{20, 0, 0});
    GameClock::SetTimeSeconds(1.5f);
    slot.TrackObject(&camera);
    EXPECT_NEAR(slot.m_Speed, 20.0f, 0.1f) << "10 units in half a second";
    EXPECT_EQ(slot.GetPath(), nullptr) << "no road near";
    GameClock::ResetAll();
}

} // namespace

} // namespace route_tracker_test
