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
class Camera;
class LandBlock;
class LandCell;
class LandPath;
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

// ---- Focus and the grid ---------------------------------------------------------------------
void SetFocusMover(Mover* mover, int32_t viewer);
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

// ---- Map archive (the map display's) ------------------------------------------------------
// Names longer than 31 characters are cut (logged).
void SetMapArchiveName(const char* name);
const char* GetMapArchiveName();
void SetMapColour(uint8_t r, uint8_t g, uint8_t b);
void GetMapColour(uint8_t* r, uint8_t* g, uint8_t* b);
bool LoadMapArchive(const char* name, T_ARCBANK* bank);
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
// The kind-21 regions that own junction signals (global and user, at most 100).
int32_t GetSignalRegionCount();
const LandRegion* GetSignalRegion(int32_t index);

// A level's archives are being loaded or released (the game's level load raises it for
// its duration): the renderer's effects keep running even while the game is paused.
void SetLevelLoadUnderWay(bool underWay);
bool IsLevelLoadUnderWay();

} // namespace Land
