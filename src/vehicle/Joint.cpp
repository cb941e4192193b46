// Vehicle joints: the joint scope, pairing by name, setting a pair up on the leader's
// anchor with the kit's ball joint, and undoing it.

#include "vehicle/Joint.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "platform/physics/Kit.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"

#include <cstring>

// Reads a vehicle's joints from its script, pairs them by name and ties the paired vehicles
// together. JoinVehicles looks up both joints with FindLinkJoints, releases pairs that stand in
// the way, links the two joints and then hands the follower's to Setup. Setup moves the follower
// and, for a BALL joint, creates or reuses one kit joint whose pointer both sides hold. Release
// works from either side and clears both, so the kit joint is destroyed once.
Joint::Joint(ScriptReader* reader) : Joint() {
    if (reader) ReadScript(*reader);
}

Joint::~Joint() { Release(); }

void Joint::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("Joint: end of the script inside a joint scope");
            DebugPrint("Error in Joint: end of the script inside the joint scope of %s\n", name);
            return;
        }
        if (reader.TokenIs("NAME")) {
            SetName(reader);
        } else if (reader.TokenIs("POSITION")) {
            anchor.x = reader.ReadFloat();
            anchor.y = reader.ReadFloat();
            anchor.z = reader.ReadFloat();
        } else if (reader.TokenIs("}")) {
            return;
        } else if (!reader.TokenIs("{")) {
            // Only the word itself is passed over: a value after an unknown word is read as the
            // next word and logged too.
            DebugPrint("Error in Joint: Unknown command : %s\n", reader.GetToken());
        }
    }
}

void Joint::SetName(ScriptReader& reader) {
    reader.NextToken();
    const char* token = reader.GetToken();
    // A name of 31 characters plus its terminator just fills the array; one of 32 would write past
    // its end.
    if (strlen(token) >= static_cast<size_t>(NAME_LENGTH)) {
        strcpy(name, "INVALID NAME");
        DebugPrint("Error in Joint: name too long!!!\n");
        return;
    }
    strcpy(name, token);
}

void Joint::Setup(VehicleMover* vehicle, Joint* joint) {
    if (vehicle == nullptr || joint == nullptr) return;
    VehicleMover* leader = joint->leader;
    Joint* partner = joint->partner;
    // The move comes before the type test, so a LOGICAL pair is brought together as well. It also
    // has to precede the anchor's world position below, which is taken from the vehicle's new
    // place.
    vehicle->SnapToJoint(joint);
    if (joint->jointType == LOGICAL) return;
    if (joint->jointType != BALL) {
        DebugPrint("Error in Setup Joint: Unknown joint type\n");
        return;
    }
    if (leader == nullptr || partner == nullptr || leader->m_World == nullptr) return;
    // Looked up through the partner, so setting up the same pair again finds the existing kit
    // joint and only moves it.
    MdtBSJoint* kit = partner->ballJoint;
    if (kit == nullptr) {
        kit = MdtBSJointCreate(leader->m_World->GetDynamicsWorld());
        MdtBSJointSetId(kit, leader->m_World->NextConstraintId());
        partner->ballJoint = joint->ballJoint = kit;
        MdtBSJointSetBodies(kit, leader->m_Body, vehicle->m_Body);
    }
    joint->ballJoint = kit;
    // The follower's anchor in the world: an unrotated vehicle at (10, 0, 5) with the anchor (0,
    // 0.5, 3) gives (10, 0.5, 8).
    const Vec3 at = vehicle->GetPosition() + vehicle->ToWorld(joint->anchor);
    const float position[3] = {at.x, at.y, at.z};
    MdtBSJointSetPosition(kit, position);
    if (!MdtBSJointIsEnabled(kit)) MdtBSJointEnable(kit);
}

// The name, anchor and type survive, so the joint can be paired again. A second call finds null
// pointers and does nothing.
void Joint::Release() {
    if (ballJoint) {
        MdtBSJointDisable(ballJoint);
        MdtBSJointDestroy(ballJoint);
        ballJoint = nullptr;
    }
    if (partner) {
        partner->follower = nullptr;
        partner->leader = nullptr;
        partner->ballJoint = nullptr;
        partner->partner = nullptr;
        partner = nullptr;
    }
    follower = leader = nullptr;
}

// ---- Pairing ------------------------------------------------------------------------------

bool Vehicles::FindLinkJoints(VehicleMover* a, VehicleMover* b, Joint** outA, Joint** outB, const char* name) {
    *outA = *outB = nullptr;
    if (a == nullptr || b == nullptr || name == nullptr) return false;
    auto find = [name](VehicleMover* v) {
        Joint* found = nullptr;
        for (Joint* joint : v->m_Joints) {
            if (joint && strcmp(joint->name, name) == 0) found = joint;
        }
        return found;
    };
    *outA = find(a);
    if (*outA == nullptr) {
        DebugPrint("Error in Vehicle LINK: Could not find joint %s in vehicleA\n", name);
        return false;
    }
    *outB = find(b);
    if (*outB == nullptr) {
        DebugPrint("Error in Vehicle LINK: Could not find joint %s in vehicleB\n", name);
        return false;
    }
    return true;
}

void JoinVehicles(VehicleMover* leader, VehicleMover* follower, const char* name, int32_t jointType) {
    if (leader == nullptr || follower == nullptr || leader == follower) return;
    if (leader->m_World != follower->m_World) {
        DebugPrint("Error in JoinVehicles: Vehicles are in different world spaces\n");
        return;
    }
    Joint* jl = nullptr;
    Joint* jf = nullptr;
    if (!Vehicles::FindLinkJoints(leader, follower, &jl, &jf, name)) return;
    // A joint already in a pair lets go of it first, so that no third vehicle keeps a
    // link to either of these.
    if (jl->partner && jl->partner != jf) jl->Release();
    // Joining the same two joints again passes both tests without a release, so their kit joint is
    // kept and Setup reuses it.
    if (jf->partner && jf->partner != jl) jf->Release();
    if (jointType != Joint::LOGICAL) jl->jointType = jf->jointType = jointType;
    jl->follower = follower;
    jl->leader = nullptr;
    jf->follower = nullptr;
    jf->leader = leader;
    jl->partner = jf;
    jf->partner = jl;
    // A following vehicle is driven through its leader: it has no control mode of its own.
    follower->SetControlMode(VehicleMover::CONTROL_NONE);
    // Setup reads the leader and partner from the joint it is given, so the links must be in place
    // by now, and it must be the follower's joint.
    Joint::Setup(follower, jf);
}

// ---- The vehicle's joint operations ----------------------------------------------------------

void VehicleMover::AddJoint(ScriptReader& reader) {
    if (m_JointCount >= MAX_JOINTS) {
        DebugPrint("Error in VehicleMover: Can't add joint to vehicle mover, too many joints!!!\n");
        reader.NextToken();
        // The refused joint's scope still has to be consumed, or its words would be read as the
        // vehicle's own.
        if (reader.TokenIs("{")) reader.SkipScope(0);
        return;
    }
    m_Joints[m_JointCount++] = new Joint(&reader);
}

// Only the pairings go; the Joint objects stay in their slots.
void VehicleMover::BreakJoints() {
    for (Joint* joint : m_Joints) {
        if (joint) joint->Release();
    }
}

bool VehicleMover::IsJoinedTo(const VehicleMover* other) const {
    if (other == nullptr) return false;
    for (const Joint* joint : m_Joints) {
        if (joint && (joint->follower == other || joint->leader == other)) return true;
    }
    return false;
}
