#pragma once
// The archive entry types of pictures, materials and meshes: 2 material, 9 and 21
// mesh, 52 shared texture (the image of the same identity in the
// shared-texture archive). After loading, one pass binds every material's images and
// resolves every mesh group's material, index buffer and vertex buffer (their ordinals
// plus the mesh's base numbers), light table (raw data, 38; left out, logged, when it is
// smaller than the mesh's groups read) and companion (glow list, 25). The world map
// (17) is the map's own type (gameplay/map/WorldMap.h).

#include <cstdint>

constexpr uint8_t ARCHIVE_TYPE_MATERIAL = 2;
constexpr uint8_t ARCHIVE_TYPE_MESH = 9;
constexpr uint8_t ARCHIVE_TYPE_MESH_ALT = 21;
constexpr uint8_t ARCHIVE_TYPE_SHARED_TEXTURE = 52;

void RegisterMaterialArchiveTypes();
