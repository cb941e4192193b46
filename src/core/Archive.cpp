/*
 * Loads archive files into memory, checks and indexes their entries, and answers lookups by name,
 * type or position. A request either takes a reference on a listed archive or adds a new one to a
 * global linked list. UpdateArchives then moves each archive on by small steps: queued, reading,
 * read, loaded, and later release requested, unloading and gone. The file's bytes stay in one
 * buffer, from the heap or a bank slot run, and entry records and names point into it. Dropping
 * the last reference only raises a flag; the deletion happens in a later UpdateArchives pass, and
 * until then a new request can revive the archive.
 */
#include "core/Archive.h"

#include "core/ArcBank.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "platform/win32/Crt.h"
#include "platform/win32/Time.h"

#include <cstdio>
#include <cstring>

namespace {

// Ends of the doubly linked list of archives, in the order they were linked. Lookups walk it from
// the front, so the oldest match wins.
Archive* g_First = nullptr;
Archive* g_Last = nullptr;
// Holds no reference of its own. It is set to null when the archive it points to is unloaded.
Archive* g_SharedTexture = nullptr;
// When null, plain Archive objects are created.
ArchiveCreator g_Creator = nullptr;
ArchiveSceneOps g_SceneOps;
bool g_SceneOpsSet = false;

// Byte offsets in the header of the 16-bit counts that GetObjectCount adds up.
constexpr int kHeaderCountOffsets[15] = {10, 12, 14, 16, 18, 20, 22, 36, 58, 60, 62, 78, 80, 82, 84};

// Built byte by byte, lowest first, so the source needs no alignment and the host's byte order
// does not matter.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A null on either side never matches, not even another null, so a lookup with a null name finds
// nothing.
bool NameEquals(const char* a, const char* b) { return a && b && _stricmp(a, b) == 0; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive substring search (every start position is tried).
bool ContainsNoCase(const char* text, const char* part) {
    if (!text || !part) {
        return false;
    }
    const size_t n = strlen(part);
    for (const char* s = text; *s; ++s) {
        size_t i = 0;
        while (i < n && s[i] && Lower(s[i]) == Lower(part[i])) {
            ++i;
        }
        if (i == n) {
            return true;
        }
    }
    // An empty part already matches at the first character, so this is true only when both the
    // text and the part are empty.
    return n == 0;
}

// The name of every entry that has none in the name block.
const char kNoName[] = "*NN";

bool IsImageType(int type) { return type == 1 || type == 12 || type == 52; }

} // namespace

void SetArchiveCreator(ArchiveCreator creator) { g_Creator = creator; }

// A name with a dot four characters from its end counts as having an extension and is kept:
// "map.bin" stays, while "map" becomes "map.arc". List lookups normalise the same way, so both
// "map" and "map.arc" find one archive.
void NormaliseArchiveName(const char* name, char* out) {
    if (name == nullptr) {
        out[0] = '\0';
        return;
    }
    const size_t length = strlen(name);
    if (length >= 4 && name[length - 4] == '.') {
        snprintf(out, Archive::NAME_LENGTH, "%s", name);
    } else {
        // At most 59 characters are kept, so that with the four of ".arc" and the terminator the
        // result takes 64 bytes and the extension is never cut off.
        snprintf(out, Archive::NAME_LENGTH, "%.59s.arc", name);
    }
}

// The state starts as failed and becomes queued in Link. The shared-texture archive is captured
// here, so a later SetSharedTextureArchive does not change archives that already exist.
Archive::Archive(int32_t id, const char* fileName)
    : m_Entries(nullptr), m_EntryCount(0), m_Id(id), m_State(ARCHIVE_FAILED), m_Buffer(nullptr), m_BufferSize(0),
      m_DataArea(nullptr), m_Valid(1), m_ReleasePending(0), m_Keep(0), m_Next(nullptr), m_Prev(nullptr),
      m_BankSlot(nullptr), m_SharedTextureSource(g_SharedTexture), m_HoldFrames(-1), m_RefCount(0),
      m_ObjectsCreated(false) {
    memset(m_Header, 0, sizeof(m_Header));
    memset(m_TypeCounts, 0, sizeof(m_TypeCounts));
    for (auto& range : m_Ranges) {
        // First -1 and last -2 mark an empty range: last - first + 1 gives 0, and a loop from
        // first to last runs no times.
        range[0] = -1;
        range[1] = -2;
    }
    NormaliseArchiveName(fileName, m_FileName);
}

// Frees the entry table but not the file buffer, which UnloadNow gives back before it deletes the
// archive.
Archive::~Archive() {
    m_File.Close();
    MemFree(m_Entries);
    m_Entries = nullptr;
}

// Appends at the tail and queues the archive, so that a following update starts its read.
void Archive::Link() {
    m_Prev = g_Last;
    m_Next = nullptr;
    if (g_Last) {
        g_Last->m_Next = this;
    } else {
        g_First = this;
    }
    g_Last = this;
    m_State = ARCHIVE_QUEUED;
}

void Archive::Unlink() {
    if (m_Prev) {
        m_Prev->m_Next = m_Next;
    } else if (g_First == this) {
        // The head and tail are moved only if they point here, so unlinking an archive that is not
        // in the list leaves the list as it is.
        g_First = m_Next;
    }
    if (m_Next) {
        m_Next->m_Prev = m_Prev;
    } else if (g_Last == this) {
        g_Last = m_Prev;
    }
    m_Next = m_Prev = nullptr;
}

void Archive::Fail(const char* why) {
    DebugPrint("ERROR: archive %s failed to load: %s\n", m_FileName, why);
    // A failed archive answers no lookups: what was made of it goes now, and its
    // table and header are forgotten. The buffer stays until the archive unloads.
    if (m_ObjectsCreated) {
        DestroyObjects();
        m_ObjectsCreated = false;
    }
    // The table goes after DestroyObjects, which walks it to clear the object pointers.
    MemFree(m_Entries);
    m_Entries = nullptr;
    m_EntryCount = 0;
    memset(m_TypeCounts, 0, sizeof(m_TypeCounts));
    memset(m_Header, 0, sizeof(m_Header));
    for (auto& range : m_Ranges) {
        range[0] = -1;
        range[1] = -2;
    }
    m_State = ARCHIVE_FAILED;
}

// Reaching zero only marks the archive for release; StreamStep acts on the mark in later updates.
// A kept archive is not marked, and SetKeep(false) does it instead.
void Archive::DropReference() {
    --m_RefCount;
    if (m_RefCount == 0 && !m_Keep) {
        m_ReleasePending = 1;
    }
}

// Checks and indexes a file image laid out as header, entry table and data area. Records and names
// are not copied but point into the buffer, so the buffer must outlive the table. On failure the
// archive is left with no entries.
bool Archive::DecodeImage(uint8_t* buffer, int32_t size) {
    MemFree(m_Entries);
    m_Entries = nullptr;
    m_EntryCount = 0;
    memset(m_TypeCounts, 0, sizeof(m_TypeCounts));
    if (buffer == nullptr || size < HEADER_SIZE) {
        DebugPrint("ERROR: archive %s is shorter than its header\n", m_FileName);
        return false;
    }
    const int32_t count = static_cast<int32_t>(ReadU32(buffer + 4));
    // Computed in 64 bits, so a huge entry count cannot wrap round and appear to fit in the file.
    const int64_t tableEnd = HEADER_SIZE + static_cast<int64_t>(count) * ENTRY_SIZE;
    if (count < 0 || tableEnd > size) {
        DebugPrint("ERROR: archive %s: entry count %d does not fit its %d bytes\n", m_FileName, count, size);
        return false;
    }
    uint8_t* dataArea = buffer + tableEnd;
    const uint32_t dataSize = static_cast<uint32_t>(size - tableEnd);
    ArchiveEntry* entries = nullptr;
    if (count > 0) {
        entries = static_cast<ArchiveEntry*>(MemAlloc(sizeof(ArchiveEntry) * static_cast<size_t>(count)));
        if (entries == nullptr) {
            DebugPrint("ERROR: archive %s: out of memory for %d entries\n", m_FileName, count);
            return false;
        }
    }
    const uint8_t* table = buffer + HEADER_SIZE;
    // The last entry's record is the name block: it is placed first so that every
    // entry's name can be checked as the entry is decoded.
    const uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    if (count > 0) {
        const uint8_t* e = table + static_cast<size_t>(count - 1) * ENTRY_SIZE;
        const uint32_t offset = ReadU32(e + 4);
        // The record size is 24 bits with the highest byte first, unlike the little-endian words
        // before it: bytes 0, 1, 32 give 256 + 32 = 288.
        blockSize = (static_cast<uint32_t>(e[13]) << 16) | (static_cast<uint32_t>(e[14]) << 8) | e[15];
        if (static_cast<uint64_t>(offset) + blockSize <= dataSize) {
            block = dataArea + offset;
        } else {
            blockSize = 0; // the entry itself is refused below
        }
    }
    // A block that ends in a terminator terminates every name inside it.
    const bool blockTerminated = block != nullptr && blockSize > 0 && block[blockSize - 1] == 0;
    // Counts and ranges are gathered in locals and stored in the members only after the last entry
    // has passed its checks. The type is one byte, so 256 counters cover it.
    uint32_t typeCounts[256] = {};
    int32_t ranges[3][2] = {{-1, -2}, {-1, -2}, {-1, -2}};
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = table + static_cast<size_t>(i) * ENTRY_SIZE;
        ArchiveEntry& entry = entries[i];
        entry.object = nullptr;
        entry.identity = ReadU32(e);
        entry.recordOffset = ReadU32(e + 4);
        entry.type = e[12];
        entry.size = (static_cast<uint32_t>(e[13]) << 16) | (static_cast<uint32_t>(e[14]) << 8) | e[15];
        // The sum is made in 64 bits: an offset near the top of 32 bits plus the size would
        // otherwise wrap to a small number and pass.
        if (static_cast<uint64_t>(entry.recordOffset) + entry.size > dataSize) {
            DebugPrint("ERROR: archive %s: entry %d (type %d) reaches past the end of the file\n", m_FileName, i,
                       entry.type);
            MemFree(entries);
            return false;
        }
        entry.record = dataArea + entry.recordOffset;
        entry.name = kNoName;
        const int32_t nameOffset = static_cast<int32_t>(ReadU32(e + 8));
        // Read as signed: a negative offset means the entry has no name and keeps the placeholder.
        if (nameOffset >= 0) {
            const uint32_t at = static_cast<uint32_t>(nameOffset);
            // With no usable name block blockSize is 0, so any name offset is refused here. If the
            // block does not end in a zero, each name must find its own terminator before the
            // block ends; otherwise string calls would run on past it.
            if (at >= blockSize ||
                (!blockTerminated && memchr(block + at, 0, blockSize - at) == nullptr)) {
                DebugPrint("ERROR: archive %s: name of entry %d lies outside the name block\n", m_FileName, i);
                MemFree(entries);
                return false;
            }
            entry.name = reinterpret_cast<const char*>(block + at);
        }
        ++typeCounts[entry.type];
        // Ranges of images, materials and scene objects; the name block is never one.
        if (i < count - 1) {
            const int t = entry.type;
            const int kind = IsImageType(t) ? RANGE_IMAGES : t == 2 ? RANGE_MATERIALS
                                                         : IsSceneObjectType(t) ? RANGE_SCENE : -1;
            if (kind >= 0) {
                if (ranges[kind][0] < 0) {
                    ranges[kind][0] = i;
                }
                ranges[kind][1] = i;
            }
        }
    }
    memcpy(m_Header, buffer, HEADER_SIZE);
    memcpy(m_TypeCounts, typeCounts, sizeof(m_TypeCounts));
    m_Entries = entries;
    m_EntryCount = count;
    m_DataArea = dataArea;
    // Each range starts at the first entry of its kind, moved back over the labels
    // just before it, and ends at the last.
    for (int kind = 0; kind < 3; ++kind) {
        int32_t first = ranges[kind][0];
        // With two labels at 4 and 5 and images at 6 to 9, the image range becomes 4 to 9. An
        // empty range has first -1 and skips the loop.
        while (first > 0 && entries[first - 1].type == TYPE_LABEL) {
            --first;
        }
        m_Ranges[kind][0] = first;
        m_Ranges[kind][1] = ranges[kind][1];
    }
    return true;
}

