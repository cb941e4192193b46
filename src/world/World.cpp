// The world: its kit objects and set-up, the mover table and its searches, and the
// per-step drivers. The two contact callbacks are in WorldContacts.cpp.

#include "world/World.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DebugPrint.h"
#include "core/MaterialAnimSet.h"
#include "core/Memory.h"
#include "shell/GameClock.h"
#include "world/damage/Explosion.h"
#include "world/damage/PointSound.h"
#include "world/movers/Mover.h"

#include <algorithm>
#include <cstring>
#include <utility>

World g_World;

int32_t World::s_NextBodyId = 0;
int16_t World::s_NextSortKey = 0;
int32_t World::s_LandBodyCounter = 16384;
int32_t World::s_SavedBodyId = 0;
uint8_t World::s_SphereTriangleTest = 0;
// Each hook may be null; the code here tests one before calling it.
VehicleHooks World::s_VehicleHooks;

namespace {

// Every value World::Init hands the kit beyond its twelve arguments, and what each
// becomes on ODE (the arguments: a7 the constraint compliance, dWorldSetCFM; a8 the
// error reduction, dWorldSetERP; a1-a5 capacities, logged when passed; a6 and the
// length scale conditioning hints that ODE does not need).
struct KitSettings {
    bool autoDisable;         // the integer setting 1 after creation: bodies at rest are disabled
    int32_t restSamples;      // the integer 1 after a7 and a8: velocity samples the rest test averages
    int32_t pairContacts;     // the integer 100 after it: the most contacts a model pair keeps
    int32_t solver;           // solver 1: dWorldStep, the exact solver
    int32_t solverIterations; // 150: the iterative solver's count, kept (dWorldStep has none)
    float maxCorrectingSpeed; // 10.0: dWorldSetContactMaxCorrectingVel
    float restLinear;         // the rest test's thresholds and steps (ODE's own defaults)
    float restAngular;
    int32_t restSteps;
    float bounceThreshold;    // slower approaches do not bounce
};
constexpr KitSettings kKit = {true, 1, 100, 1, 150, 10.0f, 0.01f, 0.01f, 10, 0.1f};

bool Paused() { return g_GamePaused != 0; }

} // namespace

World::World() = default;

// The level's end releases the kit objects (DeleteAllMovers); the program's exit does it
// for a level still running through the long-lived objects' list.
World::~World() = default;

// ---- Set-up and release -----------------------------------------------------------------------

void World::Init(const WorldLimits& l) {
    Init(l.maxBodies, l.maxConstraints, l.maxModels, l.maxGeometries, l.maxPairs, l.massScale, l.epsilon, l.gamma,
         l.fixedStep, l.unused, l.cullingIndices, l.sphereTriangleTest);
}

