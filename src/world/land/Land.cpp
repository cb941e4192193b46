// The land's life cycle, its choice of loaded blocks, regions, focus and grid, and its
// per-step update and think. The physics data are in LandPhysicsData.cpp, the drawing
// in LandRender.cpp.

#include "world/land/Land.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "gameplay/map/WorldMap.h"
#include "platform/physics/Kit.h"
#include "scene/anim/AnimatorList.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/LandBlock.h"
#include "world/land/LandBlockExtra.h"
#include "world/land/LandCell.h"
#include "world/land/LandMesh.h"
#include "world/land/LandState.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/rigidbody/LandTriangleSource.h"
#include "world/rigidbody/Physics.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Land {

// Members are destroyed after this body, so the blocks go while the rest of the state still
// exists, and a block's destructor finds no linked world.
State::~State() {
    world = nullptr;
    blocks.clear();
}

// The state is made at the first call, so code that runs during static initialisation can use it
// too.
State& TheLand() {
    static State state;
    return state;
}

Archive* StreamThrough(const char* name, T_ARCBANK* bank) {
    if (bank == nullptr) return StreamArchive(name, -1);
    return bank->StreamArchive(name, T_ARCBANK::SlotsForArchive(name, bank, true), -1, 0);
}

namespace {

// The meshes of the loaded blocks, as the rigid-body world's land body reads them.
class LoadedMeshes : public LandMeshSource {
public:
    // The physics body sees a mesh only once its block is both enabled and activated; an empty or
    // half-loaded entry gives null.
    LandTriangleSource* GetActiveMesh(int slot) override {
        if (slot < 0 || slot >= LOADED_ENTRIES) return nullptr;
        LandBlock* block = TheLand().loaded[slot];
        return block && block->IsEnabled() && block->m_Activated ? block->GetMesh() : nullptr;
    }
};
LoadedMeshes g_LoadedMeshes;

bool Paused() { return g_GamePaused != 0; }

// The land's collision model and geometry leave the world's space and the kit.
void DestroyCollision(World* /*world*/) {
    // The model refers to the geometry, so it leaves the space and is destroyed first. Clearing
    // both pointers makes a second call harmless and tells SetupCollision to build new ones. The
    // world argument is not used, so a null one is accepted.
    State& s = TheLand();
    if (s.collisionModel) {
        McdSpaceRemoveModel(s.collisionModel);
        McdModelDestroy(s.collisionModel);
        s.collisionModel = nullptr;
    }
    if (s.collisionGeometry) {
        McdGeometryDestroy(s.collisionGeometry);
        s.collisionGeometry = nullptr;
    }
}

// This matrix and the one below are handed to the kit by address, so they need storage that
// outlives the collision model.
const Matrix4 kIdentity = Matrix4::Identity();
float g_CollisionTransform[16];

// Forced mode holds when an entry names a block, or when all entries in use are FORCED_NOTHING,
// which asks for no blocks at all. A single FORCED_NONE among entries that name no block gives the
// choice back to the regions.
bool IsForcedMode(const State& s) {
    bool allNothing = true;
    for (int32_t i = 0; i < FORCED_IN_USE; ++i) {
        if (s.forced[i] >= 0) return true;
        allNothing = allNothing && s.forced[i] == FORCED_NOTHING;
    }
    return allNothing;
}

bool IsForced(const State& s, int32_t number) {
    for (int32_t i = 0; i < FORCED_IN_USE; ++i) {
        if (s.forced[i] == number) return true;
    }
    return false;
}

// A special region needs room in both lists, or it goes into neither. The warning is printed once
// and stays quiet until Reset clears the flag.
void AppendActive(State& s, const LandRegion& region, const RegionPair& pair) {
    if (s.activeCount >= MAX_ACTIVE_REGIONS || (pair.kind == REGION_SPECIAL && s.specialCount >= MAX_SPECIAL_REGIONS)) {
        if (!s.activeDropLogged) {
            DebugPrint("WARNING: Land::UpdateActiveRegions: more than %d regions around the focus; region %d (kind "
                       "%d, id %d) and any further are left out\n",
                       MAX_ACTIVE_REGIONS, region.index, pair.kind, pair.id);
            s.activeDropLogged = true;
        }
        return;
    }
    if (pair.kind == REGION_SPECIAL) {
        // The count is stored before it grows, so the special entry holds the index its pair takes
        // in the active list just below. The region pointer is valid as long as the land's region
        // table is not replaced.
        s.special[s.specialCount++] = SpecialRegion{&region, pair.id, s.activeCount};
    }
    s.active[s.activeCount++] = pair;
}

void TestRegion(State& s, const LandRegion& region, const Vec3& q, int32_t tile, bool tiled) {
    if (!PointInPolygon(region, q)) return;
    for (const RegionPair& pair : region.pairs) {
        if (pair.kind < 0) continue;
        // In tiled mode a tiled block notes the tile it was found in, and when several tiles
        // match, the last one tested stays. A land block that does not repeat counts at tile 0
        // alone. Pairs of other kinds are added for whichever tile matches, so one region can
        // appear more than once.
        if (tiled && pair.kind == REGION_LAND_BLOCK) {
            LandBlock* block = GetBlockRecord(pair.id);
            if (block && block->m_Tiled) {
                block->m_TileIndex = static_cast<uint8_t>(tile);
                s.tileIndex = tile;
            } else if (tile != 0) {
                continue;
            }
        }
        AppendActive(s, region, pair);
    }
}

} // namespace

