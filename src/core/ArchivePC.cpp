#include "core/ArchivePC.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "platform/win32/Crt.h"

#include <cstring>
#include <new>

namespace {

ArchiveEntryType g_Types[ArchivePC::TYPE_COUNT];
bool g_TypesReady = false;
bool g_Warned[ArchivePC::TYPE_COUNT];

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

void ClearObject(ArchivePC*, ArchiveEntry* entry) { entry->object = nullptr; }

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
    // In file order: a x 2, a x 12, b x 2, b x 16, c x 2, c x 16, c x 12 bytes.
    const uint64_t sizes[7] = {2ull * a, 12ull * a, 2ull * b, 16ull * b, 2ull * c, 16ull * c, 12ull * c};
    uint64_t at = kHead;
    for (uint64_t s : sizes) {
        at += s;
    }
    if (at > entry->size) {
        DebugPrint("ERROR: archive %s: curve record %d counts do not fit its %u bytes\n", archive->GetFileName(),
                   index, entry->size);
        return false;
    }
    void* memory = MemAlloc(sizeof(ArchiveTableItem) + sizeof(ArchiveCurveRecord));
    if (memory == nullptr) {
        return false;
    }
    ArchiveTableItem* item = static_cast<ArchiveTableItem*>(memory);
    ArchiveCurveRecord* curve = reinterpret_cast<ArchiveCurveRecord*>(item + 1);
    curve->counts[0] = a;
    curve->counts[1] = b;
    curve->counts[2] = c;
    curve->record = r;
    at = kHead;
    for (int k = 0; k < 7; ++k) {
        curve->arrays[k] = r + at;
        at += sizes[k];
    }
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
    void* memory = MemAlloc(sizeof(ArchiveTableItem) + sizeof(ArchiveSetRecord));
    if (memory == nullptr) {
        return false;
    }
    ArchiveTableItem* item = static_cast<ArchiveTableItem*>(memory);
    ArchiveSetRecord* set = reinterpret_cast<ArchiveSetRecord*>(item + 1);
    set->counts[0] = a;
    set->counts[1] = b;
    set->record = r;
    uint64_t at = kHead;
    for (int k = 0; k < 8; ++k) {
        set->arrays[k] = r + at;
        at += Pad4(2ull * (k < 4 ? a : b));
    }
    set->end = r + at;
    item->name = entry->name;
    item->curve = nullptr;
    item->set = set;
    entry->object = item;
    return true;
}

void FreeObject(ArchivePC*, ArchiveEntry* entry) {
    MemFree(entry->object);
    entry->object = nullptr;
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
    void* memory = MemAlloc(sizeof(ArchiveTable) + sizeof(ArchiveTableItem*) * count);
    if (memory == nullptr) {
        return false;
    }
    entry->object = new (memory) ArchiveTable;
    return true;
}

void DestroyTable(ArchivePC*, ArchiveEntry* entry) {
    if (entry->object) {
        static_cast<ArchiveTable*>(entry->object)->~ArchiveTable();
        MemFree(entry->object);
    }
    entry->object = nullptr;
}

void InstallBuiltIns() {
    for (auto& t : g_Types) {
        t = ArchiveEntryType();
    }
    g_Types[Archive::TYPE_FILE] = {&CreateRecordPointer, nullptr, &ClearObject};
    g_Types[Archive::TYPE_RAW] = {&CreateRecordPointer, nullptr, &ClearObject};
    g_Types[ArchivePC::TYPE_CURVE] = {&CreateCurve, nullptr, &FreeObject};
    g_Types[ArchivePC::TYPE_SET] = {&CreateSet, nullptr, &FreeObject};
    g_Types[ArchivePC::TYPE_TABLE] = {&CreateTable, nullptr, &DestroyTable};
    memset(g_Warned, 0, sizeof(g_Warned));
    g_TypesReady = true;
}

} // namespace

