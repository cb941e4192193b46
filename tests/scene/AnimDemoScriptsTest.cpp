// The demo scripts over the demo archives of the assembled game tree: the figure's
// graph poses the figure (a blend halfway between idle and look), the level's animators
// swing the gate and turn the sails, and the cut-scene path places its camera at a set time.
#include "AnimFixtures.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimatorList.h"
#include "scene/anim/CutSceneCameraPath.h"
#include "DemoFigure.h"
#include "scene/anim/HeadAnimNode.h"
#include "scene/anim/UserAnimNode.h"
#include "shell/GameClock.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace anim_demo_scripts_test {

namespace {

using namespace animtest;

class AnimDemoScriptsTest : public AnimArchiveTest {
protected:
    void SetUp() override {
        AnimArchiveTest::SetUp();
        data = GV_GAME_DATA_DIR;
        if (!std::filesystem::exists(data + "/cdfiles.dat")) {
            GTEST_SKIP() << "the game tree has not been assembled";
        }
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    }
    Archive* Stream(const char* name) {
        Archive* a = StreamArchive(name, -1);
        UpdateArchivesUntilSettled(a);
        EXPECT_EQ(a->GetState(), ARCHIVE_LOADED) << name;
        return a;
    }
    std::string Script(const char* name) {
        std::ifstream in(data + "/../../GameSpecific/scripts/" + name);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << name;
        return text.str();
    }
    std::string data;
};

class Camera : public CutSceneCamera {
public:
    void GetMatrix(float* out) override {
        for (int i = 0; i < 16; ++i) {
            out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
    }
    void SetPosition(const Vec3& p) override { position = p; }
    void SetTarget(const Vec3& p) override { target = p; }
    void UpdateFollow() override {}
    Vec3 position{}, target{};
};

TEST_F(AnimDemoScriptsTest, FigureGraphPosesTheFigure) {
    Archive* a = Stream("DEMOFIGURE");
    auto* figure = static_cast<T_INSTANCE*>(a->FindModelAfter("DEMOFIGURE", false));
    ASSERT_NE(figure, nullptr);
    AnimGraph graph;
    graph.SetMainArchive(a);
    TextScript s(Script("DemoFigure.txt"));
    EXPECT_STREQ(s.reader.NextToken(), "FIGUREGRAPH");
    graph.Read(s.reader, figure);
    EXPECT_EQ(graph.GetNodeCount(), 8);
    EXPECT_EQ(graph.GetBoneCount(), 9); // the seven of the body and head, then the two feet
    auto* head = static_cast<HeadAnimNode*>(graph.FindNode(5));
    auto* eyes = static_cast<UserAnimNode*>(graph.FindNode(6));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(head->GetJointCount(), 2);
    EXPECT_EQ(head->GetBoneJoint(graph.FindBone("HEAD")), 1);
    EXPECT_NE(eyes->GetEye(0), nullptr);
    EXPECT_EQ(eyes->GetBlinkChannel(), 11);

    // Both animations looping, the blend halfway: at 0.5 s the look's neck is at 15
    // degrees and the idle's at 0, so the figure's neck turns 7.5 degrees.
    AnimNode* blend = graph.FindNode(3);
    blend->SetPlayMode(ANIM_FORWARD_LOOP);
    blend->SetWeight(0.5f);
    graph.SetRoot(graph.FindNode(0));
    graph.Update(0.5f);
    head->SamplePose(blend);
    graph.Update(0.0f);
    float m[16];
    graph.GetBone(graph.FindBone("NECK"))->GetMatrix(m);
    const float a75 = 7.5f * 3.14159265f / 180.0f;
    EXPECT_NEAR(m[0], std::cos(a75), 1e-3f);
    EXPECT_NEAR(m[2], std::sin(a75), 1e-3f);
    EXPECT_NEAR(m[13], 0.3f, 1e-5f);
    ReleaseArchive(&a);
}

// The figure's graph packed in its archive drives the demo figure: idle for a second,
// a one-second transition to the look (its progress lags a step, and the finished
// transition hands over at the next step's resolve), the look held for a second, back.
TEST_F(AnimDemoScriptsTest, DemoFigureTurnsToLookAndBackOnItsTimings) {
    Archive* a = Stream("DEMOFIGURE");
    auto* model = static_cast<T_INSTANCE*>(a->FindModelAfter("DEMOFIGURE", false));
    ASSERT_NE(model, nullptr);
    int32_t size = 0;
    void* text = a->GetFile("DemoFigure.txt", &size);
    ASSERT_NE(text, nullptr);
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text, size, "DemoFigure.txt"));
    EXPECT_STREQ(reader.NextToken(), "FIGUREGRAPH");
    DemoFigure figure;
    ASSERT_TRUE(figure.Read(reader, model, a));
    AnimGraph& graph = figure.GetGraph();
    EXPECT_EQ(graph.GetRoot(), graph.FindNode(0));
    EXPECT_EQ(figure.GetBody(), graph.FindNode(1));
    EXPECT_EQ(static_cast<GroupAnimNode*>(graph.FindNode(0))->GetSlot(1), graph.FindNode(5)) << "the head keeps its slot";

