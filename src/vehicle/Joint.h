#pragma once
// A joint of a vehicle to another: a truck's leads its trailer (`follower`), the
// trailer's follows the truck (`leader`), and the two joints of a pair name each other
// (`partner`). Position, rotation, velocity, enabling, freezing and the physics level
// spread through them. Reading, joining, the kit's ball joint and releasing come with
// the vehicle links.

#include "core/Maths.h"

#include <cstdint>
#include <cstring>

class VehicleMover;

struct Joint {
    static constexpr int32_t NAME_LENGTH = 32; // 31 characters

    Joint() { strcpy(name, "NONE"); }

    char name[NAME_LENGTH];
    // 1 a logical link, 2 a ball joint in the kit.
    int32_t jointType = 1;
    VehicleMover* follower = nullptr;
    VehicleMover* leader = nullptr;
    // In the vehicle's frame (POSITION).
    Vec3 anchor{0.0f, 0.0f, 0.0f};
    Joint* partner = nullptr;
};
