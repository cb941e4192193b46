// The collection and checkpoint missions in the running game, headless on the demo tree
// with the fake clock, each chosen from the mission menu as the school run is:
// - the beer kegs: the beer truck set down on each of the three kegs of group 702 picks
//   it up (5 seconds each), the collected kegs are shown on the truck's "barrel" nodes,
//   and the third wins; the game returns to the mission menu with the block counts at
//   rest and no land block forced;
// - the publicity tour: the limousine rolling east below 20 mph through the gates of
//   group 162 in order passes each (10 seconds each), after its speed trigger has shown
//   the limit; the last gate stops the clock and wins, and the mission leaves the block
//   counts at rest and no land block forced.

#include "GameLoop.h"
#include "MissionSteps.h"

#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/missions/CollectionMissions.h"
#include "gameplay/missions/GSPublicityTourMission.h"
#include "scene/T_INSTANCE.h"

#include <gtest/gtest.h>

#include <string>

namespace mission_kinds_loop_test {

namespace {

constexpr int32_t kBeerAt = 4; // the carousel's fifth: records 0 to 11
constexpr int32_t kTourAt = 2; // the third
const float kKegsX[] = {60.0f, 100.0f, 130.0f};
const float kGatesX[] = {95.0f, 125.0f, 155.0f};
constexpr float kRollSpeed = 6.0f; // metres a second: about 13 mph

GSColdBeerMission* Beer() { return Find<GSColdBeerMission>(); }
GSPublicityTourMission* Tour() { return Find<GSPublicityTourMission>(); }

int32_t BlockCounts() { return g_BlockPause + g_BlockForceFeedback + g_BlockCameraChange; }

// The kegs on the truck's nodes "barrel00" to "barrel02".
int32_t KegsShown(GSColdBeerMission* mission) {
    VehicleMover* truck = mission != nullptr ? mission->PlayerTruck() : nullptr;
    T_INSTANCE* model = truck != nullptr ? truck->m_Instance : nullptr;
    int32_t shown = 0;
    for (const char* node : {"barrel00", "barrel01", "barrel02"}) {
        T_INSTANCE* n = model != nullptr ? model->FindChild(node) : nullptr;
        shown += n != nullptr ? n->GetChildCount() : 0;
    }
    return shown;
}

struct MissionKindsLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 5000;
    }
    void Play() {
        OnFramesAfterBoot([this](uint32_t at) { run.Frame(at); });
        EXPECT_EQ(RunApp(), 0);
        EXPECT_TRUE(run.Done()) << run.Failure();
    }
    ScriptedRun run;
};

} // namespace

TEST_F(MissionKindsLoop, TheBeerTruckCollectsItsKegsAndWins) {
    int32_t placed = -1, collected = -1, kegsOnTruck = -1, blocksAfter = -1, forcedAfter = -1;
    float timeBefore = 0.0f, timeAfterFirst = 0.0f;
    bool won = false, backInMenu = false;
    OpenMainMenuSteps(run);
    OpenMissionMenuSteps(run, "mission menu");
    StartMissionSteps<GSColdBeerMission>(run, kBeerAt, "to the beer kegs");
    run.Do("placed", [&] {
        placed = Beer()->GetPickupCount();
        timeBefore = Beer()->TimerPanel().GetTime();
    });
    for (int keg = 0; keg < 3; ++keg) {
        const float x = kKegsX[keg];
        run.Do("to the keg", [x] { PutOnEastboundLane(Beer()->PlayerTruck(), x, 0.0f); })
            .Wait([keg] { return Beer() == nullptr || Beer()->GetCollected() > keg; }, "keg collected", 120);
        if (keg == 0) run.Do("first keg's seconds", [&] { timeAfterFirst = Beer()->TimerPanel().GetTime(); });
    }
    run.Do("all collected", [&] {
           collected = Beer()->GetCollected();
           kegsOnTruck = KegsShown(Beer());
       })
        .Wait([] { return Beer() == nullptr || Beer()->GetStage() >= GSStagedState::WON; }, "won", 300)
        .Do("won seen", [&] { won = Beer() != nullptr && Beer()->HasWon(); })
        .Wait([] { return Running(MissionMenu()) && MissionMenuCarousel() != nullptr; }, "back in the mission menu",
              2400)
        .Do("at rest", [&] {
            backInMenu = MissionMenuCarousel()->IsCompleted(kBeerAt);
            blocksAfter = BlockCounts();
            forcedAfter = ForcedLandBlocks();
        });
    Play();
    EXPECT_EQ(placed, 3) << "group 702's three places";
    EXPECT_GT(timeAfterFirst, timeBefore + 4.0f) << "a keg adds its 5 seconds";
    EXPECT_EQ(collected, 3);
    EXPECT_EQ(kegsOnTruck, 3) << "each collected keg on its node";
    EXPECT_TRUE(won);
    EXPECT_TRUE(backInMenu) << "the beer kegs marked complete";
    EXPECT_EQ(blocksAfter, 0) << "the block counts are at rest after the mission";
    EXPECT_EQ(forcedAfter, 0) << "no land block stays forced";
}

