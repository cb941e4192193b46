/*
 * Turns the decoded entries of an archive into usable objects through process-wide tables of
 * create, map and destroy functions indexed by entry type. On load, CreateObjects walks the table
 * and calls each entry's creator, which can draw memory from one shared block or hand over its
 * own; MapData then links the results, and DestroyObjects undoes it all before the buffer goes.
 * The look-ups afterwards scan the same entry table and return its object pointers. The first call
 * that touches the tables resets them and clears the scene operations too, so SetArchiveSceneOps
 * has to come after it.
 */
#include "core/ArchivePC.h"


#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "platform/win32/Crt.h"

#include <cstring>

namespace {

// Shared by all archives of this class. A slot whose create is null counts as unregistered, see
// GetType.
ArchiveEntryType g_Types[ArchivePC::TYPE_COUNT];
bool g_TypesReady = false;
bool g_Warned[ArchivePC::TYPE_COUNT];
constexpr int kMaxMapPasses = 8;
ArchiveMapPass g_MapPasses[kMaxMapPasses];
// Bytes set aside in the object block for each entry of a type, already rounded up to a multiple
// of 8.
uint32_t g_ReservedBytes[ArchivePC::TYPE_COUNT];
int g_MapPassCount = 0;

// A null name matches nothing, not even another null.
bool EntryNameEquals(const char* a, const char* b) { return a && b && _stricmp(a, b) == 0; }

// --- built-in factories -----------------------------------------------------------

bool CreateRecordPointer(ArchivePC*, int32_t, ArchiveEntry* entry) {
    // The object is the record itself inside the archive's buffer, so it needs no destroy function
    // and dies with the buffer. An entry without bytes gets a null object and still succeeds.
    entry->object = const_cast<uint8_t*>(entry->record);
    return true;
}

// Drops every registration, map pass and reservation, then puts back the two built-in types. The
// registering functions run it first when the tables are not ready, so that a later first use
// cannot wipe what they stored. The unload hook is left alone.
void InstallBuiltIns() {
    for (auto& t : g_Types) {
        t = ArchiveEntryType();
    }
    g_Types[Archive::TYPE_FILE] = {&CreateRecordPointer, nullptr, nullptr};
    g_Types[Archive::TYPE_RAW] = {&CreateRecordPointer, nullptr, nullptr};
    memset(g_Warned, 0, sizeof(g_Warned));
    memset(g_ReservedBytes, 0, sizeof(g_ReservedBytes));
    g_MapPassCount = 0;
    SetArchiveSceneOps(nullptr);
    g_TypesReady = true;
}

} // namespace

// --- ArchivePC ----------------------------------------------------------------------

ArchivePC::ArchivePC(int32_t id, const char* fileName)
    : Archive(id, fileName), m_Created(false), m_ObjectBlock(nullptr), m_ObjectBlockSize(0), m_ObjectBlockUsed(0),
      m_Adopted(nullptr), m_AdoptedCount(0), m_AdoptedCapacity(0) {}

// Frees only the memory. The destroy functions and the unload hook run from DestroyObjects, which
// has to be called before this.
ArchivePC::~ArchivePC() { FreeObjectMemory(); }

// Frees the adopted blocks and the object block, so every pointer from TakeObjectMemory or given
// to AdoptMemory is dead afterwards. All fields return to their starting values, which lets
// CreateObjects and the destructor call it again.
void ArchivePC::FreeObjectMemory() {
    for (int32_t i = 0; i < m_AdoptedCount; ++i) {
        MemFree(m_Adopted[i]);
    }
    MemFree(m_Adopted);
    m_Adopted = nullptr;
    m_AdoptedCount = 0;
    m_AdoptedCapacity = 0;
    MemFree(m_ObjectBlock);
    m_ObjectBlock = nullptr;
    m_ObjectBlockSize = 0;
    m_ObjectBlockUsed = 0;
}

