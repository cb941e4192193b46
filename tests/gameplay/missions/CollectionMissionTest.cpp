// The collection kind over a collectable manager of its own and hand-placed places, run
// under a root state as the game ticks it: removed against collected counts (an expired
// pickup completes the mission but does not show on the counter), pickups removed in the
// outro not counted, a place the manager refuses counted as gone, the arrows going to
// the nearest pickups; the three missions' bonus seconds; the beer truck's kegs on its
// nodes; the guest that shrinks away before it leaves.

#include "gameplay/missions/CollectionMissions.h"
#include "gameplay/missions/GSCollectionMission.h"
#include "gameplay/world/GSCollectableManager.h"
#include "scene/NodeRecord.h"
#include "scene/T_NODE.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateServices.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameLaunchInfo.h"
#include "world/movers/UserData.h"

#include "TradeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace collection_mission_test {

namespace {

// The mission is spawned as this state's child, so ticking the root is what drives the mission;
// the root's own update does no work.
class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

// Places along x, each with its bonus seconds and an id.
struct Places {
    // Place i stands at x = 50 * i with 4 + i bonus seconds and id 100 + i, so place 2 is at x =
    // 100 with 6 seconds and id 102. The tests find pickups again by these x values, so a change
    // to the spacing has to be carried into them.
    explicit Places(int n) {
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<UserData>();
            Matrix4 m = Matrix4::Identity();
            m.m[12] = 50.0f * float(i);
            p->SetMatrix(m);
            p->m_Key84 = int16_t(4 + i);
            p->m_Key90 = int16_t(100 + i);
            points.push_back(std::move(p));
        }
    }
    // The pointers are borrowed: the Places object has to outlive any mission that is given them.
    std::vector<UserData*> Raw() const {
        std::vector<UserData*> raw;
        for (const auto& p : points) raw.push_back(p.get());
        return raw;
    }
    std::vector<std::unique_ptr<UserData>> points;
};

// A collection mission over the test's manager and places; its lines are recorded.
template <class Base> class Under : public Base {
public:
    // The manager, the places and the line list all stay owned by the test. A null list is allowed
    // and means that spoken lines are dropped.
    Under(GSCollectableManager* manager, std::vector<UserData*> places, std::vector<std::string>* lines)
        : m_Manager(manager), m_Places(std::move(places)), m_Lines(lines) {
        // Base is a template parameter, so the inherited method is found only through this->.
        this->SetIntroMovie("");
    }
    GSCollectableManager* Collectables() override { return m_Manager; }
    std::vector<UserData*> Places() override { return m_Places; }
    Archive* PickupArchive() override { return nullptr; }
    void Say(const char* line) override {
        if (m_Lines != nullptr) m_Lines->push_back(line);
    }
    VehicleMover* PlayerTruck() override { return nullptr; }

private:
    GSCollectableManager* m_Manager;
    std::vector<UserData*> m_Places;
    std::vector<std::string>* m_Lines;
};

// The mission number has to match the m_Missions entry that Begin writes, which is number 4.
class PlainCollection : public GSCollectionMission {
public:
    PlainCollection() {
        SetName("PlainCollection");
        SetMissionNumber(4);
    }
    // The caller receives a new object to own or hand on. A null point is accepted and gives a
    // pickup worth 0 seconds.
    GSCollectable* CreatePickup(UserData* point) override {
        return new GSMissionPickup(float(point != nullptr ? point->m_Key84 : 0));
    }
};

// Searches by identity and gives -1 when the pickup is in no slot. Take and Expire pass the result
// straight to RemoveAt, so they need a pickup that the manager still holds.
int32_t SlotOf(const GSCollectableManager& manager, const GSCollectable* c) {
    for (int32_t i = 0; i < GSCollectableManager::kSlots; ++i) {
        if (manager.GetSlot(i) == c) return i;
    }
    return -1;
}

// The live pickup standing at x.
GSCollectable* PickupAt(const GSCollectableManager& manager, float x) {
    // The exact float comparison works because the places sit at multiples of 50, which a float
    // holds without rounding. If two pickups share an x, the one in the lower slot is returned.
    for (int32_t i = 0; i < GSCollectableManager::kSlots; ++i) {
        GSCollectable* c = manager.GetSlot(i);
        if (c != nullptr && c->GetPosition().x == x) return c;
    }
    return nullptr;
}

