#pragma once
// CellMeshInstance (entry type 40): a mesh instance whose children are shown by a
// visibility table of camera cells (16 x 16 world units). Record (284 bytes): the
// 276-byte mesh-instance record, +276 cell count (u32), +280 words per row (u32); then
// the cell keys (a signed 16-bit x and z each, sorted by x, then z) and one row of
// words-per-row 32-bit words per cell: bit b of word w shows child 32 x w + b.
// The keys and rows are read in place from the archive (copies share them).

#include "scene/T_MESHINSTANCE.h"

#include <cstdint>
#include <vector>

constexpr uint32_t CELL_MESH_RECORD_SIZE = 284;

class CellMeshInstance : public T_MESHINSTANCE {
public:
    // The mesh, then the children the camera's cell shows (every child while the
    // renderer's cell switch is off or the table is empty); false when hidden or culled.
    bool Draw() override;
    // dt above 0: the key-framed children (and those with key-framed descendants)
    // get their world matrices and advance; otherwise the list of them is built once
    // and the base step runs.
    void AdvanceAnim(float dt) override;
    // The record, then the keys and rows after it; false when they do not fit.
    bool ShareRecord(ChunkCursor* cursor) override;
    void Reset() override;
    // The mesh-instance copy, then the counts and the (shared) table; no cell yet.
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<CellMeshInstance>(); }

    uint32_t GetRecordSize() const override { return CELL_MESH_RECORD_SIZE; }

    // A table built in code (not owned): `keys` holds count x 4 bytes, `rows` count x
    // wordsPerRow x 4 bytes.
    void SetCells(uint32_t count, uint32_t wordsPerRow, const uint8_t* keys, const uint8_t* rows);
    uint32_t GetCellCount() const { return m_CellCount; }
    int32_t GetLastCell() const { return m_LastCell; }
    // The index of cell (x, z) among the keys, -1 when absent.
    int32_t FindCell(int32_t x, int32_t z) const;

private:
    bool ChildShown(int32_t cell, uint32_t child) const;

    uint32_t m_CellCount = 0;
    uint32_t m_WordsPerRow = 0;
    const uint8_t* m_Keys = nullptr;
    const uint8_t* m_Rows = nullptr;
    int32_t m_LastCell = -1;
    std::vector<T_INSTANCE*> m_Animated; // key-framed children, built on the first refresh
};
