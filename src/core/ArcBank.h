#pragma once
// Archive banks: fixed blocks of memory cut into equal slots, into which archives
// are streamed so that loading and unloading does not fragment the heap. A run of
// consecutive free slots is claimed for an archive and freed when the archive
// unloads. A sub-bank's memory is a run of slots of its parent bank.
//
// Each slot has a T_BANKSLOT record; the first record of a run is also a bump
// allocator over the whole run.

#include <cstdint>

class Archive;
class T_ARCBANK;

struct T_BANKSLOT {
    uint8_t used;        // part of a claimed run
    int8_t useCount;     // archives created in the run (first slot)
    uint8_t spare;       // cleared when the run is claimed
    uint32_t runLength;  // slots in the run (first slot), 0 on the others
    T_ARCBANK* bank;
    uint8_t* start;      // this slot's memory
    uint8_t* limit;      // end of the run (set when claimed)
    uint8_t* current;    // bump pointer

    // Next `size` bytes at `alignment` (a power of two) in the run; null when they do
    // not fit (logged).
    void* Memalign(uint32_t alignment, uint32_t size);
    // Memalign, then the rest of the run goes to the caller too: `size` grows by it.
    void* MemalignRest(uint32_t alignment, uint32_t* size);
    void* Malloc(uint32_t size) { return Memalign(1, size); }
    void Reset(T_ARCBANK* owner, uint8_t* memory);
};

class T_ARCBANK {
public:
    static constexpr int NAME_LENGTH = 64;

    // The shared pool of slot records (set up once at start, released at exit).
    static bool InitSlotPool(uint32_t count);
    static void ReleaseSlotPool();

    // A bank (listed, no memory yet) with the parent's memory kind; a root bank
    // (parent null) has kind 0. Null when the heap refuses.
    static T_ARCBANK* CreateSubBank(T_ARCBANK* parent, int32_t parentSlots, const char* name);
    static T_ARCBANK* CreateSubBank(const char* name) { return CreateSubBank(nullptr, 0, name); }
    // The same with memory kind 3; null when a parent is given with fewer than 1 slot.
    static T_ARCBANK* CreateSubBankKind3(T_ARCBANK* parent, int32_t parentSlots, const char* name);
    static T_ARCBANK* CreateSubBankKind3(const char* name) { return CreateSubBankKind3(nullptr, 0, name); }

    // Deleted at once with the release-at-once flag, else when empty (UpdateBanks); a
    // release-at-once bank whose runs are not all free yet also waits until they are.
    // The caller's pointer is cleared.
    static void Release(T_ARCBANK** bank);
    // Deletes the delete-pending banks whose slots are all free.
    static void UpdateBanks();
    // Every bank, for tests and shut-down.
    static T_ARCBANK* GetFirstBank();
    static void DeleteAllBanks();

    virtual ~T_ARCBANK();

    bool SetMemoryKind(uint32_t kind);
    // Gives the bank its memory (see the derivation rules for sub-banks in the .cpp).
    bool Allocate(int32_t slotCount, uint32_t slotSize, uint32_t flags);
    // Claims a run of `count` slots (from the top when the low byte of flags is set).
    T_BANKSLOT* GetSlots(int32_t count, const char* name, uint32_t flags);
    int32_t FindFreeSlots(int32_t count, bool fromTop);
    void FreeSlots(T_BANKSLOT* first);
    int32_t CountFreeSlots() const;
    int32_t LargestFreeRun() const;
    bool IsEmpty() const;

    Archive* StreamArchive(const char* name, int32_t slotCount, int32_t holdFrames, uint32_t flags);
    Archive* StreamArchiveWithID(const char* name, int32_t id, int32_t slotCount, int32_t holdFrames,
                                 uint32_t flags);
    Archive* GetLoadedArchive(const char* name, int32_t id = -1, int32_t unused = 0);
    // Slots an archive needs with headroom; -1 when the archive file is not there.
    static int32_t SlotsForArchive(const char* name, const T_ARCBANK* bank, bool exact);

    const char* GetName() const { return m_Name; }
    void SetName(const char* name);
    T_ARCBANK* GetParent() const { return m_Parent; }
    uint8_t* GetMemory() const { return m_Memory; }
    T_BANKSLOT* GetSlot(int32_t index) const;
    int32_t GetSlotCount() const { return m_SlotCount; }
    uint32_t GetSlotSize() const { return m_SlotSize; }
    uint32_t GetMemoryKind() const { return m_MemoryKind; }
    bool IsDeletePending() const { return m_DeletePending != 0; }
    void SetReleaseAtOnce(bool flag) { m_ReleaseAtOnce = flag ? 1 : 0; }
    T_ARCBANK* GetNext() const { return m_Next; }

protected:
    T_ARCBANK(T_ARCBANK* parent, int32_t parentSlots, const char* name, uint32_t kind);

private:
    T_ARCBANK* m_Next;
    T_ARCBANK* m_Prev;
    char m_Name[NAME_LENGTH];
    T_ARCBANK* m_Parent;
    T_BANKSLOT* m_ParentSlot;
    int32_t m_ParentSlots;
    uint8_t* m_Memory;
    T_BANKSLOT* m_Slots;
    int32_t m_SlotCount;
    uint32_t m_SlotSize;
    uint32_t m_MemoryKind;
    uint8_t m_DeletePending;
    uint8_t m_ReleaseAtOnce;
    uint8_t m_SlotsFromPool;
};
