// The collectable manager: its thirty slots, the archive registry and its instance pools,
// the nearest pickup (one tracked collectable examined a step), linked groups, expiry
// by distance, the pickup messages; and the placement of points a road distance ahead
// of a vehicle over a small junction graph written by the level writer.

#include "BlockFixture.h"
#include "Headless.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/world/GSCollectable.h"
#include "gameplay/world/GSCollectableManager.h"
#include "states/BaseState.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace collectables_test {

namespace {

// The caller owns the returned collectable until a manager accepts it. One that AddCollectable
// refuses has to be deleted by the test.
GSCollectable* At(float x, float z = 0.0f) {
    auto* c = new GSCollectable;
    c->SetPosition(Vec3{x, 0.0f, z});
    return c;
}

// The manager's callbacks are a plain function with a void pointer, so Note is static and gets its
// recorder back through self. The recorded pointers are only counted or compared, because the
// manager may already have removed the collectables behind them.
struct Recorder {
    std::vector<GSCollectable*> seen;
    static void Note(GSCollectable* c, void* self) { static_cast<Recorder*>(self)->seen.push_back(c); }
};

// The player's truck is the program's player mover (there is no game state here).
struct Manager : ::testing::Test {
    // With the truck at the origin, a collectable at x has the squared distance x * x, which is
    // where the numbers in the tests come from.
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        truck.SetPosition(Vec3{0, 0, 0});
        g_PlayerMover = &truck;
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it has to be cleared before the
        // fixture goes away.
        g_PlayerMover = nullptr;
        GameClock::ResetAll();
    }
    // The truck is declared before the manager. Members are destroyed in reverse order, so the
    // truck outlives the manager that measures distances to it.
    Mover truck;
    GSCollectableManager manager;
};

TEST_F(Manager, ThirtySlotsTakeCollectablesAndTheThirtyFirstIsRefusedWithoutAChange) {
    // AddCollectable returns the slot it used, so an empty manager has to hand out 0 to 29 in
    // order.
    for (int i = 0; i < GSCollectableManager::kSlots; ++i) ASSERT_EQ(manager.AddCollectable(At(100), nullptr), i);
    GSCollectable* extra = At(100);
    EXPECT_EQ(manager.AddCollectable(extra, nullptr), -1);
    EXPECT_EQ(manager.GetCount(), 30);
    EXPECT_EQ(manager.FirstFreeSlot(), -1);
    delete extra; // refused: still the caller's
    // Slot 5 is now the only hole among 29 collectables, so the next add has to reuse it and
    // return 5. The others keep their slots, nothing moves up.
    manager.RemoveAt(5);
    EXPECT_EQ(manager.GetCount(), 29);
    EXPECT_EQ(manager.GetSlot(5), nullptr);
    EXPECT_EQ(manager.FirstFreeSlot(), 5);
    EXPECT_EQ(manager.AddCollectable(At(100), nullptr), 5);
}

