// The frame budget of the whole program: the demo career's first journey driven for a
// stretch of game time with its traffic, and the frame rate the machine gives it. The
// whole game runs headless in this process on a copy of the game tree (SDL's offscreen
// driver, the GL-backed device on the machine's GL, llvmpipe on a machine without a GPU),
// at 1024 x 768. Once the title is up a new career of driver 32 starts as the main menu's
// "Play" starts one (its journey's chase left out, so that every run drives the same
// road); after the count-down the throttle is held and the truck steered to keep the lane
// it starts in, and set back to its start before it reaches the first town, so that the
// whole stretch is driving.
//
// The fake clock moves one fixed step (1/60 s) a frame, so every frame carries the work
// of a frame at 60 frames a second whatever the machine's speed. Reported, over the
// driven frames: the frame rate from each frame's wall time (median and 5th percentile,
// from one frame's start to the next), the CPU time of the game's own step (its update:
// the archives' polling and the fixed steps) on the game's thread, the game's drawing
// into the renderer's lists, the renderer's drawing and presenting (its wall time and the
// game thread's CPU time in it), and the draw calls a frame.
//
//   frame_budget_bench [--seconds 60] [--no-scenery] [--detail low|high] [--width 1024]
//
// --no-scenery sets GV_NO_SCENERY (the land blocks then draw their ground alone: no
// roadside objects or buildings, no ground detail layers); --detail sets the graphics
// menu's detail setting (low: the meshes' level of detail at least 2, high: 0, the
// default of a device with vertex shaders). bench/frame_budget.sh runs the cases twice
// each on cores 2-7. One line a run. Goal: with the scenery a median of at least 60
// frames a second, a 5th percentile of at least 45, and a game step of at most 4 ms.

#include "GameTree.h"
#include "Headless.h"
#include "LevelRun.h"
#include "VirtualPad.h"
#include "WholeGameRun.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "shell/GamePaths.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "shell/pc/PCSettings.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace frame_budget_bench {

constexpr uint64_t kFrameNs = 16'666'667ull;
constexpr int32_t kDriver = 32; // starts in TOWND on the journey east to TOWNA
// The truck goes back to where it started before it reaches the first town's region.
constexpr float kTurnBackAhead = 135.0f;
// How far ahead the steering looks, and how far off the lane it lets the truck be.
constexpr float kLookAhead = 8.0f;
constexpr float kLaneSlack = 0.4f;

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 60.0;
    bool scenery = true;
    int32_t minimumLod = -1; // -1: the renderer's own
    int32_t width = 1024;
};

struct Frame {
    double wall = 0.0;                            // from this frame's start to the next one's
    double step = 0.0, queue = 0.0, render = 0.0; // CPU time of the game's thread
    double renderWall = 0.0;
    uint64_t draws = 0;
};

struct Run {
    Options options;
    bool started = false;
    bool driving = false;
    bool done = false;
    float startTime = 0.0f;
    Vec3 start{};
    int32_t steer = 0; // -1 left, 1 right
    int32_t turnedBack = 0;
    // The frame being measured.
    bool timing = false;
    Clock::time_point frameStart{};
    Frame current;
    double phaseCpu = 0.0;
    Clock::time_point phaseWall{};
    uint64_t drawsAtStart = 0;
    std::vector<Frame> frames;
    int32_t width = 0, height = 0;
};

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void Steer(Run& run, int32_t to) {
    if (to == run.steer) return;
    if (run.steer != 0) PushKey(run.steer < 0 ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT, false);
    if (to != 0) PushKey(to < 0 ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT, true);
    run.steer = to;
}

// Throttle held; the lane kept by where the truck will be a little ahead (facing east, its
// right is -z); set back to its start, keeping its speed, before the first town.
void Drive(Run& run, VehicleMover* truck) {
    const Vec3 at = truck->GetPosition();
    const Matrix4& m = truck->GetMatrix();
    const float ahead = at.z + m.m[10] * kLookAhead - run.start.z;
    Steer(run, ahead > kLaneSlack ? 1 : ahead < -kLaneSlack ? -1 : 0);
    if (at.x > run.start.x + kTurnBackAhead) {
        levelrun::SetRig(run.start.x, truck->m_Speed);
        ++run.turnedBack;
    }
}

