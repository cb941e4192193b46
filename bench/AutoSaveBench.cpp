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
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"
#include "states/StateHooks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldTypes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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
    std::ifstream in(GV_SOURCE_DIR "/GameSpecific/scripts/GameWorld.txt", std::ios::binary);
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

void BM_AutoSaveAgainstPlainWrite(benchmark::State& state) {
    SetDebugPrintSink(&Quiet, nullptr);
    const std::string documents = MakeDocuments();
    SetDocumentsFolderOverride(documents.c_str());
    GamePaths::getInstance()->setUp();
    DemoCareer();
    SetAutoSaveFlag(true);
    AutoSave(); // the first save, so that every timed one also makes the backup
    const std::string folder = documents + "/Gravonne/";
    std::ifstream in(folder + "TRUCKER1.GVX", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TimeInTurns(
        state, "autosave_us", [] { AutoSave(); }, [&] { PlainWrite(folder + "PLAIN.BIN", bytes); }, [] {});
    state.counters["save_bytes"] = static_cast<double>(bytes.size());
    SaveFiles::Delete("TRUCKER1");
    unlink((folder + "PLAIN.BIN").c_str());
    rmdir(folder.c_str());
    rmdir(documents.c_str());
    SetDocumentsFolderOverride(nullptr);
    PlayerProfile::Destroy();
}

} // namespace

BENCHMARK(BM_AutoSaveAgainstPlainWrite)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
