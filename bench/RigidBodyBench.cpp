// The program's own rigid-body world: Physics::Update with 200 crates settling in eight
// piles (four by four crates, three by three on them) on a land block's collision mesh
// (4 x 4 cells of 8-unit squares, from the level writer), beside the same crates on the
// same block in the physics kit's world (ODE, World::StepPhysics through the land's
// triangle list). Each round builds the piles afresh and runs the first five seconds of
// steps, while they fall, collide and come to rest. The best of several rounds of each
// is printed per step, with the ratio. Goal: at most 2 times the kit's time.
#include "BestSeconds.h"
#include "LevelWriter.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandMesh.h"
#include "world/land/Phybin.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPiles = 8;
constexpr int kCrates = kPiles * 25;
constexpr int kSteps = 300;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kMass = 20.0f;

// The block's physics file and its collision mesh.
struct Ground {
    std::vector<uint8_t> phybin;
    PhybinLayout layout;
    Ground() {
        levelwriter::Level level;
        std::string error;
        levelwriter::ParseSource("block 0 b cells 0 0 3 3 step 8\n", &level, &error);
        levelwriter::BuildBlock(level, 0, &phybin, &error);
        const char* reason = nullptr;
        DecodePhybin(phybin.data(), phybin.size(), &layout, &reason);
    }
    const uint8_t* Mesh() const { return phybin.data() + layout.meshAt; }
};
const Ground& TheGround() {
    static Ground ground;
    return ground;
}

// Crate n's starting place: pile n / 25, its lower layer of four by four, then its upper
// layer of three by three over the gaps, a little above where they will rest.
Vec3 CratePlace(int n) {
    const int p = n / 25, i = n % 25;
    const bool top = i >= 16;
    const int cell = top ? i - 16 : i, side = top ? 3 : 4;
    const float offset = top ? 0.55f : 0.0f;
    return Vec3{20.0f + 28.0f * static_cast<float>(p) + offset + static_cast<float>(cell % side) * 1.1f,
                top ? 1.6f : 0.6f, 40.0f + offset + static_cast<float>(cell / side) * 1.1f};
}

// The own world's land: the block's mesh in the first slot.
class OneBlock : public LandMeshSource {
public:
    OneBlock() {
        const char* reason = nullptr;
        mesh.Attach(TheGround().Mesh(), TheGround().layout.meshSize, &reason);
    }
    LandTriangleSource* GetActiveMesh(int slot) override { return slot == 0 ? &mesh : nullptr; }
    LandMesh mesh;
};

// The own world with the piles built, ready to step.
struct OwnPiles {
    std::unique_ptr<Physics> world = std::make_unique<Physics>();
    OneBlock land;
    std::vector<std::unique_ptr<RigidBody>> bodies;
    std::vector<std::unique_ptr<BoxCollisionBody>> boxes;

    OwnPiles() {
        world->EnablePair(0, 0);
        world->EnablePair(0, 7);
        world->CreateLandBody(&land);
        for (int n = 0; n < kCrates; ++n) {
            RigidBodyData data;
            data.mass = kMass;
            data.inertia = Vec3{kMass / 6.0f, kMass / 6.0f, kMass / 6.0f};
            bodies.push_back(std::make_unique<RigidBody>(world.get(), data));
            RigidBody* body = bodies.back().get();
            const Vec3 at = CratePlace(n);
            Matrix4 start = Matrix4::Identity();
            start.m[12] = at.x;
            start.m[13] = at.y;
            start.m[14] = at.z;
            body->SetStartMatrix(start);
            body->Reset();
            boxes.push_back(std::make_unique<BoxCollisionBody>(Vec3{1, 1, 1}, world.get(), nullptr));
            boxes.back()->SetOwner(body);
            body->SetFirstCollisionBody(boxes.back().get());
            world->InsertSweep(boxes.back().get());
        }
    }
    ~OwnPiles() {
        boxes.clear();
        bodies.clear();
    }
    void Step() { world->Update(kStep); }
    int Resting() const {
        int n = 0;
        for (const auto& body : bodies) n += body->HasFlags(RB_MOVING) ? 0 : 1;
        return n;
    }
    float Height(int n) const { return bodies[static_cast<size_t>(n)]->GetPosition().y; }
};

