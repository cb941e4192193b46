// The kit's car-wheel joint over ODE's hinge-2 joint. Hinge-2 carries the suspension as a
// soft constraint along its first axis (spring and damper as ERP and CFM of the step) but
// has no stops on that travel: the kit adds them, as a one-sided constraint along the
// axis between wheel and chassis made for each step in which the travel is past a stop.

#include "platform/physics/KitInternal.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cstring>

namespace {

// Besides the kit's own pointers, the ODE joint must still hold its first body, since ODE detaches
// a joint when one of its bodies is destroyed. Anchors, axes and travel are used only after this
// check.
bool Ready(const MdtCarWheel* joint) {
    return joint && joint->bodies[0] && joint->bodies[1] && dJointGetBody(joint->id, 0) != nullptr;
}

// The chassis's anchor relative to the wheel's along the steering axis.
double Travel(const MdtCarWheel* joint, dVector3 chassisAnchor, dVector3 wheelAnchor, dVector3 axis) {
    dJointGetHinge2Anchor(joint->id, chassisAnchor);
    dJointGetHinge2Anchor2(joint->id, wheelAnchor);
    dJointGetHinge2Axis1(joint->id, axis);
    const dReal d[3] = {chassisAnchor[0] - wheelAnchor[0], chassisAnchor[1] - wheelAnchor[1],
                        chassisAnchor[2] - wheelAnchor[2]};
    // With the axis pointing up, the chassis anchor at height 1.0 and the wheel's at 0.9, the
    // travel is 0.1; it shrinks as the wheel is pushed up.
    return KitDot3(d, axis);
}

// One step's push of the wheel back inside its travel: a frictionless contact between
// the wheel and the chassis along the axis, as deep as the travel is past the stop.
void ApplyStop(MdtCarWheel* joint) {
    dVector3 a1, a2, axis;
    const double travel = Travel(joint, a1, a2, axis);
    double depth = 0.0;
    double sign = 0.0;
    // With low at -0.1 and a travel of -0.13 the depth is 0.03 and the wheel is pushed against the
    // axis.
    if (travel < joint->low) {
        // Compressed past the stop: the wheel goes down against the chassis.
        depth = joint->low - travel;
        sign = -1.0;
    } else if (travel > joint->high) {
        // Stretched past the stop: the wheel comes up towards the chassis.
        depth = travel - joint->high;
        sign = 1.0;
    } else {
        return;
    }
    dContact c;
    memset(&c, 0, sizeof(c));
    c.surface.mode = dContactSoftCFM;
    c.surface.mu = 0;
    c.surface.soft_cfm = joint->limitSoftness;
    for (int j = 0; j < 3; ++j) {
        c.geom.pos[j] = a2[j];
        c.geom.normal[j] = sign * axis[j];
    }
    c.geom.depth = depth;
    dJointID stop = dJointCreateContact(joint->world->id, joint->world->contacts, &c);
    // The wheel is attached first because the contact normal points into the first body: with the
    // bodies swapped the contact would drive the wheel further past its stop.
    dJointAttach(stop, joint->bodies[1]->id, joint->bodies[0]->id);
}

// Turns spring and damper into ODE's step terms: ERP = hk / (hk + d) and CFM = 1 / (hk + d). A
// stiffness of 20000, a step of 0.02 and a damping of 1600 give hk = 400, so ERP 0.2 and CFM
// 0.0005.
void ApplySuspension(MdtCarWheel* joint, float h) {
    const double kh = static_cast<double>(joint->stiffness) * h;
    const double sum = kh + joint->damping;
    double erp = joint->world->gamma;
    double cfm = joint->world->epsilon;
    // Without spring and damping the world's own values stand, which also avoids a division by
    // zero.
    if (sum > 0.0) {
        erp = kh / sum;
        cfm = 1.0 / sum;
    }
    dJointSetHinge2Param(joint->id, dParamSuspensionERP, erp);
    dJointSetHinge2Param(joint->id, dParamSuspensionCFM, cfm);
}

} // namespace

// ERP and CFM depend on the length of the step, so they are set anew from the seconds given. This
// must run before the step that is to feel the stops.
void KitApplyCarWheels(MdtWorld* world, float seconds) {
    for (MdtCarWheel* joint : world->carWheels) {
        if (!joint->enabled || !Ready(joint)) continue;
        ApplySuspension(joint, seconds);
        if (KitBodyActive(joint->bodies[0]) || KitBodyActive(joint->bodies[1])) ApplyStop(joint);
    }
}

// MdtCarWheelDestroy takes the joint out of this list, which ends the loop.
void KitDestroyCarWheels(MdtWorld* world) {
    while (!world->carWheels.empty()) MdtCarWheelDestroy(world->carWheels.back());
}

MdtCarWheel* MdtCarWheelCreate(MdtWorld* world) {
    if (world == nullptr) return nullptr;
    MdtCarWheel* joint = new MdtCarWheel;
    joint->world = world;
    joint->id = dJointCreateHinge2(world->id, nullptr);
    memset(&joint->feedback, 0, sizeof(joint->feedback));
    // ODE writes into the joint's own feedback, so MdtCarWheelDestroy ends the ODE joint before it
    // frees this memory.
    dJointSetFeedback(joint->id, &joint->feedback);
    dJointDisable(joint->id);
    world->carWheels.push_back(joint);
    return joint;
}

