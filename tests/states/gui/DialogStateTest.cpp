// Controller and dialog states: the controller reference, the one layout pass per
// frame, pausing under a child and while minimised, attaching and detaching, and the
// draw order of a dialog and its widgets.

#include "BareController.h"
#include "GuiFixture.h"
#include "GuiStates.h"
#include "input/Controllers.h"

#include <string>

namespace dialog_state_test {

namespace {

// Counts the layout and update calls and passes them on to MenuDialog, so the real work still
// happens. Draw is not passed on: it leaves only a journal entry, and nothing when no journal is
// set.
struct CountingDialog : MenuDialog {
    int arranges = 0, updates = 0;
    std::vector<std::string>* journal = nullptr;
    uint32_t openArgument = 0;
    void Arrange() override {
        ++arranges;
        MenuDialog::Arrange();
    }
    void Update() override {
        ++updates;
        MenuDialog::Update();
    }
    void Draw() override {
        if (journal) journal->push_back("dialog");
    }
    uint32_t Open(const char* owner, uint32_t argument) override {
        openArgument = argument;
        return MenuDialog::Open(owner, argument);
    }
};

struct DrawnItem : MenuItemList {
    std::vector<std::string>* journal = nullptr;
    // There is no null check here, unlike in the dialog, so the journal has to be set before the
    // first draw.
    void Draw() override { journal->push_back("item"); }
};

struct Child : States::BaseState {
    Child() { SetName("Child"); }
    // Returning -1 keeps the child running, so its parent stays covered for as long as a test goes
    // on ticking.
    int32_t Update() override { return -1; }
};

struct SlowRestore : ProbeDialogState {
    SlowRestore() : ProbeDialogState("Slow") {}
    int maximiseSteps = 0;
    // The count drops before the comparison: with 3 set, the first two calls give -1 and the third
    // gives 0, which ends the restore. With the initial 0 the first call already ends it.
    int32_t UpdateMaximize() override { return --maximiseSteps > 0 ? -1 : 0; }
};

struct DialogStateTest : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        root.Start();
    }
    void TearDown() override {
        // The states are shut down here, before the fixture's members are destroyed, because a
        // state may still point to the dialog.
        root.Shutdown();
        GuiFixture::TearDown();
    }
    template <class S>
    S* Run(S* state) {
        root.SpawnState(state, false, false);
        // The limit of three ticks keeps a state that never reaches the running phase from hanging
        // the test. The state is returned even then, so the phase is not guaranteed to the caller.
        for (int i = 0; i < 3 && state->GetPhase() != States::BaseState::PhaseRunning; ++i) root.Tick();
        return state;
    }

    TestRoot root;
    CountingDialog dialog;
};

// Two controller slots the test owns.
using NullController = BareController;

TEST_F(DialogStateTest, ADialogStateReadsTheFirstPlayersControllerAndFollowsItsSlot) {
    NullController first, replaced, own;
    // The slot is global, so it is put back below before the local controllers go out of scope.
    // The checks in between are EXPECTs, which do not return early and skip that.
    Controller* saved = g_Controllers[0];
    g_Controllers[0] = &first;
    ProbeDialogState state("Probe");
    EXPECT_EQ(state.GetController(), &first);
    g_Controllers[0] = &replaced;
    EXPECT_EQ(state.GetController(), &replaced) << "the slot is read each time";
    g_Controllers[0] = saved;
    Controller* slot = &own;
    // The state takes the address of a slot, not a controller, which is why a later change of the
    // slot shows through.
    ProbeDialogState mine("Mine", &slot);
    EXPECT_EQ(mine.GetController(), &own);
    struct Plain : GSControllerState {
        Plain() : GSControllerState(nullptr) {}
        int32_t Update() override { return -1; }
    } plain;
    // Without any slot the state answers null instead of reading through the null pointer.
    EXPECT_EQ(plain.GetController(), nullptr);
    EXPECT_FALSE(state.HasFlag(States::BaseState::ClearInputAfterChild));
    EXPECT_TRUE(state.HasFlag(States::BaseState::DrawInhibitor));
}

