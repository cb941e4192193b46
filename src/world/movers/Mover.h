#pragma once
// The base of every world object that has a place in the World, a scene instance to
// draw, and optionally a body and a collision model in the physics kit: its transform,
// name, ids, archives and sounds, physics values, health, the flags the World and the
// contact callbacks read, and the virtual operations through which the World, the land,
// the scripts and the gameplay drive it.
//
// What a mover lacks it skips: without a body every body operation, without a model
// every model operation, without an instance the drawing and the light choice, without
// a damage model the damage steps, and the land's cells and lighting until the land has
// them.

#include "core/Maths.h"
#include "core/Object.h"
#include "platform/physics/Kit.h"
#include "sound/Sound3d.h"
#include "world/land/LandCell.h"

#include <cstdint>

class AnimGraph;
class Archive;
class CollisionBody;
class CollisionGeometry;
class Damage2;
class Event;
class LandPath;
class PathCursor;
class Projector;
struct PathPosition;
class RigidBody;
class ScriptReader;
class SampleArchive;
class T_INSTANCE;
class UserData;
class World;
struct DynamicLight;
struct LightSlot;

// One sound of a mover's SOUNDS scope.
struct MoverScriptSound {
    Sound3d sound;
    float value = 0.0f;
};

// The in-game shadow switch: movers with projectors aim them after their draw while it
// is set (1 from the start).
extern uint8_t g_InGameShadows;

class Mover : public PositionedObject {
public:
    GV_OBJECT_CLASS(Mover, PositionedObject)

    static constexpr int NAME_LENGTH = 32;
    // The most sounds a SOUNDS scope makes room for.
    static constexpr int32_t MAX_SCRIPT_SOUNDS = 1024;
    // Damage taken = this x the damage-taken scale x the amount.
    static constexpr float DAMAGE_FACTOR = 0.04f;

    Mover();
    ~Mover() override;
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    // ---- Object and positioned-object slots -------------------------------------------
    bool Render() override;
    void Reset() override;
    void Think() override;
    void Update() override;
    bool Enable() override;
    void Disable() override;
    void SetPosition(const Vec3& position) override;
    void SetRotation(const float rotation[12]) override;
    void SetMatrix(const Matrix4& matrix) override;

