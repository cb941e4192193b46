#pragma once
// Archives: the ".arc" files that carry almost all game data, and the manager that
// lists, loads, streams, references and unloads them.
//
// An archive is read whole into one buffer (from the heap, or from a bank slot run),
// its 128-byte header and 16-byte entry table are checked and decoded here, and
// the concrete archive class turns the entries into objects through three steps it
// fills in: CreateObjects, MapData and DestroyObjects. The class is made through
// the creator set with SetArchiveCreator (the PC loader registers its own); without
// one, the base class is used, which creates only embedded files (types 0 and 38).
//
// States: 0 loaded, 1 reading, 2 read, 3 release requested, 4 unloading,
// 5 unloaded, 6 queued, 7 held, 255 failed. Reference counted: at zero references
// an archive that is not kept unloads over the next three frames unless it is
// referenced again. Main thread only (the reads run on the streaming worker).

#include "core/Cfile.h"

#include <cstdint>

struct T_BANKSLOT;

enum ArchiveState : uint32_t {
    ARCHIVE_LOADED = 0,
    ARCHIVE_READING = 1,
    ARCHIVE_READ = 2,
    ARCHIVE_RELEASE_REQUESTED = 3,
    ARCHIVE_UNLOADING = 4,
    ARCHIVE_UNLOADED = 5,
    ARCHIVE_QUEUED = 6,
    ARCHIVE_HELD = 7,
    ARCHIVE_FAILED = 255,
};

class ArchiveAnimation;

// One decoded entry of the table.
struct ArchiveEntry {
    void* object;          // the entry's object once created (null otherwise)
    const uint8_t* record; // the record in the buffer (null when it has no bytes)
    uint32_t recordOffset; // offset in the data area
    uint32_t identity;     // word 0 in the file (image identity for types 1 and 52)
    const char* name;      // in the name block, or "*NN" for entries without a name
    uint32_t size;         // 24-bit record size
    uint8_t type;
};

class Archive {
public:
    static constexpr int NAME_LENGTH = 64;
    static constexpr int HEADER_SIZE = 128;
    static constexpr int ENTRY_SIZE = 16;
    static constexpr uint8_t TYPE_FILE = 0;
    static constexpr uint8_t TYPE_RAW = 38;
    static constexpr uint8_t TYPE_LABEL = 255;

    Archive(int32_t id, const char* fileName);
    virtual ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    virtual bool IsLoaded() const { return m_State == ARCHIVE_LOADED; }

    // --- Steps a concrete archive class fills in ------------------------------------
    // Makes the entries' objects (entry.object). The base makes types 0 and 38 (the
    // record's address). False fails the load (state 255).
    virtual bool CreateObjects();
    // Links the objects to one another. The base does nothing.
    virtual bool MapData() { return true; }
    // Destroys the objects (called once before the memory goes back).
    virtual void DestroyObjects();

    // --- Loading --------------------------------------------------------------------
    // One frame of the streamed load and of the release (6 -> 1 -> 2 -> 0; 0 -> 3 -> 0/4).
    virtual void StreamStep();
    // Reads the whole file at once and decodes the table; false -> state 255.
    virtual bool ReadNow();
    virtual void AfterRead() {}
    // Creates and maps the objects; state 0 (or 255 when a step fails).
    virtual bool FinishLoad();
    // Destroys the objects, gives back the memory and deletes the archive.
    virtual void UnloadNow();
    virtual void Update();
    virtual void Touch() {}

