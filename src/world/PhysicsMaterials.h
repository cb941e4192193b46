#pragma once
// The physics materials the contact callbacks and the impact sounds read: the table of
// material records (friction, restitution, softness, damage, samples) and the table of
// material interactions (the samples of two materials meeting). The land fills them
// from the level script; until it has, every index reads a default record. An index
// outside the table reads the default record too.

#include "sound/Sound3d.h"

#include <cstdint>

struct PhysicsMaterial {
    uint8_t lineCollisions = 1;
    uint8_t moverCollisions = 1; // "NO_MOVER_COLL" clears it: no impact damage or sound
    float damageGiven = 1.0f;    // the damage scale of contacts on this material
    float softness = 1e-5f;
    float restitution = 0.3f;
    float friction = 0.5f;
    Sound3d contactSample;
    Sound3d collisionSample;
};

struct MaterialInteraction {
    Sound3d contactSample;
    Sound3d collisionSample;
};

namespace PhysicsMaterials {
// The record of an index; the default record for an index outside the table.
PhysicsMaterial& Get(int32_t index);
int32_t GetCount();
// The land's table of `count` records (not owned; null and 0 for none).
void SetTable(PhysicsMaterial* records, int32_t count);
// The interaction table: count x count entries, the pair (a, b) in [max x count + min];
// null entries have no interaction. `has` is whether any interaction was defined.
void SetInteractions(MaterialInteraction** table, int32_t count, bool has);
bool HasInteractions();
// The interaction of two materials; null when there is none.
MaterialInteraction* GetInteraction(int32_t a, int32_t b);
} // namespace PhysicsMaterials
