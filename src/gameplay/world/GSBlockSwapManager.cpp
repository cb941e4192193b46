/*
 * Keeps one static table of swappable blocks, which ReadScript fills and SetSwap changes. Group
 * choice, the choice for all entries and a loaded save all end in SetSwap, which switches the
 * physics objects, renames the block record and then deactivates the block if it is loaded. The
 * vector's size is the script's NUMBER, while s_Filled counts the entries that BLOCK commands have
 * filled so far. Unfilled entries keep a land block of -1, and the searches and the loop over all
 * entries skip them. The table lasts until Clear or the next NUMBER replaces it.
 */
#include "gameplay/world/GSBlockSwapManager.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "core/ScriptReader.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandPhysicsObject.h"

#include <cstdio>
#include <cstring>

std::vector<BlockSwapEntry> GSBlockSwapManager::s_Entries;
int32_t GSBlockSwapManager::s_Filled = 0;

namespace {

// A block record is in while the land holds it in its table of loaded blocks.
bool IsBlockIn(const LandBlock* block) { return block != nullptr && block->m_LoadedIndex >= 0; }

// Cuts to size - 1 characters and always terminates, so a 30-character name keeps 27 in a 28-byte
// field. A null source gives an empty string.
void CopySwapName(char* out, size_t size, const char* in) {
    if (size == 0) return;
    const size_t n = in ? strnlen(in, size - 1) : 0;
    if (n > 0) std::memcpy(out, in, n);
    out[n] = '\0';
}

void SwitchObject(LandPhysicsObject* object, bool on) {
    if (on) {
        object->Enable();
    } else {
        object->Disable();
    }
}

} // namespace

// Null outside the table; Serialize counts on this when a save holds more entries than the table.
BlockSwapEntry* GSBlockSwapManager::GetEntry(int32_t i) {
    return i >= 0 && i < GetCount() ? &s_Entries[static_cast<size_t>(i)] : nullptr;
}

bool GSBlockSwapManager::ReadScript(ScriptReader& reader) {
    const char* token = reader.NextToken();
    // A missing scope is no error: the token is pushed back for the caller to read and the result
    // is true.
    if (token == nullptr || std::strcmp(token, "{") != 0) {
        if (token != nullptr) reader.UngetToken();
        return true;
    }
    bool ok = true;
    while ((token = reader.NextToken()) != nullptr && token[0] != '\0') {
        if (std::strcmp(token, "}") == 0) return ok;
        if (reader.TokenIs("NUMBER")) {
            const int32_t n = reader.ReadInt();
            if (n < 0 || n > MAX_ENTRIES) {
                DebugPrint("ERROR: GSBlockSwapManager: NUMBER %d is outside 0 to %d; the table stays empty\n", n,
                           MAX_ENTRIES);
                // With the table emptied, each BLOCK that follows finds no room and is refused as
                // well, unless a later NUMBER is valid.
                Resize(0, false);
                ok = false;
                continue;
            }
            Resize(n, false);
            s_Filled = 0;
            DebugPrint("*** There will be %d blocks with swaps\n", n);
        } else if (reader.TokenIs("BLOCK")) {
            // All four numbers are read before any check, so a refused BLOCK still leaves the
            // reader at the next command.
            const int32_t block = reader.ReadInt();
            const int32_t count = reader.ReadInt();
            const int32_t group = reader.ReadInt();
            const int32_t first = reader.ReadInt();
            LandBlock* record = Land::GetBlockRecord(block);
            if (s_Filled >= GetCount()) {
                DebugPrint("ERROR: GSBlockSwapManager: BLOCK %d is beyond the %d blocks of NUMBER; it is ignored\n",
                           block, GetCount());
                ok = false;
                continue;
            }
            if (record == nullptr || count < 1 || count > 255) {
                DebugPrint("ERROR: GSBlockSwapManager: BLOCK %d with %d swaps is refused (no such block, or the "
                           "count is outside 1 to 255)\n",
                           block, count);
                ok = false;
                continue;
            }
            // The slot is taken only after the checks, so refused blocks leave no gaps in the
            // filled part.
            BlockSwapEntry& e = s_Entries[static_cast<size_t>(s_Filled++)];
            e.landBlock = block;
            e.swapCount = count;
            e.flags.assign(static_cast<size_t>(count), 0);
            // The base name is taken from the record as it stands now, so this has to happen
            // before a swap renames the record; otherwise a variant's name would become the base.
            CopySwapName(e.baseName, sizeof e.baseName, record->m_Name);
            e.group = group;
            e.currentSwap = -1;
            e.firstSwapId = first;
            DebugPrint("\t*** Block %d [%s] has %d swaps \n", block, e.baseName, count);
        } else {
            DebugPrint("ERROR: Unknown command : %s in GSBlockSwapManager Script %s\n", token, "BLOCKSWAPS");
            ok = false;
        }
    }
    DebugPrint("ERROR: GSBlockSwapManager: the BLOCKSWAPS scope has no closing brace\n");
    return false;
}

