#pragma once
// Sample archives: a ".hdr" file with a table of 64-byte sample records and a ".raw"
// file with all the samples' 16-bit mono PCM. Every archive is on one global list;
// handles (Sound, Sound3d) bind to its records and are listed on the archive.
//
// ".hdr": eight 32-bit words (word 2 the record count, word 3 the streamed flag: the
// records only name streamed tracks and there is no ".raw"), then the records:
//   +0 name (17 bytes, zero-terminated)   +17 priority   +18 loop (1 loops)
//   +19 restart   +20 rate   +24 offset in ".raw"   +32 byte length (0xFFFFFFFF: a
//   3D sample that never starts)   +36 minimum distance (u16)   +38 maximum
//   distance (u16)   +48 user word (u16); the other bytes are not read.
// Records are checked when they are read: a record whose name is not terminated,
// whose rate is 0 or whose data lies outside the ".raw" file is unusable (logged),
// and nothing binds to it.

#include "sound/SoundArchive.h"

#include <cstddef>
#include <cstdint>

class ManagedHeap_c;
class Sound;
class Sound3d;

struct SampleRecord {
    char name[17];
    uint8_t priority;
    uint8_t loop;
    uint8_t restart;
    uint32_t rate;
    uint32_t offset;
    uint32_t length;
    uint16_t minDistance;
    uint16_t maxDistance;
    uint16_t userWord;
    uint8_t usable;
};

class SampleArchive : public SoundArchive {
public:
    static constexpr uint32_t kHeaderBytes = 32;
    static constexpr uint32_t kRecordBytes = 64;
    static constexpr uint32_t kNeverStarts = 0xFFFFFFFFu;

    SampleArchive();
    // Unbinds any handle still on the archive's lists (logged), so that none points
    // into a deleted archive.
    ~SampleArchive() override;

    int GetType() override { return 1; }

    // Index of the named record (case ignored), -1 when absent (logged when strict).
    int FindSampleIndex(const char* name, bool strict) const;
    int GetRecordCount() const { return m_Table ? static_cast<int>(m_Header[2]) : 0; }
    const SampleRecord* GetRecord(int index) const;
    int IndexOf(const SampleRecord* record) const;
    bool IsStreamed() const { return m_Header[3] != 0; }
    uint32_t GetHeaderWord(int index) const { return (index >= 0 && index < 8) ? m_Header[index] : 0; }

    // The global list.
    static bool Exists(const char* name);
    // The listed archive with its reference count raised, or null.
    static SampleArchive* Find(const char* name);
    static void Link(SampleArchive* archive);
    static void Unlink(SampleArchive* archive);
    static SampleArchive* GetFirst();
    SampleArchive* GetNext() const { return static_cast<SampleArchive*>(GetNextInList()); }
    // Forgets the list (the sound system's start); the archives are not deleted.
    static void ClearList();
    // Deletes every listed archive (the sound system's exit).
    static void DeleteAll();
    // Updates every archive; those that became unused are unlinked and deleted.
    static void UpdateAll(float frameTime);

    // Reading, checked against the bytes given. Header: false when fewer than 32 bytes.
    static bool DecodeHeader(const uint8_t* bytes, size_t size, uint32_t words[8]);
    // Decodes `count` records of 64 bytes (names and, unless streamed, rates checked);
    // returns the number of usable records; each unusable one is logged.
    static int DecodeRecords(const uint8_t* bytes, uint32_t count, bool streamed, SampleRecord* out,
                             const char* archiveName);
    // Marks records whose data lies outside `rawSize` bytes unusable (logged).
    static int CheckRecordData(SampleRecord* records, uint32_t count, int64_t rawSize, const char* archiveName);

protected:
    friend class Sound;
    friend class Sound3d;

    // The record table comes from the sound heap when one is set, else aligned memory.
    bool AllocateTable(uint32_t count);
    void FreeTable();
    // Stops and unbinds every handle still bound to a record of this archive.
    void UnbindAllHandles();

    uint32_t m_Header[8];
    SampleRecord* m_Table;
    ManagedHeap_c* m_TableHeap; // the heap the table came from, or null
    Sound* m_First2d;
    Sound3d* m_First3d;
};
