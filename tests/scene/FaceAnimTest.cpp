// The face: the eagle-eyes node (set-up by name, blinking on its weight channel,
// dropping targets out of reach, the eyes' turn applied after the graph's bones) and
// the character's weight-channel cross-fade.
#include "AnimFixtures.h"
#include "core/RandNum.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/CharacterAnimControl.h"
#include "scene/anim/UserAnimNode.h"
#include "shell/GameClock.h"

#include <cmath>

namespace face_anim_test {

namespace {

using namespace animtest;

class FaceTest : public testing::Test {
protected:
    void SetUp() override {
        GameClock::ResetAll();
        RandNum::PushSeeds(1234, 5678);
        graph.BindInstance(model);
    }
    void TearDown() override {
        RandNum::PopSeeds();
        GameClock::ResetAll();
    }
    FaceNode* Head() { return static_cast<FaceNode*>(model->FindChild("head")); }
    Figure fig;
    T_NODE* model = fig.MakeStandard();
    AnimGraph graph;
};

TEST_F(FaceTest, SetupFindsThePartsAndTheirRest) {
    UserAnimNode eyes;
    // A prefixed head name is found without its prefix; an eye turned a quarter about y
    // keeps that as its rest rotation.
    Matrix4 quarter = Matrix4::Identity();
    quarter.at(0, 0) = 0.0f;
    quarter.at(0, 2) = -1.0f;
    quarter.at(2, 0) = 1.0f;
    quarter.at(2, 2) = 0.0f;
    model->FindChild("eyeR")->SetMatrix(quarter.m);
    eyes.Setup(model, &graph, "BOB_head", "eyeL", "eyeR");
    EXPECT_EQ(eyes.GetHead(), Head());
    EXPECT_EQ(eyes.GetEye(1), model->FindChild("eyeR"));
    EXPECT_TRUE(eyes.HasEyes());
    EXPECT_EQ(eyes.GetBlinkChannel(), 11);
    EXPECT_FLOAT_EQ(eyes.GetYawLimit(), 50.0f * 3.14159265f / 180.0f);
    const Quat rest = eyes.GetRestRotation(1);
    EXPECT_NEAR(std::fabs(rest.y), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(rest.w), std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(eyes.GetRestRotation(0).w, 1.0f);

    // A node set up directly that goes before its graph leaves the graph's eye list.
    {
        UserAnimNode brief;
        brief.Setup(model, &graph, "head", "eyeL", "eyeR");
        brief.Update(1.0f / 60);
    }
    BlendAnimNode root;
    graph.SetRoot(&root);
    graph.Update(1.0f / 60);
    graph.SetRoot(nullptr);
}

TEST_F(FaceTest, BlinksCloseAndOpenInTwentyUpdatesOnTheirChannel) {
    UserAnimNode eyes;
    eyes.Setup(model, &graph, "head", "eyeL", "eyeR");
    GameClock::SetTimeSeconds(1.0f);
    for (int i = 1; i <= 20; ++i) {
        eyes.Update(1.0f / 60);
        EXPECT_EQ(eyes.GetBlinkValue() == 1.0f, i == 20) << i;
    }
    EXPECT_EQ(Head()->weights[11], 1.0f);
    EXPECT_EQ(Head()->weights[10], 0.0f);
    for (int i = 1; i <= 20; ++i) {
        eyes.Update(1.0f / 60);
        EXPECT_EQ(eyes.GetBlinkValue() == 0.0f, i == 20) << i;
    }
    EXPECT_EQ(Head()->weights[11], 0.0f);
    const float next = eyes.GetNextBlinkTime() - 1.0f;
    EXPECT_TRUE(std::fabs(next - 0.2f) < 1e-6f || (next >= 2.0f && next < 8.0f)) << next;

    // About one blink in five is followed by another 0.2 s later.
    int quick = 0;
    const int blinks = 400;
    float now = 1.0f;
    for (int b = 0; b < blinks; ++b) {
        now += 10.0f;
        GameClock::SetTimeSeconds(now);
        for (int i = 0; i < 40; ++i) {
            eyes.Update(1.0f / 60);
        }
        ASSERT_EQ(eyes.GetBlinkValue(), 0.0f);
        quick += std::fabs(eyes.GetNextBlinkTime() - now - 0.2f) < 1e-4f ? 1 : 0;
    }
    EXPECT_GT(quick, blinks / 10);
    EXPECT_LT(quick, blinks * 3 / 10);
}

TEST_F(FaceTest, TargetsOutOfReachAreDropped) {
    UserAnimNode eyes;
    eyes.Setup(model, &graph, "head", "eyeL", "eyeR");
    eyes.SetBlinkEnabled(false);
    PositionedObject target;
    target.SetPosition(Vec3{1, 0, 5});
    eyes.SetTarget(&target);
    eyes.Update(1.0f / 60);
    EXPECT_EQ(eyes.GetTarget(), &target);
    EXPECT_EQ(eyes.GetLastAim(), (Vec3{1, 0, 5}));
    // Behind the head: beyond the yaw limit, dropped on the next update; the eyes then
    // look three units ahead of the head.
    target.SetPosition(Vec3{0, 0, -5});
    eyes.Update(1.0f / 60);
    EXPECT_EQ(eyes.GetTarget(), nullptr);
    EXPECT_EQ(eyes.GetLookPoint(), (Vec3{0, 0, 0}));
    eyes.Update(1.0f / 60);
    EXPECT_EQ(eyes.GetLastAim(), (Vec3{0, 0, 3}));
    // A target that is destroyed clears itself.
    {
        PositionedObject brief;
        brief.SetPosition(Vec3{0, 0, 4});
        eyes.SetTarget(&brief);
    }
    EXPECT_EQ(eyes.GetTarget(), nullptr);
}

TEST_F(FaceTest, EyeTurnGoesOntoTheEyesAfterTheBones) {
    GameClock::SetTimeSeconds(1.0f);
    TextScript s("{ NUMANIMNODES 1 EAGLEEYESANIMNODE 3 { head eyeR eyeL 40 45 10 12 } }");
    graph.Read(s.reader, model);
    auto* eyes = static_cast<UserAnimNode*>(graph.FindNode(3));
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->GetEye(0), model->FindChild("eyeL"));
    EXPECT_EQ(eyes->GetEye(1), model->FindChild("eyeR"));
    EXPECT_FLOAT_EQ(eyes->GetPitchLimit(), 40.0f * 3.14159265f / 180.0f);
    EXPECT_EQ(eyes->GetBlinkChannel(), 12);
    graph.SetRoot(eyes);
    const float h = 30.0f * 3.14159265f / 180.0f;
    eyes->SetLookPoint(5 * std::sin(h), 0, 5 * std::cos(h));
    // Twice: the turn goes onto the eye's own matrix, not onto the last turn.
    for (int i = 0; i < 2; ++i) {
        graph.Update(1.0f / 60);
        float m[16];
        model->FindChild("eyeL")->GetMatrix(m);
        EXPECT_NEAR(m[8], std::sin(h), 1e-5f) << i;
        EXPECT_NEAR(m[9], 0.0f, 1e-5f) << i;
        EXPECT_NEAR(m[10], std::cos(h), 1e-5f) << i;
    }
    EXPECT_EQ(Head()->weights[12], 0.05f * 2);
}

TEST(CharacterAnimControl, CrossFadesTwoChannels) {
    struct Case {
        float weight;
        int32_t first, second;
        float expected[11];
    } cases[] = {
        {0.25f, 2, 5, {0, 0, 0.75f, 0, 0, 0.25f, 0, 0, 0, 0, 0}},
        {0.25f, -1, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0.25f, 4, 4, {0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0, 0}},
        {0.6f, 10, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.4f}},
    };
    for (const Case& c : cases) {
        Figure fig;
        auto* face = static_cast<FaceNode*>(fig.Make("face"));
        for (float& w : face->weights) {
            w = 9.0f;
        }
        CharacterAnimControl control;
        control.model = face;
        control.weight = c.weight;
        control.first = c.first;
        control.second = c.second;
        control.Update();
        for (int i = 0; i < 11; ++i) {
            EXPECT_FLOAT_EQ(face->weights[i], c.expected[i]) << c.first << "," << c.second << " channel " << i;
        }
        for (int i = 11; i < 16; ++i) {
            EXPECT_EQ(face->weights[i], 9.0f); // the eyelids' and others' channels stay
        }
        control.Reset();
        EXPECT_EQ(control.weight, 1.0f);
        EXPECT_EQ(control.first, -1);
        EXPECT_EQ(face->weights[c.first < 0 ? 0 : c.first], 0.0f);
    }
    CharacterAnimControl none; // no model: nothing to do, nothing breaks
    none.Update();
}

} // namespace

} // namespace face_anim_test
