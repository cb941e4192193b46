/*
 * Carries one rigid body through a simulation step: forces become accelerations, accelerations
 * change velocities, and velocities move the position and the quaternion. The quaternion is the
 * master of the rotation during a step; the matrix rows and the world inverse inertia are rebuilt
 * from it in UpdateDerived, and the scene instance then takes the matrix. Parameters and flag bits
 * live in a data block that is either borrowed or the body's own, and the moving bit there records
 * whether the body is awake. Force and velocity routines must run before the position step, and
 * the rest tests rely on velocities noted at the start of the velocity step.
 */
#include "world/rigidbody/RigidBody.h"

#include "scene/T_INSTANCE.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"

#include <cmath>
#include <cstring>

namespace {

// Components below these magnitudes are dropped each step; slower bodies in contact rest.
constexpr float kLinearDeadBand = RB_REST_LINEAR_SPEED;
constexpr float kAngularDeadBand = RB_REST_ANGULAR_SPEED;
// Bodies heavier than 2000 take no acceleration from forces.
constexpr float kMinInverseMass = 0.0005f;
// A body that fell this far below the viewer stops.
constexpr float kFallOutDepth = 100.0f;


// The quaternion of a rotation held in rows (row k is the body's axis k in world
// space), by the trace method; the largest diagonal element picks the branch when
// 1 + trace is not positive. Normalised; the identity for a zero result.
void QuaternionFromRows(const float* m, float q[4]) {
    // Rows lie four floats apart, so elements 3 and 7 are skipped.
    const float m00 = m[0], m01 = m[1], m02 = m[2];
    const float m10 = m[4], m11 = m[5], m12 = m[6];
    const float m20 = m[8], m21 = m[9], m22 = m[10];
    const float trace = m00 + m11 + m22;
    if (trace + 1.0f > 0.0f) {
        // Here s is four times w. A quarter turn about z has m01 = 1, m10 = -1 and trace 1, so s
        // is about 2.83 and both z and w come out as 0.707.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q[3] = 0.25f * s;
        q[0] = (m12 - m21) / s;
        q[1] = (m20 - m02) / s;
        q[2] = (m01 - m10) / s;
    } else if (m00 >= m11 && m00 >= m22) {
        // A half turn lands here or below, where w is near 0 and cannot be a divisor. For one
        // about x the trace is -1, s is 4 and the result is (1, 0, 0, 0).
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q[3] = (m12 - m21) / s;
        q[0] = 0.25f * s;
        q[1] = (m01 + m10) / s;
        q[2] = (m02 + m20) / s;
    } else if (m11 >= m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q[3] = (m20 - m02) / s;
        q[0] = (m01 + m10) / s;
        q[1] = 0.25f * s;
        q[2] = (m12 + m21) / s;
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q[3] = (m01 - m10) / s;
        q[0] = (m02 + m20) / s;
        q[1] = (m12 + m21) / s;
        q[2] = 0.25f * s;
    }
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length == 0.0f || !std::isfinite(length)) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        q[i] /= length;
    }
}

} // namespace

RigidBody::RigidBody(Physics* world, RigidBodyData* data, bool useAsIs) {
    m_WorldLink.body = this;
    m_ArchiveLink.body = this;
    Init(world, data, useAsIs);
}

RigidBody::RigidBody(Physics* world, const RigidBodyData& data) : m_OwnData(data) {
    m_WorldLink.body = this;
    m_ArchiveLink.body = this;
    Init(world, &m_OwnData, true);
    // Init clears the mark for any block it is given, so it is set again afterwards.
    m_OwnsData = 1;
}

RigidBody::~RigidBody() {
    // The body takes itself off the archive list, but leaves the world's list through the world. A
    // borrowed data block is not freed here.
    if (m_ArchiveLink.IsLinked()) {
        m_ArchiveLink.Unlink();
    }
    if (m_WorldLink.IsLinked() && m_World) {
        m_World->RemoveRigidBody(this);
    }
}

