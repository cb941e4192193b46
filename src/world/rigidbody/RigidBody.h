#pragma once
// RigidBody: one simulated body of the program's own rigid-body world: a piece of
// land-block scenery from an archive, or a bridge box that a mover moves with itself.
// It integrates its own motion (forces, velocities, a quaternion orientation), carries
// the flags the world's step and solver read, and keeps its scene instance in step with
// its matrix. Its shape is a chain of collision bodies hanging off its data block.

#include "core/Object.h"
#include "world/rigidbody/PhysicsTypes.h"

#include <cstdint>

class Archive;
class CollisionBody;
class Physics;
class T_INSTANCE;

// Flag bits of RigidBodyData::flags.
enum RigidBodyFlag : uint32_t {
    RB_FIXED = 0x1,          // no forces, integration, display sync or lifetime; immovable
    RB_MOVING = 0x2,         // awake and integrated
    RB_UNHIT = 0x10,         // cleared when the body is hit
    RB_OUT_OF_RANGE = 0x20,  // far from the viewer: its collision bodies are off the broad phase
    RB_TIMED = 0x40,         // the lifetime runs
    RB_MAY_REST = 0x100,     // slow bodies in contact come to rest
    RB_IN_CONTACT = 0x200,   // a contact of this step involves the body
    RB_CHANGED = 0x400,      // placed or given a velocity from outside
    RB_STARTS_MOVING = 0x800,
    RB_NO_TURNING = 1u << 20,
    RB_HAS_INSTANCE = 1u << 28,
};
// Starts moving, may rest, timed, moving.
constexpr uint32_t RB_DEFAULT_FLAGS = 0x942;
// Below these speeds (linear, angular) a velocity component is dropped each step, and a
// body in contact whose velocities stay below them over a step comes to rest.
constexpr float RB_REST_LINEAR_SPEED = 0.075f;
constexpr float RB_REST_ANGULAR_SPEED = 0.3f;

// The parameters of a body (an archive's 56-byte rigid-body record, decoded). The
// references are pointers here; the record's numbers are resolved when the archive maps.
struct RigidBodyData {
    uint32_t flags = RB_DEFAULT_FLAGS;
    float mass = 1.0f;        // times the world's mass scale once the body joins
    float linearDrag = 0.059f;
    float angularDrag = 0.075f;
    CollisionBody* firstCollisionBody = nullptr;
    T_INSTANCE* instance = nullptr;
    uint8_t lifetime = 0;          // seconds; 0 lives for ever
    uint8_t blinkStart = 10;       // seconds
    uint8_t activationDistance = 255; // world units, resting in front of the viewer
    uint8_t unused = 0;
    uint32_t userWord = 0;         // {u16 number, u8, u8} as stored
    Vec3 inertia{1.0f, 1.0f, 1.0f}; // principal moments, times the mass scale
    Vec3 instanceOffset{0.0f, 0.0f, 0.0f}; // where the instance sits in body space
    void* userObject = nullptr;    // what the gameplay code attaches in place of the word
};

class RigidBody : public PositionedObject {
public:
    GV_OBJECT_CLASS(RigidBody, PositionedObject)

    // Joins `world` (RigidBody::Init). With `data` the block is borrowed; `useAsIs`
    // keeps its values, otherwise the defaults are written over it. Without a block
    // the body's own block takes the defaults.
    RigidBody(Physics* world, RigidBodyData* data, bool useAsIs);
    // Joins `world` with a copy of `data` in the body's own block, used as it is.
    RigidBody(Physics* world, const RigidBodyData& data);
    ~RigidBody() override;
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    void Init(Physics* world, RigidBodyData* data, bool useAsIs);
    // Back to the start matrix, at rest or moving by the starts-moving bit.
    void Reset() override;
    bool Render() override { return true; }
    // Sets moving, clears out of range (its collision bodies join the broad phase),
    // enables the object (unless locked); true.
    bool Enable() override;
    // Clears moving and disables the object.
    void Disable() override;
    void SetPosition(const Vec3& position) override;
    // The three rotation rows only; the quaternion is left as it was.
    void SetRotation(const float rotation[12]) override;
    // All sixteen values, and the quaternion derived from the rotation.
    void SetMatrix(const Matrix4& matrix) override;

    void SetQuaternion(float x, float y, float z, float w);
    void SetInertia(const Vec3& inertia);
    float GetMass() const;
    Vec3 GetInertia() const;
    bool IsMoving() const { return (m_Data->flags & (RB_MOVING | RB_OUT_OF_RANGE)) == RB_MOVING; }
    void SetLinearVelocity(float x, float y, float z);
    void SetAngularVelocity(float x, float y, float z);
    void SetFirstCollisionBody(CollisionBody* body) { m_Data->firstCollisionBody = body; }
    void SetInstance(T_INSTANCE* instance);
    void SetUserWord(uint32_t word) { m_Data->userWord = word; }
    uint32_t GetUserWord() const { return m_Data->userWord; }
    void GetUserFields(uint16_t* number, uint8_t* a, uint8_t* b) const;
    void SetUserObject(void* object) { m_Data->userObject = object; }
    void* GetUserObject() const { return m_Data->userObject; }