void World::Init(int32_t maxBodies, int32_t maxConstraints, int32_t maxModels, int32_t maxGeometries, int32_t maxPairs,
                 float massScale, float epsilon, float gamma, float fixedStep, int32_t unused, int32_t cullingIndices,
                 int32_t sphereTriangleTest) {
    // Either object alone shows that an earlier set-up is still in place. Building over it would
    // overwrite the handles needed to release it.
    if (m_DynamicsWorld || m_Framework) {
        DebugPrint("WARNING: World::Init: the last level's world was not released; releasing it now\n");
        DeleteAllMovers();
    }
    // Filled by position, so the order here must match the order of the fields in WorldLimits.
    m_Limits = WorldLimits{maxBodies, maxConstraints, maxModels, maxGeometries, maxPairs, massScale,
                           epsilon,   gamma,          fixedStep, unused,        cullingIndices, sphereTriangleTest};
    DebugPrint("World::Init: %d bodies, %d constraints, %d models, %d geometries, %d pairs, step %.4f, %d culling "
               "indices\n",
               maxBodies, maxConstraints, maxModels, maxGeometries, maxPairs, static_cast<double>(fixedStep),
               cullingIndices);
    // 1. The counters.
    s_SphereTriangleTest = sphereTriangleTest ? 1 : 0;
    s_NextBodyId = 0;
    s_NextSortKey = 0;
    s_LandBodyCounter = 16384;
    s_SavedBodyId = 0;
    m_ConstraintCounter = 0;
    // 2-4. Dynamics world, framework and its geometry types and tests.
    m_DynamicsWorld = MdtWorldCreate(maxBodies, maxConstraints, 1.0f, massScale);
    m_Framework = McdInit(0, maxModels, maxGeometries, 1.0f);
    RegisterBaseGeometryTypes(m_Framework);
    RegisterGeometryTests(m_Framework);
    McdGeometryRegisterType(m_Framework, kMcdAggregate);
    // The aggregate type is paired with every base type and with itself, which is why the base
    // types are registered first.
    for (int32_t type : {kMcdSphere, kMcdBox, kMcdPlane, kMcdTriangleList, kMcdAggregate}) {
        McdInteractionTableSetElement(m_Framework, kMcdAggregate, type);
    }
    McdLineSegRegisterInteraction(m_Framework, kMcdAggregate);
    MdtWorldSetAutoDisable(m_DynamicsWorld, kKit.autoDisable);
    MdtWorldSetAutoDisableThresholds(m_DynamicsWorld, kKit.restLinear, kKit.restAngular, kKit.restSteps);
    // 5-6. The space and the culling pair table.
    m_Space = McdSpaceAxisSortCreate(m_Framework, maxModels, maxPairs);
    // Kept for RebuildSpace, which creates the space again at the same size. They are held in 16
    // bits, so both limits must stay within 32767.
    m_ModelCapacity = static_cast<int16_t>(maxModels);
    m_PairCapacity = static_cast<int16_t>(maxPairs);
    if (cullingIndices > 0) {
        m_CullTable = CreateCullTable(cullingIndices);
        // Needs at least two culling indices; with one, SetCullPair logs a warning and changes
        // nothing.
        SetCullPair(m_CullTable, 1, 0, true);
    }
    // 7-8. The bridge; the step and the world's settings.
    m_Bridge = MstBridgeCreate(m_Framework, 3);
    MstSetWorldHandlers(m_DynamicsWorld, m_Framework);
    m_FixedStep = fixedStep;
    MdtWorldSetEpsilon(m_DynamicsWorld, epsilon);
    MdtWorldSetGamma(m_DynamicsWorld, gamma);
    MdtWorldSetAutoDisableSamples(m_DynamicsWorld, kKit.restSamples);
    MdtWorldSetPairContactCapacity(m_DynamicsWorld, kKit.pairContacts);
    MdtWorldSetRestitutionThreshold(m_DynamicsWorld, kKit.bounceThreshold);
    // 9-10. The materials and the contact settings of (movers, objects) and (movers, movers).
    m_MaterialIds[0] = MstBridgeGetDefaultMaterial();
    m_MaterialIds[1] = MstBridgeGetNewMaterial(m_Bridge);
    m_MaterialIds[2] = MstBridgeGetNewMaterial(m_Bridge);
    // Material 1 is set up against material 0 and against itself with the same friction and
    // restitution; only the contact callback differs. Material 2 is created but gets no contact
    // settings here.
    for (int32_t other : {0, 1}) {
        MdtContactParams* p = MstBridgeGetContactParams(m_Bridge, m_MaterialIds[1], m_MaterialIds[other]);
        MdtContactParamsSetFrictionModel(p, 0, 1);
        MdtContactParamsSetFrictionModel(p, 1, 1);
        MdtContactParamsSetType(p, 2);
        MdtContactParamsSetFriction(p, 1.0f);
        MdtContactParamsSetRestitution(p, 0.2f);
        MstBridgeSetPerPairCallback(m_Bridge, m_MaterialIds[1], m_MaterialIds[other],
                                    other == 0 ? &World::OnObjectContact : &World::OnMoverContact);
    }
    // 11-12. The table and the force pool.
    m_MassScale = 1.0f;
    m_MoverCount = 0;
    m_SlotEnd = 0;
    for (int32_t i = 0; i < MAX_MOVERS; ++i) m_Movers[i] = m_Nearness[i] = nullptr;
    // Runs before Reset below, which calls the other registry hook, emptyVehicleRegistry.
    if (s_VehicleHooks.resetRegistry) s_VehicleHooks.resetRegistry();
    m_ForcePool = MePoolCreate(FORCE_COUNT, static_cast<int32_t>(ForcePool::BLOCK_SIZE), 16);
    // 13. The solver.
    MdtWorldSelectSolver(m_DynamicsWorld, kKit.solver);
    MdtWorldSetSolverIterations(m_DynamicsWorld, kKit.solverIterations);
    MdtWorldSetMaxCorrectingVelocity(m_DynamicsWorld, kKit.maxCorrectingSpeed);
    // 14.
    Reset();
    // Set last, once everything above has been created; ReleaseKit clears it again.
    m_Initialised = 1;
}