// Runs a whole mission through its stages: Begin spawns it, the Tick helpers move it on, and Take
// and Expire stand in for the two ways a pickup leaves.
struct Collection : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        CheatTable::Reset();
        root.Tick();
    }
    void TearDown() override {
        // The mission has to end here, while the manager, places and lines it points to still
        // exist. Members are destroyed in reverse order of declaration, so by the time the root's
        // destructor runs those three are already gone.
        root.KillChildState();
        root.Shutdown();
        GameClock::ResetAll();
    }
    // Has to return void because it uses ASSERT. A failed ASSERT leaves only this helper, not the
    // test that called it, so the tests go on to check the stage themselves.
    void Begin(int places) {
        ASSERT_EQ(world.Read("m_Missions [ 4 ] { m_NameId 233 m_MissionNumber 4 m_Enabled m_cashReward 0 "
                             "m_bonusTime 0 m_status 2 }"),
                  0);
        world.profile().m_LaunchInfo.m_Mission.code = 34;
        world.profile().m_LaunchInfo.m_Mission.outsideCareer = 1;
        at = std::make_unique<Places>(places);
        mission = new Under<PlainCollection>(&manager, at->Raw(), &lines);
        // From here the root holds the mission, and the fixture's pointer is only for looking at
        // it; nothing in the fixture deletes it.
        root.SpawnState(mission, false, false);
    }
    // The condition is tested before each tick, so 0 means it already held and no tick was run.
    // After n ticks it is tested once more, giving n on success and -1 on failure, which is why
    // callers check for >= 0.
    template <class F> int TickUntil(F done, int n) {
        for (int i = 0; i < n; ++i) {
            if (done()) return i;
            root.Tick();
        }
        return done() ? n : -1;
    }
    // The child is compared first so that the mission is not read while another state is the
    // root's child. The stage has to match exactly at the end of a tick. The cap of 20000 ticks is
    // about 333 seconds at 1/60 of a second each.
    int TickToStage(uint8_t stage) {
        return TickUntil([this, stage] { return root.GetChild() == mission && mission->GetStage() == stage; }, 20000);
    }
    // Picked up (as the manager does when the truck reaches it), then removed.
    void Take(GSCollectable* c) {
        // Pickup has to come before RemoveAt: that call is the only difference from Expire, and it
        // decides whether the removal also counts as collected.
        ASSERT_NE(c, nullptr);
        c->Pickup();
        manager.RemoveAt(SlotOf(manager, c));
    }
    void Expire(GSCollectable* c) {
        ASSERT_NE(c, nullptr);
        manager.RemoveAt(SlotOf(manager, c));
    }
    int Count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }

    TradeWorld world;
    Root root;
    GSCollectableManager manager;
    std::unique_ptr<Places> at;
    // Borrowed, and valid only from Begin until the child state is killed in TearDown.
    Under<PlainCollection>* mission = nullptr;
    std::vector<std::string> lines;
};

