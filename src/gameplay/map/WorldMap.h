#pragma once
// The world map of a land block's archive (entry type 17): the ground picture that
// lights the block's items from above, with the rectangle of the world it covers.
//
// Record: twelve little-endian words, then the picture (a Material read under the name
// "WorldMap"). Words 1-6 are floats: minimum x, a second x, minimum z, a second z, and
// the picture's pixels per world unit in x and in z; words 0 and 7-11 are not read. On
// creation the two second values are replaced by the maxima the picture reaches
// (minimum + picture size / pixels per unit) and the scales become pixels per unit /
// picture size, so that a point's picture coordinates are
//   ((x - offset.x - minimum x) x x scale, (z - offset.z - minimum z) x z scale),
// 0 to 1 across the picture. The land moves the map with its block (SetOffset).
//
// The renderer reads the rectangle, the scales, the offset and the picture for the
// world-map projection of lit items.

#include <cstdint>

class ChunkCursor;
class TextureObject;
class Material;
struct Vec3;

struct WorldMap {
    static constexpr int kRecordWords = 12;

    float minX = 0.0f;
    float maxX = 0.0f;
    float minZ = 0.0f;
    float maxZ = 0.0f;
    float xScale = 0.0f;
    float zScale = 0.0f;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    // The picture (a Material), as the texture the renderer binds.
    TextureObject* texture = nullptr;

    // The map of a record; null (logged) when the record ends inside its words, its
    // picture is damaged, or its numbers are not usable (a pixels-per-unit value that is
    // not above 0, a picture of no size, a value that is not finite).
    static WorldMap* Create(ChunkCursor* cursor, const char* name);
    // Releases the picture and frees the object.
    static void Destroy(WorldMap* map);

    // Writes 128.0 to the three shades; true.
    bool GetShade(float* r, float* g, float* b) const;
    // The squared distance of the point's picture coordinates from the picture's centre,
    // (u - 0.5)^2 + (v - 0.5)^2, while the point lies on the picture (0 <= u, v < 1);
    // 1000 off it.
    float GetDistanceFromCentre(const Vec3& point) const;
    void SetOffset(const Vec3& offset);
};

// Registers entry type 17 with the archive loader (the program does at start-up, with
// the other owners' types).
constexpr uint8_t ARCHIVE_TYPE_WORLD_MAP = 17;
void RegisterMapArchiveTypes();
