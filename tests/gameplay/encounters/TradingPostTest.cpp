// The trading post over the demo career in a temporary save folder, with the real
// auto-save launcher: the auto-save on entry writes the town as the current location,
// the menu opens once the town's cut-scene has ended (here a missing file, which ends at
// once), a cut-scene that ends without enabling the post does not keep the menu shut,
// the quit path, the leave question, and the cut-scene's name.

#include "Headless.h"
#include "SaveTestSupport.h"
#include "TestStates.h"
#include "camera/cutscene/CutSceneRequest.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/GSPCLoadSaveState.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "states/StateHooks.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace trading_post_test {

namespace {

using StatesTest::Journal;
using StatesTest::ScriptedState;

// Update returns -1, so this child never ends by itself and stays in the tree until the post or
// the test takes it away.
class Menu : public States::BaseState {
public:
    Menu() { SetName("GSTradingPostMenuState"); }
    int32_t Update() override { return -1; }
};

// The fixture owns the record and the post only points at it, so what was seen can still be read
// when the post has gone.
struct Seen {
    std::vector<GSLocalMessage> posted;
    std::vector<int32_t> menus; // the selection of each menu opened
    std::vector<int32_t> tips;
};

// The post under test with its three ways out (messages, menu, tips) recorded instead of acted on.
// The rest of the base class runs as it is, so the tests follow its real steps.
class Post : public GSTradingPost {
public:
    Post(Location* town, bool arrival, Seen* seen, bool dropEndHook = false)
        : GSTradingPost(town, arrival), m_Seen(seen), m_DropEndHook(dropEndHook) {}
    void Setup() override {
        // The base Setup must run first. The replacement hook then overwrites the one in place;
        // the other way round the base could put its own back and the case would test nothing.
        GSTradingPost::Setup();
        // A cut-scene whose end never reaches the post.
        if (m_DropEndHook) g_CutSceneEndHook = &GSCutSceneState::EndLoadScreenHook;
    }

protected:
    void PostLocal(const GSLocalMessage& m) override { m_Seen->posted.push_back(m); }
    void OpenMenu(int32_t selection) override {
        // The selection is noted before the spawn, as the tests take the growth of this list as
        // the sign that the post has reached its menu.
        m_Seen->menus.push_back(selection);
        SpawnState(new Menu, false, false);
    }
    bool OpenTip(int32_t textId) override {
        m_Seen->tips.push_back(textId);
        // False says that no tip was opened, so the post goes on at once. That is why one leave
        // message can ask for both 476 and 477 and still bring up the question.
        return false;
    }

private:
    Seen* m_Seen;
    bool m_DropEndHook;
};

struct TradingPost : SaveFolder {
    // The player starts in the other town with the in-town flag at 0. When a test later finds the
    // first town and a 1 in the profile, the post must have written them.
    void SetUp() override {
        SaveFolder::SetUp();
        SetLoadSaveLauncherHook(GSPCLoadSaveState::Launcher);
        StatesTest::StartRoot(root);
        SetRootState(&root);
        town = g_GameWorld->GetLocation(0);
        other = g_GameWorld->GetLocation(1);
        // The expected cut-scene name is built from this tag, so a changed demo world stops the
        // test here and not at a puzzling name further on.
        ASSERT_STREQ(town->m_Tag, "AA");
        CareerState& career = g_PlayerProfile->GetCareer();
        // The entry test expects C1 in the cut-scene name for this character.
        career.m_Character = 29;
        career.SetCurrentLocation(other);
        g_PlayerProfile->m_InTown = 0;
        g_PlayerProfile->SetChanged();
        // As the local-state manager raises them for the post.
        RaiseBlock(g_BlockPause);
        RaiseBlock(g_BlockForceFeedback);
        RaiseBlock(g_BlockCameraChange);
    }
    void TearDown() override {
        // The states go first, while the root state and the hooks they may use on their way out
        // are still set.
        root.KillChildState();
        root.Shutdown();
        SetRootState(nullptr);
        SetLoadSaveLauncherHook(nullptr);
        g_CutSceneBeginHook = nullptr;
        g_CutSceneEndHook = nullptr;
        // The hooks and counters are globals. They are cleared here too, so that a test that
        // stopped half way does not pass its blocks on to the next one.
        g_BlockPause = g_BlockForceFeedback = g_BlockCameraChange = 0;
        SaveFolder::TearDown();
    }
    // Gives the number of steps taken, or -1 if the condition never came true. It is tested before
    // each step, so one that already holds returns 0 without a tick, and once more after the last
    // step, which returns the limit. Callers therefore check for 0 or more.
    int StepUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return i;
            UpdateArchives();
            root.Tick();
        }
        return done() ? limit : -1;
    }
    // The state tree is handed the post and no test deletes it. The pointer must not be used once
    // the post has left the tree.
    Post* Open(bool arrival, bool dropEndHook = false) {
        auto* post = new Post(town, arrival, &seen, dropEndHook);
        root.SpawnState(post, false, false);
        return post;
    }

    // The journal is declared before the root, which keeps its address, so it is built first and
    // destroyed last.
    Journal journal;
    ScriptedState root{&journal, "Root"};
    Location* town = nullptr;
    Location* other = nullptr;
    Seen seen;
};

