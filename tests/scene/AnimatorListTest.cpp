// Animator lists: INSTANCE numbers feeding ANIMATOR entries, the states before the
// entries run, entries that stop, refusals beyond the capacity, and an archive that
// failed to load.
#include "AnimFixtures.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimatorList.h"
#include "shell/GameClock.h"

namespace animator_list_test {

namespace {

using namespace animtest;

class AnimatorListTest : public AnimArchiveTest {
protected:
    // LEVEL > (door, gate, crane > neck): a scene with a "neck" for Nod's track.
    T_NODE* MakeLevel() {
        T_NODE* level = fig.Make("LEVEL");
        fig.Make("door", level);
        fig.Make("gate", level);
        T_NODE* crane = fig.Make("crane", level);
        fig.Make("neck", crane);
        return level;
    }
    Figure fig;
};

TEST_F(AnimatorListTest, InstancesFeedTheirAnimatorsAndRunAfterTheWait) {
    Archive* anims = LoadFigureAnims();
    T_NODE* level = MakeLevel();
    AnimatorList list;
    list.Init(4);
    list.SetAnimArchive(anims);
    list.SetBank(nullptr);
    EXPECT_EQ(list.GetState(), AnimatorList::STATE_WAITING);
    // Number 2 feeds the third ANIMATOR; a later INSTANCE with the same number wins.
    // The first ANIMATOR has no instance: it animates the level's own bones.
    TextScript s(
        "{ INSTANCE door 2 INSTANCE nothing 1 INSTANCE crane 2\n"
        "  ANIMATOR { NUMANIMNODES 1 SINGLEANIMNODE 0 Nod 0 }\n"
        "  ANIMATOR { NUMANIMNODES 1 SINGLEANIMNODE 0 Idle 0 }\n"
        "  ANIMATOR { NUMANIMNODES 2 SINGLEANIMNODE 1 Idle 0 SINGLEANIMNODE 0 Nod 0 }\n"
        "} REST");
    list.ReadScript(s.reader, level);
    EXPECT_STREQ(s.reader.NextToken(), "REST");
    EXPECT_TRUE(list.IsRead());
    EXPECT_EQ(list.GetAnimatorCount(), 3);
    EXPECT_EQ(list.GetInstanceCount(), 3);
    EXPECT_EQ(list.GetInstanceRecord(1)->instance, nullptr);
    EXPECT_EQ(list.GetInstanceRecord(1)->number, 1);
    EXPECT_EQ(list.GetEntryInstance(0), nullptr);
    EXPECT_EQ(list.GetEntryInstance(1), nullptr); // "nothing" was not found
    EXPECT_EQ(list.GetEntryInstance(2), level->FindChild("crane"));
    EXPECT_EQ(list.GetGraph(0)->GetBoneCount(), 5); // the level's whole tree
    EXPECT_EQ(list.GetGraph(2)->GetBoneCount(), 2); // crane and its neck
    AnimNode* node = list.GetNode(2);
    EXPECT_EQ(node, list.GetGraph(2)->FindNode(0));
    EXPECT_EQ(list.GetGraph(2)->GetRoot(), node);
    EXPECT_EQ(node->GetPlayMode(), ANIM_FORWARD_LOOP);

    // Stepped only from the third update after SetBank.
    GameClock::SetStepTime(0.1f);
    list.Update();
    EXPECT_EQ(list.GetState(), AnimatorList::STATE_READY);
    list.Update();
    EXPECT_EQ(list.GetState(), AnimatorList::STATE_RUNNING);
    EXPECT_EQ(node->GetTime(), 0.0f);
    list.Update();
    EXPECT_FLOAT_EQ(node->GetTime(), 3.0f);

    // An entry whose root stops playing becomes inactive and is stepped no more.
    node->SetPlayMode(ANIM_FORWARD_ONCE);
    node->SetTime(29.0f);
    list.Update();
    EXPECT_FALSE(list.IsActive(2));
    EXPECT_TRUE(list.IsActive(0));
    node->SetTime(5.0f);
    list.Update();
    EXPECT_EQ(node->GetTime(), 5.0f);

    list.Clear();
    EXPECT_EQ(list.GetState(), AnimatorList::STATE_IDLE);
    EXPECT_EQ(list.GetAnimatorCount(), 0);
    EXPECT_EQ(list.GetAnimArchive(), nullptr); // the loading list forgot its archive
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 0);
    GameClock::ResetAll();
}

TEST_F(AnimatorListTest, EntriesBeyondTheCapacityAreRefused) {
    Archive* anims = LoadFigureAnims();
    T_NODE* level = MakeLevel();
    AnimatorList list;
    list.Init(1);
    list.SetAnimArchive(anims);
    LogCapture log;
    TextScript s(
        "{ INSTANCE door 0 INSTANCE gate 1\n"
        "  ANIMATOR { NUMANIMNODES 1 SINGLEANIMNODE 0 Idle 0 }\n"
        "  ANIMATOR { NUMANIMNODES 1 SINGLEANIMNODE 0 Idle 0 } } REST");
    list.ReadScript(s.reader, level);
    EXPECT_STREQ(s.reader.NextToken(), "REST");
    EXPECT_EQ(list.GetAnimatorCount(), 1);
    EXPECT_EQ(list.GetInstanceCount(), 1);
    EXPECT_TRUE(log.contains("INSTANCE gate beyond"));
    EXPECT_TRUE(log.contains("ANIMATOR 1 beyond"));
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 1);

