// The road's regions that call encounters, over a written level: with the truck inside a
// UFO region (kind 3) the local-state manager's region scan asks for the UFO (type 7,
// mode 13) when the banana-men mission runs, and the queue's pruning keeps that request
// under the mission and starts it; under any other mission, or with no mission and no
// cargo aboard, nothing is asked for, nor while a biker's rider is about. A hobo's region
// (kind 11) offers him once per entry.

#include "LandFixture.h"
#include "TradeTestSupport.h"
#include "actors/characters/CharacterOwners.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "gameplay/ingame/GSStagedState.h"
#include "trading/world/GameLaunchInfo.h"

#include <gtest/gtest.h>

namespace region_encounters_test {

namespace {

constexpr int16_t kUfoRegion = 3;
constexpr int16_t kRegionId = 5;
constexpr int16_t kHoboRegion = 11;
constexpr int16_t kHoboRegionId = 2;
constexpr int32_t kBananaMen = 10;

class Host : public States::BaseState, public LocalStateHost {
public:
    Host() { SetName("Host"); }
    int32_t Update() override { return -1; }
    States::BaseState* HostState() override { return this; }
    void LeaveRoad() override {}
    void ReturnToRoad() override {}
    void StartGame(const GameLaunchInfo&) override {}
    void FinishGame() override {}
    void CreateModeBanks(bool local, bool, bool, bool, bool) override { localBanks += local ? 1 : 0; }
    void ReleaseBank(int32_t) override {}
    // As the game state does: an ended encounter is no longer the running one.
    void OnChildEnded(States::BaseState* state, bool isSubState) override {
        if (isSubState && state != nullptr && locals != nullptr) locals->Forget(state, state->GetSubStateId());
    }
    int localBanks = 0;
    GSLocalStateManager* locals = nullptr;
};

// A mission or an encounter: a staged state of a kind.
class Staged : public GSStagedState {
public:
    explicit Staged(int32_t kind) : GSStagedState(0) {
        SetName("Staged");
        SetKind(kind);
    }
    int32_t UpdatePlay() override { return -1; }
};

States::BaseState* MakeEncounter(const GSLocalMessage& m) { return new Staged(m.mode); }

// A biker chase whose riders the test sets about or seated.
class BikerChase : public Staged, public BikerOwner {
public:
    BikerChase() : Staged(12) {}
    void StartAttack() override {}
    void ResetChase() override {}
    bool AnyRiderActive() const override { return riderActive; }
    int32_t GetChasePhase() const override { return 0; }
    bool riderActive = false;
};

States::BaseState* MakeBikerChase(const GSLocalMessage&) { return new BikerChase; }

struct RegionEncounters : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        // The UFO's region from x 100 to 140 and a hobo's from x 200 to 240; the truck is
        // put inside or outside them.
        levelwriter::Level level;
        level.regions.push_back(Square(kUfoRegion, kRegionId, 100, -20, 140, 20));
        level.regions.push_back(Square(kHoboRegion, kHoboRegionId, 200, -20, 240, 20));
        ASSERT_TRUE(LoadGlobal(WriteLevel("ufo", level)));
        for (int32_t t = 0; t < GSLocalStateManager::TYPES; ++t) GSLocalStateManager::SetMaker(t, nullptr);
        GSLocalStateManager::SetMaker(7, &MakeEncounter);
        manager.SetHost(&host);
        host.locals = &manager;
        root.SpawnState(&host, false, false);
        root.Tick();
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        for (int32_t t = 0; t < GSLocalStateManager::TYPES; ++t) GSLocalStateManager::SetMaker(t, nullptr);
        g_BlockPause = 0;
        LandFixture::TearDown();
    }
    static void TruckAt(float x) { Land::UpdateActiveRegions(Vec3{x, 0.0f, 0.0f}, true); }
    void Step() {
        manager.Update();
        root.Tick();
    }
    // A mission of that kind started through the queue, as the game starts one.
    void RunMission(int32_t kind) {
        GSLocalMessage m;
        m.type = 8;
        m.mode = 8;
        m.payload.state = new Staged(kind);
        manager.Enqueue(m);
        for (int i = 0; i < 10 && !manager.IsRunning(8); ++i) Step();
        ASSERT_TRUE(manager.IsRunning(8));
    }
    const GSLocalMessage* Queued(int32_t mode) const {
        for (int32_t p = 0; p < GSLocalStateManager::SLOTS; ++p) {
            const GSLocalMessage* m = manager.GetQueued(p);
            if (m != nullptr && m->type == 7 && m->mode == mode) return m;
        }
        return nullptr;
    }
    const GSLocalMessage* QueuedUfo() const { return Queued(13); }

    class Root : public States::BaseState {
    public:
        int32_t Update() override { return -1; }
    } root;
    Host& host = *new Host; // owned by the root from the spawn on
    GSLocalStateManager manager;
};

TEST_F(RegionEncounters, DuringTheBananaMenMissionTheUfoRegionStartsTheUfoEvent) {
    RunMission(kBananaMen);
    TruckAt(60.0f);
    manager.ScanRegions();
    EXPECT_EQ(QueuedUfo(), nullptr) << "outside the region nothing is asked for";

    TruckAt(120.0f);
    manager.ScanRegions();
    const GSLocalMessage* asked = QueuedUfo();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->extra, kRegionId);
    EXPECT_EQ(asked->payload.params.regionId, kRegionId);
    EXPECT_EQ(asked->payload.params.regionKind, kUfoRegion);
    EXPECT_EQ(asked->payload.params.moverCount, 1);
    EXPECT_EQ(asked->payload.params.usesManager, 1);
    EXPECT_EQ(asked->payload.params.graphicsBudget, 524288);
    EXPECT_EQ(host.localBanks, 1) << "the local bank is made for the encounter";

    LogCapture log;
    for (int i = 0; i < 5 && !manager.IsRunning(7); ++i) Step();
    EXPECT_TRUE(log.contains("Started UFO for banana men mission"));
    ASSERT_TRUE(manager.IsRunning(7)) << "the pruning keeps the UFO under the mission and starts it";
    ASSERT_NE(manager.GetStaged(7), nullptr);
    EXPECT_EQ(manager.GetStaged(7)->GetKind(), 13);
    EXPECT_TRUE(manager.IsRunning(8)) << "the mission goes on beside it";

    // Still inside: the running UFO's kind makes a second request a duplicate that goes.
    manager.ScanRegions();
    Step();
    EXPECT_EQ(QueuedUfo(), nullptr);
}