TEST(TradingPostName, TheArrivalCutSceneIsNamedByTheTownsTagAndTheCharactersId) {
    char name[32];
    EXPECT_TRUE(GSTradingPost::MakeCutSceneName("AA", "C1", name, sizeof(name)));
    EXPECT_STREQ(name, "NTP_AA_C1.cut");
    // The buffer still holds the name made above, so the empty string shows that a refusal clears
    // it.
    EXPECT_FALSE(GSTradingPost::MakeCutSceneName("", "C1", name, sizeof(name)));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(GSTradingPost::MakeCutSceneName("AA", nullptr, name, sizeof(name)));
    // NTP_, the second underscore, C1 and .cut take 11 characters and the terminator one more, so
    // 16 bytes leave room for a tag of four.
    EXPECT_FALSE(GSTradingPost::MakeCutSceneName("AAAAAAAAAAAAAAA", "C1", name, 16)) << "too long: refused, not cut";
    EXPECT_STREQ(name, "");
}

TEST_F(TradingPost, EntryAutoSavesTheTownAsCurrentLocationAndTheMenuOpensAfterTheCutScene) {
    LogCapture log;
    Post* post = Open(true);
    ASSERT_GE(StepUntil([&] { return !seen.menus.empty(); }, 400), 0) << log.text();
    EXPECT_STREQ(post->GetCutSceneName(), "NTP_AA_C1.cut");
    EXPECT_TRUE(post->IsEnabled());
    EXPECT_EQ(seen.menus, std::vector<int32_t>{0}) << "the shop preselected";
    EXPECT_TRUE(log.contains("NTP_AA_C1.cut.arc is missing")) << log.text();
    EXPECT_FALSE(log.contains("ended without enabling")) << "the end hook enabled it";
    EXPECT_EQ(post->GetLoadScreensHeld(), 0);
    EXPECT_EQ(g_PlayerProfile->GetCareer().m_CurrentLocation, town);
    EXPECT_EQ(g_PlayerProfile->m_InTown, 1);
    EXPECT_EQ(g_PlayerProfile->m_AtTradingPost, 1);
    ASSERT_TRUE(Has("TRUCKER1.GVX"));
    EXPECT_FALSE(IsAutoSaveBusy());

    // The save holds the town: a load of it brings it back.
    g_PlayerProfile->GetCareer().SetCurrentLocation(other);
    // The load runs under a parent that stays, so its end shows as the parent losing its child.
    // The current location was moved to the other town just above, so only the load can bring the
    // first one back.
    auto* parent = new ScriptedState(&journal, "SaveList");
    // The post and its menu end here; the post pointer is not used below.
    root.KillChildState();
    root.SpawnState(parent, false, false);
    root.Tick();
    parent->SpawnState(new GSPCLoadGameState("TRUCKER1"), false, false);
    ASSERT_GE(StepUntil([&] { return parent->GetChild() == nullptr; }, 60), 0);
    EXPECT_EQ(g_PlayerProfile->GetCareer().m_CurrentLocation, town);
}

