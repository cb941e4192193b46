// The telephone-booth mission in the running game, headless on the demo tree with the
// fake clock: chosen from the mission menu (the carousel's fourth), it starts on the demo
// level with the career's truck and the three booths of its target archive standing on
// the eastbound lane. The truck, driven into each booth in turn, smashes it through its
// bridge box; each smash counts once, and the third wins: the game returns to the mission
// menu with the booths' mission marked complete and the block counts at rest.

#include "GameLoop.h"
#include "MainMenuSteps.h"
#include "StateFind.h"

#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/missions/GSTelephoneBoothMission.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

namespace booth_mission_loop_test {

namespace {

constexpr int32_t kBoothsAt = 7; // the carousel's eighth: records 0 to 11
constexpr int32_t kDriverStatus = 803; // driver 32's starting status: the truck "TRUCK4"
const float kBoothsX[] = {75.0f, 110.0f, 145.0f};

GSTelephoneBoothMission* Booths() { return Find<GSTelephoneBoothMission>(); }

bool InPlay() { return Booths() != nullptr && Booths()->GetStage() == GSStagedState::PLAY; }

bool Hit(int32_t booth) {
    GSTelephoneBoothMission* mission = Booths();
    return mission == nullptr || mission->GetTargetsHit() > booth;
}

// The truck driven east at 10 m/s along the lane, from 8 units before the booth.
void DriveAt(float x, bool place) {
    GSTelephoneBoothMission* mission = Booths();
    VehicleMover* truck = mission ? mission->PlayerTruck() : nullptr;
    if (truck == nullptr) return;
    if (place) {
        Matrix4 rows = Matrix4::Identity();
        truck->PlaceOnLand(Vec3{x - 8.0f, 0.5f, 124.0f}, rows, true, 0.2f, false);
    }
    truck->SetLinearVelocity(Vec3{10.0f, 0.0f, 0.0f});
}

struct BoothMissionLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 5000;
    }
    ScriptedRun run;
};

} // namespace

TEST_F(BoothMissionLoop, TheTruckSmashesTheThreeBoothsAndWins) {
    int32_t targets = -1, hitsAfter = -1, blocksAfter = -1;
    bool completed = false;
    OpenMainMenuSteps(run);
    // The driver's own starting status (as the character select starts it), with its truck.
    run.Do("the driver's truck", [] {
        if (StartingStatus* status = g_GameWorld->FindStartingStatusById(kDriverStatus)) {
            g_PlayerProfile->GetCareer().StartCareer(status, true);
        }
    });
    OpenMissionMenuSteps(run, "mission menu");
    StartMissionSteps(run, kBoothsAt, [] { return InPlay(); }, "the booths' mission plays");
    run.Do("targets", [&] { targets = Booths()->GetTargetCount(); });
    for (int32_t booth = 0; booth < 3; ++booth) {
        const float x = kBoothsX[booth];
        run.Do("to the booth", [x] { DriveAt(x, true); })
            .Wait([booth, x] {
                      DriveAt(x, false);
                      return Hit(booth);
                  },
                  "smashed", 120);
    }
    run.Do("counted once", [&] {
           if (GSTelephoneBoothMission* m = Booths()) hitsAfter = m->GetTargetsHit();
       })
        .Wait([] { return Booths() == nullptr || Booths()->GetStage() >= GSStagedState::WON; }, "won", 300)
        .Wait([] { return Running(MissionMenu()) && MissionMenuCarousel() != nullptr; }, "back in the mission menu",
              2400)
        .Do("completed", [&] {
            completed = MissionMenuCarousel()->GetIndex() == kBoothsAt && MissionMenuCarousel()->IsCompleted(kBoothsAt);
            blocksAfter = g_BlockPause + g_BlockForceFeedback + g_BlockCameraChange;
        });
    OnFramesAfterBoot([this](uint32_t at) { run.Frame(at); });
    EXPECT_EQ(RunApp(), 0);
    EXPECT_TRUE(run.Done()) << run.Failure();
    EXPECT_EQ(targets, 3) << "the three booths of the target archive";
    EXPECT_EQ(hitsAfter, 3) << "each booth counts once";
    EXPECT_TRUE(completed);
    EXPECT_EQ(blocksAfter, 0) << "the block counts are at rest after the mission";
}

} // namespace booth_mission_loop_test
