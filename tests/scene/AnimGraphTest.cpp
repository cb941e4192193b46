// Animation graphs: the graph script (operand counts, missing animations, ignored and
// unknown words, children declared late, refusals of damaged scripts), bone updates,
// the embedded transitions, copies that keep none of the source's nodes.
#include "AnimFixtures.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/HeadAnimNode.h"
#include "scene/anim/UserAnimNode.h"

#include <cmath>

namespace anim_graph_test {

namespace {

using namespace animtest;

class AnimGraphTest : public AnimArchiveTest {};

// Answers a rotation for every bone but never a translation.
class RotationOnlyNode : public AnimNode {
public:
    bool GetBoneRotation(int32_t, Quat& out) override {
        out = Quat{0, 0.70710678f, 0, 0.70710678f};
        return true;
    }
};

TEST_F(AnimGraphTest, ScriptBuildsTheNodesItNames) {
    Archive* anims = LoadFigureAnims();
    ASSERT_EQ(anims->GetState(), ARCHIVE_LOADED);
    Figure fig;
    T_NODE* model = fig.MakeStandard();
    AnimGraph graph;
    graph.SetMainArchive(anims);
    // A ratio entry (two operands) then a static one (three): five operands in all. A
    // missing animation consumes its three. USERANIMNODE reads nothing: its "9" is a
    // word that is no keyword. The blend names 77, never declared: a null child.
    TextScript s(
        "{ NUMANIMNODES 9\n"
        "  RATIOANIMNODE 1 Idle STATICANIMNODE 2 idle 2.5\n"
        "  STATICANIMNODE 3 Missing 7.0\n"
        "  USERANIMNODE 9 SINGLEANIMNODE 4 Nod 1.0\n"
        "  BLENDANIMNODE 5 2 77\n"
        "  EMPTYSUMANIMMODE 6 TRANSITIONANIMNODE 7\n"
        "  GROUPNODE 8 2 1 4 }\n"
        "AFTER");
    graph.Read(s.reader, model);
    EXPECT_STREQ(s.reader.NextToken(), "AFTER");

    EXPECT_EQ(graph.GetBoneCount(), 6);
    EXPECT_EQ(graph.GetNodeCount(), 7);
    EXPECT_EQ(graph.FindNode(1)->GetParameter(), -1.0f);
    EXPECT_EQ(graph.FindNode(2)->GetParameter(), 2.5f);
    EXPECT_EQ(graph.FindNode(3), nullptr);
    EXPECT_EQ(graph.FindNode(9), nullptr);
    EXPECT_EQ(graph.FindNode(4)->GetParameter(), 1.0f);
    AnimNode* blend = graph.FindNode(5);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->GetFirstChild(), graph.FindNode(2));
    EXPECT_EQ(blend->GetSecondChild(), nullptr);
    EXPECT_TRUE(graph.FindNode(6)->IsMixer());
    EXPECT_TRUE(graph.FindNode(7)->IsTransition());
    auto* group = static_cast<GroupAnimNode*>(graph.FindNode(8));
    ASSERT_EQ(group->GetSlotCount(), 2);
    EXPECT_EQ(group->GetSlot(0), graph.FindNode(1));
    EXPECT_EQ(group->GetSlot(1), graph.FindNode(4));
    // Pooled kinds from the pool, the group on the heap.
    EXPECT_GE(graph.FindNode(1)->GetPoolSlot(), 0);
    EXPECT_EQ(group->GetPoolSlot(), -1);
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 6);
    // Id 255 marks empty entries but is not found there.
    EXPECT_EQ(graph.FindNode(255), nullptr);
    // Names are bound case-insensitively: "NECK" of Nod is bone 2.
    auto* nod = static_cast<StaticAnimNode*>(graph.FindNode(4));
    EXPECT_EQ(nod->GetBoneTrack(2), 0);
    EXPECT_EQ(nod->GetBoneTrack(1), -1);

    graph.ReleaseNodes();
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 0);
    EXPECT_EQ(graph.FindNode(1), nullptr);
    EXPECT_EQ(graph.GetCapacity(), 9);
}

TEST_F(AnimGraphTest, FindNodeTakesTheFirstEntryWithTheId) {
    Archive* anims = LoadFigureAnims();
    AnimGraph graph;
    graph.SetMainArchive(anims);
    TextScript s("{ NUMANIMNODES 3 TRANSITIONANIMNODE 255 EMPTYBLENDANIMNODE 4 TRANSITIONANIMNODE 4 }");
    graph.Read(s.reader, nullptr);
    EXPECT_TRUE(graph.FindNode(255)->IsTransition());
    EXPECT_FALSE(graph.FindNode(4)->IsTransition());
    EXPECT_EQ(graph.GetNodeId(2), 4);
}

