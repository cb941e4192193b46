#include "world/land/WallRecords.h"

#include "core/DebugPrint.h"

namespace WallRecords {
namespace {

struct Table {
    uint8_t solid[COUNT] = {};
    bool changed = false;
    CollisionBox walls[COUNT];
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

void SetWall(int32_t record, const Vec3& min, const Vec3& max, uint8_t material) {
    if (!InTable(record)) {
        DebugPrint("ERROR: WallRecords: there is no wall record %d\n", record);
        return;
    }
    if (!T().walls[record].Set(min, max, material)) {
        DebugPrint("ERROR: WallRecords: the wall of record %d is no box; the record stays without one\n", record);
        return;
    }
    MarkChanged();
}

void ClearWall(int32_t record) {
    if (!InTable(record)) return;
    T().walls[record].Clear();
    MarkChanged();
}

bool HasWall(int32_t record) { return InTable(record) && T().walls[record].IsSet(); }

int32_t CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                         const Vec3& boxMax, int32_t elementBase) {
    const Table& t = T();
    for (int32_t r = 0; r < COUNT; ++r) {
        const CollisionBox& wall = t.walls[r];
        if (!t.solid[r] || !wall.Meets(boxMin, boxMax)) continue;
        count = wall.Collect(buffer, count, capacity, elementBase + r * TRIANGLES);
    }
    return count;
}

uint8_t GetMaterial(int32_t element) {
    const int32_t record = element / TRIANGLES;
    return element >= 0 && InTable(record) ? T().walls[record].material : 0;
}

} // namespace WallRecords
