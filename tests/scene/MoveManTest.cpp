// Movement networks with stand-in move nodes, links and global action nodes: the
// script (start node, unknown words, entries beyond their counts), and how each kind
// of link sets the graph's root.
#include "AnimFixtures.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"

#include <string>

namespace move_man_test {

namespace {

using namespace animtest;

// "id animId": a move node whose animation is the graph's node of that id.
class FakeNode : public MoveNode {
public:
    explicit FakeNode(MoveMan& owner) : m_Owner(owner) {}
    int32_t GetId() const override { return id; }
    MoveNode* Update() override { return next != nullptr ? next : this; }
    AnimNode* GetAnimNode() override { return anim; }
    MoveLink* GetActiveLink() override { return activeLink; }
    void SetState(int32_t s) override { state = s; }
    MoveLink* GetLink(int32_t i) override { return (i >= 0 && i < static_cast<int32_t>(links.size())) ? links[i] : nullptr; }
    void ReadScript(ScriptReader& reader) override {
        id = reader.ReadInt();
        anim = m_Owner.GetAnimGraph()->FindNode(reader.ReadInt());
    }
    int32_t id = 0;
    AnimNode* anim = nullptr;
    MoveNode* next = nullptr;
    MoveLink* activeLink = nullptr;
    int32_t state = 0;
    std::vector<MoveLink*> links;

private:
    MoveMan& m_Owner;
};

// "source target number animId" (animId -1: none).
class FakeLink : public MoveLink {
public:
    FakeLink(Kind kind, MoveMan& owner) : m_Kind(kind), m_Owner(owner) {}
    MoveNode* GetSource() override { return m_Owner.FindById(m_Source); }
    MoveNode* GetTarget() override { return m_Owner.FindById(m_Target); }
    Kind GetKind() const override { return m_Kind; }
    float GetNumber() const override { return m_Number; }
    AnimNode* GetAnimNode() override { return m_Anim; }
    void SetAnimNode(AnimNode* node) override { m_Anim = node; }
    void ReadScript(ScriptReader& reader) override {
        m_Source = reader.ReadInt();
        m_Target = reader.ReadInt();
        m_Number = reader.ReadFloat();
        m_Anim = m_Owner.GetAnimGraph()->FindNode(reader.ReadInt());
    }

private:
    Kind m_Kind;
    MoveMan& m_Owner;
    int32_t m_Source = -1, m_Target = -1;
    float m_Number = 0.0f;
    AnimNode* m_Anim = nullptr;
};

class FakeGlobal : public GlobalActionNode {
public:
    const char* GetName() const override { return name.c_str(); }
    bool IsTriggered() override { return triggered; }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    void Continue() override { ++continues; }
    bool WasActive() const override { return was; }
    bool IsActive() const override { return now; }
    void Reset(int32_t how) override { resetWith = how; }
    void ReadScript(ScriptReader& reader) override { name = reader.NextToken(); }
    std::string name;
    bool triggered = false, was = false, now = false;
    int starts = 0, stops = 0, continues = 0, resetWith = 0;
};

class FakeFactory : public MoveNetworkFactory {
public:
    MoveNode* NewNode(NodeKind, MoveMan& owner) override { return new FakeNode(owner); }
    MoveLink* NewLink(MoveLink::Kind kind, MoveMan& owner) override { return new FakeLink(kind, owner); }
    GlobalActionNode* NewGlobalAction(MoveMan&) override { return new FakeGlobal; }
};

class MoveManTest : public AnimArchiveTest {
protected:
    void SetUp() override {
        AnimArchiveTest::SetUp();
        GameClock::ResetAll();
        graph.SetMainArchive(LoadFigureAnims());
        TextScript s(
            "{ NUMANIMNODES 5 SINGLEANIMNODE 3 Idle 0 SINGLEANIMNODE 7 Nod 0 SINGLEANIMNODE 12 Idle 0 "
            "SINGLEANIMNODE 20 Nod 0 SINGLEANIMNODE 21 Idle 0 }");
        graph.Read(s.reader, fig.MakeStandard());
    }
    void TearDown() override {
        GameClock::ResetAll();
        AnimArchiveTest::TearDown();
    }
    FakeNode* Node(MoveMan& man, int32_t id) { return static_cast<FakeNode*>(man.FindById(id)); }
    void ReadNetwork(MoveMan& man) {
        TextScript s(
            "{ NUMMOVENODES 3 NUMACTIONS 2 NUMGLOBALACTIONS 1 NUMGLOBALACTIONNODES 1 NUMMOVELINKS 6\n"
            "  SINANIMMOVENODE 7 7 SINACTANIMMOVENODE 3 3 QUEUEANIMMOVENODE 12 12\n"
            "  GLOBALACTIONNODE jump\n"
            "  TRANSLINK 3 7 0.25 -1  ANIMNODELINK 7 12 2 20  REVERSETRANSLINK 12 12 0 -1\n"
            "  BASICLINK 12 3 0 -1  WORMLINK 3 12 0 -1  BLENDLINK 3 12 0.5 -1 }");
        man.ReadScript(s.reader);
    }
    Figure fig;
    AnimGraph graph;
    FakeFactory factory;
};

TEST_F(MoveManTest, ScriptStartsAtTheLowestIdAndRefusesExtras) {
    MoveMan man(&graph, &factory);
    LogCapture log;
    TextScript s(
        "{ NUMMOVENODES 3 SINANIMMOVENODE 7 7 BOGUS SINANIMMOVENODE 3 3 MULTIANIMACTMOVENODE 12 12 "
        "SINANIMMOVENODE 1 20 NUMMOVELINKS 1 BASICLINK 3 7 0 -1 BASICLINK 7 3 0 -1 GLOBALACTIONNODE extra } AFTER");
    man.ReadScript(s.reader);
    EXPECT_STREQ(s.reader.NextToken(), "AFTER");
    EXPECT_EQ(man.GetStartNode(), man.FindById(3));
    EXPECT_EQ(man.FindById(1), nullptr); // the fourth node was refused
    EXPECT_EQ(man.GetLinkCount(), 1);
    EXPECT_NE(man.GetLink(0), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Unknown command : BOGUS in Move Man Script test.txt"));
    EXPECT_TRUE(log.contains("beyond NUMMOVENODES 3"));
    EXPECT_TRUE(log.contains("beyond NUMMOVELINKS 1"));
    EXPECT_TRUE(log.contains("beyond NUMGLOBALACTIONNODES 0"));

    // Without nodes there is no start: Reset and Update do nothing.
    MoveMan empty(&graph, &factory);
    TextScript e("{ NUMMOVENODES 0 }");
    empty.ReadScript(e.reader);
    empty.Reset();
    empty.Update();
    EXPECT_EQ(empty.GetCurrentNode(), nullptr);

    // A second node table after links drops those links: they named the old nodes.
    MoveMan twice(&graph, &factory);
    LogCapture again;
    TextScript t("{ NUMMOVENODES 2 NUMMOVELINKS 1 SINANIMMOVENODE 1 1 SINANIMMOVENODE 2 2 BASICLINK 1 2 0 -1 "
                 "NUMMOVENODES 1 SINANIMMOVENODE 5 5 } AFTER");
    twice.ReadScript(t.reader);
    EXPECT_STREQ(t.reader.NextToken(), "AFTER");
    EXPECT_EQ(twice.GetLink(0), nullptr);
    EXPECT_EQ(twice.FindById(1), nullptr);
    EXPECT_NE(twice.FindById(5), nullptr);
    EXPECT_TRUE(again.contains("NUMMOVENODES again after links"));
}

TEST_F(MoveManTest, TransitionLinkCrossFadesThenHandsOver) {
    MoveMan man(&graph, &factory);
    ReadNetwork(man);
    graph.FindNode(3)->SetTime(4.0f);
    man.Reset();
    EXPECT_EQ(man.GetCurrentNode(), man.FindById(3));
    EXPECT_EQ(Node(man, 3)->state, 2);
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(3));
    EXPECT_EQ(graph.FindNode(3)->GetTime(), 0.0f);
    EXPECT_EQ(graph.FindNode(3)->GetPlayMode(), ANIM_FORWARD_LOOP);
    EXPECT_EQ(static_cast<FakeGlobal*>(man.GetGlobalActionNode(0))->resetWith, 1);
    EXPECT_EQ(man.FindGlobalActionNode("jump"), man.GetGlobalActionNode(0));
    EXPECT_EQ(man.FindGlobalActionNode("JUMP"), nullptr);

    // Nothing changes and nothing is triggered: not even the update time moves.
    GameClock::SetTimeSeconds(5.0f);
    man.Update();
    EXPECT_EQ(man.GetLastUpdateTime(), -1.0f);
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(3));