void RigidBody::Init(Physics* world, RigidBodyData* data, bool useAsIs) {
    m_InstanceScale = Vec3{1.0f, 1.0f, 1.0f};
    m_Archive = nullptr;
    m_World = world;
    if (data != nullptr) {
        m_Data = data;
        m_OwnsData = 0;
        // The scale is multiplied into the block itself, so a borrowed block handed to Init a
        // second time would be scaled twice. The world must not be null.
        m_Data->mass *= world->GetMassScale();
        m_InverseMass = 1.0f / m_Data->mass;
        // SetInertia writes through m_Data and reads m_World, so both must be set before this
        // call.
        SetInertia(m_Data->inertia);
        // Without this bit the Reset below leaves the instance alone; SetInstance sets it again.
        m_Data->flags &= ~RB_HAS_INSTANCE;
    } else {
        // The body's own block always takes the defaults.
        m_OwnData = RigidBodyData();
        m_Data = &m_OwnData;
        m_OwnsData = 1;
        m_Data->lifetime = 0;
        m_Data->blinkStart = 10;
        m_Data->activationDistance = 255;
        m_Data->userWord = 0;
        useAsIs = false;
    }
    // For a borrowed block only the fields written here change: its lifetime, blink start,
    // activation distance, instance offset and user values stay.
    if (!useAsIs) {
        m_Data->mass = 1.0f;
        m_InverseMass = 1.0f;
        m_Data->inertia = Vec3{1.0f, 1.0f, 1.0f};
        m_Data->angularDrag = 0.075f;
        m_Data->firstCollisionBody = nullptr;
        m_Data->flags = RB_DEFAULT_FLAGS;
        m_Data->instance = nullptr;
        m_Orientation[0] = m_Orientation[1] = m_Orientation[2] = 0.0f;
        m_Orientation[3] = 1.0f;
        m_Matrix = Matrix4::Identity();
        m_Data->linearDrag = 0.059f;
    }
    world->AddRigidBody(this);
    Reset();
}

void RigidBody::Reset() {
    // Enable sets the moving bit, so it has to come before the branch below, which may clear it
    // again.
    Enable();
    m_Data->flags |= RB_CHANGED;
    if (m_Data->flags & RB_STARTS_MOVING) {
        m_Data->flags |= RB_MOVING | RB_TIMED;
    } else {
        m_Data->flags &= ~(RB_MOVING | RB_TIMED);
    }
    ComeIntoRange();
    m_Force = m_Torque = m_BodyForce = m_BodyTorque = Vec3{};
    m_LinearVelocity = m_AngularVelocity = Vec3{};
    m_LinearCorrection = m_AngularCorrection = Vec3{};
    m_Timer = 0.0f;
    m_LinearAcceleration = m_AngularAcceleration = Vec3{};
    static const float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // An identity stands in until UpdateDerived computes the tensor from the inertia and the
    // rotation.
    memcpy(m_WorldInverseInertia, kIdentityRows, sizeof(kIdentityRows));
    m_Orientation[0] = m_Orientation[1] = m_Orientation[2] = 0.0f;
    m_Orientation[3] = 1.0f;
    SetMatrix(m_StartMatrix);
    if ((m_Data->flags & RB_HAS_INSTANCE) && m_Data->instance) {
        if (m_Data->firstCollisionBody) {
            // The qualified name calls the base version directly and bypasses any override in
            // CollisionBody.
            m_Data->firstCollisionBody->Object::Enable();
        }
        m_Data->instance->SetDrawChildren(true);
        SyncInstance();
    }
}

bool RigidBody::Enable() {
    m_Data->flags |= RB_MOVING;
    ComeIntoRange();
    Object::Enable();
    return true;
}

