#pragma once
// The program's heap: every block is 16-byte aligned. The global operator new and
// delete of every executable resolve to this file (it is linked into each one as an
// object), and operator new returns null when the heap is exhausted, which the
// callers test for (the build uses -fcheck-new so that constructors are skipped).

#include <cstddef>
#include <cstdint>

enum MemoryKind : uint32_t {
    MEM_KIND_DEFAULT = 0,
    MEM_KIND_ARCHIVE = 1,
    MEM_KIND_SOUND = 2,
    MEM_KIND_TEXT = 3,
    MEM_KIND_FILE = 4,
};

void* MemAlloc(size_t size, uint32_t kind = MEM_KIND_DEFAULT, uint32_t flags = 0);
void MemFree(void* block, uint32_t kind = MEM_KIND_DEFAULT);
void* MemAllocOfKind(uint32_t kind, size_t size);
// Blocks of an explicit alignment (a power of two; at least the pointer size is used).
void* MemAllocAligned(size_t size, size_t alignment);
void MemFreeAligned(void* block);

// Bookkeeping calls that have no effect on this platform.
void SetAllocationContext(uint32_t kind);
void TagMemoryRange(const void* start, size_t size, uint32_t kind);

// Test hook: makes the next `count` allocations through MemAlloc/operator new fail.
void SetAllocationFailureCountdown(int count);

class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* Alloc(size_t size, uint32_t alignmentOrFlags) = 0;
    virtual void Free(void* block) = 0;
};

// Straight to the heap.
class HeapAllocator : public Allocator {
public:
    explicit HeapAllocator(uint32_t kind) : m_Kind(kind) {}
    void* Alloc(size_t size, uint32_t flags) override;
    void Free(void* block) override;

private:
    uint32_t m_Kind;
};

// Hands out consecutive aligned pieces of one block; Free does nothing.
class LinearAllocator : public Allocator {
public:
    LinearAllocator(uint32_t kind, void* start, size_t size);
    void* Alloc(size_t size, uint32_t alignment) override;
    void Free(void*) override {}

private:
    uint32_t m_Kind;
    uintptr_t m_Start;
    uintptr_t m_Current;
    uintptr_t m_Last; // last byte of the block
};

// Runs of fixed-size items carved from one block. The slot table holds, for each
// item of a run of n, the number of items from it to the end of its run (n..1);
// 0 marks a free item. The item area starts at the first 128-byte boundary after
// the table, inside the given memory.
class PoolAllocator : public Allocator {
public:
    PoolAllocator(uint32_t kind, void* memory, uint32_t itemSize, uint32_t itemCount);
    void* Alloc(size_t size, uint32_t unused) override;
    void Free(void* block) override;

    // The bytes a pool of this shape needs, table and alignment included.
    static size_t RequiredBytes(uint32_t itemSize, uint32_t itemCount);
    uint8_t* ItemArea() const { return m_Items; }
    uint32_t ItemCount() const { return m_Count; }
    uint32_t ItemSize() const { return m_ItemSize; }

private:
    uint32_t m_Kind;
    int16_t* m_Table;
    uint8_t* m_Items;
    uint32_t m_Count;
    uint32_t m_ItemSize;
};
