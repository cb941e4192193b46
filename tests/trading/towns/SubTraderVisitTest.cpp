// A roadside sub-trader's visit in process under a parent named as the spawner: the
// count chain, the greeting, idle lines every 30 s without menu input, the store in
// sub-trader mode, "no" to the leave question and the store again, "yes" and the
// farewell by the store's visit result; afterwards the camera, the rig's control modes
// and the input blocks are back. A visit without its trailer ends at once.
#include "BarFixture.h"

#include "actors/ai/AIVehicleBrain.h"
#include "camera/CameraDefinition.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "trading/towns/GSSubTraderCameraState.h"
#include "vehicle/VehicleMover.h"

#include <gtest/gtest.h>

#include <memory>

namespace sub_trader_visit_test {

using namespace bartest;

namespace {

// What the rig source below answers: entry 0 is the truck, entry 1 the trailer. The source reads
// the array on each call, so a test can null an entry after SetUp and before Start.
VehicleMover* g_Rig[2] = {nullptr, nullptr};

// Every starting value here differs from the one a visit sets (camera mode 4 against 32, control
// modes 1 and 2 against 3). Truck and trailer also differ from each other, so a visit that reset
// both to one common mode would fail.
struct SubTraderVisit : BarFixture {
    void SetUp() override {
        BarFixture::SetUp();
        GSCamera::InitModeTables();
        camera.SetFollowTarget(&target);
        for (int32_t i = 0; i < 3; ++i) camera.SetExternalView(i, views[i].get());
        camera.SetInternalView(0, views[3].get());
        camera.ChangeMode(4);
        // The slots are global and hold a pointer to this fixture's camera, so they are emptied
        // here and again in TearDown, before the camera is destroyed.
        g_CameraSlots.Clear();
        ASSERT_TRUE(g_CameraSlots.Add(&camera, CameraSlots::GAME_CAMERA, true, true));
        truck = std::make_unique<VehicleMover>(0);
        trailer = std::make_unique<VehicleMover>(0);
        truck->SetControlMode(1);
        trailer->SetControlMode(2);
        truck->SetVisible(true);
        trailer->SetVisible(true);
        g_Rig[0] = truck.get();
        g_Rig[1] = trailer.get();
        GSSubTraderCameraState::SetRigSource([](int32_t which) { return g_Rig[which]; });
        // The store is built without archives, so the visit can open a real GSStoreState in this
        // process.
        GSSubTraderCameraState::SetStoreMaker([](Location* location) {
            auto* store = new GSStoreState(location, nullptr);
            store->SetWithoutArchives(true);
            return store;
        });
        // These counters outlive a test, so they start from 0 to make the later checks for exactly
        // 1 and exactly 0 meaningful.
        g_BlockPause = g_BlockCameraChange = g_BlockForceFeedback = 0;
        cut = AddCutScene();
        // The index is the line number and the value is how many versions of it exist. A played
        // code is line + 256 * version, so two idle versions give 3 and 259.
        cut->counts[3] = 2; // idle lines
        cut->counts[6] = 3; // farewells without trade
        spawner = AddRecorder("GSSTSpawnerState");
    }
    // The child goes first, because two of the tests leave a visit open. Only then are the hooks,
    // the rig pointers and the camera slots taken away.
    void TearDown() override {
        root.KillChildState();
        GSSubTraderCameraState::SetRigSource(nullptr);
        GSSubTraderCameraState::SetStoreMaker(nullptr);
        g_Rig[0] = g_Rig[1] = nullptr;
        g_CameraSlots.Clear();
        BarFixture::TearDown();
    }
    // Runs one visit in town 3 with character 7 under the spawner. The visit pointer is replaced
    // on each call, which lets a test start a second visit after the first has ended.
    GSSubTraderCameraState* Start() {
        visit = new GSSubTraderCameraState(Town(3), 0, 7);
        spawner->SpawnState(visit, false, false);
        return visit;
    }
    int IdleLines() const {
        int n = 0;
        for (int32_t code : cut->Lines()) n += code % 256 == 3 ? 1 : 0;
        return n;
    }
    // One store visit left by back: the store reports, ends, and the question opens.
    void LeaveStore() {
        // Step 3 is the leave question. Waiting for the step before looking at the child avoids
        // reading the store that is still closing.
        Tap(29);
        ASSERT_TRUE(WaitFor([&] { return visit->GetUpdateStep() == 3; }));
        ASSERT_NE(visit->GetChild(), nullptr);
        EXPECT_STREQ(visit->GetChild()->GetName(), "GSConfirmDialogState");
    }

