// The UFO encounter in the played game, during the banana-men mission: the whole game
// headless on the demo tree. Once the title is up the banana-men mission (number 10)
// starts as a game of its own with five units of the trailer's dearest cargo in the
// career's hold. Once the mission plays, the truck is set down in the demo's UFO region
// (kind 3) on the loop road's western leg and held there: the region scan asks for the
// UFO (local 7, mode 13) and the queue keeps it under the mission. The UFO of
// "ufo_night.mov" (mover 701) comes down 16 above the region's point 701 after its
// warning, its attack starts, its beam locks on (the mission is told "LOCK"), and it
// hovers over the truck: "TAKESTOCK" takes two units, the encounter is lost, the UFO
// flies off and the encounter ends, while the mission goes on. The region asks for the
// UFO on every step the truck is inside it, so a new encounter would follow at once: the
// truck leaves the region as soon as the UFO flies off. The block, fade and
// load-screen counts are where they were before the UFO came.

#include "EncounterRun.h"
#include "GameLoop.h"
#include "StateFind.h"

#include "actors/characters/GSUFO.h"
#include "core/RandNum.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSUFOState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/missions/DestructionMissions.h"
#include "shell/InGame.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ufo_loop_test {

namespace {

constexpr int32_t kDriver = 32;
constexpr int32_t kBananaMen = 10;
const Vec3 kUfoPoint{304.0f, 0.5f, 208.0f}; // the demo level's point 701 of region 3:0
constexpr int32_t kAboard = 5;

bool PressStartUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::string(title->GetName()) == "GSPressStartState" && g_GameWorld != nullptr &&
           g_PlayerProfile != nullptr;
}

// A career begun with cargo in the trailer's hold, and the banana-men mission started on
// it in mission mode.
ResourceDef* StartBananaMen() {
    PlayerProfile& profile = *g_PlayerProfile;
    const StartingStatus* status = g_GameWorld->FindStartingStatus(kDriver);
    profile.StartCareer(status != nullptr ? status->m_NameId : kDriver);
    profile.GetCareer().m_Character = kDriver;
    profile.m_ChaseSuppressed = 1;
    profile.m_GameMode = 2;
    CargoHold& hold = profile.GetCareer().m_TrailerHold;
    hold.Clear();
    ResourceDef* cargo = TrailerCargo(hold);
    if (cargo != nullptr) hold.AddCargo(cargo, kAboard, 10);
    // Fixed draws from here on: the attack's 4-in-100 roll comes at the same step each run.
    RandNum::SetSeeds(3u, 9u);
    GameLaunchInfo::SetupMission(nullptr, true, kBananaMen, -1, false, -1, -1);
    GameLaunchInfo launch;
    launch.CopyFrom(profile.m_LaunchInfo);
    GSTopState::Instance()->SpawnSubState(0, new GSGameState(launch), true, false);
    return cargo;
}

// The truck set down on the road beside the UFO's point facing south along the leg, held
// still.
void HoldTruckAtTheUfo(bool place) {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    if (truck == nullptr) return;
    if (place) {
        Matrix4 rows = Matrix4::Identity();
        rows.m[0] = -1.0f;
        rows.m[10] = -1.0f;
        truck->PlaceOnLand(Vec3{kUfoPoint.x - 2.0f, kUfoPoint.y, kUfoPoint.z + 4.0f}, rows, true, 0.2f, false);
    }
    truck->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    truck->SetAngularVelocity(Vec3{0.0f, 0.0f, 0.0f});
}

// The truck put on the leg's road north of the UFO's region, so that no further UFO is
// asked for.
void LeaveTheRegion() {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    if (truck == nullptr) return;
    Matrix4 rows = truck->GetMatrix();
    rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
    truck->PlaceOnLand(Vec3{300.0f, 0.5f, 124.0f}, rows, true, 0.2f, false);
}

int32_t Counts() {
    GSTopState* top = GSTopState::Instance();
    return g_BlockPause * 1000 + g_BlockCameraChange * 100 + top->GetFadeRequests() * 10 +
           top->GetLoadScreenRequests();
}

enum Phase { BOOT, MISSION, COMING, PLAYING, TAKEN, GONE, DONE };

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    ResourceDef* cargo = nullptr;
    int32_t countsBefore = -1, countsAfter = -2;
    bool missionMode = false, noShow = true;
    int32_t kind = -1;
    float height = 0.0f, reach = 1e9f;
    bool attacked = false, locked = false;
    int32_t aboardAfter = -1;
    bool lost = false, wonSeen = false, flewOff = false, missionRunning = false;
    int32_t ufoRunning = -1;
    // The encounter's stage and load step when last seen, and its UFO's mode.
    int32_t ufoStage = -1, ufoLoadStep = -1, ufoMode = -1;
};

struct UfoLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 1500;
    }
};

} // namespace

