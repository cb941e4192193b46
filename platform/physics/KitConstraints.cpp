// The kit's constraints that ODE does not have as such: contact groups that their owner
// keeps from step to step (the vehicles' ground contacts) and the cone limit (the
// vehicles' stabilizer), both turned into ODE terms before each world step.

#include "platform/physics/KitInternal.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

MdtContact NewContact() {
    MdtContact c;
    memset(&c.params, 0, sizeof(c.params));
    memset(&c.geom, 0, sizeof(c.geom));
    c.geom.normal[1] = 1.0;
    c.destroyed = false;
    c.userData = nullptr;
    memset(&c.feedback, 0, sizeof(c.feedback));
    c.fed = false;
    return c;
}

template <class T> void Forget(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// A body-frame vector in world space (the rows of a row-vector transform are the axes).
void ToWorld(const MdtBody* body, const float local[3], double out[3]) {
    const float* t = body->transform;
    for (int j = 0; j < 3; ++j) out[j] = local[0] * t[j] + local[1] * t[4 + j] + local[2] * t[8 + j];
}

// A world vector in the body's frame.
void ToLocal(const MdtBody* body, const double world[3], float out[3]) {
    const float* t = body->transform;
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(world[0] * t[i * 4] + world[1] * t[i * 4 + 1] + world[2] * t[i * 4 + 2]);
    }
}

// The body's inverse inertia applied to a world vector t, read along the world axis n:
// n . R I^-1 R^T t, the sum over its principal axes of (axis_i . n)(axis_i . t) / I_i.
double InverseInertiaAlong(const MdtBody* body, const double n[3], const double t[3]) {
    const float k = body->mass / 6.0f;
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double axis[3] = {body->transform[i * 4], body->transform[i * 4 + 1], body->transform[i * 4 + 2]};
        const double inertia = body->inertiaOn ? body->inertia[i] : k;
        sum += KitDot3(axis, n) * KitDot3(axis, t) / std::max(inertia, 1e-9);
    }
    return sum;
}

// The spin about n that the torques already gathered on the body for this step add.
double GatheredSpin(const MdtBody* body, const double n[3], double h) {
    const dReal* torque = dBodyGetTorque(body->id);
    const double t[3] = {torque[0], torque[1], torque[2]};
    return h * InverseInertiaAlong(body, n, t);
}

// The limit's angular stop: one axis in the world's frame, its angle set by us each step.
dJointID ConeJoint(MdtConeLimit* limit) {
    if (limit->joint == nullptr) {
        limit->joint = dJointCreateAMotor(limit->world->id, nullptr);
        dJointSetAMotorMode(limit->joint, dAMotorUser);
        dJointSetAMotorNumAxes(limit->joint, 1);
        dJointSetFeedback(limit->joint, &limit->feedback);
        dJointDisable(limit->joint);
    }
    return limit->joint;
}

void StopConeJoint(MdtConeLimit* limit) {
    limit->jointOn = false;
    if (limit->joint) dJointDisable(limit->joint);
}

// Outside the cone, beside the limit's own torque: a one-sided stop on the tilt theta at
// the half angle, solved in the step together with the contacts, the wheels' joints and
// every force, so that nothing the torque could not foresee (a contact's push, the
// weight on a wheel) carries the body further out. It only resists turning outwards,
// as a damper of the limit's compliance (ODE's stop compliance for a spring k and a
// damper c over a step h, 1 / (h k + c)); it never pulls the body in, so the way back is
// the torque's. `out` is the unit axis about which the body turns away from the cone.
void ApplyConeStop(MdtConeLimit* limit, double h, double theta, const double out[3]) {
    const double soft = h * limit->stiffness + limit->damping;
    if (!(soft > 0.0) || !std::isfinite(soft)) {
        StopConeJoint(limit);
        return;
    }
    MdtBody* body = limit->bodies[0];
    MdtBody* other = KitBodyActive(limit->bodies[1]) ? limit->bodies[1] : nullptr;
    dJointID joint = ConeJoint(limit);
    dJointAttach(joint, body->id, other ? other->id : nullptr);
    dJointSetAMotorAxis(joint, 0, 0, out[0], out[1], out[2]);
    dJointSetAMotorAngle(joint, 0, theta);
    dJointSetAMotorParam(joint, dParamLoStop, -dInfinity);
    dJointSetAMotorParam(joint, dParamHiStop, limit->halfAngle);
    dJointSetAMotorParam(joint, dParamFMax, 0.0);
    dJointSetAMotorParam(joint, dParamBounce, 0.0);
    dJointSetAMotorParam(joint, dParamStopERP, 0.0);
    dJointSetAMotorParam(joint, dParamStopCFM, 1.0 / soft);
    memset(&limit->feedback, 0, sizeof(limit->feedback));
    dJointEnable(joint);
    limit->jointOn = true;
}

