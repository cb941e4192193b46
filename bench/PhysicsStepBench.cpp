// One World::StepPhysics of 40 boxes piled in four columns on a frozen slab, among 250
// movers (the other 209 with no body or shape, as the world's decor and waiting
// movers are), beside plain ODE calls stepping the same boxes with the same contact
// surfaces (the kit's and the world's own contact callbacks give friction 1 between
// boxes and 0.5 on the slab, restitution 0.2 and 0.3). Each round times the first two
// seconds of the pile falling and settling, 120 steps, from a new scene; the best
// round's time per step and the ratio are printed. Goal: at most 1.3 times plain ODE.

#include "platform/physics/PlainOdeScene.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kBoxes = 40;
constexpr int kSteps = 120;
constexpr float kStep = 1.0f / 60.0f;

// Box n of the pile: four columns of ten, 1.1 m apart, each box 1 cm above the one below.
void PilePosition(int n, float out[3]) {
    const int column = n % 4;
    const int level = n / 4;
    out[0] = (column & 1) ? 0.55f : -0.55f;
    out[1] = 0.5f + 1.01f * static_cast<float>(level);
    out[2] = (column & 2) ? 0.55f : -0.55f;
}

struct WorldScene {
    World world;
    Mover* boxes[kBoxes] = {};

    WorldScene() {
        world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        Events::Init(4096);
        Events::EndFrame(0.02f);
        const Matrix4 identity = Matrix4::Identity();
        Mover* slab = new Mover;
        world.AddMover(slab);
        CollisionGeometry* g = new CollisionGeometry;
        g->SetGeometry(McdBoxCreate(world.GetFramework(), 20.0f, 1.0f, 20.0f), identity.m, 0);
        slab->SetCollisionGeometry(g);
        slab->SetCollisionMaterial(0);
        slab->SetPosition(Vec3{0.0f, -0.5f, 0.0f});
        slab->FreezeHeld();
        for (int n = 0; n < kBoxes; ++n) {
            Mover* m = new Mover;
            world.AddMover(m);
            m->CreateBody();
            m->SetMass(1.0f);
            CollisionGeometry* box = new CollisionGeometry;
            box->SetGeometry(McdBoxCreate(world.GetFramework(), 1.0f, 1.0f, 1.0f), identity.m, 0);
            m->SetCollisionGeometry(box);
            m->SetCollisionMaterial(1);
            float p[3];
            PilePosition(n, p);
            m->SetPosition(Vec3{p[0], p[1], p[2]});
            boxes[n] = m;
        }
        while (world.GetMoverCount() < World::MAX_MOVERS) world.AddMover(new Mover);
    }
    ~WorldScene() {
        world.DeleteAllMovers();
        Events::Shutdown();
    }
    void Step() {
        world.StepPhysics();
        Events::EndFrame(0.02f);
    }
};

struct PlainScene {
    PlainOdeScene scene{0.00001f, 0.2f, 100};
    PlainScene() {
        scene.SetSurfaces(PlainOdeScene::Surface{0.5f, 0.3f, 1e-5f, 0.0f},
                          PlainOdeScene::Surface{1.0f, 0.2f, 0.0f, 0.05f});
        const float slab[3] = {20.0f, 1.0f, 20.0f}, under[3] = {0.0f, -0.5f, 0.0f}, unit[3] = {1.0f, 1.0f, 1.0f};
        scene.AddStaticBox(slab, under);
        for (int n = 0; n < kBoxes; ++n) {
            float p[3];
            PilePosition(n, p);
            scene.AddBox(unit, p, 1.0f);
        }
    }
    void Step() { scene.Step(kStep); }
};

template <class Scene> double TimeSettling() {
    Scene scene;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) scene.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class Scene> void BM_Settle(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Scene scene;
            state.ResumeTiming();
            for (int i = 0; i < kSteps; ++i) scene.Step();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK_TEMPLATE(BM_Settle, WorldScene)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Settle, PlainScene)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    GameClock::SetStepTime(kStep);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The two scenes end where each other does (a check that they do the same work).
    WorldScene w;
    PlainScene p;
    for (int i = 0; i < kSteps; ++i) {
        w.Step();
        p.Step();
    }
    float worst = 0.0f;
    for (int n = 0; n < kBoxes; ++n) {
        float q[3];
        p.scene.GetPosition(n, q);
        const Vec3 d = w.boxes[n]->GetPosition() - Vec3{q[0], q[1], q[2]};
        worst = std::fmax(worst, d.Length());
    }
    double world = 1e30, plain = 1e30;
    for (int round = 0; round < 20; ++round) {
        world = std::fmin(world, TimeSettling<WorldScene>() / kSteps);
        plain = std::fmin(plain, TimeSettling<PlainScene>() / kSteps);
    }
    printf("40 piled boxes among 250 movers: StepPhysics %.1f us a step, plain ODE %.1f us: %.2f times plain ODE "
           "(furthest box apart after 2 s: %.3f m)\n",
           world * 1e6, plain * 1e6, world / plain, static_cast<double>(worst));
    return 0;
}
