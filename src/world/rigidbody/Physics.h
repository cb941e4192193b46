#pragma once
// Physics: the program's own rigid-body world, which simulates the loose scenery of the
// land blocks (and the movers' bridge boxes that push it about). Beside the physics kit
// that drives the movers, it is a small engine of its own: fixed pools, two material
// tables, an 8 x 8 table of collision-group pairs with impact callbacks, an X-sorted
// endpoint list as its broad phase, collision detection by a trial step, an impulse
// solver, and an activation by distance from the viewer that takes four bodies a step.
//
// There is one, g_PhysicsWorld. Game thread only; nothing allocates during a step.

#include "core/Object.h"
#include "world/rigidbody/PhysicsTypes.h"
#include "world/rigidbody/Solver.h"

#include <cstdint>

class Archive;
class CollisionBody;
class LandCollisionBody;
class LandMeshSource;
class RigidBody;

class Physics : public PositionedObject {
public:
    GV_OBJECT_CLASS(Physics, PositionedObject)

    // Receives every report of the world (the text and its level, always 3).
    using ErrorHook = void (*)(const char* text, int level);

    Physics();
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    bool Render() override { return true; }

    using PositionedObject::Update;
    // Stores dt as the step time; unless the game is paused, adds it to the elapsed
    // time and runs one step.
    void Update(float dt);
    // One step: forces, detection by a trial step, velocities, the solver, positions,
    // lifetimes and displays, then the activation by distance.
    void Step();

    // --- Members ------------------------------------------------------------------
    // False (reported) at the 513th; the body then takes part in nothing.
    bool AddRigidBody(RigidBody* body);
    // Off the list and counted out; the activation cursor moves past it.
    void RemoveRigidBody(RigidBody* body);
    bool AddCollisionBody(CollisionBody* body);
    void RemoveCollisionBody(CollisionBody* body);
    int32_t GetRigidBodyCount() const { return m_RigidBodyCount; }
    int32_t GetCollisionBodyCount() const { return m_CollisionBodyCount; }
    // The first body of the list and the one after `body` (null at the end).
    RigidBody* GetFirstRigidBody() const;
    RigidBody* GetNextRigidBody(const RigidBody* body) const;

    // --- Pools of the current step ----------------------------------------------------
    CollisionGroup* AllocCollisionGroup();
    Collision* AllocCollision();
    int32_t GetGroupCount() const { return m_GroupCount; }
    int32_t GetCollisionCount() const { return m_CollisionCount; }
    CollisionGroup* GetGroup(int32_t i) { return (i >= 0 && i < m_GroupCount) ? &m_Groups[i] : nullptr; }

    // Records a contact point in the group *group (a new one when null) after *last.
    void AddCollision(CollisionGroup** group, CollisionBody* a, CollisionBody* b, const Vec3& point,
                      const Vec3& normal, float depth, Collision** last);
    // The impulse solver over the constraint list and this step's groups.
    void Solve();
    // Further solver entries (nothing in the game adds any).
    void AddConstraint(PhysicsConstraint* constraint);
    void RemoveConstraint(PhysicsConstraint* constraint);

    // --- Materials and interactions ---------------------------------------------------
    // Ids 0 to 255; any other id is reported and answers null.
    ContactMaterial* GetContactMaterial(int32_t id);
    PhysicsMaterial* GetPhysicsMaterial(int32_t id);
    // The slot of collision-group numbers a and b (0 to 7 each).
    InteractionSlot& Interaction(int a, int b) { return m_Interactions[(a & 7) * 8 + (b & 7)]; }
    // Enables the pair in both orders with the callback (null: the empty one).
    void EnablePair(int a, int b, ImpactCallback callback = nullptr);

    // --- Broad phase ----------------------------------------------------------------
    void InsertSweep(CollisionBody* body);
    void RemoveSweep(CollisionBody* body);
    // One insertion sort of the whole endpoint list.
    void SortSweep();
    SweepEndpoint* GetFirstEndpoint() const { return m_FirstEndpoint; }

    // --- The land -------------------------------------------------------------------
    // Builds the world's land body over the land's loaded block meshes.
    void CreateLandBody(LandMeshSource* land);
    void DestroyLandBody();
    LandCollisionBody* GetLandBody() const { return m_LandBody; }

