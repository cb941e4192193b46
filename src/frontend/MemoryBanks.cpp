#include "frontend/MemoryBanks.h"

#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"

namespace {

constexpr uint32_t SLOT_RECORDS = 50000;
constexpr uint32_t DATA = 1;
constexpr uint32_t GRAPHICS = 2;
constexpr uint32_t SOUND = 3;
constexpr uint32_t DATA_SLOT = 4096;
constexpr uint32_t GRAPHICS_SLOT = 32768;
constexpr uint32_t SOUND_SLOT = 8192;

const MemoryBankRow kBanks[] = {
    {"Static Graphics", &g_StaticGraphicsBank, nullptr, GRAPHICS, 0, 1417, GRAPHICS_SLOT},
    {"Graphics", &g_GraphicsBank, &g_StaticGraphicsBank, GRAPHICS, 1000, 1000, GRAPHICS_SLOT},
    {"Static Sound", &g_StaticSoundBank, nullptr, SOUND, 0, 1500, SOUND_SLOT},
    {"Sound", &g_SoundBank, &g_StaticSoundBank, SOUND, 840, 840, SOUND_SLOT},
    // Data holds a town scene's cut-scene, scripts and the cast's animation memory (a shop's
    // two full-size characters alone take 976 slots): 1024 slots more than the original
    // 1500, so that every shop and bar scene loads its cast.
    {"Static Data", &g_StaticDataBank, nullptr, DATA, 0, 2932, DATA_SLOT},
    {"Data", &g_DataBank, &g_StaticDataBank, DATA, 2524, 2524, DATA_SLOT},
    {"Land Physics", &g_LandPhysicsBank, &g_StaticDataBank, DATA, 983040 / DATA_SLOT, 4, 245760},
    {"Land Graphics", &g_LandGraphicsBank, &g_StaticGraphicsBank, GRAPHICS, 10485760 / GRAPHICS_SLOT, 4, 2621440},
    {"Land Sound", &g_LandSoundBank, &g_StaticSoundBank, SOUND, 2949120 / SOUND_SLOT, 4, 737280},
    {"Land Anims", &g_LandAnimsBank, &g_StaticDataBank, DATA, 557056 / DATA_SLOT, 4, 139264},
    {"Fiddler", &g_FiddlerBank, &g_StaticDataBank, DATA, 131072 / DATA_SLOT, 1, 131072},
};
constexpr int kBankCount = static_cast<int>(sizeof(kBanks) / sizeof(kBanks[0]));

T_ARCBANK* MakeBank(const MemoryBankRow& row) {
    T_ARCBANK* parent = row.parent ? *row.parent : nullptr;
    if (row.parent && parent == nullptr) {
        DebugPrint("ERROR: CreateMemoryBanks: bank %s has no parent\n", row.name);
        return nullptr;
    }
    T_ARCBANK* bank = row.kind == SOUND ? T_ARCBANK::CreateSubBankKind3(parent, row.parentSlots, row.name)
                                        : T_ARCBANK::CreateSubBank(parent, row.parentSlots, row.name);
    if (bank == nullptr) {
        return nullptr;
    }
    bank->SetMemoryKind(row.kind);
    if (!bank->Allocate(row.slots, row.slotSize, 0)) {
        DebugPrint("ERROR: CreateMemoryBanks: bank %s has no memory\n", row.name);
        bank->SetReleaseAtOnce(true);
        T_ARCBANK::Release(&bank);
        return nullptr;
    }
    return bank;
}

} // namespace

const MemoryBankRow* GetMemoryBankTable(int* count) {
    if (count) {
        *count = kBankCount;
    }
    return kBanks;
}

bool CreateMemoryBanks() {
    if (!T_ARCBANK::InitSlotPool(SLOT_RECORDS)) {
        return false;
    }
    bool ok = true;
    for (const MemoryBankRow& row : kBanks) {
        if (*row.global != nullptr) {
            continue; // made by an earlier call
        }
        *row.global = MakeBank(row);
        ok = ok && *row.global != nullptr;
    }
    return ok;
}

bool ReleaseMemoryBanks() {
    bool released = true;
    // Sub-banks come after their parents in the table: walk it backwards.
    for (int i = kBankCount - 1; i >= 0; --i) {
        T_ARCBANK** global = kBanks[i].global;
        if (*global == nullptr) {
            continue;
        }
        released = false;
        // A sub-bank holds a run of its parent until the upkeep deletes it, so a
        // parent is not empty before its sub-banks have gone.
        if (!(*global)->IsEmpty()) {
            continue;
        }
        T_ARCBANK::Release(global);
    }
    return released;
}

void ForgetMemoryBanks() {
    for (const MemoryBankRow& row : kBanks) {
        *row.global = nullptr;
    }
}
