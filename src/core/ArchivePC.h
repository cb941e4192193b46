#pragma once
// The PC archive class: turns an archive's typed entries into objects through a
// table from entry type to factory {create, map, destroy}.
//
// Built in now: 0 embedded file and 38 raw data (the record itself), 65 (left as in
// the file) and 255 labels. Other types get their factories from the subsystems that
// own them (RegisterType: the scene's nodes, meshes and animations, the renderer's
// effects); until then their entries get a null object and a log line.
// A record that does not fit its entry fails the whole archive (state 255).
//
// Types whose objects are small and many (animations and their tracks) reserve a fixed
// number of bytes per entry (ReserveObjectBytes): one block per archive, sized from the
// entry counts, holds them all and is freed as a whole after the objects are destroyed.
// Memory a factory allocates later on its own (a block decoded on first use) can be
// handed to the archive (AdoptMemory) to be freed with it.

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

class ArchivePC : public Archive {
public:
    static constexpr int TYPE_COUNT = 256;
    static constexpr uint8_t TYPE_UNTOUCHED = 65;

    ArchivePC(int32_t id, const char* fileName);
    ~ArchivePC() override;

    // Makes ArchivePC the class StreamArchive creates.
    static void Install();
    static Archive* Create(int32_t id, const char* fileName);
    // Sets (or with all-null members clears) the factory of an entry type.
    static void RegisterType(int type, const ArchiveEntryType& factory);
    static const ArchiveEntryType* GetType(int type);
    // Called with each archive whose objects are destroyed, before they go: the material
    // animations (scene/) that its materials added are dropped through it. The set of
    // animations installs it when it is first used; until then there is nothing to drop.
    using UnloadHook = void (*)(const void* archive);
    static void SetUnloadHook(UnloadHook hook);
    // Back to the built-in table (no map passes, no scene operations).
    static void ResetTypes();
    // Adds a pass run after mapping, in the order added (once per pass).
    static void RegisterMapPass(ArchiveMapPass pass);
    // Bytes each entry of the type may take from the archive's object block (0: none).
    static void ReserveObjectBytes(int type, uint32_t bytes);

    // `bytes` (rounded up to 8) from the object block, 8-aligned; null (logged) when
    // the block is used up. Only while the objects are created or mapped.
    void* TakeObjectMemory(size_t bytes);
    // Frees `block` (from MemAlloc) when the objects are destroyed; false (the block is
    // freed at once) when no memory was left to note it.
    bool AdoptMemory(void* block);

    bool CreateObjects() override;
    bool MapData() override;
    void DestroyObjects() override;

    // The animation of that name (FindAnimation).
    ArchiveAnimation* GetTable(const char* name) { return FindAnimation(name); }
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
    void FreeObjectMemory();

    bool m_Created;
    uint8_t* m_ObjectBlock;    // the block of reserved object bytes (MemAlloc)
    size_t m_ObjectBlockSize;
    size_t m_ObjectBlockUsed;
    void** m_Adopted;          // blocks freed with the objects (MemAlloc)
    int32_t m_AdoptedCount;
    int32_t m_AdoptedCapacity;
};
