// libFuzzer target for save files on disk: the input becomes TRUCKER1.GVX in a save
// folder and the load state reads it, with recovery first. The first byte picks the
// companions: bit 0 a lock (an interrupted save), bit 1 a good backup (a real career
// saved at start-up). Whatever the file holds, the load must end (loaded or failed), end
// its save archive, load the backup when there is one, never load a file the checks
// refuse, and keep the damaged file unless a lock asked for the backup's restore.

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "frontend/MusicTheme.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/SaveFiles.h"
#include "gameplay/ingame/SerializeCareer.h"
#include "platform/win32/Shell.h"
#include "shell/GamePaths.h"
#include "trading/world/GameWorld.h"
#include "trading/world/HiddenObjects.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldTypes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Quiet(const char*, void*) {}

std::string g_WorldText;
std::string g_Folder; // this system's path of the save folder, with "/"
std::vector<uint8_t> g_Backup;
constexpr int32_t kBackupCash = 4321;

void FreshCareer() {
    if (PlayerProfile::Create() == nullptr) {
        std::abort();
    }
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    g_GameWorld->ReadText(g_WorldText.data(), static_cast<int32_t>(g_WorldText.size()), "GameWorld.txt");
    g_HiddenObjects.Clear();
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(g_Folder + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(g_Folder + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetDebugPrintSink(&Quiet, nullptr);
    std::ifstream in(GV_SOURCE_DIR "/gamescripts/GameWorld.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    g_WorldText = text.str();
    char documents[] = "/tmp/gravonne-savefuzz-XXXXXX";
    if (g_WorldText.empty() || mkdtemp(documents) == nullptr) {
        std::abort();
    }
    SetDocumentsFolderOverride(documents);
    GamePaths::getInstance()->setUp();
    g_Folder = std::string(documents) + "/Gravonne/";
    // The backup: a career under way.
    FreshCareer();
    g_PlayerProfile->StartCareer(800);
    g_PlayerProfile->GetCareer().m_Cash = kBackupCash;
    if (GFS::Prepare(GFS::MODE_SAVE, SaveFiles::CAPACITY, SaveFiles::VERSION, false, nullptr) != 1 ||
        !SerializeCareer() || GFS::Process(false) != 1) {
        std::abort();
    }
    g_Backup.assign(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    GFS::Destroy();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 100000) {
        return 0;
    }
    const bool lock = (data[0] & 1) != 0;
    const bool backup = (data[0] & 2) != 0;
    SaveFiles::Delete("TRUCKER1");
    WriteFile("TRUCKER1.GVX", data + 1, size - 1);
    if (lock) {
        WriteFile("TRUCKER1.GVX.lock", nullptr, 0);
    }
    if (backup) {
        WriteFile("TRUCKER1.GVX.bak", g_Backup.data(), g_Backup.size());
    }
    const bool fileGood = SaveFiles::CheckBytes(data + 1, size - 1) == SaveFiles::Check::Good;

    FreshCareer();
    g_PlayerProfile->GetCareer().m_Cash = 1;
    int32_t step = -1;
    {
        GSPCLoadGameState load("TRUCKER1");
        load.Setup();
        for (int i = 0; i < 40; ++i) {
            if (load.Update() == 0) {
                step = GSPCLoadGameState::STEP_DONE;
                break;
            }
            if (load.GetStep() == GSPCLoadGameState::STEP_WAIT) {
                step = GSPCLoadGameState::STEP_WAIT;
                break;
            }
        }
    }
    if (step < 0 || GFS::IsActive()) {
        std::abort(); // every load ends, and ends its archive
    }
    if (step == GSPCLoadGameState::STEP_DONE && !fileGood && !backup) {
        std::abort(); // a file the checks refuse never loads
    }
    if (backup && step != GSPCLoadGameState::STEP_DONE) {
        std::abort(); // a good backup is always there to load
    }
    if (backup && (lock || !fileGood) && g_PlayerProfile->GetCareer().m_Cash != kBackupCash) {
        std::abort(); // the backup was the one to load
    }
    if (!lock && ReadFile("TRUCKER1.GVX") != std::vector<uint8_t>(data + 1, data + size)) {
        std::abort(); // a load changes no file without a lock
    }
    if (access((g_Folder + "TRUCKER1.GVX.lock").c_str(), F_OK) == 0) {
        std::abort(); // recovery removes the lock
    }
    return 0;
}
