// The archive image list over the game tree's archives: priority order, the polled
// release of a streaming entry, the idle and ready reports, a failed archive.

#include "DemoMovies.h"
#include "Headless.h"
#include "core/ArcBank.h"
#include "states/flash/ArcImageList.h"

#include <gtest/gtest.h>

#include <string>

namespace arc_image_list_test {

namespace {

struct ImageList : DemoMovies {
    T_ARCBANK* bank = nullptr;
    ArcImageList list;
    void SetUp() override {
        DemoMovies::SetUp();
        if (IsSkipped()) return;
        bank = T_ARCBANK::CreateSubBank("Image list test");
        ASSERT_TRUE(bank->Allocate(400, 32768, 0));
    }
    void TearDown() override {
        list.ReleaseAll();
        for (int i = 0; i < 10000 && !list.AllIdle(); ++i) {
            UpdateArchives();
            list.Update();
        }
        DemoMovies::TearDown();
        T_ARCBANK::DeleteAllBanks();
    }
    // Frames of upkeep and list updates until the condition holds.
    template <class F> void StepUntil(F done) {
        while (!done()) {
            UpdateArchives();
            list.Update();
        }
    }
};

TEST_F(ImageList, StreamsByPriorityAndAFifthAddIsRefused) {
    list.SetCapacity(4);
    const char* names[] = {"transflash", "transhint", "GLOBALMENUASSETS"};
    const int priorities[] = {5, 1, 3};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(list.Add(10 + i, bank, names[i], false));
        list.SetPriority(i, priorities[i]);
    }
    EXPECT_TRUE(list.Add(13, bank, "RESOURCEICONS_ENG", false));
    EXPECT_FALSE(list.Add(14, bank, "RESOURCEICONS_FRE", false));
    EXPECT_FALSE(list.Add(15, nullptr, "transflash", false));
    list.Remove(13);
    list.Update();
    // Reordered 1, 3, 5, then the free entry.
    EXPECT_STREQ(list.GetEntry(0).name, "transhint");
    EXPECT_STREQ(list.GetEntry(1).name, "GLOBALMENUASSETS");
    EXPECT_STREQ(list.GetEntry(2).name, "transflash");
    EXPECT_FALSE(list.GetEntry(3).inUse);
    EXPECT_EQ(list.GetEntry(0).state, 1);
    EXPECT_TRUE(list.IsReady(99));  // no such id
    EXPECT_FALSE(list.IsReady(11));
    EXPECT_EQ(list.GetMaterial(11, "IM_1"), nullptr);  // not ready yet
    StepUntil([&] { return list.BecameAllReady(); });
    EXPECT_TRUE(list.AllReady());
    EXPECT_NE(list.GetMaterial(11, "IM_1"), nullptr);
    EXPECT_NE(list.FindByName("transflash"), nullptr);
    EXPECT_EQ(list.GetArchive(10), FindArchive("transflash"));
}

TEST_F(ImageList, ReleasingAStreamingEntryWaitsForItsArchive) {
    list.SetCapacity(4);
    ASSERT_TRUE(list.Add(1, bank, "transflash", false));
    list.Update();
    ArcImageList::Entry& e = list.GetEntry(0);
    ASSERT_EQ(e.state, 1);
    Archive* streaming = e.archive;
    list.Remove(1);
    EXPECT_EQ(e.state, 4);
    EXPECT_EQ(e.archive, streaming);  // still held while it streams
    UpdateArchivesUntilSettled(streaming);
    list.Update();
    EXPECT_EQ(e.state, 3);
    EXPECT_EQ(e.archive, nullptr);
    // Free once the archive has left the list; with one entry of four the list then
    // reports all idle (free entries count as idle).
    StepUntil([&] { return list.BecameAllIdle(); });
    EXPECT_FALSE(e.inUse);
    EXPECT_FALSE(IsArchiveListed("transflash"));
    EXPECT_TRUE(list.IsFree(1));
}

TEST_F(ImageList, AReleasedEntryDoesNotWaitForAnArchiveOthersHold) {
    Archive* other = Load("transhint");
    list.SetCapacity(1);
    ASSERT_TRUE(list.Add(1, bank, "transhint", true));  // takes a reference to it
    StepUntil([&] { return list.IsReady(1) && list.GetUsed() == 1; });
    list.Remove(1);
    list.Update();
    EXPECT_FALSE(list.GetEntry(0).inUse);
    EXPECT_TRUE(IsArchiveListed("transhint"));
    ReleaseArchive(&other);
}

TEST_F(ImageList, AFailedArchiveFreesItsEntry) {
    list.SetCapacity(2);
    LogCapture log;
    ASSERT_TRUE(list.Add(1, bank, "no_such_archive", false));
    for (int i = 0; i < 1000 && list.FindAnyById(1) != nullptr; ++i) {
        UpdateArchives();
        list.Update();
    }
    // The failed archive was given back and the entry freed.
    EXPECT_EQ(list.FindAnyById(1), nullptr);
    EXPECT_TRUE(log.contains("no_such_archive failed to load"));
}

}  // namespace

} // namespace arc_image_list_test
