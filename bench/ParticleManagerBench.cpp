// The in-game particle manager with 400 live instances (four pooled definitions of 100
// instances, each a clone of its archive's emitter node, spawned with a lifetime that
// outlasts the run): its per-step update (vehicle slots, the live list, lifetimes, each
// emitter's step) and its draw, beside the same 400 clones of the same four nodes
// stepped and drawn directly from a plain array, in turns in one run. Both emit into the
// renderer's particle ring, which is emptied between turns outside the timing (its own
// update and draw are the same for both and measured by particle_bench). Each turn is
// 60 steps; the best turn of each and their ratio are printed. Goal: at most 1.3 times
// the plain array.
#include "ArchiveWriter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/ScriptReader.h"
#include "gameplay/ingame/ParticleManager.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/T_NODE.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDefinitions = 4;
constexpr int kPerDefinition = 100;
constexpr int kSteps = 60;
constexpr int kRounds = 30;
constexpr float kStep = 1.0f / 60.0f;

// Four systems and a continuously emitting node for each (every 0.05 s, with spreads).
const char kManifest[] = R"(
particles SYS0 -1 0 1.0 0.1 0.1 0 0 0 255 255 255 255
particles SYS1 -1 2 1.0 0.1 0.1 0 0 0 255 200 64 255
particles SYS2 -1 0 1.5 0.3 0.3 0.2 0.2 1 160 160 160 200
particles SYS3 -1 1 1.0 0.2 0.2 0 0 0 64 128 255 255
emitter FX0 - system=0 interval=0.05 intervalspread=0.02 speed=3 speedspread=1 spread=0.5 emitflags=15
emitter FX1 - system=1 interval=0.05 intervalspread=0.02 speed=5 speedspread=2 spread=0.8 emitflags=15
emitter FX2 - system=2 interval=0.05 intervalspread=0.02 speed=1 speedspread=1 spread=1.0 emitflags=15
emitter FX3 - system=3 interval=0.05 intervalspread=0.02 speed=2 speedspread=1 spread=0.3 emitflags=15
)";

const char kScript[] = "NUMDEFS 4 ARCNAME BENCH.arc MAXVEHICLES 8\n"
                       "DEFINITION fx0 { NUMINSTANCES 100 LIFETIME 1000000 INSTANCENAME FX0 }\n"
                       "DEFINITION fx1 { NUMINSTANCES 100 LIFETIME 1000000 INSTANCENAME FX1 }\n"
                       "DEFINITION fx2 { NUMINSTANCES 100 LIFETIME 1000000 INSTANCENAME FX2 }\n"
                       "DEFINITION fx3 { NUMINSTANCES 100 LIFETIME 1000000 INSTANCENAME FX3 }\n";

Vec3 Place(int n) {
    const float a = 6.2831855f * static_cast<float>(n) / (kDefinitions * kPerDefinition);
    return Vec3{20.0f * std::cos(a), 1.0f + static_cast<float>(n % 7), 20.0f * std::sin(a)};
}

struct Plain {
    std::vector<T_INSTANCE*> masters;
    std::vector<T_INSTANCE*> nodes;
    void Step() {
        for (T_INSTANCE* node : nodes) node->AdvanceAnim(kStep);
        for (T_INSTANCE* node : nodes) node->Draw();
    }
};

template <class F> double Turn(F step) {
    spResetParticles();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    char pattern[] = "/tmp/gravonne-bench-particles-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    std::vector<arcwriter::Entry> entries;
    std::string error;
    if (!arcwriter::ParseManifest(kManifest, folder, &entries, &error)) {
        printf("the bench's archive did not parse: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    const std::string file = folder + "/BENCH.arc";
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) return 1;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    RegisterEffectArchiveTypes();
    const std::string name = "#" + folder + "/BENCH";
    Archive* archive = LoadArchive(name.c_str());
    if (archive == nullptr || archive->GetState() != ARCHIVE_LOADED) {
        printf("the bench's archive did not load\n");
        return 1;
    }

    GSPooledParticleManager manager;
    ScriptReader reader;
    reader.OpenBuffer(kScript, static_cast<int>(sizeof kScript - 1), "bench particles");
    for (reader.NextToken(); reader.HasToken(); reader.NextToken()) manager.ReadScript(reader);
    reader.CloseAll();
    manager.BuildPools(archive);
    Plain plain;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3 rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int n = 0; n < kDefinitions * kPerDefinition; ++n) {
        const int d = n % kDefinitions;
        manager.Spawn(d, Place(n), up, 0, -1.0f, -1, 0.0f);
        char node[8];
        snprintf(node, sizeof node, "FX%d", d);
        T_INSTANCE* master = static_cast<T_INSTANCE*>(archive->GetInstance(node, false));
        T_INSTANCE* clone = master->Clone();
        auto* emitter = static_cast<ParticleEmitter*>(clone);
        const Vec3 p = Place(n);
        const float m[16] = {rows[0].x, rows[0].y, rows[0].z, 0, rows[1].x, rows[1].y, rows[1].z, 0,
                             rows[2].x, rows[2].y, rows[2].z, 0, p.x,       p.y,       p.z,       1};
        emitter->SetWorldMatrix(m);
        emitter->ResetAge();
        emitter->StartEmitting();
        plain.masters.push_back(master);
        plain.nodes.push_back(clone);
    }
    const int live = manager.CountLive();

    double pooled = 1e30, direct = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        pooled = std::fmin(pooled, Turn([&] {
                               manager.Update(kStep);
                               manager.Draw();
                           }));
        direct = std::fmin(direct, Turn([&] { plain.Step(); }));
    }
    std::printf("%d live particle instances: the manager's update and draw %.1f us a step, the same nodes stepped "
           "and drawn directly %.1f us: %.2f times (goal: at most 1.3)%s\n",
           live, pooled / kSteps * 1e6, direct / kSteps * 1e6, pooled / direct,
           live == kDefinitions * kPerDefinition ? "" : " [not every instance is live]");
    std::fflush(stdout);

    for (size_t i = 0; i < plain.nodes.size(); ++i) T_NODE::FreeCopy(plain.masters[i], plain.nodes[i]);
    manager.Reset();
    ReleaseArchive(&archive);
    UnloadAllArchives();
    std::remove(file.c_str());
    rmdir(folder.c_str());
    return live == kDefinitions * kPerDefinition ? 0 : 1;
}
