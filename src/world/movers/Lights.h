#pragma once
// The point lights that light movers: each active land block's light instances (the
// graphics archive's point lights, up to six blocks' sets) and a pool of 32 dynamic
// lights that game objects switch on and move. Mover::ChooseLights ranks them for one
// mover into its light slots; Mover::ApplyLights hands the slots to the renderer's two
// user lights and, for a third slot, its main light.
//
// Static registry. Main thread only.

#include "core/Maths.h"

#include <cstdint>

class Archive;
class T_INSTANCE;

// One chosen light of a mover.
struct LightSlot {
    float score = 0.0f;      // 0 or less: no light
    float brightness = 0.0f; // 0..1 on the colour
    Vec3 direction{0.0f, 0.0f, 0.0f};
    uint8_t colour[4] = {0, 0, 0, 0};
    uint8_t dynamic = 0; // set when the light is a dynamic one (its direction is unit)
};

struct DynamicLight {
    enum Kind : uint32_t { FREE = 0, ALLOCATED, CONE, HALF_SPACE, OMNI };
    uint32_t kind = FREE;
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 direction{0.0f, 0.0f, 0.0f};
    float reachSquared = 0.0f;
    float fullCosine = 1.0f;
    float cutOffCosine = 0.0f;
    uint32_t colour = 0; // byte 0 red, 1 green, 2 blue
    uint8_t on = 0;
    DynamicLight* next = nullptr;
    DynamicLight* prev = nullptr;
};

namespace Lights {
constexpr int32_t BLOCK_SETS = 6;
constexpr int32_t DYNAMIC = 32;
// A block light counts within this reach at most (its reach squared is capped at 400).
constexpr float MAX_BLOCK_REACH = 20.0f;
// The archive entry type of a point light.
constexpr int32_t POINT_LIGHT_TYPE = 54;

// Registers the point lights of a land block's graphics archive in the first free set;
// nothing (no set) when all six are taken or it has none.
void AddBlockLights(Archive* archive);
void RemoveBlockLights(Archive* archive);
// Null when all 32 are in use.
DynamicLight* AllocDynamicLight();
// Freeing a free light does nothing.
void FreeDynamicLight(DynamicLight* light);
int32_t GetDynamicCount();
// Every set and dynamic light gone (level start and end).
void Reset();

// Looking in.
int32_t GetBlockLightCount(int32_t set);
const Archive* GetBlockSetOwner(int32_t set);
// The set's rectangle: min x, max x, min z, max z.
void GetBlockSetBounds(int32_t set, float out[4]);

// The score of a light of colour (r, g, b) at squared distance d2 within reach squared
// r2: (1 - d2 / r2)^2 x luminance.
float Luminance(int32_t r, int32_t g, int32_t b);

// Internal: the sets and the list the movers' choice walks.
struct BlockSet {
    const Archive* owner = nullptr;
    T_INSTANCE** lights = nullptr;
    int32_t count = 0;
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
};
const BlockSet& GetBlockSet(int32_t set);
DynamicLight* FirstDynamic();
} // namespace Lights
