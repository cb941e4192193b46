// The scene set-up's variants in the played game: the whole game headless on the demo
// tree; once the title is up a drive starts without a trailer and without traffic. The
// scene makes no trailer manager, joins nothing and makes no traffic manager. Then the
// truck is driven off and "RESTARTMISSION" builds the scene again with the same
// vehicles: the truck is the same mover (only placement runs) and stands at the start
// again.
// A second run swaps the vehicles: from the truck's scene a game with a special vehicle
// (the limousine, launch mode 8) lets the truck manager go and loads the limousine
// through OTHER_VEH_MANAGER; then a truck game starting at a sub-trader town's point
// (kind 46) faces along the point, and the same start with the profile's start option
// set faces the other way from the same place.

#include "GameLoop.h"
#include "LevelRun.h"
#include "PlainOpeningGame.h"

#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/managers/MoverMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace scene_restart_loop_test {

namespace {

constexpr int32_t kDriver = 32; // the first driver's name id
constexpr int32_t kLimo = 8;    // the special vehicle of launch mode 8
constexpr int32_t kSubTraderPoint = 9; // the demo level's kind-46 start

struct Seen {
    bool started = false;
    int phase = 0; // 0 first scene, 1 restarting, 2 restarted scene, 3 done
    VehicleMover* truck = nullptr;
    MoverMgr* truckManager = nullptr;
    Vec3 start{0, 0, 0};
    bool noTrailer = false, noTrailerManager = false, noTraffic = false;
    bool restartSeen = false;
    bool sameTruck = false, sameManager = false, backAtStart = false, stillBare = false;
    float movedBy = 0.0f;
};

// The profile's own launch block as a drive of the career's truck with no trailer and no
// traffic (the block "RESTARTMISSION" starts again), and the game on it.
void StartBareDrive() {
    PlayerProfile& profile = *g_PlayerProfile;
    const StartingStatus* status = g_GameWorld->FindStartingStatus(kDriver);
    profile.StartCareer(status != nullptr ? status->m_NameId : kDriver);
    profile.GetCareer().m_Character = kDriver;
    profile.m_ChaseSuppressed = 1;
    LeaveOutOpeningStory();
    GameLaunchInfo::SetupMission(nullptr, true, 0, -1, false, -1, -1);
    GameLaunchInfo::SetCharacterAndTrailer(nullptr, GameLaunchInfo::CHARACTER_CAREER, 0, -1);
    profile.m_LaunchInfo.m_NoTraffic = 1;
    GameLaunchInfo launch;
    launch.CopyFrom(profile.m_LaunchInfo);
    GSTopState::Instance()->SpawnSubState(0, new GSGameState(launch), true, false);
}

bool SceneUp() {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning && game->GetChild() == nullptr &&
           GSGameState::GetPlayerTruck() != nullptr;
}

bool Bare() {
    GSGameState* game = GSGameState::GetInstance();
    return GSGameState::GetPlayerTrailer() == nullptr && game->m_TrailerManager == nullptr &&
           game->m_TrafficManager == nullptr;
}

struct SceneRestartLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1500;
    }
};

} // namespace

TEST_F(SceneRestartLoop, ADriveWithoutTrailerOrTrafficRestartsOnTheSameTruckAtItsStart) {
    Seen seen;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!seen.started && levelrun::TitleUp() && g_PlayerProfile != nullptr) {
            StartBareDrive();
            seen.started = true;
        }
        GSGameState* game = GSGameState::GetInstance();
        switch (seen.phase) {
        case 0:
            if (!SceneUp()) break;
            seen.truck = GSGameState::GetPlayerTruck();
            seen.truckManager = game->m_TruckManager;
            seen.start = seen.truck->GetPosition();
            seen.noTrailer = GSGameState::GetPlayerTrailer() == nullptr;
            seen.truck->ForEachJoined([&](VehicleMover*) { return seen.noTrailer = false; });
            seen.noTrailerManager = game->m_TrailerManager == nullptr;
            seen.noTraffic = game->m_TrafficManager == nullptr;
            // Driven 30 m on along the road, then the restart.
            levelrun::SetRig(seen.start.x + 30.0f, 0.0f);
            seen.movedBy = (seen.truck->GetPosition() - seen.start).Length();
            GSTopState::Instance()->Broadcast(GSGameState::kStateName, "RESTARTMISSION", 0);
            seen.phase = 1;
            break;
        case 1:
            // The scene set-up runs as the game's child again.
            if (game != nullptr && game->GetChild() != nullptr) {
                seen.restartSeen = true;
                seen.phase = 2;
            }
            break;
        case 2:
            if (!SceneUp()) break;
            seen.sameTruck = GSGameState::GetPlayerTruck() == seen.truck;
            seen.sameManager = game->m_TruckManager == seen.truckManager;
            seen.backAtStart = (GSGameState::GetPlayerTruck()->GetPosition() - seen.start).Length() < 1.0f;
            seen.stillBare = Bare();
            seen.phase = 3;
            break;
        default: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.phase, 3) << log.text();
    EXPECT_TRUE(seen.noTrailer) << "no trailer, and the truck joined to nothing";
    EXPECT_TRUE(seen.noTrailerManager);
    EXPECT_TRUE(seen.noTraffic);
    EXPECT_FALSE(log.contains("trafficRegionGroups")) << "no traffic: its groups are not read";
    EXPECT_GT(seen.movedBy, 25.0f);
    EXPECT_TRUE(seen.restartSeen);
    EXPECT_TRUE(seen.sameTruck) << "the loaded truck is kept";
    EXPECT_TRUE(seen.sameManager);
    EXPECT_TRUE(seen.backAtStart) << "placed on the start point again";
    EXPECT_TRUE(seen.stillBare);
}