// ---- Life cycle ------------------------------------------------------------------------------

void Init(int32_t blockCount, int32_t animatorCapacity) {
    State& s = TheLand();
    DebugPrint("Land::Init, %d land blocks, %d animators a list\n", blockCount, animatorCapacity);
    g_PhysicsWorld.CreateLandBody(&g_LoadedMeshes);
    // The entries are emptied before blocks.clear() destroys the records they point at; otherwise
    // DeactivateAll, called from Reset, would follow dead pointers.
    for (LandBlock*& entry : s.loaded) entry = nullptr;
    s.loadedCount = 0;
    s.blocks.clear();
    // Each record is allocated on its own, so pointers to it hold while the vector grows. A
    // negative count makes no records.
    for (int32_t i = 0; i < (blockCount > 0 ? blockCount : 0); ++i) s.blocks.push_back(std::make_unique<LandBlock>());
    for (int32_t& f : s.forced) f = FORCED_NONE;
    for (auto& list : s.animatorLists) {
        // The lists are made at the first Init and reused by later ones, which just initialise
        // them again.
        if (!list) list = std::make_unique<AnimatorList>();
        list->Init(animatorCapacity);
    }
    s.tileIndex = -1;
    s.currentBlockOverride = -1;
    s.mapName[0] = '\0';
    s.mapFailed = false;
    GameLoadScript::ClearPathLinks();
    ReleaseUserActionPoints();
    ReleasePhysicsData(s.user);
    s.user.name[0] = '\0';
    s.tileOffset = Vec3{0.0f, 0.0f, 0.0f};
    const char* noScenery = std::getenv("GV_NO_SCENERY");
    // Scenery is hidden by a value such as "1"; an unset variable, an empty one or "0" leaves it
    // shown.
    s.sceneryShown = noScenery == nullptr || noScenery[0] == '\0' || std::strcmp(noScenery, "0") == 0;
    if (!s.sceneryShown) DebugPrint("Land::Init, GV_NO_SCENERY: the blocks draw their ground alone\n");
    Reset();
}

bool SceneryShown() { return TheLand().sceneryShown; }
void SetSceneryShown(bool shown) { TheLand().sceneryShown = shown; }

void Reset() {
    State& s = TheLand();
    // The blocks leave their entries first, so the block resets at the end work on records that
    // are no longer loaded.
    DeactivateAll();
    for (int32_t i = 0; i < FORCED_IN_USE; ++i) s.forced[i] = FORCED_NONE;
    for (Viewer& v : s.viewers) {
        v.mover.Set(nullptr);
        v.position = Vec3{0.0f, 0.0f, 0.0f};
        v.cellX = v.cellZ = 0;
    }
    s.currentBlock = -1;
    s.activeCount = 0;
    s.specialCount = 0;
    s.activeDropLogged = false;
    // The signals keep pointers to regions and stop lines, so they are dropped here and must be
    // made again when the regions are next read.
    s.signalRegions.clear();
    s.signals.clear();
    g_LoadingLandBlock = nullptr;
    if (World* world = s.world) {
        for (int32_t slot = 0; slot < World::MAX_MOVERS; ++slot) {
            if (Mover* m = world->GetMover(slot)) m->Disable();
        }
        // The model leaves the space before the space is rebuilt, but is not destroyed.
        // SetupCollision then finds it already made and inserts it into the new space.
        if (s.collisionModel) McdSpaceRemoveModel(s.collisionModel);
        world->RebuildSpace();
        SetupCollision(world);
    }
    for (LandPath& path : s.global.paths) path.Reset();
    for (UserData* point : s.global.actionPoints) {
        if (point) point->Reset();
    }
    for (LandPath& path : s.user.paths) path.Reset();
    for (UserData* point : s.user.actionPoints) {
        if (point) point->Reset();
    }
    for (auto& block : s.blocks) block->Reset();
}