void GSBlockSwapManager::SetObjects(int32_t id, bool hideWithOn, bool showWithOn) {
    // Ids of 0 and below name no variant: the objects that carry them (every object
    // without a hide-with or show-with id) never switch.
    if (id < 1) return;
    for (int32_t i = 0; i < Land::GetPhysicsObjectCount(); ++i) {
        LandPhysicsObject* object = Land::GetPhysicsObject(i);
        // Both tests run on each object, so one that carries the id in both fields ends up as
        // showWithOn says.
        if (object->m_HideWithId == id) SwitchObject(object, hideWithOn);
        if (object->m_ShowWithId == id) SwitchObject(object, showWithOn);
    }
}

void GSBlockSwapManager::SetSwap(BlockSwapEntry& entry, int32_t swap) {
    // Choosing the swap already in use does nothing, so a loaded block is not deactivated for it.
    if (swap == entry.currentSwap) return;
    if (swap < -1 || swap >= entry.swapCount) {
        DebugPrint("ERROR: GSBlockSwapManager: block %d has no swap %d\n", entry.landBlock, swap);
        return;
    }
    // The old variant is undone before the new one is applied, so an object tied to both ends in
    // the new one's state. With first id 10, going from swap 0 to 2 enables the hide-with objects
    // of id 10 and disables its show-with ones, then does the opposite for id 12.
    if (entry.currentSwap != -1) SetObjects(entry.firstSwapId + entry.currentSwap, true, false);
    if (swap != -1) SetObjects(entry.firstSwapId + swap, false, true);
    LandBlock* record = Land::GetBlockRecord(entry.landBlock);
    if (record != nullptr) {
        if (swap == -1) {
            CopySwapName(record->m_Name, sizeof record->m_Name, entry.baseName);
        } else {
            char name[BlockSwapEntry::NAME_LENGTH + 16];
            // Built from the base name, not the current one, so suffixes never pile up: base
            // "ROAD" with swap 2 gives "ROADS2". The 16 extra bytes leave room for the suffix.
            std::snprintf(name, sizeof name, "%sS%d", entry.baseName, swap);
            if (std::strlen(name) >= sizeof record->m_Name) {
                DebugPrint("WARNING: GSBlockSwapManager: the archive name %s is cut to %d characters\n", name,
                           static_cast<int>(sizeof record->m_Name) - 1);
            }
            CopySwapName(record->m_Name, sizeof record->m_Name, name);
        }
    }
    entry.currentSwap = swap;
    if (record != nullptr && IsBlockIn(record)) {
        DebugPrint(" Warning Block for swap is currently enabled!\n");
        record->DeActivate();
    }
}

