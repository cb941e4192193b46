// Animation nodes and their pool: play modes and their edges, the ratio, the mixing
// rules of blends, sums, transitions and groups, resolving, clones, binding to an
// animation's tracks by bone name, and the pool's slots, deferred free and refusals.
#include "Bytes.h"
#include "Headless.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimMixers.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/keyframes/ArchiveAnimation.h"
#include "scene/keyframes/QuantisedTracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace anim_node_test {

namespace {

// A leaf that answers fixed values (or nothing) and records its updates.
class FixedNode : public AnimNode {
public:
    FixedNode(bool answers, Vec3 t, Quat r, Vec3 root) : m_Answers(answers), m_T(t), m_R(r), m_Root(root) {}
    bool GetBoneTranslation(int32_t, Vec3& out) override { return m_Answers && (out = m_T, true); }
    bool GetBoneRotation(int32_t, Quat& out) override { return m_Answers && (out = m_R, true); }
    bool GetRootMotion(Vec3& out) override { return m_Answers && (out = m_Root, true); }
    void Update(float dt) override { updated += dt; }
    float updated = 0.0f;

private:
    bool m_Answers;
    Vec3 m_T;
    Quat m_R;
    Vec3 m_Root;
};

bool SameBits(const Quat& a, const Quat& b) { return memcmp(&a, &b, sizeof a) == 0; }

// An animation built in code: its tracks decoded from hand-made quantised records.
class CodeAnimation {
public:
    CodeAnimation(const char* name, uint32_t length, float rate, std::vector<std::pair<const char*, Bytes>> tracks)
        : m_Tracks(tracks.size()) {
        m_Animation = std::make_unique<ArchiveAnimation>(name, length, rate, static_cast<uint32_t>(tracks.size()));
        for (size_t i = 0; i < tracks.size(); ++i) {
            uint32_t consumed = 0;
            m_Tracks[i].name = tracks[i].first;
            EXPECT_TRUE(DecodeQuantisedTracks(tracks[i].second.b.data(), static_cast<uint32_t>(tracks[i].second.size()),
                                              &m_Tracks[i].quantised, &consumed, true));
            m_Animation->SetTrack(static_cast<int32_t>(i), &m_Tracks[i]);
        }
    }
    ~CodeAnimation() {
        for (ArchiveTrack& t : m_Tracks) {
            FreeQuantisedTracks(t.quantised);
        }
    }
    ArchiveAnimation* get() { return m_Animation.get(); }

private:
    std::vector<ArchiveTrack> m_Tracks;
    std::unique_ptr<ArchiveAnimation> m_Animation;
};

// One position key at frame 0 holding x, and a RELATIVE-style key per frame.
Bytes PositionTrack(int16_t x) {
    Bytes b;
    b.s16(0).s16(0).s16(1).s16(0).f32s({1, 1, 1}).zeros(36);
    b.s16s({0, 0}).s16s({x, 0}).s16s({0, 0}).s16s({0, 0});
    return b;
}

TEST(AnimNode, SingleNodePlayModesAndTheirEdges) {
    CodeAnimation anim("walk", 30, 30.0f, {{"hips", PositionTrack(1)}});
    SingleAnimNode node;
    ASSERT_TRUE(node.BindAnimation(anim.get(), nullptr, 0));
    EXPECT_EQ(node.GetSpeed(), 30.0f);
    // Forward once: 29 + 3 frames crosses the end and stops exactly at it.
    node.SetPlayMode(ANIM_FORWARD_ONCE);
    node.SetTime(29.0f);
    node.Update(0.1f);
    EXPECT_EQ(node.GetTime(), 30.0f);
    EXPECT_EQ(node.GetTimeStep(), 1.0f);
    EXPECT_FALSE(node.IsPlaying());
    node.SetPlayMode(ANIM_FORWARD_HOLD);
    node.Update(0.1f);
    EXPECT_EQ(node.GetTime(), 30.0f);
    EXPECT_TRUE(node.IsPlaying());
    // Loops: landing exactly on the length wraps to 0, exactly on 0 to the length.
    node.SetPlayMode(ANIM_FORWARD_LOOP);
    node.SetTime(27.0f);
    node.Update(0.1f);
    EXPECT_EQ(node.GetTime(), 0.0f);
    EXPECT_EQ(node.GetTimeStep(), 3.0f);
    node.SetPlayMode(ANIM_BACKWARD_LOOP);
    node.SetTime(3.0f);
    node.Update(0.1f);
    EXPECT_EQ(node.GetTime(), 30.0f);
    // Reverse: 13 -> 3 keeping the time; 12 -> 2; a stopped node has nothing to reverse.
    node.SetTime(12.0f);
    node.SetPlayMode(ANIM_REVERSE);
    EXPECT_EQ(node.GetPlayMode(), ANIM_FORWARD_LOOP);
    EXPECT_EQ(node.GetTime(), 12.0f);
    node.SetPlayMode(ANIM_REVERSE);
    EXPECT_EQ(node.GetPlayMode(), ANIM_BACKWARD_LOOP);
    node.SetPlayMode(ANIM_BACKWARD_HOLD);
    node.SetPlayMode(ANIM_REVERSE);
    EXPECT_EQ(node.GetPlayMode(), ANIM_FORWARD_HOLD);
    // Backward once clamps at 0; stopping ends the time step.
    node.SetPlayMode(ANIM_BACKWARD_ONCE);
    node.SetTime(1.0f);
    node.Update(0.1f);
    EXPECT_EQ(node.GetTime(), 0.0f);
    EXPECT_FALSE(node.IsPlaying());
    node.SetPlayMode(ANIM_STOPPED);
    EXPECT_EQ(node.GetTimeStep(), 0.0f);
    node.SetPlayMode(ANIM_REVERSE);
    EXPECT_EQ(node.GetPlayMode(), ANIM_STOPPED);
    node.Update(0.1f);
    EXPECT_EQ(node.GetTime(), 0.0f);
}

TEST(AnimNode, LoopsOverAnEmptyAnimationStop) {
    CodeAnimation anim("still", 0, 30.0f, {});
    for (int32_t mode : {ANIM_FORWARD_LOOP, ANIM_BACKWARD_LOOP}) {
        SingleAnimNode node;
        node.BindAnimation(anim.get(), nullptr, 0);
        node.SetPlayMode(mode);
        node.Update(1.0f / 60);
        EXPECT_EQ(node.GetTime(), 0.0f);
        EXPECT_EQ(node.GetPlayMode(), ANIM_STOPPED);
        EXPECT_FALSE(node.IsPlaying());
    }
}

TEST(AnimNode, RatioPlacesThePoseAtAFraction) {
    CodeAnimation anim("lid", 40, 30.0f, {});
    RatioAnimNode node;
    node.BindAnimation(anim.get(), nullptr, 0);
    node.SetWeight(-0.3f);
    EXPECT_EQ(node.GetTime(), 0.0f);
    node.SetWeight(0.25f);
    EXPECT_EQ(node.GetTime(), 10.0f);
    node.SetWeight(1.7f);
    EXPECT_EQ(node.GetTime(), 40.0f);
}

TEST(AnimNode, StaticNodesAnswerForTheBonesNamedByTheirTracks) {
    CodeAnimation anim("walk", 30, 30.0f,
                       {{"Hips", PositionTrack(5)}, {"knee", PositionTrack(6)}, {"HIPS", PositionTrack(7)}, {"relative", PositionTrack(8)}});
    T_NODE hips, knee, foot;
    hips.SetName("hips");
    knee.SetName("KNEE");
    foot.SetName("foot");
    T_INSTANCE* bones[] = {&hips, nullptr, &knee, &foot};
    StaticAnimNode node;
    ASSERT_TRUE(node.BindAnimation(anim.get(), bones, 4));
    // The last track of a bone's name, -1 for a null bone or one without a track.
    EXPECT_EQ(node.GetBoneTrack(0), 2);
    EXPECT_EQ(node.GetBoneTrack(1), -1);
    EXPECT_EQ(node.GetBoneTrack(2), 1);
    EXPECT_EQ(node.GetBoneTrack(3), -1);
    EXPECT_EQ(node.GetRootTrack(), 3);
    Vec3 v{};
    ASSERT_TRUE(node.GetBoneTranslation(0, v));
    EXPECT_EQ(v.x, 7.0f);
    Vec3 untouched{9, 9, 9};
    EXPECT_FALSE(node.GetBoneTranslation(3, untouched));
    EXPECT_FALSE(node.GetBoneTranslation(99, untouched));
    EXPECT_EQ(untouched.x, 9.0f);
    // A clone answers as its source: it carries the binding.
    std::unique_ptr<AnimNode> clone(node.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetPoolSlot(), -1);
    ASSERT_TRUE(clone->GetBoneTranslation(2, v));
    EXPECT_EQ(v.x, 6.0f);
    EXPECT_TRUE(clone->GetRootMotion(v));
    // Unbound nodes answer nothing.
    StaticAnimNode unbound;
    EXPECT_FALSE(unbound.GetBoneTranslation(0, v));
    EXPECT_FALSE(unbound.GetRootMotion(v));
    float speed = 0;
    EXPECT_FALSE(unbound.GetAverageVelocityX(speed));
}

TEST(AnimMixers, BlendWeightsAndTheHemisphereFlip) {
    const Quat a = QuatNormaliseOrIdentity(Quat{0.1f, 0.7f, 0.2f, 0.6f});
    const Quat b = QuatNormaliseOrIdentity(Quat{0.3f, -0.2f, 0.5f, 0.4f});
    FixedNode first(true, Vec3{0, 0, 0}, a, Vec3{2, 0, 0});
    FixedNode second(true, Vec3{10, 0, 0}, b, Vec3{0, 4, 0});
    BlendAnimNode blend;
    blend.AddChild(&first);
    blend.AddChild(&second);
    Quat r{};
    blend.SetWeight(0.0f);
    ASSERT_TRUE(blend.GetBoneRotation(0, r));
    EXPECT_TRUE(SameBits(r, a));
    blend.SetWeight(1.0f);
    blend.GetBoneRotation(0, r);
    EXPECT_TRUE(SameBits(r, b));
    blend.SetWeight(0.25f);
    Vec3 v{};
    blend.GetBoneTranslation(0, v);
    EXPECT_FLOAT_EQ(v.x, 2.5f);
    blend.GetRootMotion(v);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    // A rotation and its negation are one rotation: halfway is that rotation.
    FixedNode negated(true, Vec3{}, -a, Vec3{});
    BlendAnimNode flip;
    flip.AddChild(&first);
    flip.AddChild(&negated);
    flip.SetWeight(0.5f);
    flip.GetBoneRotation(0, r);
    EXPECT_NEAR(std::fabs(QuatDot(r, a)), 1.0f, 1e-6f);
    // Only one child answering gives its answer, unscaled.
    FixedNode silent(false, Vec3{}, Quat{}, Vec3{});
    BlendAnimNode half;
    half.AddChild(&silent);
    half.AddChild(&second);
    half.SetWeight(0.25f);
    half.GetBoneTranslation(0, v);
    EXPECT_EQ(v.x, 10.0f);
    blend.Update(0.5f);
    EXPECT_EQ(first.updated, 0.5f);
    EXPECT_EQ(second.updated, 0.5f);
    blend.Reset();
    EXPECT_EQ(blend.GetFirstChild(), nullptr);
    EXPECT_FALSE(blend.GetBoneTranslation(0, v));
}

TEST(AnimMixers, SumWithOnlyItsSecondChild) {
    FixedNode second(true, Vec3{4, 0, 0}, Quat{0, 0, 0, 1}, Vec3{0, 0, 3});
    // A finished transition in the first place resolves to its (absent) target.
    TransitionAnimNode finished;
    SumAnimNode sum;
    sum.AddChild(&finished);
    sum.AddChild(&second);
    sum.Resolve();
    ASSERT_EQ(sum.GetFirstChild(), nullptr);
    sum.SetWeight(0.5f);
    sum.SetSecondWeight(2.0f);
    Vec3 v{};
    ASSERT_TRUE(sum.GetRootMotion(v));
    EXPECT_EQ(v.z, 6.0f);
    sum.GetBoneTranslation(0, v);
    EXPECT_EQ(v.x, 4.0f);
    // Both: the mean pose, weighted root motions.
    FixedNode first(true, Vec3{2, 0, 0}, Quat{0, 0, 0, 1}, Vec3{0, 0, 1});
    SumAnimNode both;
    both.AddChild(&first);
    both.AddChild(&second);
    both.SetWeight(3.0f);
    both.SetSecondWeight(1.0f);
    both.GetBoneTranslation(0, v);
    EXPECT_EQ(v.x, 3.0f);
    both.GetRootMotion(v);
    EXPECT_EQ(v.z, 6.0f);
    SumAnimNode empty;
    EXPECT_EQ(empty.GetLength(), -1.0f);
}

TEST(AnimMixers, TransitionProgressesAndHandsOverItsTarget) {
    FixedNode source(true, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}, Vec3{4, 0, 0});
    FixedNode target(true, Vec3{8, 0, 0}, Quat{0, 0, 0, 1}, Vec3{0, 4, 0});
    TransitionAnimNode t;
    t.AddChild(&source);
    t.AddChild(&target);
    t.StartTransition(2.0f);
    EXPECT_TRUE(t.IsActive());
    std::vector<float> progress;
    for (int i = 0; i < 5; ++i) {
        t.Update(0.5f);
        progress.push_back(t.GetWeight());
    }
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(t.GetDuration(), 0.0f);
    EXPECT_EQ(source.updated, 2.5f);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(t.Resolve(), &target);
    EXPECT_EQ(t.GetFirstChild(), nullptr);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(t.GetFromId(), -1);
    // Halfway: translation and root motion mixed by the progress.
    TransitionAnimNode mid;
    mid.AddChild(&source);
    mid.AddChild(&target);
    mid.StartTransition(2.0f);
    mid.SetWeight(0.5f);
    EXPECT_EQ(mid.GetElapsed(), 1.0f);
    Vec3 v{};
    mid.GetBoneTranslation(0, v);
    EXPECT_EQ(v.x, 4.0f);
    mid.GetRootMotion(v);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(mid.Resolve(), &mid);
}

