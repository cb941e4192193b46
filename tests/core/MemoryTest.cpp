/*
 * Exercises the heap functions, two allocators that work on memory the caller supplies, and the
 * debug log. The pool hands out runs of equal items and the linear allocator moves forward through
 * one block; both report failure with null and stay usable afterwards. Their backing memory is
 * declared before them in each test, so it outlives them. The failure countdown, the print level
 * and the captured output are shared state, so the order of calls around them matters.
 */
#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace memory_test {

namespace {
bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }
} // namespace

TEST(Memory, EveryBlockIsSixteenByteAligned) {
    std::vector<char*> blocks;
    for (size_t size : {1u, 3u, 8u, 17u, 100u, 4095u, 65537u}) {
        char* p = new char[size];
        EXPECT_TRUE(Aligned16(p)) << size;
        // The blocks are held until the loop ends, so a later new cannot be given the same address
        // again.
        blocks.push_back(p);
        void* m = MemAlloc(size, MEM_KIND_ARCHIVE);
        EXPECT_TRUE(Aligned16(m)) << size;
        MemFree(m);
        // Kind comes first here but second in MemAlloc.
        void* k = MemAllocOfKind(MEM_KIND_TEXT, size);
        EXPECT_TRUE(Aligned16(k));
        MemFree(k);
    }
    for (char* p : blocks) {
        delete[] p;
    }
    void* big = MemAllocAligned(100, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 4096, 0u);
    MemFreeAligned(big);
    MemFree(nullptr);
}

// The flag is static, so it can be read even when no object was created.
struct Thing {
    Thing() { constructed = true; }
    static inline bool constructed = false;
    int value[4];
};

TEST(Memory, ExhaustedHeapGivesNullAndSkipsTheConstructor) {
    Thing::constructed = false;
    // A countdown of 1 fails the very next allocation and no further one, so the second new
    // succeeds.
    SetAllocationFailureCountdown(1);
    Thing* t = new Thing;
    EXPECT_EQ(t, nullptr);
    EXPECT_FALSE(Thing::constructed);
    Thing* u = new Thing;
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(Thing::constructed);
    delete u;
}

TEST(PoolAllocator, RunsAreFirstFitAndMayEndAtTheLastItem) {
    std::vector<uint8_t> memory(PoolAllocator::RequiredBytes(64, 4));
    PoolAllocator pool(MEM_KIND_ARCHIVE, memory.data(), 64, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.ItemArea()) % 128, 0u);
    uint8_t* base = pool.ItemArea();
    void* a = pool.Alloc(64, 0);
    void* b = pool.Alloc(64, 0);
    void* c = pool.Alloc(64, 0);
    EXPECT_EQ(a, base);
    EXPECT_EQ(b, base + 64);
    EXPECT_EQ(c, base + 128);
    // The last item is handed out too.
    void* d = pool.Alloc(64, 0);
    EXPECT_EQ(d, base + 192);
    LogCapture log;
    // One byte still needs an item and all four are taken. The capture has to exist before this
    // call to receive its message.
    EXPECT_EQ(pool.Alloc(1, 0), nullptr);
    EXPECT_TRUE(log.contains(" No slots left in Pool Allocator\n"));
    // Freeing the middle item makes it the next one handed out.
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(10, 0), b);
}

TEST(PoolAllocator, MultiItemRunsSkipBusyRunsAndFreeWholeRuns) {
    std::vector<uint8_t> memory(PoolAllocator::RequiredBytes(32, 8));
    PoolAllocator pool(0, memory.data(), 32, 8);
    uint8_t* base = pool.ItemArea();
    void* whole = pool.Alloc(256, 0); // a run of all eight items
    EXPECT_EQ(whole, base);
    EXPECT_EQ(pool.Alloc(32, 0), nullptr);
    pool.Free(whole);
    void* one = pool.Alloc(32, 0);      // item 0
    // 65 bytes round up to three items of 32, one byte more than two would hold.
    void* three = pool.Alloc(65, 0);    // items 1..3
    void* two = pool.Alloc(64, 0);      // items 4..5
    EXPECT_EQ(one, base);
    EXPECT_EQ(three, base + 32);
    EXPECT_EQ(two, base + 128);
    pool.Free(three);
    EXPECT_EQ(pool.Alloc(96, 0), base + 32); // the freed run fits exactly
    EXPECT_EQ(pool.Alloc(96, 0), nullptr);   // only items 6..7 are left
    EXPECT_EQ(pool.Alloc(64, 0), base + 192);
    EXPECT_EQ(pool.Alloc(300, 0), nullptr);  // more than the pool holds
    pool.Free(base + 5);                     // not an item's address: ignored
    pool.Free(nullptr);
}

