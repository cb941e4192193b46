// One step of the in-game state's update (GSGameState::Update) on the demo scene (the
// player's truck and trailer on the road, the traffic manager, the sky banks), against
// the world's own passes called directly in the same order (the level runs' step: land,
// time, physics, think, movers, camera, listener, skids, events), in turns in the same
// run. The whole game runs headless in this process on a copy of the game tree: once
// the title screen is up, a career starts and the in-game state builds its scene; each
// frame hook then times one call of each. Goal: at most 1.15 times the world's passes.

#include "GameTree.h"
#include "WholeGameRun.h"
#include "Headless.h"
#include "LevelRun.h"
#include "PlainOpeningGame.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "platform/win32/Time.h"
#include "shell/CGVX.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWarmFrames = 60;
constexpr int kTimedFrames = 2000; // half of each
constexpr uint64_t kFrameNs = 16'666'667ull;
constexpr int32_t kDriver = 32; // the first driver's name id

using Clock = std::chrono::steady_clock;

using wholegame::g_FakeNs;

struct Run {
    bool started = false;
    int readyFrames = 0;
    std::vector<double> game, passes;
    bool failed = false;
};

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    g_FakeNs += kFrameNs;
    if (!run.started && TitleUp() && g_PlayerProfile != nullptr) {
        // As the character selection does: the profile starts its career from the
        // starting-status record of the driver's name id, named by the record's own id.
        const StartingStatus* status = g_GameWorld->FindStartingStatus(kDriver);
        g_PlayerProfile->StartCareer(status != nullptr ? status->m_NameId : kDriver);
        g_PlayerProfile->GetCareer().m_Character = kDriver;
        // The main menu's "Play" of a new career: the opening game, as a plain drive without
        // its story, with the career's truck and trailer.
        GameLaunchInfo launch;
        LeaveOutOpeningStory();
        GameLaunchInfo::SetupMission(&launch, true, 0, -1, false, -1, -1);
        GameLaunchInfo::SetCharacterAndTrailer(&launch, GameLaunchInfo::CHARACTER_CAREER,
                                               GameLaunchInfo::TRAILER_CAREER, -1);
        GSTopState::Instance()->SpawnSubState(0, new GSGameState(launch), true, false);
        run.started = true;
    }
    GSGameState* game = GSGameState::GetInstance();
    const bool ready = game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning &&
                       game->GetChild() == nullptr && GSGameState::GetPlayerTruck() != nullptr &&
                       GSGameState::GetPlayerTrailer() != nullptr;
    if (ready) {
        ++run.readyFrames;
        if (run.readyFrames > kWarmFrames) {
            // In turns, so that neither always runs on a warmer cache.
            for (int pass = 0; pass < 2; ++pass) {
                const bool gameFirst = (run.readyFrames % 2 == 0) == (pass == 0);
                const Clock::time_point t0 = Clock::now();
                if (gameFirst) {
                    game->Update();
                } else {
                    levelrun::InGameStep();
                }
                const Clock::time_point t1 = Clock::now();
                (gameFirst ? run.game : run.passes).push_back(Seconds(t0, t1));
            }
        }
    }
    if (run.readyFrames > kWarmFrames + kTimedFrames / 2 || g_FrameCounter > 20000) g_QuitFlag = 1;
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    wholegame::CopyGameTree(tree);
    Run run;
    wholegame::Run(Hook, &run);
    if (run.game.empty() || run.passes.empty()) {
        std::printf("the demo scene did not come up\n");
    std::fflush(stdout);
        return 1;
    }
    const double game = wholegame::Median(run.game), passes = wholegame::Median(run.passes);
    std::printf("In-game update on the demo scene: GSGameState::Update %.3f ms, the world's passes %.3f ms "
                "(medians of %zu and %zu steps): %.2f times (goal at most 1.15)\n",
                game * 1e3, passes * 1e3, run.game.size(), run.passes.size(), game / passes);
    return 0;
}
