/*
 * Keeps brain pointers in the order they were registered, in one heap array whose state is shared
 * by all callers. Reset discards the old array, and Register replaces a full one with a larger
 * copy. The brains are not owned, so nothing here deletes them and each must be unregistered
 * before it goes away.
 */
#include "world/WorldStandIns.h"

#include "core/DebugPrint.h"

#include <cstddef>
#include <new>

namespace {

AIBrainHighLevel** g_Table = nullptr;
int32_t g_Capacity = 0;
int32_t g_StandInCount = 0;
int32_t g_SearchLimit = 1;
int32_t g_FailAllocations = 0;

AIBrainHighLevel** Allocate(int32_t entries) {
    // Reset and Register both draw on this count, so a forced failure may hit either one.
    if (g_FailAllocations > 0) {
        --g_FailAllocations;
        return nullptr;
    }
    return new (std::nothrow) AIBrainHighLevel*[static_cast<size_t>(entries)];
}

} // namespace

void AIRouteRegistry::Reset(int32_t first, int32_t searchLimit) {
    DebugPrint("AIRouteRegistry::Reset %d %d\n", first, searchLimit);
    delete[] g_Table;
    g_Table = Allocate(INITIAL_CAPACITY);
    g_Capacity = g_Table ? INITIAL_CAPACITY : 0;
    g_StandInCount = 0;
    g_SearchLimit = searchLimit;
}

bool AIRouteRegistry::Register(AIBrainHighLevel* brain) {
    if (g_StandInCount >= g_Capacity) {
        // Ten held entries grow to 15. After a failed Reset the capacity is 0, so the first call
        // tries again with 5. The old table is freed only after the copy, so a failure loses no
        // entry.
        const int32_t grown = g_StandInCount + GROWTH;
        AIBrainHighLevel** table = Allocate(grown);
        if (table == nullptr) {
            DebugPrint("AIRouteRegistry: no room for another race brain (%d held)\n", g_StandInCount);
            return false;
        }
        for (int32_t i = 0; i < g_StandInCount; ++i) table[i] = g_Table[i];
        delete[] g_Table;
        g_Table = table;
        g_Capacity = grown;
    }
    g_Table[g_StandInCount++] = brain;
    return true;
}

// Later entries move down one place, so order is kept but their indices change. A brain registered
// twice keeps its second entry, and an unknown one changes nothing.
void AIRouteRegistry::Unregister(AIBrainHighLevel* brain) {
    for (int32_t i = 0; i < g_StandInCount; ++i) {
        if (g_Table[i] != brain) continue;
        for (int32_t j = i + 1; j < g_StandInCount; ++j) g_Table[j - 1] = g_Table[j];
        --g_StandInCount;
        return;
    }
}

int32_t AIRouteRegistry::Count() { return g_StandInCount; }
int32_t AIRouteRegistry::Capacity() { return g_Capacity; }
AIBrainHighLevel* AIRouteRegistry::At(int32_t i) { return i >= 0 && i < g_StandInCount ? g_Table[i] : nullptr; }
int32_t AIRouteRegistry::SearchLimit() { return g_SearchLimit; }
void AIRouteRegistry::SetSearchLimit(int32_t limit) { g_SearchLimit = limit; }
void AIRouteRegistry::FailNextAllocations(int32_t count) { g_FailAllocations = count; }
