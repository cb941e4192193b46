#include "core/ArchivePC.h"

#include "core/MaterialAnimSet.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "platform/win32/Crt.h"

#include <cstring>
#include <new>

namespace {

ArchiveEntryType g_Types[ArchivePC::TYPE_COUNT];
bool g_TypesReady = false;
bool g_Warned[ArchivePC::TYPE_COUNT];
constexpr int kMaxMapPasses = 8;
ArchiveMapPass g_MapPasses[kMaxMapPasses];
int g_MapPassCount = 0;

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

int16_t ReadS16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

bool NameEquals(const char* a, const char* b) { return a && b && _stricmp(a, b) == 0; }

uint64_t Pad4(uint64_t n) { return (n + 3) & ~3ull; }

// --- built-in factories -----------------------------------------------------------

bool CreateRecordPointer(ArchivePC*, int32_t, ArchiveEntry* entry) {
    entry->object = const_cast<uint8_t*>(entry->record);
    return true;
}

bool CreateCurve(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    constexpr uint32_t kHead = 52;
    if (entry->size < kHead) {
        DebugPrint("ERROR: archive %s: curve record %d is shorter than its head\n", archive->GetFileName(), index);
        return false;
    }
    const uint8_t* r = entry->record;
    const int16_t a = ReadS16(r + 2), b = ReadS16(r + 4), c = ReadS16(r + 6);
    if (a < 0 || b < 0 || c < 0) {
        DebugPrint("ERROR: archive %s: curve record %d has negative counts\n", archive->GetFileName(), index);
        return false;
    }
    if (kHead + 14ull * a + 18ull * b + 30ull * c > entry->size) {
        DebugPrint("ERROR: archive %s: curve record %d counts do not fit its %u bytes\n", archive->GetFileName(),
                   index, entry->size);
        return false;
    }
    ArchiveCurveRecord* curve = nullptr;
    ArchiveTableItem* item = archive->TakeItem(&curve, nullptr);
    if (item == nullptr) {
        return false;
    }
    curve->counts[0] = a;
    curve->counts[1] = b;
    curve->counts[2] = c;
    curve->record = r;
    item->name = entry->name;
    item->curve = curve;
    item->set = nullptr;
    entry->object = item;
    return true;
}

bool CreateSet(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    constexpr uint32_t kHead = 56;
    if (entry->size < kHead) {
        DebugPrint("ERROR: archive %s: set record %d is shorter than its head\n", archive->GetFileName(), index);
        return false;
    }
    const uint8_t* r = entry->record;
    const int16_t a = ReadS16(r + 4), b = ReadS16(r + 6);
    if (a < 0 || b < 0) {
        DebugPrint("ERROR: archive %s: set record %d has negative counts\n", archive->GetFileName(), index);
        return false;
    }
    const uint64_t total = kHead + 4 * Pad4(2ull * a) + 4 * Pad4(2ull * b);
    if (total > entry->size) {
        DebugPrint("ERROR: archive %s: set record %d counts do not fit its %u bytes\n", archive->GetFileName(), index,
                   entry->size);
        return false;
    }
    ArchiveSetRecord* set = nullptr;
    ArchiveTableItem* item = archive->TakeItem(nullptr, &set);
    if (item == nullptr) {
        return false;
    }
    set->counts[0] = a;
    set->counts[1] = b;
    set->record = r;
    item->name = entry->name;
    item->curve = nullptr;
    item->set = set;
    entry->object = item;
    return true;
}

bool CreateTable(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    if (entry->size < 12) {
        DebugPrint("ERROR: archive %s: table %d is shorter than its head\n", archive->GetFileName(), index);
        return false;
    }
    const uint8_t* r = entry->record;
    const uint32_t count = ReadU32(r + 8);
    // The item array follows the head: one 32-bit word per item in the file.
    if (count > (entry->size - 12) / 4) {
        DebugPrint("ERROR: archive %s: table %d has %u items in %u bytes\n", archive->GetFileName(), index, count,
                   entry->size);
        return false;
    }
    ArchiveTable* table = archive->TakeTable(entry);
    if (table == nullptr) {
        return false;
    }
    entry->object = table;
    return true;
}

void InstallBuiltIns() {
    for (auto& t : g_Types) {
        t = ArchiveEntryType();
    }
    g_Types[Archive::TYPE_FILE] = {&CreateRecordPointer, nullptr, nullptr};
    g_Types[Archive::TYPE_RAW] = {&CreateRecordPointer, nullptr, nullptr};
    // Curves, sets and tables live in the archive's object block: nothing to destroy.
    g_Types[ArchivePC::TYPE_CURVE] = {&CreateCurve, nullptr, nullptr};
    g_Types[ArchivePC::TYPE_SET] = {&CreateSet, nullptr, nullptr};
    g_Types[ArchivePC::TYPE_TABLE] = {&CreateTable, nullptr, nullptr};
    memset(g_Warned, 0, sizeof(g_Warned));
    g_MapPassCount = 0;
    SetArchiveSceneOps(nullptr);
    g_TypesReady = true;
}

} // namespace