// File and raw entries need no building: their object is the record itself inside the buffer. It
// therefore becomes invalid when the archive unloads and must not be freed on its own. Entries of
// other types keep the null object from DecodeImage.
bool Archive::CreateObjects() {
    DebugPrint("INFO: Creating data for archive %s\n", m_FileName);
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        ArchiveEntry& e = m_Entries[i];
        if (e.type == TYPE_FILE || e.type == TYPE_RAW) {
            e.object = const_cast<uint8_t*>(e.record);
        }
    }
    DebugPrint("INFO: Finished creating data for archive %s\n", m_FileName);
    return true;
}

// Only clears the pointers, since the objects set by CreateObjects are part of the buffer.
void Archive::DestroyObjects() {
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        m_Entries[i].object = nullptr;
    }
}

// Opens the file and gets a buffer of its full size. On success the file stays open for the caller
// to read; on each failure it is closed again.
bool Archive::StartRead() {
    if (!m_File.Open(m_FileName, 0)) {
        DebugPrint("ERROR: archive %s did not open\n", m_FileName);
        return false;
    }
    const int32_t size = m_File.GetSize();
    if (size < HEADER_SIZE) {
        m_File.Close();
        DebugPrint("ERROR: archive %s is too short (%d bytes)\n", m_FileName, size);
        return false;
    }
    uint8_t* buffer = nullptr;
    // Bank memory comes from the run's bump pointer, after the room set aside by
    // StreamArchiveToSlot. For the first archive in a run that starts on a multiple of 16, those
    // 344 bytes are rounded up and the buffer begins at offset 352.
    if (m_BankSlot) {
        buffer = static_cast<uint8_t*>(m_BankSlot->Memalign(16, static_cast<uint32_t>(size)));
    } else {
        buffer = static_cast<uint8_t*>(MemAllocAligned(static_cast<size_t>(size), 16));
    }
    if (buffer == nullptr) {
        m_File.Close();
        DebugPrint("ERROR: archive %s: no memory for its %d bytes\n", m_FileName, size);
        return false;
    }
    m_Buffer = buffer;
    m_BufferSize = size;
    return true;
}

