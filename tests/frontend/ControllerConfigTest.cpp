// The controller screen's steps without a PC controller behind the menu input: the
// device list of the keyboard alone, force feedback offered only where the device has
// it, a chosen row waiting until select has been let go, back while a row waits
// (waiting stops, the screen stays) and back again (the screen leaves).

#include "FrontEndScreens.h"
#include "frontend/pc/GSPCControllerConfigState.h"
#include "states/menu/MenuList.h"

namespace controller_config_test {

namespace {

using frontendtest::ScreenTest;

struct ControllerScreenTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        screen = new GSPCControllerConfigState(1);
        frontEnd->SpawnState(screen, false, false);
        ASSERT_TRUE(StepUntil([&] {
            return screen->GetPhase() == States::BaseState::PhaseRunning && screen->GetList() != nullptr &&
                   screen->GetList()->IsViewReady();
        }));
    }
    // Moves the list's selection to the item.
    void SelectItem(int32_t item) {
        for (int i = 0; i < 40 && screen->GetList()->GetSelection() != item; ++i) {
            Step({screen->GetList()->GetSelection() < item ? 25 : 24});
            Step();
        }
        ASSERT_EQ(screen->GetList()->GetSelection(), item);
    }
    GSPCControllerConfigState* screen = nullptr;
};

TEST_F(ControllerScreenTest, TheKeyboardAloneGivesOneDeviceAndNoForceFeedback) {
    EXPECT_EQ(screen->GetDeviceCount(), 1);
    EXPECT_EQ(screen->GetDevice(0), 0);
    EXPECT_EQ(screen->GetFeedbackValueCount(), 1);
    for (int32_t row = 0; row < GSPCControllerConfigState::ROW_COUNT; ++row) {
        ASSERT_NE(screen->GetRow(row), nullptr);
        EXPECT_EQ(screen->GetRow(row)->GetGameButton(), GSPCControllerConfigState::kRows[row].gameButton);
    }
}

TEST_F(ControllerScreenTest, AChosenRowWaitsForSelectToBeLetGoFirst) {
    SelectItem(GSPCControllerConfigState::ITEM_FIRST_ROW + 10);
    pad.Press(28);
    Step();
    EXPECT_TRUE(screen->IsWaiting());
    EXPECT_EQ(screen->GetWaitingRow(), 10);
    EXPECT_TRUE(screen->GetRow(10)->IsWaiting());
    EXPECT_TRUE(screen->IsSelectHeld());
    Steps(3); // select still held
    EXPECT_TRUE(screen->IsSelectHeld());
    pad.Release(28);
    Step();
    EXPECT_FALSE(screen->IsSelectHeld());
    EXPECT_TRUE(screen->IsWaiting()) << "now waiting for the new key";
}

TEST_F(ControllerScreenTest, BackWhileARowWaitsStopsTheWaitingAndASecondBackLeaves) {
    SelectItem(GSPCControllerConfigState::ITEM_FIRST_ROW);
    Step({28});
    ASSERT_TRUE(screen->IsWaiting());
    Step({29});
    EXPECT_FALSE(screen->IsWaiting());
    EXPECT_FALSE(screen->GetRow(0)->IsWaiting());
    EXPECT_FALSE(screen->IsLeaving());
    Steps(2);
    EXPECT_EQ(frontEnd->GetChild(), screen);
    Step({29});
    EXPECT_TRUE(screen->IsLeaving());
    EXPECT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }, 100));
}

} // namespace

} // namespace controller_config_test
