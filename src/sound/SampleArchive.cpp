/*
 * Turns the bytes of a sample archive into a table of checked records, owns that table, and keeps
 * all archives on one list. DecodeRecords fills the records and sets their usable flag;
 * CheckRecordData runs after it and can only clear the flag. Bound handles keep raw pointers into
 * the table, so they have to be released before the table is freed or replaced. Lookups run from
 * name to index to record, and IndexOf goes back from a record's address to its index.
 */
#include "sound/SampleArchive.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "sound/ManagedHeap_c.h"
#include "sound/Sound.h"
#include "sound/Sound3d.h"

#include <cstring>

namespace {
// Entries come back from this list cast to SampleArchive, which holds because Link takes nothing
// else.
SoundArchive::List g_List;

// Copied with memcpy because a field in the file's bytes need not be aligned; the bytes are taken
// in the machine's own order.
uint32_t SampleU32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
uint16_t GetU16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
} // namespace

SampleArchive::SampleArchive()
    : m_Header{}, m_Table(nullptr), m_TableHeap(nullptr), m_First2d(nullptr), m_First3d(nullptr) {}

// The handles go first: they point at records inside the table that FreeTable gives back.
SampleArchive::~SampleArchive() {
    UnbindAllHandles();
    FreeTable();
}

void SampleArchive::UnbindAllHandles() {
    if (m_First2d != nullptr || m_First3d != nullptr) {
        DebugPrint("WARNING: sample archive %s deleted with handles still bound; they are released\n", m_Name);
    }
    // Release takes the handle off this list, so the head is read anew on each pass until it is
    // null.
    while (m_First2d != nullptr) {
        Sound* handle = m_First2d;
        handle->Release();
        // Without this step a handle that stays at the head would keep the loop running forever.
        if (m_First2d == handle) {
            m_First2d = handle->m_Next; // not found by its own list walk: drop it here
        }
    }
    while (m_First3d != nullptr) {
        Sound3d* handle = m_First3d;
        handle->Release();
        if (m_First3d == handle) {
            m_First3d = handle->m_Next;
        }
    }
}

// Frees the old table first, so no handle may be bound at that point. GetRecordCount reads its
// count from m_Header[2], not from here, so `count` has to agree with that word.
bool SampleArchive::AllocateTable(uint32_t count) {
    FreeTable();
    // Sized by the struct in memory, not by the 64 bytes a record takes in the file.
    const size_t bytes = static_cast<size_t>(count) * sizeof(SampleRecord);
    if (Sound::s_Heap != nullptr) {
        m_Table = static_cast<SampleRecord*>(Sound::s_Heap->Memalign(16, static_cast<uint32_t>(bytes)));
        // The heap is remembered so that FreeTable returns the block to where it came from, even
        // if s_Heap has changed by then.
        m_TableHeap = m_Table ? Sound::s_Heap : nullptr;
    } else {
        m_Table = static_cast<SampleRecord*>(MemAllocAligned(bytes, 16));
    }
    if (m_Table == nullptr) {
        DebugPrint("ERROR: no memory for the %u records of sample archive %s\n", count, m_Name);
        return false;
    }
    // Zeroed records have usable 0, so nothing can bind to one before it is decoded.
    memset(m_Table, 0, bytes);
    return true;
}

void SampleArchive::FreeTable() {
    if (m_Table == nullptr) {
        return;
    }
    if (m_TableHeap != nullptr) {
        m_TableHeap->Free(m_Table);
    } else {
        MemFreeAligned(m_Table);
    }
    m_Table = nullptr;
    m_TableHeap = nullptr;
}

// Null for an index out of range or without a table; LinkInto refuses that null, so callers may
// pass the result straight on.
const SampleRecord* SampleArchive::GetRecord(int index) const {
    if (m_Table == nullptr || index < 0 || index >= GetRecordCount()) {
        return nullptr;
    }
    return &m_Table[index];
}

// The pointer difference counts whole records, so the address of m_Table[2] gives 2. LinkInto uses
// the -1 to refuse a record of another archive.
int SampleArchive::IndexOf(const SampleRecord* record) const {
    if (m_Table == nullptr || record < m_Table || record >= m_Table + GetRecordCount()) {
        return -1;
    }
    return static_cast<int>(record - m_Table);
}

