// The scene set-up's variants in the played game: the whole game headless on the demo
// tree; once the title is up a drive starts without a trailer and without traffic. The
// scene makes no trailer manager, joins nothing and makes no traffic manager. Then the
// truck is driven off and "RESTARTMISSION" builds the scene again with the same
// vehicles: the truck is the same mover (only placement runs) and stands at the start
// again.

#include "GameLoop.h"
#include "LevelRun.h"
#include "PlainOpeningGame.h"

#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32_t kDriver = 32; // the first driver's name id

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
