// The kit's dynamics world and bodies over ODE, its set-up and its memory pool.

#include "platform/physics/KitInternal.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How many kit objects hold ODE open at present. Worlds and fixed triangle meshes each count once.
int g_OdeUsers = 0;

void OdeMessage(int number, const char* format, va_list args) {
    // Serves ODE's errors, debug messages and plain messages alike. Text beyond 255 characters is
    // cut off.
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    DebugPrint("ERROR: physics kit: ODE message %d: %s\n", number, text);
}

// The world frames of a moved body's models (the collision pass does not place them).
void PlaceModels(MdtBody* body) {
    for (McdModel* model : body->models) {
        // Frozen models keep the frame they were given, even when their body is moved.
        if (!model->frozen) model->Place();
    }
}

} // namespace

void KitAcquireOde() {
    // Only the step from zero to one sets ODE up. The per-thread data is allocated for the thread
    // that makes this first call.
    if (g_OdeUsers++ == 0) {
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);
        dSetErrorHandler(OdeMessage);
        dSetDebugHandler(OdeMessage);
        dSetMessageHandler(OdeMessage);
    }
}

void KitReleaseOde() {
    // The test for a positive count keeps an unmatched release from driving it below zero. Callers
    // must destroy their own ODE objects before releasing, since the last release closes ODE.
    if (g_OdeUsers > 0 && --g_OdeUsers == 0) {
        dCloseODE();
    }
}

void KitLogCapacity(bool* logged, const char* what, int32_t capacity) {
    if (!*logged) {
        *logged = true;
        DebugPrint("WARNING: physics kit: more %s than the %d it was made for\n", what, capacity);
    }
}

void KitRowsToOde(const float* matrix, dMatrix3 rotation) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Rows and columns are swapped while both layouts keep four entries per row: matrix[1]
            // (row 0, column 1) goes to rotation[4] (row 1, column 0).
            rotation[i * 4 + j] = matrix[j * 4 + i];
        }
        // The fourth entry of each ODE row is padding.
        rotation[i * 4 + 3] = 0;
    }
}

void KitOdeToRows(const dReal* rotation, float* matrix) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            matrix[j * 4 + i] = static_cast<float>(rotation[i * 4 + j]);
        }
    }
    // Only the fixed last column is filled in. Entries 12 to 14, the translation, are left alone
    // for the caller to set, as ReadTransform does.
    matrix[3] = matrix[7] = matrix[11] = 0.0f;
    matrix[15] = 1.0f;
}

