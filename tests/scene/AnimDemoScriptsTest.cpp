// The demo scripts over the demo archives of the assembled game tree: the figure's
// graph poses the figure (a blend halfway between idle and look), the level's animators
// move the truck, and the cut-scene path places its camera at a set time.
#include "AnimFixtures.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimatorList.h"
#include "scene/anim/CutSceneCameraPath.h"
#include "scene/anim/HeadAnimNode.h"
#include "scene/anim/UserAnimNode.h"
#include "shell/GameClock.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    EXPECT_EQ(graph.GetBoneCount(), 7);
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

TEST_F(AnimDemoScriptsTest, LevelAnimatorsMoveTheTruck) {
    Archive* a = Stream("DEMOMODEL");
    auto* truck = static_cast<T_INSTANCE*>(a->FindModelAfter("DEMOMODEL", false));
    ASSERT_NE(truck, nullptr);
    AnimatorList list;
    list.Init(4);
    list.SetAnimArchive(a);
    TextScript s(Script("DemoLevelAnimators.txt"));
    EXPECT_STREQ(s.reader.NextToken(), "ANIMATORS");
    list.ReadScript(s.reader, truck);
    EXPECT_EQ(list.GetAnimatorCount(), 2);
    EXPECT_EQ(list.GetEntryInstance(1), truck->FindChild("AXLE_FRONT"));
    list.SetBank(nullptr);
    GameClock::SetStepTime(0.125f);
    for (int i = 0; i < 4; ++i) {
        list.Update(); // two updates of waiting, then two steps: frame 7.5
    }
    float m[16];
    truck->GetMatrix(m);
    EXPECT_NEAR(m[13], 0.05f, 1e-4f); // the truck rises 0.1 over its first 15 frames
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