// --- Curve and set records ---------------------------------------------------------

const uint8_t* ArchiveCurveRecord::Array(int k) const {
    if (k < 0 || k > 6) {
        return nullptr;
    }
    const uint64_t a = static_cast<uint64_t>(counts[0]), b = static_cast<uint64_t>(counts[1]),
                   c = static_cast<uint64_t>(counts[2]);
    const uint64_t sizes[7] = {2 * a, 12 * a, 2 * b, 16 * b, 2 * c, 16 * c, 12 * c};
    uint64_t at = 52;
    for (int i = 0; i < k; ++i) {
        at += sizes[i];
    }
    return record + at;
}

const uint8_t* ArchiveSetRecord::Array(int k) const {
    if (k < 0 || k > 7) {
        return nullptr;
    }
    const uint64_t aBytes = PaddedBytes(counts[0]), bBytes = PaddedBytes(counts[1]);
    return record + 56 + (k < 4 ? k * aBytes : 4 * aBytes + (k - 4) * bBytes);
}

// --- ArchiveTable -------------------------------------------------------------------

const char* ArchiveTable::GetItemName(int32_t n) const {
    return (n >= 0 && n < m_ItemCount && m_Items) ? m_Items[n].name : nullptr;
}

const ArchiveCurveRecord* ArchiveTable::GetItemCurve(int32_t n) const {
    return (n >= 0 && n < m_ItemCount && m_Items) ? m_Items[n].curve : nullptr;
}

const ArchiveSetRecord* ArchiveTable::GetItemSet(int32_t n) const {
    return (n >= 0 && n < m_ItemCount && m_Items) ? m_Items[n].set : nullptr;
}

// --- ArchivePC ----------------------------------------------------------------------

ArchivePC::ArchivePC(int32_t id, const char* fileName)
    : Archive(id, fileName), m_Created(false), m_ObjectBlock(nullptr), m_Items(nullptr), m_Curves(nullptr),
      m_Sets(nullptr), m_Tables(nullptr), m_ItemTotal(0), m_CurveTotal(0), m_SetTotal(0), m_TableTotal(0),
      m_NextItem(0), m_NextCurve(0), m_NextSet(0), m_NextTable(0) {}

ArchivePC::~ArchivePC() { MemFreeAligned(m_ObjectBlock); }

ArchiveTableItem* ArchivePC::TakeItem(ArchiveCurveRecord** curve, ArchiveSetRecord** set) {
    if (m_NextItem >= m_ItemTotal || (curve && m_NextCurve >= m_CurveTotal) || (set && m_NextSet >= m_SetTotal)) {
        DebugPrint("ERROR: archive %s: more table items than its entries count\n", GetFileName());
        return nullptr;
    }
    if (curve) {
        *curve = &m_Curves[m_NextCurve++];
    }
    if (set) {
        *set = &m_Sets[m_NextSet++];
    }
    return &m_Items[m_NextItem++];
}

ArchiveTable* ArchivePC::TakeTable(const ArchiveEntry* entry) {
    if (m_NextTable >= m_TableTotal) {
        DebugPrint("ERROR: archive %s: more tables than its entries count\n", GetFileName());
        return nullptr;
    }
    ArchiveTable* table = new (&m_Tables[m_NextTable++]) ArchiveTable;
    table->m_Name = entry->name;
    table->m_Word = ReadU32(entry->record);
    memcpy(&table->m_Float, entry->record + 4, 4);
    table->m_ItemCount = static_cast<int32_t>(ReadU32(entry->record + 8));
    // Its items start with the next type-48 or type-49 entry in table order.
    table->m_Items = m_Items + m_NextItem;
    return table;
}