namespace {

// The truck's forward row (its third matrix row) flattened onto the ground.
Vec3 Heading(const VehicleMover* v) {
    const Matrix4& m = v->GetMatrix();
    Vec3 f{m.m[8], 0.0f, m.m[10]};
    const float length = f.Length();
    return length > 1e-6f ? f * (1.0f / length) : f;
}

// The profile's launch block set for the next "RESTARTMISSION": a plain game with the
// character (a value of 8 or more: the special vehicle of that mode) and no trailer.
void NextLaunch(int32_t character, int32_t startEvent, int32_t startPoint, uint8_t startOption) {
    PlayerProfile& profile = *g_PlayerProfile;
    GameLaunchInfo::SetCharacterAndTrailer(nullptr, character, 0, -1);
    profile.m_LaunchInfo.m_StartEvent = startEvent;
    profile.m_LaunchInfo.m_StartActionPoint = startPoint;
    profile.m_StartOption = startOption;
}

struct Swaps {
    int phase = 0;
    bool started = false;
    MoverMgr* truckManager = nullptr;
    VehicleMover* truck = nullptr;
    bool truckManagerGone = false, otherManager = false, specialIsPlayer = false, specialNotTruck = false;
    std::string specialType;
    Vec3 forwardAt{0, 0, 0}, backwardAt{0, 0, 0};
    Vec3 forward{0, 0, 0}, backward{0, 0, 0};
    bool truckBack = false;
};

} // namespace

TEST_F(SceneRestartLoop, ASpecialVehicleReplacesTheTruckAndASubTraderStartWithItsOptionFacesTheOtherWay) {
    Swaps seen;
    LogCapture log;
    lastFrame = 2400;
    bool restarting = false;
    // Once the scene is up again after a restart, the phase's look, then the next launch.
    auto restart = [&] {
        GSTopState::Instance()->Broadcast(GSGameState::kStateName, "RESTARTMISSION", 0);
        restarting = true;
        ++seen.phase;
    };
    onFrame = [&](uint32_t) {
        if (!seen.started && levelrun::TitleUp() && g_PlayerProfile != nullptr) {
            StartBareDrive();
            seen.started = true;
        }
        GSGameState* game = GSGameState::GetInstance();
        if (restarting) {
            if (game != nullptr && game->GetChild() != nullptr) restarting = false;
            return;
        }
        // The scene is built once the set-up has gone and the player has a vehicle (the
        // special vehicle is not the game's truck).
        if (seen.phase < 4 && (game == nullptr || game->GetPhase() != States::BaseState::PhaseRunning ||
                               game->GetChild() != nullptr || g_PlayerMover == nullptr)) {
            return;
        }
        switch (seen.phase) {
        case 0:
            seen.truck = GSGameState::GetPlayerTruck();
            seen.truckManager = game->m_TruckManager;
            NextLaunch(kLimo, 0, 0, 0);
            restart();
            break;
        case 1: {
            const Mover* player = g_PlayerMover;
            seen.truckManagerGone = game->m_TruckManager == nullptr;
            seen.otherManager = game->m_OtherVehicleManager != nullptr;
            seen.specialIsPlayer = game->m_OtherVehicleType >= 0 &&
                                   g_World.FindMoverByType(game->m_OtherVehicleType) == player;
            seen.specialNotTruck = player != seen.truck;
            if (seen.otherManager) {
                if (MoverTypeSlot* slot = game->m_OtherVehicleManager->GetTypeSlot(0)) seen.specialType = slot->name;
            }
            NextLaunch(GameLaunchInfo::CHARACTER_CAREER, GameLaunchInfo::START_AT_SUB_TRADER, kSubTraderPoint, 0);
            restart();
            break;
        }
        case 2: {
            VehicleMover* truck = GSGameState::GetPlayerTruck();
            seen.truckBack = game->m_TruckManager != nullptr && game->m_OtherVehicleManager == nullptr;
            seen.forwardAt = truck->GetPosition();
            seen.forward = Heading(truck);
            NextLaunch(GameLaunchInfo::CHARACTER_CAREER, GameLaunchInfo::START_AT_SUB_TRADER, kSubTraderPoint, 1);
            restart();
            break;
        }
        case 3: {
            VehicleMover* truck = GSGameState::GetPlayerTruck();
            seen.backwardAt = truck->GetPosition();
            seen.backward = Heading(truck);
            seen.phase = 4;
            break;
        }
        default: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.phase, 4) << log.text();
    EXPECT_TRUE(seen.truckManagerGone) << "the truck's manager is let go for the special vehicle";
    EXPECT_TRUE(seen.otherManager);
    EXPECT_TRUE(seen.specialIsPlayer) << "the player drives OTHER_VEH_MANAGER's vehicle";
    EXPECT_TRUE(seen.specialNotTruck);
    EXPECT_NE(std::string(seen.specialType).find("imo"), std::string::npos) << seen.specialType;
    EXPECT_TRUE(seen.truckBack) << "a truck again: its manager back, the special one gone";
    // The kind-46 point stands at x 300 on the eastbound lane, facing east.
    EXPECT_NEAR(seen.forwardAt.x, 300.0f, 1.0f);
    EXPECT_NEAR(seen.forwardAt.z, 124.0f, 1.0f);
    EXPECT_GT(seen.forward.x, 0.95f) << "without the option the truck faces along the point";
    EXPECT_LT(seen.backward.x, -0.95f) << "with the option it faces the other way";
    EXPECT_LT((seen.backwardAt - seen.forwardAt).Length(), 1.0f) << "from the same place";
}

} // namespace scene_restart_loop_test
