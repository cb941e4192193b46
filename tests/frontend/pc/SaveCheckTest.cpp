// The save check that press start runs: interrupted saves put right and the saves
// counted before it ends in its first update; with the free space forced low, the alert,
// whose select turns auto-saving off and whose back keeps it on.

#include "SaveScreensFixture.h"
#include "frontend/PCSaveHooks.h"
#include "frontend/pc/SaveFiles.h"
#include "platform/win32/DurableFiles.h"

#include <cerrno>
#include <cstring>

namespace save_check_test {

namespace {

class CallerState : public States::BaseState {
public:
    CallerState() { SetName("CallerState"); }
    int32_t Update() override { return -1; }
};

bool NoSpace() { return false; }

struct SaveCheckTest : savetest::SaveScreensTest {
    void SetUp() override {
        SaveScreensTest::SetUp();
        SetVerifySpaceHook(GSPCAutoCheckState::verifySpaceFunction);
        caller = new CallerState;
        root.SpawnState(caller, false, false);
        Step();
    }
    void TearDown() override {
        SetVerifySpaceHook(nullptr);
        SaveScreensTest::TearDown();
    }
    // Asks for the check as press start does, through the installed launcher.
    GSPCAutoCheckState* Start() {
        SetLoadSaveLauncherHook(GSPCLoadSaveState::Launcher);
        EXPECT_TRUE(CallLoadSaveLauncher(caller, GAMESAVEMODE_CHECK, nullptr));
        SetLoadSaveLauncherHook(nullptr);
        auto* check = dynamic_cast<GSPCAutoCheckState*>(caller->GetQueuedChild() ? caller->GetQueuedChild()
                                                                                 : caller->GetChild());
        EXPECT_NE(check, nullptr);
        return check;
    }
    // The check's alert, once it runs; null when there is none.
    States::BaseState* Alert(GSPCAutoCheckState* check) {
        StepUntil([&] { return check->GetChild() && check->GetChild()->GetPhase() == States::BaseState::PhaseRunning; },
                  30);
        return check->GetChild();
    }
    CallerState* caller = nullptr;
};

TEST_F(SaveCheckTest, WithRoomItPutsRightAnInterruptedSaveCountsAndEndsAtOnce) {
    WriteSave("ONE.GVX");
    WriteSave("ONE.GVX.lock"); // an auto-save that never finished
    WriteSave("TWO.GVX");
    LogCapture log;
    GSPCAutoCheckState* check = Start();
    ASSERT_NE(check, nullptr);
    EXPECT_STREQ(check->GetName(), "GVXPCAutoCheck");
    Step();
    EXPECT_EQ(caller->GetChild(), nullptr) << "ended in its first update";
    EXPECT_FALSE(Exists("ONE.GVX.lock"));
    EXPECT_TRUE(log.contains("\"ONE\" was interrupted while saving"));
    EXPECT_EQ(GetSaveCount(), 2);
    EXPECT_TRUE(GetAutoSaveFlag());
}

// The count reads every save afresh: a save that can no longer be read is not counted,
// though an earlier listing read it.
TEST_F(SaveCheckTest, ASaveThatNoLongerReadsIsNotCounted) {
    WriteSave("ONE.GVX");
    WriteSave("TWO.GVX");
    ASSERT_EQ(SaveFiles::Count(), 2);
    SetDurableFaultHook(
        [](DurableCall call, DurablePhase phase, const char* path, void*) {
            return call == DurableCall::Open && phase == DurablePhase::Before && std::strstr(path, "TWO.GVX") ? EIO
                                                                                                              : 0;
        },
        nullptr);
    LogCapture log;
    GSPCAutoCheckState* check = Start();
    ASSERT_NE(check, nullptr);
    Step();
    SetDurableFaultHook(nullptr, nullptr);
    EXPECT_EQ(caller->GetChild(), nullptr);
    EXPECT_EQ(GetSaveCount(), 1);
    EXPECT_TRUE(log.contains("TWO.GVX is not listed (unreadable"));
}

struct NoSpaceTest : SaveCheckTest {
    void SetUp() override {
        SaveCheckTest::SetUp();
        SetVerifySpaceHook(NoSpace);
    }
};

TEST_F(NoSpaceTest, TheAlertShowsAndSelectAfterItsSecondTurnsAutoSavingOff) {
    GSPCAutoCheckState* check = Start();
    ASSERT_NE(check, nullptr);
    States::BaseState* alert = Alert(check);
    ASSERT_NE(alert, nullptr) << "the no-room alert";
    EXPECT_STREQ(alert->GetName(), "AlertBoxState");
    EXPECT_TRUE(check->IsNoSpace());
    // Within its first second the alert takes no select.
    Tap(MenuInput::BUTTON_SELECT);
    EXPECT_EQ(check->GetChild(), alert);
    EXPECT_EQ(caller->GetChild(), check);
    Steps(60);
    Tap(MenuInput::BUTTON_SELECT);
    ASSERT_TRUE(StepUntil([&] { return caller->GetChild() == nullptr; }, 120));
    EXPECT_FALSE(GetAutoSaveFlag());
}

TEST_F(NoSpaceTest, BackClosesTheAlertAndKeepsAutoSaving) {
    GSPCAutoCheckState* check = Start();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(Alert(check), nullptr);
    Steps(70);
    EXPECT_EQ(caller->GetChild(), check) << "the alert waits for the player";
    Tap(MenuInput::BUTTON_BACK);
    ASSERT_TRUE(StepUntil([&] { return caller->GetChild() == nullptr; }, 120));
    EXPECT_TRUE(GetAutoSaveFlag());
}

} // namespace

} // namespace save_check_test