    // 3 -> 7 over a transition link of 0.25 s.
    Node(man, 3)->next = Node(man, 7);
    Node(man, 7)->activeLink = man.GetLink(0);
    man.Update();
    Node(man, 3)->next = nullptr;
    EXPECT_EQ(man.GetLastUpdateTime(), 5.0f);
    TransitionAnimNode* t0 = graph.GetTransition(0);
    EXPECT_EQ(graph.GetRoot(), t0);
    EXPECT_EQ(man.GetLink(0)->GetAnimNode(), t0);
    EXPECT_EQ(t0->GetFirstChild(), graph.FindNode(3));
    EXPECT_EQ(t0->GetSecondChild(), graph.FindNode(7));
    for (float p : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        graph.Update(0.0625f);
        EXPECT_FLOAT_EQ(t0->GetWeight(), p);
    }
    graph.Update(0.0625f);
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(7));
    EXPECT_FALSE(t0->IsActive());
}

TEST_F(MoveManTest, EachLinkKindSetsTheRoot) {
    MoveMan man(&graph, &factory);
    ReadNetwork(man);
    man.Reset();
    FakeNode* n3 = Node(man, 3);
    FakeNode* n7 = Node(man, 7);
    FakeNode* n12 = Node(man, 12);
    auto take = [&](FakeNode* from, FakeNode* to, int link) {
        from->next = to;
        to->activeLink = man.GetLink(link);
        man.Update();
        from->next = nullptr;
    };

    // Animation-node link with number 2: its node plays backwards once, then the
    // target's animation loops.
    man.Update(); // (nothing)
    take(n3, n7, 1);
    AnimNode* linkNode = graph.FindNode(20);
    EXPECT_EQ(graph.GetRoot(), linkNode);
    EXPECT_EQ(linkNode->GetPlayMode(), ANIM_BACKWARD_ONCE);
    EXPECT_EQ(graph.FindNode(12)->GetPlayMode(), ANIM_FORWARD_LOOP);
    linkNode->SetTime(3.0f);
    graph.Update(0.2f); // 6 frames back: stopped at 0
    graph.Update(0.0f);
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(12));

    // Reverse transition on one animation: its direction turns, the root stays.
    take(n7, n12, 2);
    EXPECT_EQ(graph.FindNode(12)->GetPlayMode(), ANIM_BACKWARD_LOOP);
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(12));

    // Basic: straight to the target's animation.
    take(n12, n3, 3);
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(3));

    // Worm: nothing changes in the graph.
    take(n3, n12, 4);
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(3));

    // Blend: embedded blend 0 holds source and target, its weight left at 0.
    take(n12, n3, 5);
    BlendAnimNode* b0 = graph.GetBlend(0);
    EXPECT_EQ(graph.GetRoot(), b0);
    EXPECT_EQ(b0->GetFirstChild(), graph.FindNode(3));
    EXPECT_EQ(b0->GetSecondChild(), graph.FindNode(12));
    EXPECT_EQ(b0->GetWeight(), 0.0f);

    // A node without an active link and without an animation: logged, root kept.
    n12->anim = nullptr;
    n12->activeLink = nullptr;
    LogCapture log;
    n3->next = n12;
    man.Update();
    EXPECT_EQ(man.GetCurrentNode(), n12);
    EXPECT_EQ(graph.GetRoot(), b0);
    EXPECT_TRUE(log.contains("Failed to build MOVE part of anim tree"));
}

