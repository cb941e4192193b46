#pragma once
// LandBlock: one record of the level's table of land blocks. The level script names it
// ("LANDBLOCK n name", with "TILE" a tiled copy); the land loads it (Activate, one stage
// a step) while a focus stands in its region and drops it (DeActivate) when none does.
//
// Activation streams the block's graphics archive "<name>a.arc" (its track, environment
// and reflection instances and its world map), its physics archive
// "<name><postfix>p.arc" (the physics file "phybin": cells, road paths and the
// collision mesh; and the land script "<name><postfix>ls") and, unless the block or the
// level has sound switched off, its sound archive "<name>.hdr" (the ambience loop
// "AMB_<name>"). Each call does what the data already present allows and returns; once
// everything is in and the activation time has come, the physics file is read whole
// (a damaged one leaves the block unfinished, logged), the land script runs with the
// block as g_LoadingLandBlock, the block is enabled and a LandBlockEvent (0) is posted.
// A land script that is missing is asked for again a few times, then the block is
// marked failed (logged).
//
// While active the block draws its track and its camera-facing instances, lets the
// action points of its cells think and update, keeps its looping sounds and fades its
// ambience in and out as the player enters and leaves it (LandBlockContents.cpp).
//
// Replays come with the vehicles' replay recorder: until then there is no replay, and a
// block completes at the game time of its request.
//
// Game thread only.

#include "core/Object.h"
#include "sound/Sound3d.h"
#include "world/land/BlockAnim.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class Archive;
class LandBlockExtra;
class LandCell;
class LandMesh;
class LandTriangleSource;
class SampleArchive;
class ScriptReader;
class T_INSTANCE;
class UserData;
struct PhybinLayout;
struct WorldMap;

struct ReplaySpline {
    T_INSTANCE* instance = nullptr; // null when the block's archive has no such instance
    float length = 0.0f;
};

class LandBlock : public PositionedObject {
public:
    GV_OBJECT_CLASS(LandBlock, PositionedObject)

    static constexpr int32_t NAME_LENGTH = 28; // 27 characters
    // How many times a missing land script is asked for before the block fails.
    static constexpr int32_t SCRIPT_TRIES = 8;
    // The smallest draw size.
    static constexpr float MIN_DRAW_SIZE = 300.0f;
    enum DrawSetting { DRAW_DISTANCE = 0, DRAW_SECOND = 1, DRAW_THIRD = 2, DRAW_MIRROR = 3 };

    // A SOUNDINST entry: an instance of the block with a looping voice.
    struct SoundInstance {
        T_INSTANCE* instance = nullptr;
        Sound3d voice;
        uint8_t velocityDependent = 0;
    };
    // One list of alternative instances: one of them is shown.
    struct AltList {
        std::vector<T_INSTANCE*> instances;
        std::vector<uint8_t> flags;
    };

    LandBlock();
    ~LandBlock() override;
    LandBlock(const LandBlock&) = delete;
    LandBlock& operator=(const LandBlock&) = delete;

    // One step of the activation; the land calls it every step until the block is
    // activated.
    void Activate();
    // Undoes the activation, in order; the record stays and can be activated again.
    void DeActivate();
    // Places a shifted tiled copy: the world map, the paths named by path links, and for
    // a copy (tiled, tile index above 0) the track instance, the grid, the cells and the
    // collision mesh move by the tile offset rounded to whole cells in x and z.
    void ApplyTileOffset();
    // The cells, paths (lending their geometry to the global paths) and collision mesh of
    // a physics file's bytes, which must outlive the block's use of them; false (logged,
    // the block given up) for a damaged file. Activation reads the physics archive's
    // "phybin" through it.
    bool BuildGeometryFrom(const uint8_t* bytes, size_t size);
    // Refused while locked; sets the enabled and visible flags and enables the block's
    // movers.
    bool Enable() override;
    void Disable() override;
    bool Render() override;
    void Reset() override;
    void Think() override;
    void Update() override;

    // The block's cell at grid coordinates; null outside its grid or on an empty square.
    LandCell* GetCell(int32_t x, int32_t z) const;
    // The block's scene instance of that name (its graphics archive's); null without.
    T_INSTANCE* FindInstance(const char* name) const;
    // The mesh the land's collision reads; null until the block's physics is read.
    LandMesh* GetMesh() const { return m_Mesh.get(); }
    LandTriangleSource* GetTriangleSource() const;
    const WorldMap* GetWorldMap() const { return m_WorldMap; }
    // The first action point of the cells (cells in order, then each cell's list) with
    // the id, the index (-1 any) and the kind (-1 any), enabled when asked; null if none.
    UserData* FindActionPoint(int32_t id, int32_t index, bool enabledOnly, int32_t kind) const;
    bool HasFailed() const { return m_Failed != 0; }

