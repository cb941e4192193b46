// Mission mode in the running game, headless on the demo tree with the fake clock: from
// the main menu's second button the mission menu opens with the demo's twelve missions in
// its carousel (the banana men locked: its title is text 530 and select is refused); the
// school run's intro page accepts and a mission-mode game starts on the demo level. The
// countdown releases the bus; brought to each of its three stops and left
// standing, the bus plays the stop sequence; the last stop wins and the game returns to
// the front end, whose mission menu opens on the school run, now marked complete; its win
// movie plays in the outro, with no reward shown (it is paid only in a career). The
// school run played again and left to run out of time is lost and shows its lose movie.

#include "GameLoop.h"
#include "MissionSteps.h"

#include "frontend/GSMissionIntroState.h"
#include "frontend/GSMissionMenuState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/missions/DropOffMissions.h"
#include "states/flash/FlashDialog.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <string>

namespace mission_loop_test {

namespace {

constexpr int32_t kSchoolRunAt = 8; // the carousel's ninth: records 0 to 11
constexpr int32_t kLockedAt = 10;   // the banana men, not yet open in mission mode
const float kStopsX[] = {80.0f, 120.0f, 165.0f};

MissionCarousel* Carousel() { return MissionMenuCarousel(); }
SchoolBusMiss* SchoolRun() { return Find<SchoolBusMiss>(); }

// What the outro showed: the result movie that played (by name) and whether the reward
// text came up.
struct Outro {
    std::string movie;
    int32_t frames = 0;
    bool rewardShown = false;
};

// Watches the school run's outro until it is over, noting the result movie once it plays.
bool WatchOutro(Outro& seen) {
    SchoolBusMiss* mission = SchoolRun();
    if (mission == nullptr) return true;
    if (mission->GetStage() != GSStagedState::OUTRO) return false;
    FlashMovieDialog& movie = mission->MovieDialog();
    if (seen.movie.empty() && movie.GetMode() == FlashDialog::MODE_PLAYING) {
        seen.movie = movie.OwnMovie().GetMovieName();
        seen.frames = movie.OwnMovie().GetNumFrames();
    }
    seen.rewardShown = seen.rewardShown || mission->RewardText().IsShown();
    return mission->IsOutroDone();
}

// The bus put down standing at a stop of the eastbound lane.
void PutBusAt(float x) {
    SchoolBusMiss* mission = SchoolRun();
    PutOnEastboundLane(mission ? mission->PlayerTruck() : nullptr, x, 0.0f);
}

struct MissionLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(100'000'000ull); // six fixed steps a frame
        lastFrame = 5000;
    }
    void OpenMissionMenu(const char* name) { OpenMissionMenuSteps(run, name); }
    // From the main menu to the school run's first Play step, through the carousel and the
    // intro page.
    void StartSchoolRun() { StartMissionSteps<SchoolBusMiss>(run, kSchoolRunAt, "the school run plays"); }
    void Play() {
        OnFramesAfterBoot([this](uint32_t at) { run.Frame(at); });
        EXPECT_EQ(RunApp(), 0);
        EXPECT_TRUE(run.Done()) << run.Failure();
    }
    ScriptedRun run;
};

} // namespace

