// The animation commands on a cut-scene's cast: a character plays its nodes as actions
// of its move network, with the eyes' user node (the ".cut" file's node names) looking
// at the game camera over them, and lets them go when the cut-scene skips or ends; a
// world mover with a graph plays the graph's node 0 and ends on its last frame; a land
// block's animator is stopped, then started with the command's mode.

#include "CutSceneFixture.h"
#include "camera/Camera.h"
#include "core/ScriptReader.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/AnimatorList.h"
#include "scene/anim/MoveMan.h"
#include "scene/anim/UserAnimNode.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandBlockExtra.h"
#include "world/movers/Character.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cutscenetest;

// An animation whose mode and time the commands set.
class ModeAnim : public AnimNode {
public:
    bool IsPlaying() override { return mode != ANIM_STOPPED; }
    void SetPlayMode(int32_t m) override { mode = m; }
    int32_t GetPlayMode() override { return mode; }
    float GetLength() override { return 40.0f; }
    float GetTime() override { return time; }
    void SetTime(float t) override { time = t; }
    int32_t mode = ANIM_FORWARD_LOOP;
    float time = 3.0f;
};

// The mover entry of id 40 placed nowhere, of a kind, with its node names (a character's
// from version 5.35).
std::string Mover(const char* kind, const char* nodes, const char* version = "5.4") {
    return std::string("VERSION ") + version + " MOVERS { 1  40 -1 " + kind +
           " -1  0 0 0  1 0 0 0 1 0 0 0 1  hand.csa wave 0 " + nodes + " } ";
}

class CutSceneCast : public CutSceneFixture {
protected:
    void SetUp() override {
        CutSceneFixture::SetUp();
        AnimNodePool::Init(16);
        g_World.currentCamera = &camera;
    }
    void TearDown() override {
        CutSceneFixture::TearDown();
        g_World.DeleteAllMovers();
        g_World.currentCamera = nullptr;
        AnimNodePool::FreeAll();
    }
    T_NODE* Node(const char* name, T_NODE* parent) {
        nodes.push_back(std::make_unique<T_NODE>());
        T_NODE* n = nodes.back().get();
        EXPECT_TRUE(n->CreateRecord());
        n->SetName(name);
        if (parent) parent->AddChild(n);
        return n;
    }
    // A character of id 40 in the game's world: FIGURE > HEAD > (EYE_L, EYE_R); its
    // graph's nodes 0 to 3 (a full table), its network standing on node 1.
    Character* Hand() {
        auto* c = new Character;
        const std::string text = "MOVER { } PATH-MOVER { } CHARACTER { MOVEMAN { NUMMOVENODES 1 "
                                 "SINANIMMOVENODE 1 stand 1 } }";
        AnimGraph& graph = c->GetAnimGraph();
        EXPECT_TRUE(graph.Resize(4));
        for (int32_t id = 0; id < 4; ++id) {
            anims[id] = new ModeAnim;
            EXPECT_TRUE(graph.AddNode(id, anims[id]));
        }
        ScriptReader reader;
        EXPECT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "hand"));
        reader.NextToken();
        c->ReadScript(reader);
        T_NODE* figure = Node("FIGURE", nullptr);
        T_NODE* head = Node("HEAD", figure);
        Node("EYE_L", head);
        Node("EYE_R", head);
        c->m_Instance = figure;
        c->m_Id = 40;
        EXPECT_TRUE(g_World.AddMover(c));
        c->Enable();
        c->Reset();
        return c;
    }
    void Skip() {
        CutSceneReplyRecord owner;
        owner.ownerTag = 5;
        Send("FORCE_SKIP", 0, &owner);
    }

    Camera camera;
    std::vector<std::unique_ptr<T_NODE>> nodes;
    ModeAnim* anims[4] = {};
};

TEST_F(CutSceneCast, ACharacterPlaysItsNodesAsActionsWithItsEyesOnTheCameraUntilTheSkip) {
    Character* hand = Hand();
    MoveMan* network = hand->GetMoveMan();
    ASSERT_NE(network, nullptr);
    AnimGraph& graph = hand->GetAnimGraph();
    ASSERT_EQ(graph.GetRoot(), anims[1]);
    // Node 2 taken at once at 0 s, node 3 played looping from 0.5 s.
    Start(Mover("2", "HEAD EYE_L EYE_R") +
              "NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 3  1 0 0 2 1 0  1 0.5 0 3 3 0  0 5.0 } END",
          {});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));

    // The eyes: the user node under 666, set up on the file's names, looking at the
    // game camera, carried over the action by the blend under 667.
    auto* eyes = dynamic_cast<UserAnimNode*>(graph.FindNode(666));
    AnimNode* blend = graph.FindNode(667);
    ASSERT_NE(eyes, nullptr);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(eyes->GetHead(), hand->m_Instance->FindChild("HEAD"));
    EXPECT_EQ(eyes->GetEye(0), hand->m_Instance->FindChild("EYE_L"));
    EXPECT_EQ(eyes->GetEye(1), hand->m_Instance->FindChild("EYE_R"));
    EXPECT_EQ(eyes->GetTarget(), &camera);
    EXPECT_EQ(network->GetUserNodeId(), 666);
    EXPECT_EQ(network->GetUserBlendId(), 667);

    // At 0 s node 2 is the action at once: stopped on its first frame.
    EXPECT_EQ(network->GetActionId(), 2);
    EXPECT_EQ(graph.GetRoot(), blend);
    EXPECT_EQ(blend->GetFirstChild(), anims[2]);
    EXPECT_EQ(blend->GetSecondChild(), eyes);
    EXPECT_EQ(anims[2]->mode, ANIM_STOPPED);
    EXPECT_EQ(anims[2]->time, 0.0f);
    // Past 0 s it plays in its mode; past 0.5 s node 3 loops in its place.
    Tick();
    Tick();
    EXPECT_EQ(network->GetActionId(), 2);
    EXPECT_EQ(anims[2]->mode, ANIM_FORWARD_ONCE);
    for (int i = 0; i < 2; ++i) Tick();
    EXPECT_EQ(network->GetActionId(), 3);
    EXPECT_EQ(anims[3]->mode, ANIM_FORWARD_LOOP);
    EXPECT_EQ(anims[3]->time, 0.0f);
    EXPECT_EQ(blend->GetFirstChild(), anims[3]);
    // While the action is held the network's moves wait.
    network->Update();
    EXPECT_EQ(graph.GetRoot(), blend);

    // The skip finishes the commands: the action ends and the move plays again.
    Skip();
    EXPECT_FALSE(network->HasAction());
    EXPECT_EQ(graph.GetRoot(), anims[1]);
    ASSERT_TRUE(TickUntil("FINISHEDCUTSCENE:0", 10));
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(g_Finished, 7);
    // The cut-scene gave the eyes back.
    EXPECT_EQ(network->GetUserNodeId(), -1);
    EXPECT_EQ(eyes->GetTarget(), nullptr);
}

