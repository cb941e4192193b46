// The bar played through its states over a small world, with a stand-in cut-scene whose
// lines the tests finish by hand: the arrival and the first-visit greeting, the job offer
// declined and accepted, the later visit, the juror's entry by cash and margin, paying
// him, the rival's bar, the casino hand-off and the farewell.
#include "BarFixture.h"

#include "gameplay/encounters/GSTradingPost.h"
#include "states/menu/MenuSlider.h"
#include "trading/towns/GSBarMenuState.h"
#include "trading/towns/GSBarState.h"
#include "trading/towns/GSBarmanState.h"
#include "trading/world/CheatTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace bar_test {

using namespace bartest;

// Checks the cases in order of precedence: an unsettled juror depends on cash and on having been
// met, while a settled rival or the rival cheat overrides both and gives 20.
TEST(BarLines, TheJurorLineFollowsRivalCheatCashAndMeeting) {
    TradeWorld world;
    ASSERT_EQ(world.Read(kBarWorld), 0);
    Juror* juror = &world.world().m_Jurors[0];
    Juror* rival = &world.world().m_Jurors[1];
    bool hint = true;
    EXPECT_EQ(GSBarState::JurorLine(juror, 2999, 0, &hint), 10) << "first meeting, cannot pay";
    EXPECT_FALSE(hint) << "only an active juror gives the hint";
    juror->m_Active = 1;
    EXPECT_EQ(GSBarState::JurorLine(juror, 2999, 0, &hint), 10);
    EXPECT_TRUE(hint);
    EXPECT_EQ(GSBarState::JurorLine(juror, 3000, 0, &hint), 12) << "cash that reaches the bribe";
    juror->m_Met = 1;
    const int32_t later = GSBarState::JurorLine(juror, 100, 0, &hint);
    EXPECT_EQ(later % 256, 11);
    EXPECT_LT(later / 256, 2) << "the juror's first digit counts two versions";
    EXPECT_EQ(GSBarState::JurorLine(rival, 0, 0, &hint), 10) << "the rival with a bribe left is a juror";
    rival->m_bribeRemaining = 0;
    EXPECT_EQ(GSBarState::JurorLine(rival, 0, 0, &hint), 20);
    CheatTable::Toggle(GSBarState::kRivalCheat);
    ASSERT_TRUE(CheatTable::IsOn(GSBarState::kRivalCheat));
    EXPECT_EQ(GSBarState::JurorLine(juror, 100000, 0, &hint), 20) << "cheat 6";
    CheatTable::Toggle(GSBarState::kRivalCheat);
}

