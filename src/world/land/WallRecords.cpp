#include "world/land/WallRecords.h"

#include "core/DebugPrint.h"

namespace WallRecords {
namespace {

struct Table {
    uint8_t solid[COUNT] = {};
    bool changed = false;
};

Table& T() {
    static Table t;
    return t;
}

bool InTable(int32_t record) { return record >= 0 && record < COUNT; }

} // namespace

void SetSolid(int32_t record, bool solid) {
    if (!InTable(record)) {
        DebugPrint("ERROR: WallRecords: there is no wall record %d\n", record);
        return;
    }
    T().solid[record] = solid ? 1 : 0;
}

bool IsSolid(int32_t record) { return InTable(record) && T().solid[record] != 0; }
void MarkChanged() { T().changed = true; }
bool IsChanged() { return T().changed; }

bool TakeChanged() {
    const bool changed = T().changed;
    T().changed = false;
    return changed;
}

void Reset() { T() = Table{}; }

} // namespace WallRecords
