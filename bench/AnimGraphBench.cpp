// Updating 50 figure graphs of 30 bones a step (a transition between two blends of two
// looping animations each, a head node turning two of the bones towards a target)
// against one plain loop that samples the same four animations' tracks and mixes them
// the same way, in the same run. The goal is at most 2 times the plain loop; the best
// of many rounds of each and their ratio are printed after the benchmark.
#include "ArchiveWriter.h"
#include "BestSeconds.h"
#include "core/ArchivePC.h"
#include "core/ScriptReader.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/HeadAnimNode.h"
#include "scene/keyframes/ArchiveAnimation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFigures = 50;
// The graph script turns B10 and B11 and the plain loop turns bones 10 and 11, so this can't go
// below 12.
constexpr int kBones = 30;
constexpr float kStep = 1.0f / 60.0f;
const char* const kAnims[4] = {"A", "B", "C", "D"};

// One figure with its own model and graph over the shared archive. The head and transition
// pointers are looked up in the graph, which owns the bones that both loops write. The times serve
// the plain loop alone; the graph is advanced by its Update.
struct Figure {
    T_INSTANCE* model = nullptr;
    std::unique_ptr<AnimGraph> graph;
    HeadAnimNode* head = nullptr;
    AnimNode* transition = nullptr;
    float times[4] = {0, 0, 0, 0};
};

Archive* g_Archive = nullptr;
ArchiveAnimation* g_Anim[4] = {};
std::vector<Figure> g_Figures;
PositionedObject g_Target;

// Writes the archive's text: B0 as the root, the other bones as its children, and four animations
// with a track for each bone. A track's keys at 0 and 30 are equal, so it loops without a jump.
std::string Manifest() {
    std::string m = "label FIG\nnode B0 -\n";
    for (int b = 1; b < kBones; ++b) {
        m += "node B" + std::to_string(b) + " B0 pos=0," + std::to_string(b * 0.1) + ",0\n";
    }
    for (int a = 0; a < 4; ++a) {
        m += std::string("animation ") + kAnims[a] + " 30 30\n";
        for (int b = 0; b < kBones; ++b) {
            // Half the angle of the middle key's turn about y, since its sine and cosine go
            // straight into the quaternion. Animation D (a = 3) on B4 gives 0.05 * 4 * 5 = 1, a
            // turn of 2 radians.
            const float turn = 0.05f * static_cast<float>((a + 1) * (b % 5 + 1));
            m += "ftrack B" + std::to_string(b) + " 30 pos=0,0,0,0;15,0," + std::to_string(0.01 * a) +
                 ",0;30,0,0,0 rot=0,0,0,0,1;15,0," + std::to_string(std::sin(turn)) + ",0," +
                 std::to_string(std::cos(turn)) + ";30,0,0,0,1\n";
        }
    }
    return m;
}

