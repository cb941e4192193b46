// A character's move network over a graph of stand-in animations: the conditions and
// the character's answer, a link without an action, the first passing link, the blend
// link's timing, the global action node's fades, and the script's limits (seven links a
// node, the multi-animation node's ids).

#include "Headless.h"
#include "core/ScriptReader.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNodePool.h"
#include "shell/GameClock.h"
#include "world/env/Skids.h"
#include "world/movers/Character.h"

#include <gtest/gtest.h>

#include <string>

namespace move_network_test {

namespace {

// An animation that plays while told to.
class FakeAnim : public AnimNode {
public:
    bool IsPlaying() override { return playing; }
    void SetPlayMode(int32_t mode) override { this->mode = mode; }
    int32_t GetPlayMode() override { return mode; }
    float GetLength() override { return length; }
    float GetTime() override { return time; }
    void SetTime(float t) override { time = t; }
    bool playing = true;
    int32_t mode = ANIM_FORWARD_LOOP;
    float length = 30.0f;
    float time = 0.0f;
};

// Stands in for the game's character: it logs each request before answering with the flag, so a
// refused request still shows in the list and an empty list proves that nobody asked.
class AskingCharacter : public Character {
public:
    bool OnActionTransition(int32_t action, MoveAction*, MoveLink*, float) override {
        asked.push_back(action);
        return allow;
    }
    void OnNodeRunning(MoveNode* node) override { running = node->GetId(); }
    bool allow = true;
    std::vector<int32_t> asked;
    // Starts at -1, which is no node's id in these scripts, so a match proves that the callback
    // ran.
    int32_t running = -1;
};

struct MoveNetworks : testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        AnimNodePool::Init(16);
        graph = &c.GetAnimGraph();
        ASSERT_TRUE(graph->Resize(5));
        for (int32_t id = 10; id < 15; ++id) {
            // The index is the id less 10, so animation 13 in a script is anims[3] in a test.
            anims[id - 10] = new FakeAnim;
            ASSERT_TRUE(graph->AddNode(id, anims[id - 10]));
        }
    }
    void TearDown() override {
        // Runs while the character and its graph still exist, since the fixture's members are
        // destroyed after TearDown.
        AnimNodePool::FreeAll();
        GameClock::ResetAll();
    }
    // Wraps the network in the scopes a character's script needs. The first word is taken before
    // ReadScript, and finding AFTER next shows that the read stopped exactly at the closing brace.
    void Read(const std::string& network) {
        const std::string text = "MOVER { } PATH-MOVER { } CHARACTER { MOVEMAN " + network + " } AFTER";
        ScriptReader reader;
        ASSERT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "net.txt"));
        reader.NextToken();
        c.ReadScript(reader);
        EXPECT_STREQ(reader.NextToken(), "AFTER");
        // Fetched again after each read, as a test may read a second network; nodes and actions
        // taken from the earlier one must be looked up again too.
        man = c.GetMoveMan();
        ASSERT_NE(man, nullptr);
    }
    CharacterMoveNode* Node(int32_t id) { return static_cast<CharacterMoveNode*>(man->FindById(id)); }
    // Moves the clock first and then updates once, so one call is one update, and a step of 0
    // updates without any time passing.
    void Step(float seconds) {
        GameClock::SetTimeSeconds(g_GameTimeSeconds + seconds);
        man->Update();
    }
    AskingCharacter c;
    AnimGraph* graph = nullptr;
    FakeAnim* anims[5] = {};
    MoveMan* man = nullptr;
};

// The order of node 1's three links matters: the link without an action comes first, then the one
// that asks, then the one to node 3 that does not ask. The global action has full weight 0.8 and a
// fade of 0.2 s.
const char* kNetwork =
    "{ NUMMOVENODES 3 NUMACTIONS 2 NUMGLOBALACTIONS 1 NUMGLOBALACTIONNODES 1 NUMMOVELINKS 5\n"
    "  SINANIMMOVENODE 1 idle 10  SINACTANIMMOVENODE 2 walk 11 0  SINANIMMOVENODE 3 wave 12\n"
    "  GLOBALACTIONNODE 1 nod 13 0 NC_POS 0.8 0.2 1\n"
    "  BASICLINK 1 3 -1 NC_POS  BASICLINK 1 2 0 HIGH  BASICLINK 1 3 0 NC_HIGH\n"
    "  BLENDLINK 2 3 1 NC_POS 0.5  BASICLINK 3 1 1 NC_ZERO }";