void GSBlockSwapManager::SetGroupSwap(int32_t group, int32_t swap) {
    for (BlockSwapEntry& e : s_Entries) {
        // Only the first entry of the group is considered. If its block is loaded the request is
        // dropped without a report, unlike in SetAllSwaps; IsGroupSwap tells whether it took.
        if (e.landBlock < 0 || e.group != group) continue;
        if (!IsBlockIn(Land::GetBlockRecord(e.landBlock))) SetSwap(e, swap);
        return;
    }
}

bool GSBlockSwapManager::IsGroupSwap(int32_t group, int32_t swap) {
    for (const BlockSwapEntry& e : s_Entries) {
        if (e.landBlock >= 0 && e.group == group) return e.currentSwap == swap;
    }
    return false;
}

int32_t GSBlockSwapManager::SwapCountOfBlock(int32_t block) {
    for (const BlockSwapEntry& e : s_Entries) {
        if (e.landBlock >= 0 && e.landBlock == block) return e.swapCount;
    }
    return 0;
}

void GSBlockSwapManager::SetAllSwaps(int32_t n) {
    for (BlockSwapEntry& e : s_Entries) {
        if (e.landBlock < 0) continue;
        // Here n counts from 1: n = 3 picks swap 2 where an entry has at least three swaps and the
        // base where it has fewer. An n of 0 or below gives the base everywhere.
        SetSwap(e, e.swapCount > n - 1 && n >= 1 ? n - 1 : -1);
    }
}

void GSBlockSwapManager::ResetSelection() { SetAllSwaps(0); }

// Fits a table that is all at base; run while a variant is in use, it would switch off that
// variant's objects too.
void GSBlockSwapManager::HideSwapObjects() {
    for (int32_t i = 0; i < Land::GetPhysicsObjectCount(); ++i) {
        LandPhysicsObject* object = Land::GetPhysicsObject(i);
        if (object->m_ShowWithId >= 1) object->Disable();
    }
}

// Drops only the table: record names and objects stay as the last SetSwap left them.
void GSBlockSwapManager::Clear() {
    s_Entries.clear();
    s_Entries.shrink_to_fit();
    s_Filled = 0;
}

void GSBlockSwapManager::Resize(int32_t n, bool keep) {
    if (n < 0) n = 0;
    if (!keep) s_Entries.clear();
    s_Entries.resize(static_cast<size_t>(n));
    // Keeps the next free slot from lying past the end after the table shrinks.
    if (s_Filled > n) s_Filled = n;
}

bool GSBlockSwapManager::Serialize() {
    int32_t count = GetCount();
    if (GFS::Serialize(&count, 4, 10, 0.0f, nullptr) != 1) return false;
    if (GFS::IsLoading() && (count < 0 || count > MAX_ENTRIES)) {
        DebugPrint("ERROR: GSBlockSwapManager: the save holds %d block swaps (at most %d); refused\n", count,
                   MAX_ENTRIES);
        return false;
    }
    // Runs to the saved count, not the table's, to read the whole section: a save of 5 entries
    // with a table of 3 reads all five pairs and drops the last two.
    for (int32_t i = 0; i < count; ++i) {
        BlockSwapEntry* e = GetEntry(i);
        // Values pass through locals, so a loaded pair touches the entry only after the check
        // below. The script must have filled the table before a load, or no block will match.
        int32_t block = e ? e->landBlock : -1;
        int32_t swap = e ? e->currentSwap : -1;
        if (GFS::Serialize(&block, 4, 10, 0.0f, nullptr) != 1 || GFS::Serialize(&swap, 4, 10, 0.0f, nullptr) != 1) {
            return false;
        }
        // A saved swap is taken only by the entry of the same block, and only when it is
        // one the entry has; entries past the table are read and dropped.
        if (GFS::IsLoading() && e != nullptr && block == e->landBlock && swap >= -1 && swap < e->swapCount) {
            SetSwap(*e, swap);
        }
    }
    return true;
}
