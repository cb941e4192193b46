// One world step of 20 characters riding a trailer (the placement that glues each root
// bone to the trailer's ride node, then the character's update with the ride's move
// step) beside one world step of 20 plain characters running the same one-move network
// (moved as far, read back and updated), in the same run. The goal is at most
// 1.5 times the plain characters; the best of many rounds of each and their ratio are
// printed after the benchmark.
#include "BestSeconds.h"
#include "actors/characters/GSCharacter.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"
#include "world/movers/Character.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRiders = 20;

// A named node at a fixed place in its mover's axes.
class Pin : public T_NODE {
public:
    Pin(const char* name, const Mover* owner, Vec3 local) : label(name), owner(owner), local(local) {}
    const char* GetName() override { return label.c_str(); }
    T_INSTANCE* FindChild(const char* name) override {
        for (auto& c : children) {
            if (StrEqualNoCase(c->label.c_str(), name)) return c.get();
        }
        return nullptr;
    }
    void GetWorldPosition(Vec3* p) override { *p = owner->GetPosition() + owner->ToWorld(local); }
    std::string label;
    const Mover* owner;
    Vec3 local;
    std::vector<std::unique_ptr<Pin>> children;
};

class Anim : public AnimNode {
public:
    bool IsPlaying() override { return true; }
    float GetLength() override { return 300.0f; }
    float GetTime() override { return 100.0f; }
};

class Rider : public GSHijacker {
public:
    void OnNodeRunning(MoveNode* node) override {
        StepRide(node);
        ClearRequests();
    }
};

const char kNetwork[] = "MOVER { } PATH-MOVER { } CHARACTER { MOVEMAN { NUMMOVENODES 1 NUMACTIONS 1 "
                        "NUMGLOBALACTIONS 0 NUMGLOBALACTIONNODES 0 NUMMOVELINKS 0 SINANIMMOVENODE 502 ride 10 } }";

std::vector<std::unique_ptr<Pin>> g_Scenes;

void Build(Character* c) {
    AnimGraph& graph = c->GetAnimGraph();
    graph.Resize(1);
    graph.AddNode(10, new Anim);
    auto scene = std::make_unique<Pin>("FIGURE", c, Vec3{0, 0, 0});
    scene->children.push_back(std::make_unique<Pin>("Bip01", c, Vec3{0, 1, 0}));
    c->m_Instance = scene.get();
    g_Scenes.push_back(std::move(scene));
    ScriptReader r;
    r.OpenBuffer(kNetwork, static_cast<int>(sizeof(kNetwork) - 1), "bench.chr");
    r.NextToken();
    c->ReadScript(r);
}

struct Scene {
    Mover trailer;
    std::vector<std::unique_ptr<Rider>> riders;
    std::vector<std::unique_ptr<Character>> plain;
    Scene() {
        AnimNodePool::Init(4 * kRiders);
        GameClock::SetStepTime(1.0f / 60.0f);
        auto node = std::make_unique<Pin>("TRAILER", &trailer, Vec3{0, 0, 0});
        node->children.push_back(std::make_unique<Pin>("Bikerpos", &trailer, Vec3{0.0f, 1.5f, -2.0f}));
        trailer.m_Instance = node.get();
        g_Scenes.push_back(std::move(node));
        for (int i = 0; i < kRiders; ++i) {
            riders.push_back(std::make_unique<Rider>());
            Build(riders.back().get());
            riders.back()->Reset();
            riders.back()->SetRiddenVehicle(&trailer);
            plain.push_back(std::make_unique<Character>());
            Build(plain.back().get());
            plain.back()->Reset();
        }
    }
    void StepRiders() {
        trailer.SetPosition(trailer.GetPosition() + Vec3{0.0f, 0.0f, 0.3f});
        for (auto& r : riders) {
            r->SyncFromBody();
            r->Update();
        }
    }
    void StepPlain() {
        for (auto& c : plain) {
            // Moving as far as the trailer carries the riders, so that both probe new ground.
            c->SetPosition(c->GetPosition() + Vec3{0.0f, 0.0f, 0.3f});
            c->SyncFromBody();
            c->Update();
        }
    }
};

Scene* g_Scene = nullptr;

void BM_RidingCharacters(benchmark::State& state) {
    for (auto _ : state) g_Scene->StepRiders();
}
BENCHMARK(BM_RidingCharacters);

void BM_PlainCharacters(benchmark::State& state) {
    for (auto _ : state) g_Scene->StepPlain();
}
BENCHMARK(BM_PlainCharacters);

} // namespace

int main(int argc, char** argv) {
    g_Scene = new Scene;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto riders = [] {
        for (int i = 0; i < 200; ++i) g_Scene->StepRiders();
    };
    const auto plain = [] {
        for (int i = 0; i < 200; ++i) g_Scene->StepPlain();
    };
    const double r = BestSeconds(riders, 50);
    const double p = BestSeconds(plain, 50);
    std::printf("riding %.3f us a step, plain %.3f us a step, ratio %.2f (goal at most 1.5)\n", r / 200 * 1e6,
                p / 200 * 1e6, r / p);
    for (auto& rider : g_Scene->riders) rider->m_Instance = nullptr;
    for (auto& c : g_Scene->plain) c->m_Instance = nullptr;
    g_Scene->trailer.m_Instance = nullptr;
    return 0;
}