TEST(LinearAllocator, AlignsAndRefusesWhatDoesNotFit) {
    alignas(16) uint8_t block[100];
    LinearAllocator linear(0, block, sizeof(block));
    EXPECT_EQ(linear.Alloc(10, 16), block);
    // 90 bytes remain, but the start moves up from 10 to 16 and 16 + 90 = 106 exceeds 100. The
    // refusal does not advance the position, as the next call still gets offset 16.
    EXPECT_EQ(linear.Alloc(90, 16), nullptr);
    EXPECT_EQ(linear.Alloc(60, 16), block + 16);
    EXPECT_EQ(linear.Alloc(24, 16), nullptr);   // 80 + 24 runs past the end
    // Offset 76 is already a multiple of 4, and 76 + 24 = 100 fills the block exactly.
    EXPECT_EQ(linear.Alloc(24, 4), block + 76);
    EXPECT_EQ(linear.Alloc(0, 1), nullptr);
    EXPECT_EQ(linear.Alloc(1, 1), nullptr); // full
}

TEST(Allocators, RequestsLargerThanWhatIsLeftAreRefusedWithoutWrapping) {
    // Sizes near the top of the address range would wrap an end address or an item
    // count: each is refused and the allocator still hands out what it holds.
    const size_t huge[] = {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 15, SIZE_MAX / 2 + 1, 101};
    alignas(16) uint8_t block[100];
    LinearAllocator linear(0, block, sizeof(block));
    ASSERT_EQ(linear.Alloc(4, 16), block);
    for (size_t size : huge) {
        EXPECT_EQ(linear.Alloc(size, 16), nullptr) << size;
        EXPECT_EQ(linear.Alloc(size, 1), nullptr) << size;
    }
    EXPECT_EQ(linear.Alloc(96, 1), block + 4); // the rest, exactly
    std::vector<uint8_t> memory(PoolAllocator::RequiredBytes(32, 4));
    PoolAllocator pool(0, memory.data(), 32, 4);
    for (size_t size : huge) {
        // 101 bytes fit into this pool's 128, so that size is left out.
        if (size > 128) {
            EXPECT_EQ(pool.Alloc(size, 0), nullptr) << size;
        }
    }
    EXPECT_EQ(pool.Alloc(129, 0), nullptr); // one byte more than the pool
    EXPECT_EQ(pool.Alloc(128, 0), pool.ItemArea());
}

TEST(DebugPrint, LevelledLogWritesNothingWhenOff) {
    testing::internal::CaptureStderr();
    SetDebugPrintLevel(0);
    DebugPrintLevel(1, "hidden %d\n", 1);
    SetDebugPrintLevel(2);
    DebugPrintLevel(3, "above the threshold\n");
    // A message is written when its level does not exceed the threshold: 2 passes at 2, 3 does
    // not.
    DebugPrintLevel(2, "shown %d\n", 2);
    SetDebugPrintLevel(0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "shown 2\n");
}

TEST(DebugPrint, ReachesTheSinkAndStandardError) {
    LogCapture log;
    testing::internal::CaptureStderr();
    DebugPrint("WARNING %s %d\n", "x", 5);
    std::string err = testing::internal::GetCapturedStderr();
    // The sink receives the text in both builds; GV_DEBUG_LOG decides only whether standard error
    // gets it too.
    EXPECT_EQ(log.text(), "WARNING x 5\n");
#if GV_DEBUG_LOG
    EXPECT_EQ(err, "WARNING x 5\n");
#else
    EXPECT_EQ(err, "");
#endif
}

} // namespace memory_test
