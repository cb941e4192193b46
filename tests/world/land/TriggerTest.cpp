// The user-data factory by type number, the trigger gates (their geometry, the crossing
// test over the focus movers, the stop line over its cells) and the junction signals of
// a kind-21 region (approaches, phases, the all-stop cycle).

#include "LandFixture.h"
#include "world/land/JunctionSignals.h"
#include "world/movers/TriggerUserData.h"

#include <cstring>

namespace trigger_test {

namespace {

// A user-data record of `size` bytes: placement at (x, 0, z), keys, and for a gate the
// second end (x2, 0, z2), A = (1, 0, 0), N = (0, 0, 1) and cells 0..1 by 0..0.
std::vector<uint8_t> Record(int16_t type, int size, float x = 0, float z = 0, float x2 = 10, float z2 = 0) {
    std::vector<uint8_t> r(static_cast<size_t>(size), 0);
    auto f32 = [&](size_t at, float v) {
        if (at + 4 <= r.size()) memcpy(r.data() + at, &v, 4);
    };
    auto i16 = [&](size_t at, int16_t v) {
        if (at + 2 <= r.size()) memcpy(r.data() + at, &v, 2);
    };
    for (int i = 0; i < 4; ++i) f32(16 + 20 * static_cast<size_t>(i), 1.0f);
    f32(64, x);
    f32(72, z);
    i16(80, type);
    i16(82, 4);
    i16(86, -1);
    if (size >= 140) {
        f32(96, x2);
        f32(104, z2);
        f32(108, 1.0f);
        f32(128, 1.0f);
        i16(136, 1);
    }
    return r;
}

TEST(UserDataFactory, TheTypeNumberChoosesTheClassAndShortOrUnknownRecordsArePlainPoints) {
    alignas(16) uint8_t storage[Land::USER_DATA_SLOT];
    struct Case {
        int16_t type;
        int size;
        const uint32_t* tag;
        bool inStorage;
    };
    const Case cases[] = {
        {110, 140, &TriggerUserData::s_TypeWord, true},
        {150, 140, &FocusTriggerUserData::s_TypeWord, true},
        {450, 112, &PathPointUserData::s_TypeWord, true},
        {550, 96, &UserData::s_TypeWord, false}, // a point sound is allocated apart
        {7, 96, &UserData::s_TypeWord, true},
        {110, 96, &UserData::s_TypeWord, true}, // a gate record too short
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> r = Record(c.type, c.size);
        UserData* data = UserData::Create(c.type, r.data(), c.size, storage, sizeof(storage));
        ASSERT_NE(data, nullptr) << c.type;
        EXPECT_TRUE(data->IsA(c.tag)) << c.type;
        const bool inStorage = reinterpret_cast<uint8_t*>(data) == storage;
        EXPECT_EQ(inStorage, c.inStorage) << c.type;
        EXPECT_EQ(data->m_TypeNumber, c.type);
        EXPECT_EQ(data->m_Index, 4);
        UserData::Destroy(data, inStorage);
    }
    EXPECT_EQ(UserData::Create(UserData::TYPE_NONE, Record(-999, 96).data(), 96, storage, sizeof(storage)), nullptr);
    // A gate whose ends are not numbers is refused.
    std::vector<uint8_t> bad = Record(110, 140);
    const uint32_t nan = 0x7FC00000u;
    memcpy(&bad[96], &nan, 4);
    EXPECT_EQ(UserData::Create(110, bad.data(), 140, storage, sizeof(storage)), nullptr);
}

TEST(UserDataFactory, APathOverrideKeepsObjectsOfOtherKindsDisabled) {
    std::vector<uint8_t> r = Record(7, 96);
    const int16_t kind = 3;
    memcpy(&r[86], &kind, 2);
    UserData* data = UserData::Create(7, r.data(), 96);
    g_PathOverride = 2;
    EXPECT_FALSE(data->Enable());
    EXPECT_FALSE(data->IsEnabled());
    g_PathOverride = 3;
    EXPECT_TRUE(data->Enable());
    g_PathOverride = -1;
    data->SetLocked(true);
    data->Disable();
    EXPECT_FALSE(data->Enable());
    UserData::Destroy(data, false);
}

struct GateFixture : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        Events::EndFrame(0.02f); // posting is open from the first step's end
    }
    // The events of the step as {side, trigger} for the mover.
    std::vector<int32_t> Sides(Mover* m) {
        std::vector<int32_t> sides;
        Events::ResetSearch();
        const TriggerEvent filter = TriggerEvent::InitFilter(m, -1, -1, 0);
        while (const TriggerEvent* e = Events::FindNextTrigger(filter)) sides.push_back(e->m_Side);
        Events::EndFrame(0.02f);
        return sides;
    }
    // Moves the mover from `from` to `to` as one step does.
    static void Step(Mover* m, const Vec3& from, const Vec3& to) {
        m->SetPosition(from);
        m->m_PreviousPosition = from;
        m->SetPosition(to);
    }
};

