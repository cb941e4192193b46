// Thirty crates in flight: the world's physics step of their movers with the collectable
// manager's per-step work for them (each crate following its mover, the touch and
// impact checks over the step's events), beside the same thirty boxes launched the same
// way and stepped by plain ODE calls (platform/physics/PlainOdeScene), in the same run.
// Each round times the first second and a half of the throw, 90 steps, from a new
// scene; the best round's time per step and the ratio are printed. Goal: at most 1.3
// times plain ODE.

#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSCratePickup.h"
#include "platform/physics/PlainOdeScene.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kCrates = 30;
constexpr int kSteps = 90;
constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kCrateType = 600;

// Crate n: thrown from a ring of radius 6 outward and up, spinning.
void Launch(int n, float position[3], float velocity[3], float spin[3]) {
    const float a = 6.2831855f * static_cast<float>(n) / kCrates;
    position[0] = 6.0f * std::cos(a);
    position[1] = 1.0f + 0.1f * static_cast<float>(n % 3);
    position[2] = 6.0f * std::sin(a);
    velocity[0] = 4.0f * std::cos(a);
    velocity[1] = 6.0f + static_cast<float>(n % 5);
    velocity[2] = 4.0f * std::sin(a);
    spin[0] = 1.0f;
    spin[1] = 0.5f * static_cast<float>(n % 4);
    spin[2] = -1.0f;
}

struct CrateScene {
    GSCollectableManager manager;
    Mover* truck = nullptr;

    CrateScene() {
        g_World.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        Events::Init(4096);
        Events::EndFrame(0.02f);
        Mover* slab = Box(Vec3{60.0f, 1.0f, 60.0f}, 0, 0.0f);
        slab->SetPosition(Vec3{0.0f, -0.5f, 0.0f});
        slab->FreezeHeld();
        truck = Box(Vec3{2.0f, 2.0f, 5.0f}, 0, 0.0f);
        truck->SetPosition(Vec3{0.0f, 1.0f, 25.0f});
        truck->FreezeHeld();
        g_PlayerMover = truck;
        for (int n = 0; n < kCrates; ++n) {
            Mover* m = Box(Vec3{1.0f, 1.0f, 1.0f}, 1, 1.0f);
            m->m_TypeNumber = static_cast<int16_t>(kCrateType + n);
            auto* crate = new GSCratePickup(nullptr);
            crate->SetMoverType(kCrateType + n);
            float p[3], v[3], w[3];
            Launch(n, p, v, w);
            crate->SetPosition(Vec3{p[0], p[1], p[2]});
            crate->SetLaunchVelocity(Vec3{v[0], v[1], v[2]});
            crate->SetLaunchSpin(Vec3{w[0], w[1], w[2]});
            manager.AddCollectable(crate, nullptr);
        }
        // The crates find their movers and are launched before the timing starts.
        manager.Update();
        manager.Update();
    }
    ~CrateScene() {
        manager.RemoveAll(true, nullptr);
        g_PlayerMover = nullptr;
        g_World.DeleteAllMovers();
        Events::Shutdown();
    }
    Mover* Box(Vec3 size, int32_t material, float mass) {
        Mover* m = new Mover;
        g_World.AddMover(m);
        if (mass > 0.0f) {
            m->CreateBody();
            m->SetMass(mass);
        }
        auto* g = new CollisionGeometry;
        const Matrix4 identity = Matrix4::Identity();
        g->SetGeometry(McdBoxCreate(g_World.GetFramework(), size.x, size.y, size.z), identity.m, 0);
        m->SetCollisionGeometry(g);
        m->SetCollisionMaterial(material);
        return m;
    }
    void Step() {
        g_World.StepPhysics();
        manager.PostUpdate();
        Events::EndFrame(0.02f);
        manager.Update();
    }
};

struct PlainScene {
    PlainOdeScene scene{0.00001f, 0.2f, 100};
    PlainScene() {
        scene.SetSurfaces(PlainOdeScene::Surface{0.5f, 0.3f, 1e-5f, 0.0f},
                          PlainOdeScene::Surface{1.0f, 0.2f, 0.0f, 0.05f});
        const float slab[3] = {60.0f, 1.0f, 60.0f}, under[3] = {0.0f, -0.5f, 0.0f}, unit[3] = {1.0f, 1.0f, 1.0f};
        const float truckSize[3] = {2.0f, 2.0f, 5.0f}, truckAt[3] = {0.0f, 1.0f, 25.0f};
        scene.AddStaticBox(slab, under);
        scene.AddStaticBox(truckSize, truckAt);
        for (int n = 0; n < kCrates; ++n) {
            float p[3], v[3], w[3];
            Launch(n, p, v, w);
            scene.AddBox(unit, p, 1.0f);
            scene.SetVelocity(n, v, w);
        }
    }
    void Step() { scene.Step(kStep); }
};

template <class Scene> double TimeThrow() {
    Scene scene;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) scene.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    GameClock::SetStepTime(kStep);
    double crates = 1e30, plain = 1e30;
    for (int round = 0; round < 20; ++round) {
        crates = std::fmin(crates, TimeThrow<CrateScene>() / kSteps);
        plain = std::fmin(plain, TimeThrow<PlainScene>() / kSteps);
    }
    printf("30 crates in flight: world step with the collectable manager %.1f us a step, plain ODE %.1f us: "
           "%.2f times plain ODE (goal: at most 1.3)\n",
           crates * 1e6, plain * 1e6, crates / plain);
    return 0;
}
