// The opening mission in the running game, headless on the demo tree with the fake clock.
// The demo world leaves its entry 0 empty (the milestone run starts a career with a plain
// drive), so the run puts the opening mission there at the main menu, for a career of
// driver 29, whose starting town is the first town east of the start. "Play" starts it:
// the story's land blocks are forced while "t_zq.cut" plays, select skips it, and the
// truck, held at full throttle under the scripted police chase, reaches its starting town
// and wins (tip 481). The career then goes on at the starting town's trading post with
// the story's blocks given back and the block counts at rest.

#include "GameLoop.h"
#include "MainMenuSteps.h"
#include "StateFind.h"

#include "gameplay/encounters/GSCopState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/missions/GSIntroMission.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kStartingStatus = 800; // driver 29, starting in TOWNA (action point 1)

GSIntroMission* Intro() { return Find<GSIntroMission>(); }

int32_t ForcedCount() {
    int32_t forced = 0;
    for (int32_t entry = 0; entry < GSIntroMission::kForcedEntries; ++entry) {
        forced += Land::GetForcedBlock(entry) != Land::FORCED_NONE ? 1 : 0;
    }
    return forced;
}

struct IntroMissionLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 5000;
    }
    ScriptedRun run;
};

TEST_F(IntroMissionLoop, ANewCareerRunsTheStoryReachesItsStartingTownAndGoesOnFromThere) {
    bool storyBlocks = false, chase = false, won = false, tradingPost = false;
    int32_t endTip = -1, forcedAfter = -1, blocksInDrive = -1, town = -1, introFlag = -1;
    OpenMainMenuSteps(run);
    run.Do("the opening mission and driver 29", [] {
           MissionDef& intro = g_GameWorld->m_Missions[0];
           intro.m_NameId = 330;
           intro.m_DescId = 1330;
           intro.m_MissionNumber = 0;
           intro.m_Enabled = 1;
           g_PlayerProfile->StartCareer(kStartingStatus);
           g_PlayerProfile->GetCareer().m_Character = 29;
           g_PlayerProfile->m_CareerBegun = 0;
       })
        // "Play" has the first focus.
        .Tap(SDL_SCANCODE_RETURN, "play")
        .Wait([] { return Intro() != nullptr && Intro()->GetIntroStep() == GSIntroMission::STEP_WAIT; },
              "the story plays", 2400)
        .Do("story blocks", [&] {
            storyBlocks = Land::GetForcedBlock(0) == 54 && Land::GetForcedBlock(2) == 0 && Land::GetForcedBlock(3) == 31;
        })
        .TapUntil(SDL_SCANCODE_RETURN,
                  [] { return Intro() == nullptr || Intro()->GetIntroStep() > GSIntroMission::STEP_WAIT; },
                  "skip the story")
        .Wait([] { return Intro() == nullptr || Intro()->GetStage() == GSStagedState::PLAY; }, "the drive", 600)
        .Do("full throttle", [&] {
            blocksInDrive = g_BlockPause + g_BlockCameraChange;
            PushKey(SDL_SCANCODE_UP, true);
        })
        .Wait([&] {
                  if (g_CurrentCopState != nullptr) chase = true;
                  return Intro() == nullptr || Intro()->GetStage() != GSStagedState::PLAY;
              },
              "to the starting town", 900)
        .Do("reached", [&] {
            PushKey(SDL_SCANCODE_UP, false);
            won = Intro() != nullptr && Intro()->HasWon();
            endTip = Intro() != nullptr ? Intro()->GetEndTip() : -1;
        })
        .Wait([] { return Intro() == nullptr; }, "the mission over", 1200)
        .Wait([] { return Running(Find<GSTradingPost>()); }, "the starting town's trading post", 1800)
        .Do("the career at the starting town", [&] {
            tradingPost = true;
            const Location* at = g_PlayerProfile->GetCareer().m_CurrentLocation;
            town = at != nullptr ? at->m_APointNumber : -1;
            introFlag = g_PlayerProfile->m_IntroFlag;
            forcedAfter = ForcedCount();
        });
    OnFramesAfterBoot([this](uint32_t at) { run.Frame(at); });
    EXPECT_EQ(RunApp(), 0);
    EXPECT_TRUE(run.Done()) << run.Failure();
    EXPECT_TRUE(storyBlocks) << "the story's land blocks are forced while it plays";
    EXPECT_EQ(blocksInDrive, 0) << "the story gave back its pause and camera blocks";
    EXPECT_TRUE(chase) << "the scripted police chase is on";
    EXPECT_TRUE(won);
    EXPECT_EQ(endTip, 481);
    EXPECT_TRUE(tradingPost);
    EXPECT_EQ(town, 1) << "the career goes on at the starting town";
    EXPECT_EQ(introFlag, 1);
    EXPECT_EQ(forcedAfter, 0) << "no land block stays forced";
}

} // namespace