void SetupCollision(World* world) {
    State& s = TheLand();
    // A model belongs to the framework of the world it was made in, so moving to another world
    // destroys it. A call with the same world keeps the model and geometry.
    if (s.world && s.world != world) DestroyCollision(s.world);
    s.world = world;
    if (world == nullptr || world->GetFramework() == nullptr || world->GetSpace() == nullptr) {
        DebugPrint("WARNING: Land::SetupCollision: the world has no collision space; the land has no model\n");
        return;
    }
    // This gives the world a way to have the land's model and geometry dropped through
    // DestroyCollision. Release takes the hook back once it has destroyed them itself.
    world->SetKitReleaseHook(&DestroyCollision);
    if (s.collisionGeometry == nullptr) {
        // The geometry stores no mesh: the kit asks GenerateTriangles for the triangles near a
        // query, at most COLLISION_TRIANGLES of them. The box reaches 100000 units from the origin
        // along each axis.
        const float low[3] = {-100000.0f, -100000.0f, -100000.0f}, high[3] = {100000.0f, 100000.0f, 100000.0f};
        s.collisionGeometry = McdTriangleListCreate(world->GetFramework(), low, high, COLLISION_TRIANGLES);
        McdTriangleListSetGenerator(s.collisionGeometry, &GenerateTriangles);
    }
    // The contact callbacks read the land's materials through its element numbers.
    world->elementMaterialHook = &ContactMaterial;
    if (s.collisionModel == nullptr && s.collisionGeometry) {
        s.collisionModel = McdModelCreate(s.collisionGeometry);
        DebugPrint(" *********  Land Mcd Sort  %d **********\n", World::s_NextSortKey);
        McdModelSetSortKey(s.collisionModel, World::s_NextSortKey++);
        McdModelSetRelativeTransformPtrs(s.collisionModel, kIdentity.m, nullptr, g_CollisionTransform);
        McdModelSetMaterial(s.collisionModel, 0);
    }
    if (s.collisionModel == nullptr) return;
    // The land does not move, so its model is updated once after insertion and then frozen.
    // Freezing comes last because the update must still set its bounds.
    McdSpaceInsertModel(world->GetSpace(), s.collisionModel);
    McdModelUpdate(s.collisionModel);
    McdSpaceFreezeModel(s.collisionModel);
}

World* GetWorld() {
    // Callers get the global world when none is linked; GetLinkedWorld returns null in that case,
    // for code that must tell the difference.
    World* world = TheLand().world;
    return world ? world : &g_World;
}

World* GetLinkedWorld() { return TheLand().world; }

void Release() {
    State& s = TheLand();
    DebugPrint("Land::Release\n");
    ReleaseMaterials();
    // Blocks are deactivated while their records exist, which also empties the loaded entries
    // before blocks.clear() below frees the records.
    DeactivateAll();
    g_PhysicsWorld.DestroyLandBody();
    s.blocks.clear();
    ReleaseGlobalPhyData();
    ReleaseUserActionPoints();
    ReleasePhysicsData(s.user);
    s.user.name[0] = '\0';
    ReleaseMapArchive();
    for (auto& list : s.animatorLists) {
        if (list) list->Free();
    }
    DestroyCollision(s.world);
    if (s.world) s.world->SetKitReleaseHook(nullptr);
    s.world = nullptr;
}

// ---- Loaded blocks -----------------------------------------------------------------------------

