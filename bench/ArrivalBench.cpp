// The arrival chain's loads counted in frames (one fixed step a frame): the frames in
// which any of its states is still loading (the parking challenge with its box, the
// arrival summary with its archive and sounds, the trading post's cut-scene from its
// host to the playing scene, the town's characters), against the archive streaming
// worker loading the archives the chain listed, all at once, alone, later in the same
// run. The whole game runs headless in this process on a copy of the game tree: a career
// starts on the road for TOWNA, the rig is set down inside the town's region, the
// parking clock runs out, select closes the summary, and the post's menu ends the chain.
// Goal: at most 1.5 times the worker alone.

#include "StateFind.h"
#include "GameTree.h"
#include "Headless.h"
#include "LevelRun.h"
#include "VirtualPad.h"
#include "WholeGameRun.h"

#include "actors/ai/AIBrain.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/Archive.h"
#include "frontend/GSSummaryMenuState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kFrameNs = 16'666'667ull;
constexpr int32_t kDriver = 32; // on the journey from TOWND to TOWNA
constexpr int32_t kOwnId = 9997;

using wholegame::g_FakeNs;

bool Loading(const States::BaseState* s) { return s != nullptr && s->GetPhase() == States::BaseState::PhaseStarting; }

struct Run {
    enum Phase { TITLE, ROAD, ARRIVING, CHAIN, STREAM, DONE } phase = TITLE;
    uint32_t frames = 0, since = 0, tap = 0;
    std::set<std::string> before, chain;
    uint32_t chainFrames = 0, aloneFrames = 0;
    wholegame::ArchivesAlone alone;
    bool failed = false;
};

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

// The truck and its trailer set down 160 units further east, inside TOWNA's region.
void MoveRigIntoTown() {
    for (VehicleMover* v : {GSGameState::GetPlayerTruck(), GSGameState::GetPlayerTrailer()}) {
        if (v == nullptr) continue;
        Matrix4 rows = v->GetMatrix();
        const Vec3 at = v->GetPosition() + Vec3{160.0f, 0.0f, 0.0f};
        rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
        v->PlaceOnLand(at, rows, true, 0.2f, false);
        if (v->m_Brain) v->m_Brain->resetPathCursors();
    }
}

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    g_FakeNs += kFrameNs;
    ++run.frames;
    GSGameState* game = GSGameState::GetInstance();
    switch (run.phase) {
    case Run::TITLE:
        if (TitleUp() && g_PlayerProfile != nullptr) {
            run.failed = !levelrun::StartCareerGame(kDriver, "BENCH");
            // No journey's chase: its vehicles are not the arrival's.
            if (!run.failed) g_PlayerProfile->m_ChaseSuppressed = 1;
            run.phase = run.failed ? Run::DONE : Run::ROAD;
        }
        break;
    case Run::ROAD: {
        auto* driving = game ? dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2)) : nullptr;
        if (driving != nullptr && driving->GetLoadStep() > 6 && game->GetChild() == nullptr) {
            run.before = wholegame::ListedArchives();
            MoveRigIntoTown();
            run.phase = Run::ARRIVING;
        }
        break;
    }
    case Run::ARRIVING:
    case Run::CHAIN: {
        for (const std::string& name : wholegame::ListedArchives()) {
            if (run.before.count(name) == 0) run.chain.insert(name);
        }
        const bool loading = Loading(Find<GSParkingState>()) || Loading(Find<GSSummaryMenuState>()) ||
                             Loading(Find<GSCharacterLoadingState>()) ||
                             (Find<GSCutSceneState>() != nullptr &&
                              (Find<CutSceneState>() == nullptr || Loading(Find<CutSceneState>())));
        if (loading) {
            run.phase = Run::CHAIN;
            ++run.chainFrames;
        }
        // Select closes the summary once it is up.
        if (Find<GSSummaryMenuState>() != nullptr && !Loading(Find<GSSummaryMenuState>())) {
            const uint32_t n = run.tap++ % 6;
            if (n == 0) PushKey(SDL_SCANCODE_RETURN, true);
            if (n == 1) PushKey(SDL_SCANCODE_RETURN, false);
        }
        auto* menu = Find<GSTradingPostMenuState>();
        if (menu != nullptr && menu->GetPhase() == States::BaseState::PhaseRunning && !loading) {
            // The chain is over: the same archives, alone, under an id of their own.
            run.alone.Start(run.chain, kOwnId);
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
    std::string names;
    for (const std::string& n : run.chain) names += " " + n;
    std::printf("arrival chain's loads: %u frames; the streaming worker alone with its %zu archives:%s: %u frames; "
                "ratio %.2f (goal at most 1.5)\n",
                run.chainFrames, run.chain.size(), names.c_str(), run.aloneFrames,
                run.aloneFrames ? double(run.chainFrames) / double(run.aloneFrames) : 0.0);
    return run.failed ? 1 : 0;
}