// Hands out the next piece of the object block; pieces are not freed one by one. Sizes round up to
// 8, so 13 bytes use 16 and the next piece stays 8-byte aligned within the block.
void* ArchivePC::TakeObjectMemory(size_t bytes) {
    const size_t rounded = (bytes + 7) & ~static_cast<size_t>(7);
    // The first test catches a size so large that adding 7 wraps round. The subtraction cannot
    // wrap, because the used part never exceeds the block; with no block both are 0 and any
    // non-zero request fails.
    if (rounded < bytes || rounded > m_ObjectBlockSize - m_ObjectBlockUsed) {
        DebugPrint("ERROR: archive %s: its object block has no room for %zu more bytes\n", GetFileName(), bytes);
        return nullptr;
    }
    void* at = m_ObjectBlock + m_ObjectBlockUsed;
    m_ObjectBlockUsed += rounded;
    return at;
}

// Takes ownership of the block in every case: it is freed with the archive's objects, or at once
// when the list cannot grow. After false the caller must neither use nor free it. Null is accepted
// and not recorded.
bool ArchivePC::AdoptMemory(void* block) {
    if (block == nullptr) {
        return true;
    }
    if (m_AdoptedCount == m_AdoptedCapacity) {
        // The list grows 8, 16, 32 and so on.
        const int32_t capacity = m_AdoptedCapacity == 0 ? 8 : m_AdoptedCapacity * 2;
        void** grown = static_cast<void**>(MemAlloc(sizeof(void*) * static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            MemFree(block);
            return false;
        }
        if (m_AdoptedCount > 0) {
            memcpy(grown, m_Adopted, sizeof(void*) * static_cast<size_t>(m_AdoptedCount));
        }
        MemFree(m_Adopted);
        m_Adopted = grown;
        m_AdoptedCapacity = capacity;
    }
    m_Adopted[m_AdoptedCount++] = block;
    return true;
}

void ArchivePC::Install() { SetArchiveCreator(&ArchivePC::Create); }

Archive* ArchivePC::Create(int32_t id, const char* fileName) { return new ArchivePC(id, fileName); }

// Replaces whatever was registered for the type and lets the missing-type message appear again.
// Types out of range are ignored.
void ArchivePC::RegisterType(int type, const ArchiveEntryType& factory) {
    if (!g_TypesReady) {
        InstallBuiltIns();
    }
    if (type >= 0 && type < TYPE_COUNT) {
        g_Types[type] = factory;
        g_Warned[type] = false;
    }
}

const ArchiveEntryType* ArchivePC::GetType(int type) {
    if (!g_TypesReady) {
        InstallBuiltIns();
    }
    if (type < 0 || type >= TYPE_COUNT || g_Types[type].create == nullptr) {
        return nullptr;
    }
    return &g_Types[type];
}

void ArchivePC::ResetTypes() { InstallBuiltIns(); }

void ArchivePC::ReserveObjectBytes(int type, uint32_t bytes) {
    if (!g_TypesReady) {
        InstallBuiltIns();
    }
    if (type >= 0 && type < TYPE_COUNT) {
        // Uses the same rounding as TakeObjectMemory, so the sums agree: 20 bytes become 24, three
        // entries reserve 72, and three requests for 20 bytes fill exactly that.
        g_ReservedBytes[type] = (bytes + 7) & ~7u;
    }
}

void ArchivePC::RegisterMapPass(ArchiveMapPass pass) {
    if (!g_TypesReady) {
        InstallBuiltIns();
    }
    // A pass registered twice keeps its first place and runs once. Passes run in the order they
    // were registered.
    for (int i = 0; i < g_MapPassCount; ++i) {
        if (g_MapPasses[i] == pass) {
            return;
        }
    }
    if (pass != nullptr && g_MapPassCount < kMaxMapPasses) {
        g_MapPasses[g_MapPassCount++] = pass;
    }
}

bool ArchivePC::CreateObjects() {
    DebugPrint("INFO: Creating data for archive %s\n", GetFileName());
    // Set before any object exists, so that DestroyObjects also cleans up after a creation that
    // stops halfway.
    m_Created = true;
    FreeObjectMemory();
    // One block for every type's reserved bytes, sized from the entry counts.
    uint64_t reserved = 0;
    for (int type = 0; type < TYPE_COUNT; ++type) {
        if (g_ReservedBytes[type] != 0) {
            // Summed in 64 bits so the product cannot wrap. The count includes the name block's
            // entry, which can leave some room unused.
            reserved += static_cast<uint64_t>(g_ReservedBytes[type]) * CountEntriesOfType(type);
        }
    }
    if (reserved > 0) {
        // Without the block the load still goes on; creators that then ask for object memory get
        // null and decide for themselves whether to fail.
        m_ObjectBlock = reserved <= SIZE_MAX ? static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(reserved))) : nullptr;
        if (m_ObjectBlock == nullptr) {
            DebugPrint("ERROR: archive %s: no memory for its %llu bytes of objects\n", GetFileName(),
                       static_cast<unsigned long long>(reserved));
        } else {
            m_ObjectBlockSize = static_cast<size_t>(reserved);
        }
    }
    const int32_t count = GetEntryCount();
    constexpr int32_t kAhead = 8; // records are fetched a few entries before they are read
    for (int32_t i = 0; i < count; ++i) {
        ArchiveEntry* entry = GetEntry(i);
        // The bound keeps GetEntry from returning null here. With 20 entries, entry 11 fetches the
        // record of entry 19 and later ones fetch nothing.
        if (i + kAhead < count) {
            __builtin_prefetch(GetEntry(i + kAhead)->record);
        }
        entry->object = nullptr;
        // The name block is always the last entry. It is handled before the type look-up so that
        // no registered creator ever sees it.
        if (i == count - 1) {
            // The name block, whatever type the file gives its entry; under a scene
            // type its bytes would pass for a scene node in the instance look-ups.
            entry->object = IsSceneObjectType(entry->type) ? nullptr : const_cast<uint8_t*>(entry->record);
            continue;
        }
        if (entry->type == TYPE_LABEL || entry->type == TYPE_UNTOUCHED) {
            continue;
        }
        const ArchiveEntryType* type = GetType(entry->type);
        // An unregistered type is not an error: its object stays null and the load continues. The
        // message appears once per type, not once per archive.
        if (type == nullptr) {
            if (!g_Warned[entry->type]) {
                g_Warned[entry->type] = true;
                DebugPrint("ArchivePC: no object for entry type %d yet (\"%s\" in %s)\n", entry->type, entry->name,
                           GetFileName());
            }
            continue;
        }
        if (!type->create(this, i, entry)) {
            DebugPrint("ERROR: archive %s: entry %d (\"%s\", type %d) is malformed\n", GetFileName(), i, entry->name,
                       entry->type);
            return false;
        }
    }
    DebugPrint("INFO: Finished creating data for archive %s\n", GetFileName());
    return true;
}

