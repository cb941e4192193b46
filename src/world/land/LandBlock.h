#pragma once
// LandBlock: one record of the level's table of land blocks. The level script names it
// ("LANDBLOCK n name", with "TILE" a tiled copy) and its land script fills its draw
// settings, ambient colour and replay splines; the land loads it (Activate) while a
// focus stands in its region and drops it (DeActivate) when none does. Its cells, paths
// and collision mesh come from its physics archive once it is activated.
//
// Activation here completes at once: the block's archives (graphics "<name>a.arc",
// physics "<name><postfix>p.arc", sound "<name>.hdr") and their stepwise streaming are
// not read yet, so an activated block has no cells, mesh or scene.

#include "core/Object.h"

#include <cstdint>
#include <vector>

class Archive;
class LandCell;
class LandTriangleSource;
class SampleArchive;
class T_INSTANCE;

struct ReplaySpline {
    T_INSTANCE* instance = nullptr; // null when the block's archive has no such instance
    float length = 0.0f;
};

class LandBlock : public PositionedObject {
public:
    GV_OBJECT_CLASS(LandBlock, PositionedObject)

    static constexpr int32_t NAME_LENGTH = 28; // 27 characters
    enum DrawSetting { DRAW_DISTANCE = 0, DRAW_SECOND = 1, DRAW_THIRD = 2, DRAW_MIRROR = 3 };

    LandBlock();
    ~LandBlock() override;
    LandBlock(const LandBlock&) = delete;
    LandBlock& operator=(const LandBlock&) = delete;

    // One step of the activation; the land calls it every step until the block is
    // activated.
    void Activate();
    // Undoes the activation; the record stays and can be activated again.
    void DeActivate();
    // Refused while locked; sets the enabled and visible flags and enables the block's
    // movers.
    bool Enable() override;
    void Disable() override;
    bool Render() override;
    void Reset() override;
    void Think() override {}
    void Update() override {}

    // The block's cell at grid coordinates; null outside its grid or on an empty square.
    LandCell* GetCell(int32_t x, int32_t z) const;
    // The block's scene instance of that name (its graphics archive's); null without.
    T_INSTANCE* FindInstance(const char* name) const;
    // The mesh the land's collision reads; null until the block's physics is loaded.
    LandTriangleSource* GetMesh() const { return m_Mesh; }

    char m_Name[NAME_LENGTH] = {};
    Archive* m_GraphicsArchive = nullptr;
    Archive* m_PhysicsArchive = nullptr;
    SampleArchive* m_SoundArchive = nullptr;
    T_INSTANCE* m_TrackInstance = nullptr;
    T_INSTANCE* m_EnvironmentInstance = nullptr;
    T_INSTANCE* m_ReflectionInstance = nullptr;
    void* m_WorldMap = nullptr;
    LandTriangleSource* m_Mesh = nullptr;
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
    std::vector<ReplaySpline> m_ReplaySplines;
    // The grid (width x height entries, row by row, null for an empty square) and the
    // cells it names.
    std::vector<LandCell*> m_CellTable;
    std::vector<LandCell*> m_Cells;
    int16_t m_ThinkCursor = 0;
    uint8_t m_Held = 0;
    uint32_t m_LandBodyCounter = 0;
    uint8_t m_PointSoundsOn = 1;
    // The block's extra object (the land-block extras' own class); none yet.
    Object* m_Extra = nullptr;
    // The place in the land's loaded table, -1 while not loaded.
    int32_t m_LoadedIndex = -1;

private:
    // Enables or disables the movers this block owns.
    void SetMoversEnabled(bool enabled);
};