TEST_F(MoveNetworks, ConditionsAskTheCharacterOrNotAndTheFirstPassingLinkIsTaken) {
    Read(kNetwork);
    ASSERT_EQ(man->GetCurrentNode(), Node(1));
    EXPECT_EQ(Node(1)->m_LinkCount, 3);
    MoveAction* walk = man->GetAction(0);
    ASSERT_NE(walk, nullptr);
    // Below 0.5 nothing passes; the link without an action never does.
    walk->value = 0.49f;
    Step(0.02f);
    EXPECT_EQ(man->GetCurrentNode(), Node(1));
    EXPECT_EQ(c.running, 1);
    EXPECT_TRUE(c.asked.empty());
    // At 0.5 HIGH passes and asks; refused, NC_HIGH (third) passes without asking.
    walk->value = 0.5f;
    c.allow = false;
    // One update tries the links in turn: the refusal of the second does not stop the search, so
    // the third is taken in the same step.
    Step(0.02f);
    EXPECT_EQ(c.asked, (std::vector<int32_t>{0}));
    EXPECT_EQ(man->GetCurrentNode(), Node(3));
    EXPECT_EQ(Node(3)->m_State, CharacterMoveNode::ENTERING);
    EXPECT_EQ(Node(1)->m_State, CharacterMoveNode::LEAVING);
    EXPECT_EQ(graph->GetRoot(), anims[2]) << "a basic link puts the new move's animation at the root";

    // Back to 1 (NC_ZERO on action 1), then HIGH agreed: the second link is taken first.
    Step(0.02f);
    EXPECT_EQ(Node(3)->m_State, CharacterMoveNode::RUNNING);
    EXPECT_EQ(Node(1)->m_State, CharacterMoveNode::IDLE);
    // Action 1 is still 0, so NC_ZERO passes as soon as node 3 is running.
    Step(0.02f);
    EXPECT_EQ(man->GetCurrentNode(), Node(1));
    // Uses up the update in which node 1 goes from entered to running. No link is taken in it, or
    // NC_HIGH would already have led to node 3.
    Step(0.02f);
    c.allow = true;
    c.asked.clear();
    Step(0.02f);
    // At 0.5 both HIGH and NC_HIGH would pass; arriving at node 2 and not 3 shows that script
    // order decides.
    EXPECT_EQ(man->GetCurrentNode(), Node(2));
    EXPECT_EQ(c.asked, (std::vector<int32_t>{0}));
}

TEST_F(MoveNetworks, ABlendLinkBlendsOverItsTimeThenFinishes) {
    Read(kNetwork);
    man->GetAction(0)->value = 1.0f;
    Step(0.02f);
    Step(0.02f); // node 2 running
    ASSERT_EQ(man->GetCurrentNode(), Node(2));
    ASSERT_EQ(Node(2)->m_State, CharacterMoveNode::RUNNING);
    // Opens the blend link and also keeps NC_ZERO on the way back from node 3 shut, so node 3
    // stays current for the rest of the blend.
    man->GetAction(1)->value = 1.0f;
    Step(0.02f);
    ASSERT_EQ(man->GetCurrentNode(), Node(3));
    // Kept in a local because the node drops its incoming link at the end, while the link's own
    // state is still checked after that.
    CharacterMoveLink* blend = Node(3)->m_Incoming;
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->m_State, CharacterMoveLink::RUNNING);
    EXPECT_EQ(graph->GetRoot(), graph->GetBlend(0));
    Step(0.25f);
    // 0.25 s of the link's 0.5 s gives a weight of 0.5.
    EXPECT_NEAR(graph->GetBlend(0)->GetWeight(), 0.5f, 1e-3f);
    EXPECT_EQ(blend->m_State, CharacterMoveLink::RUNNING);
    Step(0.25f);
    EXPECT_EQ(blend->m_State, CharacterMoveLink::FINISHING) << "half a second on";
    EXPECT_EQ(Node(2)->m_State, CharacterMoveNode::LEAVING);
    // One update later the link is done: the from node goes idle, the new one runs and
    // the chain is let go.
    Step(0.02f);
    EXPECT_EQ(Node(2)->m_State, CharacterMoveNode::IDLE);
    EXPECT_EQ(Node(3)->m_State, CharacterMoveNode::RUNNING);
    EXPECT_EQ(Node(3)->m_Incoming, nullptr);
    EXPECT_EQ(blend->m_State, CharacterMoveLink::WAITING);

    // A blend time of 0 blends at once.
    Read("{ NUMMOVENODES 2 NUMACTIONS 1 NUMMOVELINKS 1 SINANIMMOVENODE 1 a 10 SINANIMMOVENODE 2 b 11 "
         "BLENDLINK 1 2 0 NC_POS 0 }");
    man->GetAction(0)->value = 1.0f;
    Step(0.02f);
    // No time passes here, so the full weight comes from the blend time of 0 and not from elapsed
    // time.
    Step(0.0f);
    EXPECT_EQ(Node(2)->m_Incoming->m_State, CharacterMoveLink::FINISHING);
    EXPECT_FLOAT_EQ(graph->GetBlend(0)->GetWeight(), 1.0f);
}