void RigidBody::ComeIntoRange() {
    if (!(m_Data->flags & RB_OUT_OF_RANGE)) {
        return;
    }
    m_Data->flags &= ~RB_OUT_OF_RANGE;
    // A body in range has its collision bodies on the broad phase: otherwise it would meet
    // only the land until the activation by distance next took it out and back in.
    int chain = 0;
    // The counter bounds the walk, so even a chain linked into a ring ends.
    for (CollisionBody* c = m_Data->firstCollisionBody; c && chain < physics_limits::COLLISION_BODIES;
         c = c->GetNext(), ++chain) {
        if (c->GetWorld() == m_World) {
            m_World->InsertSweep(c);
        }
    }
}

// The velocities are kept, so a later Enable lets the body go on with them unless something clears
// them in between.
void RigidBody::Disable() {
    m_Data->flags &= ~RB_MOVING;
    Object::Disable();
}

void RigidBody::SetPosition(const Vec3& position) {
    PositionedObject::SetPosition(position);
    m_Data->flags |= RB_CHANGED;
}

// The new rows last only until UpdateDerived or SetQuaternion rebuilds them from the quaternion;
// use SetMatrix for a turn that must persist.
void RigidBody::SetRotation(const float rotation[12]) {
    PositionedObject::SetRotation(rotation);
    m_Data->flags |= RB_CHANGED;
}

void RigidBody::SetMatrix(const Matrix4& matrix) {
    m_Matrix = matrix;
    QuaternionFromRows(m_Matrix.m, m_Orientation);
    m_Data->flags |= RB_CHANGED;
}

void RigidBody::SetQuaternion(float x, float y, float z, float w) {
    m_Orientation[0] = x;
    m_Orientation[1] = y;
    m_Orientation[2] = z;
    m_Orientation[3] = w;
    RowsFromOrientation();
}

void RigidBody::RowsFromOrientation() {
    const float x = m_Orientation[0], y = m_Orientation[1], z = m_Orientation[2], w = m_Orientation[3];
    const float n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets a quaternion of any nonzero length give a pure rotation:
    // (0, 0, 1, 1) has n = 2 and s = 1, which gives the rows of a quarter turn about z. A zero
    // quaternion gives s = 0 and so the identity.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    float* m = m_Matrix.m;
    m[0] = 1.0f - s * (y * y + z * z);
    m[1] = s * (x * y + z * w);
    m[2] = s * (x * z - y * w);
    m[4] = s * (x * y - z * w);
    m[5] = 1.0f - s * (x * x + z * z);
    m[6] = s * (y * z + x * w);
    m[8] = s * (x * z + y * w);
    m[9] = s * (y * z - x * w);
    m[10] = 1.0f - s * (x * x + y * y);
}

// The block holds scaled values and the getters divide the scale out: with a scale of 2, an
// inertia of 3 is stored as 6 and read back as 3.
void RigidBody::SetInertia(const Vec3& inertia) { m_Data->inertia = inertia * m_World->GetMassScale(); }

float RigidBody::GetMass() const { return m_Data->mass / m_World->GetMassScale(); }

Vec3 RigidBody::GetInertia() const { return m_Data->inertia * (1.0f / m_World->GetMassScale()); }

void RigidBody::SetLinearVelocity(float x, float y, float z) {
    m_LinearVelocity = Vec3{x, y, z};
    m_Data->flags |= RB_CHANGED;
}

void RigidBody::SetAngularVelocity(float x, float y, float z) {
    m_AngularVelocity = Vec3{x, y, z};
    m_Data->flags |= RB_CHANGED;
}

void RigidBody::SetInstance(T_INSTANCE* instance) {
    m_Data->instance = instance;
    m_Data->flags |= RB_HAS_INSTANCE;
}

void RigidBody::GetUserFields(uint16_t* number, uint8_t* a, uint8_t* b) const {
    // The number is in the low half: 0x0A0B1234 splits into 0x1234, 0x0B and 0x0A.
    const uint32_t word = m_Data->userWord;
    *number = static_cast<uint16_t>(word & 0xFFFFu);
    *a = static_cast<uint8_t>(word >> 16);
    *b = static_cast<uint8_t>(word >> 24);
}

