// The bar's notice board without its movie: the phases, the notice menu closed by back,
// "NOTICE DONE" to the bar, and a message stored while it shows delivered at its unload.
#include "BarFixture.h"

#include "trading/towns/GSNoticeBoardState.h"

#include <gtest/gtest.h>

namespace notice_board_test {

using namespace bartest;

namespace {
// Runs the board as sub-state 1 of a recorder, beside another recorder with the bar's name that
// collects what the board sends. Tests start with the board in its ready phase.
struct NoticeBoard : BarFixture {
    void SetUp() override {
        BarFixture::SetUp();
        bar = AddRecorder("GSBarState");
        host = AddRecorder("Host");
        board = new GSNoticeBoardState(nullptr, Town(0));
        host->SpawnSubState(1, board, false, false);
        ASSERT_TRUE(WaitFor([&] { return board->GetPhase() == GSNoticeBoardState::PHASE_READY; }));
    }
    Recorder* bar = nullptr;
    Recorder* host = nullptr;
    GSNoticeBoardState* board = nullptr;
};
} // namespace

TEST_F(NoticeBoard, TheNoticeShowsOpensItsMenuAndBackEndsItWithNoticeDone) {
    EXPECT_EQ(board->GetNoticeCount(), 7);
    EXPECT_STREQ(board->GetMovieName(), "AANotice");
    EXPECT_FALSE(board->HasMovie()) << "no movie here: left out";
    // Sent too early on purpose: it may end only an open menu, so the phase must not move.
    root.Broadcast("GSNoticeBoardState", "MENUDONE", 0);
    Steps(2);
    EXPECT_EQ(board->GetPhase(), GSNoticeBoardState::PHASE_READY) << "MENUDONE outside the menu is ignored";

    root.Broadcast("GSNoticeBoardState", "SHOWNOTICE", 0);
    Steps(3);
    EXPECT_EQ(board->GetPhase(), GSNoticeBoardState::PHASE_SHOWN);
    root.Broadcast("GSNoticeBoardState", "SHOWMENU", 0);
    ASSERT_TRUE(WaitFor([&] { return board->GetChild() != nullptr; }));
    EXPECT_EQ(board->GetPhase(), GSNoticeBoardState::PHASE_MENU);
    Steps(60);
    Tap(29);
    // NOTICE DONE goes out when the menu has closed, and the phase goes back to ready, not to
    // shown. The longer limit leaves time for the closing.
    ASSERT_TRUE(WaitFor([&] { return bar->Count("NOTICE DONE") == 1; }, 1200));
    EXPECT_EQ(board->GetPhase(), GSNoticeBoardState::PHASE_READY);
    EXPECT_FALSE(board->HasActiveChild());

    // From ready, the menu opens at once.
    root.Broadcast("GSNoticeBoardState", "SHOWMENU", 0);
    ASSERT_TRUE(WaitFor([&] { return board->GetChild() != nullptr; }));
}

// A stored message is tied to the board's life: ten steps with the board up must not deliver it,
// and the unload must do so exactly once.
TEST_F(NoticeBoard, AMessageStoredWhileItShowsIsDeliveredOnlyAtItsUnload) {
    root.Broadcast("GSNoticeBoardState", "SHOWNOTICE", 0);
    Steps(3);
    States::GSMessage m;
    m.SetText("BARMAN2");
    board->StoreMessage(m, "GSBarState");
    Steps(10);
    EXPECT_EQ(bar->Count("BARMAN2"), 0);
    board->LeaveState();
    // LeaveState only asks the board to go; the empty sub-state slot shows that it has unloaded,
    // which is when the message is sent.
    ASSERT_TRUE(WaitFor([&] { return host->GetSubState(1) == nullptr; }));
    Steps(2);
    EXPECT_EQ(bar->Count("BARMAN2"), 1);
}

} // namespace notice_board_test
