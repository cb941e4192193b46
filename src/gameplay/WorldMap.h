#pragma once
// The world-map object as the renderer reads it: the projection of lit items onto the
// world map, whose texture coordinates are
// ((world x - x origin - x offset) x x scale, (world z - z origin - z offset) x z scale),
// and the texture that lighting stages sample.

#include <cstdint>

class ChunkCursor;
class TextureObject;

struct WorldMap {
    float xOffset = 0.0f;
    float zOffset = 0.0f;
    float xScale = 1.0f;
    float zScale = 1.0f;
    float xOrigin = 0.0f;
    float zOrigin = 0.0f;
    TextureObject* texture = nullptr;

    // Shifts the map with its land block (a tiled copy).
    void Move(float x, float z) {
        xOrigin += x;
        zOrigin += z;
    }
    // The ground-plane distance from (x, z) to the area the map covers (0 inside it).
    float DistanceTo(float x, float z) const;

    // The world map of an archive record (entry type 17): twelve words, of which the
    // offsets, scales and origins above are words 2, 4, 6, 7, 10 and 12 (floats), then
    // the map's picture (a Material). Null (logged) when the record is damaged.
    static WorldMap* Create(ChunkCursor* cursor, const char* name);
    // Releases the picture and frees the object.
    static void Destroy(WorldMap* map);
};
