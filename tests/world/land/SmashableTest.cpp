// Smashables: the types the level script describes, the groups of an archive's bodies
// attached to a land-block list and to the general pool, detaching, smashing and the
// impact sounds' thresholds; and the links from the movers' bodies.

#include "ManifestArchive.h"
#include "LandFixture.h"
#include "core/ArchivePC.h"
#include "scene/SceneArchiveTypes.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"
#include "world/rigidbody/RigidBody.h"

namespace smashable_test {

namespace {

// Three groups: a fence of two posts (the first of no type, the second of type 5) under
// the block's track, a shed's wall (type 6) and a lone rock (type 9, which no script
// describes); and a body without an instance.
const char kScenery[] = R"(
node  TRACK  -      pos=0,0,0
node  FENCE  TRACK  pos=0,0,0
node  POST1  FENCE  pos=1,0,0
node  POST2  FENCE  pos=2,0,0
node  SHED   -      pos=10,0,0
node  WALL   SHED   pos=10,0,1
node  ROCK   -      pos=20,0,0
body  P1  instance=POST1 mass=1 user=0,0,0
box   P1BOX P1
body  P2  instance=POST2 mass=1 user=5,7,8
box   P2BOX P2
body  W   instance=WALL mass=1 user=6,0,0
box   WBOX W
body  R   instance=ROCK mass=1 user=9,0,0
box   RBOX R
body  LOOSE mass=1
)";

// Shared set-up for the smashable tests: archive types and pools are ready before a test streams
// the scenery, and a test that attaches groups without detaching them is tidied up in TearDown.
struct SmashableFixture : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterRigidBodyArchiveTypes();
        // The first number is the room in each land-block list. With 4 the scenery's three groups
        // fit, and the full-list test lowers it to 2 so that the third is refused.
        SmashableUserData::InitPools(4, 2, 3);
    }
    void TearDown() override {
        // Tests that only run a script or count uses never load the scenery, so there may be
        // nothing to release.
        if (scenery) {
            scenery->SetKeep(false);
            ReleaseArchive(&scenery);
            // The release is given some frames to finish before the pools are freed, because
            // attached bodies link to pool entries and the entries name the archive as their
            // owner.
            Frames(8);
        }
        SmashableUserData::FreeAll();
        LandFixture::TearDown();
    }
    // The archive is kept in the member because Body() reads it and TearDown releases it, so a
    // test calls this at most once.
    Archive* LoadScenery() {
        scenery = StreamEntries(dir, "scenery", ParseManifestEntries(dir, kScenery));
        return scenery;
    }
    // Bodies count in manifest order: 0 and 1 are the posts P1 and P2, 2 the wall, 3 the rock and
    // 4 the loose body. The scenery must be loaded first.
    RigidBody* Body(int n) { return static_cast<RigidBody*>(scenery->GetNthOfType(n, ARCHIVE_TYPE_RIGID_BODY)); }
    Archive* scenery = nullptr;
};

TEST_F(SmashableFixture, TheScriptKeepsTheFirstOfEachNumberAndRefusesWhatDoesNotFit) {
    LogCapture log;
    // The types 5, 6 and 9 fill the three records. The second 5 and the number 0 use up no room,
    // so 12 is the first to be refused.
    Run("SMASHABLE_DATA { fence 5 { SOUND crack OTHER x } shed 6 { } again 5 { SOUND boom } none 0 { } }\n"
        "LANDBLOCK_SMASHABLE_DATA { rock 9 { } extra 12 { } }\n"
        "LANDBLOCK 3 after\n");
    ASSERT_NE(SmashableType::Find(5), nullptr);
    EXPECT_STREQ(SmashableType::Find(5)->name, "fence");
    // The repeated 5 names "boom", so "crack" shows that the later entry changed nothing, and the
    // unknown word OTHER did not disturb the reading.
    EXPECT_STREQ(SmashableType::Find(5)->sound, "crack");
    EXPECT_EQ(SmashableType::Find(5)->archive, nullptr) << "no archive has the sample";
    EXPECT_NE(SmashableType::Find(6), nullptr);
    EXPECT_NE(SmashableType::Find(9), nullptr);
    EXPECT_EQ(SmashableType::Find(0), nullptr);
    EXPECT_EQ(SmashableType::Find(12), nullptr);
    EXPECT_TRUE(log.contains("[SmashableUserData::ReadScript] No room for smashable extra - ignoring it"));
    // The block line follows the refused entry, so its name shows that the reader skipped that
    // entry's braces and went on at the right place.
    EXPECT_STREQ(Land::GetBlockRecord(3)->m_Name, "after");
}