// The region asks for the UFO on every step the truck is inside it: the step after an
// encounter ends, the scan's request starts the next one. Once the truck is out of the
// region nothing more is asked for.
TEST_F(RegionEncounters, AnEndedUfoIsFollowedByTheNextWhileTheTruckStaysInTheRegion) {
    RunMission(kBananaMen);
    TruckAt(120.0f);
    for (int i = 0; i < 5 && !manager.IsRunning(7); ++i) {
        manager.ScanRegions();
        Step();
    }
    ASSERT_TRUE(manager.IsRunning(7));
    GSStagedState* first = manager.GetStaged(7);

    first->LeaveState();
    for (int i = 0; i < 20 && manager.GetStaged(7) == first; ++i) Step();
    ASSERT_NE(manager.GetStaged(7), first) << "the first encounter has ended";
    for (int i = 0; i < 5 && !manager.IsRunning(7); ++i) {
        manager.ScanRegions();
        Step();
    }
    ASSERT_TRUE(manager.IsRunning(7)) << "still inside: the next UFO comes";
    EXPECT_EQ(manager.GetStaged(7)->GetKind(), 13);

    manager.GetStaged(7)->LeaveState();
    TruckAt(60.0f);
    for (int i = 0; i < 20; ++i) {
        manager.ScanRegions();
        Step();
    }
    EXPECT_FALSE(manager.IsRunning(7)) << "out of the region no further UFO is asked for";
    EXPECT_EQ(QueuedUfo(), nullptr);
}

// A hobo is offered once per entry into his region: while the truck stays inside, an ended
// encounter is not followed by another; out and in again, the next one is asked for.
TEST_F(RegionEncounters, TheHoboIsOfferedOncePerEntryIntoHisRegion) {
    TruckAt(220.0f);
    manager.ScanRegions();
    const GSLocalMessage* asked = Queued(15);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->extra, kHoboRegionId);
    EXPECT_EQ(asked->payload.params.regionKind, kHoboRegion);
    for (int i = 0; i < 5 && !manager.IsRunning(7); ++i) Step();
    ASSERT_TRUE(manager.IsRunning(7));
    GSStagedState* first = manager.GetStaged(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKind(), 15);

    first->LeaveState();
    for (int i = 0; i < 20 && manager.GetStaged(7) == first; ++i) Step();
    ASSERT_NE(manager.GetStaged(7), first) << "the first encounter has ended";
    for (int i = 0; i < 20; ++i) {
        manager.ScanRegions();
        Step();
    }
    EXPECT_FALSE(manager.IsRunning(7)) << "still inside: no second hobo";
    EXPECT_EQ(Queued(15), nullptr);

    TruckAt(170.0f);
    manager.ScanRegions();
    Step();
    TruckAt(220.0f);
    manager.ScanRegions();
    EXPECT_NE(Queued(15), nullptr) << "entered again: the next hobo is offered";
}

// With cargo aboard and no mission the UFO region asks for the UFO, but not while a biker
// chase runs with one of its riders leaping, aboard or falling: both would take cargo.
TEST_F(RegionEncounters, NoUfoIsAskedForWhileABikersRiderIsAbout) {
    TradeWorld trade;
    ASSERT_EQ(trade.ReadDemo(), 0);
    trade.profile().StartCareer(800);
    ASSERT_GT(trade.career().GetCargoSpace(nullptr), 2) << "the first character starts with cargo";
    GSLocalStateManager::SetMaker(6, &MakeBikerChase);
    GSLocalMessage chase;
    chase.type = 6;
    chase.mode = 12;
    chase.SetPayloadWord(0, 3);
    manager.Enqueue(chase);
    for (int i = 0; i < 5 && !manager.IsRunning(6); ++i) Step();
    auto* bikers = dynamic_cast<BikerChase*>(manager.GetRunning(6));
    ASSERT_NE(bikers, nullptr);
    TruckAt(120.0f);
    bikers->riderActive = true;
    manager.ScanRegions();
    EXPECT_EQ(QueuedUfo(), nullptr) << "a rider is about";
    bikers->riderActive = false;
    manager.ScanRegions();
    EXPECT_NE(QueuedUfo(), nullptr) << "with every rider seated the UFO is asked for";
}

// No mission (-1) with nothing aboard, or a mission of another kind: the truck inside
// the region asks for nothing and no UFO starts.
struct NoUfo : RegionEncounters, ::testing::WithParamInterface<int32_t> {};

TEST_P(NoUfo, UnderAnyOtherMissionOrWithNothingAboardNoUfoComes) {
    if (GetParam() >= 0) RunMission(GetParam());
    TruckAt(120.0f);
    manager.ScanRegions();
    EXPECT_EQ(QueuedUfo(), nullptr);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_FALSE(manager.IsRunning(7));
}

INSTANTIATE_TEST_SUITE_P(MissionKinds, NoUfo, ::testing::Values(-1, 0, 6, 11));

} // namespace

} // namespace region_encounters_test
