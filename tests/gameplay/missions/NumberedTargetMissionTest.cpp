// The numbered-target kind over a small target archive: four booths "dummy-phone01" to
// "04" (each a node over a body whose user word carries its bonus byte) and two
// look-alikes that are not targets. The archive's bodies are the world's smashable
// objects, a bridge box of the truck strikes them through the in-game contact callback,
// and the mission reads the smash events: a target counts once, its bonus goes onto the
// timer, strikes by others and on other objects count nothing, and the three arrows go
// to the three nearest targets as the truck drives.

#include "LandFixture.h"
#include "ManifestArchive.h"
#include "core/ArchivePC.h"
#include "gameplay/ingame/GSRigidBodyContacts.h"
#include "gameplay/map/MapBeacon.h"
#include "gameplay/missions/GSNumberedTargetMission.h"
#include "gameplay/missions/GSTelephoneBoothMission.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/NodeRecord.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_NODE.h"
#include "trading/world/GameLaunchInfo.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"
#include "world/rigidbody/RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace numbered_target_mission_test {

namespace {

// Booths along +z every 40 units with bonus bytes 3, 4, 5 and 6; "dummy-phoneX" has a
// body but is no target, "dummy-phone" has none.
const char kBooths[] = R"(
node  dummy-phone01  -              pos=0,0,10
node  booth01        dummy-phone01  pos=0,0,0
node  dummy-phone02  -              pos=0,0,50
node  booth02        dummy-phone02  pos=0,0,0
node  dummy-phone03  -              pos=0,0,90
node  booth03        dummy-phone03  pos=0,0,0
node  dummy-phone04  -              pos=0,0,130
node  booth04        dummy-phone04  pos=0,0,0
node  dummy-phoneX   -              pos=0,0,200
node  boothX         dummy-phoneX   pos=0,0,0
node  dummy-phone    -              pos=0,0,300
body  B1  instance=booth01 mass=1 user=0,3,0
box   B1BOX B1
body  B2  instance=booth02 mass=1 user=0,4,0
box   B2BOX B2
body  B3  instance=booth03 mass=1 user=0,5,0
box   B3BOX B3
body  B4  instance=booth04 mass=1 user=0,6,0
box   B4BOX B4
body  BX  instance=boothX mass=1 user=0,9,0
box   BXBOX BX
)";

class TestTargets : public GSNumberedTargetMission {
public:
    explicit TestTargets(VehicleMover* truck) : m_Truck(truck) {
        SetName("TestTargets");
        SetTargetPrefix("dummy-phone");
    }
    VehicleMover* PlayerTruck() override { return m_Truck; }
    void Say(const char* line) override { lines.push_back(line); }
    void Begin(Archive* archive) {
        // The mission holds a reference of its own, as its streamed archive would.
        archive->AddReference();
        UseTargetArchive(archive);
        RegisterTargets();
        MakeTargets();
        OnPlayStart();
    }
    void Drive() {
        MeasureNextTarget();
        AssignArrows();
        Highlights().UpdateAll();
    }
    using GSNumberedTargetMission::AssignArrows;
    using GSNumberedTargetMission::CountHits;
    using GSNumberedTargetMission::MeasureNextTarget;

    std::vector<std::string> lines;

private:
    VehicleMover* m_Truck;
};