TEST_F(SmashableFixture, GroupsTakeTheListsEntriesInOrderAndTypesAreKeptAfterDetaching) {
    Run("SMASHABLE_DATA { fence 5 { } shed 6 { } }\n");
    ASSERT_NE(LoadScenery(), nullptr);
    ASSERT_EQ(scenery->GetState(), ARCHIVE_LOADED);
    // A group is formed by the parent node of a body's instance: POST1 and POST2 share FENCE and
    // so one entry, while WALL under SHED takes the next.
    SmashableUserData::AttachToLandBlock(scenery, 2);
    SmashableUserData* fence = SmashableUserData::GetEntry(2, 0);
    SmashableUserData* shed = SmashableUserData::GetEntry(2, 1);
    SmashableUserData* rock = SmashableUserData::GetEntry(2, 2);
    EXPECT_EQ(GetBodySmashable(Body(0)), fence);
    EXPECT_EQ(GetBodySmashable(Body(1)), fence) << "both posts break together";
    EXPECT_EQ(GetBodySmashable(Body(2)), shed);
    EXPECT_EQ(GetBodySmashable(Body(3)), rock);
    EXPECT_EQ(GetBodySmashable(Body(4)), nullptr) << "a body without an instance";
    EXPECT_EQ(GetBodyMoverLink(Body(0)), nullptr);
    // The three user numbers are type, flag A and flag B. P1 has 0,0,0 and P2 has 5,7,8, so the
    // zeros of the first post do not settle the group.
    EXPECT_EQ(fence->m_Type, 5) << "the second post gives the group its type";
    EXPECT_EQ(fence->m_FlagA, 7);
    EXPECT_EQ(fence->m_FlagB, 8);
    EXPECT_EQ(shed->m_Type, 6);
    EXPECT_EQ(rock->m_Type, 0) << "type 9 is not described";
    EXPECT_EQ(fence->m_List, 2);
    EXPECT_EQ(fence->m_Owner, scenery);
    // Uses are counted by group and not by body: two posts, one use.
    EXPECT_EQ(SmashableType::Find(5)->useCount, 1);

    // Detaching resets the entries with a type; the type records stay for a return.
    SmashableUserData::DetachFromLandBlock(scenery);
    EXPECT_EQ(fence->m_Type, 0);
    EXPECT_EQ(fence->m_Group, nullptr);
    EXPECT_EQ(rock->m_Owner, scenery) << "an entry of type 0 is left as it is";
    ASSERT_NE(SmashableType::Find(5), nullptr);
    EXPECT_EQ(SmashableType::Find(5)->useCount, 0);
    SmashableUserData::AttachToLandBlock(scenery, 2);
    EXPECT_EQ(fence->m_Type, 5);
    // A list outside 0..5 attaches nothing.
    SmashableUserData::DetachFromLandBlock(scenery);
    LogCapture log;
    // In GetEntry and m_List, -1 stands for the general pool, but here it is no valid list.
    SmashableUserData::AttachToLandBlock(scenery, -1);
    EXPECT_TRUE(log.contains("list -1 is not one of 0 to 5"));
}

TEST_F(SmashableFixture, AFullListOrPoolRefusesFurtherGroupsWithALog) {
    ASSERT_NE(LoadScenery(), nullptr);
    // The pools are made anew while no body is attached yet, so no link to an old entry is left
    // behind.
    SmashableUserData::InitPools(2, 2, 3);
    LogCapture log;
    SmashableUserData::AttachToLandBlock(scenery, 0);
    EXPECT_TRUE(log.contains("the bodies of the further groups are not smashable"));
    EXPECT_EQ(GetBodySmashable(Body(3)), nullptr);
    SmashableUserData::DetachFromLandBlock(scenery);
    SmashableUserData::AttachToObject(scenery);
    EXPECT_TRUE(log.contains("the pool of 2 smashables is full"));
    // The pool hands out entries in group order too: the fence has entry 0, the shed entry 1, and
    // the rock finds none.
    EXPECT_EQ(GetBodySmashable(Body(2)), SmashableUserData::GetEntry(-1, 1));
    EXPECT_EQ(SmashableUserData::GetEntry(-1, 1)->m_List, -1);
    SmashableUserData::DetachFromObject(scenery);
    // No script ran in this test, so the entry has no type, yet its group is cleared. Detaching
    // from a land block leaves such entries alone.
    EXPECT_EQ(SmashableUserData::GetEntry(-1, 0)->m_Group, nullptr);
}