// Ends a streamed read: the byte count is taken while the file is still open, and a short read is
// refused before anything is decoded.
bool Archive::EndRead() {
    const int32_t got = m_File.GetAsyncBytesRead();
    m_File.Close();
    if (got != m_BufferSize) {
        DebugPrint("ERROR: archive %s: %d of its %d bytes were read\n", m_FileName, got, m_BufferSize);
        return false;
    }
    return DecodeImage(m_Buffer, m_BufferSize);
}

void Archive::FreeBuffer() {
    // A buffer in a bank belongs to the slot run and goes back with it in UnloadNow, so the heap
    // must not be asked to free it.
    if (m_Buffer != nullptr && m_BankSlot == nullptr) {
        MemFreeAligned(m_Buffer);
    }
    m_Buffer = nullptr;
    m_BufferSize = 0;
}

bool Archive::IsReleaseDue() const { return m_ReleasePending != 0 && m_RefCount <= 0 && m_Keep == 0; }

// Makes at most one state change per call, which spreads opening, reading and object creation over
// several updates. A release takes three passes: loaded to release requested, then to unloading,
// then removal by UpdateArchives.
void Archive::StreamStep() {
    switch (m_State) {
    case ARCHIVE_QUEUED:
        if (!StartRead()) {
            m_State = ARCHIVE_FAILED;
            break;
        }
        m_File.ReadAsync(m_Buffer, m_BufferSize);
        m_State = ARCHIVE_READING;
        break;
    case ARCHIVE_READING:
        if (m_File.IsReadDone()) {
            m_State = EndRead() ? ARCHIVE_READ : ARCHIVE_FAILED;
        }
        break;
    case ARCHIVE_READ:
        // Set before the objects are made, so that Fail also runs DestroyObjects when creation
        // stops halfway.
        m_ObjectsCreated = true;
        if (CreateObjects() && MapData()) {
            m_State = ARCHIVE_LOADED;
        } else {
            Fail("its objects could not be made");
        }
        break;
    case ARCHIVE_LOADED:
        if (m_ReleasePending) {
            m_State = ARCHIVE_RELEASE_REQUESTED;
        }
        break;
    case ARCHIVE_RELEASE_REQUESTED:
        // Somebody took a reference after the release was marked, so the mark is withdrawn and the
        // archive stays loaded.
        if (m_RefCount != 0) {
            m_State = ARCHIVE_LOADED;
            m_ReleasePending = 0;
        } else {
            m_State = ARCHIVE_UNLOADING;
        }
        break;
    case ARCHIVE_FAILED:
        // Nobody wants a failed archive any more: it goes like a loaded one, but is
        // never found again, so a new request for its name loads it afresh.
        if (IsReleaseDue()) {
            m_Valid = 0;
            m_State = ARCHIVE_UNLOADING;
        }
        break;
    default:
        break;
    }
}

