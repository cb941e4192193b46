// The land's choice of loaded blocks: regions around the focus, forced blocks, the
// second viewer, tiling, the region lists and their limits, the focus and the grid,
// and the round-robin think of the action points.

#include "LandFixture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "world/movers/UserData.h"

#include <cmath>

namespace land_test {

namespace {

// Block i's region is the square from x = 100 i to 100 (i + 1), z 0 to 100.
struct LandBlocks : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        Run("LANDBLOCK 0 blk00 LANDBLOCK 1 blk01 LANDBLOCK 2 blk02 LANDBLOCK 3 blk03 LANDBLOCK 4 blk04\n"
            "LANDBLOCK 5 blk05 LANDBLOCK 7 blk07\n");
    }
    void Load(const levelwriter::Level& level) { ASSERT_TRUE(LoadGlobal(WriteLevel("GlobalPhysics", level))); }
    static levelwriter::Level Row(int blocks) {
        levelwriter::Level level;
        for (int i = 0; i < blocks; ++i) {
            level.regions.push_back(Square(0, static_cast<int16_t>(i), 100.0f * i, 0, 100.0f * (i + 1), 100));
        }
        return level;
    }
    // The numbers in the loaded table, in its order (-1 for an empty entry).
    static std::vector<int> Loaded() {
        std::vector<int> numbers;
        for (int32_t e = 0; e < Land::LOADED_IN_USE; ++e) {
            LandBlock* block = Land::GetLoadedBlock(e);
            numbers.push_back(block ? block->m_BlockNumber : -1);
        }
        return numbers;
    }
    static void Step(const Vec3& focus) {
        Land::SetFocusPosition(focus, 0);
        Land::ActivateLandBlock();
    }
};

TEST_F(LandBlocks, AFocusOnTheBorderOfTwoRegionsKeepsBothAndMovingOnSwapsThem) {
    Load(Row(3));
    Step(Vec3{50, 0, 50});
    EXPECT_EQ(Loaded(), (std::vector<int>{0, -1, -1, -1}));
    EXPECT_FALSE(Land::GetBlockRecord(0)->m_Activated) << "its archives stream first";
    EXPECT_FALSE(Land::IsReady());
    Step(Vec3{100, 7, 50}); // on the edge: both regions hold it
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1, -1, -1}));
    LogCapture log;
    Step(Vec3{150, 0, 50});
    EXPECT_EQ(Loaded(), (std::vector<int>{-1, 1, -1, -1}));
    EXPECT_TRUE(log.contains("Land::ActivateLandBlock, LandBlock number 0 deactived.  from slot 0"));
    EXPECT_EQ(Land::GetBlockRecord(0)->m_LoadedIndex, -1);
    EXPECT_FALSE(Land::GetBlockRecord(0)->m_Activated);
    EXPECT_EQ(Land::GetBlockRecord(1)->m_SmashableList, 1) << "the list of its loaded entry";
    // Over no region of kind 0, nothing is kept.
    Step(Vec3{50, 0, 500});
    EXPECT_EQ(Loaded(), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(LandBlocks, ForcedBlocksHoldWhereverTheFocusIsAndMinusTwoUnloadsAll) {
    Load(Row(3));
    Step(Vec3{50, 0, 50});
    Land::SetForcedBlock(0, 7);
    Land::ActivateLandBlock();
    EXPECT_EQ(Loaded(), (std::vector<int>{7, -1, -1, -1}));
    Step(Vec3{250, 0, 50});
    EXPECT_EQ(Loaded(), (std::vector<int>{7, -1, -1, -1}));
    Land::SetForcedBlock(0, Land::FORCED_NONE);
    Land::ActivateLandBlock();
    EXPECT_EQ(Loaded(), (std::vector<int>{2, -1, -1, -1})) << "back to the regions at the next step";
    for (int32_t e = 0; e < Land::FORCED_IN_USE; ++e) Land::SetForcedBlock(e, Land::FORCED_NOTHING);
    Land::ActivateLandBlock();
    EXPECT_EQ(Loaded(), (std::vector<int>{-1, -1, -1, -1}));
    // A forced number that names no record, or a record the script never named, stays out.
    Land::SetForcedBlock(0, 6);
    Land::SetForcedBlock(1, 99);
    Land::ActivateLandBlock();
    EXPECT_EQ(Loaded(), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(LandBlocks, TheSecondViewerAddsTheRegionsAroundItAndFourEntriesAreUsedAtMost) {
    Load(Row(6));
    Mover* other = new Mover;
    ASSERT_TRUE(world.AddMover(other));
    other->SetPosition(Vec3{450, 0, 50});
    Land::SetFocusMover(other, 1);
    Step(Vec3{100, 0, 50});
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1, 4, -1})) << "viewer 0's regions first";
    EXPECT_FLOAT_EQ(Land::DistanceSqToFocus(Vec3{440, 0, 50}), 100.0f) << "the nearer focus";
    other->SetPosition(Vec3{300, 0, 50}); // on the border of 2 and 3
    Land::ActivateLandBlock();
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1, 2, 3}));
    other->SetPosition(Vec3{500, 0, 50}); // 2 and 3 go, 4 and 5 take their entries
    Land::ActivateLandBlock();
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1, 4, 5}));
    Land::SetFocusMover(nullptr, 1);
    Land::ActivateLandBlock();
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_FLOAT_EQ(Land::DistanceSqToFocus(Vec3{100, 0, 60}), 100.0f);
}