    // ---- Contents the land script gives (LandBlockContents.cpp) ----------------------------
    bool ReadWaterPatches(ScriptReader& reader);
    void ReleaseWaterPatches();
    void SetNumAltLists(int32_t n);
    int32_t FindFreeAltList() const;
    void SetAltListSize(int32_t list, int32_t n);
    bool AddAltInstance(int32_t list, T_INSTANCE* instance, uint8_t flag);
    void ShowAltInstance(int32_t alternative, int32_t list);
    // VOBJECT: an instance of the block's archive that turns to face the camera.
    bool AddVObject(const char* name);
    // SOUNDINST: an instance of the block's archive with a looping sample of its sound
    // archive; false (logged) when the block has no such instance.
    bool AddSoundInstance(const char* instance, const char* sample, bool velocityDependent);
    void StartPointSounds();
    void StopPointSounds();
    void EnableRigidBodies();
    void DisableRigidBodies();
    void UpdateSoundInstances();
    void UpdateAmbience();

    char m_Name[NAME_LENGTH] = {};
    Archive* m_GraphicsArchive = nullptr;
    Archive* m_PhysicsArchive = nullptr;
    SampleArchive* m_SoundArchive = nullptr;
    T_INSTANCE* m_TrackInstance = nullptr;
    T_INSTANCE* m_EnvironmentInstance = nullptr;
    T_INSTANCE* m_ReflectionInstance = nullptr;
    WorldMap* m_WorldMap = nullptr;
    std::unique_ptr<LandMesh> m_Mesh;
    float m_ActivationTime = 0.0f;
    int32_t m_ReplayTicket = -1;
    int16_t m_GridMinX = 0;
    int16_t m_GridMaxX = -1;
    int16_t m_GridMinZ = 0;
    int16_t m_GridMaxZ = -1;
    int16_t m_GridWidth = 0;
    int16_t m_GridHeight = 0;
    int16_t m_BlockNumber = -1;
    int16_t m_SmashableList = -1;
    int16_t m_DrawSettings[4] = {511, 256, 25, 35};
    uint8_t m_Ambient[3] = {128, 128, 128};
    uint8_t m_Tiled = 0;
    uint8_t m_TileIndex = 0;
    uint8_t m_Activated = 0;
    uint8_t m_DataReady = 0;
    uint8_t m_NoSound = 0;
    float m_DrawSize = 0.0f;
    BlockAnimSet m_BlockAnims;
    std::vector<ReplaySpline> m_ReplaySplines;
    std::vector<T_INSTANCE*> m_VObjects;
    std::vector<std::unique_ptr<SoundInstance>> m_SoundInstances;
    // The water service's handles of WATERPATCHES (-1 for a patch it did not make).
    std::vector<int32_t> m_WaterPatches;
    // The grid (width x height entries, row by row, null for an empty square) and the
    // cells it names, in the physics file's order.
    std::vector<LandCell*> m_CellTable;
    std::vector<LandCell*> m_Cells;
    int16_t m_ThinkCursor = 0;
    // The block's road paths and their geometry (a path of any kind but 1 lends its
    // geometry to the global path of the same index while the block is in).
    std::vector<LandPath> m_Paths;
    std::vector<PathGeometry> m_PathGeometry;
    uint8_t m_Held = 0;
    uint32_t m_LandBodyCounter = 0;
    std::vector<AltList> m_AltLists;
    Sound3d m_Ambience;
    float m_AmbienceVolume = 0.0f;
    uint8_t m_PointSoundsOn = 1;
    // The block's extra object (LANDBLOCKEXTRA); owned.
    LandBlockExtra* m_Extra = nullptr;
    // The place in the land's loaded table, -1 while not loaded.
    int32_t m_LoadedIndex = -1;

private:
    // Enables or disables the movers this block owns.
    void SetMoversEnabled(bool enabled);
    void DestroyMovers();
    // The steps of Activate.
    void RequestGraphics();
    void SetUpFromGraphics();
    // Without the scenery: the ground mesh's materials lose their detail layers.
    void DropGroundDetail();
    void RequestPhysicsAndSound();
    bool WaitForData();
    void Complete();
    // The cells, paths and mesh of the physics file (once); false (logged) when it is
    // missing or damaged.
    bool BuildGeometry();
    void BuildCells(const uint8_t* bytes, size_t size, const PhybinLayout& layout);
    void DestroyGeometry();
    bool RunLandScript();
    void FinishActivation();

    // The cells' objects, and the storage the user-data factory may build in.
    std::unique_ptr<LandCell[]> m_CellStore;
    std::unique_ptr<uint8_t[]> m_ActionPointStorage;
    size_t m_ActionPointSlots = 0;
    uint8_t m_GraphicsSetUp = 0;
    uint8_t m_GeometryBuilt = 0;
    uint8_t m_Failed = 0;
    uint8_t m_PhysicsRequested = 0;
    int32_t m_ScriptTries = 0;
};
