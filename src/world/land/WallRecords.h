#pragma once
// The land's wall collision records: walls that a level can make solid or open while it
// runs (a transporter's end walls use records 25 and 26). Each record has a solid byte;
// the table has one changed flag, which whoever changes a record sets so that the
// collision code knows to look again.
//
// A record meets the land's collision once it is given a wall: an upright box along the
// world's axes (the transporter gives each of its records the box of the wall instance
// that owns it). While the record is solid, the land hands the physics kit the box's
// four sides and its top with the ground's triangles (facing out, so that a body is
// pushed back to the side it came from); an open record, or one without a wall, is not
// there. The land's segment probes (wheels, cameras) see the ground only.
//
// Game thread only.

#include "core/Maths.h"
#include "platform/physics/Kit.h"

#include <cstdint>

namespace WallRecords {

constexpr int32_t COUNT = 32;
// The triangles of one wall: two for each side and two for the top.
constexpr int32_t TRIANGLES = 10;

// A record outside the table is ignored (logged).
void SetSolid(int32_t record, bool solid);
bool IsSolid(int32_t record);
void MarkChanged();
bool IsChanged();
// The changed flag, cleared.
bool TakeChanged();
// Every record open and without a wall, the flag clear.
void Reset();

// The record's wall: the box from `min` to `max` of physics material `material`; a box
// that is empty or not finite is refused (logged) and the record keeps no wall.
void SetWall(int32_t record, const Vec3& min, const Vec3& max, uint8_t material);
void ClearWall(int32_t record);
bool HasWall(int32_t record);

// Appends the kit triangles of the solid walls whose boxes meet the query box after the
// `count` already in the buffer (room for `capacity`); element = `elementBase` +
// record x TRIANGLES + the triangle's number. The new count.
int32_t CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                         const Vec3& boxMax, int32_t elementBase);
// The material of a wall's triangle (its number without the base); 0 for none.
uint8_t GetMaterial(int32_t element);

} // namespace WallRecords
