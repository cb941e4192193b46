// The sound heap: first fit, splitting and merging, alignment, and Free refusing
// pointers it did not hand out.
#include "sound/ManagedHeap_c.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace managed_heap_test {

TEST(ManagedHeap, SmallestAllocationAndFreeRestoreOneBlock) {
    ManagedHeap_c heap;
    ASSERT_TRUE(heap.Create(1000, 1));
    EXPECT_FALSE(heap.Create(1000, 1)); // already created
    void* p = heap.Malloc(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.GetAllocated(), ManagedHeap_c::kMinBlock);
    EXPECT_TRUE(heap.Free(p));
    EXPECT_EQ(heap.GetAllocated(), 0u);
    ASSERT_EQ(heap.GetFreeBlockCount(), 1);
    EXPECT_EQ(heap.GetFreeBlockSize(0), 1000u);
}

TEST(ManagedHeap, FreeingInAnyOrderMergesBack) {
    ManagedHeap_c heap;
    ASSERT_TRUE(heap.Create(1000, 1));
    void* a = heap.Malloc(100);
    void* b = heap.Malloc(100);
    void* c = heap.Malloc(100);
    ASSERT_TRUE(a && b && c);
    memset(b, 0xAB, 100);
    EXPECT_TRUE(heap.Free(b));
    EXPECT_EQ(heap.GetFreeBlockCount(), 2);
    EXPECT_TRUE(heap.Free(a));
    EXPECT_TRUE(heap.Free(c));
    ASSERT_EQ(heap.GetFreeBlockCount(), 1);
    EXPECT_EQ(heap.GetFreeBlockSize(0), 1000u);
}

TEST(ManagedHeap, AlignedAllocationKeepsTheBytesBeforeItFree) {
    ManagedHeap_c heap;
    ASSERT_TRUE(heap.Create(1024, 16));
    void* first = heap.Memalign(1, 8); // moves the next free block off a 16-byte boundary
    ASSERT_NE(first, nullptr);
    void* p = heap.Memalign(16, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_GE(static_cast<uint8_t*>(p) - heap.GetStart(), static_cast<ptrdiff_t>(ManagedHeap_c::kMinBlock * 2));
    EXPECT_GE(heap.GetFreeBlockCount(), 2); // the gap before it stayed free
    EXPECT_EQ(heap.Memalign(3, 10), nullptr);
    EXPECT_EQ(heap.Memalign(0, 10), nullptr);
    EXPECT_EQ(heap.Malloc(0), nullptr);
    EXPECT_TRUE(heap.Free(p));
    EXPECT_TRUE(heap.Free(first));
    EXPECT_EQ(heap.GetFreeBlockCount(), 1);
}

TEST(ManagedHeap, FreeAcceptsOnlyLivePointersItHandedOut) {
    ManagedHeap_c heap;
    ASSERT_TRUE(heap.Create(512, 1));
    uint8_t* a = static_cast<uint8_t*>(heap.Malloc(40));
    ASSERT_NE(a, nullptr);
    LogCapture log;
    int outside = 0;
    EXPECT_FALSE(heap.Free(&outside));
    EXPECT_FALSE(heap.Free(heap.GetStart() + 512)); // the end itself
    EXPECT_FALSE(heap.Free(a + 8));                 // inside an allocation
    EXPECT_FALSE(heap.Free(heap.GetStart() + 300)); // inside a free block
    EXPECT_EQ(heap.GetAllocated(), 44u);
    EXPECT_TRUE(heap.Free(a));
    EXPECT_FALSE(heap.Free(a)); // double free
    EXPECT_EQ(heap.GetAllocated(), 0u);
    EXPECT_TRUE(log.contains("ManagedHeap_c::Free"));
}

TEST(ManagedHeap, ExhaustionAndRemainders) {
    ManagedHeap_c heap;
    ASSERT_TRUE(heap.Create(256, 1));
    LogCapture log;
    EXPECT_EQ(heap.Malloc(300), nullptr);
    EXPECT_TRUE(log.contains("Managed heap memory could not be allocated"));
    // A remainder too small for a free block stays with the allocation.
    void* p = heap.Malloc(256 - 4 - 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.GetFreeBlockCount(), 0);
    EXPECT_EQ(heap.GetAllocated(), 256u);
    EXPECT_EQ(heap.Malloc(1), nullptr);
    EXPECT_TRUE(heap.Free(p));
    EXPECT_EQ(heap.GetFreeBlockSize(0), 256u);
    heap.DebugPrint();
    heap.Destroy();
    EXPECT_FALSE(heap.IsCreated());
}

} // namespace managed_heap_test
