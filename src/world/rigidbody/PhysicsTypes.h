#pragma once
// The small records of the program's own rigid-body world: its limits, the two
// material tables, the interaction table's slots and the broad phase's endpoints.

#include <cstdint>

class CollisionBody;
class CollisionGroup;

namespace physics_limits {
constexpr int RIGID_BODIES = 512;
constexpr int COLLISION_BODIES = 512;
constexpr int GROUPS = 512;
constexpr int COLLISIONS = 512;
constexpr int MATERIALS = 256;
constexpr int GROUP_NUMBERS = 8;
// Solver entries beyond the step's groups (the constraint list).
constexpr int CONSTRAINTS = 64;
// Floats of one saved body state (position, velocity, quaternion, rotation rows,
// angular velocity).
constexpr int SAVED_STATE_FLOATS = 25;
} // namespace physics_limits

// The collision-group numbers the game uses: archive scenery, the movers' bridge
// bodies and the land.
constexpr uint8_t GROUP_SCENERY = 0;
constexpr uint8_t GROUP_BRIDGE = 1;
constexpr uint8_t GROUP_SCENERY_2 = 2;
constexpr uint8_t GROUP_LAND = 7;

// Surface coefficients a contact uses (every entry keeps its defaults in this game).
struct ContactMaterial {
    float restitution = 0.3f;
    float friction = 0.5f; // 0 turns friction off
    float spare1 = 0.0f;   // carried into the contact group, not used by the solver
    float spare2 = 0.0f;
    uint32_t id = 0;
};

// A particle effect of a physics material: name, then three numbers whose meaning
// belongs to the code that reads them.
struct PhysicsParticle {
    char name[16] = "NONE";
    uint32_t count = 64;
    float value = 0.05f;
    int32_t extra = -1;
};

// The effects of a material id, filled by the level script's PHYSICS-MATERIAL command.
struct PhysicsMaterial {
    char name[32] = "";
    PhysicsParticle collisionParticle;
    PhysicsParticle bitParticle;
    int32_t groundSoundIndex = -1;
};

// Runs when a contact between two collision groups approaches faster than the world's
// impact threshold; receives the contact's group.
using ImpactCallback = void (*)(CollisionGroup* group);
void NoImpact(CollisionGroup* group);

struct InteractionSlot {
    uint8_t enabled = 1;
    ImpactCallback callback = &NoImpact;
};

// One end of a collision body's x extent on the world's sorted endpoint list.
struct SweepEndpoint {
    CollisionBody* owner = nullptr; // null while off the list
    SweepEndpoint* prev = nullptr;
    SweepEndpoint* next = nullptr;

    // The owner's bounding-box minimum x for its minimum endpoint, maximum x for the other.
    float Value() const;
    bool IsMinimum() const;
};