TEST_F(TradingPost, ACutSceneThatEndsWithoutEnablingThePostStillOpensTheMenu) {
    LogCapture log;
    Post* post = Open(false, true);
    ASSERT_GE(StepUntil([&] { return !seen.menus.empty(); }, 400), 0) << "the post waits for ever";
    EXPECT_TRUE(post->IsEnabled());
    EXPECT_TRUE(log.contains("ended without enabling the post")) << log.text();
    EXPECT_EQ(post->GetLoadScreensHeld(), 0);
}

TEST_F(TradingPost, QuitAsksForTheFrontEndAndTheExitPutsEverythingBack) {
    Post* post = Open(true);
    ASSERT_GE(StepUntil([&] { return !seen.menus.empty(); }, 400), 0);
    States::GSMessage quit;
    quit.SetText("EXIT:QUITGAME:Y");
    post->OnMessage(&quit);
    ASSERT_GE(StepUntil([&] { return post->IsQuitting(); }, 5), 0);
    ASSERT_EQ(seen.posted.size(), 1u);
    EXPECT_EQ(seen.posted[0].type, 12);
    EXPECT_EQ(seen.posted[0].mode, 17);
    EXPECT_EQ(seen.posted[0].PayloadWord(0), 1) << "finish the game";
    EXPECT_EQ(post->GetLoadScreensHeld(), 1);
    // It stays quitting until it is asked to leave.
    for (int i = 0; i < 10; ++i) root.Tick();
    // Ten more ticks add no second message: the request goes out once, not at each update.
    EXPECT_EQ(seen.posted.size(), 1u);
    EXPECT_EQ(root.GetChild(), post);
    post->LeaveState();
    ASSERT_GE(StepUntil([&] { return root.GetChild() == nullptr; }, 60), 0);
    EXPECT_EQ(g_PlayerProfile->m_InTown, 0);
    EXPECT_EQ(g_PlayerProfile->m_AtTradingPost, 0);
    // SetUp raised each counter once and the test lowers none of them, so a 0 here is the work of
    // the post's exit.
    EXPECT_EQ(g_BlockPause, 0);
    EXPECT_EQ(g_BlockForceFeedback, 0);
    EXPECT_EQ(g_BlockCameraChange, 0);
    EXPECT_EQ(g_CutSceneEndHook, nullptr) << "the post's hook goes with it";
}

TEST_F(TradingPost, LeavingAsksFirstAndTheAnswerTakesTheTruckBackToTheRoad) {
    Post* post = Open(true);
    ASSERT_GE(StepUntil([&] { return !seen.menus.empty(); }, 400), 0);
    States::GSMessage leave;
    leave.SetText("EXIT:LEAVE");
    post->OnMessage(&leave);
    EXPECT_EQ(seen.tips, (std::vector<int32_t>{476, 477}));
    root.Tick();
    States::BaseState* ask = post->GetChild();
    ASSERT_NE(ask, nullptr);
    EXPECT_STREQ(ask->GetName(), "GSConfirmDialogState");
    States::GSMessage yes;
    yes.SetText("CONFIRM:Y");
    post->OnMessage(&yes);
    // There is no tick after the answer: the message is posted and the trading-post flag cleared
    // inside OnMessage itself.
    ASSERT_EQ(seen.posted.size(), 1u);
    EXPECT_EQ(seen.posted[0].type, 5);
    EXPECT_EQ(seen.posted[0].mode, 7);
    EXPECT_EQ(seen.posted[0].extra, town->m_APointNumber);
    EXPECT_EQ(g_PlayerProfile->m_AtTradingPost, 0);
    ASSERT_GE(StepUntil([&] { return root.GetChild() == nullptr; }, 60), 0);
}

