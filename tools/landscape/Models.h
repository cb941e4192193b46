#pragma once
// The scenery's objects as shapes: trees, rocks, fences, poles, lamps, signs, buildings,
// the trading posts and the towns' name boards, the transporter's towers and girders and
// the railway's track, each at four levels of detail (0 the finest; 3 what shows far away).

#include "MeshBuilder.h"
#include "Scenery.h"

#include <cstdint>

namespace landscape {

// The tiles of the scenery picture (see MeshBuilder.h), painted by PaintAtlas.
enum AtlasTile : int32_t {
    TILE_BARK = 0,
    TILE_PINE = 1,
    TILE_LEAVES = 2,
    TILE_BIRCH = 3,
    TILE_ROCK = 4,
    TILE_MOSSROCK = 5,
    TILE_BUSH = 6,
    TILE_LEAVES_LIGHT = 7,
    TILE_PLANKS = 8,
    TILE_POLEWOOD = 9,
    TILE_METAL = 10,
    TILE_CONCRETE = 11,
    TILE_SIGNBACK = 12,
    TILE_STRIPES = 13,
    TILE_GLASS = 14,
    TILE_LAMPGLOW = 15,
    // Four a town palette: plain wall, window, door, shop front.
    TILE_WALL = 16,
    TILE_ROOF = 32, // one a town palette
    TILE_TAR = 36,
    TILE_CHIMNEY = 37,
    TILE_DARKWOOD = 38,
    TILE_FASCIA = 39,
    TILE_SIGN_BEND = 40,
    TILE_SIGN_JUNCTION = 41,
    TILE_SIGN_SPEED = 42,
    TILE_GIRDER = 43,
    TILE_SLEEPER = 44,
    TILE_RAIL = 45,
    TILE_SHELTER = 46,
    TILE_BIN = 47,
    // The name boards, four tiles wide: towns 1 and 2 on row 6, 3 and 4 on row 7.
    TILE_BOARD = 48,
};

constexpr int32_t kLevels = 4;

// The tile where the name board of town (action point) 1-4 starts.
int32_t BoardTile(int32_t town);

// Adds the object at its place (or, with `atOrigin`, round the local origin: for a
// smashable body's own mesh, centred on its box) at the level of detail.
void BuildObject(MeshBuilder& builder, const Placed& object, int32_t level, bool atOrigin = false);

// Whether the object can break (fences, poles, lamps, signs, benches, bins, barriers).
bool CanSmash(const std::string& kind);
// A smashable object's collision box: its half sizes and the height of its centre above the
// ground (local to the object, before its turn).
void SmashBox(const Placed& object, float half[3], float* centreHeight);
// How far away the object still shows (world units): small things go sooner.
float ShowDistance(const Placed& object);

} // namespace landscape