void World::RegisterBaseGeometryTypes(McdFramework* framework) {
    for (int32_t type : {kMcdSphere, kMcdBox, kMcdPlane, kMcdTriangleList}) McdGeometryRegisterType(framework, type);
}

void World::RegisterGeometryTests(McdFramework* framework) {
    McdInteractionTableSetElement(framework, kMcdSphere, kMcdSphere);
    McdInteractionTableSetElement(framework, kMcdBox, kMcdBox);
    McdInteractionTableSetElement(framework, kMcdBox, kMcdPlane);
    McdInteractionTableSetElement(framework, kMcdBox, kMcdSphere);
    McdInteractionTableSetElement(framework, kMcdSphere, kMcdPlane);
    for (int32_t type : {kMcdSphere, kMcdBox, kMcdPlane}) McdLineSegRegisterInteraction(framework, type);
    // Optional, unlike the box against triangles below. Pairs not listed, such as plane with
    // plane, get no test from this method.
    if (s_SphereTriangleTest) McdInteractionTableSetElement(framework, kMcdSphere, kMcdTriangleList);
    McdInteractionTableSetElement(framework, kMcdBox, kMcdTriangleList);
}

void World::SetGravity(const Vec3& gravity) {
    m_Gravity = gravity;
    MdtWorldSetGravity(m_DynamicsWorld, gravity.x, gravity.y, gravity.z);
    // The length is cached beside the vector, so gravity has to be changed through this method for
    // the two to agree; the default set by Reset gives 9.8.
    m_GravityMagnitude = gravity.Length();
}

// Movers stay in their slots and are told to reset themselves, whereas forces are deleted. The kit
// objects are kept, so the dynamics world must already exist for the gravity call.
void World::Reset() {
    DebugPrint("World::Reset\n");
    m_ClockSeconds = 0.0f;
    m_ClockMs = 0;
    SetGravity(Vec3{0.0f, -9.8f, 0.0f});
    // ThinkMovers advances the cursor before using it, so the first pass after a reset starts at
    // slot 1, or at slot 0 when the stride is 1.
    m_ThinkCursor = 0;
    // Ends any id search in progress: FindNextMoverById returns null until FindMoverById starts a
    // new one.
    m_IdCursor = -1;
    for (Mover* mover : m_Movers) {
        if (mover) mover->Reset();
    }
    if (s_VehicleHooks.emptyVehicleRegistry) s_VehicleHooks.emptyVehicleRegistry();
    DeleteAllForces();
}

void World::DeleteAllForces() {
    // Always takes the first link, so the loop ends only because Force::Delete unlinks the force
    // it is given.
    while (!m_ForceList.IsEmpty()) {
        Force::Delete(static_cast<Force::Link*>(m_ForceList.next)->force);
    }
}

// The order matters: movers go while the dynamics world that holds their bodies still exists, then
// the forces, and ReleaseKit comes last because it destroys the force pool and the world.
void World::DeleteAllMovers() {
    DebugPrint("World::DeleteAllMovers\n");
    // Taken by reference so that the slot itself is set to null, not a copy of the pointer.
    for (Mover*& mover : m_Movers) {
        if (mover) delete mover; // its destructor empties the slot
        mover = nullptr;
    }
    DeleteAllForces();
    ReleaseKit();
}

