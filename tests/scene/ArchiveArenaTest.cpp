// The per-archive arena of meshes and materials: aligned runs, blocks given back after
// the last object of the owner is released, owners kept apart.

#include "scene/materials/ArchiveArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace archive_arena_test {

namespace {

TEST(ArchiveArena, HandsOutAlignedRunsUntilTheLastObjectIsReleased) {
    int ownerA = 0, ownerB = 0;
    const size_t before = ArchiveArena::Count();
    ArchiveArena* a = ArchiveArena::For(&ownerA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ArchiveArena::For(&ownerA), a) << "one arena per owner";
    ArchiveArena* b = ArchiveArena::For(&ownerB);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(ArchiveArena::Count(), before + 2);

    // Sizes of 1, 17 and a run larger than a block: each aligned to 16, none
    // overlapping (written whole and read back).
    a->Retain();
    a->Retain();
    const size_t sizes[] = {1, 17, 3 * 1024 * 1024, 40};
    unsigned char* runs[4];
    for (int i = 0; i < 4; ++i) {
        runs[i] = static_cast<unsigned char*>(a->Allocate(sizes[i]));
        ASSERT_NE(runs[i], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(runs[i]) % 16, 0u) << sizes[i];
        std::memset(runs[i], i + 1, sizes[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(runs[i][0], i + 1);
        EXPECT_EQ(runs[i][sizes[i] - 1], i + 1);
    }
    EXPECT_EQ(runs[3], runs[1] + 32) << "the large run does not take the current block's room";

    ArchiveArena::Release(&ownerA);
    EXPECT_EQ(ArchiveArena::For(&ownerA), a) << "one object is still alive";
    ArchiveArena::Release(&ownerA);
    EXPECT_EQ(ArchiveArena::Count(), before + 1) << "freed after the last release";
    // An owner whose objects all failed (retained and released once) leaves nothing.
    b->Retain();
    ArchiveArena::Release(&ownerB);
    EXPECT_EQ(ArchiveArena::Count(), before);
    ArchiveArena::Release(&ownerB);  // an owner without an arena: nothing happens
    EXPECT_EQ(ArchiveArena::Count(), before);
}

}  // namespace

} // namespace archive_arena_test
