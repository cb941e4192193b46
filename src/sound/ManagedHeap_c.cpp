/*
 * Serves aligned allocations first-fit from one block, keeping the size words and free-list links
 * inside that block. Create makes it a single free block; Memalign carves an allocation out of the
 * first free block that can hold it. Free finds the allocation by walking the block from its
 * start, then InsertFreeBlock links it back and merges it with touching neighbours. The free list
 * must stay in address order, since both the walk and the merging rely on it. No lock is taken
 * here, so calls must not overlap.
 */
#include "sound/ManagedHeap_c.h"

#include "sound/Sound.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <cstring>

ManagedHeap_c* Sound::s_Heap = nullptr;

namespace {

// Headers can begin at any byte, as sizes are not rounded, so words and pointers go through memcpy
// instead of a cast pointer.
uint32_t GetU32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
void PutU32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
uint8_t* GetPtr(const uint8_t* p) {
    uint8_t* v;
    memcpy(&v, p, sizeof(v));
    return v;
}
void PutPtr(uint8_t* p, uint8_t* v) { memcpy(p, &v, sizeof(v)); }

// Free-block header fields.
uint32_t BlockSize(const uint8_t* b) { return GetU32(b); }
uint8_t* PrevFree(const uint8_t* b) { return GetPtr(b + 8); }
uint8_t* NextFree(const uint8_t* b) { return GetPtr(b + 16); }
void SetBlockSize(uint8_t* b, uint32_t s) { PutU32(b, s); }
void SetPrevFree(uint8_t* b, uint8_t* p) { PutPtr(b + 8, p); }
void SetNextFree(uint8_t* b, uint8_t* p) { PutPtr(b + 16, p); }

} // namespace

ManagedHeap_c::ManagedHeap_c() : m_FreeList(nullptr), m_Allocated(0), m_Start(nullptr), m_End(nullptr), m_Alignment(1) {}

ManagedHeap_c::~ManagedHeap_c() { DestroyIfCreated(); }

bool ManagedHeap_c::Create(uint32_t size, uint32_t alignment) {
    if (m_Start != nullptr || size < kMinBlock) {
        return false;
    }
    // Malloc hands this value to Memalign, which refuses anything but a power of two, so a bad
    // alignment becomes 1.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        alignment = 1;
    }
    m_Start = static_cast<uint8_t*>(MemAllocAligned(size, alignment < 16 ? 16 : alignment));
    if (m_Start == nullptr) {
        return false;
    }
    m_End = m_Start + size;
    m_Alignment = alignment;
    m_FreeList = m_Start;
    SetBlockSize(m_Start, size);
    SetPrevFree(m_Start, nullptr);
    SetNextFree(m_Start, nullptr);
    return true;
}

// Memory still handed out goes with the block; the cleared fields let Create run again.
void ManagedHeap_c::Destroy() {
    MemFreeAligned(m_Start);
    m_FreeList = nullptr;
    m_Allocated = 0;
    m_Start = nullptr;
    m_End = nullptr;
    m_Alignment = 1;
}

void ManagedHeap_c::DestroyIfCreated() {
    if (m_Start != nullptr) {
        Destroy();
    }
}

void* ManagedHeap_c::Memalign(uint32_t alignment, uint32_t size) {
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0 || m_Start == nullptr ||
        size > 0x7FFFFFF0u) {
        return nullptr;
    }
    // The size limit tested above keeps this addition from wrapping round 32 bits.
    uint32_t need = size + kAllocHeader;
    if (need < kMinBlock) {
        need = kMinBlock;
    }
    for (uint8_t* block = m_FreeList; block; block = NextFree(block)) {
        const uint32_t blockSize = BlockSize(block);
        if (blockSize < need) {
            continue;
        }
        uintptr_t p = reinterpret_cast<uintptr_t>(block) + kAllocHeader;
        // With alignment 16 and the block at a multiple of 16, p starts 4 bytes in; 4 + 16 + 23 =
        // 43 rounds down to 32, so the header lands at 28 and 28 bytes stay free in front.
        if (alignment > 1 && (p & (alignment - 1)) != 0) {
            // Leave at least a free block's header before the allocation.
            p = (p + alignment + kMinBlock - 1) & ~static_cast<uintptr_t>(alignment - 1);
        }
        const uintptr_t offset = p - kAllocHeader - reinterpret_cast<uintptr_t>(block);
        // The gap in front can make a block that passed the first size test too small after all.
        if (offset + need > blockSize) {
            continue;
        }
        uint32_t taken = need;
        const uint32_t rest = static_cast<uint32_t>(blockSize - offset - need);
        uint8_t* next = NextFree(block);
        // The tail becomes a free block of its own, linked behind this one: a 256-byte block with
        // offset 28 and need 104 leaves 124 bytes starting at 132.
        if (rest >= kMinBlock) {
            uint8_t* after = block + offset + need;
            SetBlockSize(after, rest);
            SetPrevFree(after, block);
            SetNextFree(after, next);
            if (next) {
                SetPrevFree(next, after);
            }
            SetNextFree(block, after);
        } else {
            taken += rest; // too small to be a free block: it stays with the allocation
        }
        // With no gap in front the block itself leaves the list, which joins its neighbours across
        // it; otherwise it shrinks to the gap and keeps its place.
        if (offset == 0) {
            RemoveFreeBlock(block);
        } else {
            SetBlockSize(block, static_cast<uint32_t>(offset));
        }
        uint8_t* header = reinterpret_cast<uint8_t*>(p - kAllocHeader);
        PutU32(header, taken);
        // Counts the header and any absorbed tail, the same figure Free later subtracts.
        m_Allocated += taken;
        return reinterpret_cast<void*>(p);
    }
    ::DebugPrint("Managed heap memory could not be allocated: requested %u bytes, required %u bytes.\n", size, need);
    return nullptr;
}