TEST_F(MoveManTest, GlobalActionsTriggerAndFollowTheirFlags) {
    MoveMan man(&graph, &factory);
    ReadNetwork(man);
    man.Reset();
    auto* jump = static_cast<FakeGlobal*>(man.GetGlobalActionNode(0));
    GameClock::SetTimeSeconds(2.0f);
    jump->triggered = true;
    jump->now = true;
    man.Update();
    EXPECT_EQ(jump->starts, 1);
    EXPECT_EQ(man.GetLastUpdateTime(), 2.0f);
    jump->was = true;
    man.Update();
    EXPECT_EQ(jump->continues, 1);
    jump->now = false;
    man.Update();
    EXPECT_EQ(jump->stops, 1);
    EXPECT_TRUE(man.CurrentHasLinkTo(7) == false);
    Node(man, 3)->links = {man.GetLink(0)};
    EXPECT_TRUE(man.CurrentHasLinkTo(7));
}

} // namespace

TEST_F(MoveManTest, AnActionHoldsTheMovesUntilItsOwnStopHandsBack) {
    MoveMan man(&graph, &factory);
    ReadNetwork(man);
    man.Reset();
    AnimNode* stand = graph.FindNode(3);
    AnimNode* nod = graph.FindNode(20);
    EXPECT_FALSE(man.TakeAction(99)) << "no such node";
    EXPECT_FALSE(man.HasAction());
    // Taken at once: stopped on its first frame, at the root.
    nod->SetTime(5.0f);
    ASSERT_TRUE(man.TakeAction(20));
    EXPECT_EQ(man.GetActionId(), 20);
    EXPECT_EQ(graph.GetRoot(), nod);
    EXPECT_EQ(nod->GetPlayMode(), ANIM_STOPPED);
    EXPECT_EQ(nod->GetTime(), 0.0f);
    // The moves wait: a change of move is not applied.
    Node(man, 3)->next = Node(man, 7);
    man.Update();
    Node(man, 3)->next = nullptr;
    EXPECT_EQ(man.GetCurrentNode(), man.FindById(3));
    EXPECT_EQ(graph.GetRoot(), nod);
    // Played looping; asked to loop again while it loops, it is left alone; played
    // once, it starts again.
    ASSERT_TRUE(man.PerformAction(20, ANIM_FORWARD_LOOP));
    EXPECT_EQ(nod->GetPlayMode(), ANIM_FORWARD_LOOP);
    nod->SetTime(6.0f);
    man.PerformAction(20, ANIM_FORWARD_LOOP);
    EXPECT_EQ(nod->GetTime(), 6.0f);
    man.PerformAction(20, ANIM_FORWARD_ONCE);
    EXPECT_EQ(nod->GetPlayMode(), ANIM_FORWARD_ONCE);
    EXPECT_EQ(nod->GetTime(), 0.0f);
    // Another node's stop leaves it; its own stop hands the root back to the move.
    EXPECT_FALSE(man.StopAction(7));
    EXPECT_EQ(graph.GetRoot(), nod);
    EXPECT_TRUE(man.StopAction(20));
    EXPECT_FALSE(man.HasAction());
    EXPECT_EQ(graph.GetRoot(), stand);

    // With the user nodes in the (full) graph, an action plays through the blend beside
    // the user node; a reset lets go of it.
    ASSERT_TRUE(graph.AppendNode(31, AnimNodePool::NewBlend()));
    EXPECT_EQ(graph.GetCapacity(), 6);
    man.SetUserNodes(21, 31);
    ASSERT_TRUE(man.PerformAction(12, ANIM_FORWARD_ONCE));
    AnimNode* blend = graph.FindNode(31);
    EXPECT_EQ(graph.GetRoot(), blend);
    EXPECT_EQ(blend->GetFirstChild(), graph.FindNode(12));
    EXPECT_EQ(blend->GetSecondChild(), graph.FindNode(21));
    man.Reset();
    EXPECT_FALSE(man.HasAction());
    EXPECT_EQ(graph.GetRoot(), stand);
}

} // namespace move_man_test