void World::ReleaseKit() {
    if (m_KitReleaseHook) {
        // The hook runs while the kit objects still exist. It is cleared before the call, so it
        // runs once even if it leads back here.
        KitReleaseHook hook = m_KitReleaseHook;
        m_KitReleaseHook = nullptr;
        hook(this);
    }
    // The bridge and the space were created on the framework, so they are destroyed before it.
    MePoolDestroy(m_ForcePool);
    MstBridgeDestroy(m_Bridge);
    McdSpaceDestroy(m_Space);
    MdtWorldDestroy(m_DynamicsWorld);
    McdTerm(m_Framework);
    MemFree(m_CullTable);
    // The handles must end as null: Init takes a non-null world or framework for an unreleased
    // level, and RebuildSpace returns early without a framework.
    m_ForcePool = nullptr;
    m_Bridge = nullptr;
    m_Space = nullptr;
    m_DynamicsWorld = nullptr;
    m_Framework = nullptr;
    m_CullTable = nullptr;
    m_Initialised = 0;
}

// Replaces the collision space by a new one of the size Init was given. Nothing here puts the
// movers' models into the new space.
void World::RebuildSpace() {
    if (m_Framework == nullptr) return;
    McdSpaceDestroy(m_Space);
    m_Space = McdSpaceAxisSortCreate(m_Framework, m_ModelCapacity, m_PairCapacity);
}

// Forgets the factories, hooks, camera and data bank only. Movers, forces and kit objects are
// untouched; DeleteAllMovers handles those.
void World::Clear() {
    characterFactory = nullptr;
    userDataFactory = nullptr;
    userDataRelease = nullptr;
    vehicleFactory = nullptr;
    smashableFactory = nullptr;
    landBlockExtraFactory = nullptr;
    commandHook = nullptr;
    currentCamera = nullptr;
    cameraCallback = nullptr;
    dataBank = nullptr;
    elementMaterialHook = nullptr;
}

// ---- The mover table ------------------------------------------------------------------------

bool World::AddMover(Mover* mover) {
    // The count test also guarantees the slot search below a free slot to stop at, so m_MoverCount
    // must always equal the number of filled slots.
    if (mover == nullptr || m_MoverCount >= MAX_MOVERS) return false;
    int32_t s = 0;
    while (m_Movers[s]) ++s;
    mover->m_World = this;
    mover->m_WorldSlot = static_cast<int16_t>(s);
    m_Movers[s] = mover;
    ++m_MoverCount;
    // One past the highest filled slot, which bounds the loop in StepPhysics. With slots 0, 1 and
    // 3 filled it is 4; filling slot 2 leaves it at 4, and RemoveMover on slot 3 then lowers it to
    // 3.
    m_SlotEnd = std::max(m_SlotEnd, s + 1);
    // The mover also takes the first free place of the nearness table, which need not have the
    // same number as its slot.
    for (int32_t r = 0; r < MAX_MOVERS; ++r) {
        if (m_Nearness[r] == nullptr) {
            m_Nearness[r] = mover;
            mover->m_NearnessIndex = static_cast<int16_t>(r);
            break;
        }
    }
    DebugPrint("World::AddMover, adding mover at position %d (numMovers=%d) %s\n", s, m_MoverCount, mover->GetName());
    return true;
}

// Takes the mover out of both tables without destroying it. Each entry is cleared only if it still
// holds this mover, and both indices end as -1, so a second call leaves the tables and the count
// alone.
void World::RemoveMover(Mover* mover) {
    if (mover->m_WorldSlot >= 0 && m_Movers[mover->m_WorldSlot] == mover) {
        m_Movers[mover->m_WorldSlot] = nullptr;
        --m_MoverCount;
        while (m_SlotEnd > 0 && m_Movers[m_SlotEnd - 1] == nullptr) --m_SlotEnd;
    }
    if (mover->m_NearnessIndex >= 0 && m_Nearness[mover->m_NearnessIndex] == mover) {
        m_Nearness[mover->m_NearnessIndex] = nullptr;
    }
    // Logged before the slot number is reset, so that the message can still name it.
    DebugPrint("World::RemoveMover, removing mover at position %d (numMovers=%d)\n", mover->m_WorldSlot, m_MoverCount);
    mover->m_WorldSlot = -1;
    mover->m_NearnessIndex = -1;
}