Vec3 RigidBody::ApplyInverseInertia(const Vec3& v) const {
    const float* m = m_WorldInverseInertia;
    return Vec3{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

// --- The step's routines -----------------------------------------------------------------

void RigidBody::ApplyExternalForces() {
    // Weight is added as a force, so the later product with the inverse mass gives the same fall
    // for light and heavy bodies.
    m_Force += m_World->GetGravity() * m_Data->mass;
    const float c = m_Data->linearDrag;
    const float s2 = m_LinearVelocity.LengthSquared();
    if (c > 0.0f && s2 > 0.01f) {
        const float speed = std::sqrt(s2);
        // The drag has size 10 c v² against the motion. With c = 0.059 and a speed of 2 it is
        // 2.36, so the velocity is multiplied by -1.18. Speeds up to 0.1 feel none.
        m_Force += m_LinearVelocity * (-(10.0f * c * s2) / speed);
    }
    const float k = m_Data->angularDrag;
    if (k > 0.0f) {
        const float w2 = m_AngularVelocity.LengthSquared();
        const float w = std::sqrt(w2);
        float amount = k * w2;
        if (amount < 0.0001f) {
            amount = 0.0f;
        }
        // The cap keeps the quadratic drag from overpowering a fast spin: with k = 0.075 and w =
        // 10 the 7.5 is cut to 5. For that k it takes hold above w of about 6.7.
        if (amount > 0.5f * w) {
            amount = 0.5f * w;
        }
        if (w > 0.0f) {
            m_Torque += m_AngularVelocity * (-amount / w);
        }
    }
}

void RigidBody::AccumulateLocal() {
    const Vec3 x = MatrixRow(m_Matrix, 0), y = MatrixRow(m_Matrix, 1), z = MatrixRow(m_Matrix, 2);
    m_Force += x * m_BodyForce.x + y * m_BodyForce.y + z * m_BodyForce.z;
    m_Torque += x * m_BodyTorque.x + y * m_BodyTorque.y + z * m_BodyTorque.z;
    // Forces in body space are used up once turned into world space; ClearForces does not touch
    // them.
    m_BodyForce = m_BodyTorque = Vec3{};
}

void RigidBody::ComputeAccelerations() {
    // A body too heavy for this test keeps the zero accelerations that Reset gave it, so gravity
    // does not move it either.
    if (m_InverseMass > kMinInverseMass) {
        m_LinearAcceleration = m_Force * m_InverseMass;
        if (!(m_Data->flags & RB_NO_TURNING)) {
            m_AngularAcceleration = ApplyInverseInertia(m_Torque);
        }
    }
}

void RigidBody::IntegrateVelocity(float dt) {
    const Vec3 oldV = m_LinearVelocity;
    const Vec3 oldW = m_AngularVelocity;
    // SlowOverStep needs these start velocities later, in ReviewRest and RestAfterContacts, when
    // the solver has already changed the current ones.
    m_StepStartLinear = oldV;
    m_StepStartAngular = oldW;
    m_RestedInVelocityStep = false;
    m_LinearVelocity += m_LinearAcceleration * dt;
    m_AngularVelocity += m_AngularAcceleration * dt;
    const Vec3 va = (oldV + m_LinearVelocity) * 0.5f;
    const Vec3 wa = (oldW + m_AngularVelocity) * 0.5f;
    if ((m_Data->flags & RB_MAY_REST) && (m_Data->flags & RB_IN_CONTACT) && !m_SlidingContact &&
        va.Length() < kLinearDeadBand && wa.Length() < kAngularDeadBand) {
        // Saved with this step's acceleration included, before the velocities are cleared, because
        // the contacts must be told exactly what was taken away.
        m_DroppedLinear = m_LinearVelocity;
        m_DroppedAngular = m_AngularVelocity;
        m_LinearVelocity = m_AngularVelocity = Vec3{};
        m_Data->flags &= ~RB_MOVING;
        m_RestedInVelocityStep = true;
        return;
    }
    float* v = &m_LinearVelocity.x;
    float* w = &m_AngularVelocity.x;
    for (int i = 0; i < 3; ++i) {
        // Each component is tested alone, so (0.05, 2, 0) becomes (0, 2, 0).
        if (std::fabs(v[i]) < kLinearDeadBand) {
            v[i] = 0.0f;
        }
        if (std::fabs(w[i]) < kAngularDeadBand) {
            w[i] = 0.0f;
        }
    }
}

namespace {

// Velocities averaged over a step below the rest thresholds.
bool SlowOverStep(const Vec3& startV, const Vec3& v, const Vec3& startW, const Vec3& w) {
    // The vectors are averaged before the length is taken, so opposite velocities cancel: 0.1 down
    // at the start and 0.1 up at the end count as still.
    return ((startV + v) * 0.5f).Length() < kLinearDeadBand && ((startW + w) * 0.5f).Length() < kAngularDeadBand;
}

} // namespace

void RigidBody::ReviewRest() {
    if (!m_RestedInVelocityStep) {
        return;
    }
    m_RestedInVelocityStep = false;
    // Something has set the body moving since the velocity step, so that decision stands.
    if (m_Data->flags & RB_MOVING) {
        return;
    }
    // The penetration correction is no velocity of the body's own.
    const Vec3 v = m_LinearVelocity - m_LinearCorrection;
    const Vec3 w = m_AngularVelocity - m_AngularCorrection;
    if (SlowOverStep(m_StepStartLinear, v, m_StepStartAngular, w)) {
        // The corrections go together with the velocities that contain them; left behind, they
        // would be subtracted later by IntegratePosition from a velocity that no longer holds
        // them.
        m_LinearVelocity = m_AngularVelocity = m_LinearCorrection = m_AngularCorrection = Vec3{};
        return;
    }
    m_Data->flags |= RB_MOVING;
}

bool RigidBody::RestAfterContacts() {
    const uint32_t flags = m_Data->flags;
    if ((flags & (RB_MOVING | RB_FIXED | RB_OUT_OF_RANGE)) != RB_MOVING || !(flags & RB_MAY_REST) ||
        !(flags & RB_IN_CONTACT) || m_SlidingContact) {
        // A body that is already still reports true; one that moves but may not rest now reports
        // false.
        return !(flags & RB_MOVING);
    }
    // No correction is subtracted here, unlike in ReviewRest, because IntegratePosition has
    // already removed it.
    if (!SlowOverStep(m_StepStartLinear, m_LinearVelocity, m_StepStartAngular, m_AngularVelocity)) {
        return false;
    }
    m_LinearVelocity = m_AngularVelocity = Vec3{};
    m_Data->flags &= ~RB_MOVING;
    return true;
}

void RigidBody::ClearForces() { m_Force = m_Torque = Vec3{}; }

void RigidBody::IntegratePosition(float dt) {
    // The turn is built with a fixed angle of 1.0 about the unnormalised axis w dt / 2,
    // so that a step turns the body by about tan(0.5) |w| dt.
    const float sinHalf = std::sin(0.5f);
    const float c = std::cos(0.5f);
    // With |w| = 2 and dt = 1/60 the turn is about 0.018 radians, where |w| dt is 0.033.
    const Vec3 h = m_AngularVelocity * (dt * 0.5f * sinHalf);
    float* q = m_Orientation;
    // The old values are copied first, since each new component needs all four of them.
    const float qx = q[0], qy = q[1], qz = q[2], qw = q[3];
    q[0] = c * qx + qw * h.x + h.y * qz - h.z * qy;
    q[1] = c * qy + qw * h.y + h.z * qx - h.x * qz;
    q[2] = c * qz + qw * h.z + h.x * qy - h.y * qx;
    q[3] = c * qw - (h.x * qx + h.y * qy + h.z * qz);
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(q[i]) < 0.0001f) {
            q[i] = 0.0f;
        }
    }
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length == 0.0f) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
    } else {
        for (int i = 0; i < 4; ++i) {
            q[i] /= length;
        }
    }
    // The move uses the velocity with the penetration correction in it, and the correction is
    // taken out only afterwards. The push therefore shifts the body once and leaves no speed
    // behind: a correction of 0.6 at dt = 1/60 moves it by 0.01.
    PositionedObject::Translate(m_LinearVelocity * dt);
    m_LinearVelocity = m_LinearVelocity - m_LinearCorrection;
    m_AngularVelocity = m_AngularVelocity - m_AngularCorrection;
    m_LinearCorrection = m_AngularCorrection = Vec3{};
}