// With three places, one taken and one expired give removed 2 and collected 1. The last expiry
// brings removed to 3, equal to the total, and wins the mission while collected stays at 1.
TEST_F(Collection, RemovedPickupsCompleteTheMissionWhileTheCounterShowsOnlyThoseTaken) {
    Begin(3);
    ASSERT_GE(TickToStage(GSStagedState::PLAY), 0);
    EXPECT_EQ(mission->GetPickupCount(), 3) << "the count of a group's places";
    ASSERT_EQ(manager.GetCount(), 3);
    GSCollectable* first = PickupAt(manager, 0.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Id, 100) << "the place's second value";
    // The half-second tolerance leaves room for the ticks in which the clock has already run.
    EXPECT_NEAR(mission->TimerPanel().GetTime(), 30.0f, 0.5f) << "no start point: 30 seconds";

    Take(first);
    Expire(PickupAt(manager, 50.0f));
    root.Tick();
    EXPECT_EQ(mission->GetRemoved(), 2);
    EXPECT_EQ(mission->GetCollected(), 1);
    EXPECT_EQ(mission->CounterPanel().GetCount(), 1);
    EXPECT_EQ(mission->CounterPanel().GetTotal(), 3);
    EXPECT_EQ(Count("Collect"), 1);
    EXPECT_EQ(mission->GetStage(), GSStagedState::PLAY);

    // The last one expires: everything has gone, so the mission is won with one taken.
    Expire(PickupAt(manager, 100.0f));
    // The test is for WON or later because the stage may already have moved past WON when it is
    // looked at.
    ASSERT_GE(TickUntil([this] { return mission->GetStage() >= GSStagedState::WON; }, 5), 0);
    EXPECT_EQ(Count("Pass"), 1);
    EXPECT_TRUE(mission->HasWon());
    EXPECT_EQ(mission->CounterPanel().GetCount(), 1);

    // A pickup that leaves during the outro changes nothing.
    ASSERT_GE(TickToStage(GSStagedState::OUTRO), 0);
    // This pickup belongs to no place. If the outro still counted, removed would become 4,
    // collected 2 and "Collect" would be said twice.
    auto* late = new GSMissionPickup(9.0f);
    const int32_t slot = manager.AddCollectable(late, nullptr);
    ASSERT_GE(slot, 0);
    late->Pickup();
    manager.RemoveAt(slot);
    EXPECT_EQ(mission->GetRemoved(), 3);
    EXPECT_EQ(mission->GetCollected(), 1);
    EXPECT_EQ(Count("Collect"), 1);
}

// Three places compete for two free slots, so removed starts at 1. Taking two pickups brings it to
// the total of 3, while collected ends at 2.
TEST_F(Collection, APlaceTheManagerRefusesCountsAsGoneSoTheOthersStillWin) {
    // Every slot but two is taken: the third pickup cannot be placed.
    for (int i = 0; i < GSCollectableManager::kSlots - 2; ++i) {
        auto* c = new GSCollectable;
        ASSERT_GE(manager.AddCollectable(c, nullptr), 0);
    }
    Begin(3);
    ASSERT_GE(TickToStage(GSStagedState::PLAY), 0);
    EXPECT_EQ(mission->GetRemoved(), 1);
    Take(PickupAt(manager, 0.0f));
    Take(PickupAt(manager, 50.0f));
    ASSERT_GE(TickUntil([this] { return mission->GetStage() >= GSStagedState::WON; }, 5), 0);
    EXPECT_TRUE(mission->HasWon());
    EXPECT_EQ(mission->GetCollected(), 2);
}

// The mission is not spawned under a root here, so the pickup count, the arrow pool, the placing
// and the distances that its stages would need are all set by hand.
TEST(CollectionArrows, TheNearestPickupsTakeTheFourArrowsAndAFartherOneLetsGo) {
    GameClock::ResetAll();
    GameClock::SetStepTime(1.0f / 60.0f);
    GSCollectableManager manager;
    Places at(6);
    Under<PlainCollection> mission(&manager, at.Raw(), nullptr);
    mission.SetPickupCount(6);
    mission.Arrows().Resize(GSCollectionMission::kArrows);
    mission.PlacePickups(at.Raw());
    // Measured as if the truck stood at x = 0: the nearest first.
    auto measure = [&](float x) {
        for (int32_t i = 0; i < GSCollectableManager::kSlots; ++i) {
            if (GSCollectable* c = manager.GetSlot(i)) {
                const float d = c->GetPosition().x - x;
                c->m_DistanceSq = d * d;
            }
        }
    };
    measure(0.0f);
    // One call per pickup is enough to hand out all four arrows even if a call attaches only one.
    for (int i = 0; i < 6; ++i) mission.AssignArrows();
    for (float x : {0.0f, 50.0f, 100.0f, 150.0f}) EXPECT_NE(PickupAt(manager, x)->m_Attached, nullptr) << x;
    for (float x : {200.0f, 250.0f}) EXPECT_EQ(PickupAt(manager, x)->m_Attached, nullptr) << x;

    // The truck at the far end: the farthest arrowed pickup fades its arrow out, and once
    // it has faded the nearest pickup without one takes it over.
    measure(250.0f);
    mission.AssignArrows();
    // Taken before the fade runs, so that the later check can prove the very same arrow moved from
    // the pickup at 0 to the one at 250.
    GSPointHighlight* fading = static_cast<GSPointHighlight*>(PickupAt(manager, 0.0f)->m_Attached);
    ASSERT_NE(fading, nullptr);
    EXPECT_TRUE(fading->IsFadedOut());
    // IsFadedOut already reads true when the fade has been ordered, with the arrow still attached.
    // These 120 updates, two seconds at 1/60, let the fade run out so that the next AssignArrows
    // can move the arrow.
    for (int i = 0; i < 120; ++i) mission.Arrows().UpdateAll();
    mission.AssignArrows();
    EXPECT_EQ(PickupAt(manager, 0.0f)->m_Attached, nullptr);
    EXPECT_EQ(PickupAt(manager, 250.0f)->m_Attached, fading);

    // A pickup that leaves gives its arrow back.
    GSCollectable* taken = PickupAt(manager, 250.0f);
    taken->Pickup();
    // Called directly, with the pickup left in its slot, so the object is still alive for the
    // check on m_Attached below.
    mission.OnPickupRemoved(taken);
    EXPECT_EQ(taken->m_Attached, nullptr);
    EXPECT_TRUE(fading->IsFadedOut());
    GameClock::ResetAll();
}