TEST_F(CutSceneCast, ACharacterStillActingWhenItsCutSceneEndsIsLetGo) {
    Character* hand = Hand();
    MoveMan* network = hand->GetMoveMan();
    // No node names (a file older than 5.35): no eyes; an action its block never finishes.
    Start(Mover("2", "", "5.3") + "NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 2  1 0.25 0 3 3 0  0 1.0 } END", {});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    EXPECT_EQ(hand->GetAnimGraph().FindNode(666), nullptr);
    Tick();
    Tick();
    EXPECT_EQ(network->GetActionId(), 3);
    EXPECT_EQ(hand->GetAnimGraph().GetRoot(), anims[3]);
    ASSERT_TRUE(TickUntil("FINISHEDCUTSCENE:0", 20));
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(g_Finished, 7);
    EXPECT_FALSE(network->HasAction());
    EXPECT_EQ(hand->GetAnimGraph().GetRoot(), anims[1]);
}

TEST_F(CutSceneCast, AMoverWithAGraphPlaysItsNodeZeroAndEndsOnItsLastFrame) {
    // The character bound as a plain mover (kind 0): its graph's node 0, whatever node
    // the command names.
    Character* hand = Hand();
    Start(Mover("0", "") + "NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 2  1 0.5 0 2 3 7  0 5.0 } END", {});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    // Init: stopped at the command's time, the graph's root.
    EXPECT_EQ(anims[0]->mode, ANIM_STOPPED);
    EXPECT_EQ(anims[0]->time, 7.0f);
    EXPECT_EQ(hand->GetAnimGraph().GetRoot(), anims[0]);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(anims[0]->mode, ANIM_FORWARD_LOOP);
    EXPECT_EQ(anims[2]->time, 3.0f) << "the named node is not touched";
    EXPECT_FALSE(hand->GetMoveMan()->HasAction());
    Skip();
    EXPECT_EQ(anims[0]->mode, ANIM_STOPPED);
    EXPECT_EQ(anims[0]->time, 39.0f);
    EXPECT_EQ(hand->GetAnimGraph().GetRoot(), anims[0]);
}

TEST_F(CutSceneCast, ALandBlockAnimatorStopsAtItsTimeThenRunsInTheCommandsMode) {
    Land::Init(1, 2);
    LandBlock* block = Land::GetBlockRecord(0);
    ASSERT_NE(block, nullptr);
    block->m_DataReady = 1;
    block->m_Extra = new LandBlockExtra;
    AnimatorList* list = Land::GetFreeAnimatorList();
    ASSERT_NE(list, nullptr);
    block->m_Extra->m_Animators = list;
    const std::string animators = "{ ANIMATOR { NUMANIMNODES 1 } ANIMATOR { NUMANIMNODES 1 } }";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(animators.data(), static_cast<int>(animators.size()), "animators"));
    list->ReadScript(reader, nullptr);
    ASSERT_EQ(list->GetAnimatorCount(), 2);
    auto* gate = new ModeAnim;
    ASSERT_TRUE(list->GetGraph(1)->AddNode(0, gate));
    list->SetActive(1, false);

    // Block 0's animator 1, at 0.5 s, looping from the command's time 6.
    Start("NUMTIMELINES 1 1 SUBTIMELINES 0 EVENTS { 3  1 0.5 -100 1 3 6  1 0.5 -100 4 3 0  0 5.0 } END", {});
    ASSERT_TRUE(TickUntil("CUTSCENEREADY:0"));
    EXPECT_EQ(gate->mode, ANIM_STOPPED);
    EXPECT_EQ(gate->time, 6.0f);
    EXPECT_FALSE(list->IsActive(1));
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_TRUE(list->IsActive(1));
    EXPECT_EQ(gate->mode, ANIM_FORWARD_LOOP);
    EXPECT_EQ(list->GetGraph(1)->GetRoot(), gate);
    root.KillChildState();
    Land::Release();
}

} // namespace