TEST_F(GateFixture, TheGateGeometryTestsAndMoves) {
    const std::vector<uint8_t> r = Record(150, 140, 0, 0, 10, 0);
    UserData* data = UserData::Create(150, r.data(), 140);
    TriggerUserData* gate = ObjectCast<TriggerUserData>(data);
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->IsEnabled()) << "its constructor enables it";
    EXPECT_TRUE(gate->IsOnNegativeSide(Vec3{5, 0, -1}));
    EXPECT_FALSE(gate->IsOnNegativeSide(Vec3{5, 0, 1}));
    float d = 0.0f;
    EXPECT_FALSE(gate->DistanceTo(Vec3{13, 0, 4}, &d));
    EXPECT_FLOAT_EQ(d, 5.0f) << "beyond the second end: the distance to that end";
    EXPECT_FALSE(gate->DistanceTo(Vec3{-3, 4, 0}, &d));
    EXPECT_FLOAT_EQ(d, 5.0f);
    EXPECT_TRUE(gate->DistanceTo(Vec3{5, 0, 2}, &d));
    EXPECT_NEAR(d, 2.0f, 1e-5f);
    gate->Translate(Vec3{100, 0, -70});
    EXPECT_FLOAT_EQ(gate->GetFirstEnd().x, 100.0f);
    EXPECT_FLOAT_EQ(gate->m_SecondEnd.z, -70.0f);
    EXPECT_EQ(gate->m_Cells[0], 1);
    EXPECT_EQ(gate->m_Cells[2], 2);
    EXPECT_EQ(gate->m_Cells[1], -1);
    EXPECT_EQ(gate->m_Cells[3], -1);
    UserData::Destroy(data, false);
}

TEST_F(GateFixture, AFocusGatePostsOneEventPerCrossingWithTheSideTheMoverCameFrom) {
    const std::vector<uint8_t> r = Record(150, 140, 0, 0, 10, 0);
    UserData* gate = UserData::Create(150, r.data(), 140);
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->m_TrackPreviousPosition = 1;
    Land::SetFocusMover(m, 0);
    struct Case {
        Vec3 from, to;
        std::vector<int32_t> sides;
    };
    const Case cases[] = {
        {{5, 0, 1}, {5, 0, -1}, {1}},    // ends where (p - P1) . N is negative
        {{5, 0, -1}, {5, 0, 1}, {-1}},   // and back
        {{12, 0, 1}, {12, 0, -1}, {}},   // across the line beyond the second end
        {{5, 0, 1}, {5, 0, 0}, {}},      // ends exactly on the line
        {{5, 0, 2}, {5, 0, 1}, {}},      // does not cross
    };
    for (const Case& c : cases) {
        Step(m, c.from, c.to);
        gate->Update();
        EXPECT_EQ(Sides(m), c.sides) << c.from.z << " to " << c.to.z << " at x " << c.to.x;
    }
    // Without the previous-position tracking nothing is tested.
    m->m_TrackPreviousPosition = 0;
    Step(m, Vec3{5, 0, 1}, Vec3{5, 0, -1});
    gate->Update();
    EXPECT_TRUE(Sides(m).empty());
    UserData::Destroy(gate, false);
}