TEST_F(LandBlocks, RegionPairsSignalsAndSpecialRegions) {
    levelwriter::Level level = Row(1);
    levelwriter::Region both = Square(0, 5, 0, 200, 100, 300);
    both.pairs[1] = {21, 0};
    level.regions.push_back(both);
    level.regions.push_back(Square(666, 12, 0, 0, 50, 50));
    levelwriter::Region everywhere;
    everywhere.pairs[0] = {40, 3};
    level.regions.push_back(everywhere); // no vertices: holds every position
    Load(level);
    EXPECT_EQ(Land::GetSignalRegionCount(), 1);
    EXPECT_EQ(Land::GetSignalRegion(0), Land::GetRegion(1));
    Step(Vec3{20, 0, 20});
    EXPECT_EQ(Land::GetActiveRegionCount(), 3);
    ASSERT_EQ(Land::GetSpecialRegionCount(), 1);
    EXPECT_EQ(Land::GetSpecialRegion(0)->id, 12);
    EXPECT_EQ(Land::GetSpecialRegion(0)->region, Land::GetRegion(2));
    EXPECT_EQ(Land::GetSpecialRegion(0)->place, 1);
    EXPECT_NE(Land::FindActiveRegion(40, -1), nullptr);
    EXPECT_EQ(Land::FindActiveRegion(40, 4), nullptr);
    Step(Vec3{50, 0, 250});
    EXPECT_EQ(Loaded(), (std::vector<int>{5, -1, -1, -1}));
    EXPECT_NE(Land::FindActiveRegion(21, 0), nullptr);
    EXPECT_EQ(Land::GetSpecialRegionCount(), 0);
}

TEST_F(LandBlocks, MoreThanTwentyFivePairsAroundTheFocusAreDroppedWithALog) {
    levelwriter::Level level;
    for (int i = 0; i < 30; ++i) level.regions.push_back(Square(50, static_cast<int16_t>(i), 0, 0, 10, 10));
    Load(level);
    LogCapture log;
    Step(Vec3{5, 0, 5});
    EXPECT_EQ(Land::GetActiveRegionCount(), Land::MAX_ACTIVE_REGIONS);
    EXPECT_EQ(Land::GetActiveRegion(24)->id, 24);
    EXPECT_TRUE(log.contains("more than 25 regions around the focus; region 25"));
}

TEST_F(LandBlocks, ATiledLevelTriesTheNeighbouringTilesAndCountsAPlainBlockAtTileZeroOnly) {
    Run("LANDBLOCK 3 TILE blk03\nTILE 0 0 100\n");
    levelwriter::Level level;
    level.regions.push_back(Square(0, 3, 0, 0, 100, 100));
    level.regions.push_back(Square(0, 4, 0, 0, 100, 100));
    Load(level);
    Land::SetCurrentBlockOverride(3);
    Step(Vec3{50, 0, 50});
    EXPECT_EQ(Land::GetTileIndex(), 0);
    // One tile further each step, as the focus drives along z.
    for (int tile = 1; tile <= 3; ++tile) {
        Step(Vec3{50, 0, 50.0f + 100.0f * tile});
        EXPECT_EQ(Land::GetTileIndex(), tile);
        EXPECT_EQ(Land::GetBlockRecord(3)->m_TileIndex, tile);
        EXPECT_EQ(Land::FindActiveRegion(0, 4), nullptr) << "block 4 is no tiled block";
    }
    // At tile 3 the focus two tiles back is found at tile 2 (tiles 2 to 4 are tried).
    Step(Vec3{50, 0, 250});
    EXPECT_EQ(Land::GetTileIndex(), 2);
    Land::SetCurrentBlockOverride(-1);
}

// An action point that counts its thinks.
struct CountingPoint : UserData {
    void Think() override { ++thinks; }
    int thinks = 0;
};
// Built in the land's storage.
UserData* MakeCounting(int16_t, const uint8_t* record, int32_t size, void* storage, int32_t storageSize) {
    EXPECT_GE(storageSize, static_cast<int32_t>(sizeof(CountingPoint)));
    CountingPoint* p = new (storage) CountingPoint;
    p->ReadRecord(record, size);
    p->Enable();
    return p;
}
void DestroyCounting(UserData* p, bool inPlace) {
    EXPECT_TRUE(inPlace);
    p->~UserData();
}

