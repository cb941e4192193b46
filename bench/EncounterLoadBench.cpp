// An encounter's load: the rock fall (its own mover manager with its three rock types, each
// type's script, physics and graphics archive streamed by the manager and its rocks made
// through the type script) counted in frames from the state's spawn until its load has
// reached its sound step with all four rocks in the world, against the frames the archive
// streaming worker alone needs for the same nine archives requested at once, in the same
// run. A frame is one archive upkeep, one tick of the state tree and one manager update
// after a 2 ms pause for the worker. Goal: at most 1.5x.
//
// Where the encounter's frames go (8 against the worker's 3 on the demo rocks): the state
// makes its manager and adds the three types in its first tick; the manager then asks for
// one archive of each type per update (physics, script, graphics: frames 1 to 3), so the
// last ones are read three frames after the worker alone would have started them; once all
// are in it makes one rock of each type per update (frames 6 and 7: type 1 has two), and the
// state, which ticks before the managers update, finds the fourth rock a frame later. That
// is the worker's own time plus five frames, so the ratio stays above 1.5 until the
// archives take ten frames or more to read.
#include "ManagerBenchSupport.h"
#include "actors/characters/GSSmallMovers.h"
#include "core/Archive.h"
#include "gameplay/encounters/GSRockFallState.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "world/World.h"
#include "world/managers/ManagerBanks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTypes = 3;

std::string Base(int i) { return "rock" + std::to_string(i); }

std::vector<std::string> ArchiveNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kTypes; ++i) {
        for (const char* kind : {"_PHY.ARC", "_SCR.ARC", ".ARC"}) names.push_back(Base(i) + kind);
    }
    return names;
}

void WriteRocks() {
    for (int i = 0; i < kTypes; ++i) {
        const std::string base = Base(i);
        managerbench::WriteMoverType(base, base + ".ARC", base + ".mov", "ROCK");
    }
}

Object* MakeRock(const char* type, int32_t, int32_t) { return strcmp(type, "ROCK") == 0 ? new GSRock : nullptr; }

class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

int WorkerFrames() { return managerbench::WorkerFrames(ArchiveNames()); }

class BenchRockFall : public GSRockFallState {
public:
    BenchRockFall() : GSRockFallState(Params()) {}
    static LocalStateParams Params() {
        LocalStateParams p;
        p.regionKind = 12;
        return p;
    }
    bool Loaded() const {
        if (GetRockLoadStep() < 3) return false;
        for (int n = 0; n < kRocks; ++n) {
            if (GetRock(n) == nullptr) return false;
        }
        return true;
    }
};

int EncounterFrames(Root& root) {
    auto* state = new BenchRockFall;
    root.SpawnState(state, false, false);
    int frames = 0;
    for (bool done = false; !done && frames < 10000; ++frames) {
        managerbench::Frame();
        root.Tick();
        ManagerBanks::UpdateAll();
        done = state->Loaded();
    }
    root.KillChildState();
    for (int i = 0; i < 16 && !ManagerBanks::IsBankEmpty(); ++i) {
        UpdateArchives();
        ManagerBanks::UpdateAll();
    }
    for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
        if (MoverMgr* m = ManagerBanks::GetManager(i); m && m->GetState() < MoverMgr::STATE_RELEASE) m->Release();
    }
    for (int i = 0; i < 8; ++i) {
        UpdateArchives();
        ManagerBanks::UpdateAll();
    }
    for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
        if (MoverMgr* m = ManagerBanks::GetManager(i); m && m->DeletesAtOnce()) ManagerBanks::DeleteManager(m);
    }
    ManagerBanks::Reset();
    g_World.DeleteAllMovers();
    return frames;
}

void BM_EncounterLoadAgainstWorker(benchmark::State& state) {
    Root root;
    root.Tick();
    double worker = 0, encounter = 0;
    int runs = 0;
    for (auto _ : state) {
        worker += WorkerFrames();
        encounter += EncounterFrames(root);
        ++runs;
    }
    root.Shutdown();
    state.counters["worker_frames"] = worker / runs;
    state.counters["encounter_frames"] = encounter / runs;
    state.counters["ratio"] = encounter / worker;
}
BENCHMARK(BM_EncounterLoadAgainstWorker)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return managerbench::Main(argc, argv, &WriteRocks, &MakeRock); }