    // --- Archive bodies ------------------------------------------------------------------
    void RegisterArchiveBody(Archive* archive, RigidBody* body);
    void RegisterArchiveCollisionBody(Archive* archive, CollisionBody* body);
    // Takes every registered body of the archive out of the world (wherever it lies in
    // the registration lists); the archive destroys them afterwards.
    void ReleaseArchive(Archive* archive);
    bool IsRegistered(const RigidBody* body) const;
    bool IsRegistered(const CollisionBody* body) const;

    // --- Settings and readings -----------------------------------------------------------
    const Vec3& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vec3& gravity) { m_Gravity = gravity; }
    float GetElapsed() const { return m_Elapsed; }
    float GetStepTime() const { return m_StepTime; }
    // The step length the body routines read as dt (the time scale times the step time
    // during a step).
    float GetCurrentStep() const { return m_CurrentStep; }
    float GetMassScale() const { return m_MassScale; }
    void SetMassScale(float scale) { m_MassScale = scale; }
    const Vec3& GetViewDirection() const { return m_ViewDirection; }
    void SetViewDirection(const Vec3& direction) { m_ViewDirection = direction; }
    float GetImpactThreshold() const { return m_ImpactThreshold; }
    void SetImpactThreshold(float speed) { m_ImpactThreshold = speed; }
    // Squared distances: moving behind, moving in front, resting behind, resting in front.
    float GetActivationDistance(int i) const { return m_ActivationDistances[i & 3]; }
    uint8_t GetParity() const { return m_Parity; }
    // Bodies that took part in the last collision detection.
    int32_t GetDetectedBodyCount() const { return m_DetectedBodyCount; }

    // "Error in Physics : <text>" to the error hook with the level.
    void ReportError(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Null puts back the default hook (the debug log).
    static void SetErrorHook(ErrorHook hook);

private:
    void DetectCollisions();
    void UpdateActivation();
    // Moves an endpoint to its sorted place by swaps with its neighbours.
    void ResortEndpoint(SweepEndpoint* endpoint);
    void SwapWithNext(SweepEndpoint* endpoint);
    void InsertAfter(SweepEndpoint* at, SweepEndpoint* endpoint);
    void Unlink(SweepEndpoint* endpoint);

    Vec3 m_Gravity{0.0f, -9.8f, 0.0f};
    float m_Elapsed = 0.0f;
    float m_StepTime = 1.0f / 60.0f;
    float m_MassScale = 1.0f;
    Vec3 m_ViewDirection{0.0f, 0.0f, 1.0f};
    float m_ImpactThreshold = 0.0f;
    ListNode* m_ActivationCursor; // a node of the rigid-body list, or the head
    float m_ActivationDistances[4] = {10000.0f, 62500.0f, 2500.0f, 22500.0f};
    ListHead m_RigidBodies;
    ListHead m_CollisionBodies;
    ListHead m_Constraints;
    CollisionGroup m_Groups[physics_limits::GROUPS];
    Collision m_Collisions[physics_limits::COLLISIONS];
    ContactMaterial m_ContactMaterials[physics_limits::MATERIALS];
    PhysicsMaterial m_PhysicsMaterials[physics_limits::MATERIALS];
    int32_t m_RigidBodyCount = 0;
    int32_t m_CollisionBodyCount = 0;
    int32_t m_GroupCount = 0;
    int32_t m_CollisionCount = 0;
    InteractionSlot m_Interactions[physics_limits::GROUP_NUMBERS * physics_limits::GROUP_NUMBERS];
    float m_SavedStates[physics_limits::RIGID_BODIES][physics_limits::SAVED_STATE_FLOATS];
    uint8_t m_Parity = 0;
    int32_t m_DetectedBodyCount = 0;
    SweepEndpoint* m_FirstEndpoint = nullptr;
    LandCollisionBody* m_LandBody = nullptr;
    float m_CurrentStep = 1.0f / 60.0f;
    float m_TimeScale = 1.0f;
    // Bodies built from archives, each recording its archive.
    ListHead m_ArchiveBodies;
    ListHead m_ArchiveCollisionBodies;
    // The detection pass's arrays.
    RigidBody* m_DetectBodies[physics_limits::RIGID_BODIES];
    CollisionBody* m_DetectCollisionBodies[physics_limits::COLLISION_BODIES];
    // The solver's entry array.
    PhysicsConstraint* m_SolveEntries[physics_limits::GROUPS + physics_limits::CONSTRAINTS];
};

extern Physics g_PhysicsWorld;