void ManagedHeap_c::RemoveFreeBlock(uint8_t* block) {
    uint8_t* prev = PrevFree(block);
    uint8_t* next = NextFree(block);
    if (prev) {
        SetNextFree(prev, next);
    } else {
        m_FreeList = next;
    }
    if (next) {
        SetPrevFree(next, prev);
    }
}

bool ManagedHeap_c::Free(void* pointer) {
    uint8_t* p = static_cast<uint8_t*>(pointer);
    if (m_Start == nullptr || p == nullptr || p < m_Start + kAllocHeader || p >= m_End) {
        ::DebugPrint("ManagedHeap_c::Free: %p is not in the heap\n", pointer);
        return false;
    }
    // Walk the tiling: free blocks come from the list (in address order), everything
    // between them is allocations with their size words.
    uint8_t* at = m_Start;
    uint8_t* free = m_FreeList;
    while (at < m_End) {
        uint32_t size = 0;
        if (at == free) {
            size = BlockSize(at);
            free = NextFree(free);
        } else {
            size = GetU32(at);
            // Only a pointer just behind the size word of a live allocation matches, so one into
            // the middle of an allocation, or to one already freed, finds no match and is refused.
            if (at + kAllocHeader == p) {
                m_Allocated -= size;
                InsertFreeBlock(at, size);
                return true;
            }
        }
        // A size of 0 would keep the walk in place for ever, and one past the end would leave the
        // block, so either stops it.
        if (size < kAllocHeader || size > static_cast<uintptr_t>(m_End - at)) {
            ::DebugPrint("ManagedHeap_c::Free: the heap is damaged near %p\n", static_cast<void*>(at));
            return false;
        }
        at += size;
    }
    ::DebugPrint("ManagedHeap_c::Free: %p was not handed out by this heap (or is already free)\n", pointer);
    return false;
}

void ManagedHeap_c::InsertFreeBlock(uint8_t* block, uint32_t size) {
    SetBlockSize(block, size);
    uint8_t* prev = nullptr;
    uint8_t* next = m_FreeList;
    while (next && next < block) {
        prev = next;
        next = NextFree(next);
    }
    SetPrevFree(block, prev);
    SetNextFree(block, next);
    if (prev) {
        SetNextFree(prev, block);
    } else {
        m_FreeList = block;
    }
    if (next) {
        SetPrevFree(next, block);
    }
    // Merge with the neighbours that touch it.
    if (prev && prev + BlockSize(prev) == block) {
        // The earlier neighbour absorbs the block first and takes its place, so that the next test
        // can join all three: free ranges 0-24 and 48-100 around a freed 24-48 end as one of 100
        // bytes.
        SetBlockSize(prev, BlockSize(prev) + BlockSize(block));
        RemoveFreeBlock(block);
        block = prev;
    }
    if (next && block + BlockSize(block) == next) {
        SetBlockSize(block, BlockSize(block) + BlockSize(next));
        RemoveFreeBlock(next);
    }
}

int ManagedHeap_c::GetFreeBlockCount() const {
    int n = 0;
    for (uint8_t* b = m_FreeList; b; b = NextFree(b)) {
        ++n;
    }
    return n;
}

uint32_t ManagedHeap_c::GetFreeBlockSize(int n) const {
    for (uint8_t* b = m_FreeList; b; b = NextFree(b)) {
        if (n-- == 0) {
            return BlockSize(b);
        }
    }
    return 0;
}

void ManagedHeap_c::DebugPrint() const {
    ::DebugPrint("-============= ManagedHeap_c::DebugPrint =============-\n");
    ::DebugPrint("Location: %p to %p\n", static_cast<void*>(m_Start), static_cast<void*>(m_End));
    ::DebugPrint("Total size: %u bytes\n", GetSize());
    ::DebugPrint("Allocated: %u bytes\n", m_Allocated);
    ::DebugPrint("Remaining: %u bytes\n", GetSize() - m_Allocated);
    for (uint8_t* b = m_FreeList; b; b = NextFree(b)) {
        ::DebugPrint("Free block: address %p, size %u bytes\n", static_cast<void*>(b), BlockSize(b));
    }
    ::DebugPrint("-==============================================-\n");
}
