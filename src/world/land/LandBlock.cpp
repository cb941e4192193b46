#include "world/land/LandBlock.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandCell.h"
#include "world/movers/Mover.h"

LandBlock::LandBlock() { Reset(); }

LandBlock::~LandBlock() {
    Disable();
    DeActivate();
}

void LandBlock::Activate() {
    if (m_Activated) return;
    DebugPrint("LandBlock::Activate, loading landblock %s\n", m_Name);
    DebugPrint("LandBlock::Activate, Time of asking %f\n", static_cast<double>(g_GameTimeSeconds));
    // The block's archives are not read yet: it activates with no scene, cells or mesh.
    m_ActivationTime = g_GameTimeSeconds;
    m_DataReady = 1;
    Enable();
    SetVisible(true);
    m_Activated = 1;
}

void LandBlock::DeActivate() {
    if (m_GraphicsArchive) ReleaseArchive(&m_GraphicsArchive);
    if (m_PhysicsArchive) ReleaseArchive(&m_PhysicsArchive);
    m_TrackInstance = m_EnvironmentInstance = m_ReflectionInstance = nullptr;
    m_ReplaySplines.clear();
    m_GridMinX = m_GridMinZ = 0;
    m_GridMaxX = m_GridMaxZ = -1;
    m_GridWidth = m_GridHeight = 0;
    m_WorldMap = nullptr;
    m_CellTable.clear();
    m_Cells.clear();
    m_Activated = 0;
    Reset();
}

bool LandBlock::Enable() {
    if (!Object::Enable()) return false;
    SetVisible(true);
    SetMoversEnabled(true);
    return true;
}

void LandBlock::Disable() {
    Object::Disable();
    SetVisible(false);
    SetMoversEnabled(false);
}

void LandBlock::SetMoversEnabled(bool enabled) {
    World* world = Land::GetLinkedWorld();
    if (world == nullptr || m_BlockNumber < 0) return;
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
        Mover* m = world->GetMover(s);
        if (m == nullptr || !m->m_LandBlockOwned) continue;
        const bool ours = (m_GraphicsArchive && m->m_GraphicsArchive == m_GraphicsArchive) ||
                          m->m_PlacementBlock == m_BlockNumber;
        if (!ours) continue;
        if (enabled) {
            m->Enable();
        } else {
            m->Disable();
        }
        m->SetVisible(enabled);
    }
}

bool LandBlock::Render() { return m_TrackInstance ? m_TrackInstance->Draw() : false; }

void LandBlock::Reset() {
    m_TileIndex = 0;
    m_ThinkCursor = 0;
    m_ActivationTime = 0.0f;
    m_DataReady = 0;
    m_Held = 0;
    m_PointSoundsOn = 1;
}

LandCell* LandBlock::GetCell(int32_t x, int32_t z) const {
    if (x < m_GridMinX || x > m_GridMaxX || z < m_GridMinZ || z > m_GridMaxZ) return nullptr;
    const size_t at = static_cast<size_t>(z - m_GridMinZ) * static_cast<size_t>(m_GridWidth) +
                      static_cast<size_t>(x - m_GridMinX);
    return at < m_CellTable.size() ? m_CellTable[at] : nullptr;
}

T_INSTANCE* LandBlock::FindInstance(const char* name) const {
    if (m_GraphicsArchive == nullptr || name == nullptr) return nullptr;
    return static_cast<T_INSTANCE*>(m_GraphicsArchive->GetInstance(name, false));
}
