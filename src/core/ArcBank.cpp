/*
 * Carves big blocks of memory into equal slots and hands out runs of neighbouring slots for
 * archives to stream into. A bank takes its block from the heap or, when it has a parent, from a
 * run of the parent's slots, so banks can nest. Memory inside a run is handed out by moving one
 * pointer forward and comes back as a whole when FreeSlots resets the run. Banks sit in one global
 * list and can draw their slot records from one shared pool. Allocate must succeed before a bank
 * can hand out slots, and a bank whose deletion is put off waits for UpdateBanks to find it empty.
 */
#include "core/ArcBank.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <cstdio>
#include <cstring>

namespace {

// Banks are linked in order of construction, newest at the tail; DeleteAllBanks relies on that
// order.
T_ARCBANK* g_FirstBank = nullptr;
T_ARCBANK* g_LastBank = nullptr;
// Optional: without a pool, or when it is exhausted, Allocate takes the slot records from MemAlloc
// instead.
PoolAllocator* g_SlotPool = nullptr;
void* g_SlotPoolMemory = nullptr;

// The concrete class behind both factory functions, with or without a parent; it adds no state or
// behaviour of its own.
class RootBank : public T_ARCBANK {
public:
    RootBank(T_ARCBANK* parent, int32_t parentSlots, const char* name, uint32_t kind)
        : T_ARCBANK(parent, parentSlots, name, kind) {}
};

const char kStars[] = "*****************************************";

// Whether a listed archive still has its data in the bank's slots.
bool HoldsArchives(const T_ARCBANK* bank) {
    // Looks from the archives' side, where IsEmpty looks at the slots' used flags; Release wants
    // both to agree before it deletes a bank at once.
    for (Archive* a = GetFirstArchive(); a; a = a->GetNext()) {
        if (a->GetBankSlot() != nullptr && a->GetBankSlot()->bank == bank) {
            return true;
        }
    }
    return false;
}

} // namespace

// --- T_BANKSLOT ---------------------------------------------------------------------

void T_BANKSLOT::Reset(T_ARCBANK* owner, uint8_t* memory) {
    // A free slot has limit equal to start, so it has no room: a Memalign of one byte or more on
    // it fails until GetSlots moves the limit.
    used = 0;
    useCount = 0;
    spare = 0;
    runLength = 0;
    bank = owner;
    start = memory;
    limit = memory;
    current = memory;
}

// Takes memory by moving current forward; there is no way to give back a single block. With
// current at 0x1004, alignment 16 and size 32, the block starts at 0x1010 and current becomes
// 0x1030. A failed call leaves current where it was.
void* T_BANKSLOT::Memalign(uint32_t alignment, uint32_t size) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        DebugPrint("T_BANKSLOT::Memalign: alignment %u is not a power of two\n", alignment);
        return nullptr;
    }
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(current) + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(limit);
    // The size is compared with the room left rather than added to the address, so a huge size
    // cannot wrap round. The first test must come first, or end - aligned would wrap when the
    // rounding passes the end.
    if (aligned > end || size > end - aligned) {
        const uint32_t slotSize = bank ? bank->GetSlotSize() : 0;
        DebugPrint("T_BANKSLOT::Memalign failed, wanted %d bytes [align=%d]\n", static_cast<int>(size),
                   static_cast<int>(alignment));
        DebugPrint("...only %d remaining from total size %d\n",
                   static_cast<int>(static_cast<intptr_t>(end) - static_cast<intptr_t>(aligned)),
                   static_cast<int>(slotSize * runLength));
        DebugPrint("Memalign(%d, %d) failed %d remain\n", static_cast<int>(alignment), static_cast<int>(size),
                   static_cast<int>(limit - current));
        return nullptr;
    }
    current = reinterpret_cast<uint8_t*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}

