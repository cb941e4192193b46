// The program's own rigid-body world: Physics::Update with 200 crates settling in eight
// piles (four by four crates, three by three on them) on a flat land mesh of 32 x 32
// quads. Each round builds the piles afresh and runs the first five seconds of steps,
// while they fall, collide and come to rest; the time reported is per step. The same
// crates in the physics kit's world (ODE) come beside it once that world is in the
// build; the goal then is at most twice the kit's time.
#include "tests/world/rigidbody/FlatLandMesh.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kPiles = 8;
constexpr int kSteps = 300;
constexpr float kStep = 1.0f / 60.0f;

class Land : public LandMeshSource {
public:
    FlatLandMesh mesh{-64, -64, 64, 64, 0.0f, 4.0f};
    LandTriangleSource* GetActiveMesh(int slot) override { return slot == 0 ? &mesh : nullptr; }
};

// A world with the piles built, ready to step.
struct Piles {
    std::unique_ptr<Physics> world = std::make_unique<Physics>();
    Land land;
    std::vector<std::unique_ptr<RigidBody>> bodies;
    std::vector<std::unique_ptr<BoxCollisionBody>> boxes;

    Piles() {
        world->EnablePair(0, 0);
        world->EnablePair(0, 7);
        world->CreateLandBody(&land);
        for (int p = 0; p < kPiles; ++p) {
            for (int i = 0; i < 25; ++i) {
                const bool top = i >= 16;
                const int cell = top ? i - 16 : i, side = top ? 3 : 4;
                const float offset = top ? 0.55f : 0.0f;
                RigidBodyData data;
                data.mass = 20.0f;
                data.inertia = Vec3{20.0f / 6.0f, 20.0f / 6.0f, 20.0f / 6.0f};
                bodies.push_back(std::make_unique<RigidBody>(world.get(), data));
                RigidBody* body = bodies.back().get();
                Matrix4 start = Matrix4::Identity();
                start.m[12] = -36.0f + 10.0f * p + offset + (cell % side) * 1.1f;
                start.m[13] = (top ? 1.6f : 0.6f);
                start.m[14] = offset + (cell / side) * 1.1f;
                body->SetStartMatrix(start);
                body->Reset();
                boxes.push_back(std::make_unique<BoxCollisionBody>(Vec3{1, 1, 1}, world.get(), nullptr));
                boxes.back()->SetOwner(body);
                body->SetFirstCollisionBody(boxes.back().get());
                world->InsertSweep(boxes.back().get());
            }
        }
    }
    ~Piles() {
        boxes.clear();
        bodies.clear();
    }
};

void BM_PhysicsUpdatePilesSettling(benchmark::State& state) {
    int resting = 0;
    double stepping = 0.0;
    for (auto _ : state) {
        auto piles = std::make_unique<Piles>();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) {
            piles->world->Update(kStep);
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        stepping += std::chrono::duration<double, std::milli>(t1 - t0).count();
        resting = 0;
        for (const auto& body : piles->bodies) {
            resting += body->HasFlags(RB_MOVING) ? 0 : 1;
        }
    }
    // Milliseconds per Physics::Update, and the crates at rest after the last round.
    state.counters["step_ms"] = stepping / (static_cast<double>(state.iterations()) * kSteps);
    state.counters["resting"] = resting;
}
BENCHMARK(BM_PhysicsUpdatePilesSettling)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
