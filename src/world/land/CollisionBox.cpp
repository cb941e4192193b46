/*
 * Builds an axis-aligned box's corner and plane records and emits them as physics triangles. Set
 * checks the extents and derives both arrays, and Translate goes through Set again so that they
 * match the moved extents. Collect copies no geometry, only pointers into those arrays.
 */
#include "world/land/CollisionBox.h"

#include <cmath>

namespace {

// The faces as corner quads wound so that each normal points out of the box:
// -x, +x, -z, +z, top.
constexpr int kFaces[5][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}, {2, 6, 7, 3}};
// Same face order as kFaces: index f picks both quad and normal.
constexpr float kNormals[5][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

bool CollisionBox::Set(const Vec3& low, const Vec3& high, uint8_t materialNumber) {
    // Clearing first means a refused box leaves none behind. It also zeroes min and max, so the
    // arguments must not refer to this box's own.
    Clear();
    // A box flat along one axis is refused too.
    if (!Finite(low) || !Finite(high) || !(low.x < high.x && low.y < high.y && low.z < high.z)) return false;
    set = true;
    material = materialNumber;
    min = low;
    max = high;
    // Corner 5 (binary 101) has max x, min y, max z.
    for (int c = 0; c < 8; ++c) {
        corners[c][0] = (c & 1) ? max.x : min.x;
        corners[c][1] = (c & 2) ? max.y : min.y;
        corners[c][2] = (c & 4) ? max.z : min.z;
    }
    for (int f = 0; f < 5; ++f) {
        const float* n = kNormals[f];
        const float* p = corners[kFaces[f][0]];
        planes[f][0] = n[0];
        planes[f][1] = n[1];
        planes[f][2] = n[2];
        planes[f][3] = n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
    }
    return true;
}

void CollisionBox::Translate(const Vec3& offset) {
    if (set) Set(min + offset, max + offset, material);
}

bool CollisionBox::Meets(const Vec3& boxMin, const Vec3& boxMax) const {
    // Boxes that merely touch count as meeting.
    return set && min.x <= boxMax.x && boxMin.x <= max.x && min.y <= boxMax.y && boxMin.y <= max.y &&
           min.z <= boxMax.z && boxMin.z <= max.z;
}

int32_t CollisionBox::Collect(McdUserTriangle* buffer, int32_t count, int32_t capacity, int32_t element) const {
    if (!set) return count;
    // Every edge of a side is an outer one: the box's edges are its corners.
    const uint32_t flags = kMcdTriangleBase | kMcdTriangleOuterEdge1 | kMcdTriangleOuterEdge2 | kMcdTriangleOuterEdge3;
    for (int f = 0; f < 5; ++f) {
        const int* q = kFaces[f];
        // Numbers follow the face: with element 100 the top gets 108 and 109.
        const int32_t number = element + 2 * f;
        if (count < capacity) {
            buffer[count++] =
                McdUserTriangle{{corners[q[0]], corners[q[1]], corners[q[2]]}, planes[f], number, this, flags};
        }
        if (count < capacity) {
            buffer[count++] =
                McdUserTriangle{{corners[q[0]], corners[q[2]], corners[q[3]]}, planes[f], number + 1, this, flags};
        }
    }
    return count;
}