void KitIdentity(float* matrix) {
    for (int i = 0; i < 16; ++i) {
        // The diagonal of a 4 x 4 matrix lies at 0, 5, 10 and 15, the multiples of five.
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

// ---- Dynamics world ----------------------------------------------------------------

MdtWorld* MdtWorldCreate(int32_t maxBodies, int32_t maxConstraints, float lengthScale, float massScale) {
    // ODE has to be set up before the first dWorldCreate, so the hold is taken first.
    // MdtWorldDestroy gives it back last.
    KitAcquireOde();
    MdtWorld* world = new MdtWorld;
    world->id = dWorldCreate();
    world->contacts = dJointGroupCreate(0);
    world->maxBodies = maxBodies;
    world->maxConstraints = maxConstraints;
    world->lengthScale = lengthScale;
    world->massScale = massScale;
    world->bodies.reserve(maxBodies > 0 ? static_cast<size_t>(maxBodies) : 0u);
    // ODE's random sequence is global, so making a world restarts it for all worlds from the same
    // seed.
    dRandSetSeed(0);
    return world;
}

void MdtWorldDestroy(MdtWorld* world) {
    if (world == nullptr) return;
    // Constraints name bodies and bodies belong to the ODE world, so they go in that order, before
    // the world itself.
    KitDestroyConstraints(world);
    // MdtBodyDestroy takes the body out of this list, which is what ends the loop.
    while (!world->bodies.empty()) {
        MdtBodyDestroy(world->bodies.back());
    }
    dJointGroupDestroy(world->contacts);
    dWorldDestroy(world->id);
    delete world;
    KitReleaseOde();
}

void MdtWorldSetGravity(MdtWorld* world, float x, float y, float z) {
    if (world) dWorldSetGravity(world->id, x, y, z);
}

void MdtWorldSetAutoDisable(MdtWorld* world, bool on) {
    // ODE treats the world's auto-disable settings as defaults for bodies made later, so they
    // should be set before the bodies are created.
    if (world) dWorldSetAutoDisableFlag(world->id, on ? 1 : 0);
}

void MdtWorldSetAutoDisableThresholds(MdtWorld* world, float linear, float angular, int32_t steps) {
    if (world == nullptr) return;
    dWorldSetAutoDisableLinearThreshold(world->id, linear);
    dWorldSetAutoDisableAngularThreshold(world->id, angular);
    dWorldSetAutoDisableSteps(world->id, steps);
    // ODE waits for both the idle steps and the idle time. With the time at zero, the step count
    // alone decides.
    dWorldSetAutoDisableTime(world->id, 0);
}

void MdtWorldSetAutoDisableSamples(MdtWorld* world, int32_t samples) {
    // The count is raised to at least 1 before the cast, as a negative number would turn into a
    // huge unsigned one.
    if (world) dWorldSetAutoDisableAverageSamplesCount(world->id, static_cast<unsigned>(std::max(samples, 1)));
}

void MdtWorldSetEpsilon(MdtWorld* world, float epsilon) {
    if (world == nullptr) return;
    // The kit keeps its own copy beside ODE's constraint force mixing because the soft contacts'
    // terms are worked out net of it.
    world->epsilon = epsilon;
    dWorldSetCFM(world->id, epsilon);
}

void MdtWorldSetGamma(MdtWorld* world, float gamma) {
    if (world == nullptr) return;
    // Kept beside ODE's error reduction parameter for the same use as epsilon.
    world->gamma = gamma;
    dWorldSetERP(world->id, gamma);
}

float MdtWorldGetEpsilon(const MdtWorld* world) { return world ? world->epsilon : 0.0f; }

float MdtWorldGetGamma(const MdtWorld* world) { return world ? world->gamma : 0.0f; }

void MdtWorldSetPairContactCapacity(MdtWorld* world, int32_t count) {
    if (world == nullptr) return;
    // Rounded up to a multiple of four, with four as the least: 0 and 1 give 4, 5 gives 8, and 16
    // stays 16.
    const int32_t rounded = (std::max(count, 1) + 3) / 4 * 4;
    world->pairContactCapacity = rounded;
}

int32_t MdtWorldGetPairContactCapacity(const MdtWorld* world) { return world ? world->pairContactCapacity : 0; }

void MdtWorldSelectSolver(MdtWorld* world, int32_t solver) {
    if (world == nullptr) return;
    if (solver != 1) {
        DebugPrint("WARNING: physics kit: solver %d is not offered; the exact solver steps the world\n", solver);
    }
    // Whatever was asked for, the world keeps solver 1, and MdtWorldStep calls dWorldStep.
    world->solver = 1;
}

void MdtWorldSetSolverIterations(MdtWorld* world, int32_t iterations) {
    if (world) world->iterations = iterations;
}

void MdtWorldSetMaxCorrectingVelocity(MdtWorld* world, float speed) {
    if (world) dWorldSetContactMaxCorrectingVel(world->id, speed);
}

void MdtWorldSetRestitutionThreshold(MdtWorld* world, float speed) {
    if (world) world->restitutionThreshold = speed;
}

// Forces are gathered first, then the constraints are added, the world is solved, the contacts are
// dropped and the bodies' frames are read back. Forces and contact joints meant for this step must
// be in place before the call.
void MdtWorldStep(MdtWorld* world, float seconds) {
    if (world == nullptr) return;
    for (MdtBody* body : world->bodies) {
        if (!dBodyIsEnabled(body->id)) continue;
        // Damping is a force against the velocity at the start of the step: a coefficient of 0.5
        // at a speed of 2 gives a force of -1. It is not scaled by mass, so the same coefficient
        // slows a heavy body less.
        if (body->linearDamping != 0.0f) {
            const dReal* v = dBodyGetLinearVel(body->id);
            const dReal c = body->linearDamping;
            dBodyAddForce(body->id, -c * v[0], -c * v[1], -c * v[2]);
        }
        if (body->angularDamping != 0.0f) {
            const dReal* w = dBodyGetAngularVel(body->id);
            const dReal c = body->angularDamping;
            dBodyAddTorque(body->id, -c * w[0], -c * w[1], -c * w[2]);
        }
    }
    // A length of zero or less moves nothing, but the contacts are still emptied and the frames
    // still read.
    if (seconds > 0.0f) {
        // Stored ahead of the constraints because the soft contacts' terms depend on the length of
        // the step being taken.
        world->stepLength = seconds;
        // The joints and torques added here must be present when dWorldStep solves, and ODE clears
        // the bodies' accumulated forces at the end of that call.
        KitApplyConstraints(world, seconds);
        dWorldStep(world->id, seconds);
    }
    // Contact joints hold for one step only. Left in the group, they would act again on the next
    // one at outdated places.
    dJointGroupEmpty(world->contacts);
    for (MdtBody* body : world->bodies) {
        body->ReadTransform();
    }
}

int32_t MdtWorldGetBodyCount(const MdtWorld* world) {
    return world ? static_cast<int32_t>(world->bodies.size()) : 0;
}

// ---- Bodies ------------------------------------------------------------------------

void MdtBody::ReadTransform() {
    // The rotation is read first because the offset below is turned by it.
    KitOdeToRows(dBodyGetRotation(id), transform);
    const dReal* p = dBodyGetPosition(id);
    for (int j = 0; j < 3; ++j) {
        // ODE's position is the centre of mass, so the offset, turned into the world, is taken off
        // to find the frame's origin. Unturned, with an offset of (0, 1, 0) and ODE at (5, 3, 0),
        // the origin is (5, 2, 0).
        transform[12 + j] = static_cast<float>(p[j]) - (com[0] * transform[j] + com[1] * transform[4 + j] +
                                                         com[2] * transform[8 + j]);
    }
}

void MdtBody::WritePosition() {
    float p[3];
    for (int j = 0; j < 3; ++j) {
        // The reverse of ReadTransform: the turned offset is added to the origin. The rotation in
        // `transform` must be current.
        p[j] = transform[12 + j] + com[0] * transform[j] + com[1] * transform[4 + j] + com[2] * transform[8 + j];
    }
    dBodySetPosition(id, p[0], p[1], p[2]);
}

void MdtBody::ApplyMass() {
    dMass m;
    // A cube with sides of 1 has an inertia of mass / 6 about each axis, so a mass of 12 gives 2.
    // This default follows the mass, while a tensor that was set does not.
    const float k = mass / 6.0f; // a unit cube's
    const float i1 = inertiaOn ? inertia[0] : k;
    const float i2 = inertiaOn ? inertia[1] : k;
    const float i3 = inertiaOn ? inertia[2] : k;
    // ODE wants the centre of mass at its body's origin, so the centre given here is zero. The
    // real offset is handled by ReadTransform and WritePosition.
    dMassSetParameters(&m, mass, 0, 0, 0, i1, i2, i3, 0, 0, 0);
    dBodySetMass(id, &m);
}

MdtBody* MdtBodyCreate(MdtWorld* world) {
    if (world == nullptr) return nullptr;
    if (world->maxBodies > 0 && static_cast<int32_t>(world->bodies.size()) >= world->maxBodies) {
        // Passing the capacity is only logged; the body is still made.
        KitLogCapacity(&world->bodiesLogged, "bodies", world->maxBodies);
    }
    MdtBody* body = new MdtBody;
    body->id = dBodyCreate(world->id);
    body->world = world;
    dBodySetData(body->id, body);
    body->ApplyMass();
    // A new body rests until MdtBodyEnable is called, so it can be placed and set up first.
    dBodyDisable(body->id);
    // `transform` has no initial values, so it is filled from ODE before anyone can read it.
    body->ReadTransform();
    world->bodies.push_back(body);
    return body;
}

void MdtBodyDestroy(MdtBody* body) {
    if (body == nullptr) return;
    // Setting a null body removes the model from this list, which the loop relies on to end. The
    // models themselves live on without a body.
    while (!body->models.empty()) {
        McdModelSetBody(body->models.back(), nullptr);
    }
    // Groups and limits must let go of the body while it still exists.
    KitForgetBody(body->world, body);
    std::vector<MdtBody*>& list = body->world->bodies;
    list.erase(std::remove(list.begin(), list.end(), body), list.end());
    dBodyDestroy(body->id);
    delete body;
}

void MdtBodyEnable(MdtBody* body) {
    if (body) dBodyEnable(body->id);
}

void MdtBodyDisable(MdtBody* body) {
    if (body) dBodyDisable(body->id);
}

bool MdtBodyIsEnabled(const MdtBody* body) { return body && dBodyIsEnabled(body->id) != 0; }

void MdtBodyReset(MdtBody* body) {
    if (body == nullptr) return;
    // Only the force and torque gathered for the next step are cleared. Velocity and place stay as
    // they are.
    dBodySetForce(body->id, 0, 0, 0);
    dBodySetTorque(body->id, 0, 0, 0);
}

void MdtBodySetUserData(MdtBody* body, void* data) {
    if (body) body->userData = data;
}

void* MdtBodyGetUserData(const MdtBody* body) { return body ? body->userData : nullptr; }

void MdtBodySetId(MdtBody* body, int32_t id) {
    if (body) body->bodyId = id;
}

int32_t MdtBodyGetId(const MdtBody* body) { return body ? body->bodyId : 0; }

void MdtBodySetMass(MdtBody* body, float mass) {
    if (body == nullptr) return;
    // The negated comparison also refuses NaN. A refused mass leaves the previous one in force.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        DebugPrint("WARNING: physics kit: a body's mass of %g refused\n", static_cast<double>(mass));
        return;
    }
    body->mass = mass;
    body->ApplyMass();
}

float MdtBodyGetMass(const MdtBody* body) { return body ? body->mass : 0.0f; }

void MdtBodyUseInertiaTensor(MdtBody* body, bool on) {
    if (body == nullptr) return;
    // Turning the tensor off goes back to the cube's inertia but keeps the stored values for when
    // it is turned on again.
    body->inertiaOn = on;
    body->ApplyMass();
}

bool MdtBodyIsInertiaTensorUsed(const MdtBody* body) { return body && body->inertiaOn; }

void MdtBodySetInertiaTensor(MdtBody* body, const float diagonal[3]) {
    if (body == nullptr) return;
    if (!(diagonal[0] > 0.0f && diagonal[1] > 0.0f && diagonal[2] > 0.0f) || !std::isfinite(diagonal[0]) ||
        !std::isfinite(diagonal[1]) || !std::isfinite(diagonal[2])) {
        DebugPrint("WARNING: physics kit: an inertia of (%g, %g, %g) refused\n", static_cast<double>(diagonal[0]),
                   static_cast<double>(diagonal[1]), static_cast<double>(diagonal[2]));
        return;
    }
    // Stored even while the tensor is not in use, in which case the body's inertia changes only
    // once MdtBodyUseInertiaTensor turns it on.
    memcpy(body->inertia, diagonal, sizeof(body->inertia));
    body->ApplyMass();
}

void MdtBodyGetInertiaTensor(const MdtBody* body, float diagonal[3]) {
    if (body) memcpy(diagonal, body->inertia, sizeof(body->inertia));
}

void MdtBodySetCenterOfMassRelativePosition(MdtBody* body, const float offset[3]) {
    if (body == nullptr) return;
    memcpy(body->com, offset, sizeof(body->com));
    // The body's frame stays where it is, and ODE's position moves to the new centre of mass.
    body->WritePosition();
    for (McdModel* model : body->models) {
        // ODE places a body's shapes relative to its centre of mass, so they need new offsets once
        // that centre has moved.
        model->AttachShapes();
    }
}

void MdtBodyGetCenterOfMassRelativePosition(const MdtBody* body, float offset[3]) {
    if (body) memcpy(offset, body->com, sizeof(body->com));
}

void MdtBodySetPosition(MdtBody* body, const float position[3]) {
    if (body == nullptr) return;
    // The position is that of the frame's origin. WritePosition adds the centre of mass offset
    // before ODE sees it.
    body->transform[12] = position[0];
    body->transform[13] = position[1];
    body->transform[14] = position[2];
    body->WritePosition();
    PlaceModels(body);
}

void MdtBodySetOrientation(MdtBody* body, const float rows[12]) {
    if (body == nullptr) return;
    float m[16];
    // The input is three rows of four, and the fourth entry of each row is ignored.
    memcpy(m, rows, 12 * sizeof(float));
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    dMatrix3 r;
    KitRowsToOde(m, r);
    dBodySetRotation(body->id, r);
    // Keep the frame's origin: the centre of mass moves with the turn.
    for (int i = 0; i < 12; ++i) {
        // Entries 12 to 14 are not touched, so WritePosition works out the new centre of mass from
        // the old origin and the new turn.
        if (i % 4 != 3) body->transform[i] = m[i];
    }
    body->WritePosition();
    // ODE may normalise the rotation it is given, so the frame is read back to match what ODE
    // really holds.
    body->ReadTransform();
    PlaceModels(body);
}

// The pointer refers to the body's own frame, so it shows each later step and move, and it ends
// with the body.
const float* MdtBodyGetTransformPtr(const MdtBody* body) { return body ? body->transform : nullptr; }

void MdtBodySetLinearVelocity(MdtBody* body, const float velocity[3]) {
    if (body) dBodySetLinearVel(body->id, velocity[0], velocity[1], velocity[2]);
}

void MdtBodyGetLinearVelocity(const MdtBody* body, float velocity[3]) {
    if (body == nullptr) return;
    const dReal* v = dBodyGetLinearVel(body->id);
    for (int i = 0; i < 3; ++i) velocity[i] = static_cast<float>(v[i]);
}

void MdtBodySetAngularVelocity(MdtBody* body, const float velocity[3]) {
    if (body) dBodySetAngularVel(body->id, velocity[0], velocity[1], velocity[2]);
}

void MdtBodyGetAngularVelocity(const MdtBody* body, float velocity[3]) {
    if (body == nullptr) return;
    const dReal* v = dBodyGetAngularVel(body->id);
    for (int i = 0; i < 3; ++i) velocity[i] = static_cast<float>(v[i]);
}

void MdtBodySetLinearVelocityDamping(MdtBody* body, float damping) {
    if (body) body->linearDamping = damping;
}

void MdtBodySetAngularVelocityDamping(MdtBody* body, float damping) {
    if (body) body->angularDamping = damping;
}

float MdtBodyGetLinearVelocityDamping(const MdtBody* body) { return body ? body->linearDamping : 0.0f; }

float MdtBodyGetAngularVelocityDamping(const MdtBody* body) { return body ? body->angularDamping : 0.0f; }

void MdtBodyAddForce(MdtBody* body, const float force[3]) {
    // Forces add up until the next step uses them. Adding one does not wake a disabled body.
    if (body) dBodyAddForce(body->id, force[0], force[1], force[2]);
}

void MdtBodyAddTorque(MdtBody* body, const float torque[3]) {
    if (body) dBodyAddTorque(body->id, torque[0], torque[1], torque[2]);
}

void MdtBodyGetTorque(const MdtBody* body, float torque[3]) {
    // Cleared before the null test, so a null body yields zero. The velocity getters leave their
    // output untouched in that case.
    torque[0] = torque[1] = torque[2] = 0.0f;
    if (body == nullptr) return;
    // This is the torque gathered since the last step, not one the solver worked out.
    const dReal* t = dBodyGetTorque(body->id);
    for (int i = 0; i < 3; ++i) torque[i] = static_cast<float>(t[i]);
}

void MdtBodyAddForceAtPosition(MdtBody* body, const float force[3], const float position[3]) {
    // The point is in world coordinates. A force off the centre of mass also adds a torque.
    if (body) dBodyAddForceAtPos(body->id, force[0], force[1], force[2], position[0], position[1], position[2]);
}

void MdtBodyGetVelocityAtPoint(const MdtBody* body, const float position[3], float velocity[3]) {
    if (body == nullptr) return;
    dVector3 v;
    // The world point's velocity includes the part due to the body's spin.
    dBodyGetPointVel(body->id, position[0], position[1], position[2], v);
    for (int i = 0; i < 3; ++i) velocity[i] = static_cast<float>(v[i]);
}

// ---- Memory pool -------------------------------------------------------------------

MePool* MePoolCreate(int32_t count, int32_t blockSize, int32_t alignment) {
    if (count <= 0 || blockSize <= 0) return nullptr;
    const int32_t align = alignment < 16 ? 16 : alignment;
    // The size is rounded up so that every block starts aligned, and so that the total is a
    // multiple of the alignment, as aligned_alloc asks. A size of 20 with an alignment of 16
    // becomes 32.
    const int32_t stride = (blockSize + align - 1) / align * align;
    MePool* pool = new MePool;
    pool->memory = static_cast<unsigned char*>(std::aligned_alloc(static_cast<size_t>(align),
                                                                  static_cast<size_t>(stride) * count));
    pool->count = count;
    pool->blockSize = stride;
    pool->free.reserve(static_cast<size_t>(count));
    // Blocks are pushed last to first because MePoolGet takes from the back, so a fresh pool hands
    // out its lowest address first.
    for (int32_t i = count - 1; i >= 0; --i) {
        pool->free.push_back(pool->memory + static_cast<size_t>(i) * stride);
    }
    return pool;
}

void MePoolDestroy(MePool* pool) {
    if (pool == nullptr) return;
    // Blocks still in use go with the pool, so nobody may touch them afterwards.
    std::free(pool->memory);
    delete pool;
}

void* MePoolGet(MePool* pool) {
    // An empty pool answers null and does not grow. Otherwise the block returned most recently is
    // given out first.
    if (pool == nullptr || pool->free.empty()) return nullptr;
    void* block = pool->free.back();
    pool->free.pop_back();
    return block;
}

void MePoolPut(MePool* pool, void* block) {
    if (pool == nullptr || block == nullptr) return;
    const unsigned char* b = static_cast<const unsigned char*>(block);
    const size_t offset = static_cast<size_t>(b - pool->memory);
    // A block is taken back only if it lies in the pool's memory, starts on a block boundary and
    // the free list is not already full. With four blocks of 32 bytes, offsets 0, 32, 64 and 96
    // pass, while 40 and 128 are refused.
    if (b < pool->memory || offset >= static_cast<size_t>(pool->count) * pool->blockSize ||
        offset % pool->blockSize != 0 || static_cast<int32_t>(pool->free.size()) >= pool->count) {
        DebugPrint("ERROR: physics kit: a block that is not the pool's was given back\n");
        return;
    }
    pool->free.push_back(block);
}

// The rounded size, which can be larger than the one asked for at creation.
int32_t MePoolGetBlockSize(const MePool* pool) { return pool ? pool->blockSize : 0; }

int32_t MePoolGetFreeCount(const MePool* pool) { return pool ? static_cast<int32_t>(pool->free.size()) : 0; }