    // --- Lookups (names compare without regard to case) -----------------------------
    void* GetInstance(const char* name, bool warn = true);
    void* GetInstanceAfter(const char* label, const char* name, bool warn = true);
    const char* GetInstanceName(int32_t n);
    void* GetInstanceByIndex(int32_t n);
    // Sum of the header's fifteen per-kind object counts.
    int32_t GetObjectCount() const;
    int32_t GetCountOfType(int type) const;
    void* GetNthOfType(int32_t n, int type);
    int32_t GetAllOfType(void** array, int32_t capacity, int type);
    // An embedded file's data and its 24-bit size.
    void* GetFile(const char* name, int32_t* size, bool warn = true);
    void* GetFirstFile(int32_t* size);
    void* FindItemContaining(const char* text);
    static bool IsSceneObjectType(int type);
    // The animation of an entry of type 41 whose name equals `name` ignoring case (the
    // first in table order); null when there is none or its type is not registered.
    ArchiveAnimation* FindAnimation(const char* name);
    // Hands out the first model (scene object) after a label, up to the next label. The
    // model is marked claimed and returned; when `clone` is set and it is claimed
    // already, a clone of it is returned instead. Null (logged when warn) when there is
    // none, or without scene objects registered (SetArchiveSceneOps).
    void* FindModelAfter(const char* label, bool clone, bool warn = true);

    // --- Reference counting ---------------------------------------------------------
    // A new reference cancels a release that is pending.
    void AddReference() {
        ++m_RefCount;
        m_ReleasePending = 0;
    }
    // Takes back a reference that a look-up just took. Back at zero (and not kept),
    // the release that the look-up cancelled is pending again.
    void DropReference();
    void SetKeep(bool keep);
    int32_t GetRefCount() const { return m_RefCount; }

    uint32_t GetState() const { return m_State; }
    void SetState(uint32_t state) { m_State = state; }
    int32_t GetId() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    const char* GetFileName() const { return m_FileName; }
    int32_t GetHoldFrames() const { return m_HoldFrames; }
    void SetHoldFrames(int32_t frames) { m_HoldFrames = frames; }
    bool IsReleasePending() const { return m_ReleasePending != 0; }
    bool IsKept() const { return m_Keep != 0; }
    bool IsValid() const { return m_Valid != 0; }
    void SetValid(bool valid) { m_Valid = valid ? 1 : 0; }
    T_BANKSLOT* GetBankSlot() const { return m_BankSlot; }
    Archive* GetSharedTextureSource() const { return m_SharedTextureSource; }
    const uint8_t* GetHeader() const { return m_Header; }
    const uint8_t* GetData() const { return m_Buffer; }
    int32_t GetDataSize() const { return m_BufferSize; }
    int32_t GetEntryCount() const { return m_EntryCount; }
    // Entries of a type in the decoded table (the name block's entry included).
    int32_t CountEntriesOfType(int type) const {
        return (type >= 0 && type < 256) ? static_cast<int32_t>(m_TypeCounts[type]) : 0;
    }
    ArchiveEntry* GetEntry(int32_t index) {
        return (index >= 0 && index < m_EntryCount) ? &m_Entries[index] : nullptr;
    }
    // Entry ranges: 0 images (types 1, 12, 52), 1 materials (2), 2 scene objects;
    // first > last when the archive has none.
    enum RangeKind { RANGE_IMAGES = 0, RANGE_MATERIALS = 1, RANGE_SCENE = 2 };
    int32_t GetRangeFirst(int kind) const { return (kind >= 0 && kind < 3) ? m_Ranges[kind][0] : -1; }
    int32_t GetRangeLast(int kind) const { return (kind >= 0 && kind < 3) ? m_Ranges[kind][1] : -2; }
    Archive* GetNext() const { return m_Next; }
    Archive* GetPrev() const { return m_Prev; }

    // Checks the image (header, entry table, records, name block) and decodes the
    // table. False (logged) for anything that does not fit the buffer.
    bool DecodeImage(uint8_t* buffer, int32_t size);

protected:
    Cfile m_File;

private:
    friend Archive* StreamArchiveToSlot(const char*, int32_t, T_BANKSLOT*, int32_t);
    friend Archive* StreamArchive(const char*, int32_t, int32_t);
    friend void ReleaseArchive(Archive**);
    friend Archive* ReferenceArchive(const char*, int32_t);
    friend void UpdateArchives();
    friend void LoadArchiveNow(Archive*);
    friend void UnloadAllArchives();

