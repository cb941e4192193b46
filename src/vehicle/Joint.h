#pragma once
// A joint of a vehicle to another: a truck's leads its trailer (`follower`), the
// trailer's follows the truck (`leader`), and the two joints of a pair name each other
// (`partner`). Position, rotation, velocity, enabling, freezing and the physics level
// spread through them.
//
// A vehicle script declares at most two joints (ADD-JOINT / JOINT "{ NAME n POSITION x y
// z }"), each with its anchor in the vehicle's frame. Joining pairs the leader's joint
// with the follower's joint of the same name, moves the follower so that the anchors
// meet and, for type 2, ties the two bodies with a ball joint of the kit at that point.
// A joined pair is undone by releasing either of its joints, whatever its type; a
// vehicle's destruction releases its joints, so no vehicle keeps a link to a vehicle
// that has gone.
//
// Main thread only.

#include "core/Maths.h"

#include <cstdint>
#include <cstring>

class ScriptReader;
class VehicleMover;
struct MdtBSJoint;

struct Joint {
    static constexpr int32_t NAME_LENGTH = 32; // 31 characters
    static constexpr int32_t LOGICAL = 1;
    static constexpr int32_t BALL = 2;

    Joint() { strcpy(name, "NONE"); }
    // With a reader standing on the ADD-JOINT word: the joint scope is read from it.
    explicit Joint(ScriptReader* reader);
    // Releases the joint (and so its partner).
    ~Joint();
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    // The joint scope up to its "}": NAME, POSITION; "{" passes, other words are logged
    // and passed over; the end of the script ends it (reported).
    void ReadScript(ScriptReader& reader);
    // The next token is the name; one of 32 characters or more gives "INVALID NAME".
    void SetName(ScriptReader& reader);

    // The follower side of a pair: `vehicle` (this joint's owner) is moved onto its
    // leader's anchor and, for type 2, the pair's ball joint is made (once) and placed at
    // the anchor and enabled.
    static void Setup(VehicleMover* vehicle, Joint* joint);
    // Undoes the pair: the kit joint (disabled and destroyed once), this joint's and its
    // partner's links.
    void Release();

    char name[NAME_LENGTH];
    // 1 a logical link, 2 a ball joint in the kit.
    int32_t jointType = LOGICAL;
    VehicleMover* follower = nullptr;
    VehicleMover* leader = nullptr;
    // In the vehicle's frame (POSITION).
    Vec3 anchor{0.0f, 0.0f, 0.0f};
    Joint* partner = nullptr;
    // The pair's kit joint (type 2), held by both joints of the pair.
    MdtBSJoint* ballJoint = nullptr;
};

namespace Vehicles {
// The joint named `name` of each vehicle (of two that match, the second slot's); false
// (logged) when either vehicle has none.
bool FindLinkJoints(VehicleMover* a, VehicleMover* b, Joint** outA, Joint** outB, const char* name);
} // namespace Vehicles

// Joins the follower to the leader by their joints of that name: both take the type
// (type 1 leaves each joint's own), the pair is linked, the follower (control mode 0
// from now on) set up on the leader's anchor. Nothing is joined (logged) for vehicles of different worlds or a name
// missing in either.
void JoinVehicles(VehicleMover* leader, VehicleMover* follower, const char* name, int32_t jointType);
