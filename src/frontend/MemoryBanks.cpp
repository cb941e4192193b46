#include "frontend/MemoryBanks.h"

#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"

namespace {

constexpr uint32_t SLOT_RECORDS = 50000;
constexpr uint32_t DATA_KIND = 1;
constexpr uint32_t DATA_SLOT_SIZE = 4096;
constexpr int32_t STATIC_DATA_SLOTS = 1908;
constexpr int32_t DATA_SLOTS = 1500;
constexpr uint32_t GRAPHICS_KIND = 2;
constexpr uint32_t GRAPHICS_SLOT_SIZE = 32768;
constexpr int32_t STATIC_GRAPHICS_SLOTS = 1417;
constexpr int32_t GRAPHICS_SLOTS = 1000;
constexpr uint32_t SOUND_SLOT_SIZE = 8192;
constexpr int32_t STATIC_SOUND_SLOTS = 1500;

T_ARCBANK* MakeBank(T_ARCBANK* parent, int32_t parentSlots, const char* name, int32_t slots,
                    uint32_t slotSize, uint32_t kind = DATA_KIND) {
    T_ARCBANK* bank = kind == 3 ? T_ARCBANK::CreateSubBankKind3(parent, parentSlots, name)
                                : T_ARCBANK::CreateSubBank(parent, parentSlots, name);
    if (bank == nullptr) {
        return nullptr;
    }
    bank->SetMemoryKind(kind);
    if (!bank->Allocate(slots, slotSize, 0)) {
        DebugPrint("ERROR: CreateMemoryBanks: bank %s has no memory\n", name);
        bank->SetReleaseAtOnce(true);
        T_ARCBANK::Release(&bank);
        return nullptr;
    }
    return bank;
}

} // namespace

bool CreateMemoryBanks() {
    if (!T_ARCBANK::InitSlotPool(SLOT_RECORDS)) {
        return false;
    }
    g_StaticDataBank = MakeBank(nullptr, 0, "Static Data", STATIC_DATA_SLOTS, DATA_SLOT_SIZE);
    if (g_StaticDataBank == nullptr) {
        return false;
    }
    g_DataBank = MakeBank(g_StaticDataBank, DATA_SLOTS, "Data", DATA_SLOTS, DATA_SLOT_SIZE);
    if (g_DataBank == nullptr) {
        return false;
    }
    g_StaticGraphicsBank = MakeBank(nullptr, 0, "Static Graphics", STATIC_GRAPHICS_SLOTS, GRAPHICS_SLOT_SIZE,
                                    GRAPHICS_KIND);
    if (g_StaticGraphicsBank == nullptr) {
        return false;
    }
    g_GraphicsBank = MakeBank(g_StaticGraphicsBank, GRAPHICS_SLOTS, "Graphics", GRAPHICS_SLOTS, GRAPHICS_SLOT_SIZE,
                              GRAPHICS_KIND);
    if (g_GraphicsBank == nullptr) {
        return false;
    }
    // The sound bank (memory kind 3) holds the sample archives' data.
    g_StaticSoundBank = MakeBank(nullptr, 0, "Static Sound", STATIC_SOUND_SLOTS, SOUND_SLOT_SIZE, 3);
    return g_StaticSoundBank != nullptr;
}

void ReleaseMemoryBanks() {
    // The sub-bank first: it gives its run back to its parent.
    T_ARCBANK::Release(&g_DataBank);
    T_ARCBANK::Release(&g_StaticDataBank);
    T_ARCBANK::Release(&g_GraphicsBank);
    T_ARCBANK::Release(&g_StaticGraphicsBank);
    T_ARCBANK::Release(&g_StaticSoundBank);
}
