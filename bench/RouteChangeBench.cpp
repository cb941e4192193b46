// A route change in the journey planner counted in frames (one fixed step a frame): a
// new town highlighted, the shown route dropped (Hide), the new "RT_<start>_<town>"
// archive listed (Load) and its picture taken (Show), against the archive streaming
// worker loading that same archive alone, in turns in the same run. The whole game runs
// headless in this process on a copy of the game tree: a career starts on the road, the
// planner is asked for as the trading post asks for it, and once it shows, each route
// change alternates with a plain stream of the next route's archive. Goal: at most 1.5
// times the worker alone.

#include "GameTree.h"
#include "Headless.h"
#include "LevelRun.h"
#include "WholeGameRun.h"

#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/map/GSSatNav.h"
#include "shell/InGame.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kFrameNs = 16'666'667ull;
constexpr int32_t kDriver = 32;
constexpr int kRounds = 9;
constexpr int32_t kOwnId = 9998;

using wholegame::g_FakeNs;

struct Run {
    enum Phase { TITLE, ROAD, PLANNER, CHANGE, STREAM, DONE } phase = TITLE;
    uint32_t frames = 0, since = 0;
    int round = 0;
    int32_t town = -1; // the world index of the town highlighted
    Archive* alone = nullptr;
    std::vector<double> change, stream;
    bool failed = false;
};

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

GSSatNav* Planner() {
    GSGameState* game = GSGameState::GetInstance();
    return game ? dynamic_cast<GSSatNav*>(game->GetLocalStates().GetRunning(5)) : nullptr;
}

// The next of the demo's first four towns that is not the planner's start town nor the
// one shown.
int32_t NextTown(const GSSatNav* nav, int32_t after) {
    for (int32_t step = 1; step <= 4; ++step) {
        const int32_t i = (after + step + 4) % 4;
        Location* town = g_GameWorld->GetLocation(i);
        if (town != nullptr && town != nav->GetStart() && town != nav->GetShownRoute()) return i;
    }
    return -1;
}

bool Showing(GSSatNav* nav, Location* town) {
    return nav != nullptr && nav->GetStage() == GSSatNav::SHOW && nav->GetShownRoute() == town &&
           nav->GetRouteImage() != nullptr;
}

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    g_FakeNs += kFrameNs;
    ++run.frames;
    GSGameState* game = GSGameState::GetInstance();
    GSSatNav* nav = Planner();
    switch (run.phase) {
    case Run::TITLE:
        if (TitleUp() && g_PlayerProfile != nullptr) {
            run.failed = !levelrun::StartCareerGame(kDriver, "BENCH");
            run.phase = run.failed ? Run::DONE : Run::ROAD;
        }
        break;
    case Run::ROAD:
        if (game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning && game->GetChild() == nullptr &&
            GSGameState::GetPlayerTruck() != nullptr) {
            // As the trading post leaves its town: local message 5, mode 7.
            GSLocalMessage m;
            m.type = 5;
            m.mode = 7;
            Location* here = g_PlayerProfile->GetCareer().m_CurrentLocation;
            m.extra = here ? here->m_APointNumber : -1;
            game->PostLocalMessage(m);
            run.phase = Run::PLANNER;
        }
        break;
    case Run::PLANNER:
        if (nav != nullptr && Showing(nav, nav->GetChosen())) {
            run.phase = Run::CHANGE;
            run.town = -1;
        }
        break;
    case Run::CHANGE:
        if (run.town < 0) {
            run.town = NextTown(nav, 0);
            if (run.town < 0) {
                run.failed = true;
                run.phase = Run::DONE;
                break;
            }
            run.since = run.frames;
            game->Broadcast(GSSatNav::kStateName, "LOC:SELECT", run.town);
        } else if (Showing(nav, g_GameWorld->GetLocation(run.town))) {
            run.change.push_back(double(run.frames - run.since));
            // The worker alone: the route from the same start to the next town.
            const int32_t next = NextTown(nav, run.town);
            char name[32];
            if (next < 0 || !GSSatNav::RouteArchiveName(nav->GetStart(), g_GameWorld->GetLocation(next), name,
                                                        sizeof name)) {
                run.failed = true;
                run.phase = Run::DONE;
                break;
            }
            run.alone = StreamArchive(name, kOwnId, -1);
            run.since = run.frames;
            run.phase = Run::STREAM;
        }
        break;
    case Run::STREAM:
        if (run.alone == nullptr || run.alone->IsLoaded() || run.alone->GetState() == ARCHIVE_FAILED) {
            run.stream.push_back(double(run.frames - run.since));
            if (run.alone != nullptr) ReleaseArchive(&run.alone);
            run.town = -1;
            run.phase = ++run.round >= kRounds ? Run::DONE : Run::CHANGE;
        }
        break;
    case Run::DONE: break;
    }
    if (run.phase == Run::DONE || run.frames > 20000) {
        if (run.alone != nullptr) ReleaseArchive(&run.alone);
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
    const double change = wholegame::Median(run.change), alone = wholegame::Median(run.stream);
    std::printf("route change in the planner: %.0f frames (median of %zu); the streaming worker alone: %.0f "
                "frames; ratio %.2f (goal at most 1.5)\n",
                change, run.change.size(), alone, alone > 0.0 ? change / alone : 0.0);
    return run.failed || run.change.empty() ? 1 : 0;
}