// Claims at least *size bytes, then everything left in the run, and reports the total through
// size. With 100 aligned bytes left and *size 40, Memalign takes 40, the other 60 are added and
// *size becomes 100. On failure *size is unchanged; a null size asks for zero bytes and leaves the
// rest unclaimed.
void* T_BANKSLOT::MemalignRest(uint32_t alignment, uint32_t* size) {
    void* p = Memalign(alignment, size ? *size : 0);
    if (p != nullptr && size != nullptr) {
        *size += static_cast<uint32_t>(limit - current);
        current = limit;
    }
    return p;
}

// --- T_ARCBANK ----------------------------------------------------------------------

bool T_ARCBANK::InitSlotPool(uint32_t count) {
    // Any earlier pool goes first, so banks whose records came from it must be gone by now: their
    // m_Slots would point into freed memory.
    ReleaseSlotPool();
    const size_t bytes = PoolAllocator::RequiredBytes(sizeof(T_BANKSLOT), count);
    g_SlotPoolMemory = MemAllocAligned(bytes, 128);
    if (g_SlotPoolMemory == nullptr) {
        DebugPrint("ERROR: no memory for %u bank slot records\n", count);
        return false;
    }
    g_SlotPool = new PoolAllocator(MEM_KIND_DEFAULT, g_SlotPoolMemory, sizeof(T_BANKSLOT), count);
    if (g_SlotPool == nullptr) {
        MemFreeAligned(g_SlotPoolMemory);
        g_SlotPoolMemory = nullptr;
        return false;
    }
    return true;
}

void T_ARCBANK::ReleaseSlotPool() {
    // The allocator object goes before the memory it manages.
    delete g_SlotPool;
    g_SlotPool = nullptr;
    MemFreeAligned(g_SlotPoolMemory);
    g_SlotPoolMemory = nullptr;
}

T_ARCBANK::T_ARCBANK(T_ARCBANK* parent, int32_t parentSlots, const char* name, uint32_t kind)
    : m_Next(nullptr), m_Prev(g_LastBank), m_Parent(parent), m_ParentSlot(nullptr),
      m_ParentSlots(parentSlots), m_Memory(nullptr), m_Slots(nullptr), m_SlotCount(0), m_SlotSize(0),
      m_MemoryKind(kind), m_DeletePending(0), m_ReleaseAtOnce(0), m_SlotsFromPool(0) {
    // Joins the list without any memory; Allocate brings that later.
    SetName(name);
    if (g_LastBank) {
        g_LastBank->m_Next = this;
    } else {
        g_FirstBank = this;
    }
    g_LastBank = this;
}

T_ARCBANK::~T_ARCBANK() {
    DebugPrint("arcbank %s was destructed\n", m_Name);
    // A sub-bank's memory belongs to its parent, so the run is handed back rather than freed; a
    // root bank frees its own block.
    if (m_Parent != nullptr) {
        if (m_ParentSlot != nullptr) {
            m_Parent->FreeSlots(m_ParentSlot);
        }
    } else if (m_Memory != nullptr) {
        MemFreeAligned(m_Memory);
    }
    if (m_Slots != nullptr) {
        // Records from a pool that has already been released are left alone, since their memory
        // went with it.
        if (m_SlotsFromPool && g_SlotPool) {
            g_SlotPool->Free(m_Slots);
        } else if (!m_SlotsFromPool) {
            MemFree(m_Slots);
        }
    }
    // Sub-banks of this bank lose their parent memory; they keep no pointer into it.
    for (T_ARCBANK* b = g_FirstBank; b; b = b->m_Next) {
        if (b->m_Parent == this) {
            b->m_Parent = nullptr;
            b->m_ParentSlot = nullptr;
            b->m_Memory = nullptr;
            // A count of 0 makes GetSlots refuse every request on the orphan. Its m_Slots stays
            // set so that its own destructor still frees the records, while the null m_Memory
            // keeps it from freeing a block that was the parent's.
            b->m_SlotCount = 0;
        }
    }
    if (m_Prev) {
        m_Prev->m_Next = m_Next;
    } else {
        g_FirstBank = m_Next;
    }
    if (m_Next) {
        m_Next->m_Prev = m_Prev;
    } else {
        g_LastBank = m_Prev;
    }
}