TEST_F(LandBlocks, TheActionPointsThinkInARoundRobinShareOfTheStepCount) {
    levelwriter::Level level;
    level.points.resize(250);
    world.userDataFactory = &MakeCounting;
    world.userDataRelease = &DestroyCounting;
    Load(level);
    ASSERT_EQ(Land::GetActionPointCount(), 250);
    GameClock::SetStepCount(5); // stride 250 / 5 = 50
    std::vector<int> perCall;
    for (int call = 0; call < 100; ++call) {
        int before = 0;
        for (int32_t i = 0; i < 250; ++i) before += static_cast<CountingPoint*>(Land::GetActionPoint(i))->thinks;
        Land::Think();
        int after = 0;
        for (int32_t i = 0; i < 250; ++i) after += static_cast<CountingPoint*>(Land::GetActionPoint(i))->thinks;
        perCall.push_back(after - before);
    }
    for (int n : perCall) EXPECT_EQ(n, 5);
    for (int32_t i = 0; i < 250; ++i) {
        EXPECT_EQ(static_cast<CountingPoint*>(Land::GetActionPoint(i))->thinks, 2) << "every 50th call, point " << i;
    }
    // A step count of 0 is taken as 1: the stride is the whole table, one point a call.
    GameClock::SetStepCount(0);
    int before = 0, after = 0;
    for (int32_t i = 0; i < 250; ++i) before += static_cast<CountingPoint*>(Land::GetActionPoint(i))->thinks;
    Land::Think();
    for (int32_t i = 0; i < 250; ++i) after += static_cast<CountingPoint*>(Land::GetActionPoint(i))->thinks;
    EXPECT_EQ(after - before, 1);
    Land::ReleaseGlobalPhyData();
}

TEST(LandGrid, CellsAre64UnitsFromTheOriginRoundedDown) {
    struct Case {
        float x, z;
        int32_t cx, cz;
    } cases[] = {{0, 0, 0, 0},     {63.9f, 64, 0, 1},     {-0.5f, -64, -1, -1},
                 {-64.1f, 128, -2, 2}, {1000, -1000, 15, -16}};
    for (const Case& c : cases) {
        int32_t x = 99, z = 99;
        Land::GetCellIndex(Vec3{c.x, 0, c.z}, &x, &z);
        EXPECT_EQ(x, c.cx) << c.x;
        EXPECT_EQ(z, c.cz) << c.z;
    }
}

TEST_F(LandFixture, TheUpdateAgesTheParticlesByTheFixedStepNotTheFrame) {
    ParticleStore& store = GameRendererImpl::getInstance()->particles();
    const float none[4] = {0, 0, 0, 0}, at[3] = {0, 0, 10};
    const int32_t system = spCreateParticleSystem(nullptr, nullptr, none, 0, 0, 0, 1.0f, 0, 1, 1, 0xFFFFFFFFu, 0);
    ASSERT_GE(system, 0);
    spAddParticle(system, at, none, none, 0.0f);
    ASSERT_EQ(store.count(system), 1);
    // A slow frame of half a second, run as fixed steps: a second of life is 60 of them.
    g_FrameTime = 0.5f;
    GameClock::SetStepTime(1.0f / 60.0f);
    for (int i = 0; i < 55; ++i) Land::Update();
    EXPECT_EQ(store.count(system), 1);
    for (int i = 0; i < 10; ++i) Land::Update();
    EXPECT_EQ(store.count(system), 0);
    // Nothing ages while the game is paused.
    spAddParticle(system, at, none, none, 0.0f);
    GameClock::Pause();
    for (int i = 0; i < 100; ++i) Land::Update();
    EXPECT_EQ(store.count(system), 1);
    GameClock::Resume();
    spKillParticleSystem(system);
}

TEST_F(LandFixture, TheLandsModelStandsFrozenInTheSpaceAndLeavesBeforeTheKit) {
    Land::Release();
    LogCapture log;
    Land::Init(57, 10);
    Land::SetupCollision(&world);
    EXPECT_TRUE(log.contains(" *********  Land Mcd Sort  "));
    EXPECT_EQ(McdSpaceGetModelCount(world.GetSpace()), 1);
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 1);
    // Init again: the space is made anew with the model in it, still one of each.
    Land::Init(57, 10);
    EXPECT_EQ(McdSpaceGetModelCount(world.GetSpace()), 1);
    EXPECT_EQ(McdFrameworkGetGeometryCount(world.GetFramework()), 1);
    // The world's end takes the land's model and geometry out first.
    world.DeleteAllMovers();
    EXPECT_FALSE(log.contains("Failed to destroy all geometries"));
    world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    Land::SetupCollision(&world);
    EXPECT_EQ(McdSpaceGetModelCount(world.GetSpace()), 1);
}

} // namespace

} // namespace land_test