// A mover that holds one stop line as a vehicle does.
struct StopLineMover : Mover {
    bool HoldsStopLine(const Object* gate) const override { return gate == held; }
    const Object* held = nullptr;
};

TEST_F(GateFixture, AStopLineTestsOnlyTheVehiclesThatHoldItInItsCells) {
    const std::vector<uint8_t> r = Record(110, 140, 0, 0, 10, 0);
    UserData* line = UserData::Create(110, r.data(), 140);
    StopLineMover* holder = new StopLineMover;
    ASSERT_TRUE(world.AddMover(holder));
    holder->m_TrackPreviousPosition = 1;
    holder->held = line;
    Land::SetFocusMover(holder, 0);
    Step(holder, Vec3{5, 0, 1}, Vec3{5, 0, -1});
    // No loaded block has the gate's cells: nobody is found.
    line->Update();
    EXPECT_TRUE(Sides(holder).empty());
    // The crossing test itself gives the side; a mover without the relation is passed
    // over by the search (HoldsStopLine answers false for a plain mover).
    EXPECT_EQ(static_cast<TriggerUserData*>(line)->TestCrossing(holder), 1);
    EXPECT_EQ(Sides(holder), (std::vector<int32_t>{1}));
    Mover plain;
    EXPECT_FALSE(plain.HoldsStopLine(line));
    UserData::Destroy(line, false);
}

// A level with a signal junction: the region 21 around (0, 0), stop lines whose first ends
// lie in it (or on its edge) from the north, south, east and west, a fifth inside and
// one outside.
levelwriter::Level SignalLevel(int approaches) {
    levelwriter::Level level;
    level.regions.push_back(LandFixture::Square(21, 0, -20, -20, 20, 20));
    auto gate = [&](float x1, float z1, float x2, float z2) {
        levelwriter::Point p;
        p.gate = true;
        p.type = 110;
        p.position[0] = x1;
        p.position[2] = z1;
        p.end[0] = x2;
        p.end[2] = z2;
        level.points.push_back(p);
    };
    gate(100, 100, 110, 100); // outside the region
    const float lines[5][4] = {{0, 20, 8, 20}, {10, 0, 10, -8}, {0, -10, -8, -10}, {-10, 0, -10, 8}, {1, 1, 2, 2}};
    for (int i = 0; i < approaches; ++i) gate(lines[i][0], lines[i][1], lines[i][2], lines[i][3]);
    return level;
}

