#pragma once
// The land's state, shared by its source files (Land.cpp, LandPhysicsData.cpp,
// LandRender.cpp). Nothing outside world/land/ includes it.

#include "core/Maths.h"
#include "core/Object.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/JunctionSignals.h"
#include "world/land/Land.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnimatorList;
class Archive;
class LandBlock;
class LandPhysicsObject;
class UserData;
class World;
struct McdGeometry;
struct McdModel;

namespace Land {

// Paths, action points and regions read from one "gphybin" file.
struct PhysicsData {
    Archive* archive = nullptr;
    char name[64] = {};
    bool read = false; // the file has been read (or refused) since the archive loaded
    // Made in one block each, never grown once read (the objects do not move).
    std::vector<LandPath> paths;
    // Every action point in file order: the junctions (held below) first, then what
    // the user-data factory made of the other records (null where it made nothing).
    std::vector<UserData*> actionPoints;
    std::vector<ActionPoint> junctions;
    // The action points above that are physics objects, in file order.
    std::vector<LandPhysicsObject*> physicsObjects;
    std::vector<LandRegion> regions;
    std::vector<Vec3> vertices; // the regions' corners
    // One slot of USER_DATA_SLOT bytes for each action point from the junctions on, in
    // which the factory may build it.
    std::unique_ptr<uint8_t[]> storage;
};

struct Viewer {
    ObjectRef mover;
    Vec3 position{0.0f, 0.0f, 0.0f};
    int32_t cellX = 0;
    int32_t cellZ = 0;
};

struct State {
    // At the program's end a land that was not released lets its blocks go while it
    // no longer points at a world (which may be gone by then).
    ~State();

    World* world = nullptr;
    std::vector<std::unique_ptr<LandBlock>> blocks;
    LandBlock* loaded[LOADED_ENTRIES] = {};
    int32_t loadedCount = 0; // the entries above that hold a block
    int32_t forced[LOADED_ENTRIES] = {-1, -1, -1, -1, -1, -1};
    Viewer viewers[VIEWERS];
    int32_t currentBlock = -1;
    int32_t currentBlockOverride = -1;
    RegionPair active[MAX_ACTIVE_REGIONS];
    int32_t activeCount = 0;
    SpecialRegion special[MAX_SPECIAL_REGIONS];
    int32_t specialCount = 0;
    bool activeDropLogged = false;
    int32_t tileIndex = -1;
    Vec3 tileOffset{0.0f, 0.0f, 0.0f};
    int32_t actionPointVariant = -1;
    char mapName[MAP_NAME_LENGTH] = {};
    Archive* mapArchive = nullptr;
    // The named map archive is missing or did not load: the map goes on without it.
    bool mapFailed = false;
    uint8_t mapColour[3] = {255, 255, 255};
    PhysicsData global;
    PhysicsData user;
    bool userSetUp = false;
    std::vector<const LandRegion*> signalRegions;
    // One for each of signalRegions, in the same order.
    std::vector<std::unique_ptr<JunctionSignals>> signals;
    std::unique_ptr<AnimatorList> animatorLists[ANIMATOR_LISTS];
    McdGeometry* collisionGeometry = nullptr;
    McdModel* collisionModel = nullptr;
    uint16_t thinkPhase = 0;
    bool reflectionPass = false;
    bool sceneryShown = true;
    bool levelLoadUnderWay = false;
};

State& TheLand();

// The objects of one file's data: every action point to its destroy hook, the paths,
// junctions and regions dropped (the archive stays).
void ClearObjects(PhysicsData& data);
// The objects, then the archive released.
void ReleasePhysicsData(PhysicsData& data);

} // namespace Land

class T_ARCBANK;
namespace Land {
// Streams the archive through the bank (with the slots its file needs) or, without a
// bank, on its own; null when it cannot be asked for.
Archive* StreamThrough(const char* name, T_ARCBANK* bank);
} // namespace Land
