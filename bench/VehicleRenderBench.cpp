// Drawing 40 demo trucks at night into the renderer's lists: `VehicleMover::Render` of
// each (its body, lamps, headlight projector and spot light, shadow projector and six
// wheels with generated tyres) against `Mover::Render` of the same instances (the body
// and its projectors alone), in turns, one frame each, in the same run. The whole game
// runs headless on a copy of the game tree; a bench state sets the demo level up as the
// in-game state does, loads "GenVehicle.arc", gives the sky a night TIME and parks the
// trucks in a grid on the land. The world does not draw them itself (they are hidden);
// the state's draw times the 40 calls and then renders the frame. Goal: at most 2 times.

#include "GameTree.h"
#include "Headless.h"
#include "LevelRun.h"
#include "WholeGameRun.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "states/BaseState.h"
#include "vehicle/TyreModel.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Vehicles.h"
#include "vehicle/Wheel.h"
#include "world/env/Sky.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kTrucks = 40;
constexpr int kSettleSteps = 90;
constexpr int kTimedFrames = 600; // half of each
constexpr uint64_t kFrameNs = 16'666'667ull;

using Clock = std::chrono::steady_clock;

struct Samples {
    std::vector<double> vehicle, plain;
    bool failed = false;
    bool done = false;
    int lightsOn = 0;
    int tyreMeshes = 0;
};

class RenderBenchState : public States::BaseState {
public:
    explicit RenderBenchState(Samples* samples) : m_Samples(samples) { SetName("VehicleRenderBench"); }
    ~RenderBenchState() override { Vehicles::DropSharedArt(); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(Vec3{kX, 0, kZ});
            m_Step = 1;
        }
        if (!m_Loaded) {
            m_Loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        if (!m_Art) {
            m_Art = Vehicles::LoadShared(g_StaticGraphicsBank, "GenVehicle.arc", false) == 1;
            if (m_Art) Night();
            return -1;
        }
        levelrun::InGameStep();
        if (GSCamera::s_Instance == nullptr) return -1;
        if (m_Trucks.empty()) {
            Place();
            return -1;
        }
        for (VehicleMover* v : m_Trucks) {
            v->m_Brake = 1.0f;
            v->m_Steer = 0.5f;
            v->SetVisible(false);
        }
        ++m_Since;
        return -1;
    }

    void Draw() override {
        GSCamera* camera = GSCamera::s_Instance;
        if (camera == nullptr || m_Trucks.empty()) return;
        camera->SetPosition(Vec3{kX - 30.0f, 25.0f, kZ - 30.0f});
        camera->SetTarget(Vec3{kX + 20.0f, 0.0f, kZ + 10.0f});
        camera->LookAtTarget(Vec3{0.0f, 1.0f, 0.0f});
        camera->SetupRender();
        if (m_Since > kSettleSteps && !m_Samples->done) {
            // In turns: the trucks' own drawing on even frames, the plain mover's on odd.
            const bool own = (m_Frame++ & 1) == 0;
            const Clock::time_point t0 = Clock::now();
            if (own) {
                for (VehicleMover* v : m_Trucks) v->Render();
            } else {
                for (VehicleMover* v : m_Trucks) v->Mover::Render();
            }
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            (own ? m_Samples->vehicle : m_Samples->plain).push_back(s);
            if (m_Frame >= kTimedFrames) Finish();
        }
        camera->RenderLandPrePass();
        camera->Render();
        camera->EndRender();
    }

private:
    static constexpr float kX = 150.0f;
    static constexpr float kZ = 124.0f;

    static void Night() {
        const char text[] = "NightSky { TIME 2 AMBIENT-COLOUR 70 70 100 LIGHT-COLOUR 40 40 60 }";
        ScriptReader reader;
        reader.OpenBuffer(text, static_cast<int>(std::strlen(text)), "night");
        Sky::ReadScript(reader, 0);
        reader.CloseAll();
    }

    // Eight rows of five across the road and the land beside it, 12 m apart along x and
    // 5 m across.
    void Place() {
        ScriptReader tyres;
        if (tyres.OpenFile("demotyres.tyr")) ReadTyreDefinitions(tyres);
        tyres.CloseAll();
        for (int i = 0; i < kTrucks; ++i) {
            auto* v = levelrun::MakeVehicle<VehicleMover>("demotruck.veh");
            if (v == nullptr) {
                m_Samples->failed = true;
                m_Samples->done = true;
                return;
            }
            v->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
            v->SetBrain(nullptr);
            levelrun::PlaceVehicle(v, kX + 12.0f * float(i / 5), kZ - 10.0f + 5.0f * float(i % 5), 0.0f);
            m_Trucks.push_back(v);
        }
    }

    void Finish() {
        for (VehicleMover* v : m_Trucks) {
            m_Samples->lightsOn += v->m_LightsOn != 0;
            v->ForEachWheel([&](Wheel* w) { m_Samples->tyreMeshes += w->m_Tyre && w->m_Tyre->m_Mesh; });
        }
        m_Samples->done = true;
    }

    Samples* m_Samples;
    int m_Step = 0;
    int m_Load = 0;
    bool m_Loaded = false;
    bool m_Art = false;
    int m_Since = 0;
    int m_Frame = 0;
    Mover* m_Focus = nullptr;
    std::vector<VehicleMover*> m_Trucks;
};

struct Run {
    Samples samples;
    RenderBenchState* state = nullptr;
};

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    wholegame::g_FakeNs += kFrameNs;
    if (run.state == nullptr && GSTopState::Instance() != nullptr && g_GameCameraReady) {
        run.state = new RenderBenchState(&run.samples);
        GSTopState::Instance()->SpawnState(run.state, false, false);
    }
    if (run.samples.done || g_FrameCounter > 20000) g_QuitFlag = 1;
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    wholegame::CopyGameTree(tree);
    Run run;
    wholegame::Run(Hook, &run);
    ReleaseTyreModels();
    const Samples& s = run.samples;
    if (s.failed || s.vehicle.empty() || s.plain.empty()) {
        std::printf("the demo trucks did not come up\n");
        std::fflush(stdout);
        return 1;
    }
    const double own = wholegame::Median(s.vehicle), plain = wholegame::Median(s.plain);
    std::printf("%d demo trucks at night (%d with their lights on, %d generated tyres): VehicleMover::Render %.1f us, "
                "Mover::Render of the same instances %.1f us (medians of %zu and %zu frames): %.2f times (goal at "
                "most 2)\n",
                kTrucks, s.lightsOn, s.tyreMeshes, own * 1e6, plain * 1e6, s.vehicle.size(), s.plain.size(),
                own / plain);
    return 0;
}
