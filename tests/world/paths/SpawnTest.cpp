// The world-wide spawn search over a written level: its starting values, the radii
// growing over the first 20 updates with a pass on every one of them, and a placement on
// a road without lanes at three quarters of the way between its edges.

#include "BlockFixture.h"
#include "TestVehicle.h"
#include "core/RandNum.h"
#include "world/paths/LandPath.h"
#include "world/paths/Spawn.h"

namespace spawn_test {

namespace {

// A road along z = 100 from a (8) to b (200) with no lanes either way (edges 4 either
// side: two lanes' width).
const char* kLevel = "junction a 8 0 100\n"
                     "junction b 200 0 100\n"
                     "path ab a b against -1 -1 along -1 -1\n"
                     "block 0 blk00 cells 0 0 3 3 step 64\n"
                     "region 0:0 vertices 0,0 256,0 256,256 0,256\n";

struct SpawnSearch : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level(kLevel);
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
        RandNum::SetSeeds(99, 101);
        GameClock::SetStepTime(1.0f / 60.0f);
        Spawn::Init();
    }
    void TearDown() override {
        Spawn::ClearFocusObjects();
        Spawn::Release();
        BlockFixture::TearDown();
    }
    TestVehicle* Add() {
        TestVehicle* v = new TestVehicle;
        EXPECT_TRUE(world.AddMover(v));
        v->Disable();
        return v;
    }
    levelwriter::Level level;
};

TEST_F(SpawnSearch, TheRadiiGrowOverTwentyUpdatesAndALanelessRoadTakesAQuarterOfItsWidth) {
    const Spawn::State& s = Spawn::GetState();
    EXPECT_FLOAT_EQ(s.spawnSq, 19600.0f);
    EXPECT_FLOAT_EQ(s.innerSpawnSq, 15625.0f);
    EXPECT_FLOAT_EQ(s.middleSpawnSq, (15625.0f + 19600.0f) * 0.5f);
    EXPECT_FLOAT_EQ(s.middleKeepSq, (5625.0f + 10000.0f) * 0.75f);
    EXPECT_FLOAT_EQ(s.spawnRamp, 7.0f);
    EXPECT_FLOAT_EQ(s.keepRamp, 5.0f);
    Spawn::SetMaxInterval(2500);
    EXPECT_EQ(s.maxInterval, 3000);
    EXPECT_EQ(s.minInterval, 500);

    TestVehicle* focus = Add();
    focus->m_Spawnable = 0;
    focus->StandOn(Land::GetPath(0), 92.0f, 1, 10.0f); // x 100, below the limit of 50
    std::vector<TestVehicle*> traffic;
    for (int i = 0; i < 3; ++i) {
        traffic.push_back(Add());
        traffic.back()->m_AnyPath = 1;         // a road without lanes will do
        traffic.back()->m_HeadingPreference = 1; // heading factor +1
    }
    Spawn::SetFocus(focus, 0);
    EXPECT_EQ(s.focusCount, 1);
    Spawn::Update();
    EXPECT_FLOAT_EQ(s.spawnSq, 49.0f) << "7 x 1";
    EXPECT_FLOAT_EQ(s.keepSq, 25.0f) << "5 x 1";
    // The first pass ran at once (the ramp does not wait for the interval) and placed a
    // vehicle 7 ahead, at 0.75 of the way from the negative edge (-4) to the positive (+4).
    int placed = 0;
    for (TestVehicle* v : traffic) {
        if (!v->IsEnabled()) continue;
        ++placed;
        EXPECT_EQ(v->m_Cursor.m_Path, Land::GetPath(0));
        EXPECT_NEAR(v->m_Cursor.m_Position.offset, 2.0f, 1e-4f);
        EXPECT_NEAR(v->m_Cursor.m_Position.distance, 99.0f, 0.075f) << "refined to within 1 of 7 squared";
        EXPECT_EQ(v->m_Lane, -1);
        EXPECT_EQ(v->m_Direction, 1);
    }
    EXPECT_EQ(placed, 1);
    for (int i = 2; i <= 10; ++i) Spawn::Update();
    EXPECT_FLOAT_EQ(s.spawnSq, 70.0f * 70.0f);
    EXPECT_FLOAT_EQ(s.keepSq, 50.0f * 50.0f);
    for (int i = 11; i <= 19; ++i) Spawn::Update();
    EXPECT_FLOAT_EQ(s.spawnSq, 19600.0f) << "the stored distances back at the end of the ramp";
    EXPECT_FLOAT_EQ(s.keepSq, 10000.0f);
    EXPECT_EQ(s.rampCounter, 20);
    // Resting the world's traffic.
    Spawn::ClearWorldTraffic();
    for (TestVehicle* v : traffic) EXPECT_FALSE(v->IsEnabled());
    EXPECT_EQ(s.resting, 3);
}

} // namespace

} // namespace spawn_test
