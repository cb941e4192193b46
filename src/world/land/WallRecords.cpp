/*
 * Keeps a fixed table of box-shaped walls and turns the solid ones into triangles for the physics
 * kit. SetWall works out a box's corners and planes once; CollectTriangles then only points into
 * them for each query. A wall takes part when its record has a box and its solid byte is set, and
 * the two are set independently. One changed flag serves the whole table: setting or clearing a
 * wall raises it, while a caller of SetSolid raises it through MarkChanged. All state is in one
 * static table, without locks.
 */
#include "world/land/WallRecords.h"

#include "core/DebugPrint.h"

#include <cmath>

namespace WallRecords {
namespace {

// The triangles handed to the kit hold pointers to these corners and planes and to the wall
// itself, so a wall must not move in memory. A later SetWall changes what such triangles point to.
struct Wall {
    bool set = false;
    uint8_t material = 0;
    Vec3 min{0.0f, 0.0f, 0.0f};
    Vec3 max{0.0f, 0.0f, 0.0f};
    // The box's eight corners (bit 0 x, bit 1 y, bit 2 z: max when set) and the plane
    // records of its four sides and top (unit normal and distance), which the kit's
    // triangles point into.
    float corners[8][3] = {};
    float planes[5][4] = {};
};

// The solid bytes are kept apart from the walls, so a record can be made solid before it has a box
// and stays solid when its box is cleared.
struct Table {
    uint8_t solid[COUNT] = {};
    bool changed = false;
    Wall walls[COUNT];
};

Table& T() {
    static Table t;
    return t;
}

bool InTable(int32_t record) { return record >= 0 && record < COUNT; }

// The faces as corner quads wound so that each normal points out of the box:
// -x, +x, -z, +z, top.
constexpr int kFaces[5][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}, {2, 6, 7, 3}};
// In the same order as kFaces; the two tables are read with one index.
constexpr float kNormals[5][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}};

// The comparisons include equality, so boxes that only touch count as meeting.
bool BoxesMeet(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
           bMin.z <= aMax.z;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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

// Reads and clears in one step, so each change is reported to one taker only.
bool TakeChanged() {
    const bool changed = T().changed;
    T().changed = false;
    return changed;
}

// The table is overwritten in place, so its address stays the same.
void Reset() { T() = Table{}; }

void SetWall(int32_t record, const Vec3& min, const Vec3& max, uint8_t material) {
    if (!InTable(record)) {
        DebugPrint("ERROR: WallRecords: there is no wall record %d\n", record);
        return;
    }
    Wall& wall = T().walls[record];
    // An infinite size would pass the comparisons, so finiteness is tested separately. All three
    // extents must be greater than zero.
    if (!Finite(min) || !Finite(max) || !(min.x < max.x && min.y < max.y && min.z < max.z)) {
        DebugPrint("ERROR: WallRecords: the wall of record %d is no box; the record stays without one\n", record);
        wall = Wall{};
        return;
    }
    wall.set = true;
    wall.material = material;
    wall.min = min;
    wall.max = max;
    // The bits of the corner number choose the side: corner 5, binary 101, is max x, min y, max z.
    for (int c = 0; c < 8; ++c) {
        wall.corners[c][0] = (c & 1) ? max.x : min.x;
        wall.corners[c][1] = (c & 2) ? max.y : min.y;
        wall.corners[c][2] = (c & 4) ? max.z : min.z;
    }
    for (int f = 0; f < 5; ++f) {
        const float* n = kNormals[f];
        const float* p = wall.corners[kFaces[f][0]];
        wall.planes[f][0] = n[0];
        wall.planes[f][1] = n[1];
        wall.planes[f][2] = n[2];
        // Any corner of the face gives the same distance, as the whole face lies in the plane. A
        // box with min x 2 gets distance -2 for its -x face, and one with max y 3 gets 3 for its
        // top.
        wall.planes[f][3] = n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
    }
    MarkChanged();
}

void ClearWall(int32_t record) {
    if (!InTable(record)) return;
    T().walls[record] = Wall{};
    MarkChanged();
}

bool HasWall(int32_t record) { return InTable(record) && T().walls[record].set; }

int32_t CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                         const Vec3& boxMax, int32_t elementBase) {
    Table& t = T();
    for (int32_t r = 0; r < COUNT; ++r) {
        const Wall& wall = t.walls[r];
        if (!wall.set || !t.solid[r] || !BoxesMeet(wall.min, wall.max, boxMin, boxMax)) continue;
        for (int f = 0; f < 5; ++f) {
            const int* q = kFaces[f];
            // Every edge of a side is an outer one: the box's edges are its corners.
            const uint32_t flags = kMcdTriangleBase | kMcdTriangleOuterEdge1 | kMcdTriangleOuterEdge2 |
                                   kMcdTriangleOuterEdge3;
            // Two numbers for each face: with base 1000, face 3 of record 2 gets 1000 + 20 + 6 =
            // 1026 and 1027. GetMaterial undoes this once the base is taken off.
            const int32_t element = elementBase + r * TRIANGLES + 2 * f;
            // The room is tested for each triangle, so a full buffer drops the rest and the count
            // never passes the capacity.
            if (count < capacity) {
                buffer[count++] = McdUserTriangle{
                    {wall.corners[q[0]], wall.corners[q[1]], wall.corners[q[2]]}, wall.planes[f], element, &wall, flags};
            }
            if (count < capacity) {
                // The other half of the quad; it shares the diagonal from q[0] to q[2] and keeps
                // the same winding.
                buffer[count++] = McdUserTriangle{{wall.corners[q[0]], wall.corners[q[2]], wall.corners[q[3]]},
                                                  wall.planes[f], element + 1, &wall, flags};
            }
        }
    }
    return count;
}

uint8_t GetMaterial(int32_t element) {
    const int32_t record = element / TRIANGLES;
    // The sign is tested on the element itself: -5 / 10 is 0 in C++, which would pass for record
    // 0. A cleared wall answers 0, its default material.
    return element >= 0 && InTable(record) ? T().walls[record].material : 0;
}

} // namespace WallRecords
