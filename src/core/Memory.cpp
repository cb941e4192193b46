/*
 * Replaces the global operator new and delete and builds the named heap calls and three allocator
 * classes beside them. Heap requests, including those of HeapAllocator, meet in one function that
 * applies the forced-failure counter and calls posix_memalign, so free can release any of these
 * blocks. The linear and pool allocators instead carve up memory handed to them, which they do not
 * release and which must outlive them. Exhaustion is reported by a null pointer, so callers have
 * to test the result.
 */
#include "core/Memory.h"
#include "core/DebugPrint.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Number of coming heap allocations that must fail; 0 or less turns this off.
std::atomic<int> g_FailCountdown{0};

// Takes one failure from the counter. The exchange reloads n when another thread got there first,
// so a count of 2 fails exactly two allocations even when several threads allocate.
bool ShouldFail() {
    int n = g_FailCountdown.load(std::memory_order_relaxed);
    while (n > 0) {
        if (g_FailCountdown.compare_exchange_weak(n, n - 1)) {
            return true;
        }
    }
    return false;
}

void* AlignedBlock(size_t size, size_t alignment) {
    if (ShouldFail()) {
        return nullptr;
    }
    // posix_memalign rejects an alignment smaller than a pointer; it must also be a power of two,
    // which is left to the caller.
    if (alignment < sizeof(void*)) {
        alignment = sizeof(void*);
    }
    void* block = nullptr;
    // A request for 0 bytes becomes 1, so a null result means failure and not an empty block.
    if (posix_memalign(&block, alignment, size ? size : 1) != 0) {
        return nullptr;
    }
    return block;
}
} // namespace

void SetAllocationFailureCountdown(int count) { g_FailCountdown = count; }

// Kind and flags are ignored here; the alignment is fixed at 16 bytes.
void* MemAlloc(size_t size, uint32_t, uint32_t) { return AlignedBlock(size, 16); }
void MemFree(void* block, uint32_t) { free(block); }
void* MemAllocOfKind(uint32_t, size_t size) { return AlignedBlock(size, 16); }
void* MemAllocAligned(size_t size, size_t alignment) { return AlignedBlock(size, alignment); }
void MemFreeAligned(void* block) { free(block); }
void SetAllocationContext(uint32_t) {}
void TagMemoryRange(const void*, size_t, uint32_t) {}

// The program's operator new returns null on failure rather than throwing.
void* operator new(size_t size) { return AlignedBlock(size, 16); }
void* operator new[](size_t size) { return AlignedBlock(size, 16); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AlignedBlock(size, 16); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AlignedBlock(size, 16); }
void* operator new(size_t size, std::align_val_t al) { return AlignedBlock(size, static_cast<size_t>(al)); }
void* operator new[](size_t size, std::align_val_t al) { return AlignedBlock(size, static_cast<size_t>(al)); }
// Every form of delete ends in free, which needs neither the size nor the alignment. Freeing null
// does nothing.
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { free(block); }

void* HeapAllocator::Alloc(size_t size, uint32_t flags) { return MemAlloc(size, m_Kind, flags); }
void HeapAllocator::Free(void* block) { MemFree(block, m_Kind); }

// m_Last is inclusive: a start of 0x1000 with 0x100 bytes gives 0x10FF.
LinearAllocator::LinearAllocator(uint32_t kind, void* start, size_t size)
    : m_Kind(kind), m_Start(reinterpret_cast<uintptr_t>(start)), m_Current(m_Start),
      m_Last(m_Start + size - 1) {}

