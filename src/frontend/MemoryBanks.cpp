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

T_ARCBANK* MakeBank(T_ARCBANK* parent, int32_t parentSlots, const char* name, int32_t slots,
                    uint32_t slotSize) {
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank(parent, parentSlots, name);
    if (bank == nullptr) {
        return nullptr;
    }
    bank->SetMemoryKind(DATA_KIND);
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
    return g_DataBank != nullptr;
}

void ReleaseMemoryBanks() {
    // The sub-bank first: it gives its run back to its parent.
    T_ARCBANK::Release(&g_DataBank);
    T_ARCBANK::Release(&g_StaticDataBank);
}
