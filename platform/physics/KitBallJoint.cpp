// The kit's ball-and-socket joint over ODE's ball joint.

#include "platform/physics/KitInternal.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cstring>

namespace {

// ODE detaches a joint when one of its bodies is destroyed, so the kit's own pointer is not
// enough: the joint's first ODE body is asked for too.
bool Attached(const MdtBSJoint* joint) { return joint && joint->bodies[0] && dJointGetBody(joint->id, 0) != nullptr; }

} // namespace

// MdtBSJointDestroy takes the joint out of this list, which is what ends the loop.
void KitDestroyBallJoints(MdtWorld* world) {
    while (!world->ballJoints.empty()) MdtBSJointDestroy(world->ballJoints.back());
}

MdtBSJoint* MdtBSJointCreate(MdtWorld* world) {
    if (world == nullptr) return nullptr;
    MdtBSJoint* joint = new MdtBSJoint;
    joint->world = world;
    joint->id = dJointCreateBall(world->id, nullptr);
    memset(&joint->feedback, 0, sizeof(joint->feedback));
    // ODE keeps this pointer and writes the forces of a step through it, so the feedback must stay
    // at its address until dJointDestroy.
    dJointSetFeedback(joint->id, &joint->feedback);
    dJointDisable(joint->id);
    world->ballJoints.push_back(joint);
    return joint;
}

void MdtBSJointDestroy(MdtBSJoint* joint) {
    if (joint == nullptr) return;
    std::vector<MdtBSJoint*>& list = joint->world->ballJoints;
    list.erase(std::remove(list.begin(), list.end(), joint), list.end());
    dJointDestroy(joint->id);
    delete joint;
}

// Must come before MdtBSJointSetPosition, which does nothing on an unattached joint. A null second
// body ties the first one to the world.
void MdtBSJointSetBodies(MdtBSJoint* joint, MdtBody* body1, MdtBody* body2) {
    if (joint == nullptr) return;
    if (body1 == nullptr) {
        DebugPrint("WARNING: physics kit: a ball joint needs a first body\n");
        return;
    }
    joint->bodies[0] = body1;
    joint->bodies[1] = body2;
    dJointAttach(joint->id, body1->id, body2 ? body2->id : nullptr);
}

void MdtBSJointSetPosition(MdtBSJoint* joint, const float position[3]) {
    if (!Attached(joint)) return;
    dJointSetBallAnchor(joint->id, position[0], position[1], position[2]);
}

// Side 0 gives the anchor as the first body carries it, any other value the second body's; the two
// differ by the joint's current error. An unattached joint gives zeros.
void MdtBSJointGetPosition(const MdtBSJoint* joint, int32_t which, float position[3]) {
    dVector3 p = {0, 0, 0, 0};
    if (Attached(joint)) {
        if (which == 0) {
            dJointGetBallAnchor(joint->id, p);
        } else {
            dJointGetBallAnchor2(joint->id, p);
        }
    }
    for (int j = 0; j < 3; ++j) position[j] = static_cast<float>(p[j]);
}

void MdtBSJointEnable(MdtBSJoint* joint) {
    if (joint == nullptr) return;
    joint->enabled = true;
    dJointEnable(joint->id);
}

void MdtBSJointDisable(MdtBSJoint* joint) {
    if (joint == nullptr) return;
    joint->enabled = false;
    dJointDisable(joint->id);
}

bool MdtBSJointIsEnabled(const MdtBSJoint* joint) { return joint && joint->enabled; }

void MdtBSJointSetId(MdtBSJoint* joint, int32_t id) {
    if (joint) joint->jointId = id;
}

int32_t MdtBSJointGetId(const MdtBSJoint* joint) { return joint ? joint->jointId : 0; }

void MdtBSJointGetForce(const MdtBSJoint* joint, float force[3]) {
    // A disabled joint reads as zero, because its feedback would still hold the forces of the last
    // step it took part in.
    for (int j = 0; j < 3; ++j) force[j] = joint && joint->enabled ? static_cast<float>(joint->feedback.f1[j]) : 0.0f;
}

int32_t MdtWorldGetBSJointCount(const MdtWorld* world) {
    return world ? static_cast<int32_t>(world->ballJoints.size()) : 0;
}