void Setup() {
    // mkdtemp writes the made name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/gravonne-bench-anim-XXXXXX";
    const char* made = mkdtemp(pattern);
    const std::string dir = made != nullptr ? made : "/tmp";
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    AnimNodePool::Init(400);
    std::vector<arcwriter::Entry> entries;
    std::string error;
    if (!arcwriter::ParseManifest(Manifest(), dir, &entries, &error)) {
        std::fprintf(stderr, "manifest: %s\n", error.c_str());
        std::exit(1);
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    FILE* f = std::fopen((dir + "/FIG.arc").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The name leaves out the .arc that the file was written with. The load is finished on the
    // next line because the animation and model lookups below need the entries.
    g_Archive = StreamArchive(("#" + dir + "/FIG").c_str(), -1);
    LoadArchiveNow(g_Archive);
    for (int a = 0; a < 4; ++a) {
        g_Anim[a] = g_Archive->FindAnimation(kAnims[a]);
    }
    g_Target.SetPosition(Vec3{2.0f, 1.5f, 4.0f});
    // Nodes 1 and 2 feed blend 3, and 4 and 5 feed blend 6. Transition 7 is named without children
    // and gets the two blends below; group 0 joins it with head node 8.
    const std::string script =
        "{ NUMANIMNODES 9 SINGLEANIMNODE 1 A 0 SINGLEANIMNODE 2 B 0 BLENDANIMNODE 3 1 2 SINGLEANIMNODE 4 C 0 "
        "SINGLEANIMNODE 5 D 0 BLENDANIMNODE 6 4 5 TRANSITIONANIMNODE 7 "
        "HEADANIMNODE 8 2 { 0 -1 B10 MOVE 1 Y -40 40 RZ 1.5 1 0 B11 MOVE 1 Y -30 30 RZ 2 } GROUPNODE 0 2 7 8 }";
    g_Figures.resize(kFigures);
    for (Figure& fig : g_Figures) {
        fig.model = static_cast<T_INSTANCE*>(g_Archive->FindModelAfter("FIG", true, false));
        fig.graph = std::make_unique<AnimGraph>();
        fig.graph->SetMainArchive(g_Archive);
        ScriptReader reader;
        reader.OpenBuffer(script.data(), static_cast<int>(script.size()));
        fig.graph->Read(reader, fig.model);
        reader.CloseAll();
        for (int id : {1, 2, 4, 5}) {
            fig.graph->FindNode(id)->SetPlayMode(ANIM_FORWARD_LOOP);
        }
        // These weights, and the 0.5 of the transition, are repeated as numbers in PlainStep.
        // Change both together, or the two loops no longer mix the same poses.
        fig.graph->FindNode(3)->SetWeight(0.3f);
        fig.graph->FindNode(6)->SetWeight(0.6f);
        fig.transition = fig.graph->FindNode(7);
        fig.transition->AddChild(fig.graph->FindNode(3));
        fig.transition->AddChild(fig.graph->FindNode(6));
        fig.transition->StartTransition(1.0e6f); // held near its start for the whole run
        fig.transition->SetWeight(0.5f);
        fig.head = static_cast<HeadAnimNode*>(fig.graph->FindNode(8));
        fig.head->SetTarget(&g_Target);
        fig.graph->SetRoot(fig.graph->FindNode(0));
    }
}

void GraphStep() {
    for (Figure& fig : g_Figures) {
        fig.head->SamplePose(fig.transition);
        fig.graph->Update(kStep);
    }
}

// ---- The plain loop: the same tracks sampled and mixed, written out.

Quat Mix(Quat a, const Quat& b, float t) {
    float c = QuatDot(a, b);
    // q and -q are the same rotation, so a negative dot is flipped to mix along the shorter arc.
    if (c < 0) {
        a = -a;
        c = -c;
    }
    float s0 = 1 - t, s1 = t;
    // Nearly equal rotations keep the linear weights, as the sine divided by would approach zero.
    // With c = 0.5 and t = 0.5 the angle is 60 degrees and both weights are 0.5 / 0.866 = 0.577.
    if (1 - c > 0.001f) {
        const float o = std::acos(c), so = std::sin(o);
        s0 = std::sin((1 - t) * o) / so;
        s1 = std::sin(t * o) / so;
    }
    return QuatNormaliseOrIdentity(Quat{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w});
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a * (1 - t) + b * t; }

void PlainStep() {
    for (Figure& fig : g_Figures) {
        for (int a = 0; a < 4; ++a) {
            // A step moves the time by 30 / 60 = 0.5, so an animation wraps after about 60 steps.
            fig.times[a] += kStep * 30.0f;
            while (fig.times[a] >= 30.0f) {
                fig.times[a] -= 30.0f;
            }
        }
        for (int b = 0; b < kBones; ++b) {
            Vec3 t[4];
            Quat r[4];
            for (int a = 0; a < 4; ++a) {
                g_Anim[a]->GetTrackTranslation(b, fig.times[a], t[a]);
                g_Anim[a]->GetTrackRotation(b, fig.times[a], r[a]);
            }
            const Vec3 tr = Lerp(Lerp(t[0], t[1], 0.3f), Lerp(t[2], t[3], 0.6f), 0.5f);
            Quat q = Mix(Mix(r[0], r[1], 0.3f), Mix(r[2], r[3], 0.6f), 0.5f);
            // Stands in for the head node's work on its two bones: a fixed turn of 0.5 radians
            // about y (h is the half angle), with no aiming at the target.
            if (b == 10 || b == 11) {
                const float h = 0.25f;
                q = QuatNormaliseOrIdentity(QuatMultiply(Quat{0, std::sin(h), 0, std::cos(h)}, q));
            }
            float m[16];
            BoneMatrixFromPose(tr, q, m);
            // The result goes into the graph's own bones, so storing a matrix is part of the plain
            // loop's time too.
            fig.graph->GetBone(b)->SetMatrix(m);
        }
    }
}

void BM_GraphUpdate(benchmark::State& state) {
    for (auto _ : state) {
        GraphStep();
    }
}
BENCHMARK(BM_GraphUpdate);

void BM_PlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        PlainStep();
    }
}
BENCHMARK(BM_PlainLoop);

} // namespace

int main(int argc, char** argv) {
    // Both step functions work on the globals filled here, so this comes first and stays outside
    // the timings.
    Setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double graph = BestSeconds([] { GraphStep(); }, 300);
    const double plain = BestSeconds([] { PlainStep(); }, 300);
    // The 50 and 30 in the text are typed in and don't follow kFigures and kBones. A ratio over
    // the goal is only printed; the exit code stays 0.
    std::printf("50 figures of 30 bones: graphs %.1f us, plain loop %.1f us a step: %.2f times the plain loop\n",
                graph * 1e6, plain * 1e6, graph / plain);
    return 0;
}
