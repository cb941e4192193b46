// An encounter's load: the rock fall (its own mover manager with its three rock types, each
// type's script, physics and graphics archive streamed by the manager and its rocks made
// through the type script) counted in frames from the state's spawn until its load has
// reached its sound step with all four rocks in the world, against the frames the archive
// streaming worker alone needs for the same nine archives requested at once, in the same
// run. A frame is one archive upkeep, one tick of the state tree and one manager update
// after a 2 ms pause for the worker. Goal: at most 1.5x.
#include "ArchiveWriter.h"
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

void Write(const std::string& file, const std::string& entry, const std::string& bytes) {
    arcwriter::Entry e;
    e.type = 0;
    e.name = entry;
    e.record.assign(bytes.begin(), bytes.end());
    const std::vector<uint8_t> image = arcwriter::Build({e});
    FILE* f = fopen(file.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(image.data(), 1, image.size(), f);
    fclose(f);
}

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
        Write(base + "_PHY.ARC", "x", std::string(4096, 'p'));
        Write(base + ".ARC", "x", std::string(65536, 'g'));
        Write(base + "_SCR.ARC", base + ".mov", "MOVER { MOVER-TYPE ROCK { MOVER { NAME " + base + " } } }\n");
    }
}

Object* MakeRock(const char* type, int32_t, int32_t) { return strcmp(type, "ROCK") == 0 ? new GSRock : nullptr; }

class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

void Frame() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    UpdateArchives();
}

int WorkerFrames() {
    std::vector<Archive*> archives;
    for (const std::string& name : ArchiveNames()) archives.push_back(StreamArchive(name.c_str()));
    int frames = 0;
    for (bool all = false; !all && frames < 10000; ++frames) {
        Frame();
        all = true;
        for (Archive* a : archives) all = all && a && a->IsLoaded();
    }
    for (Archive*& a : archives) ReleaseArchive(&a);
    for (int i = 0; i < 8; ++i) UpdateArchives();
    return frames;
}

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
        Frame();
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

int main(int argc, char** argv) {
    char pattern[] = "/tmp/gravonne-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 1;
    WriteRocks();
    GameClock::SetStepTime(1.0f / 60.0f);
    g_World.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    g_World.characterFactory = &MakeRock;
    ManagerBanks::Reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_World.DeleteAllMovers();
    UnloadAllArchives();
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
    return 0;
}