bool ActivateLandBlock() {
    State& s = TheLand();
    // A viewer without a mover keeps its last position, so one set through SetFocusPosition stays
    // in force.
    for (Viewer& v : s.viewers) {
        if (Mover* m = static_cast<Mover*>(v.mover.Get())) {
            v.position = m->GetPosition();
            GetCellIndex(v.position, &v.cellX, &v.cellZ);
        }
    }
    // The first viewer clears the lists and the second adds to them, so blocks around either
    // viewer are wanted. The first counts even without a mover, by its stored position.
    UpdateActiveRegions(s.viewers[0].position, true);
    if (s.viewers[1].mover) UpdateActiveRegions(s.viewers[1].position, false);
    if (IsForcedMode(s)) {
        // Unwanted blocks go before new ones are assigned, so the entries they free can be filled
        // in this same call. The region branch below keeps the same order.
        for (LandBlock* block : s.loaded) {
            if (block && !IsForced(s, block->m_BlockNumber)) DeactivateBlock(block->m_BlockNumber);
        }
        for (int32_t i = 0; i < FORCED_IN_USE; ++i) {
            if (s.forced[i] >= 0) AssignBlockSlot(s.forced[i]);
        }
    } else {
        for (LandBlock* block : s.loaded) {
            if (block && FindActiveRegion(REGION_LAND_BLOCK, block->m_BlockNumber) == nullptr) {
                DeactivateBlock(block->m_BlockNumber);
            }
        }
        // A block listed twice, by two regions or two viewers, is harmless: AssignBlockSlot leaves
        // a loaded block where it is. One that finds no free entry is tried again at the next call
        // while its region stays active.
        for (int32_t i = 0; i < s.activeCount; ++i) {
            if (s.active[i].kind == REGION_LAND_BLOCK) AssignBlockSlot(s.active[i].id);
        }
    }
    // A block whose activation has not finished is asked again at each call until m_Activated is
    // set.
    for (LandBlock* block : s.loaded) {
        if (block && !block->m_Activated) block->Activate();
    }
    // The current block is found last, from the cells of the blocks now in the entries.
    // UpdateActiveRegions therefore works with the value left by the previous call. An override of
    // -1 means there is none.
    LandCell* cell = GetCell(s.viewers[0].cellX, s.viewers[0].cellZ);
    s.currentBlock = cell ? cell->m_BlockNumber : -1;
    if (s.currentBlockOverride != -1) s.currentBlock = s.currentBlockOverride;
    return true;
}

void UpdateActiveRegions(const Vec3& position, bool clearFirst) {
    State& s = TheLand();
    if (clearFirst) {
        s.activeCount = 0;
        s.specialCount = 0;
        // Entries past the count keep no stale kind that could pass for an active region.
        for (RegionPair& pair : s.active) pair.kind = -1;
    }
    const LandBlock* current = GetBlockRecord(s.currentBlock);
    // The tile range is fixed before the loop, because TestRegion may change tileIndex while it
    // runs. Index 0 tests tiles 0 and 1; index 3 tests 2, 3 and 4.
    const bool tiled = s.tileIndex >= 0 && current && current->m_Tiled;
    const int32_t firstTile = tiled ? (s.tileIndex - 1 > 0 ? s.tileIndex - 1 : 0) : 0;
    const int32_t lastTile = tiled ? s.tileIndex + 1 : 0;
    const std::vector<LandRegion>& regions = s.global.regions;
    for (int32_t t = firstTile; t <= lastTile; ++t) {
        // Regions are stored once, for tile 0, so the position is moved back by t tiles instead.
        // With an offset of 1000 along x, a position at x = 3200 is tested for tile 3 at x = 200.
        Vec3 q = position - s.tileOffset * static_cast<float>(t);
        q.y = 0.0f;
        // A loaded cell lists its own regions, which saves walking the whole table. With no cell
        // there, as before the first block loads, all regions are tested; without that fallback no
        // block could ever be chosen. Tiled mode takes the full walk too.
        const LandCell* cell = tiled ? nullptr : GetCellAt(position);
        if (cell) {
            for (uint32_t index : cell->m_Regions) {
                if (index < regions.size()) TestRegion(s, regions[index], q, t, tiled);
            }
        } else {
            for (const LandRegion& region : regions) TestRegion(s, region, q, t, tiled);
        }
    }
}

const RegionPair* FindActiveRegion(int16_t kind, int16_t id) {
    State& s = TheLand();
    // A negative id matches any region of the kind, and the first match wins. The pointer leads
    // into the active list, which the next UpdateActiveRegions overwrites.
    for (int32_t i = 0; i < s.activeCount; ++i) {
        if (s.active[i].kind == kind && (id < 0 || s.active[i].id == id)) return &s.active[i];
    }
    return nullptr;
}