// The same crates as movers of the kit's world on the block, through the land's
// triangle list.
struct KitPiles {
    World world;
    Mover* crates[kCrates] = {};

    KitPiles() {
        world.Init(260, 4000, 260, 260, 8000, 1.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        Events::Init(4096);
        Events::EndFrame(0.02f);
        Land::Init(57, 10);
        Land::SetupCollision(&world);
        LandBlock* block = Land::GetBlockRecord(0);
        block->m_BlockNumber = 0;
        Land::AssignBlockSlot(0);
        block->m_Mesh = std::make_unique<LandMesh>();
        const char* reason = nullptr;
        block->m_Mesh->Attach(TheGround().Mesh(), TheGround().layout.meshSize, &reason);
        const Matrix4 identity = Matrix4::Identity();
        for (int n = 0; n < kCrates; ++n) {
            Mover* m = new Mover;
            world.AddMover(m);
            m->CreateBody();
            m->SetMass(kMass);
            CollisionGeometry* g = new CollisionGeometry;
            g->SetGeometry(McdBoxCreate(world.GetFramework(), 1.0f, 1.0f, 1.0f), identity.m, 0);
            m->SetCollisionGeometry(g);
            m->SetCollisionMaterial(1);
            m->SetPosition(CratePlace(n));
            crates[n] = m;
        }
    }
    ~KitPiles() {
        world.DeleteAllMovers();
        Land::Release();
        Events::Shutdown();
    }
    void Step() {
        world.StepPhysics();
        Events::EndFrame(0.02f);
    }
    int Resting() const {
        int n = 0;
        for (Mover* m : crates) n += m->m_Body && MdtBodyIsEnabled(m->m_Body) ? 0 : 1;
        return n;
    }
    float Height(int n) const { return crates[n]->GetPosition().y; }
};

// One round: the piles built, then five seconds of steps timed.
template <class Piles> double SettleSeconds(int* resting) {
    auto piles = std::make_unique<Piles>();
    const double s = BestSeconds(
        [&] {
            for (int i = 0; i < kSteps; ++i) piles->Step();
        },
        1);
    if (resting) *resting = piles->Resting();
    return s;
}

template <class Piles> void BM_PilesSettling(benchmark::State& state) {
    int resting = 0;
    double total = 0.0;
    for (auto _ : state) {
        const double s = SettleSeconds<Piles>(&resting);
        state.SetIterationTime(s);
        total += s;
    }
    // Milliseconds a step, and the crates at rest after the last round.
    state.counters["step_ms"] = total * 1e3 / (static_cast<double>(state.iterations()) * kSteps);
    state.counters["resting"] = resting;
}
BENCHMARK_TEMPLATE(BM_PilesSettling, OwnPiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PilesSettling, KitPiles)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    GameClock::SetStepTime(kStep);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Where the piles stand after the five seconds (a check that both did the work).
    float ownTop = 0.0f, kitTop = 0.0f;
    int ownResting = 0, kitResting = 0;
    {
        OwnPiles own;
        for (int i = 0; i < kSteps; ++i) own.Step();
        KitPiles kit;
        for (int i = 0; i < kSteps; ++i) kit.Step();
        for (int n = 0; n < kCrates; ++n) {
            ownTop = std::fmax(ownTop, own.Height(n));
            kitTop = std::fmax(kitTop, kit.Height(n));
        }
        ownResting = own.Resting();
        kitResting = kit.Resting();
    }
    double own = 1e30, kit = 1e30;
    for (int round = 0; round < 5; ++round) {
        own = std::fmin(own, SettleSeconds<OwnPiles>(nullptr) / kSteps);
        kit = std::fmin(kit, SettleSeconds<KitPiles>(nullptr) / kSteps);
    }
    printf("%d crates settling in %d piles on a land block, the first %d steps: Physics::Update %.3f ms a step, the kit's "
           "World::StepPhysics %.3f ms: %.2f times (at rest %d and %d, highest centre %.2f and %.2f)\n",
           kCrates, kPiles, kSteps, own * 1e3, kit * 1e3, own / kit, ownResting, kitResting,
           static_cast<double>(ownTop), static_cast<double>(kitTop));
    return 0;
}