// Blocking counterpart of StartRead, ReadAsync and EndRead. It leaves m_State alone;
// LoadArchiveNow sets it from the result.
bool Archive::ReadNow() {
    if (!StartRead()) {
        return false;
    }
    const int32_t got = m_File.Read(m_Buffer, m_BufferSize);
    m_File.Close();
    if (got != m_BufferSize) {
        DebugPrint("ERROR: archive %s: fewer than its %d bytes were read\n", m_FileName, m_BufferSize);
        return false;
    }
    return DecodeImage(m_Buffer, m_BufferSize);
}

// Does the work of the ARCHIVE_READ step at once, for LoadArchiveNow.
bool Archive::FinishLoad() {
    m_ObjectsCreated = true;
    if (CreateObjects() && MapData()) {
        m_State = ARCHIVE_LOADED;
        return true;
    }
    Fail("its objects could not be made");
    return false;
}

// Hold frames count down from the first update, not from the end of loading. With 5, an archive
// that is read by the second update loads in the third with 2 left and is held, then becomes
// loaded in the fifth. Zero or a negative value never holds it.
void Archive::Update() {
    if (m_HoldFrames > 0) {
        --m_HoldFrames;
    }
    if (m_State != ARCHIVE_HELD) {
        StreamStep();
    }
    if (m_HoldFrames > 0 && m_State == ARCHIVE_LOADED) {
        m_State = ARCHIVE_HELD;
        return;
    }
    if (m_HoldFrames < 1 && m_State == ARCHIVE_HELD) {
        m_State = ARCHIVE_LOADED;
    }
}