void DeactivateBlock(int32_t number) {
    State& s = TheLand();
    LandBlock* block = GetBlockRecord(number);
    // A block outside the entries is left alone, so a repeated call cannot lower loadedCount
    // twice.
    if (block == nullptr || block->m_LoadedIndex < 0) return;
    const int32_t index = block->m_LoadedIndex;
    // The entry is released before the block is shut down, so during Disable and DeActivate the
    // land no longer lists it.
    s.loaded[index] = nullptr;
    --s.loadedCount;
    block->m_LoadedIndex = -1;
    block->Disable();
    block->DeActivate();
    DebugPrint("Land::ActivateLandBlock, LandBlock number %d deactived.  from slot %d\n", number, index);
}

void DeactivateAll() {
    for (LandBlock* block : TheLand().loaded) {
        if (block) DeactivateBlock(block->m_BlockNumber);
    }
}

bool AssignBlockSlot(int32_t number) {
    State& s = TheLand();
    LandBlock* block = GetBlockRecord(number);
    // A number that names no record, or a record the level script never named.
    if (block == nullptr || block->m_BlockNumber != number) return false;
    // An already loaded block keeps its entry and counts as success. False means an unusable
    // number or no free entry.
    if (block->m_LoadedIndex >= 0) return true;
    for (int32_t i = 0; i < LOADED_IN_USE; ++i) {
        if (s.loaded[i] == nullptr) {
            s.loaded[i] = block;
            ++s.loadedCount;
            block->m_LoadedIndex = i;
            // The block's smashables go into the list of its loaded entry.
            block->m_SmashableList = static_cast<int16_t>(i);
            return true;
        }
    }
    return false;
}

bool IsReady() {
    // A block is ready once activated (a new record is enabled before it ever loads);
    // a block given up (its data damaged or missing) is not waited for.
    for (LandBlock* block : TheLand().loaded) {
        // With no loaded blocks the land counts as ready.
        if (block && !(block->IsEnabled() && block->m_Activated) && !block->HasFailed()) return false;
    }
    return true;
}

// ---- Per step ------------------------------------------------------------------------------------

void Update() {
    State& s = TheLand();
    if (Paused()) return;
    // UpdateRecord runs for named records whether they are loaded or not, while animators and the
    // blocks themselves advance only in the enabled entries.
    for (auto& record : s.blocks) {
        if (record->m_BlockNumber >= 0 && record->m_Extra) record->m_Extra->UpdateRecord();
    }
    for (LandBlock* block : s.loaded) {
        if (block == nullptr || !block->IsEnabled()) continue;
        if (block->m_Extra) block->m_Extra->UpdateAnimators();
        block->Update();
    }
    for (UserData* point : s.global.actionPoints) {
        if (point && point->IsEnabled()) point->Update();
    }
    for (UserData* point : s.user.actionPoints) {
        if (point && point->IsEnabled()) point->Update();
    }
    // The fixed step, not the frame's length: a frame of several steps ages them and
    // steps the loose scenery once a step.
    spUpdateParticles(g_StepTime);
    g_PhysicsWorld.Update(g_StepTime);
    // The signals advance after the action points, so a stop line updated in this step still sees
    // the flags of the step before.
    for (auto& signals : s.signals) signals->Update();
}

void Think() {
    State& s = TheLand();
    if (Paused()) return;
    for (LandBlock* block : s.loaded) {
        if (block) block->Think();
    }
    const int32_t count = static_cast<int32_t>(s.global.actionPoints.size());
    // Thinking is spread over calls, about n points in each. With 300 points and n = 10 the stride
    // is 30: one call takes points 4, 34, 64 and so on, the next 5, 35, 65, and a point's turn
    // comes every 30 calls.
    const int32_t n = g_StepCount < 1 ? 1 : static_cast<int32_t>(g_StepCount);
    int32_t stride = count / n;
    // With fewer points than n the stride becomes n itself, so 5 points and n = 8 give each point
    // one turn in 8 calls, and three of those calls reach no point.
    if (stride < 1) stride = n;
    if (++s.thinkPhase >= stride) s.thinkPhase = 0;
    for (int32_t i = s.thinkPhase; i < count; i += stride) {
        UserData* point = s.global.actionPoints[static_cast<size_t>(i)];
        if (point && point->IsEnabled()) point->Think();
    }
}

