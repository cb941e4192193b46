#pragma once
// The PC archive class: turns an archive's typed entries into objects through a
// table from entry type to factory {create, map, destroy}.
//
// Built in now: 0 embedded file and 38 raw data (the record itself), 41 tables,
// 48 curve records and 49 set records (table items), 65 (left as in the file) and
// 255 labels. Other types get their factories from the subsystems that own them
// (RegisterType); until then their entries get a null object and a log line.
// A record that does not fit its entry fails the whole archive (state 255).

#include "core/Archive.h"

#include <cstdint>

class ArchivePC;

// Creates the object of one entry; false when the record is malformed (the archive
// then fails). Leaving the object null is not a failure.
using ArchiveEntryCreate = bool (*)(ArchivePC* archive, int32_t index, ArchiveEntry* entry);
// Links the object to others after every object exists; false fails the archive.
using ArchiveEntryMap = bool (*)(ArchivePC* archive, int32_t index, ArchiveEntry* entry);
using ArchiveEntryDestroy = void (*)(ArchivePC* archive, ArchiveEntry* entry);
// Runs once per archive after every entry was mapped (the scene links its node trees
// there); false fails the archive.
using ArchiveMapPass = bool (*)(ArchivePC* archive);

struct ArchiveEntryType {
    ArchiveEntryCreate create = nullptr;
    ArchiveEntryMap map = nullptr;
    ArchiveEntryDestroy destroy = nullptr;
};

// Type 48: a curve record; its seven arrays lie in the record after a 52-byte head,
// in file order a x 2, a x 12, b x 2, b x 16, c x 2, c x 16, c x 12 bytes.
struct ArchiveCurveRecord {
    int16_t counts[3]; // a, b, c
    const uint8_t* record;
    // The start of array k (0-6) in the record; null outside that range.
    const uint8_t* Array(int k) const;
};

// Type 49: a set record, four arrays of a and four of b 16-bit values (each padded
// to 4 bytes) after a 56-byte head.
struct ArchiveSetRecord {
    int16_t counts[2];
    const uint8_t* record;
    // The start of array k (0-7) in the record; null outside that range.
    const uint8_t* Array(int k) const;
    // Just past the last array.
    const uint8_t* End() const { return Array(0) + 4 * PaddedBytes(counts[0]) + 4 * PaddedBytes(counts[1]); }
    static uint64_t PaddedBytes(int16_t n) { return (2ull * static_cast<uint64_t>(n) + 3) & ~3ull; }
};

// The object of a type-48 or type-49 entry, and a table's item. An archive keeps the
// items of all its type-48 and type-49 entries in one array, in table order.
struct ArchiveTableItem {
    const char* name;
    const ArchiveCurveRecord* curve; // type 48, else null
    const ArchiveSetRecord* set;     // type 49, else null
};

// Type 41.
class ArchiveTable {
public:
    const char* GetName() const { return m_Name; }
    double GetWord() const { return static_cast<double>(m_Word); }
    float GetFloat() const { return m_Float; }
    int32_t GetItemCount() const { return m_ItemCount; }
    const char* GetItemName(int32_t n) const;
    const ArchiveCurveRecord* GetItemCurve(int32_t n) const;
    const ArchiveSetRecord* GetItemSet(int32_t n) const;

private:
    friend class ArchivePC;
    const char* m_Name = nullptr;
    uint32_t m_Word = 0;
    float m_Float = 0.0f;
    int32_t m_ItemCount = 0;
    // The table's items: the type-48 and type-49 entries that follow it, which are
    // consecutive in the archive's item array.
    const ArchiveTableItem* m_Items = nullptr;
};

class ArchivePC : public Archive {
public:
    static constexpr int TYPE_COUNT = 256;
    static constexpr uint8_t TYPE_TABLE = 41;
    static constexpr uint8_t TYPE_CURVE = 48;
    static constexpr uint8_t TYPE_SET = 49;
    static constexpr uint8_t TYPE_UNTOUCHED = 65;

    ArchivePC(int32_t id, const char* fileName);
    ~ArchivePC() override;

    // Makes ArchivePC the class StreamArchive creates.
    static void Install();
    static Archive* Create(int32_t id, const char* fileName);
    // Sets (or with all-null members clears) the factory of an entry type.
    static void RegisterType(int type, const ArchiveEntryType& factory);
    static const ArchiveEntryType* GetType(int type);
    // Back to the built-in table (no map passes, no scene operations).
    static void ResetTypes();
    // Adds a pass run after mapping, in the order added (once per pass).
    static void RegisterMapPass(ArchiveMapPass pass);

    bool CreateObjects() override;
    bool MapData() override;
    void DestroyObjects() override;

    // The next of the archive's table items, curve records, set records and tables,
    // in table order, from the one block that CreateObjects sizes by the entry
    // counts of types 48, 49 and 41 (null past the counts).
    ArchiveTableItem* TakeItem(ArchiveCurveRecord** curve, ArchiveSetRecord** set);
    // The table of a type-41 entry whose record holds at least its 12-byte head.
    ArchiveTable* TakeTable(const ArchiveEntry* entry);

    ArchiveTable* GetTable(const char* name);
    void* GetImage(const char* name, bool warn = true);
    void* GetFont(const char* name);
    void* GetWorldMap(bool warn = true);
    const char* GetMaterialName(int32_t n);
    void* GetMaterial(const char* name);
    void* GetMaterialByIndex(int32_t n);
    int32_t GetMaterialCount();
    void* GetMaterialAfter(const char* label, const char* name, int32_t unused = 0);

    // Scene objects (through the operations of SetArchiveSceneOps).
    // Takes back a node handed out by FindModelAfter: each master is asked in turn;
    // false when none held it.
    bool ReturnModel(void* model);
    // Empties the child list of every scene object; the children are not deleted.
    void DeleteSceneChildren();
    // Offers the instance to each scene object in turn until one held it.
    bool DetachInstance(void* instance);

private:
    // The entries that may hold objects: all but the last, which is the name block
    // whatever type the file gives it.
    int32_t ObjectEntryCount() const { return GetEntryCount() > 0 ? GetEntryCount() - 1 : 0; }
    bool m_Created;
    // The block of built-in objects: items, then curve records, set records, tables.
    void* m_ObjectBlock;
    ArchiveTableItem* m_Items;
    ArchiveCurveRecord* m_Curves;
    ArchiveSetRecord* m_Sets;
    ArchiveTable* m_Tables;
    int32_t m_ItemTotal, m_CurveTotal, m_SetTotal, m_TableTotal;
    int32_t m_NextItem, m_NextCurve, m_NextSet, m_NextTable;
};