void RigidBody::UpdateDerived() {
    RowsFromOrientation();
    const Vec3& inertia = m_Data->inertia;
    // Every principal moment must be nonzero.
    const float inverse[3] = {1.0f / inertia.x, 1.0f / inertia.y, 1.0f / inertia.z};
    float* out = m_WorldInverseInertia;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                // The sum adds, for each body axis k, its inverse moment times the axis's outer
                // product with itself. Moments (1, 2, 4) after a quarter turn about z give a world
                // diagonal of (0.5, 1, 0.25).
                sum += inverse[k] * m_Matrix.m[k * 4 + r] * m_Matrix.m[k * 4 + c];
            }
            out[r * 4 + c] = sum;
        }
        out[r * 4 + 3] = 0.0f;
    }
    // With the world's position at height 50, a body at -51 is 101 below and stops. Its flags
    // otherwise stay, and so does its place.
    if (m_World->GetPosition().y - m_Matrix.m[13] > kFallOutDepth) {
        m_Data->flags &= ~RB_MOVING;
        m_LinearVelocity = m_AngularVelocity = Vec3{};
    }
}

void RigidBody::SyncInstance() {
    T_INSTANCE* instance = m_Data->instance;
    if (instance == nullptr || (m_Data->flags & RB_FIXED)) {
        return;
    }
    // Scale first, then the instance offset in body space, then the body's matrix.
    Matrix4 st = Matrix4::Identity();
    st.m[0] = m_InstanceScale.x;
    st.m[5] = m_InstanceScale.y;
    st.m[10] = m_InstanceScale.z;
    // The offset shares the matrix with the scale and is not scaled by it: a scale of 2 and an
    // offset of 1 take 3 to 7.
    st.m[12] = m_Data->instanceOffset.x;
    st.m[13] = m_Data->instanceOffset.y;
    st.m[14] = m_Data->instanceOffset.z;
    Matrix4 out;
    g_MatrixMultiply(st.m, m_Matrix.m, out.m);
    instance->SetMatrix(out.m);
}