TEST_F(TradingPost, AfterNoTheMenuComesBackOnTheEntryThatAsked) {
    struct Case {
        const char* message;
        int32_t entry;
    };
    const Case cases[] = {{"EXIT:LEAVE", GSTradingPostMenuState::LEAVE}, {"EXIT:QUIT", GSTradingPostMenuState::QUIT}};
    Post* post = Open(true);
    ASSERT_GE(StepUntil([&] { return !seen.menus.empty(); }, 400), 0);
    // Both questions are put to the same post, so the second round also shows that it still works
    // after a refusal.
    for (const Case& c : cases) {
        States::GSMessage ask;
        ask.SetText(c.message);
        post->OnMessage(&ask);
        // A child alone is not enough, since the menu may still be there; the name tells when the
        // question has taken its place.
        ASSERT_GE(StepUntil([&] { return post->GetChild() != nullptr &&
                                          std::strcmp(post->GetChild()->GetName(), "GSConfirmDialogState") == 0; },
                            20),
                  0)
            << c.message;
        // The list keeps the menus opened earlier, so only its growth shows that a new one has
        // come.
        const size_t menusBefore = seen.menus.size();
        // There is no message for "No". The dialog just leaves, and the post takes the missing
        // CONFIRM:Y as the refusal.
        post->GetChild()->LeaveState(); // "No"
        ASSERT_GE(StepUntil([&] { return seen.menus.size() > menusBefore; }, 60), 0) << c.message;
        EXPECT_EQ(seen.menus.back(), c.entry) << c.message;
    }
}

TEST_F(TradingPost, TheMenuSetsUpItsSliderAndTheTownsNameAndCleansUpOnce) {
    // The slider belongs to the menu state; its strip only lists it (a second delete of
    // it on clean-up is caught by the sanitizer).
    auto* menu = new GSTradingPostMenuState(GSTradingPostMenuState::LEAVE);
    root.SpawnState(menu, false, false);
    ASSERT_GE(StepUntil([&] { return menu->GetSlider() != nullptr; }, 60), 0);
    EXPECT_EQ(menu->GetEntry(), GSTradingPostMenuState::LEAVE);
    // Its heading is the name of the town the player stands in.
    ASSERT_GT(other->m_NameId, 0);
    // If both towns had the same name, the next check could not tell which one the heading came
    // from.
    EXPECT_NE(other->m_NameId, town->m_NameId);
    EXPECT_EQ(menu->GetHeadingTextId(), other->m_NameId);
    menu->LeaveState();
    ASSERT_GE(StepUntil([&] { return root.GetChild() == nullptr; }, 200), 0);
}

class Menu2 : public GSTradingPostMenuState {
public:
    explicit Menu2(int32_t selection) : GSTradingPostMenuState(selection) {}
    std::vector<std::pair<std::string, int32_t>> posts;

protected:
    void Post(const char* text, int32_t sound) override { posts.emplace_back(text, sound); }
};

// Code 2 posts the message of the selected entry. The case {1, 3} starts on the bar and still
// expects EXIT:LEAVE, so going back does not depend on that selection, and it carries sound 0
// instead of 1. Code 4 stands for a code the menu ignores.
TEST(TradingPostMenu, SelectPostsTheEntrysMessageAndBackLeaves) {
    struct Case {
        int32_t selection, code;
        const char* message;
        int32_t sound;
    };
    const Case cases[] = {
        {0, 2, "EXIT:SHOP", 1}, {1, 2, "EXIT:BAR", 1}, {2, 2, "EXIT:LEAVE", 1},
        {3, 2, "EXIT:QUIT", 1}, {1, 3, "EXIT:LEAVE", 0}, {0, 4, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The menu is never put in a state tree, so OnSelect has to work here without any set-up
        // having run.
        Menu2 menu(c.selection);
        menu.OnSelect(c.code);
        if (c.message == nullptr) {
            EXPECT_TRUE(menu.posts.empty()) << "code " << c.code;
            continue;
        }
        // Stops the case unless there is exactly one post, as the lines below read the first
        // element.
        ASSERT_EQ(menu.posts.size(), 1u) << c.message;
        EXPECT_EQ(menu.posts[0].first, c.message);
        EXPECT_EQ(menu.posts[0].second, c.sound) << c.message;
    }
}

} // namespace

} // namespace trading_post_test
