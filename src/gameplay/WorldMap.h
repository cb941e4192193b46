#pragma once
// The world-map object as the renderer reads it: the projection of lit items onto the
// world map, whose texture coordinates are
// ((world x - x origin - x offset) x x scale, (world z - z origin - z offset) x z scale),
// and the texture that lighting stages sample.

#include <cstdint>

class TextureObject;

struct WorldMap {
    float xOffset = 0.0f;
    float zOffset = 0.0f;
    float xScale = 1.0f;
    float zScale = 1.0f;
    float xOrigin = 0.0f;
    float zOrigin = 0.0f;
    TextureObject* texture = nullptr;
};