void T_ARCBANK::SetName(const char* name) {
    snprintf(m_Name, sizeof(m_Name), "%s", (name && name[0]) ? name : "un-named");
}

T_ARCBANK* T_ARCBANK::CreateSubBank(T_ARCBANK* parent, int32_t parentSlots, const char* name) {
    // The memory kind is inherited from the parent; a null parent gives a root bank of kind 0.
    // Nothing is reserved in the parent until Allocate runs.
    T_ARCBANK* bank = new RootBank(parent, parentSlots, name, parent ? parent->m_MemoryKind : 0);
    if (bank == nullptr) {
        DebugPrint("ERROR: out of memory creating bank %s\n", name ? name : "");
    }
    return bank;
}

T_ARCBANK* T_ARCBANK::CreateSubBankKind3(T_ARCBANK* parent, int32_t parentSlots, const char* name) {
    // Refused here because the parent's GetSlots would turn down a count below 1 anyway. A root
    // bank has no use for the count.
    if (parent != nullptr && parentSlots < 1) {
        return nullptr;
    }
    T_ARCBANK* bank = new RootBank(parent, parentSlots, name, 3);
    if (bank == nullptr) {
        DebugPrint("ERROR: out of memory creating bank %s\n", name ? name : "");
    }
    return bank;
}

bool T_ARCBANK::SetMemoryKind(uint32_t kind) {
    // The kind is used when the block is allocated, so it is fixed from then on.
    if (m_Memory != nullptr) {
        return false;
    }
    m_MemoryKind = kind;
    return true;
}

T_BANKSLOT* T_ARCBANK::GetSlot(int32_t index) const {
    if (m_Slots == nullptr || index < 0 || index >= m_SlotCount) {
        return nullptr;
    }
    return &m_Slots[index];
}

bool T_ARCBANK::Allocate(int32_t slotCount, uint32_t slotSize, uint32_t flags) {
    // A second call succeeds without looking at its arguments; the first layout stays.
    if (m_Memory != nullptr) {
        return true;
    }
    if (m_Parent != nullptr) {
        const uint64_t parentBytes = static_cast<uint64_t>(m_Parent->m_SlotSize) *
                                     static_cast<uint64_t>(m_ParentSlots > 0 ? m_ParentSlots : 0);
        // A sub-bank may leave out the count or the size, which is then worked out from the
        // parent's run. With 8 parent slots of 4096 bytes (32768 in all), a size of 1024 gives 32
        // slots, and a count of 5 gives 6553 bytes each with 3 bytes left over.
        if (slotCount < 1 && slotSize != 0) {
            slotCount = static_cast<int32_t>(parentBytes / slotSize);
        } else if (slotCount < 1) {
            slotCount = m_Parent->m_SlotCount;
            slotSize = m_Parent->m_SlotSize;
        } else if (slotSize == 0) {
            slotSize = static_cast<uint32_t>(parentBytes / static_cast<uint64_t>(slotCount));
        }
    }
    const uint64_t bytes = static_cast<uint64_t>(slotCount > 0 ? slotCount : 0) * slotSize;
    // The 64-bit product is checked before it is narrowed to 32 bits for the parent's Malloc. A
    // root bank that leaves out the count or size also ends here.
    if (slotCount < 1 || slotSize == 0 || bytes > 0x7FFFFFFFull) {
        DebugPrint("ERROR: ArcBank %s: cannot allocate %d slots of %u bytes\n", m_Name, slotCount, slotSize);
        return false;
    }
    uint8_t* memory = nullptr;
    if (m_Parent != nullptr) {
        T_BANKSLOT* run = m_Parent->GetSlots(m_ParentSlots, m_Name, flags);
        if (run == nullptr) {
            return false;
        }
        memory = static_cast<uint8_t*>(run->Malloc(static_cast<uint32_t>(bytes)));
        if (memory == nullptr) {
            m_Parent->FreeSlots(run);
            return false;
        }
        m_ParentSlot = run;
    } else {
        // The allocation context is global state, so it goes back to the default before the result
        // is even checked.
        SetAllocationContext(m_MemoryKind);
        memory = static_cast<uint8_t*>(MemAllocAligned(static_cast<size_t>(bytes), 16));
        SetAllocationContext(MEM_KIND_DEFAULT);
        if (memory == nullptr) {
            DebugPrint("ERROR: ArcBank %s: no memory for %llu bytes\n", m_Name, static_cast<unsigned long long>(bytes));
            return false;
        }
    }
    T_BANKSLOT* slots = nullptr;
    if (g_SlotPool != nullptr) {
        slots = static_cast<T_BANKSLOT*>(g_SlotPool->Alloc(sizeof(T_BANKSLOT) * static_cast<size_t>(slotCount), 0));
        m_SlotsFromPool = slots != nullptr ? 1 : 0;
    }
    if (slots == nullptr) {
        slots = static_cast<T_BANKSLOT*>(MemAlloc(sizeof(T_BANKSLOT) * static_cast<size_t>(slotCount)));
        m_SlotsFromPool = 0;
    }
    if (slots == nullptr) {
        DebugPrint("ERROR: ArcBank %s: no slot records for %d slots\n", m_Name, slotCount);
        // The block is returned to wherever it came from, and m_ParentSlot is cleared so the
        // destructor does not free the run again.
        if (m_Parent != nullptr) {
            m_Parent->FreeSlots(m_ParentSlot);
            m_ParentSlot = nullptr;
        } else {
            MemFreeAligned(memory);
        }
        return false;
    }
    // The members are set once nothing more can fail, so a failed Allocate leaves m_Memory null
    // and may be tried again.
    m_Memory = memory;
    m_Slots = slots;
    m_SlotCount = slotCount;
    m_SlotSize = slotSize;
    for (int32_t i = 0; i < slotCount; ++i) {
        m_Slots[i].Reset(this, m_Memory + static_cast<size_t>(i) * slotSize);
    }
    return true;
}