    // Steps of 1/8 s: the phase after each step.
    using P = DemoFigure::Phase;
    std::vector<P> expected;
    expected.insert(expected.end(), 7, P::IDLE);    // steps 1-7
    expected.insert(expected.end(), 9, P::TO_LOOK); // 8 (the turn) to 16 (progress 1)
    expected.insert(expected.end(), 8, P::LOOK);    // 17 (handed over) to 24
    expected.insert(expected.end(), 9, P::TO_IDLE); // 25 to 33
    expected.push_back(P::IDLE);                    // 34
    for (size_t i = 0; i < expected.size(); ++i) {
        figure.Step(0.125f);
        ASSERT_EQ(figure.GetPhase(), expected[i]) << "after step " << i + 1;
        if (i + 1 == 12) {
            EXPECT_EQ(figure.GetBody(), figure.GetTurn());
            EXPECT_FLOAT_EQ(figure.GetTurn()->GetWeight(), 0.5f); // steps 8 to 11 elapsed before this one
        }
        if (i + 1 == 20) {
            EXPECT_EQ(figure.GetBody(), graph.FindNode(2));
            EXPECT_EQ(graph.FindNode(2)->GetPlayMode(), ANIM_FORWARD_HOLD);
        }
    }
    EXPECT_EQ(figure.GetBody(), graph.FindNode(1));
    EXPECT_EQ(graph.FindNode(1)->GetPlayMode(), ANIM_FORWARD_LOOP);

    // A graph without the nodes the figure moves between is refused.
    DemoFigure bare;
    LogCapture log;
    TextScript s("{ NUMANIMNODES 1 SINGLEANIMNODE 1 FIGIDLE 0 }");
    EXPECT_FALSE(bare.Read(s.reader, model, a));
    EXPECT_FALSE(bare.IsReady());
    bare.Step(0.125f);
    EXPECT_TRUE(log.contains("lacks a node it needs"));
    ReleaseArchive(&a);
}

TEST_F(AnimDemoScriptsTest, LevelAnimatorsSwingTheGateAndTurnTheSails) {
    Archive* a = Stream("DEMOLEVEL");
    auto* level = static_cast<T_INSTANCE*>(a->FindModelAfter("DEMOLEVEL", false));
    ASSERT_NE(level, nullptr);
    AnimatorList list;
    list.Init(4);
    list.SetAnimArchive(a);
    int32_t size = 0;
    void* text = a->GetFile("DemoLevelAnimators.txt", &size);
    ASSERT_NE(text, nullptr);
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(text, size, "DemoLevelAnimators.txt"));
    EXPECT_STREQ(reader.NextToken(), "ANIMATORS");
    list.ReadScript(reader, level);
    EXPECT_EQ(list.GetAnimatorCount(), 2);
    EXPECT_EQ(list.GetEntryInstance(0), nullptr) << "the whole scene";
    EXPECT_EQ(list.GetEntryInstance(1), level->FindChild("WINDMILL"));
    list.SetBank(nullptr);
    GameClock::SetStepTime(0.125f);
    for (int i = 0; i < 4; ++i) {
        list.Update(); // two updates of waiting, then two steps: frame 7.5
    }
    // A quarter of the way to the arm's 80 degrees at frame 30: 20 degrees about z; the
    // sails three quarters of their first 120 degrees: 90.
    float m[16];
    level->FindChild("GATEARM")->GetMatrix(m);
    const float gate = 20.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(m[0], std::cos(gate), 1e-4f);
    EXPECT_NEAR(std::fabs(m[1]), std::sin(gate), 1e-4f);
    EXPECT_NEAR(m[13], 1.0f, 1e-5f);
    level->FindChild("SAILS")->GetMatrix(m);
    EXPECT_NEAR(m[0], 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(m[1]), 1.0f, 1e-4f);
    EXPECT_NEAR(m[13], 3.0f, 1e-5f);
    list.Clear();
    GameClock::ResetAll();
    ReleaseArchive(&a);
}

TEST_F(AnimDemoScriptsTest, CutScenePathAtASetTime) {
    Archive* a = Stream("CUTSCENE01");
    auto* scene = static_cast<T_INSTANCE*>(a->FindModelAfter("CUTSCENE01", false));
    ASSERT_NE(scene, nullptr);
    Camera camera;
    CutSceneCameraPath path;
    path.SetMainArchive(a);
    path.Bind(&camera, scene);
    TextScript s("{ NUMANIMNODES 1 SINGLEANIMNODE 0 CAMSHOT 0 }");
    path.Read(s.reader, scene);
    path.FindNode(0)->SetTime(30.0f);
    path.SetAnimation(path.FindNode(0));
    EXPECT_NEAR(camera.position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(camera.position.z, -7.0f, 1e-4f);
    EXPECT_NEAR(camera.target.y, 1.25f, 1e-4f);
    ReleaseArchive(&a);
}

} // namespace

} // namespace anim_demo_scripts_test