bool ArchivePC::MapData() {
    DebugPrint("INFO: Mapping data for archive %s\n", GetFileName());
    // Types of other owners that link their objects; most archives have none.
    bool anyMap = false;
    // Checks the per-type counts first, so an archive with nothing to map skips the walk over its
    // entries.
    for (int type = 0; type < TYPE_COUNT && !anyMap; ++type) {
        const ArchiveEntryType* t = CountEntriesOfType(type) > 0 ? GetType(type) : nullptr;
        anyMap = t && t->map;
    }
    for (int32_t i = 0; anyMap && i < ObjectEntryCount(); ++i) {
        ArchiveEntry* entry = GetEntry(i);
        const ArchiveEntryType& type = g_Types[entry->type];
        // Called even when the entry's object is null, so a map function has to allow for that.
        if (type.map && !type.map(this, i, entry)) {
            DebugPrint("ERROR: archive %s: entry %d (\"%s\") could not be mapped\n", GetFileName(), i, entry->name);
            return false;
        }
    }
    // The passes run after all per-entry mapping and see its results. The first one to return
    // false ends the mapping.
    for (int p = 0; p < g_MapPassCount; ++p) {
        if (!g_MapPasses[p](this)) {
            return false;
        }
    }
    DebugPrint("INFO: Finished mapping data for archive %s\n", GetFileName());
    return true;
}

