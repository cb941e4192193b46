#pragma once
// The world: the one registry of the level's movers (250 slots and a table of them
// ranked by nearness to the land's focus), the physics kit objects that simulate them
// (dynamics world, collision framework and space, the bridge with its three materials
// and two contact callbacks), the culling pair table, the pool and list of short-lived
// forces, and the per-step drivers the in-game update calls: the physics step, the
// rotating think, the update, the pre-step and the drawing. There is one, `g_World`.
//
// Beside it the hooks the game installs once (factories, level-script reader, camera).

#include "core/Maths.h"
#include "core/Object.h"
#include "platform/physics/Kit.h"
#include "world/WorldStandIns.h"
#include "world/env/Skids.h"

#include <cstddef>
#include <cstdint>

class Camera;
class Force;
class LandBlockExtra;
class Mover;
class Object;
class ObjectList;
class ScriptReader;
class SmashableUserData;
class T_ARCBANK;
class UserData;

// The twelve values of World::Init, in their order.
struct WorldLimits {
    int32_t maxBodies = 0;         // bodies the dynamics world is made for
    int32_t maxConstraints = 0;    // constraints likewise
    int32_t maxModels = 0;         // models of the collision space (the model capacity)
    int32_t maxGeometries = 0;     // geometry instances of the framework
    int32_t maxPairs = 0;          // model pairs of the space (the pair capacity)
    float massScale = 0.0f;        // the dynamics world's conditioning scale
    float epsilon = 0.0f;          // constraint compliance
    float gamma = 0.0f;            // error reduction
    float fixedStep = 0.0f;        // the game clock's fixed step
    int32_t unused = 0;            // not read
    int32_t cullingIndices = 0;    // size of the culling pair table (none when 0 or less)
    int32_t sphereTriangleTest = 0; // the sphere and triangle-list pair test is registered
};

// The hooks that the game installs once.
using CharacterFactory = Object* (*)(const char* keyword, int32_t a, int32_t b);
using VehicleFactory = Object* (*)(const char* keyword);
// The land's user data: an object for a record of a land physics file by its type
// number (the record and the bytes from it to the file's end), made in the land's
// `storage` (`storageSize` bytes, 16-byte aligned) when it fits there, else allocated;
// and its destroy hook (`inPlace`: the object lies in the storage the land gave).
using UserDataFactory = UserData* (*)(int16_t type, const uint8_t* record, int32_t size, void* storage,
                                     int32_t storageSize);
using UserDataRelease = void (*)(UserData* data, bool inPlace);
using SmashableUserDataFactory = SmashableUserData* (*)();
// A land block's extra of a kind ("LANDBLOCKEXTRA kind record"); null for none.
using LandBlockExtraFactory = LandBlockExtra* (*)(int32_t kind);
// Reads one level-script command: the command's number, or -1 when it is not known.
using ScriptCommandHook = int32_t (*)(ScriptReader& reader, const char* word);
using CameraCallback = void (*)();
// The physics material of the element a contact touched on a model that is not a mover
// (the land's triangles); 0 when none is installed.
using ElementMaterialHook = int32_t (*)(McdModel* model, int32_t element);

// The vehicles' stages of the world's update and set-up, installed by the vehicle system
// (a mover is a vehicle when its IsVehicle answers true).
struct VehicleHooks {
    void (*driveStep)(Mover* vehicle) = nullptr;
    // Every chassis and then every part of every vehicle, once per step.
    void (*updateParts)() = nullptr;
    // The vehicle's engine and brake effect objects' step.
    void (*stepEffects)(Mover* vehicle) = nullptr;
    // Empties the registry of the vehicles' chassis (World::Init).
    void (*resetRegistry)() = nullptr;
    // Empties the vehicle registry (World::Reset).
    void (*emptyVehicleRegistry)() = nullptr;
    // Around a mover type's script: the count of vehicles it made is cleared before, and
    // after it the last vehicle made, when it is of the type, receives the type's object
    // list and value.
    void (*beginTypeScript)() = nullptr;
    void (*finishTypeScript)(int32_t typeId, ObjectList* list, uint32_t value) = nullptr;
};