TEST_F(Manager, APoolServesItsSizeAndTheRegistryCountsRegistrations) {
    LogCapture log;
    Archive crates(1, "CRATES.ARC"), other(2, "OTHER.ARC");
    Recorder removed;
    manager.SetRemoveCallback(&Recorder::Note, &removed);
    ASSERT_TRUE(manager.RegisterArchive(&crates, 2, nullptr));
    // The size asked for here, 5, is ignored: the pool keeps the 2 instances of the first
    // registration and only the reference count goes up to 2.
    ASSERT_TRUE(manager.RegisterArchive(&crates, 5, nullptr)) << "a second registration only counts";
    ASSERT_NE(manager.FindArchiveEntry(&crates), nullptr);
    EXPECT_EQ(manager.FindArchiveEntry(&crates)->pool.size(), 2u);
    EXPECT_EQ(manager.FindArchiveEntry(&crates)->references, 2);

    EXPECT_GE(manager.AddCollectable(At(50), &crates), 0);
    EXPECT_GE(manager.AddCollectable(At(60), &crates), 0);
    // Refused twice below, so it stays the test's own object. It is handed over successfully once
    // the pool has its instances back.
    GSCollectable* third = At(70);
    EXPECT_EQ(manager.AddCollectable(third, &crates), -1) << "the pool of two is exhausted";
    EXPECT_TRUE(log.contains("Could not add collectable due to missing instance"));
    EXPECT_EQ(manager.AddCollectable(third, &other), -1) << "an archive that is not registered";
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.CountForArchive(&crates), 2);

    // One unregistration takes the archive's collectables, the pool stays.
    manager.UnRegisterArchive(&crates);
    EXPECT_EQ(manager.GetCount(), 0);
    // The remove callback ran once for each of the two collectables that the unregistration took.
    EXPECT_EQ(removed.seen.size(), 2u);
    ASSERT_NE(manager.FindArchiveEntry(&crates), nullptr);
    EXPECT_EQ(manager.FindArchiveEntry(&crates)->pool.size(), 2u);
    // Both instances were in use before, so this add can only succeed if the removal gave them
    // back to the pool.
    EXPECT_GE(manager.AddCollectable(third, &crates), 0) << "the pool's instances came back";
    // The second frees it.
    manager.UnRegisterArchive(&crates);
    // The second unregistration brings the references from 1 to 0, and the entry goes together
    // with its pool. It also takes the third collectable, which therefore must not be deleted
    // here, unlike the refused one below.
    EXPECT_EQ(manager.FindArchiveEntry(&crates), nullptr);
    EXPECT_EQ(manager.GetCount(), 0);
    GSCollectable* late = At(80);
    EXPECT_EQ(manager.AddCollectable(late, &crates), -1);
    delete late;

    // A null archive is a tolerated call: it changes nothing that is checked here and leaves a
    // warning in the log.
    manager.UnRegisterArchive(nullptr);
    EXPECT_TRUE(log.contains("[GSCollectableManager::UnRegisterArchive] WARNING: Unregister NULL archive!"));
}

TEST_F(Manager, AnEleventhArchiveIsRefusedAndTheRegistryStaysAsItWas) {
    LogCapture log;
    std::vector<std::unique_ptr<Archive>> archives;
    // Eleven archives are made but the registry takes ten. The longest name, A10, fits the buffer
    // of eight with its terminator.
    for (int i = 0; i < 11; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "A%d", i);
        archives.push_back(std::make_unique<Archive>(i, name));
    }
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(manager.RegisterArchive(archives[i].get(), 1, nullptr));
    EXPECT_FALSE(manager.RegisterArchive(archives[10].get(), 1, nullptr));
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_EQ(manager.FindArchiveEntry(archives[10].get()), nullptr);
    // The refused registration must leave each of the ten entries with its single reference and
    // its pool of one.
    for (int i = 0; i < 10; ++i) {
        const auto* e = manager.FindArchiveEntry(archives[i].get());
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->references, 1);
        EXPECT_EQ(e->pool.size(), 1u);
    }
    // A freed entry takes the refused archive.
    manager.UnRegisterArchive(archives[3].get());
    // Archive 3 had one reference, so a single unregistration was enough to empty its entry.
    EXPECT_TRUE(manager.RegisterArchive(archives[10].get(), 1, nullptr));
}

