// One GameCamera::Update in the chase view behind a mover driving circles over a land
// block (4 x 4 cells of 8-unit squares with a ramp), its land probes included (two side
// probes and the clearance probe down through the chase point); beside the same number
// of LandContact::TestSegment calls alone, over the same segments (from the mover to the
// two probe points behind it, and down through the chase point), through three kept
// contacts as the camera keeps its own. The best of 20 rounds of 600 updates is printed,
// with the ratio. Goal: at most 1.5 times the probes alone.

#include "BestSeconds.h"
#include "LevelWriter.h"
#include "camera/CameraDefinition.h"
#include "camera/GameCamera.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandContact.h"
#include "world/land/LandMesh.h"
#include "world/land/Phybin.h"
#include "world/movers/Mover.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kUpdates = 600;
constexpr float kStep = 1.0f / 60.0f;

struct Ground {
    std::vector<uint8_t> phybin;
    PhybinLayout layout;
    Ground() {
        levelwriter::Level level;
        std::string error;
        levelwriter::ParseSource("block 0 b cells 0 0 3 3 step 8\nramp 0 144 16 208 64 4\n", &level, &error);
        levelwriter::BuildBlock(level, 0, &phybin, &error);
        const char* reason = nullptr;
        DecodePhybin(phybin.data(), phybin.size(), &layout, &reason);
    }
};
const Ground& TheGround() {
    static Ground ground;
    return ground;
}

// The land with the block's mesh in its first entry, and the mover the camera follows.
struct Scene {
    World world;
    Mover* target = nullptr;
    int32_t step = 0;
    Scene() {
        world.Init(40, 140, 60, 60, 400, 500.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        Events::Init(4096);
        Land::Init(57, 10);
        Land::SetupCollision(&world);
        LandBlock* block = Land::GetBlockRecord(0);
        block->m_BlockNumber = 0;
        Land::AssignBlockSlot(0);
        block->m_Mesh = std::make_unique<LandMesh>();
        const char* reason = nullptr;
        block->m_Mesh->Attach(TheGround().phybin.data() + TheGround().layout.meshAt, TheGround().layout.meshSize,
                              &reason);
        target = new Mover;
        world.AddMover(target);
        Move();
    }
    ~Scene() {
        Land::Release();
        world.DeleteAllMovers();
        Events::Shutdown();
    }
    // A circle of radius 60 round the block's middle at 15 units a second, facing along it.
    void Move() {
        const float a = static_cast<float>(step++) * kStep * 0.25f;
        const float s = std::sin(a), c = std::cos(a);
        Matrix4 m = Matrix4::Identity();
        const Vec3 forward{c, 0.0f, -s};
        const Vec3 right{-s, 0.0f, -c};
        m.m[0] = right.x;
        m.m[2] = right.z;
        m.m[8] = forward.x;
        m.m[10] = forward.z;
        m.m[12] = 128.0f + 60.0f * s;
        m.m[13] = 1.0f;
        m.m[14] = 128.0f + 60.0f * c;
        target->Mover::SetMatrix(m);
        target->m_LinearVelocity = forward * 15.0f;
    }
};

struct CameraRun : Scene {
    GameCamera camera;
    std::unique_ptr<ExternalCamera> view{ExternalCamera::CreateDefault()};
    CameraRun() {
        g_LandOnlyProbes = 1;
        camera.SetFollowTarget(target);
        camera.SetExternalView(0, view.get());
        camera.SetMode(4, 1);
        for (int i = 0; i < 120; ++i) Update();
    }
    ~CameraRun() { g_LandOnlyProbes = 0; }
    void Update() {
        Move();
        camera.Update();
    }
};

struct ProbesRun : Scene {
    LandContact probes[3];
    Vec3 behind{0.0f, 0.0f, 0.0f};
    int hits = 0;
    void Update() {
        Move();
        // The chase view's two probe points: 1.2 either side of a point just ahead of a
        // chase point 6 behind and 2.75 above.
        const Vec3 p = target->GetPosition();
        const Vec3 f{target->GetMatrix().m[8], 0.0f, target->GetMatrix().m[10]};
        const Vec3 r{target->GetMatrix().m[0], 0.0f, target->GetMatrix().m[2]};
        const Vec3 c = p - f * 6.0f + Vec3{0.0f, 2.75f, 0.0f};
        const Vec3 d = (p - c).Normalised() * 1.2f;
        hits += probes[0].TestSegment(p, c - d + r * 1.2f) ? 1 : 0;
        hits += probes[1].TestSegment(p, c - d - r * 1.2f) ? 1 : 0;
        hits += probes[2].TestSegment(c + Vec3{0.0f, 1.0f, 0.0f}, c - Vec3{0.0f, 0.25f, 0.0f}) ? 1 : 0;
    }
};

template <class Run> double TimeUpdates() {
    Run run;
    return BestSeconds(
        [&] {
            for (int i = 0; i < kUpdates; ++i) run.Update();
        },
        1);
}

template <class Run> void BM_Chase(benchmark::State& state) {
    Run run;
    for (auto _ : state) run.Update();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Chase, CameraRun)->Unit(benchmark::kNanosecond);
BENCHMARK_TEMPLATE(BM_Chase, ProbesRun)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    GameClock::SetStepTime(kStep);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double camera = 1e30, probes = 1e30;
    for (int round = 0; round < 20; ++round) {
        camera = std::fmin(camera, TimeUpdates<CameraRun>() / kUpdates);
        probes = std::fmin(probes, TimeUpdates<ProbesRun>() / kUpdates);
    }
    printf("Chase camera over a land block: GameCamera::Update %.3f us an update, its three land probes alone %.3f us: "
           "%.2f times\n",
           camera * 1e6, probes * 1e6, camera / probes);
    return 0;
}
