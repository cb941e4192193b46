// A vehicle's path cursors over levels written by the level writer and loaded through
// the land: the path-type filter, the six nearest of seven paths, a closed path kept
// for the player only, cursors that forget a path when the level's paths go, the stop
// line's limits, the choice of a usable path and a parked vehicle's wake-up.

#include "BlockFixture.h"
#include "core/ScriptReader.h"
#include "vehicle/VehicleMover.h"
#include "world/env/Sky.h"
#include "world/land/JunctionSignals.h"
#include "world/paths/ActionPoint.h"
#include "world/movers/UserData.h"
#include "world/paths/LandPath.h"

#include <set>
#include <string>

namespace vehicle_paths_test {

namespace {

struct VehiclePaths : BlockFixture {
    void Load(const std::string& source) {
        // Gates become stop lines as in the game.
        world.userDataFactory = &UserData::Create;
        LoadRoadBlock(&level, source);
    }
    VehicleMover* Vehicle(const Vec3& at) {
        VehicleMover* v = new VehicleMover(0);
        EXPECT_TRUE(world.AddMover(v));
        v->SetPosition(at);
        return v;
    }
    std::set<int> HeldPaths(const VehicleMover* v) {
        std::set<int> held;
        for (const PathCursor& c : v->m_PathCursors) {
            if (c.m_Path) held.insert(c.m_Path->m_Index);
        }
        return held;
    }
    levelwriter::Level level;
};

// Parallel roads along x at the given z values, each between junctions of its own.
std::string Roads(std::initializer_list<std::pair<int, const char*>> roads) {
    std::string s;
    int i = 0;
    for (const auto& r : roads) {
        const std::string z = std::to_string(r.first), n = std::to_string(i++);
        s += "junction a" + n + " 8 0 " + z + "\njunction b" + n + " 248 0 " + z + "\n";
        s += "path p" + n + " a" + n + " b" + n + " " + r.second + "\n";
    }
    return s;
}

TEST_F(VehiclePaths, ATruckTakesItsOwnTypeAndAnyTypeButNotAnother) {
    Load(Roads({{100, ""}, {104, "type 300"}, {108, "type -1"}}));
    VehicleMover* v = Vehicle(Vec3{100, 0, 104});
    v->GatherPaths();
    EXPECT_EQ(HeldPaths(v), (std::set<int>{0, 2})) << "type 200 and -1; the nearer type 300 is passed over";
    EXPECT_EQ(v->m_PathCursorCount, 2);
    // Each cursor is linked into its path's list with the vehicle as its owner.
    for (const PathCursor& c : v->m_PathCursors) {
        if (c.m_Path == nullptr) continue;
        EXPECT_TRUE(c.IsLinked());
        EXPECT_EQ(c.GetOwner(), v);
    }
    // A POSS-PATH-TYPE entry lets the third in.
    v->AddPossiblePathType(300);
    v->GatherPaths();
    EXPECT_EQ(HeldPaths(v).size(), 3u);
}

TEST_F(VehiclePaths, OfSevenPathsInReachTheSixNearestAreKept) {
    Load(Roads({{106, ""}, {100, ""}, {101, ""}, {102, ""}, {103, ""}, {104, ""}, {105, ""}}));
    VehicleMover* v = Vehicle(Vec3{100, 0, 100});
    for (int i = 0; i < 2; ++i) {
        v->GatherPaths();
        EXPECT_EQ(HeldPaths(v), (std::set<int>{1, 2, 3, 4, 5, 6})) << "the road at 106 is never taken";
    }
    // The player's truck without a brain takes the nearest as its current path.
    ASSERT_NE(v->m_CurrentPathCursor, nullptr);
    EXPECT_EQ(v->m_CurrentPathCursor->m_Path->m_Index, 1);
    EXPECT_NEAR(v->m_CurrentPathCursor->m_Position.distance, 92.0f, 1e-3f);
}

TEST_F(VehiclePaths, APlayerKeepsAClosedPathAndAComputerDriverOnlyItsNearest) {
    Load(Roads({{100, ""}, {104, ""}}));
    Land::GetJunction(3)->Disable(); // the far end of the road at 104
    ASSERT_FALSE(Land::GetPath(1)->IsOpen());
    VehicleMover* v = Vehicle(Vec3{100, 0, 100.5f});
    v->GatherPaths();
    EXPECT_EQ(HeldPaths(v), (std::set<int>{0})) << "a computer driver drops the closed road";
    v->m_ControlMode = VehicleMover::CONTROL_PLAYER;
    v->GatherPaths();
    EXPECT_EQ(HeldPaths(v), (std::set<int>{0, 1}));
    // Closed but nearest: kept by anyone (the open road 4 away is on its band).
    v->m_ControlMode = VehicleMover::CONTROL_PARKED;
    v->SetPosition(Vec3{100, 0, 104});
    v->GatherPaths();
    EXPECT_EQ(HeldPaths(v), (std::set<int>{0, 1}));
}

TEST_F(VehiclePaths, CursorsForgetTheirPathsWhenTheLevelsPathsGo) {
    Load(Roads({{100, ""}}));
    VehicleMover* v = Vehicle(Vec3{100, 0, 101});
    v->GatherPaths();
    ASSERT_NE(v->m_PathCursors[0].m_Path, nullptr);
    Land::ReleaseGlobalPhyData();
    EXPECT_EQ(v->m_PathCursors[0].m_Path, nullptr);
    EXPECT_FALSE(v->m_PathCursors[0].IsLinked());
    v->GatherPaths();
    EXPECT_EQ(v->m_PathCursorCount, 0);
}

TEST_F(VehiclePaths, TheStopLineLimitFallsAsTheVehicleNearsTheLine) {
    Load("junction w 16 0 128\njunction m 256 0 128\npath main w m\n"
         "gate stop 110 244 128 244 120\n"
         "region 21:0 vertices 200,112 272,112 272,144 200,144\n");
    JunctionSignals* signals = Land::FindJunctionSignalsAt(250, 0, 128);
    ASSERT_NE(signals, nullptr);
    signals->Update(); // the cycle starts with every approach stopped
    VehicleMover* v = Vehicle(Vec3{150, 0, 124});
    v->m_StopLineArmed = 1;
    v->CheckStopLine();
    EXPECT_FALSE(v->m_StopLineSet) << "outside the junction's region";
    struct Case {
        float x, limit;
    } cases[] = {{234.0f, 3.0f}, {239.0f, 1.0f}, {239.9f, 0.0f}, {241.0f, 0.0f}};
    for (const Case& c : cases) {
        v->SetPosition(Vec3{c.x, 0, 124});
        v->CheckStopLine();
        EXPECT_TRUE(v->m_HeldAtStopLine) << c.x;
        EXPECT_NEAR(v->m_CurrentSpeedLimit, c.limit, 1e-5f) << 244.0f - c.x << " from the line";
    }
    // Out of the region again: released, the vehicle's own limit (none) back.
    v->SetPosition(Vec3{150, 0, 124});
    v->CheckStopLine();
    EXPECT_FALSE(v->m_HeldAtStopLine);
    EXPECT_FLOAT_EQ(v->m_CurrentSpeedLimit, -1.0f);
    // Entering past the line: reached at once, no limit.
    v->SetPosition(Vec3{250, 0, 124});
    v->CheckStopLine();
    EXPECT_TRUE(v->m_StopLineReached);
    EXPECT_FLOAT_EQ(v->m_CurrentSpeedLimit, -1.0f);
    v->Stop();
    EXPECT_FLOAT_EQ(v->m_CurrentSpeedLimit, 0.0f);
}

TEST_F(VehiclePaths, ChoosePathKeepsAUsableOneOrTurnsRound) {
    // A link from a square of roads (s, t, u, w) to a triangle (a, b, c): towards the
    // triangle three junctions on lead back where they started (not usable), towards the
    // square they do not.
    Load("junction a 100 0 60\njunction b 20 0 20\njunction c 20 0 100\n"
         "junction s 180 0 60\njunction t 240 0 20\njunction u 300 0 60\njunction w 240 0 100\n"
         "path ab a b\npath bc b c\npath ca c a\npath st s t\npath tu t u\npath uw u w\npath ws w s\n"
         "path link s a\n");
    VehicleMover* v = Vehicle(Vec3{140, 0, 61});
    LandPath* link = Land::GetPath(7);
    EXPECT_FALSE(v->IsPathUsable(link, 1));
    EXPECT_TRUE(v->IsPathUsable(link, -1));
    LandPath* path = link;
    int16_t direction = 1;
    EXPECT_TRUE(v->ChoosePath(&path, &direction));
    EXPECT_EQ(path, link) << "a path outside a junction is kept without looking at the cursors";
    EXPECT_EQ(direction, 1);
    // Only the link under the vehicle, heading for the triangle: taken the other way.
    v->GatherPaths();
    ASSERT_EQ(HeldPaths(v), (std::set<int>{7}));
    for (PathCursor& c : v->m_PathCursors) c.m_Direction = 1;
    path = nullptr;
    direction = 0;
    EXPECT_TRUE(v->ChoosePath(&path, &direction));
    EXPECT_EQ(path, link);
    EXPECT_EQ(direction, -1);
}

TEST_F(VehiclePaths, AParkedVehicleWakingUpIsOnlyGivenItsLevel) {
    Load(Roads({{100, ""}}));
    VehicleMover* v = Vehicle(Vec3{100, 0, 102});
    v->GatherPaths();
    ASSERT_NE(v->m_CurrentPathCursor, nullptr);
    EXPECT_EQ(v->GetWantedPhysicsLevel(), 3);
    v->SetPhysicsLevel(0);
    ASSERT_EQ(v->m_PhysicsLevel, 0);
    ASSERT_EQ(v->m_ControlMode, VehicleMover::CONTROL_PARKED);
    EXPECT_FALSE(v->WakeOnPath(2));
    EXPECT_EQ(v->m_PhysicsLevel, 2);
    EXPECT_FLOAT_EQ(v->GetPosition().z, 102.0f) << "not moved onto its path";
    // A path whose block went: nothing to wake on.
    v->SetPhysicsLevel(0);
    v->m_ControlMode = VehicleMover::CONTROL_TRAFFIC;
    Land::GetPath(0)->Disable();
    EXPECT_EQ(v->GetWantedPhysicsLevel(), 0);
    EXPECT_FALSE(v->WakeOnPath(2));
    EXPECT_EQ(v->m_PhysicsLevel, 0);
}

// A vehicle without physics is not simulated: unfreezing it leaves its body out of the
// kit (it has no model in the space and would fall through the world); at level 3 the
// body takes part again.
TEST_F(VehiclePaths, AVehicleBelowLevelTwoKeepsItsBodyOutOfTheSimulationWhenUnfrozen) {
    Load(Roads({{100, ""}}));
    VehicleMover* v = Vehicle(Vec3{100, 0, 102});
    v->CreateBody();
    ASSERT_NE(v->m_Body, nullptr);
    v->m_MaxPhysicsLevel = v->m_MaxAiPhysicsLevel = 3;
    v->SetPhysicsLevel(0);
    v->Freeze();
    v->Unfreeze();
    EXPECT_FALSE(MdtBodyIsEnabled(v->m_Body));
    EXPECT_FALSE(v->m_AtRest);
    v->SetPhysicsLevel(3);
    v->Freeze();
    v->Unfreeze();
    EXPECT_TRUE(MdtBodyIsEnabled(v->m_Body));
}

// Think's physics level by need: a computer-driven vehicle whose path goes loses its
// physics, and its body stays out of the simulation even when it is unfrozen; with its
// path back it wakes on it at level 3, moving off at traffic's 10 m/s. A player-driven
// one keeps its level.
TEST_F(VehiclePaths, ThinkTakesAComputerDriverOutOfPhysicsWithItsPathAndWakesItOnIt) {
    Load(Roads({{100, ""}}));
    VehicleMover* v = Vehicle(Vec3{100, 0, 102});
    v->CreateBody();
    ASSERT_NE(v->m_Body, nullptr);
    v->m_MaxPhysicsLevel = v->m_MaxAiPhysicsLevel = 3;
    v->SetPhysicsLevel(3);
    v->m_ControlMode = VehicleMover::CONTROL_TRAFFIC;
    v->Think();
    ASSERT_NE(v->m_CurrentPathCursor, nullptr);
    EXPECT_EQ(v->m_PhysicsLevel, 3);
    Land::GetPath(0)->Disable();
    v->Think();
    EXPECT_EQ(v->m_PhysicsLevel, 0);
    EXPECT_FALSE(MdtBodyIsEnabled(v->m_Body));
    v->Unfreeze();
    EXPECT_FALSE(MdtBodyIsEnabled(v->m_Body)) << "a vehicle without physics is not simulated";
    Land::GetPath(0)->Enable();
    v->Think();
    EXPECT_EQ(v->m_PhysicsLevel, 3);
    EXPECT_TRUE(MdtBodyIsEnabled(v->m_Body));
    EXPECT_NEAR(v->m_LinearVelocity.Length(), 10.0f, 1e-3f) << "traffic wakes at 10 m/s along its heading";
    EXPECT_FALSE(v->m_AtRest);

    VehicleMover* player = Vehicle(Vec3{100, 0, 98});
    player->CreateBody();
    player->m_MaxPhysicsLevel = 3;
    player->m_ControlMode = VehicleMover::CONTROL_PLAYER;
    player->SetPhysicsLevel(3);
    Land::GetPath(0)->Disable();
    player->Think();
    EXPECT_EQ(player->m_PhysicsLevel, 3);
    Land::GetPath(0)->Enable();
}

// A vehicle's lights follow the sky's time of day unless they are forced.
TEST_F(VehiclePaths, ThinkTurnsTheLightsOnByTheSkysTimeOfDayUnlessForced) {
    Load(Roads({{100, ""}}));
    VehicleMover* v = Vehicle(Vec3{100, 0, 98});
    v->Think();
    EXPECT_EQ(v->m_LightsOn, 0) << "no TIME line: daytime";
    ScriptReader reader;
    const std::string sky = "dusk { TIME 2 }";
    ASSERT_TRUE(reader.OpenBuffer(sky.data(), static_cast<int>(sky.size()), "sky.txt"));
    Sky::ReadScript(reader, 0);
    v->Think();
    EXPECT_EQ(v->m_LightsOn, 1);
    v->m_ForcedLights = 0;
    v->Think();
    EXPECT_EQ(v->m_LightsOn, 0);
    Sky::Reset();
}

} // namespace

} // namespace vehicle_paths_test