    // A script cut short ends the list with a log.
    AnimatorList cut;
    cut.Init(2);
    TextScript t("{ INSTANCE door 0 ANIMATOR { NUMANIMNODES 1");
    cut.ReadScript(t.reader, level);
    EXPECT_TRUE(log.contains("animator list ends without"));
}

TEST_F(AnimatorListTest, EntriesReadFromAnAlternativeArchiveGoWhenItIsLetGo) {
    Archive* anims = LoadFigureAnims();
    T_NODE* level = MakeLevel();
    AnimatorList list;
    list.Init(4);
    list.SetAnimArchive(anims);
    TextScript own("{ INSTANCE door 0 ANIMATOR { NUMANIMNODES 1 SINGLEANIMNODE 0 Idle 0 } }");
    list.ReadScript(own.reader, level);
    // A cut-scene's archive: the entries its script adds come after the list's own.
    list.SetAlternativeArchive(anims);
    TextScript added("{ INSTANCE gate 1 ANIMATOR { NUMANIMNODES 1 SINGLEANIMNODE 0 Nod 0 } }");
    list.ReadScript(added.reader, level);
    ASSERT_EQ(list.GetAnimatorCount(), 2);
    ASSERT_EQ(list.GetInstanceCount(), 2);
    ASSERT_EQ(AnimNodePool::GetUsedCount(), 2);
    list.ReleaseAlternativeArchive(nullptr); // not the one given: nothing changes
    EXPECT_EQ(list.GetAnimatorCount(), 2);
    list.ReleaseAlternativeArchive(anims);
    EXPECT_EQ(list.GetAlternativeArchive(), nullptr);
    EXPECT_EQ(list.GetAnimatorCount(), 1);
    EXPECT_EQ(list.GetInstanceCount(), 1);
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 1) << "the added entry's nodes are gone";
    EXPECT_EQ(list.GetGraph(1)->GetRoot(), nullptr);
    EXPECT_NE(list.GetNode(0), nullptr);
    EXPECT_EQ(list.GetEntryInstance(0), level->FindChild("door"));
    // An entry stopped by hand is stepped again once made active.
    list.SetActive(0, false);
    EXPECT_FALSE(list.IsActive(0));
    list.SetActive(0, true);
    EXPECT_TRUE(list.IsActive(0));
    list.SetActive(7, false); // no such entry
}

TEST_F(AnimatorListTest, AFailedArchiveCountsAsDone) {
    Archive* broken = Load("broken", {});
    broken->SetState(ARCHIVE_FAILED);
    AnimatorList list;
    list.Init(1);
    list.SetAnimArchive(broken);
    list.SetBank(nullptr);
    LogCapture log;
    list.Update();
    EXPECT_EQ(list.GetState(), AnimatorList::STATE_READY);
    EXPECT_TRUE(log.contains("failed to load"));
    broken->SetState(ARCHIVE_LOADED);

    // Still loading: the list waits.
    AnimatorList waiting;
    waiting.Init(1);
    waiting.SetAnimArchive(broken);
    waiting.SetBank(nullptr);
    broken->SetState(ARCHIVE_READING);
    waiting.Update();
    waiting.Update();
    EXPECT_EQ(waiting.GetState(), AnimatorList::STATE_WAITING);
    broken->SetState(ARCHIVE_LOADED);
    waiting.Update();
    EXPECT_EQ(waiting.GetState(), AnimatorList::STATE_READY);
}

} // namespace

} // namespace animator_list_test