// The three missions share one manager and one place worth 4 seconds. Each round removes its own
// pickup again, so the next mission starts with the manager empty.
TEST(CollectionMissions, EachCollectedPickupAddsItsPlacesSecondsAndTheGuestsUseTheConversation) {
    GameClock::ResetAll();
    GameClock::SetStepTime(1.0f / 60.0f);
    GSCollectableManager manager;
    Places at(1);
    Under<GSMedicalMission> medical(&manager, at.Raw(), nullptr);
    Under<GSColdBeerMission> beer(&manager, at.Raw(), nullptr);
    Under<GSSpecialGuestsMission> guests(&manager, at.Raw(), nullptr);
    struct Case {
        GSCollectionMission* mission;
        const char* archive;
        int32_t group;
        int32_t number;
        const char* clip;
        const char* physics;
        int32_t mode;
    };
    const Case cases[] = {
        {&medical, "HEALTH.ARC", 709, 9, "MedicalCollectionAnim", "missionphy9", 10},
        {&beer, "BEERKEG.ARC", 702, 4, "BeerCollectionAnim", "missionphy4", 9},
        {&guests, "SpecialGuestMiss.ARC", 705, 1, "SpecialGuestsCollectionAnim", "missionphy1", 12},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.mission->GetArchiveName(), c.archive);
        EXPECT_EQ(c.mission->GetPickupGroup(), c.group);
        EXPECT_EQ(c.mission->GetMissionNumber(), c.number);
        EXPECT_STREQ(c.mission->GetHitClipName(), c.clip);
        GameLaunchInfo launch;
        // Starts at a value other than 0 so that the check below proves LoadMissionPhysics cleared
        // it.
        launch.m_StartActionPoint = 5;
        c.mission->LoadMissionPhysics(&launch);
        EXPECT_STREQ(launch.m_SecondName, c.physics);
        EXPECT_EQ(launch.m_Mode, c.mode);
        EXPECT_EQ(launch.m_StartActionPoint, 0);

        // A count of 2 keeps the single pickup of this round from being the last one.
        c.mission->SetPickupCount(2);
        c.mission->TimerPanel().SetTime(10.0f);
        GSCollectable* pickup = c.mission->CreatePickup(at.points[0].get());
        ASSERT_NE(pickup, nullptr);
        ASSERT_GE(manager.AddCollectable(pickup, nullptr), 0);
        pickup->Pickup();
        // The mission is told before RemoveAt, while the pickup can still be read: 10 seconds on
        // the timer plus the place's 4 make 14.
        c.mission->OnPickupRemoved(pickup);
        manager.RemoveAt(SlotOf(manager, pickup));
        EXPECT_NEAR(c.mission->TimerPanel().GetTime(), 14.0f, 0.001f) << c.archive << ": the place's 4 seconds";
        EXPECT_EQ(c.mission->GetCollected(), 1);
    }
    // A null place is accepted here too, and since this keg never goes to a manager the test has
    // to delete it itself.
    const std::unique_ptr<GSCollectable> keg(beer.CreatePickup(nullptr));
    EXPECT_NE(ObjectCast<GSMissionIconPickup>(keg.get()), nullptr);
    EXPECT_EQ(guests.GetHighlightMode(), 2u);
    EXPECT_TRUE(guests.UsesConversation());
    EXPECT_FALSE(medical.UsesConversation());
    GameClock::ResetAll();
}