struct NumberedTargets : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterRigidBodyArchiveTypes();
        SmashableUserData::InitPools(4, 12, 4);
        MoverBodyLinks::Init(4);
        Events::EndFrame(0.02f); // posting opens after the first step
    }
    void TearDown() override {
        mission.reset();
        bridgeBox.reset();
        bridge.reset();
        for (Archive** a : {&booths, &other}) {
            if (*a == nullptr) continue;
            (*a)->SetKeep(false);
            ReleaseArchive(a);
        }
        Frames(8);
        MoverBodyLinks::Free();
        SmashableUserData::FreeAll();
        LandFixture::TearDown();
    }
    void Begin() {
        booths = StreamEntries(dir, "TelephoneBooth", ParseManifestEntries(dir, kBooths));
        ASSERT_NE(booths, nullptr);
        mission = std::make_unique<TestTargets>(&truck);
        mission->Begin(booths);
        // The truck's bridge box, of infinite mass, linked to the truck.
        RigidBodyData data;
        data.flags = RB_MOVING;
        data.mass = INFINITY;
        bridge = std::make_unique<RigidBody>(&g_PhysicsWorld, data);
        bridgeBox = std::make_unique<BoxCollisionBody>(Vec3{1, 1, 1}, &g_PhysicsWorld, nullptr);
        bridgeBox->GetDesc()->group = GROUP_BRIDGE;
        bridgeBox->SetOwner(bridge.get());
        link = MoverBodyLinks::Add(&truck);
        SetBodyUserObject(bridge.get(), link);
    }
    // The bodies by their order in the manifest: B1 to B4, then BX.
    static RigidBody* Body(Archive* archive, const char* name) {
        const std::string n = name;
        const int32_t index = n == "BX" ? 4 : n[1] - '1';
        return static_cast<RigidBody*>(archive->GetNthOfType(index, ARCHIVE_TYPE_RIGID_BODY));
    }
    // A strike of the box (moving +z at 6 units a second) on the body, as the contact
    // test reports it, then the mission's step over the events; the events flushed.
    void Strike(RigidBody* body, Mover* striker) {
        ASSERT_NE(body, nullptr);
        link->mover = striker;
        bridge->SetLinearVelocity(0, 0, 6);
        CollisionGroup* group = nullptr;
        Collision* last = nullptr;
        g_PhysicsWorld.AddCollision(&group, body->GetFirstCollisionBody(), bridgeBox.get(), body->GetPosition(),
                                    Vec3{0, 0, 1}, 0.01f, &last);
        GSContactCallback(group);
        mission->StepHook();
        Events::Flush();
    }
    int32_t Arrowed(int32_t target) { return mission->GetTarget(target).arrow != nullptr; }

    VehicleMover truck{2};
    Mover someoneElse;
    MoverBodyLink* link = nullptr;
    Archive* booths = nullptr;
    Archive* other = nullptr;
    std::unique_ptr<TestTargets> mission;
    std::unique_ptr<RigidBody> bridge;
    std::unique_ptr<BoxCollisionBody> bridgeBox;
};

TEST(NumberedTargetNames, ATargetIsThePrefixFollowedByADigit) {
    VehicleMover truck{2};
    TestTargets mission(&truck);
    const struct {
        const char* name;
        bool target;
    } cases[] = {{"dummy-phone01", true},  {"dummy-phone7", true},   {"dummy-phone12b", true},
                 {"dummy-phoneX", false},  {"dummy-phone", false},   {"dummy-phon01", false},
                 {"xdummy-phone01", false}, {"dummy-phone-01", false}, {nullptr, false}};
    for (const auto& c : cases) EXPECT_EQ(mission.IsTargetName(c.name), c.target) << (c.name ? c.name : "null");
}

TEST_F(NumberedTargets, TheTargetsAreTheNumberedInstancesInOrderEachFollowedByABeacon) {
    Begin();
    EXPECT_EQ(mission->CountTargets(), 4);
    ASSERT_EQ(mission->GetTargetsMade(), 4);
    EXPECT_EQ(mission->GetTargetCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        const std::string name = "dummy-phone0" + std::to_string(i + 1);
        EXPECT_EQ(mission->GetTarget(i).beacon->GetTarget(), booths->GetInstance(name.c_str(), false)) << name;
        EXPECT_NEAR(mission->GetTarget(i).beacon->GetPosition().z, 10.0f + 40.0f * float(i), 0.01f) << name;
    }
    EXPECT_FALSE(mission->IsMissionComplete());
}