class World {
public:
    static constexpr int32_t MAX_MOVERS = 250;
    static constexpr int32_t MAX_VEHICLES_PER_UPDATE = 200;
    static constexpr int32_t FORCE_COUNT = 16;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The kit objects, the materials and contact callbacks, the culling pair table and
    // the force pool, then Reset. A world still holding a level's kit objects lets them
    // go first (logged).
    void Init(int32_t maxBodies, int32_t maxConstraints, int32_t maxModels, int32_t maxGeometries, int32_t maxPairs,
              float massScale, float epsilon, float gamma, float fixedStep, int32_t unused, int32_t cullingIndices,
              int32_t sphereTriangleTest);
    void Init(const WorldLimits& limits);
    bool IsInitialised() const { return m_Initialised != 0; }
    const WorldLimits& GetLimits() const { return m_Limits; }
    void ResetMassScale() { m_MassScale = 1.0f; }
    float GetMassScale() const { return m_MassScale; }
    void SetGravity(const Vec3& gravity);
    const Vec3& GetGravity() const { return m_Gravity; }
    float GetGravityMagnitude() const { return m_GravityMagnitude; }
    // The clock, the cursors, every mover's reset, the vehicle ranks and the forces.
    void Reset();
    // Deletes every mover and force and releases the kit objects; only Init may follow.
    void DeleteAllMovers();
    // Forgets the game's hooks (after DeleteAllMovers: the end of the front end, tests).
    void Clear();
    // A new collision space with the capacities Init gave; models still in the old one
    // are taken out of it.
    void RebuildSpace();
    // Called before the kit objects go (DeleteAllMovers, or Init on a world still set
    // up) for the one holder of kit objects outside the mover table: the land, whose
    // collision model must leave first. Null: none.
    using KitReleaseHook = void (*)(World* world);
    void SetKitReleaseHook(KitReleaseHook hook) { m_KitReleaseHook = hook; }

    // False, without a message, when all 250 slots are taken.
    virtual bool AddMover(Mover* mover);
    void RemoveMover(Mover* mover);
    Mover* FindMoverById(uint16_t id);
    Mover* FindNextMoverById(uint16_t id);
    Mover* FindMoverByType(int32_t type);
    Mover* FindNextMoverByType(int32_t type);
    // Up to n movers of the type into the array; 0 (nothing written) when n < 1 or the
    // type is negative.
    int32_t FindMoversByType(int32_t type, Mover** array, int32_t n);
    Mover* FindMoverByIds(uint16_t id, uint16_t secondId, bool enabledOnly);
    Mover* GetLastMover();
    void MuteMovers();
    void UnmuteMovers();
    void MuteMoversById(int32_t id);
    void UnmuteMoversById(int32_t id);
    void SetClock(int32_t milliseconds);
    float GetClockSeconds() const { return m_ClockSeconds; }
    int32_t GetClockMs() const { return m_ClockMs; }

    // The per-step drivers (each does nothing while the game is paused, but the drawing).
    void StepPhysics();
    void ThinkMovers();
    // Every enabled mover that is not a vehicle (its update and sound), the forces, then
    // the enabled vehicles stage by stage in the order of the mover table: drive steps,
    // the parts of all vehicles, effects, updates, sounds; then the land blocks' sound
    // nodes.
    void Update();
    void PreStepMovers();
    void RenderMovers();

    // The World's own contact callbacks (the game's replace them).
    static bool OnObjectContact(McdIntersectResult* result, MdtContactGroup* group);
    static bool OnMoverContact(McdIntersectResult* result, MdtContactGroup* group);
    // The physics material of the element that contact i of a pair touched on the first
    // model: a mover's own, else what the land says of its element, else 0.
    static int32_t ContactMaterial(McdIntersectResult* result, int32_t i, World* world);

    // A culling pair table for n indices, all bits clear (MemFree frees it).
    static uint32_t* CreateCullTable(int32_t n);
    // Sets or clears the bit of the pair; indices outside 0..n-1 are refused (logged).
    static bool SetCullPair(uint32_t* table, int32_t i, int32_t j, bool on);
    static bool IsCullPair(const uint32_t* table, int32_t i, int32_t j);
    void RegisterBaseGeometryTypes(McdFramework* framework);
    void RegisterGeometryTests(McdFramework* framework);

