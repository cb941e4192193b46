// The pre-draw and draw passes: order by phase and options, inhibitors, minimised and
// loading states, the state draw brackets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Headless.h"
#include "TestStates.h"
#include "states/StateServices.h"

namespace state_draw_test {

using States::BaseState;
using StatesTest::Journal;
using StatesTest::ScriptedState;

namespace {

// Root -> X (running) with sub-state XS and child XC, all running.
class DrawPasses : public ::testing::Test {
protected:
    void SetUp() override {
        StatesTest::StartRoot(root);
        x = new ScriptedState(&journal, "X");
        root.SpawnState(x, false, false);
        root.Tick();
        xs = new ScriptedState(&journal, "XS");
        x->SpawnSubState(1, xs, false, false);
        root.Tick();
        xc = new ScriptedState(&journal, "XC");
        x->SpawnState(xc, false, false);
        root.Tick();
        journal.Clear();
    }
    void TearDown() override { root.Shutdown(); }

    // The drawing calls of X and below, in order.
    std::vector<std::string> DrawOrder() {
        journal.Clear();
        x->Render(true);
        return journal.entries;
    }
    std::vector<std::string> PreDrawOrder() {
        journal.Clear();
        x->PreRender();
        return journal.entries;
    }

    Journal journal;
    ScriptedState root{&journal, "Root"};
    ScriptedState* x = nullptr;
    ScriptedState* xs = nullptr;
    ScriptedState* xc = nullptr;
};

int g_Begins = 0;
int g_Ends = 0;
void CountBegin() { ++g_Begins; }
void CountEnd() { ++g_Ends; }

} // namespace

TEST_F(DrawPasses, OrderByPhaseAndDrawAfterChild) {
    using V = std::vector<std::string>;
    EXPECT_EQ(DrawOrder(), (V{"X.Draw", "XS.Draw", "XC.Draw"}));
    EXPECT_EQ(PreDrawOrder(), (V{"X.PreDraw", "XS.PreDraw", "XC.PreDraw"}));
    x->drawAfterChild = true;
    EXPECT_EQ(DrawOrder(), (V{"XS.Draw", "XC.Draw", "X.Draw"}));
    EXPECT_EQ(PreDrawOrder(), (V{"XC.PreDraw", "X.PreDraw", "XS.PreDraw"}));

    // Leaving, with a child and a sub-state that do not let go yet.
    xc->canLeave = false;
    xs->canLeave = false;
    x->LeaveState();
    ASSERT_EQ(x->GetPhase(), BaseState::PhaseLeaving);
    x->drawAfterChild = false;
    EXPECT_EQ(DrawOrder(), (V{"X.DrawUnload", "XS.Draw", "XC.Draw"}));
    x->drawAfterChild = true;
    EXPECT_EQ(DrawOrder(), (V{"XC.Draw", "X.DrawUnload", "XS.Draw"}));
    // A leaving state gets no pre-draw pass, nor does anything below it.
    EXPECT_EQ(PreDrawOrder(), V{});
}

TEST_F(DrawPasses, DrawInhibitorHidesTheStateAndItsSubStates) {
    using V = std::vector<std::string>;
    x->SetDrawInhibitor(true);
    EXPECT_EQ(DrawOrder(), (V{"XC.Draw"}));
    EXPECT_EQ(PreDrawOrder(), (V{"XC.PreDraw"}));
    x->flags &= ~BaseState::SubStatesFollowInhibitors;
    EXPECT_EQ(DrawOrder(), (V{"XS.Draw", "XC.Draw"}));
}

TEST_F(DrawPasses, MinimisedReloadingAndLoadingStates) {
    using V = std::vector<std::string>;
    x->SetMinimized(true);
    EXPECT_EQ(DrawOrder(), (V{"XC.Draw"})); // minimising: not drawn, sub-states follow
    x->drawWhenMinimised = true;
    EXPECT_EQ(DrawOrder(), (V{"X.Draw", "XS.Draw", "XC.Draw"}));
    EXPECT_EQ(PreDrawOrder(), (V{"XC.PreDraw"})); // drawn, but no PreDraw
    x->drawWhenMinimised = false;

    xc->RequestReload();
    xc->overrideUnload = false;
    journal.Clear();
    xc->Render(true);
    xc->PreRender();
    EXPECT_EQ(journal.entries, (V{"XC.DrawReload"}));

    // A loading state draws with DrawLoad once set up; its child and sub-states are not visited.
    auto* loading = new ScriptedState(&journal, "Loading");
    loading->loadResult = -1;
    journal.Clear();
    loading->Render(true);
    EXPECT_EQ(journal.entries, V{}); // not set up yet
    xc->SpawnState(loading, false, false);
    // The child is ticked and set up; it keeps loading.
    root.Tick();
    loading->SpawnState(new ScriptedState(&journal, "Cascade"), false, false);
    journal.Clear();
    loading->Render(true);
    loading->PreRender();
    EXPECT_EQ(journal.entries, (V{"Loading.DrawLoad"}));
}

TEST_F(DrawPasses, BracketsWrapEachStateUnlessAskedNotTo) {
    States::SetStateDrawBrackets(CountBegin, CountEnd);
    g_Begins = g_Ends = 0;
    root.Render(false);
    // Root has a child and no draw inhibitor: Root, X, XS, XC each draw once.
    EXPECT_EQ(g_Begins, 4);
    EXPECT_EQ(g_Ends, 4);
    root.Render(true);
    EXPECT_EQ(g_Begins, 4);
    States::SetStateDrawBrackets(nullptr, nullptr);
}

TEST_F(DrawPasses, ExcessiveDrawInhibitorChangesAreLogged) {
    LogCapture log;
    bool on = false;
    for (int frame = 0; frame < 31; ++frame) {
        x->SetDrawInhibitor(on = !on);
        root.Render(false);
    }
    EXPECT_FALSE(log.contains("inhibitor for X"));
    x->SetDrawInhibitor(on = !on);
    root.Render(false);
    EXPECT_TRUE(log.contains("STATE WARNING : Exccessive calls to draw inhibitor for X\n"));
    log.clear();
    root.Render(false); // no change in this frame: the count starts again
    EXPECT_FALSE(log.contains("inhibitor for X"));
}

} // namespace state_draw_test