// The table pins the sub-line by walk index and bar number: walk 0 gives 1 at bar 1 but 0 at bar
// 5, walk 1 gives the reverse, and walk 2 gives 0 at both bars tried.
TEST(BarLines, TheJobSubLineIsOneLowerAtBarFive) {
    struct Case {
        int32_t walk, bar, subLine;
    } cases[] = {{0, 1, 1}, {0, 5, 0}, {1, 1, 0}, {1, 5, 1}, {2, 5, 0}, {2, 3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(GSBarState::JobSubLine(c.walk, c.bar), c.subLine) << "walk " << c.walk << " at bar " << c.bar;
    }
}

namespace {

struct Bar : BarFixture {
    void SetUp() override {
        BarFixture::SetUp();
        GSBarState::SetSceneMaker(
            [](Location*, BarCharacter*) -> States::BaseState* { return new Recorder("GSBar3DState"); });
        cut = AddCutScene();
        post = AddRecorder("GSTradingPost");
    }
    void TearDown() override {
        // The scene maker is static and outlives the fixture, so it has to be cleared for the
        // tests that follow.
        GSBarState::SetSceneMaker(nullptr);
        BarFixture::TearDown();
    }
    // The bar at the town, running and enabled by its (stand-in) scene.
    GSBarState* Open(int town) {
        bar = new GSBarState(Town(town));
        // Has to be set before the spawn, because loading starts once the state is in the tree.
        bar->SetWithoutArchives(true);
        post->SpawnState(bar, false, false);
        // EXPECT rather than ASSERT, because the gtest ASSERT macros return nothing and so cannot
        // stand in a function that returns a pointer.
        EXPECT_TRUE(WaitFor([&] { return bar->GetStage() == GSStagedState::PLAY; }));
        // The recorder in place of the 3D scene sends nothing by itself, so the test sends the
        // ENABLE that the bar waits for before it makes its menu.
        root.Broadcast("GSBarState", "ENABLE", 0);
        EXPECT_TRUE(WaitFor([&] { return bar->GetMenu() != nullptr; }));
        Steps(2); // the cut-scene takes what the enabling sent
        return bar;
    }
    // Past the arrival (1 s) to the line it plays.
    void Arrive() {
        Steps(70);
        ASSERT_EQ(cut->LastLine(), GSBarState::LINE_ARRIVAL);
        ASSERT_EQ(cut->LastReply(), "ATBARMAN");
    }
    // The cut-scene finishes its line; the reply runs.
    void Finish() {
        cut->Finish();
        Steps(3);
    }
    std::vector<int32_t> Actions() {
        std::vector<int32_t> actions;
        GSBarMenuState* menu = bar->GetMenu();
        // A bar without a menu yields an empty list, so a comparison fails with a readable message
        // instead of reading through null.
        for (int32_t i = 0; menu != nullptr && i < menu->GetValueCount(); ++i) actions.push_back(menu->GetAction(i));
        return actions;
    }
    FakeCutScene* cut = nullptr;
    Recorder* post = nullptr;
    GSBarState* bar = nullptr;
};

} // namespace

// Follows the whole reply chain: ATBARMAN leads to the greeting, TALKBAR2 to the talk line,
// BARMAN2 to the offer, and DONE back to the wait at the bar.
TEST_F(Bar, AFirstVisitGreetsOffersTheJobAndADeclineReturnsToTheWait) {
    JurorOf(0)->m_Active = 1;
    Open(0);
    EXPECT_EQ(cut->Count("USERCAMERACONTROL"), 1);
    EXPECT_EQ(Actions(), (std::vector<int32_t>{0, 6, 7})) << "first visit: barman, casino, leave";
    EXPECT_EQ(bar->GetGreetingLine(), 1);
    EXPECT_EQ(bar->GetTalkLine(), 256 + 3) << "the job at walk index 0 plays sub-line 1";
    Arrive();
    EXPECT_TRUE(bar->GetMenu()->IsLocked()) << "locked while the arrival plays";

    Finish(); // "ATBARMAN": no tip to wait for, so the greeting follows at once
    EXPECT_EQ(cut->LastLine(), 1);
    EXPECT_EQ(cut->LastReply(), "TALKBAR2");
    // The barman counts as met as soon as his greeting starts, not when it ends. The menu built
    // after the offer relies on this to show the juror's entry.
    EXPECT_EQ(w().m_barMen[0].m_Met, 1);
    Finish();
    EXPECT_EQ(cut->LastLine(), 256 + 3);
    EXPECT_EQ(cut->LastReply(), "BARMAN2");
    Finish(); // a job: the barman's offer instead of the wait
    ASSERT_TRUE(WaitFor([&] { return bar->GetChild() != nullptr && std::string(bar->GetChild()->GetName()) == "GSBarmanState"; }));
    EXPECT_EQ(cut->LastLine(), 16);
    EXPECT_STREQ(bar->GetPendingText(), "CHANGELINE");
    EXPECT_EQ(bar->GetPendingCode(), 16);
    ASSERT_TRUE(WaitFor([&] { return bar->GetChild()->GetChild() != nullptr; })) << "the offer panel";
    Steps(30);

    Tap(29); // back on the offer declines
    ASSERT_TRUE(WaitFor([&] { return cut->LastReply() == "DONE"; }));
    EXPECT_EQ(cut->LastLine(), 256 + 5) << "the decline line with the job's sub-line";
    Finish();
    ASSERT_TRUE(WaitFor([&] { return cut->LastReply() == "ATBARMAN"; })) << "the pending command after the offer";
    EXPECT_EQ(cut->LastLine(), 16);
    EXPECT_TRUE(posted.empty()) << "a declined job launches nothing";
    // ATBARMAN arrives for the second time here. With the barman now met it leads to the wait, not
    // to another greeting.
    Finish();
    EXPECT_EQ(cut->LastLine(), 16) << "later arrivals wait at the bar";
    ASSERT_TRUE(WaitFor([&] { return bar->GetMenu() != nullptr && bar->IsIdle(); }));
    EXPECT_EQ(Actions(), (std::vector<int32_t>{0, 1, 6, 7})) << "the met barman offers the juror (who cannot be paid)";
}

// With no job to offer, the barman's talk turns to the juror, and the menu that follows steers the
// player to the juror's entry.
TEST_F(Bar, WithTheJurorHintTheBarmansEntryLocksAndTheJurorsIsSelected) {
    JurorOf(0)->m_Active = 1;
    // The job has to go first: in the test above the same active juror is there, yet the talk line
    // is the job's 259 and not 6.
    w().m_Missions[3].m_status.bits = 0; // no job
    Open(0);
    EXPECT_EQ(bar->GetJurorLine(), 10) << "an active juror not met yet: the hint";
    EXPECT_EQ(bar->GetTalkLine(), 6);
    Arrive();
    Finish(); // the first-visit greeting
    Finish(); // the talk about the juror
    EXPECT_EQ(cut->LastLine(), 6);
    EXPECT_EQ(cut->LastReply(), "BARMAN2");
    Finish();
    // The slider is waited for as well as the menu, since both the lock and the selection are read
    // from it.
    ASSERT_TRUE(WaitFor([&] { return bar->GetMenu() != nullptr && bar->GetMenu()->GetSlider() != nullptr; }));
    Steps(2);
    GSBarMenuState* menu = bar->GetMenu();
    ASSERT_EQ(Actions(), (std::vector<int32_t>{0, 1, 6, 7}));
    EXPECT_TRUE(menu->GetSlider()->IsValueLocked(0)) << "the barman has had his say";
    // The selection already stands on the juror, which is why the single accept below reaches him
    // without moving the strip.
    EXPECT_EQ(menu->GetSlider()->GetValue(), menu->GetJurorValue());
    Steps(60); // the strip has slid in
    Tap(28);
    Steps(3);
    EXPECT_EQ(cut->LastReply(), "TALKJUROR2") << "accept talks to the juror";
}

TEST_F(Bar, AnAcceptedJobLaunchesItsMissionOnlyAfterTheAnswerLine) {
    // Barman and town indexes differ: these tests pair barman 2 with town 1 and barman 1 with town
    // 2.
    w().m_barMen[2].m_Met = 1;
    Open(1);
    EXPECT_EQ(bar->GetJobSubLine(), 0) << "bar number 5";
    EXPECT_EQ(Actions(), (std::vector<int32_t>{0, 7})) << "no casino in this town";
    // Sent directly, this skips the arrival and the greeting, so the command pending after the
    // offer carries code 9 and not the 16 of a first visit.
    root.Broadcast("GSBarState", "BARMAN", 0);
    ASSERT_TRUE(WaitFor([&] {
        auto* barman = dynamic_cast<GSBarmanState*>(bar->GetChild());
        return barman != nullptr && barman->GetChild() != nullptr;
    }));
    EXPECT_EQ(bar->GetPendingCode(), 9) << "after an offer opened from the talk line";
    Steps(30);
    root.Broadcast("GSBarmanState", "ACCEPT", 0);
    ASSERT_TRUE(WaitFor([&] { return cut->LastReply() == "DONE"; }));
    EXPECT_EQ(cut->LastLine(), 4);
    // Time alone must not launch the mission. Ten steps pass with the line unfinished, and only
    // the DONE reply run by Finish posts the message.
    Steps(10);
    EXPECT_TRUE(posted.empty()) << "not before the answer has played";
    Finish();
    ASSERT_EQ(posted.size(), 1u);
    // The same type and mode that the rival's shop posts when it hands over to its mission; the
    // fields after them tell the two apart.
    EXPECT_EQ(posted[0].type, 11);
    EXPECT_EQ(posted[0].mode, 8);
    EXPECT_EQ(posted[0].extra, 4);
    EXPECT_EQ(world.profile().m_StatusBytes[0], 1);
}

TEST_F(Bar, ALaterVisitGreetsWithTheBarmansNextVersion) {
    w().m_barMen[0].m_Met = 1;
    JurorOf(0)->m_Met = 1;
    JurorOf(0)->m_Active = 1;
    w().m_Missions[3].m_status.bits = 0; // no job
    Open(0);
    // The version depends on where the barman's counter stands, so it is recorded here and the
    // second visit is checked against it.
    const int32_t first = bar->GetGreetingLine();
    EXPECT_EQ(first % 256, 2);
    EXPECT_LT(first / 256, 2) << "the barman's first digit counts two versions";
    EXPECT_EQ(bar->GetTalkLine(), 8) << "no job, the juror here active and met";
    Arrive();
    Finish();
    EXPECT_EQ(cut->LastLine(), 16);
    EXPECT_EQ(cut->LastReply(), "") << "the wait plays without a reply";
    EXPECT_TRUE(bar->IsIdle());

    // The next visit takes the other version.
    post->KillChildState();
    // Killing the child drops this bar without its farewell, and the steps let it unload before
    // the next one is spawned. The version count survives because it is not kept in the bar.
    Steps(5);
    Open(0);
    // With two versions the other one is 1 - version: a first code of 2 gives 258 next, and 258
    // gives 2.
    EXPECT_EQ(bar->GetGreetingLine(), (1 - first / 256) * 256 + 2);
}

TEST_F(Bar, TheJurorEntryPaysOnlyWithTheMarginKeptAndPayingLocksIt) {
    w().m_barMen[0].m_Met = 1;
    JurorOf(0)->m_Active = 1;
    // The bribe is 3000. Cash of exactly 3000 changes the juror's line to 12 but leaves the talk
    // entry; at 3500 enough remains after the bribe for the pay entry to appear.
    struct Case {
        int32_t cash, action, line;
    } cases[] = {{2999, GSBarMenuState::ACTION_TALK_JUROR, 10},
                 {3000, GSBarMenuState::ACTION_TALK_JUROR, 12}, // the line reaches, the margin does not
                 {3500, GSBarMenuState::ACTION_PAY_JUROR, 12}};
    for (const Case& c : cases) {
        career().m_Cash = c.cash;
        Open(0);
        EXPECT_EQ(bar->GetJurorLine(), c.line) << c.cash;
        // A negative value would mean that the menu has no juror entry, so this guards the index
        // used on the next line.
        ASSERT_GE(bar->GetMenu()->GetJurorValue(), 0);
        EXPECT_EQ(bar->GetMenu()->GetAction(bar->GetMenu()->GetJurorValue()), c.action) << c.cash;
        post->KillChildState();
        Steps(5);
    }

    Open(0);
    career().m_Cash = 100;
    EXPECT_EQ(bar->GetJurorLine(), 12) << "the line follows the cash at set-up";
    career().m_Cash = 3500;
    GSBarMenuState* menu = bar->GetMenu();
    // Stands for a yes to the menu's payment question. The bribe comes off at once, 3500 - 3000 =
    // 500, before any of the lines that follow have finished.
    root.Broadcast("GSBarMenuState", "PAYJUROR:Y", 0);
    Steps(3);
    EXPECT_EQ(career().GetCash(), 500);
    EXPECT_EQ(JurorOf(0)->m_bribeRemaining, 0);
    EXPECT_TRUE(menu->GetSlider()->IsValueLocked(menu->GetJurorValue())) << "paid for the rest of the visit";
    EXPECT_EQ(cut->LastLine(), 9);
    EXPECT_EQ(cut->LastReply(), "PAYJUROR2");
    // Payment runs through two replies, PAYJUROR2 and then PAIDJUROR, and only the second brings
    // up the dialog.
    Finish();
    EXPECT_EQ(cut->LastReply(), "PAIDJUROR");
    Finish();
    ASSERT_TRUE(WaitFor([&] { return bar->GetChild() != nullptr && std::string(bar->GetChild()->GetName()) == "GSConfirmDialogState"; }));
    // The dialog's answer is addressed to the bar, so the test can send it without working the
    // dialog.
    root.Broadcast("GSBarState", "JURORPM:Y", 0);
    Steps(3);
    EXPECT_EQ(cut->LastLine(), 13);
    EXPECT_EQ(cut->LastReply(), "WAS_J_EXIT");
}

TEST_F(Bar, TalkingToTheJurorMeetsHimShowsHisDemandAndReturnsToTheBar) {
    w().m_barMen[0].m_Met = 1;
    JurorOf(0)->m_Active = 1;
    Open(0);
    root.Broadcast("GSBarState", "TALKJUROR1", 0);
    Steps(3);
    EXPECT_EQ(JurorOf(0)->m_Met, 1);
    EXPECT_EQ(cut->LastLine(), 9);
    Finish(); // "TALKJUROR2": no tip to wait for
    Steps(2);
    EXPECT_EQ(cut->LastLine(), 10) << "the juror's line taken at set-up: first meeting, cannot pay";
    EXPECT_EQ(cut->LastReply(), "JUROR");
    Finish();
    ASSERT_TRUE(WaitFor([&] { return bar->GetChild() != nullptr && std::string(bar->GetChild()->GetName()) == "GSJurorMenuState"; }));
    Steps(30);
    Tap(29);
    ASSERT_TRUE(WaitFor([&] { return cut->LastReply() == "WAS_J_EXIT"; }));
    EXPECT_EQ(cut->LastLine(), 13);
    Finish();
    EXPECT_TRUE(bar->IsIdle());
    ASSERT_TRUE(WaitFor([&] { return bar->GetMenu() != nullptr; })) << "the menu again";
}

TEST_F(Bar, ABarWithoutBarmanOrJurorOffersOnlyTheWayOut) {
    Open(3);
    EXPECT_EQ(Actions(), (std::vector<int32_t>{7}));
    // Character 1 is the juror's place. It stays in the table and is marked as not to be shown.
    EXPECT_EQ(bar->GetCharacter(1).deactivate, 1) << "no juror to stand there";
    Arrive();
    Finish();
    EXPECT_EQ(cut->LastLine(), 16) << "no barman to greet: the wait";
    EXPECT_EQ(cut->LastReply(), "");
}

TEST_F(Bar, WithCheatSixTheJurorIsAbsentAndTheSettledRivalStandsInHisBar) {
    CheatTable::Toggle(GSBarState::kRivalCheat);
    Open(0);
    EXPECT_EQ(bar->GetJurorLine(), 20);
    EXPECT_EQ(bar->GetCharacter(1).deactivate, 1) << "absent";
    // With the cheat off again, the 20 expected below can come only from the rival's settled
    // bribe.
    CheatTable::Toggle(GSBarState::kRivalCheat);
    post->KillChildState();
    Steps(5);

    JurorOf(1)->m_bribeRemaining = 0;
    JurorOf(1)->m_Active = 0;
    w().m_barMen[1].m_Met = 1;
    Open(2);
    EXPECT_EQ(bar->GetJurorLine(), 20);
    EXPECT_EQ(bar->GetCharacter(1).deactivate, 0) << "the settled rival is there though not active";
    EXPECT_EQ(bar->GetCharacter(2).key, 2) << "bar number 3 has a second juror place";
    EXPECT_EQ(bar->GetCharacter(2).deactivate, 1);
    // Entry 3 takes the place where the other bars list the juror's entry.
    EXPECT_EQ(Actions(), (std::vector<int32_t>{0, 3, 6, 7}));
}

TEST_F(Bar, TheRivalsEntryOpensHisShopThroughTheThreeStepLineChain) {
    JurorOf(1)->m_bribeRemaining = 0;
    w().m_barMen[1].m_Met = 1;
    Open(2);
    GSBarMenuState* menu = bar->GetMenu();
    root.Broadcast("GSBarState", "EXIT:QUORBELUPGRADE", 0);
    Steps(2);
    EXPECT_EQ(cut->LastLine(), 9);
    Finish();
    EXPECT_EQ(cut->LastLine(), 20);
    Finish(); // the third reply: after the juror, for the rival, the shop
    // The shop opens under the menu and not directly under the bar, so the menu has to stay alive
    // while the shop is open.
    ASSERT_TRUE(WaitFor([&] { return menu->GetChild() != nullptr; }));
    EXPECT_STREQ(menu->GetChild()->GetName(), "GSOutroUpgradeState");
    Steps(2);
    EXPECT_EQ(bar->GetRivalUpgradeState(), 0);
}

TEST_F(Bar, TheCasinoTakesTheCurrentJurorsBetsAndTheBarIgnoresAllElseUntilItEnds) {
    JurorOf(0)->m_Active = 1;
    Open(1); // no casino game in this town
    root.Broadcast("GSBarState", "MINIGAME", 0);
    Steps(3);
    EXPECT_FALSE(bar->IsCasinoRunning());
    EXPECT_EQ(cut->Count("PAUSE"), 1) << "only the pause";
    post->KillChildState();
    Steps(5);

    Open(0);
    root.Broadcast("GSBarState", "MINIGAME", 0);
    // One step only: the settings are read before the failed load can end the casino.
    Steps(1);
    EXPECT_EQ(bar->GetCasinoConfig().game, 3);
    EXPECT_EQ(bar->GetCasinoConfig().lowBet, 4);
    EXPECT_EQ(bar->GetCasinoConfig().highBet, 9);
    EXPECT_STREQ(bar->GetPendingText(), "PA-CHANGELINE");
    // The game cannot load here: the casino ends, tells the bar, and the bar goes back
    // to its wait through the pending command.
    ASSERT_TRUE(WaitFor([&] { return !bar->IsCasinoRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return cut->Count("PA-CHANGELINE") == 1; }));
    EXPECT_EQ(cut->Lines("PA-CHANGELINE").back(), 16);

    root.Broadcast("GSBarState", "EXIT:LEAVE", 0);
    Steps(2);
    const int32_t farewell = cut->LastLine();
    EXPECT_EQ(farewell % 256, 14);
    EXPECT_LT(farewell / 256, 5);
    EXPECT_EQ(cut->LastReply(), "REALLEAVE");
    // REALLEAVE is the reply that closes the bar, so it stays open until the farewell has been
    // played.
    Finish();
    EXPECT_TRUE(WaitFor([&] { return !post->HasActiveChild(); })) << "back to the post";
}

TEST_F(Bar, WithoutACutSceneTheLinesCountAsPlayedAndTheBarStillLeaves) {
    cut->LeaveState();
    Steps(3);
    GSBarState::SetSceneMaker([](Location*, BarCharacter*) -> States::BaseState* { return nullptr; });
    // Built by hand because Open would broadcast ENABLE, and this test has to show that the bar
    // enables itself when the maker returns no scene.
    bar = new GSBarState(Town(0));
    bar->SetWithoutArchives(true);
    post->SpawnState(bar, false, false);
    ASSERT_TRUE(WaitFor([&] { return bar->IsEnabled() && bar->GetMenu() != nullptr; })) << "enabled by itself";
    Steps(70);
    root.Broadcast("GSBarState", "EXIT:LEAVE", 0);
    EXPECT_TRUE(WaitFor([&] { return !post->HasActiveChild(); }));
}

namespace {
// Gives the test a way to call MakeBar without running the post.
class PostProbe : public GSTradingPost {
public:
    PostProbe() : GSTradingPost(nullptr, false) {}
    States::BaseState* Bar(Location* town) { return MakeBar(town); }
};
} // namespace

TEST_F(Bar, TheTradingPostsBarEntryMakesTheTownsBarOnceInstalled) {
    PostProbe probe;
    GSTradingPost::SetBarMaker(nullptr);
    EXPECT_EQ(probe.Bar(Town(0)), nullptr) << "no bar in the game: the post's menu stays";
    InstallTownBar();
    // The bar is never spawned, so no parent state will delete it and the test has to own it.
    std::unique_ptr<States::BaseState> made(probe.Bar(Town(0)));
    // Cleared before the assertions so that a failing one cannot leave the static maker installed
    // for later tests.
    GSTradingPost::SetBarMaker(nullptr);
    auto* town = dynamic_cast<GSBarState*>(made.get());
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->GetLocation(), Town(0));
    EXPECT_STREQ(town->GetName(), "GSBarState");
}

} // namespace bar_test