    void Link();
    void Unlink();
    bool StartRead();
    bool EndRead();
    void Fail(const char* why);
    void FreeBuffer();
    bool IsReleaseDue() const;

    uint8_t m_Header[HEADER_SIZE];
    ArchiveEntry* m_Entries;
    int32_t m_EntryCount;
    int32_t m_Id;
    uint32_t m_State;
    uint8_t* m_Buffer;      // the file image
    int32_t m_BufferSize;
    uint8_t* m_DataArea;    // buffer + 128 + 16N
    uint8_t m_Valid;
    uint8_t m_ReleasePending;
    uint8_t m_Keep;
    Archive* m_Next;
    Archive* m_Prev;
    T_BANKSLOT* m_BankSlot;
    Archive* m_SharedTextureSource;
    int32_t m_HoldFrames;
    int32_t m_Ranges[3][2]; // images, materials, scene objects: first and last entry
    uint32_t m_TypeCounts[256];
    int32_t m_RefCount;
    bool m_ObjectsCreated;
    char m_FileName[NAME_LENGTH];
};

// What the archive asks of its scene objects (the scene registers them; objects are
// the entries' objects of the scene-object types).
struct ArchiveSceneOps {
    bool (*isClaimed)(void* model) = nullptr;
    void (*claim)(void* model) = nullptr;
    void* (*clone)(void* model) = nullptr;
    // Takes back a handed-out node if it is `master` or one of its copies.
    bool (*releaseCopy)(void* master, void* node) = nullptr;
    // Empties a node's child list (the children are not deleted).
    void (*clearChildren)(void* node) = nullptr;
    // Unclaims `parent` when it is `instance`, else unlinks `instance` from its children.
    bool (*detachChild)(void* parent, void* instance) = nullptr;
};
// Null (or no call) leaves the archive without scene objects to hand out.
void SetArchiveSceneOps(const ArchiveSceneOps* ops);
const ArchiveSceneOps* GetArchiveSceneOps();

// Makes the archive object for a name (the concrete loader class); null on failure.
using ArchiveCreator = Archive* (*)(int32_t id, const char* fileName);
void SetArchiveCreator(ArchiveCreator creator);

// Appends ".arc" when the fourth character from the end is not '.'; the result is at
// most 63 characters. `out` holds Archive::NAME_LENGTH bytes.
void NormaliseArchiveName(const char* name, char* out);

Archive* StreamArchive(const char* name, int32_t id, int32_t holdFrames);
inline Archive* StreamArchive(const char* name, int32_t holdFrames = -1) { return StreamArchive(name, -1, holdFrames); }
Archive* StreamArchiveToSlot(const char* name, int32_t id, T_BANKSLOT* slot, int32_t holdFrames);
inline Archive* StreamArchiveToSlot(const char* name, T_BANKSLOT* slot, int32_t holdFrames) {
    return StreamArchiveToSlot(name, -1, slot, holdFrames);
}
Archive* LoadArchive(const char* name, int32_t id = -1);
void LoadArchiveNow(Archive* archive);
Archive* ReferenceArchive(const char* name, int32_t id = -1);
Archive* GetLoadedArchive(const char* name, int32_t id = -1);
bool IsArchiveListed(const char* name, int32_t id = -1);
Archive* FindArchive(const char* name);
void ReleaseArchive(Archive** archive);
int32_t GetArchiveFileSize(const char* name);
void SetSharedTextureArchive(Archive* archive);
Archive* GetSharedTextureArchive();
// The per-frame upkeep: unloads, advances every archive, then the banks' upkeep.
void UpdateArchives();
Archive* GetFirstArchive();
// Unloads every listed archive now (shut-down and tests).
void UnloadAllArchives();
