// A career played as a person plays it, headless on the demo tree with the fake clock and
// keys alone: the window's close button pressed on each screen of a career, which asks,
// and on "yes" ends the program cleanly.

#include "GameLoop.h"
#include "ArrivalSteps.h"
#include "LevelRun.h"
#include "MainMenuSteps.h"
#include "QuestionKeys.h"
#include "StateFind.h"

#include "frontend/GSPCQuitConfirm.h"
#include "frontend/GSSummaryMenuState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSPauseMenuState.h"
#include "gameplay/ingame/GSPauseState.h"
#include "gameplay/map/GSSatNav.h"
#include "trading/world/PlayerProfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace play_through_loop_test {
namespace {

struct PlayThroughLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
    }
    // Runs the game through `run`'s steps from the frame the title has gone.
    void Play(ScriptedRun& run) {
        OnFramesAfterBoot([&run](uint32_t at) { run.Frame(at); });
        EXPECT_EQ(RunApp(), 0);
        onFrame = nullptr;
    }
};

// --- The close request on each screen of a career. ---

GSGameState* Game() { return GSGameState::GetInstance(); }

bool OnTheRoad() {
    return levelrun::Driving() != nullptr && levelrun::Driving()->GetLoadStep() > 6 && Game()->GetChild() == nullptr;
}

bool PostSettled() {
    auto* menu = Find<GSTradingPostMenuState>();
    return Running(menu) && menu->GetSlider() != nullptr && menu->GetSlider()->IsSettled();
}

void ToTheRoad(ScriptedRun& run) {
    // (The boot's title has gone when the run's frames start: see OnFramesAfterBoot.)
    run.Wait([] { return g_GameWorld != nullptr && g_PlayerProfile != nullptr; }, "the world", 900)
        .Do("career", [] { ASSERT_TRUE(levelrun::StartCareerGame(32, "TRUCKER1")); })
        .Wait(OnTheRoad, "on the road", 1500);
}

// Driver 32's home town's post, opened as a visit.
void ToThePost(ScriptedRun& run) {
    ToTheRoad(run);
    run.Do("the post",
           [] {
               GSLocalMessage m;
               m.type = GSTradingPost::kLocalType;
               m.mode = 1;
               m.extra = 4;
               m.value = 0;
               Game()->PostLocalMessage(m);
           })
        .Wait(PostSettled, "post menu", 1500);
}

struct Screen {
    const char* name;
    std::function<void(ScriptedRun&)> reach;
    std::function<bool()> up;
};

TEST_F(PlayThroughLoop, TheWindowsCloseButtonEndsTheGameCleanlyFromEveryScreenOfACareer) {
    UseFakeClock(50'000'000ull); // three fixed steps a frame
    const Screen kScreens[] = {
        {"front end", [](ScriptedRun& run) { OpenMainMenuSteps(run); }, [] { return Running(FrontEndMenu()); }},
        {"drive", ToTheRoad, OnTheRoad},
        {"planner",
         [](ScriptedRun& run) {
             ToThePost(run);
             static arrival::Leaving leaving;
             arrival::OpenPlanner(run, leaving);
         },
         [] { return Find<GSSatNav>() != nullptr && Find<GSSatNav>()->GetStage() == GSSatNav::SHOW; }},
        {"pause",
         [](ScriptedRun& run) {
             ToTheRoad(run);
             run.Tap(SDL_SCANCODE_ESCAPE, "pause");
         },
         [] { return Running(Find<GSPauseMenuState>()); }},
        {"summary",
         [](ScriptedRun& run) {
             ToTheRoad(run);
             run.Do("arrived elsewhere", [] {
                 GSLocalMessage m;
                 m.type = 15;
                 m.mode = 3;
                 m.extra = 1;
                 Game()->PostLocalMessage(m);
             });
         },
         [] { return Running(Find<GSSummaryMenuState>()); }},
    };
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        lastFrame = 3000;
        ScriptedRun run;
        bool asked = false, answered = false;
        uint32_t askFrame = 0;
        screen.reach(run);
        run.Wait(screen.up, screen.name, 1500)
            .Frames(20)
            .Do("close the window", [] { CloseWindow(); })
            .Wait(
                [&] {
                    auto* confirm = Find<GSPCQuitConfirm>();
                    GSConfirmDialogState* box = confirm != nullptr ? confirm->GetDialog() : nullptr;
                    if (box == nullptr || box->GetChoiceButton(0) == nullptr || !Running(box)) return false;
                    asked = true;
                    // The program may end before the next step's frame.
                    answered = askFrame++ > 20 && StepTowardsYes(box, askFrame) == YesStep::Selected;
                    return answered;
                },
                "the quit question", 300)
            .Wait([] { return false; }, "the program ends", 300);
        Play(run);
        EXPECT_TRUE(asked) << run.Failure();
        EXPECT_TRUE(answered) << run.Failure();
        EXPECT_LT(frames, lastFrame) << "the program ended on the answer, not by the run's limit";
        EXPECT_TRUE(run.Failure().empty()) << run.Failure();
    }
}

} // namespace
} // namespace play_through_loop_test