    // The target and the views are declared before the camera, which holds raw pointers to them.
    // Members are destroyed in reverse order, so the camera goes first.
    PositionedObject target;
    std::unique_ptr<ExternalCamera> views[4] = {std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault()),
                                                std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault()),
                                                std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault()),
                                                std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault())};
    GSCamera camera;
    std::unique_ptr<VehicleMover> truck;
    std::unique_ptr<VehicleMover> trailer;
    FakeCutScene* cut = nullptr;
    Recorder* spawner = nullptr;
    GSSubTraderCameraState* visit = nullptr;
};

} // namespace

TEST_F(SubTraderVisit, GreetingStoreNoStoreAgainYesAndFarewellThenEverythingIsBack) {
    Trader* trader = &w().m_Traders[2];
    Start();
    // The cut-scene file is missing here: it ends at once, which calls its start routine.
    ASSERT_TRUE(WaitFor([&] { return visit->IsEnabled(); }));
    EXPECT_EQ(cut->Count("GETNUM_SUBLINES"), 5) << "lines 3, 6, 5, 4, 7";
    EXPECT_EQ(cut->Lines("GETNUM_SUBLINES"), (std::vector<int32_t>{3, 6, 5, 4, 7}));
    EXPECT_EQ(visit->GetFarewellCount(0), 3);
    EXPECT_EQ(g_BlockPause, 1);
    EXPECT_EQ(g_BlockCameraChange, 1);
    EXPECT_EQ(g_HornPermission, 0);
    EXPECT_EQ(truck->m_ControlMode, 3);
    EXPECT_EQ(trailer->m_ControlMode, 3);
    EXPECT_FALSE(truck->IsVisible());
    EXPECT_EQ(camera.GetGSMode(), 32);
    EXPECT_EQ(visit->GetBlockEntry(0).moverId, 252) << "the table number of character 7";

    ASSERT_TRUE(WaitFor([&] { return visit->GetChild() != nullptr; })) << "the store";
    Steps(2);
    // The cast holds because the store maker set in SetUp returns a GSStoreState.
    EXPECT_FALSE(static_cast<GSStoreState*>(visit->GetChild())->IsTownMode());
    EXPECT_EQ(cut->LastLine(), 1) << "the first meeting";
    EXPECT_EQ(cut->LastReply(), "DONE_INTRO");
    EXPECT_EQ(trader->m_Met, 1);
    cut->Finish();
    Steps(2);
    EXPECT_EQ(cut->LastLine(), 0);

    // Idle lines: 30 s after the greeting, none while one plays, and a menu press
    // starts the 30 s again.
    Steps(30 * 60 - 10);
    EXPECT_EQ(IdleLines(), 0);
    Steps(20);
    ASSERT_EQ(IdleLines(), 1);
    EXPECT_LT(cut->LastLine() / 256, 2);
    // 31 s would be enough for another line, so only the one still playing holds it back.
    Steps(31 * 60);
    EXPECT_EQ(IdleLines(), 1) << "the idle line is still playing";
    cut->Finish();
    // 20 s before the press and 20 s after it make 40 s in all, which would bring a line without
    // the restart. The 11 s that follow make 31 s since the press.
    Steps(20 * 60);
    Tap(26);
    Steps(20 * 60);
    EXPECT_EQ(IdleLines(), 1) << "the press restarted the wait";
    Steps(11 * 60);
    EXPECT_EQ(IdleLines(), 2);
    cut->Finish();

    LeaveStore();
    EXPECT_EQ(visit->GetLeaveText(), 389) << "nothing aboard";
    EXPECT_EQ(visit->GetExitLine() % 256, 6) << "a visit without trade";
    EXPECT_LT(visit->GetExitLine() / 256, 3);
    // The broadcast stands for the dialog's answer and is addressed to the visit by its state
    // name.
    root.Broadcast("GSSubTraderCameraState", "CONFIRM:N", 0);
    // The child's name is checked as well, because the closing dialog would also be a child that
    // is not null.
    ASSERT_TRUE(WaitFor([&] {
        return visit->GetUpdateStep() == 1 && visit->GetChild() != nullptr &&
               std::string(visit->GetChild()->GetName()) == "GSStoreState";
    }));
    Steps(60);
    // The same question now has a different text: 10 units in the trailer turn 389 into 388.
    career().m_TrailerHold.AddCargo(&w().m_Resources[0], 1, 10);
    LeaveStore();
    EXPECT_EQ(visit->GetLeaveText(), 388) << "cargo aboard";
    root.Broadcast("GSSubTraderCameraState", "CONFIRM:Y", 0);
    // The farewell has to be finished before the visit ends, so the line is compared while it is
    // still the last one played.
    ASSERT_TRUE(WaitFor([&] { return cut->LastReply() == "DONE_EXIT"; }));
    EXPECT_EQ(cut->LastLine(), visit->GetExitLine());
    cut->Finish();
    ASSERT_TRUE(WaitFor([&] { return !spawner->HasActiveChild(); }));

    EXPECT_EQ(camera.GetGSMode(), 4);
    EXPECT_EQ(truck->m_ControlMode, 1);
    EXPECT_EQ(trailer->m_ControlMode, 2);
    EXPECT_EQ(g_BlockPause, 0);
    EXPECT_EQ(g_BlockCameraChange, 0);
    EXPECT_EQ(g_BlockForceFeedback, 0);
    EXPECT_EQ(g_HornPermission, 1);
    EXPECT_EQ(GSSubTraderCameraState::GetRunning(), nullptr);

    // The next visit greets with line 2 and the trader's next version of it.
    Start();
    ASSERT_TRUE(WaitFor([&] { return visit->GetChild() != nullptr; }));
    Steps(2);
    EXPECT_EQ(cut->LastLine() % 256, 2);
    EXPECT_LT(cut->LastLine() / 256, 3);
}

