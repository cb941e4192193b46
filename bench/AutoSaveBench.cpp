// A full auto-save of a demo career (backup copy, lock, serialising, the temp file
// written, flushed, read back and renamed, the lock removed, with every folder sync),
// beside one plain write and fsync of the same bytes into the same folder, timed in
// turns in the same run. The counter "ratio" is the auto-save's time over the plain
// write's (goal: at most 5; two durable files are the floor).
//
// The save folder is made under $GV_BENCH_DIR when set, else under the working folder,
// so that both run on the disk being measured.

#include "InTurns.h"
#include "core/DebugPrint.h"
#include "frontend/pc/AutoSaveState.h"
#include "frontend/pc/SaveFiles.h"
#include "platform/win32/DurableFiles.h"
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"
#include "states/StateHooks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldTypes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Quiet(const char*, void*) {}

std::string MakeDocuments() {
    const char* base = getenv("GV_BENCH_DIR");
    std::string pattern = std::string(base && base[0] ? base : ".") + "/autosave-bench-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) == nullptr) {
        std::abort();
    }
    return path.data();
}

void DemoCareer() {
    std::ifstream in(GV_SOURCE_DIR "/gamescripts/GameWorld.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string world = text.str();
    if (world.empty() || PlayerProfile::Create() == nullptr) {
        std::abort();
    }
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    g_GameWorld->ReadText(world.data(), static_cast<int32_t>(world.size()), "GameWorld.txt");
    g_PlayerProfile->StartCareer(800);
    g_PlayerProfile->SetName("TRUCKER1");
    g_PlayerProfile->m_NameCheck = 0;
}

void AutoSave() {
    AutoSaveState save;
    save.Setup();
    while (save.Update() != 0) {
    }
    save.Cleanup();
    if (TakeAutoSaveResult() != AUTOSAVE_SAVED) {
        std::abort();
    }
}

void PlainWrite(const std::string& path, const std::vector<char>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || fsync(fd) != 0) {
        std::abort();
    }
    close(fd);
}

// Where a save's time goes: each file call, timed through the file layer's hook and
// named by its kind and the file's suffix ("flush .GVX.tmp"), in microseconds per save.
struct CallTimes {
    std::map<std::string, double> total;
    std::chrono::steady_clock::time_point started;
};

int TimeCall(DurableCall call, DurablePhase phase, const char* path, void* user) {
    auto* times = static_cast<CallTimes*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (phase == DurablePhase::Before) {
        times->started = now;
        return 0;
    }
    const char* file = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            file = p + 1;
        }
    }
    const char* dot = strchr(file, '.');
    std::string key = DurableCallName(call);
    if (call != DurableCall::SyncFolder) {
        key += std::string(" ") + (dot ? dot : "");
    }
    times->total[key] += std::chrono::duration<double, std::micro>(now - times->started).count();
    return 0;
}

// A save folder under a fresh documents folder with the demo career saved once, so
// that every timed save also makes the backup. Answers the save folder.
std::string SetUpFolder(std::string* documents) {
    SetDebugPrintSink(&Quiet, nullptr);
    *documents = MakeDocuments();
    SetDocumentsFolderOverride(documents->c_str());
    GamePaths::getInstance()->setUp();
    DemoCareer();
    SetAutoSaveFlag(true);
    AutoSave();
    return *documents + "/Gravonne/";
}

void TearDownFolder(const std::string& documents, const std::string& folder) {
    SaveFiles::Delete("TRUCKER1");
    unlink((folder + "PLAIN.BIN").c_str());
    rmdir(folder.c_str());
    rmdir(documents.c_str());
    SetDocumentsFolderOverride(nullptr);
    PlayerProfile::Destroy();
}

void BM_AutoSaveCalls(benchmark::State& state) {
    std::string documents;
    const std::string folder = SetUpFolder(&documents);
    CallTimes times;
    double all = 0.0;
    SetDurableFaultHook(&TimeCall, &times);
    std::map<int32_t, double> steps;
    for (auto _ : state) {
        AutoSaveState save;
        save.Setup();
        for (;;) {
            const int32_t step = save.GetStep();
            const auto t0 = std::chrono::steady_clock::now();
            const int32_t answer = save.Update();
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            steps[step] += us;
            all += us;
            if (answer == 0) {
                break;
            }
        }
        save.Cleanup();
        if (TakeAutoSaveResult() != AUTOSAVE_SAVED) {
            std::abort();
        }
    }
    SetDurableFaultHook(nullptr, nullptr);
    const double n = double(state.iterations());
    double calls = 0.0;
    for (const auto& [key, us] : times.total) {
        state.counters[key] = us / n;
        calls += us;
    }
    for (const auto& [step, us] : steps) {
        state.counters["step " + std::to_string(step)] = us / n;
    }
    state.counters["autosave_us"] = all / n;
    state.counters["outside_calls_us"] = (all - calls) / n;
    TearDownFolder(documents, folder);
}

void BM_AutoSaveAgainstPlainWrite(benchmark::State& state) {
    std::string documents;
    const std::string folder = SetUpFolder(&documents);
    std::ifstream in(folder + "TRUCKER1.GVX", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TimeInTurns(
        state, "autosave_us", [] { AutoSave(); }, [&] { PlainWrite(folder + "PLAIN.BIN", bytes); }, [] {});
    state.counters["save_bytes"] = static_cast<double>(bytes.size());
    TearDownFolder(documents, folder);
}

} // namespace

BENCHMARK(BM_AutoSaveAgainstPlainWrite)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AutoSaveCalls)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