// Deletes the archive, so callers unlink it first and must not touch it afterwards. Objects go
// before the buffer because they may point into it.
void Archive::UnloadNow() {
    // A read still out must finish before its buffer goes.
    m_File.Close();
    if (m_ObjectsCreated) {
        DestroyObjects();
        m_ObjectsCreated = false;
    }
    // Other archives may still point to this one as their shared-texture source; clearing that
    // avoids dangling pointers after the delete.
    for (Archive* a = g_First; a; a = a->m_Next) {
        if (a->m_SharedTextureSource == this) {
            a->m_SharedTextureSource = nullptr;
        }
    }
    if (m_BankSlot) {
        --m_BankSlot->useCount;
        // Several archives can share a run, so it is freed only when the last of them unloads.
        // With a missing bank or a count below zero the run is left alone and the problem is
        // logged.
        if (m_BankSlot->bank != nullptr && m_BankSlot->useCount >= 0) {
            if (m_BankSlot->useCount == 0) {
                m_BankSlot->bank->FreeSlots(m_BankSlot);
            }
        } else {
            DebugPrint("ArchivePC::UnloadNow: Arcbank or slot is corrupt\n");
        }
        m_Buffer = nullptr;
    } else {
        FreeBuffer();
    }
    m_State = ARCHIVE_UNLOADED;
    delete this;
}

// Clearing the flag on an archive without references marks it for release, since its last
// reference may have been dropped while the flag blocked that.
void Archive::SetKeep(bool keep) {
    m_Keep = keep ? 1 : 0;
    if (m_RefCount == 0 && !keep) {
        DebugPrint("Archive %s status set to UNLOADING\n", m_FileName);
        m_ReleasePending = 1;
    }
}

// --- Lookups ----------------------------------------------------------------------

ArchiveAnimation* Archive::FindAnimation(const char* name) {
    Touch();
    constexpr uint8_t kAnimation = 41;
    // The type count spares the table walk for archives without animations. The walk itself leaves
    // out the last entry, the name block.
    if (name == nullptr || CountEntriesOfType(kAnimation) == 0) {
        return nullptr;
    }
    for (int32_t i = 0; i + 1 < m_EntryCount; ++i) {
        const ArchiveEntry* e = &m_Entries[i];
        if (e->type == kAnimation && e->name != nullptr && _stricmp(e->name, name) == 0) {
            return static_cast<ArchiveAnimation*>(e->object);
        }
    }
    return nullptr;
}

// Decides which entries the instance lookups see and which extend the scene range in DecodeImage.
bool Archive::IsSceneObjectType(int type) {
    switch (type) {
    case 19: case 28: case 29: case 30: case 31: case 32: case 33: case 34:
    case 37: case 39: case 40: case 51: case 53: case 54: case 56:
        return true;
    default:
        return false;
    }
}

// Returns the first match in table order, so a later entry with the same name is not reached. The
// result is also null when the entry is there but has no object.
void* Archive::GetInstance(const char* name, bool warn) {
    Touch();
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (IsSceneObjectType(m_Entries[i].type) && NameEquals(m_Entries[i].name, name)) {
            return m_Entries[i].object;
        }
    }
    if (warn) {
        DebugPrint("***did not find Instance %s in archive %s!\n", name ? name : "", m_FileName);
    }
    return nullptr;
}

void* Archive::GetInstanceAfter(const char* label, const char* name, bool warn) {
    Touch();
    int32_t i = 0;
    while (i < m_EntryCount && !(m_Entries[i].type == TYPE_LABEL && NameEquals(m_Entries[i].name, label))) {
        ++i;
    }
    // Steps past the label. If the label was not found, i already equals the entry count, so this
    // loop does not run and the end-of-archive message follows.
    for (++i; i < m_EntryCount; ++i) {
        if (m_Entries[i].type == TYPE_LABEL) {
            if (warn) {
                DebugPrint("***did not find Instance %s after %s in archive %s (hit next label)!\n", name ? name : "",
                           label ? label : "", m_FileName);
            }
            return nullptr;
        }
        if (IsSceneObjectType(m_Entries[i].type) && NameEquals(m_Entries[i].name, name)) {
            return m_Entries[i].object;
        }
    }
    if (warn) {
        DebugPrint("***did not find Instance %s after %s in archive %s (end of archive)!\n", name ? name : "",
                   label ? label : "", m_FileName);
    }
    return nullptr;
}

// Position n counts scene objects only, from 0, in table order. GetInstanceByIndex counts the same
// way, so one n gives the name and the object of the same entry.
const char* Archive::GetInstanceName(int32_t n) {
    Touch();
    for (int32_t i = 0; i < m_EntryCount && n >= 0; ++i) {
        // The type test comes first, so n goes down only on scene objects: with n = 2 two are
        // passed over and the third is returned. A negative n never enters the loop.
        if (IsSceneObjectType(m_Entries[i].type) && n-- == 0) {
            return m_Entries[i].name;
        }
    }
    return nullptr;
}

void* Archive::GetInstanceByIndex(int32_t n) {
    Touch();
    for (int32_t i = 0; i < m_EntryCount && n >= 0; ++i) {
        if (IsSceneObjectType(m_Entries[i].type) && n-- == 0) {
            return m_Entries[i].object;
        }
    }
    return nullptr;
}