TEST_F(SubTraderVisit, FarewellsFollowTheVisitResult) {
    struct Case {
        int32_t result, line;
    } cases[] = {{0, 6}, {1, 5}, {2, 4}, {3, 7}};
    // FarewellLine needs no running visit, so the whole table is checked first. Results outside 0
    // to 3 give -1.
    for (const Case& c : cases) EXPECT_EQ(GSSubTraderCameraState::FarewellLine(c.result), c.line);
    EXPECT_EQ(GSSubTraderCameraState::FarewellLine(4), -1);
    Start();
    ASSERT_TRUE(WaitFor([&] { return visit->IsEnabled(); }));
    root.Broadcast("GSSubTraderCameraState", "PL_VALUE", 2, 0);
    Steps(2);
    EXPECT_EQ(visit->GetExitLine(), 4) << "one loss farewell: sub-line 0";
    root.Broadcast("GSSubTraderCameraState", "PL_VALUE", 9, 0);
    Steps(2);
    EXPECT_EQ(visit->GetExitLine(), 4) << "an unknown result changes nothing";
    // The store has not been left, so no question is open. Step 4 would mean that the answer was
    // taken.
    root.Broadcast("GSSubTraderCameraState", "CONFIRM:Y", 0);
    Steps(2);
    EXPECT_NE(visit->GetUpdateStep(), 4) << "an answer outside the question is ignored";
}

TEST_F(SubTraderVisit, AVisitWithoutItsTrailerEndsAtOnceAndGivesEverythingBack) {
    // Set after SetUp but before Start, so the visit finds a truck and no trailer.
    g_Rig[1] = nullptr;
    Start();
    ASSERT_TRUE(WaitFor([&] { return !spawner->HasActiveChild(); }));
    EXPECT_EQ(truck->m_ControlMode, 1);
    EXPECT_TRUE(truck->IsVisible());
    EXPECT_EQ(camera.GetGSMode(), 4);
    EXPECT_EQ(g_BlockPause, 0);
    EXPECT_EQ(g_BlockCameraChange, 0);
    EXPECT_EQ(g_HornPermission, 1);
    // No line change at all: the visit ended before the greeting and played no farewell either.
    EXPECT_EQ(cut->Count("CHANGELINE"), 0);
}

} // namespace sub_trader_visit_test
