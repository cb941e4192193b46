// The opening mission in the running game, headless on the demo tree with the fake clock:
// a new career of driver 32, whose starting town (TOWND) is the first town east of the
// story's start. "Play" starts the demo world's opening mission: the story's land blocks
// are forced while "t_zq.cut" plays, select skips it, and the truck, held at full throttle
// under the scripted police chase, reaches its starting town and wins (tip 481) with the
// win movie and the reward. The career then goes on at the starting town's trading post
// with the story's blocks given back and the block counts at rest, and the next "Play"
// goes on with the career. Leaving the post for the first journey, the next scene starts
// the drive.

#include "GameLoop.h"
#include "ArrivalSteps.h"
#include "IntroSteps.h"
#include "MainMenuSteps.h"

#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

namespace intro_mission_loop_test {

namespace {

struct IntroMissionLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 9000;
    }
    ScriptedRun run;
};

TEST_F(IntroMissionLoop, ANewCareerRunsTheStoryReachesItsStartingTownAndGoesOnFromThere) {
    intro::Seen seen;
    // Driver 32's career (starting status 803: TOWND, action point 4), not yet begun.
    OpenMainMenuSteps(run);
    run.Do("a new career", [] { g_PlayerProfile->m_CareerBegun = 0; })
        // "Play" has the first focus.
        .Tap(SDL_SCANCODE_RETURN, "play");
    intro::PlayStory(run, seen);
    // Then the career's first journey: the post left through its question and the planner,
    // the next scene drives from the road rather than opening the post again.
    arrival::Leaving leaving;
    bool postAgain = false;
    struct {
        bool heldBeforeGo = false;
        int32_t controlAfterGo = -1;
        Vec3 from{0, 0, 0};
        float driven = 0.0f;
        Location* destination = nullptr;
        Location* town = nullptr;
    } drive;
    int32_t townStart = -1;
    run.Wait(arrival::PostMenuSettled, "the post's menu", 1800);
    arrival::LeavePost(run, leaving, 2);
    run.Wait(
           [&postAgain] {
               GSGameState* game = GSGameState::GetInstance();
               if (game == nullptr) return false;
               postAgain = postAgain || game->GetLocalStates().IsRunning(17);
               return game->GetLocalStates().IsRunning(2);
           },
           "the first journey's drive", 600)
        .Do("the journey", [&townStart] { townStart = g_PlayerProfile->m_StatusBytes[0]; })
        // The first drive of the career as every later one: the count-down holds the truck
        // until its "go" and then hands it to the player, whose throttle takes it on.
        .Wait(
            [&drive] {
                GSDrivingState* d = levelrun::Driving();
                VehicleMover* truck = GSGameState::GetPlayerTruck();
                if (d != nullptr && truck != nullptr && !d->IsGoSeen()) {
                    drive.heldBeforeGo = truck->m_ControlMode == VehicleMover::CONTROL_PARKED;
                }
                return d != nullptr && d->GetLoadStep() > 6 && GSGameState::GetInstance()->GetChild() == nullptr;
            },
            "the count-down", 600)
        .Do("throttle",
            [&drive] {
                VehicleMover* truck = GSGameState::GetPlayerTruck();
                drive.controlAfterGo = truck->m_ControlMode;
                drive.from = truck->GetPosition();
                drive.destination = g_PlayerProfile->m_JourneyDestination;
                drive.town = g_PlayerProfile->GetCareer().m_CurrentLocation;
                PushKey(SDL_SCANCODE_UP, true);
            })
        .Frames(20) // two seconds
        .Do("driven", [&drive] {
            PushKey(SDL_SCANCODE_UP, false);
            drive.driven = (GSGameState::GetPlayerTruck()->GetPosition() - drive.from).Length();
        });
    OnFramesAfterBoot([this](uint32_t at) { run.Frame(at); });
    EXPECT_EQ(RunApp(), 0);
    EXPECT_TRUE(run.Done()) << run.Failure();
    EXPECT_TRUE(seen.storyBlocks) << "the story's land blocks are forced while it plays";
    EXPECT_EQ(seen.storyBlocksIn, 2) << "blocks 54 and 31 come in while the story plays";
    EXPECT_EQ(seen.blocksInDrive, 0) << "the story gave back its pause and camera blocks";
    EXPECT_TRUE(seen.chase) << "the scripted police chase is on";
    EXPECT_TRUE(seen.won);
    EXPECT_EQ(seen.endTip, 481);
    EXPECT_EQ(seen.movie, "introwinanim_ENG");
    EXPECT_TRUE(seen.rewardShown) << "the opening mission's reward shows";
    EXPECT_EQ(seen.reward, 500) << "the record's reward";
    EXPECT_EQ(seen.town, 4) << "the career goes on at the starting town";
    EXPECT_EQ(seen.introFlag, 1);
    EXPECT_EQ(seen.careerBegun, 1) << "the next \"Play\" goes on with the career";
    EXPECT_EQ(seen.forcedAfter, 0) << "no land block of the story stays forced";
    EXPECT_EQ(seen.townBlock, 1) << "the demo's last town lies in block 1";
    EXPECT_EQ(seen.keptBlock, seen.townBlock) << "in the town the land keeps its block";
    EXPECT_TRUE(leaving.askedToLeave);
    EXPECT_TRUE(leaving.plannerShown);
    EXPECT_FALSE(postAgain) << "the journey does not open the starting town's post again";
    EXPECT_EQ(townStart, 0) << "the town start was served by the post";
    EXPECT_TRUE(drive.heldBeforeGo) << "the count-down holds the truck";
    EXPECT_EQ(drive.controlAfterGo, VehicleMover::CONTROL_PLAYER) << "the \"go\" hands the truck to the player";
    EXPECT_NE(drive.destination, nullptr) << "the drive is the journey planned at the post";
    EXPECT_NE(drive.destination, drive.town) << "to another town than the starting one";
    EXPECT_GT(drive.driven, 5.0f) << "two seconds of throttle take the truck on";
}

} // namespace

} // namespace intro_mission_loop_test