// Sums counts stored in the file's header, not the decoded entries. After Fail the header is
// zeroed, so the result is 0.
int32_t Archive::GetObjectCount() const {
    int32_t sum = 0;
    for (int offset : kHeaderCountOffsets) {
        sum += ReadU16(m_Header + offset);
    }
    return sum;
}

// Four types are answered from header fields; for the others the table is scanned.
int32_t Archive::GetCountOfType(int type) const {
    switch (type) {
    case 53:
        return ReadU16(m_Header + 58);
    case 54:
        return ReadU16(m_Header + 60);
    case 56:
        return ReadU16(m_Header + 62);
    case 57:
        return ReadU16(m_Header + 68);
    default: {
        int32_t n = 0;
        for (int32_t i = 0; i < m_EntryCount; ++i) {
            n += m_Entries[i].type == type ? 1 : 0;
        }
        return n;
    }
    }
}

void* Archive::GetNthOfType(int32_t n, int type) {
    Touch();
    for (int32_t i = 0; i < m_EntryCount && n >= 0; ++i) {
        if (m_Entries[i].type == type && n-- == 0) {
            return m_Entries[i].object;
        }
    }
    return nullptr;
}

// Stops at capacity, so a full array may mean that more entries exist. A null array gives 0, and
// null objects are stored like others.
int32_t Archive::GetAllOfType(void** array, int32_t capacity, int type) {
    Touch();
    int32_t n = 0;
    for (int32_t i = 0; i < m_EntryCount && n < capacity; ++i) {
        if (m_Entries[i].type == type && array) {
            array[n++] = m_Entries[i].object;
        }
    }
    return n;
}

// The size is written only when the file is found; otherwise the caller's variable keeps its old
// value. The returned memory belongs to the archive.
void* Archive::GetFile(const char* name, int32_t* size, bool warn) {
    Touch();
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (m_Entries[i].type == TYPE_FILE && NameEquals(m_Entries[i].name, name)) {
            if (size) {
                *size = static_cast<int32_t>(m_Entries[i].size);
            }
            return m_Entries[i].object;
        }
    }
    if (warn) {
        DebugPrint("***did not find file %s in archive %s!\n", name ? name : "", m_FileName);
    }
    return nullptr;
}

void* Archive::GetFirstFile(int32_t* size) {
    Touch();
    for (int32_t i = 0; i < m_EntryCount; ++i) {
        if (m_Entries[i].type == TYPE_FILE) {
            if (size) {
                *size = static_cast<int32_t>(m_Entries[i].size);
            }
            return m_Entries[i].object;
        }
    }
    return nullptr;
}

// The operations are copied, so the caller's structure need not stay alive. Null clears them, and
// FindModelAfter then returns null.
void SetArchiveSceneOps(const ArchiveSceneOps* ops) {
    g_SceneOps = ops ? *ops : ArchiveSceneOps();
    g_SceneOpsSet = ops != nullptr;
}

const ArchiveSceneOps* GetArchiveSceneOps() { return g_SceneOpsSet ? &g_SceneOps : nullptr; }

// The first scene object after the label decides the result; later ones are not tried. An
// unclaimed model is claimed and handed out. One already claimed is cloned if clone is set,
// otherwise the same model is claimed and returned again.
void* Archive::FindModelAfter(const char* label, bool clone, bool warn) {
    Touch();
    int32_t i = 0;
    while (i < m_EntryCount && !(m_Entries[i].type == TYPE_LABEL && NameEquals(m_Entries[i].name, label))) {
        ++i;
    }
    // The last entry is the name block, never a model.
    for (++i; i < m_EntryCount - 1; ++i) {
        if (m_Entries[i].type == TYPE_LABEL) {
            if (warn) {
                DebugPrint("***did not find any models after %s in archive %s (hit next label)!\n", label ? label : "",
                           m_FileName);
            }
            return nullptr;
        }
        if (!IsSceneObjectType(m_Entries[i].type)) {
            continue;
        }
        void* model = m_Entries[i].object;
        // Returns without a message, even when warn is set.
        if (model == nullptr || !g_SceneOpsSet) {
            return nullptr;
        }
        if (clone && g_SceneOps.isClaimed(model)) {
            return g_SceneOps.clone(model);
        }
        g_SceneOps.claim(model);
        return model;
    }
    if (warn) {
        DebugPrint("***did not find any models after %s in archive %s (end of archive)!\n", label ? label : "",
                   m_FileName);
    }
    return nullptr;
}

// The header's count is only an upper limit: the loop also ends at the first null name, which
// means the scene objects have run out. Each step rescans the table from its start.
void* Archive::FindItemContaining(const char* text) {
    Touch();
    const int32_t count = GetObjectCount();
    for (int32_t n = 0; n < count; ++n) {
        const char* name = GetInstanceName(n);
        if (name == nullptr) {
            break;
        }
        if (ContainsNoCase(name, text)) {
            return GetInstanceByIndex(n);
        }
    }
    return nullptr;
}