TEST_F(AnimGraphTest, DamagedScriptsAreRefusedWithoutHarm) {
    Archive* anims = LoadFigureAnims();
    Figure fig;
    T_NODE* model = fig.MakeStandard();
    struct Case {
        const char* script;
        int32_t nodes;     // nodes built
        const char* log;   // part of the logged error, or null
    } cases[] = {
        {"{ NUMANIMNODES 2 TRANSITIONANIMNODE 1 TRANSITIONANIMNODE 2 TRANSITIONANIMNODE 3 SINGLEANIMNODE 4 Idle 1 "
         "GROUPNODE 5 1 1 HEADANIMNODE 6 1 { 0 -1 neck MOVE 0 } EAGLEEYESANIMNODE 7 { head eyeR eyeL 50 50 50 11 } }",
         2, "graph full"},
        {"{ TRANSITIONANIMNODE 1 SINGLEANIMNODE 2 Idle 1 NUMANIMNODES 1 TRANSITIONANIMNODE 3 }", 1, "graph full"},
        {"{ NUMANIMNODES 4 TRANSITIONANIMNODE 1", 1, "without \"}\""},
        {"{ NUMANIMNODES 4 GROUPNODE 1 2000000000 1 1 }", 0, "refused"},
        {"{ NUMANIMNODES 4 EMPTYGROUPNODE 1 -3 }", 0, "refused"},
        {"{ NUMANIMNODES -5 TRANSITIONANIMNODE 1 }", 0, "refused"},
        {"{ NUMANIMNODES 2000000000 TRANSITIONANIMNODE 1 }", 0, "refused"},
        {"{ NUMANIMNODES 2 HEADANIMNODE 1 2000000 { 0 -1 neck MOVE 0 } }", 1, "joints refused"},
        {"{ NUMANIMNODES 2 HEADANIMNODE 1 1 { 0 -1 neck MOVE 900000 X", 1, "constraints refused"},
        {"{ NUMANIMNODES 2 EAGLEEYESANIMNODE 1 {", 1, "without \"}\""},
        {"", 0, "without \"}\""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        AnimGraph graph;
        graph.SetMainArchive(anims);
        TextScript s(c.script);
        graph.Read(s.reader, model);
        EXPECT_EQ(graph.GetNodeCount(), c.nodes) << c.script;
        if (c.log != nullptr) {
            EXPECT_TRUE(log.contains(c.log)) << c.script << "\n" << log.text();
        }
        graph.ReleaseNodes();
        EXPECT_EQ(AnimNodePool::GetUsedCount(), 0) << c.script;
    }
}

TEST_F(AnimGraphTest, UpdateWritesTheBonesTheRootAnswers) {
    Archive* anims = LoadFigureAnims();
    Figure fig;
    T_NODE* model = fig.MakeStandard();
    AnimGraph graph;
    graph.SetMainArchive(anims);
    TextScript s("{ NUMANIMNODES 1 SINGLEANIMNODE 0 Nod 0 }");
    graph.Read(s.reader, model);
    AnimNode* nod = graph.FindNode(0);
    nod->SetPlayMode(ANIM_FORWARD_ONCE);
    graph.SetRoot(nod);
    T_INSTANCE* hips = graph.GetBone(1);
    T_INSTANCE* neck = graph.GetBone(2);
    float before[16], m[16];
    hips->GetMatrix(before);
    // Half of Nod (15 frames at 30 per second): an eighth turn about x.
    graph.Update(0.5f);
    neck->GetMatrix(m);
    EXPECT_NEAR(m[5], std::cos(0.78539816f), 1e-5f);
    EXPECT_NEAR(m[6], -std::sin(0.78539816f), 1e-5f);
    EXPECT_NEAR(m[13], 0.5f, 1e-6f);
    hips->GetMatrix(m);
    EXPECT_EQ(memcmp(m, before, sizeof m), 0); // no track: unchanged

    // A root that answers a rotation but no translation leaves every bone as it was.
    RotationOnlyNode rotOnly;
    neck->GetMatrix(before);
    graph.SetRoot(&rotOnly);
    graph.Update(0.1f);
    neck->GetMatrix(m);
    EXPECT_EQ(memcmp(m, before, sizeof m), 0);
    float out[16];
    EXPECT_FALSE(graph.GetBoneMatrix(2, out));
    graph.SetRoot(nullptr);
}

TEST_F(AnimGraphTest, TransitionsThroughTheEmbeddedNodes) {
    Archive* anims = LoadFigureAnims();
    Figure fig;
    T_NODE* model = fig.MakeStandard();
    AnimGraph graph;
    graph.SetMainArchive(anims);
    TextScript s("{ NUMANIMNODES 3 SINGLEANIMNODE 0 Idle 0 SINGLEANIMNODE 1 Nod 0 SINGLEANIMNODE 2 Idle 0 }");
    graph.Read(s.reader, model);
    AnimNode* a = graph.FindNode(0);
    AnimNode* b = graph.FindNode(1);
    AnimNode* c = graph.FindNode(2);
    graph.SetRoot(a);

    // 2 s in steps of 0.5 s: progress 0, 0.25, 0.5, 0.75, then 1, and the target is root.
    TransitionAnimNode* t0 = graph.BeginTransition(0, 1, b, 2.0f);
    ASSERT_EQ(t0, graph.GetTransition(0));
    EXPECT_EQ(t0->GetFirstChild(), a);
    EXPECT_EQ(t0->GetSecondChild(), b);
    EXPECT_EQ(t0->GetFromId(), 0);
    EXPECT_EQ(t0->GetToId(), 1);
    graph.SetRoot(t0);
    for (float expected : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        graph.Update(0.5f);
        EXPECT_FLOAT_EQ(t0->GetWeight(), expected);
    }
    graph.Update(0.5f);
    EXPECT_EQ(graph.GetRoot(), b);
    EXPECT_FALSE(t0->IsActive());

    // Both embedded transitions running, the older (t0) a child of the newer (t1):
    // reusing t0 puts t0's target in its place in t1, logged as a forced removal.
    t0 = graph.BeginTransition(1, 0, a, 2.0f);
    graph.SetRoot(t0);
    graph.Update(0.5f);
    graph.Update(0.5f);
    TransitionAnimNode* t1 = graph.BeginTransition(0, 2, c, 2.0f);
    ASSERT_EQ(t1, graph.GetTransition(1));
    EXPECT_EQ(t1->GetFirstChild(), t0);
    graph.SetRoot(t1);
    graph.Update(0.5f);
    LogCapture log;
    TransitionAnimNode* reused = graph.BeginTransition(2, 1, b, 1.0f);
    EXPECT_EQ(reused, t0);
    EXPECT_TRUE(log.contains("  Force Remove  "));
    EXPECT_EQ(t1->GetFirstChild(), a); // t0's old target
    EXPECT_EQ(reused->GetFirstChild(), t1);
    EXPECT_EQ(reused->GetSecondChild(), b);
    EXPECT_TRUE(AnimGraph::IsInSubtree(a, reused));
    EXPECT_FALSE(AnimGraph::IsInSubtree(reused, t1));
}

TEST_F(AnimGraphTest, CopyKeepsNoneOfTheSourcesNodes) {
    Archive* anims = LoadFigureAnims();
    Figure fig;
    T_NODE* model = fig.MakeStandard();
    auto source = std::make_unique<AnimGraph>();
    source->SetMainArchive(anims);
    TextScript s(
        "{ NUMANIMNODES 5 SINGLEANIMNODE 1 Idle 0 SINGLEANIMNODE 2 Nod 0 BLENDANIMNODE 3 1 2 GROUPNODE 4 2 3 1 "
        "TRANSITIONANIMNODE 5 }");
    source->Read(s.reader, model);
    source->FindNode(3)->SetWeight(0.5f);
    source->SetRoot(source->FindNode(4));

    AnimGraph copy;
    copy.CopyFrom(*source);
    EXPECT_EQ(copy.GetNodeCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(copy.GetNodeId(i), source->GetNodeId(i));
        EXPECT_NE(copy.GetNodeAt(i), source->GetNodeAt(i));
        EXPECT_EQ(copy.GetNodeAt(i)->GetPoolSlot(), -1); // clones live on the heap
    }
    auto* group = static_cast<GroupAnimNode*>(copy.FindNode(4));
    EXPECT_EQ(copy.GetRoot(), group);
    EXPECT_EQ(group->GetSlot(0), copy.FindNode(3));
    EXPECT_EQ(group->GetSlot(1), copy.FindNode(1));
    EXPECT_EQ(copy.FindNode(3)->GetFirstChild(), copy.FindNode(1));
    EXPECT_EQ(copy.FindNode(3)->GetSecondChild(), copy.FindNode(2));
    EXPECT_EQ(copy.FindNode(3)->GetWeight(), 0.5f);

    // The source gone, the copy still poses the figure (its nodes are its own).
    source.reset();
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 0);
    copy.BindInstance(model);
    copy.Update(0.1f);
    float m[16];
    EXPECT_TRUE(copy.GetBoneMatrix(1, m));
    EXPECT_NEAR(m[13], 1.0f, 1e-6f);
}

} // namespace

} // namespace anim_graph_test
