/*
 * Keeps borrowed pointers to two tables and answers lookups by material index, so callers need not
 * check the index: a record lookup falls back to one shared default, an interaction lookup to
 * null. Each table is set and cleared together with its count.
 */
#include "world/PhysicsMaterials.h"

#include <algorithm>

namespace {
LandMaterial* g_Records = nullptr;
int32_t g_Count = 0;
MaterialInteraction** g_Interactions = nullptr;
int32_t g_InteractionCount = 0;
bool g_HasInteractions = false;

LandMaterial& Default() {
    // Built on the first call and handed out by plain reference, so a write through an index
    // outside the table changes what later such reads see.
    static LandMaterial record;
    return record;
}
} // namespace

void LandMaterial::SetDefaults() {
    // The record cannot be copied, so it is reset member by member: a new field needs a line here
    // as well as its initialiser in the struct.
    firstFlag = 0;
    lineCollisions = 1;
    moverCollisions = 1;
    liquid = 0;
    reflective = 0;
    damageGiven = 1.0f;
    softness = 1e-5f;
    gamma = 0.3f;
    restitution = 0.3f;
    friction = 0.5f;
    roughness = 0.0f;
    roughnessFrequency = 1.0f;
    rollingResistance = 1.0f;
    rollingSampleScale = 1.0f;
    const float chance[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(chance, chance + 4, spawnChance);
    skidThreshold = 0;
    const uint8_t colour[4] = {255, 255, 255, 0};
    std::copy(colour, colour + 4, dustColour);
    std::copy(colour, colour + 4, lumpColour);
    for (Sound3d* s : {&skidSample, &rollingSample, &contactSample, &collisionSample}) s->Release();
    for (PhysicsParticle* p : {&tyreParticle, &lumpParticle, &collisionParticle, &bitParticle}) *p = PhysicsParticle{};
    std::fill(skidMarks, skidMarks + SKID_MARKS, uint8_t{0});
    skidMarks[0] = 255;
    const float skid[SKID_DATA] = {0.2f, 2.0f, 1.55f, 4.0f, 4048.0f, 90.0f, 160.0f};
    std::copy(skid, skid + SKID_DATA, skidData);
    specular[0] = specular[1] = 0.0f;
    simpleParticleEffect = -1;
}

void MaterialInteraction::ReleaseSounds() {
    contactSample.Release();
    collisionSample.Release();
}

namespace PhysicsMaterials {

LandMaterial& GetDefault() { return Default(); }

LandMaterial& Get(int32_t index) {
    if (g_Records == nullptr || index < 0 || index >= g_Count) return Default();
    return g_Records[index];
}

int32_t GetCount() { return g_Count; }

void SetTable(LandMaterial* records, int32_t count) {
    g_Records = count > 0 ? records : nullptr;
    g_Count = g_Records ? count : 0;
}

void SetInteractions(MaterialInteraction** table, int32_t count, bool has) {
    g_Interactions = count > 0 ? table : nullptr;
    g_InteractionCount = g_Interactions ? count : 0;
    g_HasInteractions = has && g_Interactions != nullptr;
}

bool HasInteractions() { return g_HasInteractions; }

MaterialInteraction* GetInteraction(int32_t a, int32_t b) {
    if (g_Interactions == nullptr || a < 0 || b < 0 || a >= g_InteractionCount || b >= g_InteractionCount) {
        return nullptr;
    }
    // Both orders of a pair share one entry: with 4 materials, (1, 3) and (3, 1) both read 3 * 4 +
    // 1 = 13.
    return g_Interactions[std::max(a, b) * g_InteractionCount + std::min(a, b)];
}

} // namespace PhysicsMaterials
