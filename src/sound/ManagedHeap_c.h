#pragma once
// A small first-fit heap inside one aligned block (the sound heap, Sound::s_Heap;
// nothing in the game sets it up, but it remains available).
//
// The block is tiled exactly by free blocks and allocations, in address order.
// A free block starts with a header {size, previous free, next free}; an allocation
// is preceded by a 4-byte word holding its size with that word. The smallest
// allocation is as large as a free-block header, so that it can become free again,
// and a remainder too small to be a free block stays with the allocation.
// Free accepts only pointers the heap handed out and that are not free already.

#include <cstddef>
#include <cstdint>

class ManagedHeap_c {
public:
    static constexpr uint32_t kAllocHeader = 4;
    static constexpr uint32_t kMinBlock = 24; // free-block header: size, pad, two links

    ManagedHeap_c();
    ~ManagedHeap_c();
    ManagedHeap_c(const ManagedHeap_c&) = delete;
    ManagedHeap_c& operator=(const ManagedHeap_c&) = delete;

    // False when already created, when the size is below one free block, or when the
    // memory is refused.
    bool Create(uint32_t size, uint32_t alignment);
    void Destroy();
    // Destroys only when created.
    void DestroyIfCreated();

    // Null for size 0, alignment 0 or not a power of two, or no room (logged).
    void* Memalign(uint32_t alignment, uint32_t size);
    void* Malloc(uint32_t size) { return Memalign(m_Alignment, size); }
    // Pointers not handed out by this heap (or already freed) are refused (logged);
    // true when the block went back.
    bool Free(void* pointer);
    void DebugPrint() const;

    bool IsCreated() const { return m_Start != nullptr; }
    uint32_t GetAllocated() const { return m_Allocated; }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_End - m_Start); }
    int GetFreeBlockCount() const;
    // Size of the n-th free block in address order (0 past the end).
    uint32_t GetFreeBlockSize(int n) const;
    uint8_t* GetStart() const { return m_Start; }

private:
    void InsertFreeBlock(uint8_t* block, uint32_t size);
    void RemoveFreeBlock(uint8_t* block);

    uint8_t* m_FreeList;
    uint32_t m_Allocated;
    uint8_t* m_Start;
    uint8_t* m_End;
    uint32_t m_Alignment;
};