TEST_F(NumberedTargets, EachTargetCountsOnceAddsItsBonusAndOnlyTheTrucksStrikesOnTargetsCount) {
    Begin();
    mission->TimerPanel().SetTime(20.0f);
    // A strike before the icons are up still counts: the booth is broken for good.
    EXPECT_EQ(mission->GetTarget(1).beacon->GetState(), MapBeacon::NEW);
    Strike(Body(booths, "B2"), &truck);
    EXPECT_EQ(mission->GetTarget(1).beacon->GetState(), MapBeacon::ICON_REMOVED);
    EXPECT_NEAR(mission->TimerPanel().GetTime(), 24.0f, 0.01f) << "booth 2's bonus byte is 4";
    mission->CountHits();
    EXPECT_EQ(mission->GetTargetsHit(), 1);
    EXPECT_EQ(mission->GetTarget(1).beacon->GetState(), MapBeacon::DONE);
    EXPECT_EQ(std::count(mission->lines.begin(), mission->lines.end(), "Collect"), 1);

    // Struck again (its smashable cleared as a reused one would be): no second count.
    GetBodySmashable(Body(booths, "B2"))->ClearSmashed();
    Strike(Body(booths, "B2"), &truck);
    mission->CountHits();
    EXPECT_EQ(mission->GetTargetsHit(), 1);
    EXPECT_NEAR(mission->TimerPanel().GetTime(), 24.0f, 0.01f);

    // Someone else's strike, and the truck's on the look-alike: nothing.
    Strike(Body(booths, "B3"), &someoneElse);
    Strike(Body(booths, "BX"), &truck);
    mission->CountHits();
    EXPECT_EQ(mission->GetTargetsHit(), 1);
    EXPECT_NEAR(mission->TimerPanel().GetTime(), 24.0f, 0.01f);

    for (const char* body : {"B1", "B4"}) Strike(Body(booths, body), &truck);
    mission->CountHits();
    EXPECT_EQ(mission->GetTargetsHit(), 3);
    EXPECT_FALSE(mission->IsMissionComplete());
    GetBodySmashable(Body(booths, "B3"))->ClearSmashed();
    Strike(Body(booths, "B3"), &truck);
    mission->CountHits();
    EXPECT_EQ(mission->GetTargetsHit(), 4);
    EXPECT_TRUE(mission->IsMissionComplete());
    EXPECT_NEAR(mission->TimerPanel().GetTime(), 24.0f + 3.0f + 6.0f + 5.0f, 0.01f);
}

TEST_F(NumberedTargets, AStrikeOnTheSameNamesInAnotherArchiveIsNoHit) {
    Begin();
    other = StreamEntries(dir, "OtherBooths", ParseManifestEntries(dir, kBooths));
    ASSERT_NE(other, nullptr);
    SmashableUserData::AttachToObject(other);
    Strike(Body(other, "B1"), &truck);
    mission->CountHits();
    EXPECT_EQ(mission->GetTargetsHit(), 0);
    EXPECT_EQ(mission->GetTarget(0).beacon->GetState(), MapBeacon::NEW);
    SmashableUserData::DetachFromObject(other);
}

TEST_F(NumberedTargets, TheThreeNearestTargetsCarryTheArrowsAndTheArrowsMoveAsTheTruckDrives) {
    Begin();
    mission->Highlights().Resize(GSNumberedTargetMission::kArrows);
    // The truck before booth 1: booths 1 to 3 take the arrows as they are measured.
    truck.SetPosition(Vec3{0, 0, 0});
    for (int i = 0; i < 8; ++i) mission->Drive();
    EXPECT_EQ(Arrowed(0) + Arrowed(1) + Arrowed(2) + Arrowed(3), 3);
    EXPECT_FALSE(Arrowed(3));
    // Beyond booth 4: booth 1 is now the farthest; its arrow fades and goes to booth 4.
    truck.SetPosition(Vec3{0, 0, 140});
    for (int i = 0; i < 90; ++i) mission->Drive();
    EXPECT_TRUE(Arrowed(1));
    EXPECT_TRUE(Arrowed(2));
    EXPECT_TRUE(Arrowed(3));
    EXPECT_FALSE(Arrowed(0));
    // The arrow follows its target's beacon.
    mission->CountHits();
    EXPECT_NEAR(mission->GetTarget(3).arrow->highlight.GetPosition().z, 130.0f, 0.01f);
    // A struck target lets its arrow go, and the remaining one takes it.
    Strike(Body(booths, "B4"), &truck);
    mission->CountHits();
    EXPECT_FALSE(Arrowed(3));
    for (int i = 0; i < 90; ++i) mission->Drive();
    EXPECT_TRUE(Arrowed(0));
    EXPECT_TRUE(Arrowed(1));
    EXPECT_TRUE(Arrowed(2));
}

