// An 800 x 600 frame of the demo level through the game camera (the land, 40 walking
// characters, the sky) with the environment cube map's faces of the frame rendered
// first, against the same frame without the cube map, in turns in the same run. The
// whole game runs headless in this process on a copy of the game tree (llvmpipe); a test
// state under the top state loads the level as the in-game state does and steps and
// draws it each frame. A frame is timed from one frame hook to the next (update, draw
// and present). Goal: at most 1.5 times the frame without the cube map.

#include "GameTree.h"
#include "WholeGameRun.h"
#include "Headless.h"
#include "LevelRun.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSCamera.h"
#include "platform/win32/Time.h"
#include "shell/CGVX.h"
#include "shell/GamePaths.h"
#include "shell/InGame.h"
#include "shell/pc/PCSettings.h"
#include "states/BaseState.h"
#include "world/env/EnvironmentMap.h"
#include "world/env/Sky.h"
#include "world/movers/Character.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMovers = 40;
constexpr int kWarmFrames = 60;
constexpr int kTimedFrames = 240; // half of them with the cube map
constexpr uint64_t kFrameNs = 16'666'667ull;

using Clock = std::chrono::steady_clock;

using wholegame::g_FakeNs;

const Vec3 kFocus{80.0f, 0.0f, 128.0f};

struct Run {
    bool ready = false;
    bool withCube = false;
    int readyFrames = 0;
    int capability = -1;
    int width = 0, height = 0;
    int faces = 0;
    Clock::time_point last{};
    bool lastWithCube = false;
    std::vector<double> with, without;
    bool failed = false;
};

class BenchState : public States::BaseState {
public:
    explicit BenchState(Run* run) : m_Run(run) { SetName("LevelEnvBench"); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(kFocus);
            m_Step = 1;
        }
        if (!m_Loaded) {
            if (levelrun::LoadStep(&m_Load)) {
                m_Loaded = true;
                Sky::StreamSet(0, nullptr);
            }
            return -1;
        }
        ++m_Step;
        if (!m_SkyBound) m_SkyBound = Sky::BindSet(0);
        if (m_Step == 150) Populate();
        levelrun::InGameStep();
        if (m_Step > 150 && m_SkyBound && !m_Run->ready) {
            m_Run->ready = !m_Walkers.empty();
            m_Run->failed = m_Walkers.empty();
        }
        return -1;
    }

    void Draw() override {
        GSCamera* camera = GSCamera::s_Instance;
        if (!m_Run->ready || camera == nullptr) return;
        const Vec3 eye{kFocus.x - 30.0f, m_Ground + 9.0f, kFocus.z - 20.0f};
        camera->SetPosition(eye);
        camera->SetTarget(Vec3{kFocus.x, m_Ground + 1.0f, kFocus.z});
        camera->UpdateFollow();
        if (m_Run->withCube) {
            EnvironmentMap::Render(kFocus, 0);
            EnvironmentMap::RenderSky();
        }
        camera->SetupRender();
        Sky::SetCentre(Vec3{eye.x, eye.y - 40.0f, eye.z});
        const uint32_t lighting = GrGetLightingEnable();
        GrSetLightingEnable(0);
        GrSetRenderLayer(0);
        Sky::Render();
        GrSetRenderLayer(1);
        GrSetLightingEnable(lighting);
        camera->RenderLandPrePass();
        camera->Render();
        camera->EndRender();
    }

private:
    // 40 walkers (the level's own and clones of it) in a grid in front of the camera.
    void Populate() {
        Character* walker = nullptr;
        for (int32_t s = 0; s < World::MAX_MOVERS && walker == nullptr; ++s) {
            walker = ObjectCast<Character>(g_World.GetMover(s));
        }
        if (walker == nullptr) return;
        LandContact probe;
        m_Ground = probe.TestSegment(kFocus + Vec3{0, 20, 0}, kFocus - Vec3{0, 20, 0}) ? probe.GetHitPoint().y : 0.0f;
        m_Walkers.push_back(walker);
        while (static_cast<int>(m_Walkers.size()) < kMovers) {
            auto* clone = static_cast<Character*>(walker->Clone());
            if (clone == nullptr || clone->m_World == nullptr) break;
            m_Walkers.push_back(clone);
        }
        for (size_t i = 0; i < m_Walkers.size(); ++i) {
            Character* c = m_Walkers[i];
            c->Enable();
            c->SetPosition(Vec3{kFocus.x - 10.0f + 2.5f * float(i % 8), m_Ground, kFocus.z - 6.0f + 3.0f * float(i / 8)});
        }
    }

    Run* m_Run;
    int m_Step = 0;
    int m_Load = 0;
    bool m_Loaded = false;
    bool m_SkyBound = false;
    float m_Ground = 0.0f;
    Mover* m_Focus = nullptr;
    std::vector<Character*> m_Walkers;
};

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    static bool spawned = false;
    g_FakeNs += kFrameNs;
    if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
        GSTopState::Instance()->SpawnState(new BenchState(&run), false, false);
        spawned = true;
    }
    const Clock::time_point now = Clock::now();
    if (run.ready) {
        ++run.readyFrames;
        if (run.readyFrames > kWarmFrames) {
            const double seconds = std::chrono::duration<double>(now - run.last).count();
            (run.lastWithCube ? run.with : run.without).push_back(seconds);
        }
        if (run.readyFrames == kWarmFrames) {
            GameRendererImpl* r = GameRendererImpl::getInstance();
            run.width = int(r->screenWidth());
            run.height = int(r->screenHeight());
            run.capability = GrGetCapabilityClass();
            EnvironmentMap::ResetCounts();
        }
        // In turns: two frames with, two without, so that each face schedule is met; the
        // frame that runs until the next hook draws with the choice made here.
        run.withCube = (run.readyFrames / 2) % 2 == 0;
        run.lastWithCube = run.withCube;
    }
    run.last = now;
    if (run.failed || run.readyFrames > kWarmFrames + kTimedFrames || g_FrameCounter > 20000) {
        for (int f = 0; f < EnvironmentMap::FACES; ++f) run.faces += EnvironmentMap::GetFaceDrawCount(0, f);
        g_QuitFlag = 1;
    }
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    wholegame::CopyGameTree(tree);
    {
        // The renderer's settings ask for an 800 x 600 screen (its first word, the width).
        GamePaths::getInstance()->setUp();
        PCSettings settings;
        const uint8_t width[4] = {0x20, 0x03, 0, 0};
        settings.SetRendererData(width, sizeof width);
        settings.SaveSettings();
    }
    Run run;
    wholegame::Run(Hook, &run);
    if (run.with.empty() || run.without.empty()) {
        std::printf("the level did not come up (walkers or sky missing)\n");
        return 1;
    }
    const double with = wholegame::Median(run.with), without = wholegame::Median(run.without);
    std::printf("Level frame %dx%d (capability class %d, %d cube faces drawn): with the cube map %.2f ms, "
                "without %.2f ms (medians of %zu and %zu frames): %.2f times (goal at most 1.5)\n",
                run.width, run.height, run.capability, run.faces, with * 1e3, without * 1e3, run.with.size(),
                run.without.size(), with / without);
    return 0;
}