namespace {
ArchivePC::UnloadHook g_UnloadHook = nullptr;
} // namespace

void ArchivePC::SetUnloadHook(UnloadHook hook) { g_UnloadHook = hook; }

void ArchivePC::DestroyObjects() {
    // Makes a second call, or one without a preceding CreateObjects, do nothing; the hook is not
    // called then either.
    if (!m_Created) {
        return;
    }
    // The material animations that this archive's materials added go first, so that
    // none is stepped again once its material is gone.
    if (g_UnloadHook) g_UnloadHook(this);
    // Only other owners' types destroy objects one by one; the built-in ones are
    // the records themselves. The entry table goes right after this, so entries of
    // an archive without such types are left as they are.
    bool anyDestroy = false;
    for (int type = 0; type < TYPE_COUNT && !anyDestroy; ++type) {
        const ArchiveEntryType* t = CountEntriesOfType(type) > 0 ? GetType(type) : nullptr;
        anyDestroy = t && t->destroy;
    }
    for (int32_t i = 0; anyDestroy && i < GetEntryCount(); ++i) {
        ArchiveEntry* entry = GetEntry(i);
        // The name block was not made by a creator, so it is never given to a destroy function,
        // even if its type has one.
        const ArchiveEntryType* type = (i == GetEntryCount() - 1) ? nullptr : GetType(entry->type);
        if (entry->object && type && type->destroy) {
            type->destroy(this, entry);
        }
        entry->object = nullptr;
    }
    // Comes after the destroy functions, since the objects they work on may lie in this memory.
    FreeObjectMemory();
    m_Created = false;
}

void* ArchivePC::GetImage(const char* name, bool warn) {
    Touch();
    // An archive without images has first greater than last, so the loop does not run. The range
    // also spans types 12 and 52, hence the type test.
    for (int32_t i = GetRangeFirst(RANGE_IMAGES); i >= 0 && i <= GetRangeLast(RANGE_IMAGES); ++i) {
        ArchiveEntry* e = GetEntry(i);
        if (e->type == 1 && EntryNameEquals(e->name, name)) {
            return e->object;
        }
    }
    if (warn) {
        DebugPrint("ArchivePC::GetImage: Unable to find image %s in %s\n", name ? name : "", GetFileName());
    }
    return nullptr;
}

void* ArchivePC::GetFont(const char* name) {
    Touch();
    for (int32_t i = 0; i < ObjectEntryCount(); ++i) {
        ArchiveEntry* e = GetEntry(i);
        if (e->type == 12 && EntryNameEquals(e->name, name)) {
            return e->object;
        }
    }
    return nullptr;
}

void* ArchivePC::GetWorldMap(bool warn) {
    Touch();
    for (int32_t i = 0; i < ObjectEntryCount(); ++i) {
        // The first entry of type 17 decides; if its object is null, null is returned without the
        // message.
        if (GetEntry(i)->type == 17) {
            return GetEntry(i)->object;
        }
    }
    if (warn) {
        DebugPrint("ArchivePC::GetWorldMap: Unable to find worldmap\n");
    }
    return nullptr;
}

const char* ArchivePC::GetMaterialName(int32_t n) {
    Touch();
    for (int32_t i = GetRangeFirst(RANGE_MATERIALS); i >= 0 && i <= GetRangeLast(RANGE_MATERIALS); ++i) {
        // n drops only on entries of type 2, so others inside the range are not counted. With n =
        // 2 the third material matches; a negative n finds none.
        if (GetEntry(i)->type == 2 && n-- == 0) {
            return GetEntry(i)->name;
        }
    }
    return nullptr;
}