void MdtCarWheelDestroy(MdtCarWheel* joint) {
    if (joint == nullptr) return;
    std::vector<MdtCarWheel*>& list = joint->world->carWheels;
    list.erase(std::remove(list.begin(), list.end(), joint), list.end());
    dJointDestroy(joint->id);
    delete joint;
}

// The chassis is body 0 and the wheel body 1; the sign of Travel and the push of ApplyStop rely on
// it. Call this before setting position and axes, which do nothing on an unattached joint.
void MdtCarWheelSetBodies(MdtCarWheel* joint, MdtBody* chassis, MdtBody* wheel) {
    if (joint == nullptr) return;
    if (chassis == nullptr || wheel == nullptr) {
        DebugPrint("WARNING: physics kit: a car wheel needs a chassis and a wheel body\n");
        return;
    }
    joint->bodies[0] = chassis;
    joint->bodies[1] = wheel;
    dJointAttach(joint->id, chassis->id, wheel->id);
}

void MdtCarWheelSetPosition(MdtCarWheel* joint, const float position[3]) {
    if (!Ready(joint)) return;
    dJointSetHinge2Anchor(joint->id, position[0], position[1], position[2]);
}

void MdtCarWheelSetSteeringAndHingeAxes(MdtCarWheel* joint, const float steering[3], const float hinge[3]) {
    if (!Ready(joint)) return;
    const dReal a1[3] = {steering[0], steering[1], steering[2]};
    const dReal a2[3] = {hinge[0], hinge[1], hinge[2]};
    dJointSetHinge2Axes(joint->id, a1, a2);
}

// The limits may come in either order. Without bodies the values are only stored, and
// KitApplyCarWheels puts them to use once the joint is attached and enabled.
void MdtCarWheelSetSuspension(MdtCarWheel* joint, float stiffness, float damping, float limitSoftness, float low,
                              float high, float zero) {
    if (joint == nullptr) return;
    joint->stiffness = stiffness;
    joint->damping = damping;
    joint->limitSoftness = limitSoftness;
    joint->low = std::min(low, high);
    joint->high = std::max(low, high);
    joint->zero = zero;
    if (Ready(joint)) ApplySuspension(joint, joint->world->stepLength);
}

// Both steering stops at zero hold the wheel straight; infinite stops take the limit away.
void MdtCarWheelSetSteeringLock(MdtCarWheel* joint, bool locked) {
    if (joint == nullptr) return;
    dJointSetHinge2Param(joint->id, dParamLoStop, locked ? 0.0 : -dInfinity);
    dJointSetHinge2Param(joint->id, dParamHiStop, locked ? 0.0 : dInfinity);
}

// Works on the second axis, the wheel's spin. ODE spends at most forceLimit to reach the speed, so
// a limit of zero switches the motor off.
void MdtCarWheelSetHingeMotor(MdtCarWheel* joint, float speed, float forceLimit) {
    if (joint == nullptr) return;
    dJointSetHinge2Param(joint->id, dParamVel2, speed);
    dJointSetHinge2Param(joint->id, dParamFMax2, forceLimit);
}

void MdtCarWheelSetSteeringMotor(MdtCarWheel* joint, float speed, float forceLimit) {
    if (joint == nullptr) return;
    dJointSetHinge2Param(joint->id, dParamVel, speed);
    dJointSetHinge2Param(joint->id, dParamFMax, forceLimit);
}

void MdtCarWheelEnable(MdtCarWheel* joint) {
    if (joint == nullptr) return;
    joint->enabled = true;
    dJointEnable(joint->id);
}

void MdtCarWheelDisable(MdtCarWheel* joint) {
    if (joint == nullptr) return;
    joint->enabled = false;
    dJointDisable(joint->id);
}

bool MdtCarWheelIsEnabled(const MdtCarWheel* joint) { return joint && joint->enabled; }

void MdtCarWheelSetId(MdtCarWheel* joint, int32_t id) {
    if (joint) joint->jointId = id;
}

int32_t MdtCarWheelGetId(const MdtCarWheel* joint) { return joint ? joint->jointId : 0; }

float MdtCarWheelGetSuspensionPosition(const MdtCarWheel* joint) {
    if (!Ready(joint)) return 0.0f;
    dVector3 a1, a2, axis;
    return static_cast<float>(Travel(joint, a1, a2, axis));
}

// The speed of the two anchor points against each other along the axis, positive while the travel
// grows: with the axis up, a chassis anchor rising at 0.5 and a wheel anchor at 0.2 give 0.3.
// Travel is called only to fill the points and the axis.
float MdtCarWheelGetSuspensionRate(const MdtCarWheel* joint) {
    if (!Ready(joint)) return 0.0f;
    dVector3 a1, a2, axis, v1, v2;
    Travel(joint, a1, a2, axis);
    dBodyGetPointVel(joint->bodies[0]->id, a1[0], a1[1], a1[2], v1);
    dBodyGetPointVel(joint->bodies[1]->id, a2[0], a2[1], a2[2], v2);
    const dReal d[3] = {v1[0] - v2[0], v1[1] - v2[1], v1[2] - v2[2]};
    return static_cast<float>(KitDot3(d, axis));
}

void MdtCarWheelGetForce(const MdtCarWheel* joint, float force[3]) {
    // The force on the chassis, the joint's first body. A disabled joint reads as zero instead of
    // giving the forces of an earlier step.
    for (int j = 0; j < 3; ++j) force[j] = joint && joint->enabled ? static_cast<float>(joint->feedback.f1[j]) : 0.0f;
}
