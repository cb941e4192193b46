/*
 * Draws a mesh whose children are shown or hidden according to the grid cell the camera is in. A
 * sorted table of cell keys and one row of bits per cell come from the chunk record or from
 * SetCells; Draw looks up the camera's cell and draws the children whose bits are set. The last
 * cell found is remembered and must be dropped whenever the table changes, because it is an index
 * into it. The table is only pointed to, so its memory has to outlive the instance and its copies.
 * Animation keeps its own list of children, which a call with a step of 0 or less builds.
 */
#include "scene/CellMeshInstance.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"

#include <cstring>

namespace {

T_INSTANCE* NextOf(T_INSTANCE* n) { return AsNode(n)->GetNext(); }

} // namespace

// Reads the counts while the cursor is still at the record, then lets the base class take the
// record and expects the cursor to stand at the keys afterwards. For 3 cells of 2 words, 12 bytes
// of keys and 24 bytes of rows follow.
bool CellMeshInstance::ShareRecord(ChunkCursor* cursor) {
    if (cursor == nullptr || !cursor->Has(CELL_MESH_RECORD_SIZE)) {
        DebugPrint("ERROR: cell mesh record of %u bytes expected\n", CELL_MESH_RECORD_SIZE);
        return false;
    }
    const uint32_t count = ReadLE32(cursor->Here() + 276);
    const uint32_t words = ReadLE32(cursor->Here() + 280);
    const uint64_t table = uint64_t(count) * 4 + uint64_t(count) * words * 4;
    if (!cursor->Has(uint64_t(CELL_MESH_RECORD_SIZE) + table)) {
        DebugPrint("ERROR: cell mesh: %u cells of %u words do not fit its %zu bytes\n", count, words,
                   cursor->Remaining());
        return false;
    }
    if (!T_MESHINSTANCE::ShareRecord(cursor)) {
        return false;
    }
    m_Keys = cursor->Here();
    cursor->Skip(size_t(count) * 4);
    m_Rows = cursor->Here();
    cursor->Skip(size_t(count) * words * 4);
    m_CellCount = count;
    m_WordsPerRow = words;
    m_LastCell = -1;
    return true;
}

void CellMeshInstance::SetCells(uint32_t count, uint32_t wordsPerRow, const uint8_t* keys, const uint8_t* rows) {
    // Rows may be missing only when they have no words. Any other incomplete table is stored as no
    // table at all, and Draw then shows every enabled child.
    const bool usable = count > 0 && keys != nullptr && (wordsPerRow == 0 || rows != nullptr);
    m_CellCount = usable ? count : 0;
    m_WordsPerRow = usable ? wordsPerRow : 0;
    m_Keys = usable ? keys : nullptr;
    m_Rows = usable ? rows : nullptr;
    m_LastCell = -1;
}

void CellMeshInstance::Reset() {
    T_MESHINSTANCE::Reset();
    m_Keys = m_Rows = nullptr;
    m_CellCount = m_WordsPerRow = 0;
    m_LastCell = -1;
    m_Animated.clear();
}

void CellMeshInstance::CopyInto(T_INSTANCE* target) {
    T_MESHINSTANCE::CopyInto(target);
    // The cast is unchecked: the target must be a CellMeshInstance. The copy shares the table but
    // not m_Animated, whose pointers name this instance's own children.
    CellMeshInstance* copy = static_cast<CellMeshInstance*>(target);
    if (copy == nullptr || copy->GetRecord() == nullptr) {
        return;
    }
    copy->m_CellCount = m_CellCount;
    copy->m_WordsPerRow = m_WordsPerRow;
    copy->m_Keys = m_Keys;
    copy->m_Rows = m_Rows;
    copy->m_LastCell = -1;
}

