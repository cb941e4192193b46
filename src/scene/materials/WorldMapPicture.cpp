// The world map of archive entry type 17: its projection words and its picture.

#include "core/DebugPrint.h"
#include "gameplay/WorldMap.h"
#include "scene/ChunkCursor.h"
#include "scene/Material.h"

#include <new>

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

void WorldMap::Destroy(WorldMap* map) {
    if (!map) return;
    if (map->texture) map->texture->Release();
    delete map;
}