TEST_F(MissionLoop, TheSchoolRunChosenFromTheMissionMenuIsWonStopByStop) {
    int32_t listed = 0, lockedTitle = 0, refused = 0, openTitle = 0;
    bool lockedShown = false, picture = false, released = false, completedShown = false;
    int32_t stopsSeen = 0, blocksAfter = -1;
    Outro outro;
    OpenMainMenuSteps(run);
    OpenMissionMenu("mission menu");
    run.Do("carousel",
           [&] {
               listed = MissionMenu()->GetListedCount();
               lockedShown = Carousel()->IsLocked(kLockedAt);
           })
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return Carousel()->GetIndex() == kLockedAt; }, "to the locked mission")
        .Frames(2)
        .Do("locked title", [&] { lockedTitle = int32_t(MissionMenu()->GetTitle()->GetTextId()); })
        .Tap(SDL_SCANCODE_RETURN, "select the locked mission")
        .Frames(3)
        .Do("refused", [&] { refused = MissionMenu()->GetChild() == nullptr && !MissionMenu()->IsStartSet(); })
        .TapUntil(SDL_SCANCODE_LEFT, [] { return Carousel()->GetIndex() == kSchoolRunAt; }, "to the school run")
        .Frames(2)
        .Do("open title", [&] { openTitle = int32_t(MissionMenu()->GetTitle()->GetTextId()); })
        .Tap(SDL_SCANCODE_RETURN, "choose the school run")
        .Wait([] { return Running(ChildAs<GSMissionIntroState>(MissionMenu())); }, "intro page", 600)
        .Wait([] { return ChildAs<GSMissionIntroState>(MissionMenu())->IsShown(); }, "intro laid out", 120)
        .Do("intro record", [&] { picture = ChildAs<GSMissionIntroState>(MissionMenu())->GetRecord() != nullptr; })
        .Tap(SDL_SCANCODE_RETURN, "accept")
        .Wait([] { return MissionInPlay(SchoolRun()); }, "the school run plays", 2400)
        .Do("released", [&] { released = SchoolRun()->IsDrivingStarted(); });
    for (int stop = 0; stop < 3; ++stop) {
        const float x = kStopsX[stop];
        run.Do("to the stop", [x] { PutBusAt(x); })
            .Wait([stop] { return SchoolRun() == nullptr || SchoolRun()->GetCurrentIndex() > stop; }, "arrived", 120)
            .Wait([] { return SchoolRun() == nullptr || SchoolRun()->GetStopStep() == SchoolBusMiss::STOP_DONE ||
                              SchoolRun()->GetStage() != GSStagedState::PLAY; },
                  "stop sequence", 900)
            .Do("stop seen", [&] { ++stopsSeen; });
    }
    run.Wait([] { return SchoolRun() == nullptr || SchoolRun()->GetStage() >= GSStagedState::WON; }, "won", 300)
        .Wait([&] { return WatchOutro(outro); }, "the outro", 600)
        .Wait([] { return Running(MissionMenu()) && Carousel() != nullptr; }, "back in the mission menu", 2400)
        .Do("completed", [&] {
            completedShown = Carousel()->GetIndex() == kSchoolRunAt && Carousel()->IsCompleted(kSchoolRunAt);
            blocksAfter = g_BlockPause + g_BlockForceFeedback + g_BlockCameraChange;
        });
    Play();
    EXPECT_EQ(listed, 12);
    EXPECT_TRUE(lockedShown);
    EXPECT_EQ(lockedTitle, 530);
    EXPECT_TRUE(refused);
    EXPECT_EQ(openTitle, 337);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(released) << "the countdown's go releases the bus";
    EXPECT_EQ(stopsSeen, 3);
    // The win movie in the game's language (English), 45 frames long.
    EXPECT_EQ(outro.movie, "schoolwinanim_ENG");
    EXPECT_EQ(outro.frames, 45);
    EXPECT_FALSE(outro.rewardShown) << "the reward is paid only in a career";
    EXPECT_TRUE(completedShown);
    EXPECT_EQ(blocksAfter, 0) << "the block counts are at rest after the mission";
}

TEST_F(MissionLoop, TheSchoolRunLeftToRunOutOfTimeIsLost) {
    bool lost = false, backInMenu = false;
    int32_t blocksAfter = -1;
    Outro outro;
    OpenMainMenuSteps(run);
    OpenMissionMenu("mission menu");
    StartSchoolRun();
    run.Do("little time left", [] { SchoolRun()->TimerPanel().SetTime(1.0f); })
        .Wait([] { return SchoolRun() == nullptr || SchoolRun()->GetStage() == GSStagedState::LOST ||
                          SchoolRun()->GetStage() == GSStagedState::OUTRO; },
              "lost", 300)
        .Do("lost seen", [&] { lost = SchoolRun() != nullptr && !SchoolRun()->HasWon(); })
        .Wait([&] { return WatchOutro(outro); }, "the outro", 600)
        .Wait([] { return Running(MissionMenu()) && Carousel() != nullptr; }, "back in the mission menu", 2400)
        .Do("at rest", [&] {
            backInMenu = !Carousel()->IsCompleted(kSchoolRunAt);
            blocksAfter = g_BlockPause + g_BlockForceFeedback + g_BlockCameraChange;
        });
    Play();
    EXPECT_TRUE(lost);
    EXPECT_EQ(outro.movie, "schoolloseanim_ENG");
    EXPECT_TRUE(backInMenu) << "a lost run is not marked complete";
    EXPECT_EQ(blocksAfter, 0) << "the block counts are at rest after the mission";
}

} // namespace mission_loop_test
