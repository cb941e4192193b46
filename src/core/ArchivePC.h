#pragma once
// The PC archive class: turns an archive's typed entries into objects through a
// table from entry type to factory {create, map, destroy}.
//
// Built in now: 0 embedded file and 38 raw data (the record itself), 65 (left as in
// the file) and 255 labels. Other types get their factories from the subsystems that
// own them (RegisterType: the scene's nodes, meshes and animations, the renderer's
// effects); until then their entries get a null object and a log line.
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
    // Back to the built-in table (no map passes, no scene operations).
    static void ResetTypes();
    // Adds a pass run after mapping, in the order added (once per pass).
    static void RegisterMapPass(ArchiveMapPass pass);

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
    bool m_Created;
};
