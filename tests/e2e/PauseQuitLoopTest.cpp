// Quitting a career from the in-game pause menu while a biker chase runs: the game winds
// its local states down (the chase, and the riders' loading state whose managers the
// chase's riders come from) and the front end's main menu comes back, with the block,
// fade and load-screen counts at rest. Headless on the demo tree with the fake clock (one
// step a frame).

#include "GameLoop.h"
#include "MainMenuSteps.h"
#include "QuestionKeys.h"

#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSBikerState.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSPauseMenuState.h"
#include "gameplay/ingame/GSPauseState.h"
#include "trading/world/PlayerProfile.h"

namespace pause_quit_loop_test {

namespace {

struct PauseQuitLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(16'666'667ull);
        lastFrame = 3000;
    }
    void Play() {
        OnFramesAfterBoot([this](uint32_t at) { run.Frame(at); });
        EXPECT_EQ(RunApp(), 0);
        EXPECT_TRUE(run.Done()) << run.Failure();
    }
    ScriptedRun run;
};

GSPauseMenuState* PauseMenu() {
    GSGameState* game = GSGameState::GetInstance();
    return ChildAs<GSPauseMenuState>(game != nullptr ? ChildAs<GSPauseState>(game) : nullptr);
}

// The biker chase (local type 6) and its riders' loading state (type 9) both running.
bool ChaseAndRidersRunning() {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr || g_CurrentBikerState == nullptr) return false;
    const GSLocalStateManager& locals = game->GetLocalStates();
    return locals.GetRunning(6) == g_CurrentBikerState &&
           dynamic_cast<GSCharacterLoadingState*>(locals.GetRunning(9)) != nullptr;
}

} // namespace

TEST_F(PauseQuitLoop, AQuitDuringABikerChaseComesBackToTheFrontEndWithTheCountsAtRest) {
    uint32_t questionAt = 0;
    bool answered = false, chaseRan = false;
    int32_t cameraBlock = -1, pauseBlock = -1, fades = -1, loadScreens = -1;
    OpenMainMenuSteps(run);
    // The journey's own chase is held back; the biker chase is started here, at once.
    run.Do("career begun", [] {
           g_PlayerProfile->m_CareerBegun = 1;
           g_PlayerProfile->m_ChaseSuppressed = 1;
       })
        .Tap(SDL_SCANCODE_RETURN, "play")
        .Wait(
            [] {
                GSGameState* game = GSGameState::GetInstance();
                if (!Running(game) || game->GetChild() != nullptr) return false;
                auto* driving = dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2));
                return driving != nullptr && driving->GetLoadStep() > 6;
            },
            "driving", 1800)
        .Do("bikers", [] { GSGameState::GetInstance()->StartBikerChase(); })
        .Wait(ChaseAndRidersRunning, "the chase and its riders", 600)
        .Frames(60)
        .Do("chase running", [&] { chaseRan = ChaseAndRidersRunning(); })
        .Tap(SDL_SCANCODE_ESCAPE, "pause")
        .Wait([] { return Running(PauseMenu()) && PauseMenu()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
              "pause menu", 300)
        .TapUntil(SDL_SCANCODE_DOWN, [] { return Focused(PauseMenu()->GetButton(GSPauseMenuState::QUIT)); },
                  "quit focused")
        .Tap(SDL_SCANCODE_RETURN, "quit")
        .Wait(
            [&] {
                auto* box = PauseMenu() != nullptr ? ChildAs<GSConfirmDialogState>(PauseMenu()) : nullptr;
                if (box == nullptr) return answered;
                if (box->GetChoiceButton(0) == nullptr) return false;
                if (questionAt++ > 30 && StepTowardsYes(box, questionAt) == YesStep::Selected) answered = true;
                return false;
            },
            "quit answered", 300)
        .Wait([] { return GSGameState::GetInstance() == nullptr && Running(FrontEndMenu()) &&
                          FrontEndMenu()->GetStrip().GetStep() == MenuStrip::STEP_OPEN; },
              "the front end's main menu", 1200)
        .Do("rest", [&] {
            cameraBlock = g_BlockCameraChange;
            pauseBlock = g_BlockPause;
            fades = GSTopState::Instance()->GetFadeRequests();
            loadScreens = GSTopState::Instance()->GetLoadScreenRequests();
        });
    Play();
    EXPECT_TRUE(chaseRan);
    EXPECT_EQ(g_CurrentBikerState, nullptr) << "the chase has ended";
    EXPECT_EQ(cameraBlock, 0);
    EXPECT_EQ(pauseBlock, 0);
    EXPECT_EQ(fades, 0);
    EXPECT_EQ(loadScreens, 0);
}

} // namespace pause_quit_loop_test