// Binary search, so the keys must be in ascending order of x, then z, as signed 16-bit pairs.
// Looking for (1,3) in (0,5), (1,-2), (1,3) tries index 1, finds z too small and returns 2. With
// no cells the loop is not entered and the null key pointer is not read.
int32_t CellMeshInstance::FindCell(int32_t x, int32_t z) const {
    int32_t lo = 0, hi = static_cast<int32_t>(m_CellCount) - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint8_t* key = m_Keys + 4 * static_cast<size_t>(mid);
        const int32_t kx = ReadLES16(key), kz = ReadLES16(key + 2);
        if (kx == x && kz == z) {
            return mid;
        }
        if (kx < x || (kx == x && kz < z)) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

bool CellMeshInstance::ChildShown(int32_t cell, uint32_t child) const {
    // Children past the row's bits are not shown.
    const uint32_t word = child / 32;
    if (word >= m_WordsPerRow) {
        return false;
    }
    // With 2 words per row, child 37 of cell 2 is bit 5 of word 1, at byte (2 x 2 + 1) x 4 = 20.
    const uint8_t* row = m_Rows + (static_cast<size_t>(cell) * m_WordsPerRow + word) * 4;
    return (ReadLE32(row) >> (child % 32)) & 1u;
}

bool CellMeshInstance::Draw() {
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    const bool world = renderer->renderMode() < 3;
    const float savedLod = renderer->lodDistance();
    const float savedFar = renderer->farClip();
    bool farChanged = false;
    if (world) {
        // The value works here as a factor on the level-of-detail distance. Below 1 it also pulls
        // in the far clip: a distance of 200 with 0.5 makes both 100.
        const float setting = GrGetBrightness();
        renderer->setLodDistance(savedLod * setting);
        if (setting < 1.0f) {
            GrSetFarClip(savedLod * setting);
            farChanged = true;
        }
    }
    // Every return from here on must go through this, or the changed distances would stay in force
    // for whatever is drawn next.
    auto restore = [&](bool result) {
        if (world) {
            renderer->setLodDistance(savedLod);
            if (farChanged) {
                GrSetFarClip(savedFar);
            }
        }
        return result;
    };
    if (!GetDrawChildren()) {
        return restore(false);
    }
    SetDrawMatrix(true);
    const NodeRecord* record = GetRecord();
    float depths[2] = {0.0f, 0.0f};
    uint32_t clip = 0;
    const float corners[8][3] = {
        {record->boxMin[0], record->boxMin[1], record->boxMin[2]}, {record->boxMax[0], record->boxMin[1], record->boxMin[2]},
        {record->boxMin[0], record->boxMax[1], record->boxMin[2]}, {record->boxMax[0], record->boxMax[1], record->boxMin[2]},
        {record->boxMin[0], record->boxMin[1], record->boxMax[2]}, {record->boxMax[0], record->boxMin[1], record->boxMax[2]},
        {record->boxMin[0], record->boxMax[1], record->boxMax[2]}, {record->boxMax[0], record->boxMax[1], record->boxMax[2]}};
    // A box out of view skips the children as well as the mesh, so the record's box has to enclose
    // them too.
    if (!renderer->isBoxVisible(corners, depths, &clip, GetFlags())) {
        return restore(false);
    }
    if (GetMesh() != nullptr) {
        SubmitMesh();
    }
    GrCameraGrid& grid = GrCameraGridCell();
    if (!GrGetExtraPassFlag() || m_CellCount == 0) {
        for (T_INSTANCE* c = GetFirstChild(); c; c = NextOf(c)) {
            if (c->IsEnabled()) {
                c->Draw();
            }
        }
        return restore(true);
    }
    // When the camera is in none of this mesh's cells and no cell mesh has raised the flag, the
    // last cell stays in use, so the children don't vanish between cells.
    const int32_t found = FindCell(grid.x, grid.z);
    if (found >= 0) {
        m_LastCell = found;
        grid.flag = 1;
    } else if (grid.flag) {
        m_LastCell = -1; // another cell mesh holds the camera this frame
    }
    if (m_LastCell >= 0) {
        uint32_t i = 0;
        // The index counts disabled children too, since a child's bit is its position in the child
        // list. Reordering the children would make the rows select the wrong ones.
        for (T_INSTANCE* c = GetFirstChild(); c; c = NextOf(c), ++i) {
            if (ChildShown(m_LastCell, i) && c->IsEnabled()) {
                c->Draw();
            }
        }
    }
    return restore(true);
}

// A positive step advances only the listed children, so a call with 0 or less must come first to
// fill the list; until then positive steps do nothing. The list is not rebuilt while it has
// entries, so a keyframed child added later is missed until Reset clears it.
void CellMeshInstance::AdvanceAnim(float dt) {
    if (dt > 0.0f) {
        NodeRecord* record = GetRecord();
        for (T_INSTANCE* node : m_Animated) {
            if (node->IsEnabled() && record != nullptr) {
                float local[16], product[16];
                AsNode(node)->GetLocal(local);
                // The child's world matrix is refreshed from this node's before the child
                // advances, so that its animation works from the current placement.
                g_MatrixMultiply(local, record->world, product);
                AsNode(node)->SetWorld(product);
                node->AdvanceAnim(dt);
            }
        }
        return;
    }
    if (m_Animated.empty()) {
        for (T_INSTANCE* c = GetFirstChild(); c; c = NextOf(c)) {
            if (AsNode(c)->IsKeyframed() || AsNode(c)->HasKeyframedDescendant()) {
                m_Animated.push_back(c);
            }
        }
    }
    T_MESHINSTANCE::AdvanceAnim(dt);
}
