// The land's two material tables: the physics-material records the level script's
// "NUM-MATERIALS" and "MATERIAL" fill, and the N x N table of material interactions
// ("MATERIAL-INTERACTION"), in which a pair (a, b) uses the one cell [max x N + min].
// Every cell holds the default interaction until a pair gets a record of its own; a
// record may fill many cells (a whole row) and is destroyed when its last cell is
// given another. The tables are published to PhysicsMaterials, which the contact
// callbacks and the impact sounds read.

#include "core/DebugPrint.h"
#include "world/PhysicsMaterials.h"
#include "world/land/Land.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Land {

namespace {

std::unique_ptr<LandMaterial[]> g_Materials;
int32_t g_MaterialCount = 0;
std::vector<MaterialInteraction*> g_Cells;
bool g_HasInteractions = false;

MaterialInteraction& DefaultInteraction() {
    // Its samples are let go when the program ends (the record's own destructor).
    static MaterialInteraction record;
    return record;
}

void Publish() {
    PhysicsMaterials::SetTable(g_Materials.get(), g_MaterialCount);
    const bool whole = !g_Cells.empty() && g_Cells.size() == static_cast<size_t>(g_MaterialCount) * g_MaterialCount;
    PhysicsMaterials::SetInteractions(whole ? g_Cells.data() : nullptr, whole ? g_MaterialCount : 0, g_HasInteractions);
}

bool InRange(int32_t i) { return i >= 0 && i < g_MaterialCount; }

size_t CellOf(int32_t a, int32_t b) {
    return static_cast<size_t>(std::max(a, b)) * static_cast<size_t>(g_MaterialCount) +
           static_cast<size_t>(std::min(a, b));
}

void Destroy(MaterialInteraction* record) {
    if (record == nullptr || record == &DefaultInteraction()) return;
    record->ReleaseSounds();
    delete record;
}

} // namespace

void SetMaterialCount(int32_t count) {
    // A polygon names its material with one byte, so a table longer than 256 records
    // can never be read; a larger count is a damaged script (its n x n interaction table
    // would not even fit in memory).
    if (count > MAX_MATERIALS) {
        DebugPrint("ERROR: NUM-MATERIALS %d: a level has at most %d materials; %d are made\n", count, MAX_MATERIALS,
                   MAX_MATERIALS);
        count = MAX_MATERIALS;
    }
    ReleaseMaterialInteractions();
    if (g_Materials) {
        for (int32_t i = 0; i < g_MaterialCount; ++i) g_Materials[i].SetDefaults();
    }
    g_Materials.reset();
    g_MaterialCount = 0;
    if (count > 0) {
        g_Materials.reset(new LandMaterial[static_cast<size_t>(count)]);
        g_MaterialCount = count;
        for (int32_t i = 0; i < count; ++i) g_Materials[i].index = i;
    }
    CreateMaterialInteractionTable(&DefaultInteraction(), count * count);
    Publish();
}

int32_t GetMaterialCount() { return g_MaterialCount; }

LandMaterial* GetMaterial(int32_t index) { return InRange(index) ? &g_Materials[index] : nullptr; }

void CreateMaterialInteractionTable(MaterialInteraction* record, int32_t cells) {
    if (cells > 0) {
        g_Cells.assign(static_cast<size_t>(cells), record);
    } else {
        g_Cells.clear();
    }
    if (record) record->ReleaseSounds();
    g_HasInteractions = false;
    Publish();
}

MaterialInteraction* GetMaterialInteraction(int32_t a, int32_t b) {
    if (!InRange(a) || !InRange(b) || g_Cells.empty()) return nullptr;
    return g_Cells[CellOf(a, b)];
}

bool SetMaterialInteraction(int32_t a, int32_t b, MaterialInteraction* record) {
    if (!InRange(a) || !InRange(b) || g_Cells.empty()) return false;
    g_HasInteractions = true;
    MaterialInteraction*& cell = g_Cells[CellOf(a, b)];
    if (cell != &DefaultInteraction() && cell != record && CountMaterialInteractionCells(cell) == 1) {
        Destroy(cell);
        cell = &DefaultInteraction();
    }
    cell = record;
    Publish();
    return true;
}

bool SetMaterialInteractionRow(int32_t a, MaterialInteraction* record) {
    if (!InRange(a)) return false;
    g_HasInteractions = true;
    bool stored = false;
    for (int32_t i = 0; i < g_MaterialCount; ++i) stored = SetMaterialInteraction(i, a, record) || stored;
    Publish();
    return stored;
}

int32_t CountMaterialInteractionCells(const MaterialInteraction* record) {
    if (g_Cells.empty()) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < g_MaterialCount; ++i) {
        for (int32_t j = 0; j <= i; ++j) count += g_Cells[CellOf(i, j)] == record ? 1 : 0;
    }
    return count;
}

void ReleaseMaterialInteractions() {
    for (size_t i = 0; i < g_Cells.size(); ++i) {
        MaterialInteraction* record = g_Cells[i];
        if (record == nullptr || record == &DefaultInteraction()) continue;
        for (size_t j = i; j < g_Cells.size(); ++j) {
            if (g_Cells[j] == record) g_Cells[j] = &DefaultInteraction();
        }
        Destroy(record);
    }
    Publish();
}

MaterialInteraction* GetDefaultInteraction() { return &DefaultInteraction(); }

void ReleaseMaterials() {
    ReleaseMaterialInteractions();
    g_Cells.clear();
    g_HasInteractions = false;
    if (g_Materials) {
        for (int32_t i = 0; i < g_MaterialCount; ++i) g_Materials[i].SetDefaults();
    }
    g_Materials.reset();
    g_MaterialCount = 0;
    DefaultInteraction().ReleaseSounds();
    Publish();
}

} // namespace Land
