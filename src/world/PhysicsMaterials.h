#pragma once
// The land's physics materials, which the contact callbacks, the tyres, the skid marks
// and the impact sounds read: the table of material records (friction, restitution,
// softness, damage, samples, particles, skid data) and the table of material
// interactions (the samples of two materials meeting). The land fills them from the
// level script (world/land/LandMaterials.cpp); until it has, every index reads a default
// record. An index outside the table reads the default record too, so a land polygon's
// material byte (0..255) never reads past the table.

#include "sound/Sound3d.h"
#include "world/rigidbody/PhysicsTypes.h"

#include <cstdint>

struct LandMaterial {
    static constexpr int32_t NAME_LENGTH = 32; // 31 characters
    static constexpr int32_t SKID_MARKS = 8;
    static constexpr int32_t SKID_DATA = 7;

    LandMaterial() = default;
    LandMaterial(const LandMaterial&) = delete;
    LandMaterial& operator=(const LandMaterial&) = delete;

    // Every value back to what "MATERIAL" starts from (the name and the index stay);
    // the four samples are let go.
    void SetDefaults();

    uint8_t firstFlag = 0;
    uint8_t lineCollisions = 1;  // "NO_LINE_COLL" and "LIQUID" clear it
    uint8_t moverCollisions = 1; // "NO_MOVER_COLL" clears it: no impact damage or sound
    uint8_t liquid = 0;
    uint8_t reflective = 0;
    float damageGiven = 1.0f; // the damage scale of contacts on this material
    float softness = 1e-5f;
    float gamma = 0.3f;
    float restitution = 0.3f;
    float friction = 0.5f;
    float roughness = 0.0f;
    float roughnessFrequency = 1.0f;
    float rollingResistance = 1.0f;
    float rollingSampleScale = 1.0f;
    float spawnChance[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    uint8_t skidThreshold = 0;
    uint8_t dustColour[4] = {255, 255, 255, 0};
    uint8_t lumpColour[4] = {255, 255, 255, 0};
    Sound3d skidSample;
    Sound3d rollingSample;
    Sound3d contactSample;
    Sound3d collisionSample;
    char name[NAME_LENGTH] = {};
    int32_t index = 0;
    PhysicsParticle tyreParticle;
    PhysicsParticle lumpParticle;
    PhysicsParticle collisionParticle;
    PhysicsParticle bitParticle;
    uint8_t skidMarks[SKID_MARKS] = {255, 0, 0, 0, 0, 0, 0, 0};
    // In record order: c, d, a, b, k, i, j of "SKID-DATA a b c d i j k".
    float skidData[SKID_DATA] = {0.2f, 2.0f, 1.55f, 4.0f, 4048.0f, 90.0f, 160.0f};
    float specular[2] = {0.0f, 0.0f};
    int32_t simpleParticleEffect = -1;
};

struct MaterialInteraction {
    MaterialInteraction() = default;
    MaterialInteraction(const MaterialInteraction&) = delete;
    MaterialInteraction& operator=(const MaterialInteraction&) = delete;
    // Stops and unbinds both samples.
    void ReleaseSounds();

    uint8_t flags[4] = {0, 0, 0, 0};
    float values[2] = {1.0f, 0.5f};
    uint32_t words[3] = {0, 0, 0};
    Sound3d contactSample;
    Sound3d collisionSample;
};

namespace PhysicsMaterials {
// The record of an index; the default record for an index outside the table.
LandMaterial& Get(int32_t index);
// The record every index outside the table reads.
LandMaterial& GetDefault();
int32_t GetCount();
// The land's table of `count` records (not owned; null and 0 for none).
void SetTable(LandMaterial* records, int32_t count);
// The interaction table: count x count entries, the pair (a, b) in [max x count + min];
// null entries have no interaction. `has` is whether any interaction was defined.
void SetInteractions(MaterialInteraction** table, int32_t count, bool has);
bool HasInteractions();
// The interaction of two materials; null when there is none.
MaterialInteraction* GetInteraction(int32_t a, int32_t b);
} // namespace PhysicsMaterials