TEST_F(Manager, TheNearerOfTwoBecomesTheCandidateWithinTwoStepsAndOnlyItIsPickedUp) {
    Recorder picked;
    manager.SetPickupCallback(&Recorder::Note, &picked);
    GSCollectable* far = At(10);  // squared distance 100
    GSCollectable* near = At(5);  // 25
    // The slots decide the order of examination: the far one in slot 0 is looked at in the first
    // update, the near one in slot 1 in the second.
    ASSERT_EQ(manager.AddCollectable(far, nullptr), 0);
    ASSERT_EQ(manager.AddCollectable(near, nullptr), 1);
    manager.Update();
    EXPECT_EQ(manager.GetCandidate(), 0) << "the first examined";
    manager.Update();
    EXPECT_EQ(manager.GetCandidate(), 1) << "strictly nearer";
    // The truck is at 0 and the collectable at 5, so 5 * 5 = 25.
    EXPECT_FLOAT_EQ(near->m_DistanceSq, 25.0f);
    // Squared distances of 13 and 12 are not within reach; below 12 is.
    for (float x : {5.0f - std::sqrt(13.0f), 5.0f - std::sqrt(12.0f)}) {
        // For the first value the truck stands at about 1.39, which leaves a gap of the square
        // root of 13 to the collectable at 5.
        truck.SetPosition(Vec3{x, 0, 0});
        // One of the two tracked collectables is examined per update, so three updates are sure to
        // look at the near one from the new position.
        for (int i = 0; i < 3; ++i) manager.Update();
        EXPECT_FALSE(near->m_PickedUp) << x;
    }
    truck.SetPosition(Vec3{3.0f, 0, 0}); // 4 from the near one, 49 from the far one
    // One update is enough, because the near collectable is the candidate already: (5 - 3) squared
    // is 4, below 12.
    manager.Update();
    EXPECT_TRUE(near->m_PickedUp);
    EXPECT_FALSE(near->IsEnabled());
    ASSERT_EQ(picked.seen.size(), 1u);
    EXPECT_EQ(picked.seen[0], near);
    // Without a sound it is finished: the next update removes it; the far one stays.
    manager.Update();
    // Pickup and removal are two separate updates. After this one the near collectable belongs to
    // nobody, so the test no longer looks into it.
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetSlot(1), nullptr);
    // The far one takes over as candidate, but (10 - 3) squared is 49, so ten more updates still
    // do not pick it up.
    for (int i = 0; i < 10; ++i) manager.Update();
    EXPECT_FALSE(far->m_PickedUp);
    EXPECT_EQ(manager.GetCandidate(), 0);
}

TEST_F(Manager, PickingUpAGroupMemberExpiresTheOthersAndTheyGoInTheNextUpdate) {
    GSCollectable* a = At(40);
    GSCollectable* b = At(2); // within reach from the start
    GSCollectable* c = At(60);
    GSCollectable* loner = At(80);
    // Both links are made through a, and the second one goes to the end of the chain: a, b, c.
    // That is why c has b before it and not a.
    a->LinkGroup(b);
    a->LinkGroup(c);
    EXPECT_EQ(a->GetGroupNext(), b);
    EXPECT_EQ(c->GetGroupPrev(), b);
    // They are added in this order, which puts the loner in slot 3, where the last check looks for
    // it.
    for (GSCollectable* x : {a, b, c, loner}) ASSERT_GE(manager.AddCollectable(x, nullptr), 0);
    // Only tracked ones are examined: b is the one in reach.
    a->m_ProximityTracked = 0;
    c->m_ProximityTracked = 0;
    loner->m_ProximityTracked = 0;
    manager.Update(); // b becomes the candidate
    manager.Update(); // and is picked up
    ASSERT_TRUE(b->m_PickedUp);
    // Neither a nor c is within reach or even tracked, so only the group link to b can have
    // expired them.
    EXPECT_TRUE(a->m_Expired);
    EXPECT_TRUE(c->m_Expired);
    EXPECT_FALSE(loner->m_Expired);
    manager.Update();
    // The finished b and the expired a and c all go in the same update. The loner stays in its
    // slot.
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetSlot(3), loner);
}

