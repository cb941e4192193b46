/*
 * Turns an archive record into a world map, answers position queries against it, and plugs both
 * ends of its life into the archive loader. CreateWorldMapEntry wraps the record in a cursor for
 * WorldMap::Create, which reads the header, then the picture, and allocates the map last.
 * DestroyWorldMapEntry hands the object back to Destroy, which releases the picture. Queries work
 * in picture coordinates, so they depend on the corner and scales set at creation and on the
 * latest SetOffset.
 */
#include "gameplay/map/WorldMap.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"

#include <cmath>
#include <new>

namespace {

const char* Named(const char* name) { return name ? name : ""; }

} // namespace

WorldMap* WorldMap::Create(ChunkCursor* cursor, const char* name) {
    float words[kRecordWords];
    // All twelve words are read, although four are used, because the picture starts right behind
    // them at the cursor.
    for (float& w : words) {
        if (!cursor->ReadF32(&w)) {
            DebugPrint("ERROR: world map \"%s\": the record ends inside its header\n", Named(name));
            return nullptr;
        }
    }
    const float minX = words[1], minZ = words[3], xPixels = words[5], zPixels = words[6];
    // Both pixel densities must be above 0: they divide the picture size below, and a negative one
    // would put the maximum under the minimum.
    if (!std::isfinite(minX) || !std::isfinite(minZ) || !std::isfinite(xPixels) || !std::isfinite(zPixels) ||
        !(xPixels > 0.0f) || !(zPixels > 0.0f)) {
        DebugPrint("ERROR: world map \"%s\": its corner or its pixels per unit are not usable\n", Named(name));
        return nullptr;
    }
    Material* picture = Material::Create(cursor, "WorldMap");
    if (!picture) {
        DebugPrint("ERROR: world map \"%s\": its picture is damaged\n", Named(name));
        return nullptr;
    }
    // From here on the picture is held, so each early return has to release it.
    const int32_t width = int32_t(picture->GetWidth()), height = int32_t(picture->GetHeight());
    if (width <= 0 || height <= 0) {
        DebugPrint("ERROR: world map \"%s\": its picture has no size\n", Named(name));
        picture->Release();
        return nullptr;
    }
    WorldMap* map = new (std::nothrow) WorldMap;
    if (!map) {
        picture->Release();
        return nullptr;
    }
    map->minX = minX;
    map->minZ = minZ;
    map->textureWidth = width;
    map->textureHeight = height;
    // Example: minimum -100 and a 512-pixel picture at 2 pixels per unit give a maximum of -100 +
    // 256 = 156 and a scale of 2 / 512, so x = 156 maps to 256 x 2 / 512 = 1.
    map->maxX = minX + float(width) / xPixels;
    map->maxZ = minZ + float(height) / zPixels;
    map->xScale = xPixels / float(width);
    map->zScale = zPixels / float(height);
    map->texture = picture;
    return map;
}

void WorldMap::Destroy(WorldMap* map) {
    if (!map) return;
    if (map->texture) map->texture->Release();
    delete map;
}

bool WorldMap::GetShade(float* r, float* g, float* b) const {
    *r = *g = *b = 128.0f;
    return true;
}

float WorldMap::GetDistanceFromCentre(const Vec3& point) const {
    const float u = (point.x - (offset[0] + minX)) * xScale;
    const float v = (point.z - (offset[2] + minZ)) * zScale;
    if (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) {
        // No square root is taken: u = v = 0.75 gives 0.125, and a corner gives 0.5, the largest
        // value on the picture, so 1000 cannot be confused with a real distance.
        return (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f);
    }
    return 1000.0f;
}

void WorldMap::SetOffset(const Vec3& value) {
    offset[0] = value.x;
    offset[1] = value.y;
    offset[2] = value.z;
}

namespace {

bool CreateWorldMapEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    ChunkCursor cursor(entry->record, entry->size);
    entry->object = WorldMap::Create(&cursor, entry->name);
    if (!entry->object) {
        DebugPrint("ERROR: archive %s: world map %d (\"%s\") is damaged\n", archive->GetFileName(), index,
                   Named(entry->name));
    }
    // A damaged map still returns true and leaves a null object in the entry, which
    // DestroyWorldMapEntry accepts because Destroy ignores null.
    return true;
}

void DestroyWorldMapEntry(ArchivePC*, ArchiveEntry* entry) {
    WorldMap::Destroy(static_cast<WorldMap*>(entry->object));
    entry->object = nullptr;
}

} // namespace

void RegisterMapArchiveTypes() {
    ArchivePC::RegisterType(ARCHIVE_TYPE_WORLD_MAP, {&CreateWorldMapEntry, nullptr, &DestroyWorldMapEntry});
}