    // ---- Mover slots ------------------------------------------------------------------
    // A new mover with this one's settings, registered in this one's World; a clone the
    // World refused is returned unregistered and uncopied.
    virtual Mover* Clone();
    virtual bool RenderReflection() { return false; }
    virtual void Freeze();
    virtual void Unfreeze();
    virtual void UpdateSound();
    virtual void SetMass(float mass);
    virtual void SetLinearVelocity(const Vec3& velocity);
    virtual void SetAngularVelocity(const Vec3& velocity);
    virtual void SetCenterOfMass(const Vec3& offset);
    // A material of the graphics archive by name (exact: case-sensitive); null without one.
    virtual void* FindMaterial(const char* name, bool exact);
    virtual void PrintMaterials();
    virtual void SetIds(uint16_t id, uint16_t secondId, int16_t block, int16_t group, int16_t index);
    virtual void AddForce(const Vec3& force);
    virtual void PreSyncFromBody() {}
    virtual void SyncFromBody();
    virtual void PostPhysicsUpdate();
    virtual void UpdateAnimation();
    virtual void PreStep() {}
    virtual void CreateBody();
    virtual void DestroyBody();
    virtual void SetOffGrid(bool offGrid) { m_OffGrid = offGrid ? 1 : 0; }
    virtual bool IsOffGrid() const { return m_OffGrid != 0; }
    virtual void SetLod(int32_t level);
    // Health falls by DAMAGE_FACTOR x the damage-taken scale x the amount; crossing 0
    // posts one MoverDestroyedEvent. Returns the damage.
    virtual float TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint);
    // Places the mover on the path at the position, in the direction and lane (the base
    // only numbers the spawn; vehicles place themselves).
    virtual void Spawn(LandPath* path, const PathPosition& position, int16_t direction, int32_t lane);
    // The road cursors the mover keeps (vehicles: PATH_CURSORS of them, one of which is
    // the current one); the base keeps none.
    static constexpr int32_t PATH_CURSORS = 6;
    virtual PathCursor* GetPathCursor(int32_t /*slot*/) { return nullptr; }
    virtual PathCursor* GetCurrentPathCursor() { return nullptr; }
    // The drive-state word (0: the world-wide spawner rests the vehicle) and the
    // one-direction byte of vehicles; the base answers 1 and 0.
    virtual int32_t GetDriveState() const { return 1; }
    virtual bool IsOneDirection() const { return false; }
    // The start state of a spawnable vehicle ("TRAFFIC" or "PARKED"); 0 for none.
    virtual int32_t GetSpawnStartState() const { return 0; }
    virtual void ResetDamage() {}
    virtual void SetSpawnable(uint8_t value) { m_Spawnable = value; }
    virtual void SetSpawnReady(uint8_t value) { m_SpawnReady = value; }
    // The sideways offset on a path for a lane; the base mover has no lanes (-1, 0.0).
    virtual float ChooseSideOffset(LandPath* path, float distance, int16_t direction, int32_t* lane);
    virtual void UpdateLandCell();
    virtual void UpdateInstanceMatrix();
    virtual SampleArchive* GetSharedSampleArchive() { return nullptr; }
    // Reads one MOVER scope ("MOVER" and "{" up to its "}") into the mover. A word the
    // scope does not know stops the reading (reported); what follows it is left to
    // whatever reads next. Derived readers hand it the words they do not know.
    virtual void ReadScript(ScriptReader& reader);

    // ---- Level script ------------------------------------------------------------------
    // The level script's MOVER command: a scope of MOVER-TYPE entries; the last mover
    // placed, or null.
    static Mover* AddMover(World* world, ScriptReader* reader);
    // One MOVER-TYPE entry ("{" a mover scope "}") with the mover the factory makes for
    // the type name: disabled copies when ADD-DISABLED-MOVERS asked for them, else the
    // mover and its clones placed on the matching action points (or the land block's
    // instances) of the loaded blocks. The last mover made, or null (the mover deleted).
    static Mover* AddMoverType(World* world, ScriptReader* reader, const char* typeName);

    // ---- Other operations -------------------------------------------------------------
    void ResetState();
    void CopyFrom(Mover* source);
    void FreezeHeld();
    void UnfreezeHeld();
    void EnableLandCollisions() { m_LandCollisions = 1; }
    void DisableLandCollisions() { m_LandCollisions = 0; }
    void PlayCollisionSound(float loudness);

    // Physics body and collision model.
    void SetInertia(float x, float y, float z);
    void SetLinearDamping(float damping);
    void SetAngularDamping(float damping);
    void AddTorque(const Vec3& torque);
    void AddForceAtPosition(const Vec3& force, const Vec3& position);
    void AddLocalForce(const Vec3& force);
    void AddLocalTorque(const Vec3& torque);
    Vec3 GetPointVelocity(const Vec3& point) const;
    void SetCollisionGeometry(CollisionGeometry* geometry);
    // Called once the mover's collision geometry has been set or replaced (or taken away),
    // for a mover that keeps something worked out from it.
    virtual void CollisionGeometryChanged() {}
    void SelectCollisionGeometry(int32_t slot);
    // With a collision model: the model attached to the body again, its geometry's offset
    // lowered by `height` along z (unless AUTODIMS fitted the box), the model's frame
    // the identity.
    void SetColmodelTransform(float height);
    // Index 0..2 of the World's materials; others are refused (logged).
    bool SetCollisionMaterial(int32_t index);
    // A culling index outside the World's table is refused (logged).
    bool SetCullingIndex(int32_t index);
    void InsertModel();
    // A mover-space vector in world space (by the rotation rows).
    Vec3 ToWorld(const Vec3& local) const;
    // A world point in the mover's own frame.
    Vec3 ToLocal(const Vec3& point) const;
    void SetName(const char* name);
    const char* GetName() const { return m_Name; }

    // The mover script's keyword handlers (they read their arguments from the current
    // mover-script reader).
    // Fewer than 32 characters; a longer name becomes "INVALID NAME" (logged).
    void CommandName(const char* name);
    // ARCHIVE (a vehicle also keeps the land block's archives).
    virtual void CommandArchive(const char* word);
    // CENTER-OF-MASS (a vehicle places it by its own rule).
    virtual void CommandCenterOfMass();
    void CommandScene(const char* word);
    void CommandAutoDims();
    // Above 0.5 the friction is clamped to 0.5 (logged).
    void CommandFriction(float friction);
    void ReadSounds();
    void ReadPhysicsModel();
    void ReadNewPhysicsModel();
    void ReadDimensions();
    void ReadBridgePhysics();
    void ReadBridgePhysicsAuto();
    void SetNumScriptSounds(int32_t count);
    // The box of the scene instance (its own geometry only, or with its whole child
    // tree) in its own frame; false without an instance or a box.
    bool ComputeInstanceBounds(T_INSTANCE* instance, bool children, Vec3* min, Vec3* max);
    // The box of the instance's own geometry widened by every enabled descendant's box
    // (in world space); unchanged outputs without an instance.
    static void ComputeInstanceBounds(T_INSTANCE* instance, Vec3* min, Vec3* max);

    // ---- Queries and the animation swap ------------------------------------------------------
    // The first vehicle (not this mover) filed in the 3 x 3 land cells around the point
    // whose distance from it is below the two bounding radii plus the margin; null if
    // none.
    Mover* FindOverlappingVehicle(const Vec3& point, float margin) const;
    // Whether the mover is a vehicle (the vehicle movers answer true).
    virtual bool IsVehicle() const { return false; }
    // Whether the mover holds that gate as its current stop line with its stop-line
    // flags set and has not yet reached its positive side (the vehicles answer).
    virtual bool HoldsStopLine(const Object* /*gate*/) const { return false; }
    // The action point the mover was placed on; null when it was not, or is gone.
    UserData* GetActionPoint() const;
    // The health, blended with the damage model's value: model x (1 - w) + health x w.
    float GetCondition(int32_t part, float weight) const;
    // Asks the mover managers to swap the mover type's scripts: on success the mover is
    // disabled and locked while they do (true); false (logged) when no manager holds
    // the type.
    virtual bool SetAnimation(const char* script, const char* animation, const char* secondAnimation,
                              const char* secondScript, bool thisMoverOnly);
    // A vehicle's broken headlights (its damage model's lamp parts set them; only a
    // vehicle keeps them).
    void SetHeadlightBroken(bool left, bool broken) {
        if (IsVehicle()) m_HeadlightBroken[left ? 0 : 1] = broken ? 1 : 0;
    }
    bool IsHeadlightBroken(bool left) const { return m_HeadlightBroken[left ? 0 : 1] != 0; }
    // ---- Lights and shadows -------------------------------------------------------------------
    // Ranks the block and dynamic lights at the position into the given slots (any may be
    // null); `exclude` is the mover's own dynamic light.
    static void ChooseLights(const Vec3& position, LightSlot* first, LightSlot* second, LightSlot* third,
                             const DynamicLight* exclude);
    // The slots to the renderer's first and second user lights and its main light; a
    // slot without a light makes its light black, a null slot leaves it.
    static void ApplyLights(const LightSlot* first, const LightSlot* second, const LightSlot* third);
    // n light slots (three at most), cleared; the others freed.
    void SetNumLights(int32_t n);
    // Up to three (more are capped) of the renderer's projectors, once.
    void CreateProjectors(int32_t n);
    void ReleaseProjectors();
    // Aims the projectors along the scene's lights by the sky's time of day.
    void UpdateProjectors();
    // (r + g + b) / 765 x 1.1, at most 1.
    static float ProjectorIntensity(int32_t r, int32_t g, int32_t b);

    // The bridge bodies follow the mover (every step, from UpdateAnimation).
    void SyncBridgeBodies();
    void ReleaseBridgeBodies();
    // A disabled mover is no longer synced, so its bridge bodies stop where it stopped
    // and leave the rigid-body world's broad phase (they would otherwise fly on at the
    // mover's last velocity and push scenery about); enabling the mover puts them back
    // on it and into the world.
    void SetBridgeBodiesLive(bool live);

    // ---- Fields, in the order of the record ---------------------------------------------
    char m_Name[NAME_LENGTH];
    World* m_World = nullptr;
    McdModel* m_Model = nullptr;
    MdtBody* m_Body = nullptr;
    int32_t m_PhysicsMaterial = 0;
    T_INSTANCE* m_Instance = nullptr;
    // The animation graph that poses the scene instance (a character points it at its
    // own graph); null for a mover without one.
    AnimGraph* m_AnimGraph = nullptr;
    Archive* m_GraphicsArchive = nullptr;
    Archive* m_PhysicsArchive = nullptr;
    SampleArchive* m_SampleArchive = nullptr;
    CollisionGeometry* m_Geometry = nullptr;
    Vec3 m_PhysicsOffset{0.0f, 0.0f, 0.0f};
    MoverCellLink m_CellLink;
    Matrix4 m_ModelTransform = Matrix4::Identity();
    Vec3 m_CenterOfMass{0.0f, 0.0f, 0.0f};
    Vec3 m_MotionAccumulator{0.0f, 0.0f, 0.0f};
    Vec3 m_PreviousPosition{0.0f, 0.0f, 0.0f};
    Sound3d m_MainVoice;
    Sound3d m_SecondVoice;
    Sound3d m_ThirdVoice;
    Sound3d m_CollisionVoice;
    float m_Health = 100.0f;
    float m_DamageTaken = 1.0f;
    float m_DamageGiven = 1.0f;
    Damage2* m_DamageModel = nullptr;
    float m_MaxPenetration = 0.05f;
    float m_BoundingRadius = 10.0f;
    float m_Drag = 0.0f;
    float m_Friction = 1.0f;
    float m_InverseMass = 1.0f;
    float m_Nearness = 0.0f;
    float m_Speed = 0.0f;
    int32_t m_EnableTime = 0;
    void* m_OwnDynamicLight = nullptr;
    uint32_t m_RenderMode = 0;
    int16_t m_WorldSlot = -1;
    int16_t m_NearnessIndex = -1;
    int16_t m_CullingIndex = 0;
    int16_t m_LightingBlock = -1;
    uint16_t m_Id = 0xFFFF;
    uint16_t m_SecondId = 0xFFFF;
    int16_t m_PlacementBlock = -1;
    int16_t m_PlacementGroup = -1;
    int16_t m_PlacementIndex = -1;
    int16_t m_CellBlock = -1;
    int16_t m_TypeNumber = -1;
    int16_t m_HitTimer = 0;
    int16_t m_CollisionSampleVolume = -1;
    int16_t m_CollisionSoundRank = 100;
    uint16_t m_UserValue = 0;
    int16_t m_RoofFrictionPercent = 100;
    int32_t m_LastContactTime = 0;
    uint8_t m_Squashable = 0;
    Vec3 m_ContactVector{0.0f, 1.0f, 0.0f};
    uint8_t m_LandBlockOwned = 0;
    uint8_t m_TrackPreviousPosition = 0;
    uint8_t m_StartDisabled = 0;
    uint8_t m_StartFrozen = 0;
    uint8_t m_AtRest = 0;
    uint8_t m_HeldFrozen = 0;
    uint8_t m_MoverCollisions = 1;
    uint8_t m_LandBlockChild = 0;
    // The game's contact flags: set while the mover rests on the land (a side contact or
    // a push from another mover clears it), and "report only": land contacts post their
    // event but do not hold the mover.
    uint8_t m_LandContact = 0;
    uint8_t m_ReportAll = 0;
    // A collision with another mover always posts its event and lets the pair pass; a
    // vehicle rebounds from a bouncy mover.
    uint8_t m_AlwaysReport = 0;
    uint8_t m_Bouncy = 0;
    // The game clock (ms) of the last land contact; its normal is the contact vector.
    int32_t m_LandContactTime = 0;
    float m_LastDamage = 0.0f;
    uint8_t m_HasLights = 0;
    uint8_t m_Damageable = 1;
    uint8_t m_Muted = 0;
    RigidBody* m_BridgeBodies[2] = {nullptr, nullptr};
    CollisionBody* m_BridgeCollisionBodies[2] = {nullptr, nullptr};
    uint8_t m_Spawnable = 0;
    uint8_t m_SpawnReady = 0;
    float m_KeepScale = 1.0f;
    int16_t m_Priority = 0;
    int16_t m_HeadingPreference = 0;
    int16_t m_SpawnSide = -1;
    int16_t m_DensityOverride = -1;
    float m_SpawnDensity = -1.0f;
    float m_SpawnDistanceSqOverride = -1.0f;
    float m_KeepDistanceSqOverride = -1.0f;
    int16_t m_SpawnSerial = -1;
    uint8_t m_AnyPath = 0;
    Vec3 m_LinearVelocity{0.0f, 0.0f, 0.0f};
    Vec3 m_AngularVelocity{0.0f, 0.0f, 0.0f};
    float m_Mass = 1.0f;
    uint8_t m_LandCollisions = 1;
    uint8_t m_LightsAtThinkRate = 1;
    LightSlot* m_LightSlots[3] = {nullptr, nullptr, nullptr};
    uint8_t m_NoCollisionEvent = 0;
    uint8_t m_ShapeFromModel = 0;
    uint8_t m_HasProjectors = 0;
    float m_ProjectorValue = 20.0f;
    Projector* m_Projectors[3] = {nullptr, nullptr, nullptr};
    int16_t m_CellColumn = 9999;
    int16_t m_CellRow = 9999;
    MoverScriptSound* m_ScriptSounds = nullptr;
    int32_t m_ScriptSoundCount = 0;
    uint8_t m_OffGrid = 1;
    // The mover that owns this one (a trailer's truck, a rider's vehicle); null for none.
    // A segment query that ignores the owner passes through this mover too.
    Mover* m_Owner = nullptr;
    uint8_t m_HeadlightBroken[2] = {0, 0};

    // The program-wide spawn counter.
    static int16_t s_SpawnCounter;
    // The instance the placement code is placing on: a land-block child's copy takes it.
    static T_INSTANCE* s_PlacementInstance;
    // The reader of the mover script being read (the keyword handlers read from it).
    static ScriptReader* s_ScriptReader;
    // Archives the mover managers set while they make movers of a type; null otherwise.
    static Archive* s_GraphicsArchiveOverride;
    static Archive* s_PhysicsArchiveOverride;

private:
    void ReadBridgeBox(const Vec3& size, const Vec3& offset);
};