TEST_F(UfoLoop, DuringTheBananaMenMissionTheUfoComesTakesTwoUnitsAndFliesOff) {
    Seen seen;
    LogCapture log;
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSGameState* game = GSGameState::GetInstance();
        auto* mission = Find<GSBananaMenMission>();
        auto* ufo = Find<GSUFOState>();
        if (seen.phase >= COMING && seen.phase <= TAKEN) HoldTruckAtTheUfo(false);
        if (ufo != nullptr) {
            seen.ufoStage = ufo->GetStage();
            seen.ufoLoadStep = ufo->GetUfoLoadStep();
            seen.ufoMode = ufo->GetUfo() != nullptr ? ufo->GetUfo()->GetMode() : -1;
        }
        switch (seen.phase) {
        case BOOT:
            if (PressStartUp()) {
                seen.cargo = StartBananaMen();
                next(MISSION, "mission");
            }
            break;
        case MISSION:
            if (mission != nullptr && mission->GetStage() == GSStagedState::PLAY && game != nullptr &&
                game->GetChild() == nullptr && GSGameState::GetPlayerTruck() != nullptr) {
                seen.countsBefore = Counts();
                HoldTruckAtTheUfo(true);
                next(COMING, "coming");
            } else if (seen.since > 600) {
                next(DONE, "no mission");
            }
            break;
        case COMING:
            if (ufo != nullptr && ufo->GetStage() == GSStagedState::PLAY && ufo->GetUfo() != nullptr) {
                seen.missionMode = ufo->IsMissionMode();
                seen.noShow = ufo->IsNoShow();
                seen.kind = ufo->GetKind();
                const Vec3 at = ufo->GetUfo()->GetPosition();
                seen.height = at.y - kUfoPoint.y;
                seen.reach = std::hypot(at.x - kUfoPoint.x, at.z - kUfoPoint.z);
                next(PLAYING, "playing");
            } else if (seen.since > 300) {
                next(DONE, "no UFO");
            }
            break;
        case PLAYING:
            if (ufo == nullptr) {
                next(DONE, "UFO gone before it took anything");
                break;
            }
            seen.attacked = seen.attacked || ufo->IsAttacking();
            seen.locked = seen.locked || ufo->HasLocked();
            if (ufo->GetStage() == GSStagedState::LOST) {
                seen.lost = true;
                seen.aboardAfter = g_PlayerProfile->GetCareer().m_TrailerHold.GetUnits(seen.cargo);
                next(TAKEN, "taken");
            } else if (ufo->GetStage() == GSStagedState::WON) {
                seen.wonSeen = true;
            } else if (seen.since > 450) {
                next(DONE, "no attack");
            }
            break;
        case TAKEN:
            if (ufo != nullptr && ufo->GetUfo() != nullptr && !seen.flewOff) {
                const int32_t mode = ufo->GetUfo()->GetMode();
                seen.flewOff = mode == GSUFO::RUNNING_AWAY || mode == GSUFO::GONE;
                // While the truck stays in the region, the region scan asks for the UFO
                // again on the step this encounter ends: out of it, so that it is the last.
                if (seen.flewOff) LeaveTheRegion();
            }
            if (ufo == nullptr) {
                seen.missionRunning = Find<GSBananaMenMission>() != nullptr;
                next(GONE, "gone");
            } else if (seen.since > 300) {
                next(DONE, "UFO stayed");
            }
            break;
        case GONE:
            if (seen.since == 10) {
                seen.countsAfter = Counts();
                seen.ufoRunning = game != nullptr && game->GetLocalStates().IsRunning(7) ? 1 : 0;
                next(DONE, "done");
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.reached, "done") << "the encounter's stage " << seen.ufoStage << ", load step "
                                    << seen.ufoLoadStep << ", UFO mode " << seen.ufoMode << "\n"
                                    << log.text();
    ASSERT_NE(seen.cargo, nullptr);
    EXPECT_TRUE(log.contains("Started UFO for banana men mission"));
    EXPECT_EQ(seen.kind, 13);
    EXPECT_TRUE(seen.missionMode) << "in mission mode the UFO always shows";
    EXPECT_FALSE(seen.noShow);
    EXPECT_NEAR(seen.height, 16.0f, 1.0f) << "placed 16 above the region's point";
    EXPECT_LT(seen.reach, 1.0f);
    EXPECT_TRUE(seen.attacked);
    EXPECT_TRUE(seen.locked) << "the beam locked on and the mission was told";
    EXPECT_TRUE(seen.lost);
    EXPECT_FALSE(seen.wonSeen);
    EXPECT_EQ(seen.aboardAfter, kAboard - 2) << "TAKESTOCK took two units of the dearest cargo";
    EXPECT_TRUE(seen.flewOff);
    EXPECT_TRUE(seen.missionRunning) << "the mission goes on after the UFO";
    EXPECT_EQ(seen.ufoRunning, 0);
    EXPECT_EQ(seen.countsAfter, seen.countsBefore) << "the counts are back where they were";
}

} // namespace ufo_loop_test