TEST_F(LandFixture, FourApproachesOpenInOppositePairsAndAFifthIsIgnored) {
    world.userDataFactory = &UserData::Create;
    world.userDataRelease = &UserData::Destroy;
    ASSERT_TRUE(LoadGlobal(WriteLevel("signals", SignalLevel(5))));
    ASSERT_EQ(Land::GetSignalRegionCount(), 1);
    JunctionSignals* signals = Land::GetJunctionSignals(0);
    ASSERT_NE(signals, nullptr);
    EXPECT_EQ(Land::FindJunctionSignalsAt(5, 0, 5), signals);
    EXPECT_EQ(Land::FindJunctionSignalsAt(50, 0, 5), nullptr);
    ASSERT_EQ(signals->GetApproachCount(), 4) << "the fifth inside the region is not taken";
    // Approaches in table order: north (on the edge), east, south, west.
    TriggerUserData* north = signals->GetApproach(0);
    TriggerUserData* east = signals->GetApproach(1);
    TriggerUserData* south = signals->GetApproach(2);
    TriggerUserData* west = signals->GetApproach(3);
    EXPECT_EQ(signals->FindNearestApproach(Vec3{9, 0, 21}), north);
    EXPECT_EQ(signals->FindNearestApproach(Vec3{-9, 0, 9}), west);
    EXPECT_FALSE(signals->IsStopped(ObjectCast<TriggerUserData>(Land::GetActionPoint(0))));

    // One-second steps: 3 of all-stop, then a pair green for 15, and so on.
    GameClock::SetStepTime(1.0f);
    std::vector<int32_t> positions;
    std::vector<std::vector<bool>> stops;
    for (int step = 0; step < 3 + 15 + 3 + 15 + 1; ++step) {
        Land::Update();
        positions.push_back(signals->GetPosition());
        stops.push_back({signals->IsStopped(north), signals->IsStopped(east), signals->IsStopped(south),
                         signals->IsStopped(west)});
    }
    ASSERT_EQ(signals->GetPhaseCount(), 2);
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[2], 1);
    EXPECT_EQ(positions[3], 2);
    EXPECT_EQ(positions[17], 2);
    EXPECT_EQ(positions[18], 3);
    EXPECT_EQ(positions[21], 0);
    EXPECT_EQ(positions[36], 1) << "the positions wrap: 1, 2, 3, 0, 1";
    EXPECT_EQ(stops[0], (std::vector<bool>{true, true, true, true}));
    // The first green phase is the one at position 2 (phase 1); one of the two pairs is
    // north with south, the other east with west.
    EXPECT_EQ(stops[3][0], stops[3][2]);
    EXPECT_EQ(stops[3][1], stops[3][3]);
    EXPECT_NE(stops[3][0], stops[3][1]);
    EXPECT_EQ(stops[18], (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(stops[21][0], !stops[3][0]) << "then the other pair";
    EXPECT_EQ(stops[21][1], !stops[3][1]);
}

TEST_F(LandFixture, ThreeApproachesOpenOneAtATimeAndNoneGivesOneEmptyPhase) {
    world.userDataFactory = &UserData::Create;
    world.userDataRelease = &UserData::Destroy;
    ASSERT_TRUE(LoadGlobal(WriteLevel("three", SignalLevel(3))));
    JunctionSignals* signals = Land::GetJunctionSignals(0);
    ASSERT_NE(signals, nullptr);
    ASSERT_EQ(signals->GetApproachCount(), 3);
    GameClock::SetStepTime(1.0f);
    std::vector<int32_t> greenAt;
    for (int step = 0; step < 3 * (3 + 9); ++step) {
        Land::Update();
        int green = -1;
        for (int i = 0; i < 3; ++i) {
            if (!signals->IsStopped(signals->GetApproach(i))) {
                EXPECT_EQ(green, -1) << "one at a time";
                green = i;
            }
        }
        greenAt.push_back(green);
    }
    ASSERT_EQ(signals->GetPhaseCount(), 3);
    EXPECT_EQ(signals->GetPhase(0).durationMs, 9000);
    // Steps 0..2 all stop, 3..11 phase 1 (position 2), 12..14 all stop, 15..23 phase 2,
    // 24..26 all stop, 27..35 phase 0.
    EXPECT_EQ(greenAt[2], -1);
    EXPECT_EQ(greenAt[3], 1);
    EXPECT_EQ(greenAt[11], 1);
    EXPECT_EQ(greenAt[12], -1);
    EXPECT_EQ(greenAt[15], 2);
    EXPECT_EQ(greenAt[26], -1);
    EXPECT_EQ(greenAt[27], 0);

    // A junction with no stop line: nothing opens and nothing is stopped.
    ASSERT_TRUE(LoadGlobal(WriteLevel("none", SignalLevel(0))));
    JunctionSignals* empty = Land::GetJunctionSignals(0);
    ASSERT_NE(empty, nullptr);
    Land::Update();
    EXPECT_EQ(empty->GetPhaseCount(), 1);
    EXPECT_EQ(empty->GetApproachCount(), 0);
    EXPECT_FALSE(empty->IsStopped(ObjectCast<TriggerUserData>(Land::GetActionPoint(0))));
}

} // namespace

} // namespace trigger_test