TEST_F(NumberedTargets, AGapInTheNumbersIsLoggedAndNotWaitedFor) {
    const char gap[] = R"(
node  dummy-phone01  -  pos=0,0,10
node  dummy-phone03  -  pos=0,0,50
)";
    booths = StreamEntries(dir, "GapBooths", ParseManifestEntries(dir, gap));
    ASSERT_NE(booths, nullptr);
    mission = std::make_unique<TestTargets>(&truck);
    LogCapture log;
    mission->Begin(booths);
    EXPECT_EQ(mission->CountTargets(), 2);
    EXPECT_EQ(mission->GetTargetsMade(), 1);
    EXPECT_EQ(mission->GetTargetCount(), 1);
    EXPECT_TRUE(log.contains("has no dummy-phone02"));
}

TEST_F(NumberedTargets, AnArrowClonedFromAnArchiveLeavesItsMastersCopiesWhenReleased) {
    booths = StreamEntries(dir, "TelephoneBooth", ParseManifestEntries(dir, kBooths));
    ASSERT_NE(booths, nullptr);
    auto* master = static_cast<T_NODE*>(static_cast<T_INSTANCE*>(booths->GetInstance("dummy-phone01", false)));
    ASSERT_NE(master, nullptr);
    {
        GSPointHighlightArray arrows;
        arrows.Resize(2);
        arrows.SetModel(booths, "dummy-phone01");
        ASSERT_NE(master->GetRecord()->copies, nullptr);
        arrows.Resize(0);
        EXPECT_EQ(master->GetRecord()->copies, nullptr) << "both clones left the chain";
        arrows.Resize(1);
        arrows.SetModel(booths, "dummy-phone01");
    }
    // The array gone with its clone, the archive's unload meets no freed copy.
    EXPECT_EQ(master->GetRecord()->copies, nullptr);
    booths->SetKeep(false);
    ReleaseArchive(&booths);
    Frames(8);
    EXPECT_EQ(FindArchive("TelephoneBooth"), nullptr);
}

TEST(TelephoneBooths, TheMissionNamesItsArchivesPrefixAndTheCareersTruck) {
    GSTelephoneBoothMission mission;
    EXPECT_STREQ(mission.GetName(), "GSColdBeerMission");
    EXPECT_EQ(mission.GetMissionNumber(), 7);
    EXPECT_STREQ(mission.GetArchiveName(), "TelephoneBoothArc.ARC");
    EXPECT_STREQ(mission.GetTargetArchiveName(), "TelephoneBooth");
    EXPECT_STREQ(mission.GetTargetPrefix(), "dummy-phone");
    EXPECT_STREQ(mission.GetHitClipName(), "telesmashanim");
    GameLaunchInfo launch;
    launch.m_StartActionPoint = 12;
    mission.LoadMissionPhysics(&launch);
    EXPECT_STREQ(launch.m_SecondName, "missionphy7");
    EXPECT_EQ(launch.m_StartActionPoint, 0);
    // The career's truck (no special vehicle), without a trailer.
    EXPECT_EQ(launch.m_Mode, GameLaunchInfo::MODE_NONE);
    EXPECT_EQ(launch.m_Solo, 1);
    EXPECT_EQ(launch.m_TrailerType, 0);
}

} // namespace

} // namespace numbered_target_mission_test
