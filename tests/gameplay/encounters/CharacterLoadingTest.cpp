// Character loading: the cut-scene numbers of the cast, how a list splits between the
// managers, which managers a list makes, a character asked for with a count of 0 (not
// waited for), a character file that is missing (not waited for), the manager pairs of
// messages 9 and 13, and the town's character started beside the trading post.

#include "EncounterFixture.h"
#include "TradeTestSupport.h"
#include "gameplay/encounters/CharacterTable.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "world/managers/MoverMgr.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace character_loading_test {

namespace {

using encountertest::StateTree;

TEST(CharacterTable, CutSceneNumbersOfTheCast) {
    struct Case {
        int32_t character, number;
    };
    // No single offset gives the number from the row: 0 gives 200 and 4 gives 204, but 5 gives 250
    // and 46 gives 46. Rows outside the table, below or above, give -1.
    const Case cases[] = {{0, 200}, {4, 204}, {5, 250},  {45, 290}, {46, 46},
                          {49, 49}, {50, 295}, {-1, -1}, {51, -1}};
    for (const Case& c : cases) EXPECT_EQ(GetTableNumber(c.character), c.number) << "character " << c.character;
    for (int32_t n = 0; n < kCharacterTableSize; ++n) {
        // The ending is six characters long, so each name in the table needs at least six for the
        // cut to be valid.
        const std::string file = CharacterTable[n].file;
        EXPECT_EQ(file.substr(file.size() - 6), "_c.chr") << n;
    }
}

// Builds a request from a plain list. The list must fit the request's own array, as nothing here
// checks it; the fields not set, such as the counts, keep their defaults, and a test changes them
// afterwards.
CharacterRequest Request(std::vector<int32_t> characters, bool split = false) {
    CharacterRequest r;
    r.characterCount = static_cast<int32_t>(characters.size());
    for (size_t i = 0; i < characters.size(); ++i) r.characters[i] = characters[i];
    r.splitFirst = split ? 1 : 0;
    return r;
}

TEST(CharacterLoading, TheListSplitsIntoFullSizeCharactersAndMinis) {
    // Rows 45 to 50 are minis.
    struct Case {
        const char* name;
        std::vector<int32_t> characters;
        bool split;
        // firstMini is an index into the list: 2 for {0, 5, 45, 50}, and the list's length when
        // there is no mini, as for {0, 1}. A split moves one full-size character from the first
        // count to the second, and changes nothing when there are only minis.
        int32_t first, second, minis, firstMini;
    };
    const Case cases[] = {
        {"two of each", {0, 5, 45, 50}, false, 2, 0, 2, 2},
        {"the first split off", {0, 5, 45, 50}, true, 1, 1, 2, 2},
        {"minis only", {46, 47}, false, 0, 0, 2, 0},
        {"minis only, split asked", {46, 47}, true, 0, 0, 2, 0},
        {"no mini", {0, 1}, false, 2, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor alone does the split, so no tree, manager or step is needed to read the
        // counts.
        GSCharacterLoadingState s(Request(c.characters, c.split), nullptr, -1);
        EXPECT_EQ(s.GetFirstCount(), c.first);
        EXPECT_EQ(s.GetSecondCount(), c.second);
        EXPECT_EQ(s.GetMiniCount(), c.minis);
        EXPECT_EQ(s.GetRequest().firstMini, c.firstMini);
    }
}

// The loading state with its three manager slots pointed at the test's array. The destructor
// raises a flag, because once the tree has deleted the state its pointer can no longer be asked.
// The array needs three entries, and both it and the flag must outlive the state.
class TestLoading : public GSCharacterLoadingState {
public:
    TestLoading(const CharacterRequest& r, MoverMgr** slots, bool* deleted)
        : GSCharacterLoadingState(r, nullptr, 1), m_Slots3(slots), m_Deleted(deleted) {}
    ~TestLoading() override { *m_Deleted = true; }

protected:
    void BindGame() override {
        m_Slots.first = &m_Slots3[0];
        m_Slots.second = &m_Slots3[1];
        m_Slots.mini = &m_Slots3[2];
    }

private:
    MoverMgr** m_Slots3;
    bool* m_Deleted;
};

struct Loading : StateTree {
    MoverMgr* slots[3] = {};
    bool deleted = false;
};

TEST_F(Loading, ACharacterAskedForWithACountOfZeroIsNotWaitedFor) {
    CharacterRequest r = Request({0, 46});
    // With a count of 0 the type is still taken, hence the type id checked below, but no mover is
    // made. GetCharacter stays null, and a wait for that mover would never be met.
    r.counts[0] = 0;
    r.counts[1] = 0;
    auto* s = new TestLoading(r, slots, &deleted);
    root.SpawnState(s, false, false);
    ASSERT_GE(StepUntil([&] { return s->IsLoaded(); }, 60), 0) << "the load waits for movers that are never made";
    EXPECT_NE(slots[0], nullptr);
    EXPECT_STREQ(slots[0]->GetName(), "CHAR_MANAGER");
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_STREQ(slots[2]->GetName(), "MINI_CHAR_MAN");
    EXPECT_GE(s->GetTypeId(0), 0);
    EXPECT_EQ(s->GetCharacter(0), nullptr);
    EXPECT_EQ(s->GetCharacter(5), nullptr) << "outside the list";
    // From here only the flag and the slots are read, as the state deletes itself from the tree.
    // Leaving must also empty the slots it filled, or they would point at managers that are gone.
    s->LeaveState();
    ASSERT_GE(StepUntil([&] { return deleted; }, 60), 0);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[2], nullptr);
    EXPECT_EQ(CountManagers("CHAR_MANAGER") + CountManagers("MINI_CHAR_MAN"), 0);
}

TEST_F(Loading, AListOfMinisMakesNoCharacterManagerAndAMissingFileEndsTheWaitAtOnce) {
    LogCapture log;
    // Character 47's files are not in the game's files: its manager gives the type up,
    // and the state goes on without it instead of waiting out its 30 s.
    auto* s = new TestLoading(Request({47}), slots, &deleted);
    root.SpawnState(s, false, false);
    // 2000 steps are longer than the 30 s wait (1800 steps), so a state that waited it out would
    // still load and then fail on the step count and the log, not on the loading itself.
    const int steps = StepUntil([&] { return s->IsLoaded(); }, 2000);
    ASSERT_GE(steps, 0) << "never loaded";
    EXPECT_LT(steps, 60) << "waited for a character that cannot come";
    EXPECT_TRUE(log.contains("CROWDC_c.chr needs")) << log.text();
    EXPECT_FALSE(log.contains("did not all come within 30 s")) << log.text();
    EXPECT_EQ(s->GetCharacter(0), nullptr);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(CountManagers("CHAR_MANAGER"), 0);
    EXPECT_EQ(CountManagers("MINI_CHAR_MAN"), 1);
}

TEST_F(Loading, AskedToLeaveWhileWaitingForItsCharactersItLeavesWithoutTheWait) {
    // A mini manager of the test's own that nothing steps: character 45's type is taken
    // but never looked at, so its mover never comes.
    MoverMgr idle;
    MoverMgrDesc desc;
    desc.SetName("MINI_CHAR_MAN");
    desc.typeSlotCount = 1;
    idle.Init(desc);
    // The slot is filled before the state starts, so the state takes its type from this manager
    // instead of making one.
    slots[2] = &idle;
    auto* s = new TestLoading(Request({45}), slots, &deleted);
    root.SpawnState(s, false, false);
    ASSERT_GE(StepUntil([&] { return idle.GetTypeId(0) >= 0; }, 60), 0);
    // The condition is never true, so this simply runs ten steps.
    StepUntil([] { return false; }, 10); // waiting for a mover that never comes
    ASSERT_FALSE(s->IsLoaded());
    s->LeaveState();
    ASSERT_GE(StepUntil([&] { return deleted; }, 60), 0) << "the leave waits out the 30 s character wait";
    EXPECT_EQ(CountManagers("MINI_CHAR_MAN"), 0);
}

// The least a local state manager needs as host: a state that gives itself as the parent, with the
// calls for road, game and banks doing nothing.
struct Host : States::BaseState, LocalStateHost {
    Host() { SetName("Host"); }
    int32_t Update() override { return -1; }
    States::BaseState* HostState() override { return this; }
    void LeaveRoad() override {}
    void ReturnToRoad() override {}
    void StartGame(const GameLaunchInfo&) override {}
    void FinishGame() override {}
    void CreateModeBanks(bool, bool, bool, bool, bool) override {}
    void ReleaseBank(int32_t) override {}
};

// Takes the trading post's place and never finishes its play stage, so it is still running when
// the test looks.
class Post : public GSStagedState {
public:
    Post() : GSStagedState(0) { SetName("GSTradingPost"); }
    int32_t UpdatePlay() override { return GOING_ON; }
};

struct Makers : StateTree {
    void SetUp() override {
        StateTree::SetUp();
        // The maker table is static and shared by all tests, so it is emptied both before and
        // after. Register has to follow the clearing, or its makers would be wiped as well.
        for (int32_t t = 0; t < GSLocalStateManager::TYPES; ++t) GSLocalStateManager::SetMaker(t, nullptr);
        GSCharacterLoadingState::Register();
    }
    void TearDown() override {
        StateTree::TearDown();
        for (int32_t t = 0; t < GSLocalStateManager::TYPES; ++t) GSLocalStateManager::SetMaker(t, nullptr);
        // These globals are changed when the town starts, and would otherwise carry over into
        // later tests.
        g_BlockPause = g_BlockForceFeedback = g_BlockCameraChange = 0;
        g_HudVisible = 1;
    }
};

TEST_F(Makers, MessagesNineAndThirteenUseTheirManagerPairs) {
    struct Case {
        int32_t type;
        uint8_t ownBanks;
        int32_t pair;
    };
    // Message 9 uses pair 0 unless the request has its own banks, which moves it to pair 1;
    // message 13 uses pair 1 without asking for them.
    for (const Case& c : {Case{9, 0, 0}, Case{13, 0, 1}, Case{9, 1, 1}}) {
        GSLocalMessage m;
        m.type = c.type;
        m.mode = 1;
        CharacterRequest r = Request({2});
        r.ownBanks = c.ownBanks;
        // Packs the request last, after ownBanks is set, since the maker sees only the message.
        // Reading character 2 and count 1 back from the state shows that the payload survives both
        // ways.
        r.ToPayload(m.payload);
        std::unique_ptr<States::BaseState> made(GSLocalStateManager::GetMaker(c.type)(m));
        auto* s = dynamic_cast<GSCharacterLoadingState*>(made.get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetManagerPair(), c.pair) << "type " << c.type << " own banks " << int(c.ownBanks);
        EXPECT_EQ(s->GetRequest().characters[0], 2);
        EXPECT_EQ(s->GetRequest().characterCount, 1);
    }
}

TEST_F(Makers, TheTradingPostStartsWithTheTownsCharacterBesideIt) {
    TradeWorld trade;
    ASSERT_EQ(trade.ReadDemo(), 0);
    trade.career().m_Character = 31; // the third driver: index 2
    // Must be in place before the message is handled. Only type 17 is replaced; type 13 keeps the
    // maker registered in SetUp.
    GSLocalStateManager::SetMaker(17, [](const GSLocalMessage&) -> States::BaseState* { return new Post; });
    auto* host = new Host;
    root.SpawnState(host, false, false);
    root.Tick();
    GSLocalStateManager manager;
    manager.SetHost(host);
    GSLocalMessage m;
    m.type = 17;
    m.mode = 4;
    m.value = 1;
    // One message is queued and one update run, yet two states must come of it: the post (17) and
    // the character loading beside it (13), with the queue empty afterwards.
    ASSERT_TRUE(manager.Enqueue(m));
    manager.Update();
    ASSERT_TRUE(manager.IsRunning(17));
    ASSERT_TRUE(manager.IsRunning(13));
    auto* loading = dynamic_cast<GSCharacterLoadingState*>(manager.GetRunning(13));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetRequest().characterCount, 1);
    EXPECT_EQ(loading->GetRequest().characters[0], 2);
    EXPECT_EQ(loading->GetRequest().counts[0], 1);
    EXPECT_EQ(loading->GetRequest().animationBudgets[0], 491520);
    EXPECT_EQ(loading->GetManagerPair(), 1);
    EXPECT_EQ(g_HudVisible, 0) << "the HUD hides for the town";
    EXPECT_EQ(g_BlockPause, 1);
    EXPECT_EQ(manager.GetCount(), 0);
    // The manager and the trade world are locals that die before TearDown runs, so the states are
    // ended here while both still exist.
    root.KillChildState();
}

} // namespace

} // namespace character_loading_test
