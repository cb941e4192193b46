// The animation manager: the bank sized from its archives' files (units of 8192 bytes
// under small parent slots, by ceiling division), WAIT until a load is asked for, a
// second scope that releases the first and streams with the next archive id, the
// unknown word that ends the scope, and the node pool of the world's set-up.

#include "BlockFixture.h"
#include "core/ArcBank.h"
#include "scene/anim/AnimNodePool.h"
#include "world/managers/AnimationManager.h"

namespace animation_manager_test {

namespace {

// Each test starts with an initialised manager whose parent bank has 64 slots of 4096 bytes, and
// with three archive files on disk for the scopes to name.
struct AnimationBank : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        parent = T_ARCBANK::CreateSubBank("Parent");
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(parent->Allocate(64, 4096, 0));
        AnimationManager::SetParentBank(parent);
        ASSERT_TRUE(AnimationManager::Init(0));
        // The sizes sit around one 8192-byte unit: 5000 and 8192 bytes each round up to one unit,
        // while 8193 spills a single byte into a second.
        dir.write("a.arc", std::string(5000, 'a'));
        dir.write("b.arc", std::string(8192, 'b'));
        dir.write("c.arc", std::string(8193, 'c'));
    }
    void TearDown() override {
        // The manager's bank takes its slots from the parent, so the manager lets go first; only
        // then is its parent pointer cleared and the parent released.
        AnimationManager::Release(true);
        UpdateArchives();
        AnimationManager::Release(true);
        AnimationManager::SetParentBank(nullptr);
        T_ARCBANK::Release(&parent);
        BlockFixture::TearDown();
    }
    // The text must end with AFTER: finding it as the next token shows that ReadScript consumed
    // the whole scope, closing brace included, and nothing beyond.
    static void Read(const std::string& text) {
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "anim.txt"));
        AnimationManager::ReadScript(reader);
        EXPECT_STREQ(reader.NextToken(), "AFTER");
    }
    T_ARCBANK* parent = nullptr;
};

TEST_F(AnimationBank, TheBankHoldsExactlyTheListedArchives) {
    // Counted before the scope is read, so that the later difference is what the bank cost its
    // parent. The data alone, 4 x 8192 = 32768 bytes, fills 8 parent slots; the expected 10 is two
    // more.
    const int32_t free = parent->CountFreeSlots();
    Read("{ MAXARCS 3 ARC a.arc ARC b.arc ARC c.arc } AFTER");
    T_ARCBANK* bank = AnimationManager::GetBank();
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->GetName(), "Animation Data");
    // 1 + 1 + 2 units of 8192: 4 slots, in 10 parent slots of 4096.
    EXPECT_EQ(bank->GetSlotCount(), 4);
    EXPECT_EQ(bank->GetSlotSize(), 8192u);
    EXPECT_EQ(free - parent->CountFreeSlots(), 10);
    EXPECT_EQ(AnimationManager::GetArchiveCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NE(AnimationManager::GetArchive(i), nullptr) << i;
    // Neither a valid index nor the -1 of a miss, so both checks below prove that FindArchive
    // wrote the value. The upper-case name also shows that the lookup ignores case.
    int32_t index = -2;
    EXPECT_TRUE(AnimationManager::FindArchive("C.ARC", &index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(AnimationManager::FindArchive("d.arc", &index));
    EXPECT_EQ(index, -1);
    // Ceiling division, whatever the unit.
    EXPECT_EQ(AnimationManager::SlotsFor(10000, 3000), 4);
    EXPECT_EQ(AnimationManager::SlotsFor(-1, 8192), 0) << "a missing file needs no slots";
}

TEST_F(AnimationBank, WaitHoldsTheLoadAndASecondScopeReleasesTheFirst) {
    Read("{ WAIT MAXARCS 2 ARC a.arc } AFTER");
    EXPECT_TRUE(AnimationManager::IsWaiting());
    EXPECT_EQ(AnimationManager::GetArchive(0), nullptr);
    AnimationManager::RequestLoad();
    EXPECT_NE(AnimationManager::GetArchive(0), nullptr);
    // Saved now because the second scope moves the id on. That scope has no WAIT, so its archive
    // is there without a RequestLoad.
    const int32_t id = AnimationManager::GetArchiveId();
    Read("{ MAXARCS 1 ARC b.arc } AFTER");
    EXPECT_EQ(AnimationManager::GetArchiveId(), id + 1);
    // Were the first scope's archive kept, this would be 2.
    EXPECT_EQ(AnimationManager::GetArchiveCount(), 1);
    EXPECT_STREQ(AnimationManager::GetArchiveName(0), "b.arc");
    EXPECT_NE(AnimationManager::GetArchive(0), nullptr);
    EXPECT_EQ(AnimationManager::GetArchive(0)->GetId(), id + 1);
}

TEST_F(AnimationBank, AnUnknownWordEndsTheScopeAndTheNodePoolComesWithInit) {
    LogCapture log;
    // The Read helper can't serve here, as it expects AFTER next and this scope stops midway. By
    // then a.arc is listed, hence the count of 1, and b.arc is never reached.
    ScriptReader reader;
    const std::string text = "{ MAXARCS 2 ARC a.arc { ARC b.arc } AFTER";
    ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "anim.txt"));
    AnimationManager::ReadScript(reader);
    EXPECT_TRUE(log.contains("AnimationManager::ReadScript(ERROR): Unknown command : '{'"));
    EXPECT_STREQ(reader.NextToken(), "ARC") << "the scope ended at the unknown word";
    EXPECT_EQ(AnimationManager::GetArchiveCount(), 1);

    ASSERT_TRUE(AnimationManager::Init(AnimationManager::WORLD_SLOTS));
    EXPECT_EQ(AnimNodePool::GetSlotCount(), 160);
    EXPECT_EQ(AnimationManager::GetArchiveCount(), 0) << "Init released the scope's archives";
    // Cleared so that the message can only come from the failing Init.
    log.clear();
    EXPECT_FALSE(AnimationManager::Init(40000));
    EXPECT_TRUE(log.contains("the animation manager has no node pool of 40000 slots"));
}

} // namespace

} // namespace animation_manager_test