// --- The archive list ----------------------------------------------------------------

namespace {

// The room an archive record takes in a bank slot it is streamed into: the record's fields
// in their stored 32-bit layout (table pointer 4, header 128, entry table 4, id 4, the
// embedded file 72, status 4, data 4, three flags 4, list links 8, bank slot 4,
// shared-texture source 4, hold frames 4, entry ranges 24, references 4, file name 64,
// and the loader's name block and buffer 8). The managers' slot budgets are sized for
// this; our in-memory record is larger (64-bit pointers, the per-kind counts) but lives on
// the heap, so it does not take the slot room of a file.
constexpr uint32_t kSlotRecordSize = 344;

} // namespace

// Returns at once with a reference the caller must release; the reading happens in later updates.
// An archive that was already listed may be in any state, failed included, so check the state
// before using its contents.
Archive* StreamArchive(const char* name, int32_t id, int32_t holdFrames) {
    char normal[Archive::NAME_LENGTH];
    NormaliseArchiveName(name, normal);
    if (Archive* found = ReferenceArchive(normal, id)) {
        return found;
    }
    Archive* archive = g_Creator ? g_Creator(id, normal) : new Archive(id, normal);
    if (archive == nullptr) {
        DebugPrint("out of memory creating archive %s\n", normal);
        return nullptr;
    }
    archive->m_RefCount = 1;
    archive->m_Keep = 0;
    archive->m_ReleasePending = 0;
    archive->m_BankSlot = nullptr;
    archive->m_HoldFrames = holdFrames;
    archive->Link();
    return archive;
}

Archive* StreamArchiveToSlot(const char* name, int32_t id, T_BANKSLOT* slot, int32_t holdFrames) {
    char normal[Archive::NAME_LENGTH];
    NormaliseArchiveName(name, normal);
    // When the archive is already listed the slot is not touched and its use count stays as it
    // was, so the run passed in remains the caller's concern.
    if (Archive* found = ReferenceArchive(normal, id)) {
        return found;
    }
    if (slot == nullptr) {
        return nullptr;
    }
    // Counts this archive as a user of the run; UnloadNow takes the count back and frees the run
    // at zero.
    ++slot->useCount;
    // Room for the archive record is set aside in the run as well (the record itself is on
    // the heap).
    slot->Memalign(1, kSlotRecordSize);
    Archive* archive = g_Creator ? g_Creator(id, normal) : new Archive(id, normal);
    if (archive == nullptr) {
        DebugPrint("out of memory creating archive %s\n", normal);
        --slot->useCount;
        return nullptr;
    }
    archive->m_RefCount = 1;
    archive->m_BankSlot = slot;
    archive->m_HoldFrames = holdFrames;
    archive->Link();
    return archive;
}

// Blocks until the archive is loaded or has failed, picking up from wherever streaming has got to.
// Held, failed or releasing archives are left as they are.
void LoadArchiveNow(Archive* archive) {
    if (archive == nullptr || archive->m_State == ARCHIVE_LOADED) {
        return;
    }
    if (archive->m_File.IsOpen()) {
        DebugPrint("archive is open but has not completed reading, USE STREAM ARCHIVE\n");
    }
    if (archive->m_State == ARCHIVE_READING) {
        // Finish the streamed read that is out; its buffer stays in use.
        while (!archive->m_File.IsReadDone()) {
            // Gives up the processor between checks instead of spinning while the read completes.
            Sleep(1);
        }
        archive->m_State = archive->EndRead() ? ARCHIVE_READ : ARCHIVE_FAILED;
    } else if (archive->m_State == ARCHIVE_QUEUED) {
        if (!archive->ReadNow()) {
            archive->m_State = ARCHIVE_FAILED;
            return;
        }
        archive->AfterRead();
        archive->m_State = ARCHIVE_READ;
    }
    if (archive->m_State == ARCHIVE_READ) {
        archive->FinishLoad();
    }
}

// Returns the archive even when loading failed, so the caller must check its state. Null means
// that no archive could be created.
Archive* LoadArchive(const char* name, int32_t id) {
    DebugPrint("WARNING LoadArchive (**blocking**) for archive %s\n***THIS FUNCTION IS BEING PHASED OUT, PLEASE "
               "CHANGE YOUR CODE TO USE StreamArchive OR ReferenceArchive***\n",
               name ? name : "");
    Archive* archive = StreamArchive(name, id, -1);
    LoadArchiveNow(archive);
    return archive;
}