void Probe(FramePhase phase, void* context) {
    Run& run = *static_cast<Run*>(context);
    if (!run.timing) return;
    const double cpu = ThreadCpu();
    switch (phase) {
    case FramePhase::StepsBegin: run.drawsAtStart = D3D9DrawCalls(); break;
    case FramePhase::StepsDone: run.current.step = cpu - run.phaseCpu; break;
    case FramePhase::DrawQueued:
        run.current.queue = cpu - run.phaseCpu;
        run.phaseWall = Clock::now();
        break;
    case FramePhase::Presented:
        run.current.render = cpu - run.phaseCpu;
        run.current.renderWall = Seconds(run.phaseWall, Clock::now());
        run.current.draws = D3D9DrawCalls() - run.drawsAtStart;
        break;
    }
    run.phaseCpu = ThreadCpu();
}

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    const Clock::time_point now = Clock::now();
    if (run.timing) {
        run.current.wall = Seconds(run.frameStart, now);
        run.frames.push_back(run.current);
        run.current = Frame{};
        run.timing = false;
    }
    wholegame::g_FakeNs += kFrameNs;
    if (g_FrameCounter > 20000 + uint32_t(run.options.seconds * 120.0)) g_QuitFlag = 1;
    if (run.done) return;
    if (!run.started && levelrun::TitleUp() && g_PlayerProfile != nullptr) {
        run.started = levelrun::StartCareerGame(kDriver, "Bench");
        if (g_PlayerProfile != nullptr) g_PlayerProfile->m_ChaseSuppressed = 1;
    }
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    if (!run.driving) {
        GSDrivingState* d = levelrun::Driving();
        if (d == nullptr || truck == nullptr || d->GetLoadStep() <= 6 || GSGameState::GetInstance()->GetChild() != nullptr) {
            return;
        }
        // The count-down is over: drive.
        run.driving = true;
        run.start = truck->GetPosition();
        run.startTime = g_GameTimeSeconds;
        GameRendererImpl* renderer = GameRendererImpl::getInstance();
        if (run.options.minimumLod >= 0) renderer->setMinimumLod(run.options.minimumLod);
        run.width = int32_t(renderer->screenWidth());
        run.height = int32_t(renderer->screenHeight());
        PushKey(SDL_SCANCODE_UP, true);
    }
    if (truck == nullptr || g_GameTimeSeconds - run.startTime >= float(run.options.seconds)) {
        PushKey(SDL_SCANCODE_UP, false);
        Steer(run, 0);
        run.done = true;
        g_QuitFlag = 1;
        return;
    }
    Drive(run, truck);
    run.timing = true;
    run.frameStart = Clock::now();
    run.phaseCpu = ThreadCpu();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

template <class F> std::vector<double> Column(const std::vector<Frame>& frames, F f) {
    std::vector<double> out;
    out.reserve(frames.size());
    for (const Frame& x : frames) out.push_back(f(x));
    return out;
}

bool ReadOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--seconds" && more) {
            o->seconds = std::atof(argv[++i]);
        } else if (a == "--no-scenery") {
            o->scenery = false;
        } else if (a == "--detail" && more) {
            const std::string d = argv[++i];
            if (d != "low" && d != "high") return false;
            o->minimumLod = d == "low" ? 2 : 0;
        } else if (a == "--width" && more) {
            o->width = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return o->seconds > 0.0 && o->width >= 640;
}

int Main(int argc, char** argv) {
    Run run;
    if (!ReadOptions(argc, argv, &run.options)) {
        std::fprintf(stderr, "usage: %s [--seconds 60] [--no-scenery] [--detail low|high] [--width 1024]\n", argv[0]);
        return 2;
    }
    if (!run.options.scenery) setenv("GV_NO_SCENERY", "1", 1);
    GvHeadlessInit();
    GameTree tree;
    wholegame::CopyGameTree(tree);
    {
        // The renderer's settings ask for the screen's width (their first word).
        GamePaths::getInstance()->setUp();
        PCSettings settings;
        const uint32_t w = uint32_t(run.options.width);
        const uint8_t width[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        settings.SetRendererData(width, sizeof width);
        settings.SaveSettings();
    }
    SetFramePhaseProbe(Probe, &run);
    wholegame::Run(Hook, &run);
    SetFramePhaseProbe(nullptr, nullptr);
    if (!run.done || run.frames.size() < 2) {
        std::printf("the journey did not start or ended early (%zu frames driven)\n", run.frames.size());
        std::fflush(stdout);
        return 1;
    }
    const std::vector<Frame>& f = run.frames;
    const std::vector<double> fps = Column(f, [](const Frame& x) { return x.wall > 0.0 ? 1.0 / x.wall : 0.0; });
    const double median = Percentile(fps, 0.5), low = Percentile(fps, 0.05);
    const double step = Percentile(Column(f, [](const Frame& x) { return x.step; }), 0.5) * 1e3;
    const double step95 = Percentile(Column(f, [](const Frame& x) { return x.step; }), 0.95) * 1e3;
    const double queue = Percentile(Column(f, [](const Frame& x) { return x.queue; }), 0.5) * 1e3;
    const double render = Percentile(Column(f, [](const Frame& x) { return x.render; }), 0.5) * 1e3;
    const double renderWall = Percentile(Column(f, [](const Frame& x) { return x.renderWall; }), 0.5) * 1e3;
    const double draws = Percentile(Column(f, [](const Frame& x) { return double(x.draws); }), 0.5);
    const double wall = Percentile(Column(f, [](const Frame& x) { return x.wall; }), 0.5) * 1e3;
    const char* threads = std::getenv("LP_NUM_THREADS");
    const bool met = median >= 60.0 && low >= 45.0 && step <= 4.0;
    std::printf("frame budget %dx%d, scenery %s, detail %s, LP_NUM_THREADS %s: %zu frames over %.0f s of game time "
                "(%d turns back): median %.1f fps, 5th percentile %.1f fps; frame %.2f ms (median): game step %.2f ms "
                "CPU (95th percentile %.2f), drawing queued %.2f ms CPU, renderer %.2f ms (%.2f ms CPU on the game's "
                "thread); %.0f draw calls a frame; goal (60, 45 fps, step 4 ms) %s\n",
                run.width, run.height, run.options.scenery ? "on" : "off",
                run.options.minimumLod < 0 ? "default" : run.options.minimumLod == 0 ? "high" : "low",
                threads ? threads : "unset", f.size(), run.options.seconds, run.turnedBack, median, low, wall, step,
                step95, queue, renderWall, render, draws, met ? "met" : "not met");
    std::fflush(stdout);
    return 0;
}

} // namespace frame_budget_bench

int main(int argc, char** argv) { return frame_budget_bench::Main(argc, argv); }