TEST_F(DialogStateTest, TheLayoutPassRunsOncePerFrameAndOnlyWhileRunning) {
    auto* state = new ProbeDialogState("Probe");
    // Attaching opens the dialog at once, before the state is even spawned: the state's name
    // becomes the owner and 77 is handed on as the argument.
    EXPECT_TRUE(state->AttachDialog(&dialog, 77));
    EXPECT_EQ(dialog.openArgument, 77u);
    EXPECT_STREQ(dialog.GetOwnerName(), "Probe");
    const uint32_t firstId = dialog.GetId();
    // Two load steps hold the state in its starting phase for the two ticks that follow.
    state->loadSteps = 2;
    root.SpawnState(state, false, false);
    root.Tick();
    root.Tick();
    EXPECT_EQ(state->GetPhase(), States::BaseState::PhaseStarting);
    EXPECT_EQ(dialog.arranges, 0) << "no pass while loading";
    for (int i = 0; i < 3 && state->GetPhase() != States::BaseState::PhaseRunning; ++i) root.Tick();
    ASSERT_EQ(state->GetPhase(), States::BaseState::PhaseRunning);
    // The tick that reached the running phase may already have arranged the dialog, so only the
    // difference over the next five ticks is compared.
    const int before = dialog.arranges;
    for (int i = 0; i < 5; ++i) root.Tick();
    EXPECT_EQ(dialog.arranges - before, 5) << "Control and Update both ask; one pass each frame";
    EXPECT_EQ(state->layoutPasses, dialog.arranges);
    EXPECT_GE(dialog.updates, 5);
    EXPECT_FALSE(state->AttachDialog(nullptr, 0));
    EXPECT_EQ(state->GetDialog(), &dialog) << "a null dialog keeps the old one";
    CountingDialog second;
    EXPECT_TRUE(state->AttachDialog(&second, 0));
    EXPECT_STREQ(dialog.GetOwnerName(), "") << "the old dialog is detached";
    EXPECT_NE(second.GetId(), firstId);
    state->LeaveState();
    const int arranged = second.arranges;
    root.Tick();
    EXPECT_EQ(second.arranges, arranged) << "no pass while leaving";
}

TEST_F(DialogStateTest, UnderAChildTheDialogStandsStillUnlessThePausesAreCleared) {
    auto* state = Run(new ProbeDialogState("Probe"));
    state->AttachDialog(&dialog, 0);
    state->SpawnState(new Child, false, false);
    // These ticks let the child come up before the counts are taken, so that the comparison covers
    // only frames in which it is already there.
    root.Tick();
    root.Tick();
    const int arranges = dialog.arranges, updates = dialog.updates;
    for (int i = 0; i < 3; ++i) root.Tick();
    EXPECT_EQ(dialog.arranges, arranges);
    EXPECT_EQ(dialog.updates, updates);
    // Both inhibitors are lifted while the child is still running. Three ticks then give exactly
    // three layout passes and three updates, so the one pass per frame holds here as well.
    state->SetPauseWithChild(false);
    state->SetControlInhibitor(false);
    for (int i = 0; i < 3; ++i) root.Tick();
    EXPECT_EQ(dialog.arranges, arranges + 3);
    EXPECT_EQ(dialog.updates, updates + 3);
}

TEST_F(DialogStateTest, AMinimisedStateKeepsItsDialogStillUntilItsRestoreIsOver) {
    auto* state = Run(new SlowRestore);
    state->AttachDialog(&dialog, 0);
    root.Tick();
    state->SetMinimized(true);
    root.Tick();
    // Taken one tick after minimising, so the test makes no claim about that first tick itself.
    const int arranges = dialog.arranges;
    for (int i = 0; i < 3; ++i) root.Tick();
    EXPECT_EQ(dialog.arranges, arranges);
    state->maximiseSteps = 3;
    state->SetMinimized(false);
    root.Tick();
    root.Tick();
    EXPECT_EQ(dialog.arranges, arranges) << "still maximising";
    root.Tick();
    // The third restore step returns 0, and the same tick already lays the dialog out once; the
    // next tick adds one more.
    EXPECT_EQ(dialog.arranges, arranges + 1);
    root.Tick();
    EXPECT_EQ(dialog.arranges, arranges + 2);
}

TEST_F(DialogStateTest, TheDialogDrawsUnderItsWidgets) {
    std::vector<std::string> journal;
    dialog.journal = &journal;
    dialog.GetItemList().Resize(2);
    DrawnItem a, b;
    a.journal = b.journal = &journal;
    dialog.GetItemList().AddItem(&a, true);
    dialog.GetItemList().AddItem(&b, true);
    auto* state = Run(new ProbeDialogState("Probe"));
    // Drawn directly and not through the root, so the journal holds the calls of this one state.
    state->Draw();
    EXPECT_TRUE(journal.empty()) << "no dialog attached";
    state->AttachDialog(&dialog, 0);
    state->Draw();
    EXPECT_EQ(journal, (std::vector<std::string>{"dialog", "item", "item"}));
    // The items are locals while the dialog belongs to the fixture and outlives them, so the list
    // must let go of them before the test body ends.
    dialog.GetItemList().Clear(false);
}

TEST_F(DialogStateTest, ALongOwnerNameIsCutToAStateNameWithALog) {
    LogCapture log;
    dialog.Open("ThisOwnerNameIsMuchLongerThanThirtyCharacters", 0);
    // The 45 characters are cut after the 30th, the T of Thirty.
    EXPECT_EQ(std::string(dialog.GetOwnerName()), "ThisOwnerNameIsMuchLongerThanT");
    EXPECT_TRUE(log.contains("longer than 30 characters"));
    dialog.SetOwnerName(nullptr);
    EXPECT_STREQ(dialog.GetOwnerName(), "");
}

}  // namespace

} // namespace dialog_state_test