namespace {
// Scans the slots from `*cursor` for a mover that `match` accepts; the cursor moves past
// it, or becomes -1 when the scan ends.
template <class Match> Mover* Scan(Mover* const* slots, int32_t* cursor, Match match) {
    // A match in the last slot, 249, leaves the cursor at 250, which the FindNext methods treat as
    // the end of the search.
    for (int32_t s = *cursor; s < World::MAX_MOVERS; ++s) {
        if (slots[s] && match(slots[s])) {
            *cursor = s + 1;
            return slots[s];
        }
    }
    *cursor = -1;
    return nullptr;
}
} // namespace

// Every id search shares one cursor, so starting another inside a FindNextMoverById loop makes the
// outer loop continue from the inner one's place. Searches by type have a cursor of their own.
Mover* World::FindMoverById(uint16_t id) {
    m_IdCursor = 0;
    return FindNextMoverById(id);
}

Mover* World::FindNextMoverById(uint16_t id) {
    if (m_IdCursor < 0 || m_IdCursor >= MAX_MOVERS) return nullptr;
    return Scan(m_Movers, &m_IdCursor, [id](Mover* m) { return m->m_Id == id; });
}

Mover* World::FindMoverByType(int32_t type) {
    m_TypeCursor = 0;
    return FindNextMoverByType(type);
}

Mover* World::FindNextMoverByType(int32_t type) {
    if (m_TypeCursor < 0 || m_TypeCursor >= MAX_MOVERS) return nullptr;
    return Scan(m_Movers, &m_TypeCursor, [type](Mover* m) { return static_cast<int32_t>(m->m_TypeNumber) == type; });
}

// Fills the array in slot order, up to n movers. It runs on the shared type cursor, so it disturbs
// any FindNextMoverByType loop in progress.
int32_t World::FindMoversByType(int32_t type, Mover** array, int32_t n) {
    if (type < 0 || n < 1 || array == nullptr) return 0;
    array[0] = FindMoverByType(type);
    if (array[0] == nullptr) return 0;
    int32_t count = 1;
    for (int32_t i = 1; i < n; ++i) {
        array[i] = FindNextMoverByType(type);
        // The failed search has already written a null after the last mover found: with n = 4 and
        // two matches, array[2] is null and array[3] is untouched. A full array gets no closing
        // null.
        if (array[i] == nullptr) break;
        ++count;
    }
    return count;
}

// Returns the first match in slot order and uses no cursor, so it can be called in the middle of a
// FindNext loop.
Mover* World::FindMoverByIds(uint16_t id, uint16_t secondId, bool enabledOnly) {
    for (Mover* m : m_Movers) {
        if (m && m->m_Id == id && m->m_SecondId == secondId && (!enabledOnly || m->IsEnabled())) return m;
    }
    return nullptr;
}

// Gives the mover just before the first empty slot: with slots 0, 1 and 3 filled it returns the
// one in slot 1. Null when slot 0 is empty.
Mover* World::GetLastMover() {
    for (int32_t s = 0; s < MAX_MOVERS; ++s) {
        if (m_Movers[s] == nullptr) return s == 0 ? nullptr : m_Movers[s - 1];
    }
    return m_Movers[MAX_MOVERS - 1];
}

void World::MuteMovers() {
    for (Mover* m : m_Movers) {
        if (m) m->m_Muted = 1;
    }
}

void World::UnmuteMovers() {
    for (Mover* m : m_Movers) {
        if (m) m->m_Muted = 0;
    }
}

void World::MuteMoversById(int32_t id) {
    for (Mover* m : m_Movers) {
        // The id is compared as a signed 16-bit number: an id with the bits 0xFFFF matches -1, and
        // an argument above 32767 matches nothing.
        if (m && static_cast<int16_t>(m->m_Id) == id) m->m_Muted = 1;
    }
}