void* LinearAllocator::Alloc(size_t size, uint32_t alignment) {
    if (alignment == 0) {
        alignment = 1;
    }
    // More than is left is refused before any rounding, which could wrap the address.
    if (size == 0 || m_Current > m_Last || size > m_Last - m_Current + 1) {
        return nullptr;
    }
    // The mask works only for a power of two. With m_Current at 0x100A and an alignment of 16, the
    // piece starts at 0x1010 and the six bytes between are given up.
    uintptr_t aligned = (m_Current + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    // Checked again because the padding may have used up the room that the first test found. The
    // order matters: the subtraction is valid only once aligned is known not to exceed m_Last.
    if (aligned < m_Current || aligned > m_Last || size - 1 > m_Last - aligned) {
        return nullptr;
    }
    m_Current = aligned + size;
    return reinterpret_cast<void*>(aligned);
}

// Ten items of 32 bytes need 20 + 128 + 320 = 468 bytes.
size_t PoolAllocator::RequiredBytes(uint32_t itemSize, uint32_t itemCount) {
    // Table, then up to 127 bytes to reach the 128-byte boundary, then the items.
    return static_cast<size_t>(itemCount) * sizeof(int16_t) + 128 + static_cast<size_t>(itemSize) * itemCount;
}

PoolAllocator::PoolAllocator(uint32_t kind, void* memory, uint32_t itemSize, uint32_t itemCount)
    : m_Kind(kind), m_Table(static_cast<int16_t*>(memory)), m_Count(itemCount), m_ItemSize(itemSize) {
    // The table sits at the start of the given memory, and zeroing it marks every item free.
    memset(m_Table, 0, sizeof(int16_t) * itemCount);
    uintptr_t afterTable = reinterpret_cast<uintptr_t>(m_Table + itemCount);
    // Rounds up to a multiple of 128: a table ending at 0x1014 puts the items at 0x1080.
    m_Items = reinterpret_cast<uint8_t*>((afterTable + 127) & ~static_cast<uintptr_t>(127));
}

// First-fit search for a run of neighbouring free items, which is then marked in the table. The
// second argument is ignored, so beyond the first item the alignment follows from the item size
// alone.
void* PoolAllocator::Alloc(size_t size, uint32_t) {
    if (m_ItemSize == 0) {
        return nullptr;
    }
    // Larger than the whole pool: refused before the rounding to items could wrap.
    if (size > static_cast<size_t>(m_Count) * m_ItemSize) {
        DebugPrint(" No slots left in Pool Allocator\n");
        return nullptr;
    }
    // Rounds up to whole items: 70 bytes in 32-byte items take 3, and an empty request still takes
    // 1.
    const size_t n = size == 0 ? 1 : (size + m_ItemSize - 1) / m_ItemSize;
    // A run may end at the pool's last item, so n may equal the item count.
    if (n > m_Count || n > 0x7FFF) {
        DebugPrint(" No slots left in Pool Allocator\n");
        return nullptr;
    }
    size_t i = 0;
    // When a busy item interrupts the run, its table entry tells how far to jump. With items 0 and
    // 1 free and a run of 3 starting at item 2, the search goes on at 0 + 2 + 3 = 5.
    while (i + n <= m_Count) {
        size_t busy = n;
        for (size_t k = 0; k < n; ++k) {
            if (m_Table[i + k] != 0) {
                busy = k;
                break;
            }
        }
        if (busy == n) {
            for (size_t k = 0; k < n; ++k) {
                // A run of 3 is stored as 3, 2, 1, so its first entry gives Free the length.
                m_Table[i + k] = static_cast<int16_t>(n - k);
            }
            return m_Items + i * m_ItemSize;
        }
        // Skip past the end of the run that occupies item i + busy.
        i = i + busy + static_cast<size_t>(m_Table[i + busy]);
    }
    DebugPrint(" No slots left in Pool Allocator\n");
    return nullptr;
}

// Expects the pointer that Alloc returned, since the run length is read from its table entry.
// Pointers below the items, between item starts or past the last item are ignored, and an item
// already free has length 0, so nothing is cleared.
void PoolAllocator::Free(void* block) {
    uint8_t* p = static_cast<uint8_t*>(block);
    if (p < m_Items || m_ItemSize == 0) {
        return;
    }
    size_t offset = static_cast<size_t>(p - m_Items);
    if (offset % m_ItemSize != 0 || offset / m_ItemSize >= m_Count) {
        return;
    }
    size_t i = offset / m_ItemSize;
    size_t run = static_cast<size_t>(m_Table[i]);
    for (size_t k = 0; k < run && i + k < m_Count; ++k) {
        m_Table[i + k] = 0;
    }
}