TEST_F(Manager, AnUntrackedCollectableExpiresOnceItsDistanceHasGrownPastItsLimit) {
    GSCollectable* c = At(1);
    // At a squared distance of 1 it would be within pickup reach. Being untracked, it is never the
    // candidate and can only leave by expiring.
    c->m_ProximityTracked = 0;
    c->m_ExpireByDistance = 1;
    // The limit is for the growth since the first measurement, not for the distance itself.
    c->m_ExpiryGrowth = 50.0f;
    ASSERT_EQ(manager.AddCollectable(c, nullptr), 0);
    // Think measures the distance and Update acts on it, so each move of the truck needs a Think
    // before the Update that should notice it.
    manager.Think();
    EXPECT_FLOAT_EQ(c->m_DistanceSq, 1.0f);
    EXPECT_FLOAT_EQ(c->m_DistanceGrowth, 0.0f) << "the first measurement adds nothing";
    truck.SetPosition(Vec3{-6, 0, 0}); // 49: grown by 48
    manager.Think();
    // Expiry would mark the collectable in one update and remove it in the next. Two updates are
    // therefore needed to show that a growth of 48, below 50, does nothing.
    manager.Update();
    manager.Update();
    EXPECT_EQ(manager.GetCount(), 1);
    truck.SetPosition(Vec3{-7, 0, 0}); // 64: grown by 63
    manager.Think();
    // The growth is now 64 - 1 = 63, above 50. The collectable is only marked here and may still
    // be read; the following update removes it.
    manager.Update(); // expires in its update
    EXPECT_TRUE(c->m_Expired);
    manager.Update();
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(Manager, ThePulseSwingsBetweenPointEightAndOnePointTwo) {
    GSCollectable c;
    // The scale moves by the argument: 1 + 0.15 = 1.15. The second call would reach 1.3, is held
    // at 1.2 and turns the direction round.
    c.UpdatePulse(0.15f);
    EXPECT_FLOAT_EQ(c.m_Scale, 1.15f);
    c.UpdatePulse(0.15f);
    EXPECT_FLOAT_EQ(c.m_Scale, 1.2f);
    EXPECT_FALSE(c.m_Growing);
    // 1.2 - 0.5 would be 0.7, so the scale is held at the lower bound of 0.8 and starts to grow
    // again.
    c.UpdatePulse(0.5f);
    EXPECT_FLOAT_EQ(c.m_Scale, 0.8f);
    EXPECT_TRUE(c.m_Growing);
    // Switched off, the pulse leaves the scale where it was; it does not go back to 1.
    c.m_PulseEnabled = 0;
    c.UpdatePulse(0.1f);
    EXPECT_FLOAT_EQ(c.m_Scale, 0.8f);
}

// A state that writes down each message it gets as text and value, such as PICKUPCOLLECTABLE:12,
// so that content and order can be compared in one go.
class Listener : public States::BaseState {
public:
    explicit Listener(const char* name) { SetName(name); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* m) override {
        // The text is copied into a string, so the record does not depend on the message living
        // longer than this call.
        heard.push_back(std::string(m->text) + ":" + std::to_string(m->value));
    }
    std::vector<std::string> heard;
};

TEST_F(Manager, APickupTellsItsTargetStateAndAQuadDamagePickupStartsQuadDamage) {
    Listener root("Root");
    auto* driving = new Listener("GSDrivingState");
    root.SpawnState(driving, false, false);
    for (int i = 0; i < 4; ++i) root.Tick();
    // The target is given by name only, so the pickup has to reach the driving state through the
    // global root. It is cleared again below, before the local root is shut down.
    SetRootState(&root);
    auto* quad = new GSQuadDamagePickup;
    quad->SetPosition(Vec3{1, 0, 0});
    quad->SetTargetState("GSDrivingState");
    quad->m_Id = 12;
    // Its squared distance is 1 + 1 = 2, so it is picked up like the other one but must add
    // nothing to what the state heard.
    auto* silent = At(1, 1); // no target: nobody is told
    ASSERT_GE(manager.AddCollectable(quad, nullptr), 0);
    ASSERT_GE(manager.AddCollectable(silent, nullptr), 0);
    for (int i = 0; i < 4; ++i) manager.Update();
    EXPECT_EQ(manager.FindById(12), nullptr) << "picked up and gone";
    EXPECT_EQ(manager.GetCount(), 0);
    for (int i = 0; i < 2; ++i) root.Tick();
    // The general pickup message carries the collectable's id, 12, and comes before the quad
    // damage message. This has to be read before the child state is killed below.
    EXPECT_EQ(driving->heard, (std::vector<std::string>{"PICKUPCOLLECTABLE:12", "QUADDAMAGE:0"}));
    SetRootState(nullptr);
    root.KillChildState();
    root.Shutdown();
}

// ---- Placement along the roads ------------------------------------------------------------

// Junction j joins four roads of 100: "in" from a (the vehicle's road), then north,
// east and south; east goes on through e to f.
const char* kGraph = "junction a 20 0 120\n"
                     "junction j 120 0 120\n"
                     "junction n 120 0 220\n"
                     "junction e 220 0 120\n"
                     "junction s 120 0 20\n"
                     "junction f 300 0 120\n"
                     "path in a j\n"
                     "path north j n\n"
                     "path east j e\n"
                     "path south j s\n"
                     "path far e f\n";

// The values are indices for Land::GetPath and follow the order of the path lines in kGraph.
// Moving a line there means moving its name here.
enum { IN, NORTH, EAST, SOUTH, FAR };
// Junction indices, in the order of the junction lines in kGraph.
enum { A, J, N, E, S, F };

struct Placement : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        LoadRoadBlock(&level, kGraph);
        g_PathOverride = -1;
    }
    void TearDown() override {
        // The vehicle's cursor points at a road of the loaded block, so the vehicle goes before
        // the base fixture takes the block down.
        delete vehicle;
        BlockFixture::TearDown();
    }
    static LandPath* P(int i) { return Land::GetPath(i); }
    // The vehicle on a road at a distance along it, going along (+1) or against (-1).
    VehicleMover* On(int path, float distance, int16_t direction) {
        // The vehicle is made on first use and then shared by later calls. Each call overwrites
        // path, direction and distance of cursor 0, so a case does not inherit them from the one
        // before.
        if (vehicle == nullptr) vehicle = new VehicleMover(0);
        PathCursor* c = vehicle->GetPathCursor(0);
        c->m_Path = P(path);
        c->m_Direction = direction;
        c->m_Position.distance = distance;
        return vehicle;
    }
    levelwriter::Level level;
    VehicleMover* vehicle = nullptr;
    GSCollectableManager manager;
};