TEST(AnimMixers, GroupsLetTheLaterChildAnswerAndCloneWithEmptySlots) {
    FixedNode a(true, Vec3{1, 0, 0}, Quat{0, 0, 0, 1}, Vec3{});
    FixedNode b(true, Vec3{2, 0, 0}, Quat{0, 0, 0, 1}, Vec3{});
    GroupAnimNode group(3);
    group.AddChild(&a);
    group.AddChild(&b);
    Vec3 v{};
    ASSERT_TRUE(group.GetBoneTranslation(0, v));
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(group.GetTime(), -1.0f);
    std::unique_ptr<AnimNode> clone(group.Clone());
    ASSERT_NE(clone, nullptr);
    auto* copy = static_cast<GroupAnimNode*>(clone.get());
    EXPECT_EQ(copy->GetSlotCount(), 3);
    EXPECT_EQ(copy->GetSlot(0), nullptr);
    EXPECT_FALSE(copy->GetBoneTranslation(0, v));
    group.RemoveChild(&b);
    group.GetBoneTranslation(0, v);
    EXPECT_EQ(v.x, 1.0f);
    group.AddChild(&b);
    group.AddChild(&b);
    group.AddChild(&a); // no empty slot left: ignored
    EXPECT_EQ(group.GetSlot(2), &b);
}