// Finds the first slot of a free run, searching from either end, or logs the bank's state and
// returns -1. It marks nothing; GetSlots does that.
int32_t T_ARCBANK::FindFreeSlots(int32_t count, bool fromTop) {
    if (count < 1) {
        return fromTop ? (m_SlotCount - count) : 0;
    }
    if (m_Slots != nullptr) {
        if (fromTop) {
            int32_t i = m_SlotCount - count;
            while (i >= 0) {
                int32_t j = 0;
                while (j < count && !m_Slots[i + j].used) {
                    ++j;
                }
                if (j == count) {
                    return i;
                }
                // Moves the window to end just below the used slot that stopped it. With 8 slots,
                // slot 6 used and count 3, the window at 5 stops with j = 1 and moves to 5 + 1 - 3
                // = 3, covering slots 3 to 5.
                i = i + j - count;
            }
        } else {
            int32_t i = 0;
            while (i <= m_SlotCount - count) {
                int32_t j = 0;
                while (j < count && !m_Slots[i + j].used) {
                    ++j;
                }
                if (j == count) {
                    return i;
                }
                // No window that holds the used slot can succeed, so the search resumes just past
                // it: with slot 1 used, it goes from 0 to 2.
                i = i + j + 1;
            }
        }
    }
    DebugPrint("\n%s\n", kStars);
    DebugPrint(" Free Slots in ArcBank \"%s\" is %d out of %d, largest chunk is %d \n", m_Name, CountFreeSlots(),
               m_SlotCount, LargestFreeRun());
    DebugPrint(" Not room for something of size %d \n", count);
    DebugPrint("%s\n", kStars);
    return -1;
}