void PostUpdateExtras() {
    // Unlike Update and Think, this makes no pause test of its own.
    for (LandBlock* block : TheLand().loaded) {
        if (block && block->IsEnabled() && block->m_Extra) block->m_Extra->PostUpdate();
    }
}

// ---- Focus and the grid ----------------------------------------------------------------------------

void SetFocusMover(Mover* mover, int32_t viewer) {
    if (viewer < 0 || viewer >= VIEWERS) return;
    Viewer& v = TheLand().viewers[viewer];
    v.mover.Set(mover);
    // Clearing the mover leaves the last position and cell as the focus.
    if (mover) {
        v.position = mover->GetPosition();
        GetCellIndex(v.position, &v.cellX, &v.cellZ);
    }
}

Mover* GetFocusMover(int32_t viewer) {
    return viewer >= 0 && viewer < VIEWERS ? static_cast<Mover*>(TheLand().viewers[viewer].mover.Get()) : nullptr;
}

void SetFocusPosition(const Vec3& position, int32_t viewer) {
    if (viewer < 0 || viewer >= VIEWERS) return;
    Viewer& v = TheLand().viewers[viewer];
    // If the viewer has a mover, the next ActivateLandBlock replaces this position with the
    // mover's.
    v.position = position;
    GetCellIndex(position, &v.cellX, &v.cellZ);
}

Vec3 GetFocusPosition(int32_t viewer) {
    return viewer >= 0 && viewer < VIEWERS ? TheLand().viewers[viewer].position : Vec3{0.0f, 0.0f, 0.0f};
}

float DistanceSqToFocus(const Vec3& position) {
    const State& s = TheLand();
    float d = (position - s.viewers[0].position).LengthSquared();
    // The second viewer counts only while it has a mover; its stored position is otherwise
    // ignored.
    if (s.viewers[1].mover) {
        const float other = (position - s.viewers[1].position).LengthSquared();
        if (other < d) d = other;
    }
    return d;
}

float DistanceToFocus(const Vec3& position) { return std::sqrt(DistanceSqToFocus(position)); }

void GetCellIndex(const Vec3& position, int32_t* x, int32_t* z) {
    const float values[2] = {position.x, position.z};
    int32_t* outs[2] = {x, z};
    for (int i = 0; i < 2; ++i) {
        const float scaled = values[i] * (1.0f / CELL_SIZE);
        // Far beyond any level: kept inside the integers.
        int32_t cell = std::isfinite(scaled) && std::fabs(scaled) < 1e9f ? static_cast<int32_t>(scaled) : 0;
        // The cast rounds towards zero, so negative positions need a step down to reach the floor.
        // A position a quarter cell below zero casts to 0, leaves a negative remainder and becomes
        // -1, while exactly -2 cells stays -2. Without this the cells on both sides of zero would
        // share an index.
        if (values[i] - static_cast<float>(cell) * CELL_SIZE < 0.0f) --cell;
        *outs[i] = cell;
    }
}

LandCell* GetCell(int32_t x, int32_t z) {
    const State& s = TheLand();
    if (s.loadedCount == 0) return nullptr;
    for (LandBlock* block : s.loaded) {
        if (block == nullptr) continue;
        // Where loaded blocks overlap, the one in the lowest entry supplies the cell.
        if (LandCell* cell = block->GetCell(x, z)) return cell;
    }
    return nullptr;
}

LandCell* GetCellAt(const Vec3& position) {
    int32_t x = 0, z = 0;
    GetCellIndex(position, &x, &z);
    return GetCell(x, z);
}

LandCell* GetCellAtEx(const Vec3& position, int32_t* x, int32_t* z) {
    // Every mover asks each step: without a loaded block there is nothing to find.
    if (TheLand().loadedCount == 0) {
        *x = *z = 0;
        return nullptr;
    }
    GetCellIndex(position, x, z);
    LandCell* cell = GetCell(*x, *z);
    // A miss reports cell 0, 0, which is also a valid index, so callers must test the returned
    // pointer rather than the indices.
    if (cell == nullptr) *x = *z = 0;
    return cell;
}