void ArchivePC::Install() { SetArchiveCreator(&ArchivePC::Create); }

Archive* ArchivePC::Create(int32_t id, const char* fileName) { return new ArchivePC(id, fileName); }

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

void ArchivePC::RegisterMapPass(ArchiveMapPass pass) {
    if (!g_TypesReady) {
        InstallBuiltIns();
    }
    for (int i = 0; i < g_MapPassCount; ++i) {
        if (g_MapPasses[i] == pass) {
            return;
        }
    }
    if (pass != nullptr && g_MapPassCount < kMaxMapPasses) {
        g_MapPasses[g_MapPassCount++] = pass;
    }
}

namespace {
size_t Align16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }
} // namespace

bool ArchivePC::CreateObjects() {
    DebugPrint("INFO: Creating data for archive %s\n", GetFileName());
    m_Created = true;
    // Curves, sets, their items and tables all live in one block, sized by the entry
    // counts, so that an archive of many small records costs one allocation.
    const ArchiveEntry* names = GetEntry(GetEntryCount() - 1);
    auto objectsOfType = [&](int type) {
        return CountEntriesOfType(type) - ((names && names->type == type) ? 1 : 0);
    };
    MemFreeAligned(m_ObjectBlock);
    m_ObjectBlock = nullptr;
    m_CurveTotal = objectsOfType(TYPE_CURVE);
    m_SetTotal = objectsOfType(TYPE_SET);
    m_ItemTotal = m_CurveTotal + m_SetTotal;
    m_TableTotal = objectsOfType(TYPE_TABLE);
    m_NextItem = m_NextCurve = m_NextSet = m_NextTable = 0;
    const size_t itemBytes = Align16(sizeof(ArchiveTableItem) * static_cast<size_t>(m_ItemTotal));
    const size_t curveBytes = Align16(sizeof(ArchiveCurveRecord) * static_cast<size_t>(m_CurveTotal));
    const size_t setBytes = Align16(sizeof(ArchiveSetRecord) * static_cast<size_t>(m_SetTotal));
    const size_t tableBytes = Align16(sizeof(ArchiveTable) * static_cast<size_t>(m_TableTotal));
    const size_t blockBytes = itemBytes + curveBytes + setBytes + tableBytes;
    if (blockBytes > 0) {
        m_ObjectBlock = MemAllocAligned(blockBytes, 16);
        if (m_ObjectBlock == nullptr) {
            DebugPrint("ERROR: archive %s: no memory for its %zu bytes of tables\n", GetFileName(), blockBytes);
            m_ItemTotal = m_CurveTotal = m_SetTotal = m_TableTotal = 0;
            return false;
        }
    }
    uint8_t* block = static_cast<uint8_t*>(m_ObjectBlock);
    m_Items = reinterpret_cast<ArchiveTableItem*>(block);
    m_Curves = reinterpret_cast<ArchiveCurveRecord*>(block + itemBytes);
    m_Sets = reinterpret_cast<ArchiveSetRecord*>(block + itemBytes + curveBytes);
    m_Tables = reinterpret_cast<ArchiveTable*>(block + itemBytes + curveBytes + setBytes);

    const int32_t count = GetEntryCount();
    constexpr int32_t kAhead = 8; // records are fetched a few entries before they are read
    for (int32_t i = 0; i < count; ++i) {
        ArchiveEntry* entry = GetEntry(i);
        if (i + kAhead < count) {
            __builtin_prefetch(GetEntry(i + kAhead)->record);
        }
        entry->object = nullptr;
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
    // A table's items are the type-48 and type-49 entries that follow it, as many as
    // it names; they must be there.
    for (int32_t t = 0; t < m_NextTable; ++t) {
        ArchiveTable* table = &m_Tables[t];
        const int32_t after = m_ItemTotal - static_cast<int32_t>(table->m_Items - m_Items);
        if (table->m_ItemCount > after) {
            DebugPrint("ERROR: archive %s: table \"%s\" names %d items but %d follow it\n", GetFileName(),
                       table->m_Name, table->m_ItemCount, after);
            return false;
        }
    }
    // Types of other owners that link their objects; most archives have none.
    bool anyMap = false;
    for (int type = 0; type < TYPE_COUNT && !anyMap; ++type) {
        const ArchiveEntryType* t = CountEntriesOfType(type) > 0 ? GetType(type) : nullptr;
        anyMap = t && t->map;
    }
    for (int32_t i = 0; anyMap && i < ObjectEntryCount(); ++i) {
        ArchiveEntry* entry = GetEntry(i);
        const ArchiveEntryType* type = GetType(entry->type);
        if (type && type->map && !type->map(this, i, entry)) {
            DebugPrint("ERROR: archive %s: entry %d (\"%s\") could not be mapped\n", GetFileName(), i, entry->name);
            return false;
        }
    }
    for (int p = 0; p < g_MapPassCount; ++p) {
        if (!g_MapPasses[p](this)) {
            return false;
        }
    }
    DebugPrint("INFO: Finished mapping data for archive %s\n", GetFileName());
    return true;
}

void ArchivePC::DestroyObjects() {
    if (!m_Created) {
        return;
    }
    // The material animations that this archive's materials added go first, so that
    // none is stepped again once its material is gone.
    MaterialAnimSet::Instance().Remove(this, true);
    // Only other owners' types destroy objects one by one; the built-in ones go
    // with the object block. The entry table goes right after this, so entries of
    // an archive without such types are left as they are.
    bool anyDestroy = false;
    for (int type = 0; type < TYPE_COUNT && !anyDestroy; ++type) {
        const ArchiveEntryType* t = CountEntriesOfType(type) > 0 ? GetType(type) : nullptr;
        anyDestroy = t && t->destroy;
    }
    for (int32_t i = 0; anyDestroy && i < GetEntryCount(); ++i) {
        ArchiveEntry* entry = GetEntry(i);
        const ArchiveEntryType* type = (i == GetEntryCount() - 1) ? nullptr : GetType(entry->type);
        if (entry->object && type && type->destroy) {
            type->destroy(this, entry);
        }
        entry->object = nullptr;
    }
    MemFreeAligned(m_ObjectBlock);
    m_ObjectBlock = nullptr;
    m_ItemTotal = m_CurveTotal = m_SetTotal = m_TableTotal = 0;
    m_NextItem = m_NextCurve = m_NextSet = m_NextTable = 0;
    m_Created = false;
}

ArchiveTable* ArchivePC::GetTable(const char* name) {
    Touch();
    // The tables sit in table order in the object block: the first of the name wins,
    // as it would walking the entries.
    for (int32_t t = 0; t < m_NextTable; ++t) {
        if (NameEquals(m_Tables[t].m_Name, name)) {
            return &m_Tables[t];
        }
    }
    return nullptr;
}

void* ArchivePC::GetImage(const char* name, bool warn) {
    Touch();
    for (int32_t i = GetRangeFirst(RANGE_IMAGES); i >= 0 && i <= GetRangeLast(RANGE_IMAGES); ++i) {
        ArchiveEntry* e = GetEntry(i);
        if (e->type == 1 && NameEquals(e->name, name)) {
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
        if (e->type == 12 && NameEquals(e->name, name)) {
            return e->object;
        }
    }
    return nullptr;
}

void* ArchivePC::GetWorldMap(bool warn) {
    Touch();
    for (int32_t i = 0; i < ObjectEntryCount(); ++i) {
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
        if (GetEntry(i)->type == 2 && n-- == 0) {
            return GetEntry(i)->name;
        }
    }
    return nullptr;
}

void* ArchivePC::GetMaterial(const char* name) {
    Touch();
    for (int32_t i = GetRangeFirst(RANGE_MATERIALS); i >= 0 && i <= GetRangeLast(RANGE_MATERIALS); ++i) {
        if (GetEntry(i)->type == 2 && NameEquals(GetEntry(i)->name, name)) {
            return GetEntry(i)->object;
        }
    }
    return nullptr;
}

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

void* ArchivePC::GetMaterialAfter(const char* label, const char* name, int32_t /*unused*/) {
    Touch();
    int32_t i = 0;
    while (i < ObjectEntryCount() && !(GetEntry(i)->type == TYPE_LABEL && NameEquals(GetEntry(i)->name, label))) {
        ++i;
    }
    for (++i; i < ObjectEntryCount() && GetEntry(i)->type != TYPE_LABEL; ++i) {
        if (GetEntry(i)->type == 2 && NameEquals(GetEntry(i)->name, name)) {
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
        if (IsSceneObjectType(e->type) && e->object && ops->detachChild(e->object, instance)) {
            return true;
        }
    }
    return false;
}