TEST_F(Placement, PointsAheadOnTheRoadAndOnEveryBranchBeyondTheJunction) {
    ASSERT_FLOAT_EQ(P(IN)->m_Length, 100.0f);
    // The distance is counted from the road's first junction whatever the direction. On IN, which
    // starts at x = 20, a distance of 70 is x = 90.
    struct Expect {
        int path;
        int direction;
        float distance;
        float x, z;
    };
    // From 40 on IN the junction is 60 ahead. A distance of 90 leaves 30 for each of the three
    // branches. A distance of 170 leaves 110, which uses up the 100 of east and ends 10 into the
    // far road, while north and south are too short. A distance of 70 ends only 10 past the
    // junction, under the limit of 15, so a single point at the junction replaces the branches,
    // facing back along IN. Going backwards, 60 is more than the 40 of road there is.
    struct Case {
        const char* what;
        int path;
        float at;
        int16_t direction;
        float distance, limit;
        std::vector<Expect> expect;
    } cases[] = {
        {"room on the road", IN, 40, 1, 30, 0, {{IN, 1, 70, 90, 120}}},
        {"against the road", IN, 40, -1, 20, 0, {{IN, -1, 20, 40, 120}}},
        {"three branches", IN, 40, 1, 90, 0, {{NORTH, 1, 30, 120, 150}, {EAST, 1, 30, 150, 120}, {SOUTH, 1, 30, 120, 90}}},
        {"through a junction", IN, 40, 1, 170, 0, {{FAR, 1, 10, 230, 120}}},
        {"nearer than the limit: the junction", IN, 40, 1, 70, 15, {{IN, -1, 100, 120, 120}}},
        {"a dead end behind", IN, 40, -1, 60, 0, {}},
        {"no road", -1, 0, 1, 10, 0, {}},
    };
    for (const Case& c : cases) {
        CollectablePlacement out[8];
        // The case without a road still needs a vehicle, so one is put on IN and its path is
        // cleared in the next line.
        VehicleMover* v = c.path >= 0 ? On(c.path, c.at, c.direction) : On(IN, 0, 1);
        if (c.path < 0) v->GetPathCursor(0)->m_Path = nullptr;
        // The count is asserted first, because the loop below reads as many entries as are
        // expected.
        ASSERT_EQ(manager.PlaceAlongRoute(v, c.distance, c.limit, out, 8), static_cast<int32_t>(c.expect.size()))
            << c.what;
        for (size_t i = 0; i < c.expect.size(); ++i) {
            const Expect& e = c.expect[i];
            EXPECT_EQ(out[i].path, P(e.path)) << c.what << " " << i;
            EXPECT_EQ(out[i].direction, e.direction) << c.what << " " << i;
            EXPECT_NEAR(out[i].distance, e.distance, 1e-3f) << c.what << " " << i;
            EXPECT_NEAR(out[i].lateral, 0.0f, 1e-3f) << "midway between the edges";
            EXPECT_EQ(out[i].height, 0.0f);
            EXPECT_NEAR(out[i].world.x, e.x, 0.05f) << c.what << " " << i;
            EXPECT_NEAR(out[i].world.z, e.z, 0.05f) << c.what << " " << i;
        }
    }
}

