#pragma once
// An upright box along the world's axes that the land hands the physics kit with the
// ground's triangles: its four sides and its top, each two triangles facing out of the
// box (so that a body is pushed back to the side it came from). The walls that a level
// opens and closes and the land's physics objects are such boxes.
//
// The triangles point into the box's own corner and plane arrays, so a box must stay
// where it is while the kit holds its triangles (one collision pass).

#include "core/Maths.h"
#include "platform/physics/Kit.h"

#include <cstdint>

struct CollisionBox {
    // The triangles of one box: two for each side and two for the top.
    static constexpr int32_t TRIANGLES = 10;

    // The box from `min` to `max` of physics material `material`; false (and no box)
    // for one that is empty or not finite.
    bool Set(const Vec3& min, const Vec3& max, uint8_t material);
    void Clear() { *this = CollisionBox{}; }
    // Moves the box by the offset (a tile offset of the land).
    void Translate(const Vec3& offset);
    bool IsSet() const { return set; }
    bool Meets(const Vec3& boxMin, const Vec3& boxMax) const;
    // Appends the box's triangles after the `count` already in the buffer (room for
    // `capacity`), numbered `element` to `element` + 9; the new count.
    int32_t Collect(McdUserTriangle* buffer, int32_t count, int32_t capacity, int32_t element) const;

    bool set = false;
    uint8_t material = 0;
    Vec3 min{0.0f, 0.0f, 0.0f};
    Vec3 max{0.0f, 0.0f, 0.0f};
    // The eight corners (bit 0 x, bit 1 y, bit 2 z: max when set) and the plane records
    // of the four sides and the top (unit normal and distance).
    float corners[8][3] = {};
    float planes[5][4] = {};
};
