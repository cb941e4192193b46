// One World::StepPhysics of 40 boxes resting on a land block (4 x 4 cells of 8-unit
// squares, 2 048 triangles), through the land's triangle list: each step the land hands
// the kit the triangles around each box and the kit makes them a mesh for that pair
// alone; beside the same boxes on one fixed ODE triangle mesh of the same triangles
// (the kit's triangle-mesh geometry). The rest test is off, so every box keeps its
// contacts every step. The best of 20 rounds of 120 steps is printed, with the ratio.
// Goal: at most 2 times the fixed mesh.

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

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kBoxes = 40;
constexpr int kSteps = 120;
constexpr float kStep = 1.0f / 60.0f;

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

// The world with its boxes, 8 by 5, 24 units apart, resting on the ground (y 0.5).
struct Boxes {
    World world;
    Mover* boxes[kBoxes] = {};
    Boxes() {
        world.Init(40, 140, 60, 60, 400, 500.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        MdtWorldSetAutoDisable(world.GetDynamicsWorld(), false);
        Events::Init(4096);
        Events::EndFrame(0.02f);
    }
    void AddBoxes() {
        const Matrix4 identity = Matrix4::Identity();
        for (int n = 0; n < kBoxes; ++n) {
            Mover* m = new Mover;
            world.AddMover(m);
            m->CreateBody();
            m->SetMass(1.0f);
            CollisionGeometry* g = new CollisionGeometry;
            g->SetGeometry(McdBoxCreate(world.GetFramework(), 1.0f, 1.0f, 1.0f), identity.m, 0);
            m->SetCollisionGeometry(g);
            m->SetCollisionMaterial(1);
            m->SetPosition(Vec3{12.0f + 24.0f * static_cast<float>(n % 8), 0.5f, 12.0f + 24.0f * static_cast<float>(n / 8)});
            boxes[n] = m;
        }
        // Settled before the timing starts.
        for (int i = 0; i < 30; ++i) Step();
    }
    void Step() {
        world.StepPhysics();
        Events::EndFrame(0.02f);
    }
    ~Boxes() {
        world.DeleteAllMovers();
        Events::Shutdown();
    }
};

// The boxes on the land's triangle list (the block's mesh in the land's first entry).
struct GeneratedScene : Boxes {
    GeneratedScene() {
        Land::Init(57, 10);
        Land::SetupCollision(&world);
        LandBlock* block = Land::GetBlockRecord(0);
        block->m_BlockNumber = 0;
        Land::AssignBlockSlot(0);
        block->m_Mesh = std::make_unique<LandMesh>();
        const char* reason = nullptr;
        block->m_Mesh->Attach(TheGround().Mesh(), TheGround().layout.meshSize, &reason);
        AddBoxes();
    }
    ~GeneratedScene() { Land::Release(); }
};

// The boxes on one fixed mesh of the same triangles, held by a frozen mover.
struct FixedScene : Boxes {
    FixedScene() {
        LandMesh mesh;
        const char* reason = nullptr;
        mesh.Attach(TheGround().Mesh(), TheGround().layout.meshSize, &reason);
        std::vector<float> vertices;
        std::vector<int32_t> indices;
        for (int32_t p = 0; p < mesh.GetPolygonCount(); ++p) {
            Vec3 c[4];
            const int32_t corners = mesh.GetPolygonCorners(p, c);
            const int32_t base = static_cast<int32_t>(vertices.size() / 3);
            for (int32_t k = 0; k < corners; ++k) vertices.insert(vertices.end(), {c[k].x, c[k].y, c[k].z});
            indices.insert(indices.end(), {base, base + 1, base + 2});
            if (corners == 4) indices.insert(indices.end(), {base, base + 2, base + 3});
        }
        McdFramework* framework = world.GetFramework();
        McdGeometryRegisterType(framework, kMcdTriangleMesh);
        McdInteractionTableSetElement(framework, kMcdBox, kMcdTriangleMesh);
        McdGeometry* fixed = McdTriangleMeshCreate(framework, vertices.data(), static_cast<int32_t>(vertices.size() / 3),
                                                   indices.data(), static_cast<int32_t>(indices.size() / 3));
        Mover* ground = new Mover;
        world.AddMover(ground);
        CollisionGeometry* g = new CollisionGeometry;
        g->SetGeometry(fixed, Matrix4::Identity().m, 0);
        ground->SetCollisionGeometry(g);
        ground->SetCollisionMaterial(0);
        ground->FreezeHeld();
        AddBoxes();
    }
};

template <class Scene> double TimeSteps() {
    Scene scene;
    return BestSeconds(
        [&] {
            for (int i = 0; i < kSteps; ++i) scene.Step();
        },
        1);
}

template <class Scene> void BM_Resting(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Step();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Resting, GeneratedScene)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Resting, FixedScene)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    GameClock::SetStepTime(kStep);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both rest at the same height (a check that they do the same work).
    std::vector<float> heights;
    {
        GeneratedScene g;
        for (int i = 0; i < kSteps; ++i) g.Step();
        for (Mover* box : g.boxes) heights.push_back(box->GetPosition().y);
    }
    float apart = 0.0f;
    {
        FixedScene f;
        for (int i = 0; i < kSteps; ++i) f.Step();
        for (int n = 0; n < kBoxes; ++n) {
            apart = std::fmax(apart, std::fabs(heights[static_cast<size_t>(n)] - f.boxes[n]->GetPosition().y));
        }
    }
    double generated = 1e30, fixed = 1e30;
    for (int round = 0; round < 20; ++round) {
        generated = std::fmin(generated, TimeSteps<GeneratedScene>() / kSteps);
        fixed = std::fmin(fixed, TimeSteps<FixedScene>() / kSteps);
    }
    printf("40 boxes resting on a land block: StepPhysics through the land's per-pair meshes %.1f us a step, on one "
           "fixed mesh %.1f us: %.2f times (heights apart at most %.4f)\n",
           generated * 1e6, fixed * 1e6, generated / fixed, static_cast<double>(apart));
    return 0;
}