void* ArchivePC::GetMaterial(const char* name) {
    Touch();
    for (int32_t i = GetRangeFirst(RANGE_MATERIALS); i >= 0 && i <= GetRangeLast(RANGE_MATERIALS); ++i) {
        if (GetEntry(i)->type == 2 && EntryNameEquals(GetEntry(i)->name, name)) {
            return GetEntry(i)->object;
        }
    }
    return nullptr;
}

// Counts as GetMaterialName does, so the same n gives the name and the object of one entry.
void* ArchivePC::GetMaterialByIndex(int32_t n) {
    Touch();
    for (int32_t i = GetRangeFirst(RANGE_MATERIALS); i >= 0 && i <= GetRangeLast(RANGE_MATERIALS); ++i) {
        if (GetEntry(i)->type == 2 && n-- == 0) {
            return GetEntry(i)->object;
        }
    }
    return nullptr;
}

int32_t ArchivePC::GetMaterialCount() {
    int32_t n = 0;
    for (int32_t i = GetRangeFirst(RANGE_MATERIALS); i >= 0 && i <= GetRangeLast(RANGE_MATERIALS); ++i) {
        n += GetEntry(i)->type == 2 ? 1 : 0;
    }
    return n;
}

// Searches only between the first label of that name and the next label of any name. With labels
// at entries 4 and 9, entries 5 to 8 are searched. It walks the whole table because labels lie
// outside the material range.
void* ArchivePC::GetMaterialAfter(const char* label, const char* name, int32_t /*unused*/) {
    Touch();
    int32_t i = 0;
    while (i < ObjectEntryCount() && !(GetEntry(i)->type == TYPE_LABEL && EntryNameEquals(GetEntry(i)->name, label))) {
        ++i;
    }
    // If the label was not found, i is already at the end and this loop does not run, giving null.
    for (++i; i < ObjectEntryCount() && GetEntry(i)->type != TYPE_LABEL; ++i) {
        if (GetEntry(i)->type == 2 && EntryNameEquals(GetEntry(i)->name, name)) {
            return GetEntry(i)->object;
        }
    }
    return nullptr;
}

// --- Scene objects -----------------------------------------------------------------------

bool ArchivePC::ReturnModel(void* model) {
    const ArchiveSceneOps* ops = GetArchiveSceneOps();
    if (ops == nullptr || model == nullptr) {
        return false;
    }
    // Offers the node to each scene object in turn until one recognises it as itself or its copy.
    // False means none here did.
    for (int32_t i = 0; i < ObjectEntryCount(); ++i) {
        ArchiveEntry* e = GetEntry(i);
        if (IsSceneObjectType(e->type) && e->object && ops->releaseCopy(e->object, model)) {
            return true;
        }
    }
    return false;
}

void ArchivePC::DeleteSceneChildren() {
    const ArchiveSceneOps* ops = GetArchiveSceneOps();
    for (int32_t i = 0; ops && i < ObjectEntryCount(); ++i) {
        ArchiveEntry* e = GetEntry(i);
        // Entries of type 19 keep their children.
        if (e->type != 19 && IsSceneObjectType(e->type) && e->object) {
            ops->clearChildren(e->object);
        }
    }
}

bool ArchivePC::DetachInstance(void* instance) {
    const ArchiveSceneOps* ops = GetArchiveSceneOps();
    if (ops == nullptr || instance == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < ObjectEntryCount(); ++i) {
        ArchiveEntry* e = GetEntry(i);
        // Stops at the first scene object that reports a detachment, so at most one parent is
        // changed per call.
        if (IsSceneObjectType(e->type) && e->object && ops->detachChild(e->object, instance)) {
            return true;
        }
    }
    return false;
}