TEST_F(MissionKindsLoop, ThePublicityTourPassesItsGatesInOrder) {
    int32_t count = -1, passedFirst = -1, blocksAfter = -1, forcedAfter = -1;
    bool limitShown = false, clockStopped = false, won = false;
    float limit = 0.0f;
    OpenMainMenuSteps(run);
    OpenMissionMenuSteps(run, "mission menu");
    StartMissionSteps<GSPublicityTourMission>(run, kTourAt, "to the publicity tour");
    run.Do("gates", [&] { count = Tour()->GetCount(); });
    // The second gate first: out of order, it does not count.
    run.Do("to the second gate", [] { PutOnEastboundLane(Tour()->PlayerTruck(), kGatesX[1] - 3.0f, kRollSpeed); })
        .Frames(10)
        .Do("out of order", [&] { passedFirst = Tour()->GetCurrent(); });
    for (int gate = 0; gate < 3; ++gate) {
        const float x = kGatesX[gate];
        // Rolling in from before the gate's speed trigger.
        run.Do("before the gate", [x] { PutOnEastboundLane(Tour()->PlayerTruck(), x - 12.0f, kRollSpeed); });
        if (gate == 0) {
            run.Wait([] { return Tour()->IsSpeedTextShown(); }, "the limit shown", 60).Do("limit", [&] {
                limitShown = Tour()->MessagePanel().IsVisible();
                limit = Tour()->GetSpeedLimit();
            });
        }
        run.Wait([gate] { return Tour() == nullptr || Tour()->GetCurrent() > gate; }, "gate passed", 120);
    }
    run.Do("clock", [&] { clockStopped = Tour() != nullptr && !Tour()->TimerPanel().IsRunning(); })
        .Wait([] { return Tour() == nullptr || Tour()->GetStage() >= GSStagedState::WON; }, "won", 300)
        .Do("won seen", [&] { won = Tour() != nullptr && Tour()->HasWon(); })
        .Wait([] { return Running(MissionMenu()) && MissionMenuCarousel() != nullptr; }, "back in the mission menu",
              2400)
        .Do("at rest", [&] {
            blocksAfter = BlockCounts();
            forcedAfter = ForcedLandBlocks();
        });
    Play();
    EXPECT_EQ(count, 3) << "group 162's three gates";
    EXPECT_EQ(passedFirst, 0) << "a gate out of order does not count";
    EXPECT_TRUE(limitShown);
    EXPECT_FLOAT_EQ(limit, 20.0f) << "the speed trigger's value";
    EXPECT_TRUE(clockStopped);
    EXPECT_TRUE(won);
    EXPECT_EQ(blocksAfter, 0) << "the block counts are at rest after the mission";
    EXPECT_EQ(forcedAfter, 0) << "no land block stays forced";
}

} // namespace mission_kinds_loop_test