TEST(AnimMixers, ResolveFollowsSingleNodesToTheirNext) {
    CodeAnimation anim("wave", 10, 10.0f, {});
    SingleAnimNode once, after;
    once.BindAnimation(anim.get(), nullptr, 0);
    once.SetPlayMode(ANIM_FORWARD_ONCE);
    once.SetNext(&after);
    BlendAnimNode blend;
    blend.AddChild(&once);
    EXPECT_EQ(blend.Resolve(), &blend);
    EXPECT_EQ(blend.GetFirstChild(), &once);
    once.Update(1.5f);
    blend.Resolve();
    EXPECT_EQ(blend.GetFirstChild(), &after);
    EXPECT_EQ(once.GetNext(), nullptr);
}

class AnimNodePoolTest : public testing::Test {
protected:
    void TearDown() override {
        AnimNodePool::FreeAll();
    }
};

TEST_F(AnimNodePoolTest, SlotsRunOutAndTheLowestFreeIsTakenAgain) {
    LogCapture log;
    AnimNodePool::Init(160);
    EXPECT_TRUE(log.contains(" Sizes "));
    EXPECT_TRUE(log.contains(" Trans "));
    std::vector<AnimNode*> nodes;
    for (int i = 0; i < 160; ++i) {
        AnimNode* n = (i % 2) ? static_cast<AnimNode*>(AnimNodePool::NewSingle()) : AnimNodePool::NewBlend();
        ASSERT_NE(n, nullptr) << i;
        EXPECT_EQ(n->GetPoolSlot(), i);
        nodes.push_back(n);
    }
    EXPECT_EQ(AnimNodePool::NewTransition(), nullptr);
    EXPECT_TRUE(log.contains(" No slots left"));
    AnimNode::Destroy(nodes[37]);
    AnimNode* again = AnimNodePool::NewStatic();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPoolSlot(), 37);
    nodes[37] = again;
    for (AnimNode* n : nodes) {
        AnimNode::Destroy(n);
    }
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 0);
    // Every slot back without a deferred free: still set up and usable.
    EXPECT_TRUE(AnimNodePool::IsInitialised());
    AnimNode* fresh = AnimNodePool::NewSum();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetPoolSlot(), 0);
    AnimNode::Destroy(fresh);
}