void ApplyConeLimit(MdtConeLimit* limit, double h) {
    memset(limit->lastTorque, 0, sizeof(limit->lastTorque));
    StopConeJoint(limit);
    MdtBody* body = limit->bodies[0];
    MdtBody* other = limit->bodies[1];
    if (!limit->enabled || !KitBodyActive(body)) return;
    double a[3], b[3];
    if (other) {
        ToWorld(other, limit->axis, a);
    } else {
        for (int j = 0; j < 3; ++j) a[j] = limit->axis[j];
    }
    ToWorld(body, limit->bodyAxis, b);
    const double la = std::sqrt(KitDot3(a, a)), lb = std::sqrt(KitDot3(b, b));
    if (la <= 0.0 || lb <= 0.0) return;
    for (int j = 0; j < 3; ++j) {
        a[j] /= la;
        b[j] /= lb;
    }
    const double theta = std::acos(std::clamp(KitDot3(a, b), -1.0, 1.0));
    const double excess = theta - limit->halfAngle;
    if (!std::isfinite(excess)) return;
    // n carries b towards a: b x a, or any axis across b when the two are opposed.
    double n[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
    double ln = std::sqrt(KitDot3(n, n));
    if (ln < 1e-9) {
        const double pick[3] = {std::fabs(b[0]) < 0.9 ? 1.0 : 0.0, std::fabs(b[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        n[0] = b[1] * pick[2] - b[2] * pick[1];
        n[1] = b[2] * pick[0] - b[0] * pick[2];
        n[2] = b[0] * pick[1] - b[1] * pick[0];
        ln = std::sqrt(KitDot3(n, n));
    }
    for (int j = 0; j < 3; ++j) n[j] /= ln;
    // The relative spin about n now, what the torques gathered for this step (drive and
    // lean torques, wheel forces off the centre) add to it, and the pair's inverse
    // inertia about n. A positive spin about n turns b back towards a, so theta falls by
    // h w' over the step (w' the spin at its end); without the limit w' = w + gathered.
    const dReal* w1 = dBodyGetAngularVel(body->id);
    double w = w1[0] * n[0] + w1[1] * n[1] + w1[2] * n[2];
    double gathered = GatheredSpin(body, n, h);
    double inverse = std::max(InverseInertiaAlong(body, n, n), 1e-9);
    if (KitBodyActive(other)) {
        const dReal* w2 = dBodyGetAngularVel(other->id);
        w -= w2[0] * n[0] + w2[1] * n[1] + w2[2] * n[2];
        gathered -= GatheredSpin(other, n, h);
        inverse += std::max(InverseInertiaAlong(other, n, n), 1e-9);
    }
    const double free = w + gathered;
    double end;
    if (excess > 0.0) {
        // Outside: tau = k (excess - h w') - c w', solved for w' = free + h tau / I.
        const double k = limit->stiffness, c = limit->damping;
        end = (free + h * inverse * k * excess) / (1.0 + h * inverse * (c + k * h));
        const double out[3] = {-n[0], -n[1], -n[2]};
        ApplyConeStop(limit, h, theta, out);
    } else if (free * h < excess) {
        // Inside, but the step would carry it out: it arrives at the cone's edge and no
        // further.
        end = excess / h;
    } else {
        return; // inside and staying inside: no torque
    }
    const double tau = (end - free) / (h * inverse);
    if (!std::isfinite(tau)) return;
    for (int j = 0; j < 3; ++j) limit->lastTorque[j] = static_cast<float>(tau * n[j]);
    dBodyAddTorque(body->id, tau * n[0], tau * n[1], tau * n[2]);
    if (KitBodyActive(other)) dBodyAddTorque(other->id, -tau * n[0], -tau * n[1], -tau * n[2]);
}

} // namespace

void KitApplyConstraints(MdtWorld* world, float seconds) {
    for (MdtConeLimit* limit : world->limits) ApplyConeLimit(limit, seconds);
    for (MdtContactGroup* group : world->groups) {
        for (int32_t i = 0; i < group->size; ++i) group->contacts[i].fed = false;
        if (!group->enabled || (group->bodies[0] == nullptr && group->bodies[1] == nullptr)) continue;
        for (int32_t i = 0; i < group->size; ++i) {
            MdtContact& c = group->contacts[i];
            if (c.destroyed || !(c.geom.depth >= 0.0)) continue;
            dJointID joint = KitMakeContactJoint(world, c, group->bodies[0], group->bodies[1]);
            memset(&c.feedback, 0, sizeof(c.feedback));
            dJointSetFeedback(joint, &c.feedback);
            c.fed = true;
        }
    }
    KitApplyCarWheels(world, seconds);
}

void KitForgetBody(MdtWorld* world, MdtBody* body) {
    if (world == nullptr) return;
    for (MdtContactGroup* group : world->groups) {
        for (MdtBody*& b : group->bodies) {
            if (b == body) b = nullptr;
        }
    }
    for (MdtConeLimit* limit : world->limits) {
        for (MdtBody*& b : limit->bodies) {
            if (b != body) continue;
            b = nullptr;
            StopConeJoint(limit);
            if (limit->joint) dJointAttach(limit->joint, nullptr, nullptr);
        }
    }
    for (MdtCarWheel* joint : world->carWheels) {
        if (joint->bodies[0] != body && joint->bodies[1] != body) continue;
        joint->bodies[0] = joint->bodies[1] = nullptr;
        dJointAttach(joint->id, nullptr, nullptr);
    }
    for (MdtBSJoint* joint : world->ballJoints) {
        if (joint->bodies[0] != body && joint->bodies[1] != body) continue;
        joint->bodies[0] = joint->bodies[1] = nullptr;
        dJointAttach(joint->id, nullptr, nullptr);
    }
}

void KitDestroyConstraints(MdtWorld* world) {
    KitDestroyCarWheels(world);
    KitDestroyBallJoints(world);
    while (!world->groups.empty()) MdtContactGroupDestroy(world->groups.back());
    while (!world->limits.empty()) MdtConeLimitDestroy(world->limits.back());
}

// ---- Contact groups ----------------------------------------------------------------------

MdtContactGroup* MdtContactGroupCreate(MdtWorld* world) {
    if (world == nullptr) return nullptr;
    MdtContactGroup* group = new MdtContactGroup;
    group->world = world;
    group->storage.resize(kMdtGroupContacts);
    group->contacts = group->storage.data();
    world->groups.push_back(group);
    return group;
}

void MdtContactGroupDestroy(MdtContactGroup* group) {
    if (group == nullptr || group->world == nullptr) return;
    Forget(group->world->groups, group);
    delete group;
}

void MdtContactGroupSetBodies(MdtContactGroup* group, MdtBody* body1, MdtBody* body2) {
    if (group == nullptr) return;
    group->bodies[0] = body1;
    group->bodies[1] = body2;
}

void MdtContactGroupEnable(MdtContactGroup* group) {
    if (group && group->world) group->enabled = true;
}

void MdtContactGroupDisable(MdtContactGroup* group) {
    if (group) group->enabled = false;
}

bool MdtContactGroupIsEnabled(const MdtContactGroup* group) { return group && group->enabled; }

void MdtContactGroupSetId(MdtContactGroup* group, int32_t id) {
    if (group) group->id = id;
}

int32_t MdtContactGroupGetId(const MdtContactGroup* group) { return group ? group->id : 0; }

MdtContact* MdtContactGroupCreateContact(MdtContactGroup* group) {
    if (group == nullptr || group->world == nullptr) return nullptr;
    for (int32_t i = 0; i < group->size; ++i) {
        if (group->contacts[i].destroyed) {
            group->contacts[i] = NewContact();
            ++group->count;
            return &group->contacts[i];
        }
    }
    if (group->size >= kMdtGroupContacts) {
        DebugPrint("WARNING: physics kit: a contact group holds %d contacts already; no more\n", kMdtGroupContacts);
        return nullptr;
    }
    group->contacts[group->size] = NewContact();
    ++group->count;
    return &group->contacts[group->size++];
}

void MdtContactSetPosition(MdtContact* contact, const float position[3]) {
    if (contact == nullptr) return;
    for (int j = 0; j < 3; ++j) contact->geom.pos[j] = position[j];
}

void MdtContactSetNormal(MdtContact* contact, const float normal[3]) {
    if (contact == nullptr) return;
    for (int j = 0; j < 3; ++j) contact->geom.normal[j] = normal[j];
}

void MdtContactSetUserData(MdtContact* contact, void* data) {
    if (contact) contact->userData = data;
}

void* MdtContactGetUserData(const MdtContact* contact) { return contact ? contact->userData : nullptr; }

void MdtContactGetForce(const MdtContact* contact, float force[3]) {
    for (int j = 0; j < 3; ++j) force[j] = contact && contact->fed ? static_cast<float>(contact->feedback.f1[j]) : 0.0f;
}

// ---- Cone limits ---------------------------------------------------------------------------

MdtConeLimit* MdtConeLimitCreate(MdtWorld* world) {
    if (world == nullptr) return nullptr;
    MdtConeLimit* limit = new MdtConeLimit;
    limit->world = world;
    world->limits.push_back(limit);
    return limit;
}

void MdtConeLimitDestroy(MdtConeLimit* limit) {
    if (limit == nullptr) return;
    Forget(limit->world->limits, limit);
    if (limit->joint) dJointDestroy(limit->joint);
    delete limit;
}

void MdtConeLimitSetBodies(MdtConeLimit* limit, MdtBody* body1, MdtBody* body2) {
    if (limit == nullptr) return;
    limit->bodies[0] = body1;
    limit->bodies[1] = body2;
}

void MdtConeLimitSetAxis(MdtConeLimit* limit, const float axis[3]) {
    if (limit == nullptr) return;
    double a[3] = {axis[0], axis[1], axis[2]};
    const double length = std::sqrt(KitDot3(a, a));
    if (!(length > 0.0)) {
        DebugPrint("WARNING: physics kit: a cone limit's axis of zero length refused\n");
        return;
    }
    for (double& v : a) v /= length;
    if (limit->bodies[1]) {
        ToLocal(limit->bodies[1], a, limit->axis);
    } else {
        for (int j = 0; j < 3; ++j) limit->axis[j] = static_cast<float>(a[j]);
    }
    if (limit->bodies[0]) {
        ToLocal(limit->bodies[0], a, limit->bodyAxis);
    } else {
        for (int j = 0; j < 3; ++j) limit->bodyAxis[j] = static_cast<float>(a[j]);
    }
}

void MdtConeLimitGetAxis(const MdtConeLimit* limit, float axis[3]) {
    if (limit == nullptr) return;
    if (limit->bodies[1]) {
        double a[3];
        ToWorld(limit->bodies[1], limit->axis, a);
        for (int j = 0; j < 3; ++j) axis[j] = static_cast<float>(a[j]);
    } else {
        memcpy(axis, limit->axis, sizeof(limit->axis));
    }
}

void MdtConeLimitSetConeHalfAngle(MdtConeLimit* limit, float radians) {
    if (limit) limit->halfAngle = radians;
}

float MdtConeLimitGetConeHalfAngle(const MdtConeLimit* limit) { return limit ? limit->halfAngle : 0.0f; }

void MdtConeLimitSetStiffness(MdtConeLimit* limit, float stiffness) {
    if (limit) limit->stiffness = stiffness;
}

float MdtConeLimitGetStiffness(const MdtConeLimit* limit) { return limit ? limit->stiffness : 0.0f; }

void MdtConeLimitSetDamping(MdtConeLimit* limit, float damping) {
    if (limit) limit->damping = damping;
}

float MdtConeLimitGetDamping(const MdtConeLimit* limit) { return limit ? limit->damping : 0.0f; }

void MdtConeLimitEnable(MdtConeLimit* limit) {
    if (limit) limit->enabled = true;
}

void MdtConeLimitDisable(MdtConeLimit* limit) {
    if (limit == nullptr) return;
    limit->enabled = false;
    StopConeJoint(limit);
}

bool MdtConeLimitIsEnabled(const MdtConeLimit* limit) { return limit && limit->enabled; }

void MdtConeLimitSetId(MdtConeLimit* limit, int32_t id) {
    if (limit) limit->id = id;
}

int32_t MdtConeLimitGetId(const MdtConeLimit* limit) { return limit ? limit->id : 0; }

void MdtConeLimitGetLastTorque(const MdtConeLimit* limit, float torque[3]) {
    if (limit == nullptr) return;
    memcpy(torque, limit->lastTorque, sizeof(limit->lastTorque));
    // The stop's share, as the step's solution gave it.
    if (limit->jointOn) {
        for (int j = 0; j < 3; ++j) torque[j] += static_cast<float>(limit->feedback.t1[j]);
    }
}