    // Kit objects and tables the movers use.
    MdtWorld* GetDynamicsWorld() const { return m_DynamicsWorld; }
    McdFramework* GetFramework() const { return m_Framework; }
    McdSpace* GetSpace() const { return m_Space; }
    MstBridge* GetBridge() const { return m_Bridge; }
    uint32_t* GetCullTable() const { return m_CullTable; }
    // The kit material of index 0..2 (objects, movers, third); -1 outside.
    MstMaterialID GetMaterialId(int32_t index) const;
    int16_t GetModelCapacity() const { return m_ModelCapacity; }
    int16_t GetPairCapacity() const { return m_PairCapacity; }
    float GetFixedStep() const { return m_FixedStep; }

    // Movers by slot and by nearness.
    Mover* GetMover(int32_t slot) const;
    Mover* GetNearMover(int32_t index) const;
    void SetNearMover(int32_t index, Mover* mover);
    int32_t GetMoverCount() const { return m_MoverCount; }

    // The force list, newest first; Force links and unlinks itself.
    ListHead& GetForceList() { return m_ForceList; }
    MePool* GetForcePool() const { return m_ForcePool; }
    int32_t GetForceCount() const;
    // The running counter that gives the kit's constraints their ids (Init sets it to 0).
    int32_t NextConstraintId() { return m_ConstraintCounter++; }

    static VehicleHooks s_VehicleHooks;

    CharacterFactory characterFactory = nullptr;
    UserDataFactory userDataFactory = nullptr;
    UserDataRelease userDataRelease = nullptr;
    VehicleFactory vehicleFactory = nullptr;
    SmashableUserDataFactory smashableFactory = nullptr;
    LandBlockExtraFactory landBlockExtraFactory = nullptr;
    ScriptCommandHook commandHook = nullptr;
    Camera* currentCamera = nullptr;
    CameraCallback cameraCallback = nullptr;
    T_ARCBANK* dataBank = nullptr;
    ElementMaterialHook elementMaterialHook = nullptr;

    // Program-wide counters that Init resets: the next body id, the next model sort key,
    // the land blocks' body counter and the slot that keeps the ordinary next body id
    // while a land block's script is read.
    static int32_t s_NextBodyId;
    static int16_t s_NextSortKey;
    static int32_t s_LandBodyCounter;
    static int32_t s_SavedBodyId;
    // Init's last argument: the sphere and triangle-list pair test is registered.
    static uint8_t s_SphereTriangleTest;

private:
    void ReleaseKit();
    void DeleteAllForces();

    WorldLimits m_Limits;
    Vec3 m_Gravity{0.0f, 0.0f, 0.0f};
    float m_FixedStep = 0.0f;
    float m_ClockSeconds = 0.0f;
    int32_t m_ClockMs = 0;
    int32_t m_ThinkCursor = 0;
    int32_t m_IdCursor = -1;
    int32_t m_TypeCursor = -1;
    uint8_t m_Initialised = 0;
    Mover* m_Movers[MAX_MOVERS] = {};
    Mover* m_Nearness[MAX_MOVERS] = {};
    int16_t m_ModelCapacity = 0;
    int16_t m_PairCapacity = 0;
    McdFramework* m_Framework = nullptr;
    McdSpace* m_Space = nullptr;
    uint32_t* m_CullTable = nullptr;
    MdtWorld* m_DynamicsWorld = nullptr;
    MstBridge* m_Bridge = nullptr;
    MstMaterialID m_MaterialIds[3] = {0, 0, 0};
    float m_MassScale = 1.0f;
    int32_t m_MoverCount = 0;
    // One past the highest slot in use: the per-step loops stop there.
    int32_t m_SlotEnd = 0;
    float m_GravityMagnitude = 0.0f;
    MePool* m_ForcePool = nullptr;
    ListHead m_ForceList;
    KitReleaseHook m_KitReleaseHook = nullptr;
    int32_t m_ConstraintCounter = 0;
    // The enabled vehicles the update pass collects.
    Mover* m_Vehicles[MAX_VEHICLES_PER_UPDATE] = {};
};

extern World g_World;
