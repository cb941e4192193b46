// A mission's start counted in frames (one fixed step a frame): from accepting the
// school run's intro page (the launch block it builds and the game state it starts) until
// the mission has loaded and its count-down begins (the first step of its intro), against
// the archive streaming worker loading the archives that the start listed, all at once,
// alone, later in the same run. The count-down movie that follows, up to the mission's
// first Play step, is a fixed four seconds of play and is reported beside the measure,
// not in it. The whole game runs headless in this process on a copy of the game tree.
// Goal: at most 1.5 times the worker alone.

#include "GameTree.h"
#include "Headless.h"
#include "StateFind.h"
#include "WholeGameRun.h"

#include "frontend/GSMissionIntroState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/missions/DropOffMissions.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kFrameNs = 16'666'667ull;
constexpr int32_t kSchoolRun = 8;
constexpr int32_t kOwnId = 9996;

using wholegame::g_FakeNs;

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

struct Run {
    enum Phase { TITLE, STARTING, STREAM, DONE } phase = TITLE;
    uint32_t frames = 0, since = 0;
    std::set<std::string> before, started;
    uint32_t aloneFrames = 0;
    // Where the start's frames went: until the game state runs, until the mission state
    // exists, until it runs (its own load done), until its intro begins (the measure),
    // until its first Play step.
    uint32_t gameAt = 0, spawnedAt = 0, runningAt = 0, introAt = 0, playAt = 0;
    wholegame::ArchivesAlone alone;
    bool failed = false;
};

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    g_FakeNs += kFrameNs;
    ++run.frames;
    switch (run.phase) {
    case Run::TITLE:
        if (TitleUp() && g_PlayerProfile != nullptr) {
            // What accepting the intro page does.
            g_PlayerProfile->StartCareer(803); // driver 32's starting status
            GameLaunchInfo launch;
            GSMissionIntroState::BuildLaunch(kSchoolRun, &launch);
            run.before = wholegame::ListedArchives();
            GSTopState::Instance()->SpawnSubState(0, new GSGameState(launch), true, false);
            run.since = run.frames;
            run.phase = Run::STARTING;
        }
        break;
    case Run::STARTING: {
        for (const std::string& name : wholegame::ListedArchives()) {
            if (run.before.count(name) == 0) run.started.insert(name);
        }
        SchoolBusMiss* mission = Find<SchoolBusMiss>();
        const uint32_t at = run.frames - run.since;
        GSGameState* game = GSGameState::GetInstance();
        if (game != nullptr && run.gameAt == 0 && game->GetPhase() == States::BaseState::PhaseRunning) run.gameAt = at;
        if (mission != nullptr && run.spawnedAt == 0) run.spawnedAt = at;
        if (mission != nullptr && run.runningAt == 0 && mission->GetPhase() == States::BaseState::PhaseRunning) {
            run.runningAt = at;
        }
        if (mission != nullptr && run.introAt == 0 && mission->GetStage() == GSStagedState::INTRO) run.introAt = at;
        if (mission != nullptr && mission->GetStage() == GSStagedState::PLAY) {
            run.playAt = at;
            run.alone.Start(run.started, kOwnId);
            run.since = run.frames;
            run.phase = Run::STREAM;
        }
        break;
    }
    case Run::STREAM:
        if (run.alone.Settled()) {
            run.aloneFrames = run.frames - run.since;
            run.phase = Run::DONE;
        }
        break;
    case Run::DONE: break;
    }
    if (run.phase == Run::DONE || run.frames > 20000) {
        run.alone.Release();
        run.failed = run.failed || run.phase != Run::DONE;
        g_QuitFlag = 1;
    }
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    wholegame::CopyGameTree(tree);
    Run run;
    wholegame::Run(Hook, &run);
    std::printf("a mission's start (accepted intro page to its loaded count-down): %u frames; the streaming worker "
                "alone with its %zu archives: %u frames; ratio %.2f (goal at most 1.5)\n",
                run.introAt, run.started.size(), run.aloneFrames,
                run.aloneFrames ? double(run.introAt) / double(run.aloneFrames) : 0.0);
    std::printf("  the game state running at frame %u, the mission state made at %u and loaded at %u; the "
                "count-down then plays %u frames, to the first Play step at %u\n",
                run.gameAt, run.spawnedAt, run.runningAt, run.playAt - run.introAt, run.playAt);
    return run.failed ? 1 : 0;
}
