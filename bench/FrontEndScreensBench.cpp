// A frame (the fixed step's update and the draw, on llvmpipe) of each new-career screen
// beside a frame of the bare top state in the same run: the whole game runs headless in
// this process on a copy of the game tree, on a fake clock that moves one fixed step a
// frame (so the frame limiter never sleeps); the time between two frame hooks is one
// frame's work. The front end opens the profile menu; then the character select and the
// name entry are opened on it. Each screen is timed once it has settled. Goal: each at
// most 3 times the bare top state.

#include "GameTree.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint64_t g_FakeNs = 1'000'000'000ull;
uint64_t FakeNow() { return g_FakeNs += 1000; }

constexpr uint64_t kStepNs = 16'666'667ull;
constexpr int kTimedFrames = 120;
constexpr int kSettleFrames = 150;

enum Phase { BOOT, BARE, FRONT_END, PROFILE, CHARACTER, NAME, DONE };
const char* const kNames[] = {"boot", "bare top state", "", "profile menu", "character select", "name entry", ""};

struct Run {
    Phase phase = BOOT;
    bool titleSent = false;
    uint32_t frames = 0;
    uint32_t phaseStart = 0;
    std::chrono::steady_clock::time_point last;
    std::vector<double> times[DONE + 1];
    GSProfileMenuState* profile = nullptr;
    bool failed = false;
};

template <class T>
T* Find(States::BaseState* state) {
    for (; state != nullptr; state = state->GetChild()) {
        if (auto* found = dynamic_cast<T*>(state)) return found;
    }
    return nullptr;
}

void Next(Run& run, Phase phase) {
    run.phase = phase;
    run.phaseStart = run.frames;
}

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    const auto now = std::chrono::steady_clock::now();
    ++run.frames;
    const uint32_t in = run.frames - run.phaseStart;
    if (run.frames > 1 && in > kSettleFrames && in <= kSettleFrames + kTimedFrames) {
        run.times[run.phase].push_back(std::chrono::duration<double, std::micro>(now - run.last).count());
    }
    g_FakeNs += kStepNs;
    GSTopState* top = GSTopState::Instance();
    const bool timed = in >= kSettleFrames + kTimedFrames;
    switch (run.phase) {
    case BOOT: {
        // The boot's logos and world load run, then the title is sent away: the bare top
        // state is the top state with no screen under it.
        States::BaseState* screen = top != nullptr ? top->GetSubState(0) : nullptr;
        if (screen != nullptr && std::strcmp(screen->GetName(), "GSPressStartState") == 0 && !run.titleSent) {
            screen->LeaveState();
            run.titleSent = true;
        }
        if (run.titleSent && top != nullptr && screen == nullptr) Next(run, BARE);
        break;
    }
    case BARE:
        if (timed) {
            top->SpawnSubState(0, new GSFrontEndState(false, false), false, false);
            Next(run, FRONT_END);
        }
        break;
    case FRONT_END:
        run.profile = Find<GSProfileMenuState>(top);
        if (run.profile != nullptr && run.profile->GetPhase() == States::BaseState::PhaseRunning) Next(run, PROFILE);
        break;
    case PROFILE:
        if (timed) {
            run.profile->NewCareer();
            Next(run, CHARACTER);
        }
        break;
    case CHARACTER:
        if (timed) {
            run.profile->SpawnState(new GSPCEnterNameState, false, false);
            Next(run, NAME);
        }
        break;
    case NAME:
        if (timed) Next(run, DONE);
        break;
    case DONE: g_QuitFlag = 1; break;
    }
    if (run.frames > 5000) {
        run.failed = true;
        g_QuitFlag = 1;
    }
    run.last = std::chrono::steady_clock::now();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : {"pc/data", "lang", "GameSpecific"}) {
        fs::copy(std::string(GRAVONNE_GAME_TREE) + "/" + folder, tree.game() + "/" + folder, options);
    }
    GameClock::ResetAll();
    SetFakeClock(FakeNow);
    Run run;
    SetPlatformFrameHook(Hook, &run);
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    AfxWinMain(&app, 1, argv);
    SetPlatformFrameHook(nullptr, nullptr);
    SetFakeClock(nullptr);

    const double bare = Median(run.times[BARE]);
    std::printf("bare top state: %.0f us a frame (median of %zu)\n", bare, run.times[BARE].size());
    bool ok = !run.failed && bare > 0.0;
    for (Phase p : {PROFILE, CHARACTER, NAME}) {
        const double t = Median(run.times[p]);
        const double ratio = bare > 0.0 ? t / bare : 0.0;
        std::printf("%s: %.0f us a frame, %.2f x the bare top state (goal at most 3)\n", kNames[p], t, ratio);
        ok = ok && !run.times[p].empty();
    }
    if (run.failed) std::printf("the run did not reach every screen\n");
    return ok ? 0 : 1;
}