void World::UnmuteMoversById(int32_t id) {
    for (Mover* m : m_Movers) {
        if (m && static_cast<int16_t>(m->m_Id) == id) m->m_Muted = 0;
    }
}

void World::SetClock(int32_t milliseconds) {
    m_ClockMs = milliseconds;
    m_ClockSeconds = static_cast<float>(milliseconds) * 0.001f;
}

Mover* World::GetMover(int32_t slot) const { return slot >= 0 && slot < MAX_MOVERS ? m_Movers[slot] : nullptr; }

Mover* World::GetNearMover(int32_t index) const {
    return index >= 0 && index < MAX_MOVERS ? m_Nearness[index] : nullptr;
}

// Writes the table only. The mover's m_NearnessIndex is left to the caller, and RemoveMover clears
// the entry only when the two agree.
void World::SetNearMover(int32_t index, Mover* mover) {
    if (index >= 0 && index < MAX_MOVERS) m_Nearness[index] = mover;
}

MstMaterialID World::GetMaterialId(int32_t index) const { return index >= 0 && index < 3 ? m_MaterialIds[index] : -1; }

int32_t World::GetForceCount() const {
    int32_t count = 0;
    // The list is circular and m_ForceList is its head, not a force, so coming back to it ends the
    // walk.
    for (const ListNode* n = m_ForceList.next; n != &m_ForceList; n = n->next) ++count;
    return count;
}

// ---- Culling pair table ---------------------------------------------------------------------

uint32_t* World::CreateCullTable(int32_t n) {
    if (n < 1) return nullptr;
    // One bit for each unordered pair, an index with itself included, rounded up to whole words:
    // 11 indices need 66 bits, and (66 + 31) / 32 gives 3 words.
    const int32_t words = (n * (n + 1) / 2 + 31) / 32;
    uint32_t* table = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * static_cast<size_t>(2 + words)));
    if (table == nullptr) return nullptr;
    memset(table, 0, sizeof(uint32_t) * static_cast<size_t>(2 + words));
    // Word 0 holds the number of indices, word 1 the number of bitmap words, and the bits start at
    // word 2, all off at first.
    table[0] = static_cast<uint32_t>(n);
    table[1] = static_cast<uint32_t>(words);
    return table;
}

bool World::SetCullPair(uint32_t* table, int32_t i, int32_t j, bool on) {
    // A null table counts as having no indices, so every pair is refused below and the table is
    // never read.
    const int32_t n = table ? static_cast<int32_t>(table[0]) : 0;
    if (i < 0 || j < 0 || i >= n || j >= n) {
        DebugPrint("WARNING: World::SetCullPair: the pair (%d, %d) is outside the culling indices 0..%d\n", i, j,
                   n - 1);
        return false;
    }
    if (i < j) std::swap(i, j);
    // Row i of the triangle starts after the i * (i + 1) / 2 bits of the rows above it. Pair (3,
    // 10) is swapped to (10, 3): 55 + 3 = 58, which is bit 26 of table word 3.
    const uint32_t bit = static_cast<uint32_t>(i * (i + 1) / 2 + j);
    if (on) {
        table[2 + bit / 32] |= 1u << (bit % 32);
    } else {
        table[2 + bit / 32] &= ~(1u << (bit % 32));
    }
    return true;
}

bool World::IsCullPair(const uint32_t* table, int32_t i, int32_t j) { return McdCullTableHasPair(table, i, j); }

// ---- Per-step drivers -----------------------------------------------------------------------

void World::StepPhysics() {
    if (Paused()) return;
    // Contacts go into the dynamics world before it steps, so that the step can act on them.
    MstBridgeUpdateContacts(m_Bridge, m_Space, m_DynamicsWorld);
    MdtWorldStep(m_DynamicsWorld, g_StepTime);
    McdSpaceEndChanges(m_Space);
    for (int32_t s = 0; s < m_SlotEnd; ++s) {
        Mover* m = m_Movers[s];
        if (m == nullptr || !m->IsEnabled()) continue;
        // Recorded ahead of the body sync below, and for movers at rest too.
        m->m_PreviousPosition = m->GetPosition();
        // A mover without a body keeps the rest flag it already has. One at rest skips the sync
        // calls but is still animated.
        if (m->m_Body) m->m_AtRest = MdtBodyIsEnabled(m->m_Body) ? 0 : 1;
        if (!m->m_AtRest) {
            m->PreSyncFromBody();
            m->SyncFromBody();
            m->PostPhysicsUpdate();
        }
        m->UpdateAnimation();
    }
}