// --- ArchiveTable -------------------------------------------------------------------

const char* ArchiveTable::GetItemName(int32_t n) const {
    return (n >= 0 && n < m_ItemCount && m_Items[n]) ? m_Items[n]->name : nullptr;
}

const ArchiveCurveRecord* ArchiveTable::GetItemCurve(int32_t n) const {
    return (n >= 0 && n < m_ItemCount && m_Items[n]) ? m_Items[n]->curve : nullptr;
}

const ArchiveSetRecord* ArchiveTable::GetItemSet(int32_t n) const {
    return (n >= 0 && n < m_ItemCount && m_Items[n]) ? m_Items[n]->set : nullptr;
}

// --- ArchivePC ----------------------------------------------------------------------

ArchivePC::ArchivePC(int32_t id, const char* fileName) : Archive(id, fileName), m_Created(false) {}

ArchivePC::~ArchivePC() = default;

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

bool ArchivePC::CreateObjects() {
    DebugPrint("INFO: Creating data for archive %s\n", GetFileName());
    m_Created = true;
    for (int32_t i = 0; i < GetEntryCount(); ++i) {
        ArchiveEntry* entry = GetEntry(i);
        entry->object = nullptr;
        if (entry->type == TYPE_LABEL || entry->type == TYPE_UNTOUCHED) {
            continue;
        }
        if (i == GetEntryCount() - 1) {
            entry->object = const_cast<uint8_t*>(entry->record); // the name block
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
    for (int32_t i = 0; i < ObjectEntryCount(); ++i) {
        ArchiveEntry* entry = GetEntry(i);
        if (entry->type == TYPE_TABLE && entry->object) {
            ArchiveTable* table = static_cast<ArchiveTable*>(entry->object);
            const uint32_t count = ReadU32(entry->record + 8);
            table->m_Name = entry->name;
            table->m_Word = ReadU32(entry->record);
            memcpy(&table->m_Float, entry->record + 4, 4);
            table->m_Items = reinterpret_cast<ArchiveTableItem**>(table + 1);
            int32_t filled = 0;
            // The items are the type-48 and type-49 entries after the table, up to its
            // item count and not beyond the next table.
            for (int32_t k = i + 1; k < ObjectEntryCount() && static_cast<uint32_t>(filled) < count; ++k) {
                ArchiveEntry* item = GetEntry(k);
                if (item->type == TYPE_TABLE) {
                    break;
                }
                if ((item->type == TYPE_CURVE || item->type == TYPE_SET) && item->object) {
                    table->m_Items[filled++] = static_cast<ArchiveTableItem*>(item->object);
                }
            }
            if (static_cast<uint32_t>(filled) < count) {
                DebugPrint("ERROR: archive %s: table \"%s\" names %u items but %d follow it\n", GetFileName(),
                           entry->name, count, filled);
                return false;
            }
            table->m_ItemCount = filled;
            continue;
        }
        const ArchiveEntryType* type = GetType(entry->type);
        if (type && type->map && !type->map(this, i, entry)) {
            DebugPrint("ERROR: archive %s: entry %d (\"%s\") could not be mapped\n", GetFileName(), i, entry->name);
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
    for (int32_t i = 0; i < GetEntryCount(); ++i) {
        ArchiveEntry* entry = GetEntry(i);
        const ArchiveEntryType* type = (i == GetEntryCount() - 1) ? nullptr : GetType(entry->type);
        if (entry->object && type && type->destroy) {
            type->destroy(this, entry);
        }
        entry->object = nullptr;
    }
    m_Created = false;
}

ArchiveTable* ArchivePC::GetTable(const char* name) {
    Touch();
    for (int32_t i = 0; i < ObjectEntryCount(); ++i) {
        ArchiveEntry* e = GetEntry(i);
        if (e->type == TYPE_TABLE && NameEquals(e->name, name)) {
            return static_cast<ArchiveTable*>(e->object);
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
