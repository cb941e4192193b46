// A whole frame of the demo scene (update and draw, on the offscreen driver's llvmpipe)
// with the police helicopter hovering over the trailer and the UFO over the truck with
// its beam out (the ground projection, the camera-facing sheet and the chasing rim
// lights), against the same frame with both disabled, in turns in the same run. The
// whole game runs headless in this process on a copy of the game tree; once the scene is
// up the two movers are made from their demo scripts, parked over the rig (the
// helicopter on its hold, the UFO with its beam deployed and a long hover), and each
// frame is timed from one frame hook to the next. Goal: at most 1.3 times the frame
// without them.

#include "GameTree.h"
#include "Headless.h"
#include "LevelRun.h"
#include "ScriptedMovers.h"
#include "WholeGameRun.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/characters/GSUFO.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "vehicle/VehicleMover.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWarmFrames = 80;
constexpr int kTimedFrames = 400; // half of each
constexpr uint64_t kFrameNs = 16'666'667ull;
constexpr int32_t kDriver = 32;

using Clock = std::chrono::steady_clock;
using wholegame::g_FakeNs;

struct Run {
    bool started = false;
    int readyFrames = 0;
    GSPoliceHelicopter* heli = nullptr;
    GSUFO* ufo = nullptr;
    bool shown = false; // the frame being timed has the movers
    Clock::time_point last{};
    std::vector<double> with, without;
    bool failed = false;
};

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

// Both over the rig: the helicopter keeping station on its hold, the UFO hovering with
// its beam out (its hover kept from running out).
void Place(Run& run, VehicleMover* truck, VehicleMover* trailer) {
    run.heli->Reset();
    run.heli->SetPosition(trailer->GetPosition() + trailer->ToWorld(Vec3{-3.0f, 8.0f, -2.0f}));
    run.heli->Hold(trailer, -3.0f, 8.0f, -2.0f, 0.0f);
    run.heli->m_Phase = GSPoliceHelicopter::DONE;
    run.ufo->Reset();
    run.ufo->SetTarget(truck);
    run.ufo->SetPosition(truck->GetPosition() + Vec3{0.0f, 10.0f, 0.0f});
    run.ufo->StartAttack();
    run.ufo->m_UfoMode = GSUFO::HOVERING;
    run.ufo->m_DeployPhase = 3;
    run.ufo->m_BeamSize.value = run.ufo->m_BeamSize.target = GSUFO::BEAM_SIZE;
    run.ufo->m_DistanceFactor.value = run.ufo->m_DistanceFactor.target = 0.0f;
}

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    const Clock::time_point now = Clock::now();
    g_FakeNs += kFrameNs;
    if (!run.started && TitleUp()) run.started = levelrun::StartCareerGame(kDriver, "Bench");
    GSGameState* game = GSGameState::GetInstance();
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
    const bool ready = game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning &&
                       game->GetChild() == nullptr && truck != nullptr && trailer != nullptr;
    if (g_FrameCounter > 20000) g_QuitFlag = 1;
    if (!ready) return;
    ++run.readyFrames;
    if (run.readyFrames == kWarmFrames / 2) {
        run.heli = MakeFromScript<GSPoliceHelicopter>("POLICEHELI_SCR", "POLICEHELI.chr");
        run.ufo = MakeFromScript<GSUFO>("UFO_SCR", "UFO.chr");
        if (run.heli == nullptr || run.ufo == nullptr) {
            run.failed = true;
            g_QuitFlag = 1;
            return;
        }
        Place(run, truck, trailer);
    }
    if (run.readyFrames <= kWarmFrames) {
        run.last = now;
        return;
    }
    // The frame that just ended (this hook to the last) had the movers or not.
    (run.shown ? run.with : run.without).push_back(std::chrono::duration<double>(now - run.last).count());
    // In turns: shown every other frame.
    run.shown = !run.shown;
    run.ufo->m_ModeTimer = GSUFO::HOVER_TIME;
    for (Mover* m : {static_cast<Mover*>(run.heli), static_cast<Mover*>(run.ufo)}) {
        if (run.shown) {
            m->Enable();
        } else {
            m->Disable();
        }
    }
    if (run.readyFrames > kWarmFrames + kTimedFrames) g_QuitFlag = 1;
    run.last = Clock::now();
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    wholegame::CopyGameTree(tree);
    Run run;
    wholegame::Run(Hook, &run);
    if (run.failed || run.with.empty() || run.without.empty()) {
        std::printf("the demo scene or the flying movers did not come up\n");
        std::fflush(stdout);
        return 1;
    }
    const double with = wholegame::Median(run.with), without = wholegame::Median(run.without);
    std::printf("A demo frame with the helicopter and the UFO's beam, sheet and rim lights %.3f ms, without them "
                "%.3f ms (medians of %zu and %zu frames): %.2f times (goal at most 1.3)\n",
                with * 1e3, without * 1e3, run.with.size(), run.without.size(), with / without);
    return 0;
}