TEST_F(AnimNodePoolTest, FreeAllWaitsForTheLastNode) {
    ASSERT_TRUE(AnimNodePool::Init(8));
    AnimNode* nodes[3] = {AnimNodePool::NewStatic(), AnimNodePool::NewRatio(), AnimNodePool::NewTransition()};
    LogCapture log;
    AnimNodePool::FreeAll();
    EXPECT_TRUE(AnimNodePool::IsInitialised());
    EXPECT_TRUE(AnimNodePool::IsFreeDeferred());
    AnimNode::Destroy(nodes[0]);
    AnimNode::Destroy(nodes[1]);
    EXPECT_FALSE(log.contains("Freeing up the AnimNode Memory"));
    AnimNode::Destroy(nodes[2]);
    EXPECT_FALSE(AnimNodePool::IsInitialised());
    const std::string text = log.text();
    EXPECT_EQ(text.find(" Freeing up the AnimNode Memory"), text.rfind(" Freeing up the AnimNode Memory"));
    EXPECT_NE(text.find(" Freeing up the AnimNode Memory"), std::string::npos);
    // Without a pool builders give null.
    EXPECT_EQ(AnimNodePool::NewSingle(), nullptr);
}

TEST_F(AnimNodePoolTest, SettingUpAgainWhileNodesLiveGivesANewPoolAndFreesTheOldWithItsLastNode) {
    ASSERT_TRUE(AnimNodePool::Init(8));
    std::vector<AnimNode*> old = {AnimNodePool::NewStatic(), AnimNodePool::NewBlend(), AnimNodePool::NewTransition()};
    for (AnimNode* n : old) {
        ASSERT_NE(n, nullptr);
    }
    LogCapture log;
    // The world set up again while the old graphs' nodes live: a pool of the size asked
    // for, all of it free.
    ASSERT_TRUE(AnimNodePool::Init(160));
    EXPECT_TRUE(AnimNodePool::IsInitialised());
    EXPECT_FALSE(AnimNodePool::IsFreeDeferred());
    EXPECT_EQ(AnimNodePool::GetSlotCount(), 160);
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 0);
    EXPECT_EQ(AnimNodePool::GetSetAsideCount(), 1);
    EXPECT_FALSE(log.contains("Freeing up the AnimNode Memory"));
    std::vector<AnimNode*> fresh;
    for (int i = 0; i < 160; ++i) {
        AnimNode* n = AnimNodePool::NewSingle();
        ASSERT_NE(n, nullptr) << i;
        EXPECT_EQ(n->GetPoolSlot(), i);
        fresh.push_back(n);
    }
    // An old node gives its slot back to the old pool, even where the new pool has a
    // node in the slot of the same index.
    AnimNode::Destroy(old[0]);
    AnimNode::Destroy(old[2]);
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 160);
    EXPECT_EQ(AnimNodePool::NewSum(), nullptr);
    EXPECT_EQ(AnimNodePool::GetSetAsideCount(), 1);
    // The last old node frees the old pool, once.
    AnimNode::Destroy(old[1]);
    EXPECT_EQ(AnimNodePool::GetSetAsideCount(), 0);
    const std::string text = log.text();
    EXPECT_NE(text.find(" Freeing up the AnimNode Memory"), std::string::npos);
    EXPECT_EQ(text.find(" Freeing up the AnimNode Memory"), text.rfind(" Freeing up the AnimNode Memory"));
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 160);

    // Set up twice more while nodes live: each earlier pool waits for its own nodes,
    // whichever goes first.
    ASSERT_TRUE(AnimNodePool::Init(4));
    AnimNode* third = AnimNodePool::NewRatio();
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(AnimNodePool::Init(2));
    EXPECT_EQ(AnimNodePool::GetSetAsideCount(), 2);
    AnimNode::Destroy(third);
    EXPECT_EQ(AnimNodePool::GetSetAsideCount(), 1);
    for (AnimNode* n : fresh) {
        AnimNode::Destroy(n);
    }
    EXPECT_EQ(AnimNodePool::GetSetAsideCount(), 0);
    EXPECT_EQ(AnimNodePool::GetSlotCount(), 2);
    EXPECT_EQ(AnimNodePool::GetUsedCount(), 0);

    // A size the pool cannot have is refused and leaves the pool as it was.
    log.clear();
    EXPECT_FALSE(AnimNodePool::Init(40000));
    EXPECT_EQ(AnimNodePool::GetSlotCount(), 2);
}

} // namespace

} // namespace anim_node_test