TEST_F(SmashableFixture, SmashingWakesTheGroupOnceAndAGroupWithoutParentStaysAsleep) {
    Run("SMASHABLE_DATA { fence 5 { } }\n");
    ASSERT_NE(LoadScenery(), nullptr);
    SmashableUserData::AttachToLandBlock(scenery, 1);
    // The flags start at 0 so that any waking shows. Body 4 is left out because it belongs to no
    // group.
    for (int i = 0; i < 4; ++i) Body(i)->SetFlags(0);
    SmashableUserData* fence = SmashableUserData::GetEntry(1, 0);
    fence->Smash(true);
    EXPECT_EQ(Body(0)->GetFlags(), SmashableUserData::UNFREEZE_FLAGS);
    EXPECT_EQ(Body(1)->GetFlags(), SmashableUserData::UNFREEZE_FLAGS);
    EXPECT_EQ(Body(2)->GetFlags(), 0u) << "another group";
    EXPECT_EQ(fence->m_Smashed, 1);
    // Clearing the flags by hand makes a repeated waking visible: they would return if m_Smashed
    // did not stop the second call.
    Body(0)->SetFlags(0);
    fence->Smash(true);
    EXPECT_EQ(Body(0)->GetFlags(), 0u) << "a second smash does nothing";

    LogCapture log;
    SmashableUserData* rock = SmashableUserData::GetEntry(1, 2);
    rock->Smash(true);
    EXPECT_TRUE(log.contains("no parent smashable, dont unfreeze all on landblock"));
    EXPECT_EQ(Body(3)->GetFlags(), 0u);
    // The group counts as smashed although nothing was woken.
    EXPECT_EQ(rock->m_Smashed, 1);
}

TEST_F(SmashableFixture, ImpactSoundsNeedAStrengthAbove005AndACollisionBody) {
    Run("SMASHABLE_DATA { fence 5 { } }\n");
    ASSERT_NE(LoadScenery(), nullptr);
    SmashableUserData::AttachToLandBlock(scenery, 1);
    SmashableUserData* fence = SmashableUserData::GetEntry(1, 0);
    const Vec3 at{1, 0, 0}, up{0, 1, 0};
    // The limit is exclusive: a strength of exactly 0.05 is still too weak.
    EXPECT_FALSE(fence->PlayImpactSound(Body(1), at, up, 0.05f));
    EXPECT_FALSE(fence->PlayImpactSound(Body(1), at, up, -2.0f));
    EXPECT_TRUE(fence->PlayImpactSound(Body(1), at, up, 3.0f)) << "clamped to full strength";
    // No body at all is accepted, whereas a body that lacks a collision body is refused below.
    EXPECT_TRUE(fence->PlayImpactSound(nullptr, at, up, 0.5f));
    EXPECT_FALSE(fence->PlayImpactSound(Body(4), at, up, 0.5f)) << "no collision body";
    // True means that the strength and body checks passed, not that a sample was heard: this group
    // has no type, and the fence's record names no sound.
    EXPECT_TRUE(SmashableUserData::GetEntry(1, 2)->PlayImpactSound(Body(3), at, up, 0.5f)) << "type 0";
}

TEST_F(SmashableFixture, TypeUseCountsCountAndUnknownNumbersFail) {
    Run("SMASHABLE_DATA { fence 5 { } }\n");
    EXPECT_EQ(SmashableType::AddUse(5), 1);
    EXPECT_EQ(SmashableType::AddUse(5), 2);
    EXPECT_EQ(SmashableType::AddUse(4), -1);
    EXPECT_EQ(SmashableType::AddUse(0), -1);
    SmashableType::ReleaseUse(5);
    SmashableType::ReleaseUse(5);
    // One release more than there were uses: the count goes 2, 1, 0 and stays at 0.
    SmashableType::ReleaseUse(5);
    EXPECT_EQ(SmashableType::Find(5)->useCount, 0) << "never below 0, and the record stays";
}

// This test has no fixture, so it makes and frees the link table itself.
TEST(MoverBodyLinks, LinksTakeTheFirstFreeRecordAndAFullTableRefuses) {
    MoverBodyLinks::Init(2);
    Mover a, b, c;
    MoverBodyLink* la = MoverBodyLinks::Add(&a);
    MoverBodyLink* lb = MoverBodyLinks::Add(&b);
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(la->m_Word, 0u);
    LogCapture log;
    EXPECT_EQ(MoverBodyLinks::Add(&c), nullptr);
    EXPECT_TRUE(log.contains("all 2 mover body links are taken"));
    MoverBodyLinks::Remove(&a);
    // Removing clears the record in place, so la still points into the table and can be compared
    // with the next link handed out.
    EXPECT_EQ(la->mover, nullptr);
    EXPECT_EQ(MoverBodyLinks::Add(&c), la);
    // The link of b is still taken here; freeing the table does not need every mover removed
    // first.
    MoverBodyLinks::Free();
    EXPECT_EQ(MoverBodyLinks::GetCount(), 0);
}

} // namespace

} // namespace smashable_test