void World::ThinkMovers() {
    if (Paused()) return;
    // The step count N lies in 1..250 so that the stride is at least 1.
    int32_t n = static_cast<int32_t>(g_StepCount);
    n = n < 1 ? 1 : (n > MAX_MOVERS ? MAX_MOVERS : n);
    // Spreads the thinking over several steps. With N = 4 the stride is 250 / 4 = 62: a pass with
    // the cursor at 5 visits slots 5, 67, 129 and 191, and a slot's turn comes once in 62 steps.
    const int32_t stride = MAX_MOVERS / n;
    // The test is for at or above, so the cursor also returns to 0 when a larger step count has
    // made the stride shorter than the cursor.
    if (++m_ThinkCursor >= stride) m_ThinkCursor = 0;
    for (int32_t s = m_ThinkCursor; s < MAX_MOVERS; s += stride) {
        if (m_Movers[s] && m_Movers[s]->IsEnabled()) m_Movers[s]->Think();
    }
}

void World::Update() {
    if (Paused()) return;
    MaterialAnimSet::Instance().Update(g_StepTime);
    const VehicleHooks& hooks = s_VehicleHooks;
    int32_t vehicles = 0;
    for (Mover* m : m_Movers) {
        if (m == nullptr || !m->IsEnabled()) continue;
        // Vehicles are only collected here. They are updated after the other movers and the
        // forces, in the passes further down.
        if (m->IsVehicle()) {
            // The step collects at most 200 vehicles; any further one is left out.
            if (vehicles < MAX_VEHICLES_PER_UPDATE) m_Vehicles[vehicles++] = m;
            continue;
        }
        m->Update();
        m->UpdateSound();
    }
    for (ListNode* n = m_ForceList.next; n != &m_ForceList;) {
        Force* force = static_cast<Force::Link*>(n)->force;
        // The next link is read first because the force may be deleted below. A force's Update
        // must therefore not delete the force that follows it.
        n = n->next;
        force->Update();
        if (force->m_Finished) Force::Delete(force);
    }
    // From here each stage runs for all collected vehicles before the next begins: driving, parts,
    // effects, Update, then sound. Merging the loops would let one vehicle finish its step before
    // another had started.
    if (hooks.driveStep) {
        for (int32_t i = 0; i < vehicles; ++i) hooks.driveStep(m_Vehicles[i]);
    }
    if (hooks.updateParts) hooks.updateParts();
    if (hooks.stepEffects) {
        for (int32_t i = 0; i < vehicles; ++i) hooks.stepEffects(m_Vehicles[i]);
    }
    for (int32_t i = 0; i < vehicles; ++i) m_Vehicles[i]->Update();
    for (int32_t i = 0; i < vehicles; ++i) m_Vehicles[i]->UpdateSound();
    // The land blocks' sound nodes.
    PointSound::UpdateBlockSounds();
}

void World::PreStepMovers() {
    if (Paused()) return;
    for (Mover* m : m_Movers) {
        if (m && m->IsEnabled()) m->PreStep();
    }
}

void World::RenderMovers() {
    // Goes by visibility, not by the enabled state, and without a pause test, so movers are still
    // drawn while the game is paused.
    for (Mover* m : m_Movers) {
        if (m && m->IsVisible()) m->Render();
    }
    // The forces are drawn after all the movers, with no lighting object set, in the pass begun on
    // the next line.
    GrSetLightingObject(nullptr);
    GrBeginSkyPass(128.0f, 128.0f, 128.0f, 128.0f);
    for (ListNode* n = m_ForceList.next; n != &m_ForceList; n = n->next) {
        static_cast<Force::Link*>(n)->force->Render();
    }
}