T_BANKSLOT* T_ARCBANK::GetSlots(int32_t count, const char* /*name*/, uint32_t flags) {
    // A bank marked for deletion hands out nothing more, so it can only drain.
    if (m_DeletePending || m_Slots == nullptr || count < 1 || count > m_SlotCount) {
        DebugPrint("Get slot returns 0 asking for %d slots\n", count);
        return nullptr;
    }
    // A non-zero low byte in flags takes the run from the top of the bank.
    const int32_t first = FindFreeSlots(count, (flags & 0xFF) != 0);
    if (first < 0) {
        DebugPrint("Get slot returns 0 asking for %d slots\n", count);
        return nullptr;
    }
    uint8_t* end = m_Slots[first].start + static_cast<size_t>(count) * m_SlotSize;
    for (int32_t i = first; i < first + count; ++i) {
        T_BANKSLOT& s = m_Slots[i];
        s.used = 1;
        s.useCount = 0;
        s.spare = 0;
        // The length is kept on the first slot alone, which is how FreeSlots tells the head of a
        // run from its other slots. The limit is the end of the whole run, so one allocation from
        // the head can span several slots.
        s.runLength = i == first ? static_cast<uint32_t>(count) : 0;
        s.limit = end;
        s.current = s.start;
    }
    TagMemoryRange(m_Slots[first].start, static_cast<size_t>(count) * m_SlotSize, m_MemoryKind);
    return &m_Slots[first];
}

// Frees a whole run given its first slot. A null pointer, another bank's slot, a slot inside a run
// or one that is already free is ignored, and so is a run whose useCount is not 0.
void T_ARCBANK::FreeSlots(T_BANKSLOT* first) {
    if (first == nullptr || m_Slots == nullptr || first < m_Slots || first >= m_Slots + m_SlotCount) {
        return;
    }
    if (first->useCount != 0 || first->runLength == 0) {
        return;
    }
    const int32_t index = static_cast<int32_t>(first - m_Slots);
    const int32_t run = static_cast<int32_t>(first->runLength);
    for (int32_t i = index; i < index + run && i < m_SlotCount; ++i) {
        m_Slots[i].Reset(this, m_Slots[i].start);
    }
}

int32_t T_ARCBANK::CountFreeSlots() const {
    // -1 tells a bank without memory from a full one, which gives 0.
    if (m_Memory == nullptr || m_Slots == nullptr) {
        return -1;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < m_SlotCount; ++i) {
        n += m_Slots[i].used ? 0 : 1;
    }
    return n;
}

int32_t T_ARCBANK::LargestFreeRun() const {
    if (m_Memory == nullptr || m_Slots == nullptr) {
        return -1;
    }
    int32_t best = 0, run = 0;
    for (int32_t i = 0; i < m_SlotCount; ++i) {
        // A used slot ends the current run; free, free, used, free gives 2.
        run = m_Slots[i].used ? 0 : run + 1;
        best = run > best ? run : best;
    }
    return best;
}

bool T_ARCBANK::IsEmpty() const {
    // A bank that was never allocated counts as empty, so UpdateBanks can delete it too.
    if (m_Memory == nullptr || m_Slots == nullptr) {
        return true;
    }
    for (int32_t i = 0; i < m_SlotCount; ++i) {
        if (m_Slots[i].used) {
            return false;
        }
    }
    return true;
}

void T_ARCBANK::Release(T_ARCBANK** bank) {
    if (bank == nullptr || *bank == nullptr) {
        return;
    }
    T_ARCBANK* b = *bank;
    *bank = nullptr;
    if (b->m_ReleaseAtOnce && b->IsEmpty() && !HoldsArchives(b)) {
        delete b;
        return;
    }
    // A run still in use, or an archive still in its slots (let go of, its unload still to
    // come, as when a game quits in the middle of an encounter) keeps the bank until the
    // slots are free, or until the shut-down unloads every archive before every bank:
    // deleting it now would leave them pointing at freed slot records.
    if (b->m_ReleaseAtOnce) {
        DebugPrint("WARNING: arcbank %s is released while a run is still in use; it goes once empty\n", b->m_Name);
    }
    // UpdateBanks passes over banks with m_ReleaseAtOnce set, so it must be cleared for the
    // pending deletion to happen.
    b->m_ReleaseAtOnce = 0;
    b->m_DeletePending = 1;
}