// A linear search in which the first of two equal names wins. Unusable records are found too; they
// are refused later, when a handle binds.
int SampleArchive::FindSampleIndex(const char* name, bool strict) const {
    for (int i = 0; i < GetRecordCount(); ++i) {
        if (StrEqualNoCase(m_Table[i].name, name)) {
            return i;
        }
    }
    if (strict) {
        DebugPrint("ERROR: Sample %s not found in archive %s and strict was specified\n", name ? name : "(null)",
                   m_Name);
    }
    return -1;
}

// --- the list ------------------------------------------------------------------------------

SampleArchive* SampleArchive::GetFirst() { return static_cast<SampleArchive*>(g_List.GetFirst()); }
bool SampleArchive::Exists(const char* name) { return g_List.Exists(name); }
SampleArchive* SampleArchive::Find(const char* name) { return static_cast<SampleArchive*>(g_List.Find(name)); }
void SampleArchive::Link(SampleArchive* archive) { g_List.Link(archive); }
void SampleArchive::Unlink(SampleArchive* archive) { g_List.Unlink(archive); }
void SampleArchive::ClearList() { g_List.Clear(); }
void SampleArchive::DeleteAll() { g_List.DeleteAll(); }
void SampleArchive::UpdateAll(float frameTime) { g_List.UpdateAll(frameTime); }

// --- reading ------------------------------------------------------------------------------

bool SampleArchive::DecodeHeader(const uint8_t* bytes, size_t size, uint32_t words[8]) {
    if (bytes == nullptr || size < kHeaderBytes) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        words[i] = SampleU32(bytes + 4 * i);
    }
    return true;
}

// No size is passed: the caller must provide count * 64 readable bytes and room for `count`
// records in `out`.
int SampleArchive::DecodeRecords(const uint8_t* bytes, uint32_t count, bool streamed, SampleRecord* out,
                                 const char* archiveName) {
    int usable = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + static_cast<size_t>(i) * kRecordBytes;
        SampleRecord& r = out[i];
        // The name is copied before it is checked, so the terminator forced in below keeps even a
        // damaged name printable and comparable.
        memcpy(r.name, p, sizeof(r.name));
        r.priority = p[17];
        r.loop = p[18];
        r.restart = p[19];
        r.rate = SampleU32(p + 20);
        r.offset = SampleU32(p + 24);
        r.length = SampleU32(p + 32);
        r.minDistance = GetU16(p + 36);
        r.maxDistance = GetU16(p + 38);
        r.userWord = GetU16(p + 48);
        r.usable = 1;
        // All 17 bytes being non-zero means no terminator, so the longest valid name has 16
        // characters.
        if (memchr(p, 0, sizeof(r.name)) == nullptr) {
            r.name[sizeof(r.name) - 1] = '\0';
            r.usable = 0;
            DebugPrint("ERROR: sample record %u of archive %s has no terminated name; it is not used\n", i,
                       archiveName);
        } else if (!streamed && r.rate == 0) {
            // Streamed records may keep a rate of 0, since they only name tracks.
            r.usable = 0;
            DebugPrint("ERROR: sample %s of archive %s has a rate of 0; it is not used\n", r.name, archiveName);
        }
        usable += r.usable;
    }
    return usable;
}

// Run after DecodeRecords, whose usable flags it reads. The returned count covers both checks, so
// it replaces the earlier one.
int SampleArchive::CheckRecordData(SampleRecord* records, uint32_t count, int64_t rawSize, const char* archiveName) {
    int usable = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SampleRecord& r = records[i];
        // The sum is made in 64 bits: offset 0xFFFFFF00 plus length 0x200 gives 0x100000100 and is
        // refused, where 32 bits would wrap to 0x100 and pass. Data ending exactly at rawSize is
        // accepted. kNeverStarts is a marker, not a length, so it is left out of the check.
        if (r.usable && r.length != kNeverStarts &&
            static_cast<int64_t>(r.offset) + static_cast<int64_t>(r.length) > rawSize) {
            r.usable = 0;
            DebugPrint("ERROR: sample %s of archive %s lies past the end of its data (%u + %u > %lld); it is not "
                       "used\n",
                       r.name, archiveName, r.offset, r.length, static_cast<long long>(rawSize));
        }
        usable += r.usable;
    }
    return usable;
}