int32_t FindNearestMappedBlock(const Vec3& position, float limit) {
    int32_t nearest = -1;
    // The limit is the starting best, so a block exactly at it does not count, and -1 is returned
    // when none is nearer.
    float best = limit;
    const State& s = TheLand();
    if (s.loadedCount == 0) return nearest;
    for (const LandBlock* block : s.loaded) {
        const WorldMap* map = block ? block->GetWorldMap() : nullptr;
        if (map == nullptr) continue;
        const float d = map->GetDistanceFromCentre(position);
        if (d < best) {
            best = d;
            nearest = block->m_BlockNumber;
        }
    }
    return nearest;
}

// The caller's array needs room for LOADED_ENTRIES numbers, since each loaded block can add one. A
// block counts if it has any of the nine cells around the first viewer's cell; the second viewer
// is not considered.
int32_t GetBlocksAroundFocus(int32_t* numbers) {
    const State& s = TheLand();
    int32_t count = 0;
    for (LandBlock* block : s.loaded) {
        if (block == nullptr) continue;
        bool found = false;
        for (int32_t dz = -1; dz <= 1 && !found; ++dz) {
            for (int32_t dx = -1; dx <= 1 && !found; ++dx) {
                found = block->GetCell(s.viewers[0].cellX + dx, s.viewers[0].cellZ + dz) != nullptr;
            }
        }
        if (found) numbers[count++] = block->m_BlockNumber;
    }
    return count;
}

// ---- Tables and settings ---------------------------------------------------------------------------

LandBlock* GetBlockRecord(int32_t number) {
    State& s = TheLand();
    // Out-of-range numbers give null, so -1 for "no current block" can be passed straight in.
    return number >= 0 && static_cast<size_t>(number) < s.blocks.size() ? s.blocks[static_cast<size_t>(number)].get()
                                                                           : nullptr;
}

int32_t GetBlockRecordCount() { return static_cast<int32_t>(TheLand().blocks.size()); }

LandBlock* GetLoadedBlock(int32_t entry) {
    return entry >= 0 && entry < LOADED_ENTRIES ? TheLand().loaded[entry] : nullptr;
}

int32_t GetForcedBlock(int32_t entry) {
    return entry >= 0 && entry < LOADED_ENTRIES ? TheLand().forced[entry] : FORCED_NONE;
}

void SetForcedBlock(int32_t entry, int32_t number) {
    // The new choice takes effect at the next ActivateLandBlock, not here.
    if (entry >= 0 && entry < LOADED_ENTRIES) TheLand().forced[entry] = number;
}

int32_t GetCurrentBlock() { return TheLand().currentBlock; }

// Passing -1 lifts the override, and the next ActivateLandBlock applies either change.
void SetCurrentBlockOverride(int32_t number) { TheLand().currentBlockOverride = number; }

int32_t GetActiveRegionCount() { return TheLand().activeCount; }

const RegionPair* GetActiveRegion(int32_t i) {
    const State& s = TheLand();
    return i >= 0 && i < s.activeCount ? &s.active[i] : nullptr;
}

int32_t GetSpecialRegionCount() { return TheLand().specialCount; }

const SpecialRegion* GetSpecialRegion(int32_t i) {
    const State& s = TheLand();
    return i >= 0 && i < s.specialCount ? &s.special[i] : nullptr;
}

int32_t GetTileIndex() { return TheLand().tileIndex; }

void SetTileOffset(const Vec3& offset) {
    TheLand().tileOffset = offset;
    // Index 0 switches tiling on, since UpdateActiveRegions treats the -1 set by Init as off.
    // Tiles are then tracked from the first one.
    TheLand().tileIndex = 0;
}

const Vec3& GetTileOffset() { return TheLand().tileOffset; }

int32_t GetActionPointVariant() { return TheLand().actionPointVariant; }

void SetActionPointVariant(int32_t variant) { TheLand().actionPointVariant = variant; }

AnimatorList* GetFreeAnimatorList() {
    for (auto& list : TheLand().animatorLists) {
        // Finding a list does not reserve it: a second call returns the same one until its state
        // changes. Null means that no list is idle.
        if (list && !list->IsLoading() && !list->IsRead() && list->GetState() == AnimatorList::STATE_IDLE) {
            return list.get();
        }
    }
    return nullptr;
}

void SetLevelLoadUnderWay(bool underWay) { TheLand().levelLoadUnderWay = underWay; }

bool IsLevelLoadUnderWay() { return TheLand().levelLoadUnderWay; }

} // namespace Land