TEST(GuestPickup, ACollectedGuestStaysUntilItHasShrunkAway) {
    // Steps of a quarter second's worth at 3 a second: 0.75 each way.
    const int quarter = int(std::lround(0.25f / States::GetStepTime()));
    GSGuestPickup guest(6.0f);
    // Two quarters grow the guest from 0 to 1.5. After Pickup, one quarter brings it back to 0.75
    // and the second to 0, and only then is it finished.
    for (int i = 0; i < 2 * quarter; ++i) guest.Update();
    EXPECT_NEAR(guest.Size().value, 1.5f, 1e-4f) << "grown in at 3 a second";
    EXPECT_FALSE(guest.IsFinished());
    guest.Pickup();
    for (int i = 0; i < quarter; ++i) guest.Update();
    EXPECT_NEAR(guest.Size().value, 0.75f, 1e-3f);
    EXPECT_FALSE(guest.IsFinished()) << "picked up but not yet shrunk away";
    for (int i = 0; i < quarter; ++i) guest.Update();
    EXPECT_TRUE(guest.IsFinished());
}

// A node of the test's own tree.
T_NODE* MakeNode(std::vector<std::unique_ptr<T_NODE>>& nodes, const char* name) {
    // The vector owns the node, and the returned pointer stays good as the vector grows because
    // only the unique_ptrs move. The record check is an EXPECT since ASSERT cannot be used in a
    // function that returns a value.
    auto node = std::make_unique<T_NODE>();
    EXPECT_TRUE(node->CreateRecord());
    node->SetName(name);
    node->ModifyFlags(0, NODE_DRAW_CHILDREN);
    nodes.push_back(std::move(node));
    return nodes.back().get();
}

// Three pickups meet a truck with only two keg nodes, so the third barrel has no node and showing
// it has to be harmless.
TEST(ColdBeer, TheNthKegGoesOnTheTrucksNodeNumberedNMinusOneAtSevenTenths) {
    std::vector<std::unique_ptr<T_NODE>> nodes;
    T_NODE* truck = MakeNode(nodes, "TRUCK");
    T_NODE* keg = MakeNode(nodes, "KEG");
    for (const char* name : {"barrel00", "barrel01"}) truck->AddChild(MakeNode(nodes, name));
    GSCollectableManager manager;
    Places at(3);
    {
        // The inner block destroys the mission before the copies are deleted at the end, so its
        // barrels are not left pointing at deleted models while it still exists.
        Under<GSColdBeerMission> beer(&manager, at.Raw(), nullptr);
        beer.SetPickupCount(3);
        beer.MakeBarrels(keg, truck);
        ASSERT_EQ(beer.Barrels().size(), 3u);
        EXPECT_EQ(beer.Barrels()[2].node, nullptr) << "the truck has two keg nodes";
        // ShowBarrel counts from 1: keg 2 uses Barrels()[1] and hangs on "barrel01", leaving
        // "barrel00" empty.
        beer.ShowBarrel(2);
        T_INSTANCE* second = truck->FindChild("barrel01");
        ASSERT_EQ(second->GetChildCount(), 1);
        EXPECT_EQ(second->GetChild(0), beer.Barrels()[1].model);
        EXPECT_EQ(truck->FindChild("barrel00")->GetChildCount(), 0);
        float m[16];
        beer.Barrels()[1].model->GetMatrix(m);
        // Elements 0, 5 and 10 are the diagonal of the 4 by 4 matrix, which holds the x, y and z
        // scale when there is no rotation.
        EXPECT_NEAR(m[0], 0.7f, 1e-5f);
        EXPECT_NEAR(m[5], 0.7f, 1e-5f);
        EXPECT_NEAR(m[10], 0.7f, 1e-5f);
        beer.ShowBarrel(3); // no node: nothing happens
        beer.Stop();
        EXPECT_EQ(second->GetChildCount(), 0) << "the kegs come off when the mission stops";
    }
    for (auto& n : nodes) T_NODE::DeleteCopies(n.get());
}

} // namespace

} // namespace collection_mission_test