// The buffer must hold 25 floats: position at 0, linear velocity at 3, quaternion at 6, three
// rotation rows at 10 and angular velocity at 22. RestoreState reads the same layout.
void RigidBody::SaveState(float* s) const {
    const float* m = m_Matrix.m;
    s[0] = m[12];
    s[1] = m[13];
    s[2] = m[14];
    s[3] = m_LinearVelocity.x;
    s[4] = m_LinearVelocity.y;
    s[5] = m_LinearVelocity.z;
    memcpy(s + 6, m_Orientation, 4 * sizeof(float));
    memcpy(s + 10, m, 12 * sizeof(float));
    s[22] = m_AngularVelocity.x;
    s[23] = m_AngularVelocity.y;
    s[24] = m_AngularVelocity.z;
}

void RigidBody::RestoreState(const float* s) {
    float* m = m_Matrix.m;
    m[12] = s[0];
    m[13] = s[1];
    m[14] = s[2];
    m_LinearVelocity = Vec3{s[3], s[4], s[5]};
    memcpy(m_Orientation, s + 6, 4 * sizeof(float));
    // Twelve floats cover the rows only, so the position set above survives. Flags, forces,
    // corrections and the world inverse inertia are not part of the state; UpdateDerived brings
    // the last in line with the restored rotation.
    memcpy(m, s + 10, 12 * sizeof(float));
    m_AngularVelocity = Vec3{s[22], s[23], s[24]};
}
