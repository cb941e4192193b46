#pragma once
// Land: the static owner of the level's ground. It holds the table of land-block
// records, the (at most four) loaded blocks and the two viewers' focus positions that
// choose them, the level's regions and the list of regions that contain the focus, the
// global physics data (paths, action points, regions) and the user physics data, the
// map archive, the six animator lists of the land-block extras, and the land's one
// collision model in the world's collision space. The in-game update calls Init when a
// level starts, ActivateLandBlock, Update and Think every step, and Release at the end.
//
// Blocks are chosen by region: each land block has one convex region whose pair of
// kind 0 names it; each step the land keeps exactly the blocks named by the kind-0
// pairs of the regions around the focus loaded, unless the gameplay forces blocks.
//
// Game thread only.

#include "core/Maths.h"
#include "world/land/GlobalPhysics.h"

#include <cstddef>
#include <cstdint>

class ActionPoint;
class AnimatorList;
struct McdModel;
struct McdModelPair;
struct McdUserTriangle;
class Archive;
class Camera;
class JunctionSignals;
class LandBlock;
class LandCell;
struct LandMaterial;
struct MaterialInteraction;
class LandPath;
class LandPhysicsObject;
class Mover;
class T_ARCBANK;
class UserData;
class World;

namespace Land {

constexpr int32_t LOADED_ENTRIES = 6;
constexpr int32_t LOADED_IN_USE = 4;
constexpr int32_t FORCED_IN_USE = 4;
constexpr int32_t VIEWERS = 2;
constexpr int32_t MAX_ACTIVE_REGIONS = 25;
constexpr int32_t MAX_SPECIAL_REGIONS = 25;
constexpr int32_t ANIMATOR_LISTS = 6;
constexpr int32_t MAX_JUNCTION_SIGNALS = 100;
constexpr int32_t MAP_NAME_LENGTH = 32; // 31 characters
constexpr float CELL_SIZE = 64.0f;
// The forced entries: -1 none; all in use at -2: no block is kept.
constexpr int32_t FORCED_NONE = -1;
constexpr int32_t FORCED_NOTHING = -2;
// Triangles the land's collision model hands the kit per pair.
constexpr int32_t COLLISION_TRIANGLES = 128;
// The bytes of the storage the land gives the user-data factory for each action point.
constexpr int32_t USER_DATA_SLOT = 192;

struct SpecialRegion {
    const LandRegion* region = nullptr;
    int32_t id = 0;
    int32_t place = 0; // in the active list
};

// ---- Life cycle ------------------------------------------------------------------------
// The land body of the rigid-body world, `blockCount` block records (numbers -1, no
// archives), the loaded and forced entries emptied, the six animator lists made for
// `animatorCapacity` animators each, the tile, override, map, path links, user data
// and tile offset cleared; then Reset.
void Init(int32_t blockCount, int32_t animatorCapacity);
// Every loaded block deactivated, the forced entries back to -1, the focus, current
// block, region lists and signals cleared, the level script's current block forgotten,
// every mover of the world disabled, a new collision space with the land's model in
// it, and every path, action point and block record reset.
void Reset();
// Links the land to the world (kept until Release) and puts its collision model (a
// triangle list over the whole level, made once) into the world's space, frozen.
void SetupCollision(World* world);
// The land's world: the one SetupCollision linked, else the game's.
World* GetWorld();
// The world SetupCollision linked; null before and after a level.
World* GetLinkedWorld();
void Release();

// ---- Loaded blocks -----------------------------------------------------------------------
// The step's choice of loaded blocks (forced or by region); always true.
bool ActivateLandBlock();
void UpdateActiveRegions(const Vec3& position, bool clearFirst);
// The first active pair of that kind and id (a negative id: any id); null when none.
const RegionPair* FindActiveRegion(int16_t kind, int16_t id);
void DeactivateBlock(int32_t number);
void DeactivateAll();
// Puts the block into the first empty loaded entry; true when it is (or was) loaded,
// false when no entry is free or the number names no record.
bool AssignBlockSlot(int32_t number);
// False while a loaded block is not yet ready.
bool IsReady();

// ---- Per step -----------------------------------------------------------------------------
// The blocks and action points; the particles age by the fixed step.
void Update();
// The blocks' think and a round-robin share of the global action points.
void Think();
void PostUpdateExtras();
// The loaded blocks, the action points and the particles; the mirror view.
void Render(Camera* camera);
void RenderReflection();
// Whether the mirror view is being drawn (blocks then draw their reflection instances).
bool IsReflectionPass();

// ---- Scenery ------------------------------------------------------------------------------
// Whether the blocks draw their scenery: every node under a block's ground instance (the
// roadside objects, buildings and loose scenery), its camera-facing instances and its
// cells' drawn objects, and the detail layers of the ground's materials. Without it a
// block draws its ground's mesh alone, each material with its first layer; collisions,
// sounds and the action points' work are the same either way. On, unless the
// environment variable GV_NO_SCENERY is set (to anything but "" or "0") when the land is
// made ready (Init): the frame-rate bench compares the frame without the scenery. Blocks
// loaded without it keep their materials so until they are loaded again.
bool SceneryShown();
void SetSceneryShown(bool shown);

// ---- Focus and the grid ---------------------------------------------------------------------
void SetFocusMover(Mover* mover, int32_t viewer);
// The mover the viewer follows; null when none (or no such viewer).
Mover* GetFocusMover(int32_t viewer);
void SetFocusPosition(const Vec3& position, int32_t viewer);
Vec3 GetFocusPosition(int32_t viewer);
// Squared distance to viewer 0's focus, or to the nearer focus while viewer 1 follows a
// mover.
float DistanceSqToFocus(const Vec3& position);
float DistanceToFocus(const Vec3& position);
void GetCellIndex(const Vec3& position, int32_t* x, int32_t* z);
// The cell (x, z) of the first loaded block that has it; null when none.
LandCell* GetCell(int32_t x, int32_t z);
LandCell* GetCellAt(const Vec3& position);
// As GetCellAt, with the cell's coordinates ((0, 0) when no block has it).
LandCell* GetCellAtEx(const Vec3& position, int32_t* x, int32_t* z);
// The numbers of the loaded blocks with a cell among the 3 x 3 around viewer 0's focus
// cell, in loaded-table order, into `numbers` (LOADED_ENTRIES of room); their count.
int32_t GetBlocksAroundFocus(int32_t* numbers);
// The number of the loaded block whose world map's centre lies nearest the point and
// nearer than `limit`; -1 when none (the block that lights a mover there).
int32_t FindNearestMappedBlock(const Vec3& position, float limit);

// ---- Tables and settings ------------------------------------------------------------------
LandBlock* GetBlockRecord(int32_t number);
int32_t GetBlockRecordCount();
LandBlock* GetLoadedBlock(int32_t entry);
int32_t GetForcedBlock(int32_t entry);
void SetForcedBlock(int32_t entry, int32_t number);
int32_t GetCurrentBlock();
void SetCurrentBlockOverride(int32_t number);
int32_t GetActiveRegionCount();
const RegionPair* GetActiveRegion(int32_t i);
int32_t GetSpecialRegionCount();
const SpecialRegion* GetSpecialRegion(int32_t i);
int32_t GetTileIndex();
void SetTileOffset(const Vec3& offset);
const Vec3& GetTileOffset();
// The action-point variant the placement of movers matches (-1: any).
int32_t GetActionPointVariant();
void SetActionPointVariant(int32_t variant);
AnimatorList* GetFreeAnimatorList();

// ---- Collision queries -------------------------------------------------------------------
// The loaded blocks' meshes against the segment; the hit nearest to start (g_LandHit).
bool IntersectSegment(const Vec3& start, const Vec3& end);
// The first of the (at most two) movers of the world's collision space that the segment
// meets, skipping `ignore` and the movers it owns; the hit in g_LandHit. Null if none.
Mover* FindMoverOnSegment(World* world, const Vec3& start, const Vec3& end, Mover* ignore);
// The generator of the land's triangle list: the triangles of the loaded blocks' meshes
// in the box of the pair's other model (a mover's, with land collisions on), at most
// COLLISION_TRIANGLES; element numbers are (loaded entry << 16) + polygon. The solid
// walls follow (entry LOADED_ENTRIES), then the enabled physics objects (entry
// LOADED_ENTRIES + 1, LandPhysicsObject::TRIANGLES numbers to each object in
// GetPhysicsObject's order).
int32_t GenerateTriangles(McdModelPair* pair, McdUserTriangle* buffer, const float* position, float radius,
                          int32_t capacity);
// The physics material byte of a contact element that GenerateTriangles numbered.
int32_t ContactMaterial(McdModel* model, int32_t element);

// ---- Searches ------------------------------------------------------------------------------
// Action points are matched by id (their type number, exactly) and by index, kind and
// fourth key, where a negative value matches any.
using ActionPointFilter = bool (*)(UserData* point);
// The first global action point with the keys. An index of -1 also starts the
// continuing search from the beginning with this id; every call remembers the kind and,
// on a match, the place after it.
UserData* FindFirstActionPoint(int32_t id, int32_t index, int32_t kind);
UserData* FindFirstActionPointEx(int32_t id, int32_t index, int32_t kind, int32_t fourth);
// The next one with the remembered id and kind (exactly, unless -1); null at the end.
UserData* FindNextActionPoint();
int32_t CountActionPoints(int32_t id);
// The first action point of a loaded block (in loaded-table order) with the keys;
// with `enabledOnly` a disabled one is passed over.
UserData* FindLandBlockActionPoint(int32_t id, int32_t index, bool enabledOnly, int32_t kind);
// The nearest action point with that id passing the filter (null: any) in the cells
// within `radius` cells of the position's cell; its distance into *distance (sqrt(1e10)
// when none).
UserData* FindNearestBlockActionPoint(const Vec3& position, float* distance, int32_t radius, int32_t id,
                                      ActionPointFilter filter);
// The user physics data's action points: false (logged) while they are not loaded.
bool GetUserActionPoint(UserData** out, int32_t id, int32_t index, int32_t kind);
bool GetNextUserActionPoint(UserData** out);
bool GetNumUserActionPoints(int32_t* count, int32_t id);
// Selects a path set (g_PathOverride; -1 none): every action point of the loaded blocks'
// cells and of the global table is reset, then enabled when its kind is the set or -1
// and disabled otherwise; physics objects, which follow the block swaps, are left alone.
void SelectPathSet(int32_t set);
// The first global path of that type and sub id; null when none.
LandPath* FindPath(int32_t type, int32_t subId);
// The path nearest to the position on the ground plane among the segments listed by the
// 3 x 3 cells around it (type filter and sub id filter: -1 any; the type compared with
// `mask`'s bits cleared), not closed and open, passing the path only when the position
// is higher than 4 below the segment's start; the segment and distance into the outputs.
LandPath* FindNearestPath(const Vec3& position, int16_t* segment, float* distance, int32_t typeFilter,
                          int32_t typeMask, int32_t subIdFilter, bool enabledOnly);
LandPath* FindNearestPathSimple(const Vec3& position, int16_t* segment, float* distance, int32_t typeFilter,
                                int32_t subIdFilter, bool enabledOnly);
// A position beside the road is moved onto the nearer edge line (its height kept):
// true; on the road, or with no road near, false and unchanged.
bool SnapToRoadEdge(Vec3* position);
// The region containing the position (ground plane) with a pair of that kind and id (id
// -1 any), among the regions of the cell there, or all regions over no loaded cell.
const LandRegion* FindRegion(float x, float y, float z, int16_t kind, int16_t id);
// The first signal-controlled junction region containing the position; null if none.
const LandRegion* FindRegionAt(float x, float y, float z);

// ---- Map archive (the map display's) ------------------------------------------------------
// Names longer than 31 characters are cut (logged).
void SetMapArchiveName(const char* name);
const char* GetMapArchiveName();
void SetMapColour(uint8_t r, uint8_t g, uint8_t b);
void GetMapColour(uint8_t* r, uint8_t* g, uint8_t* b);
// Polled: true once the archive of that name is loaded (through the bank, else the plain
// archive list); one of another name is released first. A missing or damaged archive is
// logged and let go (true, with no archive); an empty name has nothing to load (true).
bool LoadMapArchive(const char* name, T_ARCBANK* bank);
// The archive LoadMapArchive reported loaded, null before or after a failure.
Archive* GetMapArchive();
// Polled: true once no map archive is held or listed any more.
bool ReleaseMapArchive();

// ---- Global and user physics data ---------------------------------------------------------
// Polled: false until the archive has loaded and its "gphybin" is read. A damaged file
// is logged and leaves the land with no global data (true: the load goes on).
bool LoadGlobalPhyArc(const char* name, T_ARCBANK* bank);
// Reads a "gphybin" file's bytes into the global data in place of what it held (the
// bytes are not kept); false (logged) for a damaged file, which leaves no global data.
bool ReadGlobalPhyData(const uint8_t* bytes, size_t size, const char* name);
void ReleaseGlobalPhyData();
bool LoadUserPhyData(const char* name, T_ARCBANK* bank);
bool ReleaseUserPhyData();
void SetupUserPhyData();
void ReleaseUserActionPoints();
int32_t GetPathCount();
LandPath* GetPath(int32_t index);
int32_t GetActionPointCount();
// Null for an index outside the table.
UserData* GetActionPoint(int32_t index);
int32_t GetJunctionCount();
ActionPoint* GetJunction(int32_t index);
int32_t GetRegionCount();
const LandRegion* GetRegion(int32_t index);
int32_t GetUserActionPointCount();
UserData* GetUserActionPoint(int32_t index);
int32_t GetUserRegionCount();
// The action points that are physics objects (world/land/LandPhysicsObject.h): the global
// data's, then the user data's, each in file order; null for an index outside them.
int32_t GetPhysicsObjectCount();
LandPhysicsObject* GetPhysicsObject(int32_t index);
// The kind-21 regions that own junction signals (global and user, at most 100).
int32_t GetSignalRegionCount();
const LandRegion* GetSignalRegion(int32_t index);
// The signals of the kind-21 region of the same index; null outside the list.
JunctionSignals* GetJunctionSignals(int32_t index);
// The signals of the first signal-controlled junction containing the position; null if
// none.
JunctionSignals* FindJunctionSignalsAt(float x, float y, float z);

// ---- Physics materials and their interactions (LandMaterials.cpp) -----------------------------
// "NUM-MATERIALS": the old table destroyed (its samples released); n records (none for
// n below 1) at their "MATERIAL" values; then a new interaction table of n x n cells
// that all hold the default interaction. A count above MAX_MATERIALS (what a polygon's
// material byte can name) is logged and cut to it.
constexpr int32_t MAX_MATERIALS = 256;
void SetMaterialCount(int32_t count);
int32_t GetMaterialCount();
// Null for an index outside 0..count-1.
LandMaterial* GetMaterial(int32_t index);
// A new table of `cells` cells (when above 0) that all hold `record`; the record's
// samples cleared and the has-interactions flag cleared.
void CreateMaterialInteractionTable(MaterialInteraction* record, int32_t cells);
// The record in the pair's cell; null when either index is outside 0..count-1.
MaterialInteraction* GetMaterialInteraction(int32_t a, int32_t b);
// Stores the record (owned by the table from then on) in the pair's cell; the record
// the cell held is destroyed when no other cell holds it. False (nothing stored) for an
// index outside 0..count-1.
bool SetMaterialInteraction(int32_t a, int32_t b, MaterialInteraction* record);
// The record in the cell of (i, a) for every material i.
bool SetMaterialInteractionRow(int32_t a, MaterialInteraction* record);
// The used cells (one per unordered pair) that hold the record.
int32_t CountMaterialInteractionCells(const MaterialInteraction* record);
// Every distinct record but the default destroyed once; the cells then hold nothing.
void ReleaseMaterialInteractions();
MaterialInteraction* GetDefaultInteraction();
// Both tables gone and the default interaction's samples released (Land::Release).
void ReleaseMaterials();

// A level's archives are being loaded or released (the game's level load raises it for
// its duration): the renderer's effects keep running even while the game is paused.
void SetLevelLoadUnderWay(bool underWay);
bool IsLevelLoadUnderWay();

} // namespace Land
