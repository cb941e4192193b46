// Head and looking nodes: the joint script (angles, defaults, refused indices, DIR),
// the aim solver's angles and limits, turning at each constraint's speed, the head's
// glance timing and the looking node's release.
#include "AnimFixtures.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/HeadAnimNode.h"
#include "shell/GameClock.h"

#include <cmath>

namespace head_anim_node_test {

namespace {

using namespace animtest;

constexpr float kDeg = 3.14159265358979f / 180.0f;

struct HeadRig {
    Figure fig;
    T_NODE* model = fig.MakeStandard();
    AnimGraph graph;
    HeadRig() { graph.BindInstance(model); }
    template <class Node>
    void Read(Node& node, const char* script) {
        TextScript s(script);
        node.ReadJoints(s.reader, graph, model);
    }
};

TEST(HeadAnimNode, JointScriptAnglesModesAndDefaults) {
    HeadRig rig;
    HeadAnimNode node;
    // The first entry's unknown mode, axis and reference words take MOVE, Y and RZ;
    // 270 degrees is stored as -90; the smaller angle becomes the minimum.
    rig.Read(node,
             "2 { 0 -1 neck BOGUS 2 Q 30 -20 RQ 1.5 X 270 10 RX 2\n"
             "    1 0 head LOCK 1 W 0 45 RY 3 DIR 7 } NEXT");
    ASSERT_EQ(node.GetJointCount(), 2);
    BoneHierarchyNode::Joint* neck = node.GetJoint(0);
    EXPECT_EQ(neck->mode, BoneHierarchyNode::MODE_MOVE);
    EXPECT_EQ(neck->bone, rig.graph.GetBone(2));
    EXPECT_EQ(neck->parent, nullptr);
    ASSERT_EQ(neck->constraints.size(), 2u);
    const auto& c0 = neck->constraints[0];
    EXPECT_EQ(c0.axis, (Vec3{0, 1, 0}));
    EXPECT_EQ(c0.reference, (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(c0.minimum, -20 * kDeg);
    EXPECT_FLOAT_EQ(c0.maximum, 30 * kDeg);
    EXPECT_FLOAT_EQ(c0.speed, 1.5f);
    const auto& c1 = neck->constraints[1];
    EXPECT_EQ(c1.axis, (Vec3{1, 0, 0}));
    EXPECT_EQ(c1.reference, (Vec3{1, 0, 0}));
    EXPECT_NEAR(c1.minimum, -90 * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(c1.maximum, 10 * kDeg);
    // An unknown word on a later entry keeps the previous entry's value.
    BoneHierarchyNode::Joint* head = node.GetJoint(1);
    EXPECT_EQ(head->mode, BoneHierarchyNode::MODE_LOCK);
    EXPECT_EQ(head->parent, neck);
    EXPECT_EQ(head->constraints[0].axis, (Vec3{1, 0, 0}));
    EXPECT_EQ(head->constraints[0].reference, (Vec3{0, 1, 0}));
    EXPECT_TRUE(node.HasLock());
    EXPECT_EQ(node.GetDirValue(), 7);
    EXPECT_EQ(node.GetBoneJoint(2), 0);
    EXPECT_EQ(node.GetBoneJoint(3), 1);
    EXPECT_EQ(node.GetBoneJoint(1), -1);
}

TEST(HeadAnimNode, OutOfRangeIndicesAndUnknownBonesAnswerNothing) {
    HeadRig rig;
    LookingNode node;
    LogCapture log;
    // Joint 5 of 3 is refused; joint 1's parent 9 is refused; joint 2 names no bone.
    rig.Read(node, "3 { 5 -1 neck MOVE 0 1 9 head MOVE 0 2 -1 nobody MOVE 0 } NEXT");
    EXPECT_TRUE(log.contains("joint index 5 outside 0..2"));
    EXPECT_TRUE(log.contains("parent index 9 outside 0..2"));
    EXPECT_EQ(node.GetJoint(1)->parent, nullptr);
    EXPECT_EQ(node.GetJoint(2)->bone, nullptr);
    for (int32_t bone = 0; bone < rig.graph.GetBoneCount(); ++bone) {
        Vec3 t{};
        EXPECT_EQ(node.GetBoneTranslation(bone, t), bone == 3) << bone;
    }
}

TEST(HeadAnimNode, AimAnglesAreClampedAndTurnedAtTheirSpeed) {
    struct Case {
        Vec3 target;        // world point looked at from the model at the origin
        float targetAngle;  // radians
    } cases[] = {
        // Straight along the axis: the projection has length 0, the angle is pi/2 (+),
        // clamped to the 30-degree maximum.
        {{0, 5, 0}, 30 * kDeg},
        // To the side: pi/2 the other way, clamped to -20 degrees.
        {{5, 0, 0}, -20 * kDeg},
        // Ahead: no turn.
        {{0, 0, 5}, 0.0f},
    };
    for (const Case& c : cases) {
        HeadRig rig;
        HeadAnimNode node;
        rig.Read(node, "1 { 0 -1 neck MOVE 1 Y 30 -20 RZ 1.0 }");
        PositionedObject target;
        target.SetPosition(c.target);
        node.SetTarget(&target);
        node.Update(0.1f);
        const auto& k = node.GetJoint(0)->constraints[0];
        EXPECT_NEAR(k.target, c.targetAngle, 1e-5f);
        EXPECT_TRUE(node.GetJoint(0)->solved);
        // One rad/s: 0.1 after one step unless already there; then exactly the target.
        EXPECT_NEAR(k.current, c.targetAngle == 0.0f ? 0.0f : (c.targetAngle > 0 ? 0.1f : -0.1f), 1e-6f);
        for (int i = 0; i < 10; ++i) {
            node.Update(0.1f);
        }
        EXPECT_EQ(k.current, k.target);
        // The answer is the sampled rotation turned about y by the current angle.
        Quat q{};
        ASSERT_TRUE(node.GetBoneRotation(2, q));
        EXPECT_NEAR(q.y, std::sin(k.current / 2), 1e-5f);
        EXPECT_NEAR(q.w, std::cos(k.current / 2), 1e-5f);
    }
}

TEST(HeadAnimNode, EachConstraintLeavesTheRestOfTheAimToTheNext) {
    // Yaw then pitch, both within +-90 degrees, aiming at (1, 1, 1): the yaw takes the
    // side turn (-45 degrees), the pitch the elevation, atan(1 / sqrt 2) = 35.26 degrees,
    // and what is left of the aim is the reference itself.
    HeadRig rig;
    HeadAnimNode node;
    rig.Read(node, "1 { 0 -1 head MOVE 2 Y -90 90 RZ 1.0 X -90 90 RZ 1.0 }");
    PositionedObject target;
    target.SetPosition({1, 1, 1});
    node.SetTarget(&target);
    node.Update(0.0f);
    const BoneHierarchyNode::Joint& head = *node.GetJoint(0);
    ASSERT_EQ(head.constraints.size(), 2u);
    EXPECT_NEAR(head.constraints[0].target, -45.0f * kDeg, 1e-5f);
    EXPECT_NEAR(head.constraints[1].target, 35.26439f * kDeg, 1e-5f);
    EXPECT_NEAR(head.localAim.x, 0.0f, 1e-5f);
    EXPECT_NEAR(head.localAim.y, 0.0f, 1e-5f);
    EXPECT_NEAR(head.localAim.z, 1.0f, 1e-5f);
}

TEST(HeadAnimNode, AChildJointTurnsOnlyByWhatItsParentLeaves) {
    struct Case {
        const char* script;
        Vec3 target;
        float neck;  // degrees
        float head;
    } cases[] = {
        // The neck reaches the aim 45 degrees to the side: nothing is left for the head.
        {"2 { 0 -1 neck MOVE 1 Y -90 90 RZ 1.0 1 0 head MOVE 1 Y -90 90 RZ 1.0 }", {1, 0, 1}, -45, 0},
        // The neck stops at 20 degrees: the head turns the other 25.
        {"2 { 0 -1 neck MOVE 1 Y -20 20 RZ 1.0 1 0 head MOVE 1 Y -90 90 RZ 1.0 }", {1, 0, 1}, -20, -25},
    };
    for (const Case& c : cases) {
        HeadRig rig;
        HeadAnimNode node;
        rig.Read(node, c.script);
        PositionedObject target;
        target.SetPosition(c.target);
        node.SetTarget(&target);
        node.Update(0.0f);
        EXPECT_NEAR(node.GetJoint(0)->constraints[0].target, c.neck * kDeg, 1e-5f) << c.script;
        EXPECT_NEAR(node.GetJoint(1)->constraints[0].target, c.head * kDeg, 1e-5f) << c.script;
        EXPECT_TRUE(node.GetJoint(1)->solved);
    }
}

TEST(HeadAnimNode, ALockedHeadKeepsItsPoseWhileTheNeckTurns) {
    // The neck has turned 45 degrees about y; the locked head turns back by as much,
    // and stays there once it has got there.
    HeadRig rig;
    HeadAnimNode node;
    rig.Read(node, "2 { 0 -1 neck MOVE 1 Y -90 90 RZ 1.0 1 0 head LOCK 1 Y -90 90 RZ 1.0 }");
    BoneHierarchyNode::Joint& neck = *node.GetJoint(0);
    BoneHierarchyNode::Joint& head = *node.GetJoint(1);
    neck.solved = 1;
    neck.constraints[0].current = -45.0f * kDeg;
    for (int frame = 0; frame < 3; ++frame) {
        node.SolveLock();
        EXPECT_TRUE(head.solved);
        EXPECT_NEAR(head.constraints[0].target, 45.0f * kDeg, 1e-5f) << frame;
        head.constraints[0].current = head.constraints[0].target;
    }
}

TEST(HeadAnimNode, GlanceLooksAroundThenStops) {
    HeadRig rig;
    Matrix4 at = Matrix4::Identity();
    at.at(3, 0) = 5.0f;
    rig.model->SetMatrix(at.m);
    HeadAnimNode node;
    rig.Read(node, "1 { 0 -1 neck MOVE 1 Y -80 80 RZ 1.0 }");
    GameClock::SetTimeMs(1000);
    node.SetMode(HeadAnimNode::MODE_GLANCE);
    struct Step {
        uint32_t since;
        Vec3 point;
        bool playing;
    } steps[] = {
        {100, {6, 0, 0}, true},  {1249, {6, 0, 0}, true}, {1250, {4, 0, 0}, true},
        {3749, {4, 0, 0}, true}, {3750, {5, 0, 1}, true}, {5000, {5, 0, 1}, true},
        {5001, {5, 0, 1}, false},
    };
    for (const Step& s : steps) {
        GameClock::SetTimeMs(1000 + s.since);
        node.Update(1.0f / 60);
        EXPECT_EQ(node.GetTarget(), &node.GetGlanceTarget());
        EXPECT_EQ(node.GetGlanceTarget().GetPosition(), s.point) << s.since;
        EXPECT_EQ(node.IsPlaying(), s.playing) << s.since;
    }
    GameClock::ResetAll();
}

TEST(HeadAnimNode, LookingNodeTurnsAndReleases) {
    HeadRig rig;
    LookingNode node;
    rig.Read(node, "1 { 0 -1 neck MOVE 1 Y -180 180 RZ 2.0 }");
    node.SetSolved();
    node.SetLookValue(0.25f);
    node.Update(0.1f);
    const auto& k = node.GetJoint(0)->constraints[0];
    EXPECT_FLOAT_EQ(k.target, 0.25f * 3.14159265f);
    EXPECT_FLOAT_EQ(k.current, 0.2f);
    for (int i = 0; i < 5; ++i) {
        node.Update(0.1f);
    }
    EXPECT_EQ(k.current, k.target);

    // Released from 1.0: 0.04 less per update, 0 on the update that leaves it within
    // 0.04 of 0; from 0.02 it first rises to 0.06.
    struct Case {
        float from;
        int updatesToZero;
    } cases[] = {{1.0f, 24}, {0.02f, 2}, {-0.5f, 12}};
    for (const Case& c : cases) {
        node.SetSolved();
        node.SetLookValue(c.from);
        node.StartRelease();
        node.SetLookValue(0.7f); // ignored while releasing
        EXPECT_EQ(node.GetLookValue(), c.from);
        int updates = 0;
        while (node.GetLookValue() != 0.0f && updates < 100) {
            EXPECT_TRUE(node.IsPlaying());
            node.Update(0.1f);
            ++updates;
            if (c.from == 0.02f && updates == 1) {
                EXPECT_FLOAT_EQ(node.GetLookValue(), 0.06f);
            }
        }
        EXPECT_NEAR(updates, c.updatesToZero, 1) << c.from;
        EXPECT_FALSE(node.IsPlaying());
    }
    node.ClearLook();
    EXPECT_EQ(k.current, 0.0f);
}

} // namespace

} // namespace head_anim_node_test
