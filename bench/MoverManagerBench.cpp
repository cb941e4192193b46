// Bringing a family of 10 movers in through a mover manager (ten crate types of one mover
// each, each type's physics, script and graphics archive streamed one request per update
// and its mover made through its type script), counted in frames from AddMoverType until
// all ten are in the world, against the frames the archive streaming worker alone needs
// for the same 30 archives requested at once, in the same run. A frame is one archive
// upkeep (and one manager update) after a 2 ms pause for the worker. Goal: at most 1.5x.
#include "ManagerBenchSupport.h"
#include "core/Archive.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/managers/ManagerBanks.h"
#include "world/movers/Mover.h"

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

constexpr int kTypes = 10;

std::string Base(int i) { return "FAM" + std::to_string(i); }

void WriteFamilies() {
    for (int i = 0; i < kTypes; ++i) {
        const std::string base = Base(i);
        managerbench::WriteMoverType(base, base + "_GRA.ARC", base + ".MVR", "GENERIC");
    }
}

Object* MakeGeneric(const char* type, int32_t, int32_t) { return strcmp(type, "GENERIC") == 0 ? new Mover : nullptr; }

// Frames until every archive of the families has loaded, all requested at once.
int WorkerFrames() {
    std::vector<std::string> names;
    for (int i = 0; i < kTypes; ++i) {
        for (const char* kind : {"_PHY.ARC", "_SCR.ARC", "_GRA.ARC"}) names.push_back(Base(i) + kind);
    }
    return managerbench::WorkerFrames(names);
}

int ManagerFrames() {
    MoverMgrDesc desc;
    desc.SetName("BENCH");
    desc.typeSlotCount = kTypes;
    MoverMgr* mgr = ManagerBanks::CreateNewManager(desc);
    int32_t ids[kTypes];
    for (int i = 0; i < kTypes; ++i) {
        MoverTypeDesc type((Base(i) + ".MVR").c_str(), nullptr, nullptr, nullptr, 0, 0, 1, 0, nullptr, 0, 0, 1);
        ids[i] = ManagerBanks::AddMoverType(mgr, type, false);
    }
    int frames = 0;
    for (int in = 0; in < kTypes && frames < 10000; ++frames) {
        managerbench::Frame();
        ManagerBanks::UpdateAll();
        in = 0;
        for (int32_t id : ids) in += g_World.FindMoverByType(id) ? 1 : 0;
    }
    ManagerBanks::ReleaseAll();
    for (int i = 0; i < 8 && !ManagerBanks::IsBankEmpty(); ++i) {
        UpdateArchives();
        ManagerBanks::UpdateAll();
    }
    return frames;
}

void BM_ManagerAgainstWorker(benchmark::State& state) {
    double worker = 0, manager = 0;
    int runs = 0;
    for (auto _ : state) {
        worker += WorkerFrames();
        manager += ManagerFrames();
        ++runs;
    }
    state.counters["worker_frames"] = worker / runs;
    state.counters["manager_frames"] = manager / runs;
    state.counters["ratio"] = manager / worker;
}
BENCHMARK(BM_ManagerAgainstWorker)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return managerbench::Main(argc, argv, &WriteFamilies, &MakeGeneric); }