// Finds an archive by name, and by id unless id is negative, and adds a reference. One on its way
// out is still listed with its objects in place, so putting the state back is enough to revive it.
Archive* ReferenceArchive(const char* name, int32_t id) {
    char normal[Archive::NAME_LENGTH];
    NormaliseArchiveName(name, normal);
    for (Archive* a = g_First; a; a = a->m_Next) {
        if (a->m_Valid && (id < 0 || a->m_Id == id) && NameEquals(a->m_FileName, normal)) {
            // Only an archive whose objects were made can be revived as loaded; a
            // failed one never reaches these states while it can still be found.
            if (a->m_State == ARCHIVE_RELEASE_REQUESTED || a->m_State == ARCHIVE_UNLOADING) {
                a->m_State = a->m_ObjectsCreated ? ARCHIVE_LOADED : ARCHIVE_FAILED;
            }
            a->AddReference();
            return a;
        }
    }
    return nullptr;
}

// Takes a reference only if the archive is fully loaded; a held one does not count. The trial
// reference is dropped again otherwise, which marks the archive for release if nobody else holds
// it.
Archive* GetLoadedArchive(const char* name, int32_t id) {
    Archive* a = ReferenceArchive(name, id);
    if (a && a->GetState() != ARCHIVE_LOADED) {
        a->DropReference();
        return nullptr;
    }
    return a;
}

// True for an archive in any state, including one that failed or is about to unload. No reference
// is taken.
bool IsArchiveListed(const char* name, int32_t id) {
    char normal[Archive::NAME_LENGTH];
    NormaliseArchiveName(name, normal);
    for (Archive* a = g_First; a; a = a->GetNext()) {
        if ((id < 0 || a->GetId() == id) && NameEquals(a->GetFileName(), normal)) {
            return true;
        }
    }
    return false;
}

Archive* FindArchive(const char* name) {
    // An empty name is refused first because normalising would turn it into ".arc".
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    char normal[Archive::NAME_LENGTH];
    NormaliseArchiveName(name, normal);
    // No reference is taken, so the result stays valid only while something else keeps the archive
    // listed.
    for (Archive* a = g_First; a; a = a->GetNext()) {
        if (NameEquals(a->GetFileName(), normal)) {
            return a;
        }
    }
    return nullptr;
}

// Clears the caller's pointer and drops its reference. Nothing is freed here: at zero the archive
// is only marked, and UpdateArchives removes it later.
void ReleaseArchive(Archive** archive) {
    if (archive == nullptr) {
        return;
    }
    Archive* a = *archive;
    *archive = nullptr;
    if (a == nullptr) {
        return;
    }
    --a->m_RefCount;
    if (a->m_RefCount == 0 && !a->m_Keep) {
        a->m_ReleasePending = 1;
        return;
    }
    DebugPrint("Archive %s references reduced to %d\n", a->m_FileName, a->m_RefCount);
    if (a->m_RefCount < 0) {
        DebugPrint("Archive %s NEGATIVE references reduced to %d\n", a->m_FileName, a->m_RefCount);
    }
}

// Opens the file just to ask its size, whether or not the archive is loaded; -1 means it did not
// open.
int32_t GetArchiveFileSize(const char* name) {
    char normal[Archive::NAME_LENGTH];
    NormaliseArchiveName(name, normal);
    Cfile file;
    if (!file.Open(normal, 0)) {
        return -1;
    }
    const int32_t size = file.GetSize();
    file.Close();
    return size;
}

// Takes effect for archives constructed from now on and adds no reference.
void SetSharedTextureArchive(Archive* archive) { g_SharedTexture = archive; }
Archive* GetSharedTextureArchive() { return g_SharedTexture; }
Archive* GetFirstArchive() { return g_First; }

void UpdateArchives() {
    Archive* next = nullptr;
    for (Archive* a = g_First; a; a = next) {
        // Fetched first because UnloadNow deletes the current archive.
        next = a->m_Next;
        // The unloading state was set in an earlier pass, which leaves time for ReferenceArchive
        // to revive the archive before it is removed here.
        if (a->m_State == ARCHIVE_UNLOADING) {
            a->m_State = ARCHIVE_UNLOADED;
            if (g_SharedTexture == a) {
                g_SharedTexture = nullptr;
            }
            a->Unlink();
            a->UnloadNow();
        } else {
            a->Update();
        }
    }
    // Runs after the archives, so a bank whose last run was freed in this pass can be deleted in
    // the same pass.
    T_ARCBANK::UpdateBanks();
}

// Unloads regardless of references, keep flags and state, so pointers still held elsewhere become
// invalid. Unlink moves g_First on, which is what ends the loop.
void UnloadAllArchives() {
    while (g_First) {
        Archive* a = g_First;
        if (a->m_RefCount > 0) {
            DebugPrint("Archive %s unloaded with %d references still held\n", a->m_FileName, a->m_RefCount);
        }
        if (g_SharedTexture == a) {
            g_SharedTexture = nullptr;
        }
        a->Unlink();
        a->UnloadNow();
    }
}