    // The step's routines, in the order the world calls them; dt is the world's step.
    void ApplyExternalForces();
    void AccumulateLocal();
    void ComputeAccelerations();
    void IntegrateVelocity(float dt);
    void ClearForces();
    void IntegratePosition(float dt);
    void UpdateDerived();
    void SyncInstance();
    void SaveState(float* state) const;
    void RestoreState(const float* state);
    // The rest of a body lying on the ground. Every velocity step adds g dt of fall
    // (0.163 at 60 steps a second) that the contact then takes away again, so the rest
    // test of the velocity step, made before the contacts are solved, passes only for a
    // body that happens to rise at the start of a step. The world therefore settles the
    // rest once more after the solver:
    // - a body that the velocity step put to rest had its velocities dropped while the
    //   step's contacts still held the ones it was detected with: RestedInVelocityStep
    //   tells the world to hand the change to those contacts (DroppedLinear/Angular);
    // - after the solver, ReviewRest keeps such a body at rest (without what the contacts
    //   gave it) when its velocities averaged over the step stay below the rest
    //   thresholds, and otherwise sets it moving again, so a resting body struck this
    //   step moves off at once;
    // - after the position step, RestAfterContacts puts a moving may-rest body in
    //   contact to rest when its velocities averaged over the step (with the contacts'
    //   answer) fall below the thresholds. True when the body is at rest after the call.
    //
    // A body rests only on contacts that hold it still: while a contact of it slides
    // (the two bodies' points move across the contact faster than the linear rest
    // speed) it keeps moving, whatever its own speed. A crate woken by the crate it
    // stands on sliding away from under it has no speed of its own yet (its gravity
    // comes with its next step); put to rest again it would hang in the air, as nothing
    // wakes a resting body but a moving one that touches it. Kept awake, it falls in its
    // next step unless something still holds it.
    void ClearContact() {
        m_Data->flags &= ~RB_IN_CONTACT;
        m_SlidingContact = false;
    }
    void MarkSlidingContact() { m_SlidingContact = true; }
    bool RestedInVelocityStep() const { return m_RestedInVelocityStep; }
    const Vec3& DroppedLinear() const { return m_DroppedLinear; }
    const Vec3& DroppedAngular() const { return m_DroppedAngular; }
    void ReviewRest();
    bool RestAfterContacts();

    // --- Fields the world, the collision tests and the solver read --------------------
    RigidBodyData* GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data->flags; }
    void SetFlags(uint32_t flags) { m_Data->flags = flags; }
    bool HasFlags(uint32_t bits) const { return (m_Data->flags & bits) != 0; }
    Physics* GetWorld() const { return m_World; }
    CollisionBody* GetFirstCollisionBody() const { return m_Data->firstCollisionBody; }
    T_INSTANCE* GetInstance() const { return m_Data->instance; }
    const float* GetOrientation() const { return m_Orientation; }
    const Vec3& GetLinearVelocity() const { return m_LinearVelocity; }
    const Vec3& GetAngularVelocity() const { return m_AngularVelocity; }
    Vec3& LinearVelocity() { return m_LinearVelocity; }
    Vec3& AngularVelocity() { return m_AngularVelocity; }
    Vec3& LinearCorrection() { return m_LinearCorrection; }
    Vec3& AngularCorrection() { return m_AngularCorrection; }
    const Vec3& GetForce() const { return m_Force; }
    const Vec3& GetTorque() const { return m_Torque; }
    const Vec3& GetLinearAcceleration() const { return m_LinearAcceleration; }
    float GetInverseMass() const { return m_InverseMass; }
    // The world inverse inertia applied to v.
    Vec3 ApplyInverseInertia(const Vec3& v) const;
    const float* GetWorldInverseInertia() const { return m_WorldInverseInertia; }
    float GetTimer() const { return m_Timer; }
    void SetTimer(float seconds) { m_Timer = seconds; }
    const Vec3& GetInstanceScale() const { return m_InstanceScale; }
    void SetInstanceScale(const Vec3& scale) { m_InstanceScale = scale; }
    const Matrix4& GetStartMatrix() const { return m_StartMatrix; }
    void SetStartMatrix(const Matrix4& matrix) { m_StartMatrix = matrix; }
    Archive* GetArchive() const { return m_Archive; }
    void SetArchive(Archive* archive) { m_Archive = archive; }

    // Links of the world's lists (the world keeps them).
    struct Link : ListNode {
        RigidBody* body = nullptr;
    };
    Link m_WorldLink;   // the world's rigid bodies
    Link m_ArchiveLink; // the world's archive registrations

private:
    void RowsFromOrientation();
    // Clears out of range and puts the collision bodies on the world's broad phase.
    void ComeIntoRange();

    Archive* m_Archive = nullptr;
    Physics* m_World = nullptr;
    Matrix4 m_StartMatrix = Matrix4::Identity();
    float m_Timer = 0.0f;
    Vec3 m_InstanceScale{1.0f, 1.0f, 1.0f};
    RigidBodyData* m_Data = nullptr;
    uint8_t m_OwnsData = 0; // m_Data is m_OwnData
    RigidBodyData m_OwnData;
    float m_Orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
    Vec3 m_LinearVelocity{};
    Vec3 m_AngularVelocity{};
    Vec3 m_Force{};
    Vec3 m_Torque{};
    Vec3 m_BodyForce{};
    Vec3 m_BodyTorque{};
    Vec3 m_LinearCorrection{};
    Vec3 m_AngularCorrection{};
    float m_InverseMass = 1.0f;
    float m_WorldInverseInertia[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    Vec3 m_LinearAcceleration{};
    Vec3 m_AngularAcceleration{};
    // The velocities at the start of the last velocity step, and whether its rest test
    // put the body to rest.
    Vec3 m_StepStartLinear{};
    Vec3 m_StepStartAngular{};
    Vec3 m_DroppedLinear{};
    Vec3 m_DroppedAngular{};
    bool m_RestedInVelocityStep = false;
    // A contact of this step slides (see ClearContact).
    bool m_SlidingContact = false;
};