TEST_F(MoveNetworks, AGlobalActionFadesInHoldsAndFadesOutWhenItsAnimationEnds) {
    Read(kNetwork);
    auto* nod = static_cast<CharacterGlobalAction*>(man->GetGlobalActionNode(0));
    ASSERT_NE(nod, nullptr);
    EXPECT_STREQ(nod->GetName(), "nod");
    EXPECT_EQ(nod->m_FadeMs, 200);
    // Set before the trigger, as the fade counts from the update that starts it; the times in the
    // table below are on this same clock.
    GameClock::SetTimeMs(1000);
    ASSERT_TRUE(nod->Trigger());
    man->Update(); // started: fading in from now
    // The action's own blend node takes the root while it plays.
    EXPECT_EQ(graph->GetRoot(), &nod->m_Blend);
    EXPECT_EQ(nod->m_Phase, CharacterGlobalAction::FADING_IN);
    // The weight is 0.8 x elapsed / 200 ms: at 1100 that is 0.8 x 100 / 200 = 0.4, at 1200 the
    // full 0.8, which then holds while the animation plays.
    struct Row {
        uint32_t ms;
        float weight;
        int32_t phase;
    } rows[] = {{1100, 0.4f, CharacterGlobalAction::FADING_IN},
                {1200, 0.8f, CharacterGlobalAction::FULL},
                {1500, 0.8f, CharacterGlobalAction::FULL}};
    for (const Row& r : rows) {
        GameClock::SetTimeMs(r.ms);
        man->Update();
        EXPECT_NEAR(nod->m_Weight, r.weight, 1e-4f) << r.ms;
        EXPECT_EQ(nod->m_Phase, r.phase) << r.ms;
    }
    // Its animation ends: it fades out over 200 ms and is let go.
    anims[3]->playing = false;
    GameClock::SetTimeMs(1600);
    // The end is noticed in this update, so the fade out counts from 1600: half of 0.8 is left at
    // 1700 and nothing at 1800.
    man->Update();
    EXPECT_EQ(nod->m_Phase, CharacterGlobalAction::FADING_OUT);
    GameClock::SetTimeMs(1700);
    man->Update();
    EXPECT_NEAR(nod->m_Weight, 0.4f, 1e-4f);
    GameClock::SetTimeMs(1800);
    man->Update();
    EXPECT_FALSE(nod->IsActive());
    EXPECT_FALSE(nod->WasActive()) << "the network ended it";
    EXPECT_FLOAT_EQ(nod->m_Weight, 0.0f);
}

TEST_F(MoveNetworks, ADamagedFadeTimeIsHeldBetweenNoneAndADay) {
    // A day is 24 x 60 x 60 x 1000 = 86400000 ms. 1e30 seconds does not fit an int32_t in
    // milliseconds, and C++ leaves such a float conversion undefined, so the limit has to apply
    // before the conversion.
    struct Row {
        const char* seconds;
        int32_t ms;
    } rows[] = {{"1e30", 86400000}, {"-5", 0}, {"0.25", 250}};
    for (const Row& r : rows) {
        Read(std::string("{ NUMMOVENODES 1 NUMACTIONS 1 NUMGLOBALACTIONS 1 NUMGLOBALACTIONNODES 1 NUMMOVELINKS 0\n"
                         "  SINANIMMOVENODE 1 idle 10  GLOBALACTIONNODE 1 nod 13 0 NC_POS 0.8 ") +
             r.seconds + " 1 }");
        auto* nod = static_cast<CharacterGlobalAction*>(man->GetGlobalActionNode(0));
        ASSERT_NE(nod, nullptr);
        EXPECT_EQ(nod->m_FadeMs, r.ms) << r.seconds;
    }
}

TEST_F(MoveNetworks, TheScriptKeepsSevenLinksANodeAndReadsEveryMultiAnimationId) {
    LogCapture log;
    std::string links;
    // Eight equal links from node 1, one more than a node holds.
    for (int i = 0; i < 8; ++i) links += " BASICLINK 1 2 0 POS";
    Read("{ NUMMOVENODES 2 NUMACTIONS 1 NUMMOVELINKS 8 SINANIMMOVENODE 1 a 10"
         " MULTIANIMACTMOVENODE 2 multi 11 6 10 11 12 13 14 10 0" + links + " }");
    // All six ids of the multi-animation node must be read although four are kept; a leftover 14
    // or 10 would be taken for the action or for a command.
    EXPECT_FALSE(log.contains("Unknown command")) << log.text();
    EXPECT_TRUE(log.contains("has 7 links already"));
    EXPECT_EQ(Node(1)->m_LinkCount, 7);
    CharacterMoveNode* multi = Node(2);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->m_AnimCount, 4);
    EXPECT_EQ(multi->m_AnimIds[3], 13);
    EXPECT_EQ(multi->GetAction(), 0);
    // The node plays animation 11, given before the list, and not the list's first entry, 10.
    EXPECT_EQ(multi->GetAnimNode(), anims[1]);
}

} // namespace

} // namespace move_network_test
