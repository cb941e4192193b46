// The two encounter bases over manager slots of the test's own: what the local state
// loads and unloads with and without its manager flag, the end of play when its region
// kind is not active, the managers' budgets, and the roaming state's early leave, its
// bounded wait for vehicles and its unload without a roaming manager.

#include "EncounterFixture.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/encounters/GSRoamingState.h"

#include <gtest/gtest.h>

namespace encounter_bases_test {

namespace {

using encountertest::StateTree;

// What a state did, kept by the test (the state is deleted when it ends).
struct Record {
    int won = 0;
    int unloads = 0;
    // -1 means Load has not been called yet, which tells a state that never loaded from one that
    // stopped at step 0.
    int32_t lastLoadStep = -1;
    int32_t lastUnloadStep = -1;
    // Set by the state's destructor. Once it is true the test's pointer to the state dangles and
    // must not be used.
    bool deleted = false;
};

// Runs the real local state and copies its progress into the Record, since the state itself is
// gone by the time most checks are made.
class TestLocal : public GSLocalState {
public:
    TestLocal(const LocalStateParams& p, MoverMgr** slot, Record* record)
        : GSLocalState(p), m_Slot(slot), m_Record(record) {
        m_TypeScriptName = "NOSUCHWALKER.MVR";
    }
    ~TestLocal() override { m_Record->deleted = true; }
    int32_t Load() override {
        // The base runs first, so the step noted is the one this call reached. Each call
        // overwrites it, which leaves the step of the last call.
        const int32_t r = GSLocalState::Load();
        m_Record->lastLoadStep = GetLoadStep();
        return r;
    }
    int32_t Unload() override {
        // Counts calls, not completed unloads: Unload is polled until it answers 0, so one unload
        // may take several.
        ++m_Record->unloads;
        const int32_t r = GSLocalState::Unload();
        m_Record->lastUnloadStep = GetUnloadStep();
        return r;
    }
    void OnWon() override { ++m_Record->won; }

protected:
    // Points the state at the test's own slot. The test can then see the manager appear and vanish
    // there, even after the state is deleted.
    void BindGame() override { m_Slots.manager = m_Slot; }

private:
    MoverMgr** m_Slot;
    Record* m_Record;
};

// The roaming counterpart of TestLocal, with one vehicle type of one vehicle. A null script leaves
// the state without a type to add.
class TestRoaming : public GSRoamingState {
public:
    TestRoaming(int32_t create, const char* script, MoverMgr** slot, Record* record)
        : GSRoamingState(create, -1), m_Slot(slot), m_Record(record) {
        m_Types[0].script = script;
        m_Types[0].count = 1;
    }
    ~TestRoaming() override { m_Record->deleted = true; }
    int32_t Load() override {
        const int32_t r = GSRoamingState::Load();
        m_Record->lastLoadStep = GetLoadStep();
        return r;
    }
    int32_t Unload() override {
        ++m_Record->unloads;
        const int32_t r = GSRoamingState::Unload();
        m_Record->lastUnloadStep = GetUnloadStep();
        return r;
    }

protected:
    void BindGame() override { m_Slots.manager = m_Slot; }

private:
    MoverMgr** m_Slot;
    Record* m_Record;
};

struct Encounters : StateTree {
    // Null means no manager. The fixture object is new for each test, so a manager pointer cannot
    // carry over from the test before.
    MoverMgr* slot = nullptr;
};

TEST_F(Encounters, ALocalStateEndsWonOnItsFirstPlayFrameWhenItsRegionKindIsNotActive) {
    struct Case {
        const char* name;
        int32_t usesManager, moverCount;
        int managersWhilePlaying;
        int32_t loadStep; // the step its Load finished at
    };
    // The first case asks for a mover but leaves the manager flag off, and the flag wins: no
    // manager is seen. The second has the flag and no movers, so its load ends at step 3 with one
    // manager made.
    const Case cases[] = {
        {"without the manager flag: no load, no unload", 0, 1, 0, GSLocalState::kLoadDone},
        {"with the flag and no movers: the manager only", 1, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalStateParams p;
        p.usesManager = c.usesManager;
        p.moverCount = c.moverCount;
        p.regionKind = 11; // no land: no region of any kind is active
        Record record;
        auto* state = new TestLocal(p, &slot, &record);
        root.SpawnState(state, false, false);
        // -1 stays if PLAY is never observed, which fails against both expected counts, 0 and 1.
        int managers = -1;
        const int steps = StepUntil(
            [&] {
                // `deleted` has to be tested first: the short circuit keeps GetStage from being
                // called on a state that is gone. The count is taken during play because the
                // manager has been deleted by the end.
                if (!record.deleted && state->GetStage() == GSStagedState::PLAY) {
                    managers = CountManagers(GSLocalState::kManagerName);
                }
                return record.deleted;
            },
            60);
        ASSERT_GE(steps, 0) << "the state never ended";
        EXPECT_EQ(record.won, 1);
        EXPECT_EQ(managers, c.managersWhilePlaying);
        EXPECT_EQ(record.lastLoadStep, c.loadStep);
        EXPECT_EQ(record.lastUnloadStep, GSLocalState::kUnloadDone);
        // The call count is checked only without the flag; with a manager, Unload may need more
        // polls to see it go.
        if (!c.usesManager) {
            EXPECT_EQ(record.unloads, 1) << "Unload answers done at its first call";
        }
        EXPECT_EQ(slot, nullptr) << "the manager is deleted and its slot cleared";
        EXPECT_EQ(CountManagers(GSLocalState::kManagerName), 0);
    }
}

TEST_F(Encounters, ALocalStateReusesTheManagerItFindsAndDoesNotWaitForATypeTheManagerRefused) {
    // A manager with no room for a type: the type is refused, and waiting for its movers
    // would never end.
    MoverMgrDesc desc;
    desc.SetName(GSLocalState::kManagerName);
    desc.typeSlotCount = 0;
    desc.queueSlotCount = 0;
    desc.deleteAtOnce = 1;
    // Made before the spawn, under the name the local state uses for its own manager, and put in
    // the slot so that the state finds it there.
    slot = ManagerBanks::CreateNewManager(desc);
    // Kept separately because the slot is cleared during the unload.
    MoverMgr* made = slot;
    LocalStateParams p;
    p.usesManager = 1;
    p.moverCount = 2;
    p.regionKind = 11;
    Record record;
    // Has to exist before the spawn, so that the refusal logged during loading is captured.
    LogCapture log;
    root.SpawnState(new TestLocal(p, &slot, &record), false, false);
    bool sameWhileLoading = true;
    ASSERT_GE(StepUntil(
                  [&] {
                      // Compares only between the first Load call and its completion, since the
                      // slot is cleared later on. The result is accumulated with &&, so a single
                      // step with another manager in the slot fails the test.
                      if (record.lastLoadStep >= 0 && record.lastLoadStep < GSLocalState::kLoadDone && !record.won) {
                          sameWhileLoading = sameWhileLoading && slot == made;
                      }
                      return record.deleted;
                  },
                  60),
              0);
    EXPECT_TRUE(sameWhileLoading);
    EXPECT_EQ(CountManagers(GSLocalState::kManagerName), 0) << "no second manager was made, the first is gone";
    EXPECT_TRUE(log.contains("could not be added")) << log.text();
}

TEST_F(Encounters, ManagerBudgetsFollowTheirDefaults) {
    struct LocalCase {
        int32_t budget;
        bool animation;
        int32_t graphics, animationSize;
    };
    // For a local state, budget 0 picks the default of 3276800 bytes (3200 * 1024), and 65536 is
    // taken as given. The animation slot depends on the flag alone: 12288 with it, 0 without.
    for (const LocalCase& c : {LocalCase{0, false, 3276800, 0}, LocalCase{65536, true, 65536, 12288}}) {
        LocalStateParams p;
        p.graphicsBudget = c.budget;
        const MoverMgrDesc d = GSLocalState::MakeManagerDesc(p, 1, c.animation, nullptr, nullptr);
        EXPECT_STREQ(d.name, "LOCAL_MANAGER");
        EXPECT_EQ(d.graphicsSlotSize, c.graphics);
        EXPECT_EQ(d.soundSlotSize, 819200);
        EXPECT_EQ(d.physicsSlotSize, 3000);
        EXPECT_EQ(d.scriptSlotSize, 6200);
        EXPECT_EQ(d.animationSlotSize, c.animationSize);
    }
    struct RoamingCase {
        int32_t budget, graphics;
    };
    // Here -1 picks the default (524288) and 0 really means no graphics memory. This differs from
    // the local state, where 0 is the value that picks the default, so the two must not be mixed
    // up.
    for (const RoamingCase& c : {RoamingCase{-1, 524288}, RoamingCase{0, 0}, RoamingCase{100000, 100000}}) {
        const MoverMgrDesc d = GSRoamingState::MakeManagerDesc(2, c.budget, nullptr, nullptr);
        EXPECT_STREQ(d.name, "ROAMING_MANAGER");
        EXPECT_EQ(d.typeSlotCount, 2);
        EXPECT_EQ(d.graphicsSlotSize, c.graphics) << "budget " << c.budget;
        EXPECT_EQ(d.soundSlotSize, 409600);
        EXPECT_EQ(d.scriptSlotSize, 12288);
    }
    // The small manager takes no type count or budget from its caller; its sizes are fixed.
    const MoverMgrDesc small = GSRoamingState::MakeSmallManagerDesc(nullptr);
    EXPECT_STREQ(small.name, "SMALL_MOVER_MANAGER");
    EXPECT_EQ(small.typeSlotCount, 2);
    EXPECT_EQ(small.graphicsSlotSize, 32768);
}

TEST_F(Encounters, ARoamingStateWithoutAVehicleTypeLeavesInItsSetupAndUnloadsNothing) {
    Record record;
    root.SpawnState(new TestRoaming(1, nullptr, &slot, &record), false, false);
    ASSERT_GE(StepUntil([&] { return record.deleted; }, 30), 0);
    // An upper bound, not an exact step: a state that left before its first Load call keeps -1 and
    // passes too.
    EXPECT_LE(record.lastLoadStep, 1) << "no vehicle type was added";
    EXPECT_EQ(record.lastUnloadStep, GSRoamingState::kUnloadDone);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CountManagers(GSRoamingState::kManagerName), 0);
    EXPECT_EQ(CountManagers(GSRoamingState::kSmallManagerName), 0);
}

TEST_F(Encounters, ARoamingStateWhoseManagerWasNeverMadeStillUnloads) {
    // The create value 0 makes no manager; the unload's wait for it must not hang.
    Record record;
    auto* state = new TestRoaming(0, "NOSUCHCAR.veh", &slot, &record);
    root.SpawnState(state, false, false);
    // The predicate uses `state` without a deleted check, which holds as long as the state stays
    // in play until LeaveState is called below.
    ASSERT_GE(StepUntil([&] { return state->GetStage() == GSStagedState::PLAY && state->GetPlayStep() == 3; }, 60), 0)
        << "without a warning movie play goes to the chase's wait";
    state->LeaveState();
    ASSERT_GE(StepUntil([&] { return record.deleted; }, 60), 0) << "the unload waited for a manager that never was";
    EXPECT_EQ(record.lastUnloadStep, GSRoamingState::kUnloadDone);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(Encounters, ARoamingStateGoesOnWithoutVehiclesThatNeverComeAndReleasesBothManagers) {
    Record record;
    LogCapture log;
    auto* state = new TestRoaming(1, "NOSUCHCAR.veh", &slot, &record);
    root.SpawnState(state, false, false);
    // The wait is bounded at 30 s of steps.
    ASSERT_GE(StepUntil([&] { return state->GetStage() == GSStagedState::PLAY; }, 1900), 0);
    EXPECT_TRUE(log.contains("did not come within 30 s")) << log.text();
    EXPECT_EQ(CountManagers(GSRoamingState::kManagerName), 1);
    EXPECT_EQ(CountManagers(GSRoamingState::kSmallManagerName), 1);
    // The type itself was added and has an id; it is its vehicles that never arrived.
    EXPECT_GE(state->GetVehicleTypeId(0), 0);
    state->LeaveState();
    ASSERT_GE(StepUntil([&] { return record.deleted; }, 60), 0);
    // Both managers have to go, the roaming one together with its slot, although the load had
    // given up waiting.
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CountManagers(GSRoamingState::kManagerName), 0);
    EXPECT_EQ(CountManagers(GSRoamingState::kSmallManagerName), 0);
}

} // namespace

} // namespace encounter_bases_test
