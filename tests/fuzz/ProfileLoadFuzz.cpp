// libFuzzer target for loading saved profiles through PlayerProfile::Serialize, over the
// demo trading world. The first byte picks the input's use:
//   odd:  edits of a real save of a career under way (made at start-up): the next two
//         bytes cut it short (0: keep the length), then (offset, byte) triples, offsets
//         of two bytes little-endian into the data; the header is made to agree;
//   even: the rest is a whole save file (header and data), its checks skipped when
//         bit 1 is set.
// A profile that loads must then play on (journeys, a sale, a career set-up) and save
// and load again; a load that fails must leave no save archive active.

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "core/RandNum.h"
#include "trading/world/GameWorld.h"
#include "trading/world/HiddenObjects.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldTypes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Quiet(const char*, void*) {}

std::string g_WorldText;
std::vector<uint8_t> g_Save;

void FreshWorld() {
    if (PlayerProfile::Create() == nullptr) {
        std::abort();
    }
    g_GameWorld->Reset();
    ResetWorldArrayIndices();
    g_GameWorld->ReadText(g_WorldText.data(), static_cast<int32_t>(g_WorldText.size()), "GameWorld.txt");
    g_HiddenObjects.Clear();
}

std::vector<uint8_t> Save() {
    if (GFS::Prepare(GFS::MODE_SAVE, PlayerProfile::SAVE_BYTES, PlayerProfile::SAVE_VERSION, false, nullptr) != 1 ||
        !g_PlayerProfile->Serialize() || GFS::Process(false) != 1) {
        std::abort(); // a profile that loaded always saves
    }
    std::vector<uint8_t> bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    GFS::Destroy();
    return bytes;
}

bool Load(const uint8_t* bytes, size_t size, bool skipChecks) {
    const int32_t capacity = static_cast<int32_t>(size < GFS::HEADER_BYTES ? GFS::HEADER_BYTES : size);
    if (GFS::Prepare(GFS::MODE_LOAD, capacity, PlayerProfile::SAVE_VERSION, false, nullptr) != 1) {
        std::abort();
    }
    std::memcpy(GFS::GetBase(), bytes, size);
    bool ok = GFS::Process(skipChecks) == 1 && g_PlayerProfile->Serialize();
    if (GFS::IsActive()) {
        GFS::Destroy();
    }
    return ok;
}

// The save with the edits of `data` (see the file comment), its header made to agree.
std::vector<uint8_t> Edited(const uint8_t* data, size_t size) {
    std::vector<uint8_t> save = g_Save;
    uint32_t length = static_cast<uint32_t>(save.size() - GFS::HEADER_BYTES);
    if (size >= 2) {
        const uint32_t cut = static_cast<uint32_t>(data[0] | (data[1] << 8)) * 4u;
        if (cut != 0 && cut < length) {
            length = cut;
        }
        data += 2;
        size -= 2;
    }
    for (; size >= 3; data += 3, size -= 3) {
        const uint32_t at = static_cast<uint32_t>(data[0] | (data[1] << 8)) % length;
        save[GFS::HEADER_BYTES + at] = data[2];
    }
    save.resize(GFS::HEADER_BYTES + length);
    uint32_t sum = 0;
    for (size_t i = GFS::HEADER_BYTES; i < save.size(); ++i) {
        sum += save[i];
    }
    std::memcpy(&save[0], &length, 4);
    std::memcpy(&save[8], &sum, 4);
    return save;
}

// What a loaded career does next; every call must hold up whatever the save said.
void PlayOn() {
    CareerState& career = g_PlayerProfile->GetCareer();
    for (int journey = 0; journey < 2; ++journey) {
        g_GameWorld->AdvanceJourney();
        g_GameWorld->TickMissions();
        g_PlayerProfile->CountDownJourneys();
    }
    career.GetCargoValue(g_GameWorld->GetTrader(0), true);
    career.GetMainCargoId();
    career.m_TrailerHold.SellAllTo(&career, g_GameWorld->GetTrader(1));
    g_GameWorld->m_GalleryMap.CheckUnlocks(-1);
    g_PlayerProfile->PayBonusTally();
    GameLaunchInfo::SetupCareer(nullptr, false, -1, -1, nullptr, -1, false, -1, -1);
    if (RandNum::GetLevel() != 0) {
        std::abort(); // a seed level left open
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetDebugPrintSink(&Quiet, nullptr);
    std::ifstream in(GV_SOURCE_DIR "/gamescripts/GameWorld.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    g_WorldText = text.str();
    if (g_WorldText.empty()) {
        std::abort();
    }
    // A career under way: cargo, statistics, a paid juror, journeys, hidden objects.
    FreshWorld();
    g_PlayerProfile->StartCareer(800);
    CareerState& career = g_PlayerProfile->GetCareer();
    career.RecordSale(g_GameWorld->GetLocation(1), &g_GameWorld->m_Resources[0], 120, 4);
    career.m_BonusTally.AddEvent(3, 200);
    g_GameWorld->m_Jurors[0].PayAll();
    g_GameWorld->AdvanceJourney();
    bool existed = false;
    g_HiddenObjects.Add(3, "HST_BARREL", 1, 2, &existed);
    GameLaunchInfo::SetupMission(nullptr, false, 1, -1, false, -1, -1);
    g_Save = Save();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 17)) {
        return 0;
    }
    FreshWorld();
    bool loaded = false;
    if (data[0] & 1) {
        const std::vector<uint8_t> save = Edited(data + 1, size - 1);
        loaded = Load(save.data(), save.size(), false);
    } else {
        loaded = Load(data + 1, size - 1, (data[0] & 2) != 0);
    }
    if (GFS::IsActive()) {
        std::abort(); // every load ends its archive
    }
    if (loaded) {
        PlayOn();
        const std::vector<uint8_t> again = Save();
        if (!Load(again.data(), again.size(), false)) {
            std::abort(); // what this program saves, it loads
        }
    }
    return 0;
}
