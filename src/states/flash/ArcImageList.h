#pragma once
// A small set of archives, each holding the pictures (or models) of one item, streamed
// in and out in the background while a screen runs. The owner adds entries by archive
// name and an id of its own, calls Update every frame, asks whether an entry is ready
// and fetches materials, images, instances or fonts from it. Entries stream in order of
// their priority (lower first). Releasing is polled: an archive still streaming is
// released once it has loaded, and a released entry is free again once its archive has
// left the list (or at once when someone else still holds it).
//
// Entry states: 0 waiting to stream, 1 streaming, 2 ready, 3 released (waiting until
// the archive is no longer listed), 4 release pending (the archive is still loading).

#include <cstdint>

class Archive;
class T_ARCBANK;

class ArcImageList {
public:
    struct Entry {
        char name[32] = {};
        bool inUse = false;
        int32_t state = 0;
        bool referenceExisting = false;
        Archive* archive = nullptr;
        T_ARCBANK* source = nullptr;
        int32_t priority = 0x7FFFFFFF;
        int32_t id = 0;
        int32_t slots = 1;

        void Reset();
        // One step of the entry; its state, or -1 when not in use.
        int32_t Update();
        void Release();
    };

    ArcImageList();
    ~ArcImageList();
    ArcImageList(const ArcImageList&) = delete;
    ArcImageList& operator=(const ArcImageList&) = delete;

    // Releases every entry and makes n (at least 1) free entries.
    void SetCapacity(int32_t n);
    // False when no entry is free or without a bank.
    bool Add(int32_t id, T_ARCBANK* source, const char* archiveName, bool referenceExisting);
    // Takes over the caller's reference to an archive.
    bool AddLoaded(int32_t id, Archive* archive);
    void SetPriority(int32_t index, int32_t priority);
    void SetSlots(int32_t id, int32_t n);

    Entry* FindByName(const char* name);
    Entry* FindById(int32_t id);
    Entry* FindAnyById(int32_t id);
    Archive* GetArchive(int32_t id);

    void* GetMaterial(int32_t id, const char* name);
    void* GetImage(int32_t id, const char* name);
    void* GetInstance(int32_t id, const char* name);
    void* GetInstanceAfter(int32_t id, const char* label, const char* name);
    void* FindModelAfter(int32_t id, const char* label, bool clone);
    void* GetFont(int32_t id, const char* name);
    static void* GetMaterial(Entry* entry, const char* name);
    static void* GetImage(Entry* entry, const char* name);
    static void* GetInstance(Entry* entry, const char* name);
    static void* GetInstanceAfter(Entry* entry, const char* label, const char* name);
    static void* FindModelAfter(Entry* entry, const char* label, bool clone);
    static void* GetFont(Entry* entry, const char* name);

    bool AllReady() const;
    bool IsReady(int32_t id);
    bool AllIdle() const;
    bool IsFree(int32_t id);
    void Remove(int32_t id);
    void ReleaseAll();
    void ClearChanged();
    void Update();

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetUsed() const { return m_Used; }
    Entry& GetEntry(int32_t index) { return m_Entries[index]; }
    bool BecameAllReady() const { return m_BecameAllReady; }
    bool BecameAllIdle() const { return m_BecameAllIdle; }
    bool IsChanged() const { return m_Changed; }

private:
    Entry* FreeEntry();
    static Entry* Ready(Entry* entry);

    Entry m_Own;
    Entry* m_Entries = &m_Own;
    Entry* m_LastFound = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Used = 0;
    bool m_AllReady = false;
    bool m_AllIdle = true;
    bool m_Sorted = false;
    bool m_Changed = false;
    bool m_BecameAllReady = false;
    bool m_BecameAllIdle = false;
};
