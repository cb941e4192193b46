/*
 * Helpers for save-file tests: they build save images by hand, make chosen file calls fail or end
 * the process, and give each test a save folder with a demo world. The image helpers share one
 * layout, a 20-byte header before the data. SetUp must run before the folder and career methods,
 * and TearDown undoes the global state it set.
 */
#include "SaveTestSupport.h"

#include "core/GFS.h"
#include "frontend/pc/AutoSaveState.h"
#include "gameplay/ingame/SerializeCareer.h"
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"
#include "states/StateHooks.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

// Copies through memcpy, so the offset need not be aligned; the value is in host byte order and
// four bytes must exist from there.
uint32_t ReadU32(const Bytes& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

void WriteU32(Bytes* bytes, size_t at, uint32_t value) { std::memcpy(&(*bytes)[at], &value, 4); }

// Recomputes the length at 0 and the byte sum at 8, leaving other header bytes alone. Data 1, 2, 3
// gives length 3 and sum 6. The image must hold at least 20 bytes, or the unsigned subtraction
// wraps.
void Reseal(Bytes* save) {
    uint32_t sum = 0;
    for (size_t i = 20; i < save->size(); ++i) {
        sum += (*save)[i];
    }
    WriteU32(save, 0, static_cast<uint32_t>(save->size() - 20));
    WriteU32(save, 8, sum);
}

Bytes HandSave(const Bytes& data, float version) {
    // Sized once and filled in place (GCC 12 at -O2 warns falsely on an insert here).
    Bytes save(20 + data.size(), 0);
    std::copy(data.begin(), data.end(), save.begin() + 20);
    uint32_t bits = 0;
    std::memcpy(&bits, &version, 4);
    WriteU32(&save, 4, bits);
    Reseal(&save);
    return save;
}

namespace {
// Calls are numbered from 0 in their Before phase; filtered-out calls are neither numbered nor
// logged.
int Hook(DurableCall call, DurablePhase phase, const char* path, void* user) {
    FaultPlan* plan = static_cast<FaultPlan*>(user);
    if (plan->filter && call != plan->only) {
        return 0;
    }
    if (phase == DurablePhase::After) {
        // Before has already raised the counter, so the call now ending is calls - 1: with stopAt
        // 2, the third call left calls at 3.
        if (plan->stopAt == plan->calls - 1 && plan->stopPhase == DurablePhase::After) {
            _exit(99);
        }
        return 0;
    }
    const int index = plan->calls++;
    plan->log.push_back(std::string(DurableCallName(call)) + " " + path);
    if (plan->stopAt == index && plan->stopPhase == DurablePhase::Before) {
        // _exit skips destructors and stdio flushing, so buffered data is lost as in a sudden
        // death.
        _exit(99);
    }
    if (plan->always || plan->failAt == index) {
        return plan->error;
    }
    return 0;
}
} // namespace

// The hook keeps the bare pointer, so the plan must live until RemoveFaults.
void InstallFaults(FaultPlan* plan) { SetDurableFaultHook(Hook, plan); }
void RemoveFaults() { SetDurableFaultHook(nullptr, nullptr); }

void SaveFolder::SetUp() {
    SetDocumentsFolderOverride(m_Dir.path().c_str());
    GamePaths::getInstance()->setUp();
    m_World = std::make_unique<TradeWorld>();
    m_World->ReadDemo();
    g_PlayerProfile->SetName("TRUCKER1");
    g_PlayerProfile->m_NameCheck = 0;
    g_PlayerProfile->GetCareer().m_Cash = 1000;
    SetAutoSaveFlag(true);
    SetAutoSaveBusyFlag(nullptr);
    TakeAutoSaveResult();
    SetSaveLoadedFlag(false);
}

void SaveFolder::TearDown() {
    RemoveFaults();
    if (GFS::IsActive()) {
        GFS::Destroy();
    }
    m_World.reset();
    SetDocumentsFolderOverride(nullptr);
    SetAutoSaveFlag(true);
    SetAutoSaveBusyFlag(nullptr);
    TakeAutoSaveResult();
    SetSaveLoadedFlag(false);
}

std::string SaveFolder::File(const std::string& name) const { return m_Dir.file("Gravonne/" + name); }

bool SaveFolder::Has(const std::string& name) const { return access(File(name).c_str(), F_OK) == 0; }

// A file that cannot be opened reads as empty; Has tells the two apart.
Bytes SaveFolder::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SaveFolder::Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> SaveFolder::Files() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(m_Dir.file("Gravonne").c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting keeps comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

Bytes SaveFolder::CareerBytes() const {
    EXPECT_EQ(GFS::Prepare(GFS::MODE_SAVE, 80000, 0.076f, false, nullptr), 1);
    EXPECT_TRUE(SerializeCareer());
    EXPECT_EQ(GFS::Process(false), 1);
    // Copied out before Destroy ends the GFS session that owns the buffer.
    Bytes bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    GFS::Destroy();
    return bytes;
}

int32_t SaveFolder::RunAutoSave(int maxUpdates) {
    AutoSaveState state;
    state.Setup();
    // Stops when Update returns 0 or after maxUpdates calls; Cleanup runs either way.
    for (int i = 0; i < maxUpdates && state.Update() != 0; ++i) {
    }
    state.Cleanup();
    return TakeAutoSaveResult();
}
