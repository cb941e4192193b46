// The world map of archive entry type 17: its projection words and its picture.

#include "core/DebugPrint.h"
#include "gameplay/WorldMap.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"

#include <cmath>
#include <new>
#include <utility>

// Reads twelve floats and then the picture from the same cursor, so the order is fixed by the
// data. The returned map holds the picture until Destroy; on failure the result is null.
WorldMap* WorldMap::Create(ChunkCursor* cursor, const char* name) {
    float words[12];
    for (float& w : words) {
        if (!cursor->ReadF32(&w)) {
            DebugPrint("ERROR: world map \"%s\": the record ends inside its header\n", name ? name : "");
            return nullptr;
        }
    }
    Material* picture = Material::Create(cursor, name);
    if (!picture) return nullptr;
    WorldMap* map = new (std::nothrow) WorldMap;
    if (!map) {
        // No map exists to hold the picture, so it is released here.
        picture->Release();
        return nullptr;
    }
    map->xOffset = words[1];
    map->zOffset = words[3];
    map->xScale = words[5];
    map->zScale = words[6];
    map->xOrigin = words[9];
    map->zOrigin = words[11];
    map->texture = picture;
    return map;
}

// Gives zero inside the map's rectangle, otherwise the straight distance to its nearest edge or
// corner.
float WorldMap::DistanceTo(float x, float z) const {
    // The area where both texture coordinates lie in [0, 1].
    float x0 = xOrigin + xOffset, z0 = zOrigin + zOffset;
    // A scale of 0.001 spans 1000 units. A zero scale shrinks that side to a point instead of
    // dividing by zero, and a negative one reverses the ends, hence the swaps.
    float x1 = xScale != 0.0f ? x0 + 1.0f / xScale : x0, z1 = zScale != 0.0f ? z0 + 1.0f / zScale : z0;
    if (x1 < x0) std::swap(x0, x1);
    if (z1 < z0) std::swap(z0, z1);
    const float dx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0.0f);
    const float dz = z < z0 ? z0 - z : (z > z1 ? z - z1 : 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

void WorldMap::Destroy(WorldMap* map) {
    if (!map) return;
    if (map->texture) map->texture->Release();
    delete map;
}