TEST_F(Placement, MoreBranchesThanRoomAreCountedButNeverWrittenPastTheArray) {
    // The array has three entries but the call is told of two, so a write past the given room
    // lands in memory the test can check.
    CollectablePlacement out[3];
    out[2].distance = -7.0f; // a sentinel past the room given
    // The result is the number of points found, not the number written. A caller that loops over
    // the result has to limit it to its own room.
    EXPECT_EQ(manager.PlaceAlongRoute(On(IN, 40, 1), 90, 0, out, 2), 3);
    EXPECT_EQ(out[0].path, P(NORTH));
    EXPECT_EQ(out[1].path, P(EAST));
    EXPECT_EQ(out[2].distance, -7.0f);
    // The array is not initialised here, so the null comes from the placement's own default and
    // shows that the entry was not touched.
    EXPECT_EQ(out[2].path, nullptr);
    // Counting only.
    EXPECT_EQ(manager.PlaceAlongRoute(On(IN, 40, 1), 90, 0, nullptr, 0), 3);
}

TEST_F(Placement, ARoadWithAClosedEndIsLeftOut) {
    // Junction n is the end of north. The point would lie only 30 along that road, well before the
    // closed end, yet the whole branch drops out.
    Land::GetJunction(N)->Disable();
    CollectablePlacement out[4];
    ASSERT_EQ(manager.PlaceAlongRoute(On(IN, 40, 1), 90, 0, out, 4), 2);
    EXPECT_EQ(out[0].path, P(EAST));
    EXPECT_EQ(out[1].path, P(SOUTH));
    Land::GetJunction(N)->Enable();
}

// A fixture type of its own, because the set-up of Placement would load the small graph before
// this test loads its chain.
struct PlacementChain : BlockFixture {};

TEST_F(PlacementChain, TheRouteBufferHoldsThirtyTwoRoadsAndTheWalkStopsThere) {
    // 34 roads of 7 in a row: a walk over all of them needs more than 32 ids.
    std::string source;
    // 34 roads need 35 junctions. They stand 7 apart, from x = 10 to x = 248.
    for (int i = 0; i <= 34; ++i) source += "junction j" + std::to_string(i) + " " + std::to_string(10 + 7 * i) + " 0 120\n";
    for (int i = 0; i < 34; ++i) {
        source += "path p" + std::to_string(i) + " j" + std::to_string(i) + " j" + std::to_string(i + 1) + "\n";
    }
    levelwriter::Level level;
    LoadRoadBlock(&level, source);
    VehicleMover v(0);
    PathCursor* c = v.GetPathCursor(0);
    c->m_Path = Land::GetPath(0);
    c->m_Direction = 1;
    c->m_Position.distance = 0.0f;
    GSCollectableManager manager;
    CollectablePlacement out[2];
    {
        LogCapture log;
        // 31 roads ahead fit: the point lies 3.5 into the 31st.
        EXPECT_EQ(manager.PlaceAlongRoute(&v, 7.0f * 30 + 3.5f, 0, out, 2), 1);
        // 213.5 uses up 30 roads of 7 and leaves 3.5 for the next one, which has index 30.
        EXPECT_EQ(out[0].path, Land::GetPath(30));
        EXPECT_FALSE(log.contains("Route buffer overflow"));
    }
    {
        LogCapture log;
        // 234.5 would end in the road with index 33, the 34th. The buffer fills up before that, so
        // no point is returned at all, not even one at the last road reached.
        EXPECT_EQ(manager.PlaceAlongRoute(&v, 7.0f * 33 + 3.5f, 0, out, 2), 0);
        EXPECT_TRUE(log.contains("[GSCollectableManager::AddToRouteBuffer] WARNING: Route buffer overflow - cant "
                                 "traverse all paths!"));
    }
}

} // namespace

} // namespace collectables_test