void T_ARCBANK::UpdateBanks() {
    // Deleting a sub-bank frees its parent's run, which may make the parent due too.
    bool again = true;
    while (again) {
        again = false;
        for (T_ARCBANK* b = g_FirstBank; b; b = b->m_Next) {
            if (b->m_DeletePending && !b->m_ReleaseAtOnce && b->IsEmpty()) {
                delete b;
                again = true;
                // The deleted bank's m_Next can no longer be read, so the walk starts again from
                // the head.
                break;
            }
        }
    }
}

T_ARCBANK* T_ARCBANK::GetFirstBank() { return g_FirstBank; }

void T_ARCBANK::DeleteAllBanks() {
    // Sub-banks first (they give their runs back to their parents).
    while (g_LastBank) {
        // A sub-bank is constructed after its parent and so lies nearer the tail. The destructor
        // moves g_LastBank back, which ends the loop.
        delete g_LastBank;
    }
}

// Rounds the file size plus some headroom up to whole slots. The headroom is 4096 bytes when
// exact, otherwise an eighth of the size kept between 8192 and 32768. A 100000-byte file with
// 8192-byte slots needs 13 slots when exact (104096 bytes) and 14 otherwise (112500 bytes).
int32_t T_ARCBANK::SlotsForArchive(const char* name, const T_ARCBANK* bank, bool exact) {
    const int32_t size = GetArchiveFileSize(name);
    if (size < 0) {
        DebugPrint("T_ARCBANK::SlotsForArchive - archive %s not found\n", name ? name : "");
        return -1;
    }
    if (bank == nullptr || bank->m_SlotSize == 0) {
        return -1;
    }
    int64_t headroom = 4096;
    if (!exact) {
        headroom = size / 8;
        headroom = headroom < 8192 ? 8192 : headroom > 32768 ? 32768 : headroom;
    }
    return static_cast<int32_t>((size + headroom + bank->m_SlotSize - 1) / bank->m_SlotSize);
}

Archive* T_ARCBANK::StreamArchive(const char* name, int32_t slotCount, int32_t holdFrames, uint32_t flags) {
    return StreamArchiveWithID(name, -1, slotCount, holdFrames, flags);
}

Archive* T_ARCBANK::StreamArchiveWithID(const char* name, int32_t id, int32_t slotCount, int32_t holdFrames,
                                        uint32_t flags) {
    char normal[Archive::NAME_LENGTH];
    NormaliseArchiveName(name, normal);
    // An archive already known by this name and id is shared: this bank's slots are not touched,
    // and slotCount, holdFrames and flags have no effect.
    if (Archive* found = ReferenceArchive(normal, id)) {
        return found;
    }
    if (slotCount < 1) {
        slotCount = SlotsForArchive(normal, this, false);
        if (slotCount < 1) {
            // The file is not there: refuse now rather than fail the read later.
            return nullptr;
        }
    }
    T_BANKSLOT* run = GetSlots(slotCount, normal, flags);
    if (run == nullptr) {
        DebugPrint("T_ARCBANK::StreamArchiveWithID - Could not find a T_BANKSLOT for %s in %s\n", normal, m_Name);
        return nullptr;
    }
    Archive* archive = StreamArchiveToSlot(normal, id, run, holdFrames);
    if (archive == nullptr) {
        // The run was marked used by GetSlots, so it has to be given back when the stream does not
        // start.
        FreeSlots(run);
        return nullptr;
    }
    archive->SetId(id);
    return archive;
}

Archive* T_ARCBANK::GetLoadedArchive(const char* name, int32_t id, int32_t /*unused*/) {
    Archive* a = ReferenceArchive(name, id);
    if (a && a->GetState() != ARCHIVE_LOADED) {
        // ReferenceArchive took a reference, which must be dropped again or each failed poll would
        // leave one behind. On success the caller holds it.
        a->DropReference();
        DebugPrint("Waiting for archive to be ready for referencing : %s\n", name ? name : "");
        return nullptr;
    }
    return a;
}
