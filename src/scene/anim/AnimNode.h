#pragma once
// Animation nodes: for a bone index of the animated model a node answers a translation
// and a rotation, and for the model a root motion; it advances its own clock when
// updated. Leaf nodes sample one archive animation (StaticAnimNode: a fixed pose at its
// time; RatioAnimNode: the pose at a fraction of the animation; SingleAnimNode: plays
// it by a play mode); mixers combine child nodes (AnimMixers.h). Graphs ask their root
// for every bone every frame; callers hold AnimNode pointers only.
//
// Times are frames, speeds frames per second, transition durations seconds. Nodes
// built by the graph reader live in the AnimNodePool (pool slot >= 0); other nodes and
// all clones on the heap: Destroy frees either kind.
//
// Main thread only.

#include "core/Maths.h"
#include "scene/keyframes/Quaternion.h"

#include <cstdint>

class AnimGraph;
class ArchiveAnimation;
class ScriptReader;
class T_INSTANCE;

// Play modes of a SingleAnimNode.
enum AnimPlayMode : int32_t {
    ANIM_STOPPED = 0,
    ANIM_FORWARD_ONCE = 1,
    ANIM_FORWARD_HOLD = 2,
    ANIM_FORWARD_LOOP = 3,
    ANIM_REVERSE = 10, // not a mode: reverses the running one
    ANIM_BACKWARD_ONCE = 11,
    ANIM_BACKWARD_HOLD = 12,
    ANIM_BACKWARD_LOOP = 13,
};

class AnimNode {
public:
    AnimNode() = default;
    // Hands a pooled node's slot back to the pool (pooled nodes are freed with Destroy,
    // which gives the slot back after the node is gone).
    virtual ~AnimNode();
    AnimNode(const AnimNode&) = delete;
    AnimNode& operator=(const AnimNode&) = delete;

    // Frees a node of either kind: a pooled node is destroyed in its slot, a heap node
    // deleted. Null does nothing.
    static void Destroy(AnimNode* node);

    virtual void Update(float /*dt*/) {}
    virtual bool GetBoneTranslation(int32_t /*bone*/, Vec3& /*out*/) { return false; }
    virtual bool GetBoneRotation(int32_t /*bone*/, Quat& /*out*/) { return false; }
    virtual bool GetRootMotion(Vec3& /*out*/) { return false; }
    virtual bool GetAverageVelocityX(float& /*out*/) { return false; }
    virtual bool GetAverageVelocityY(float& /*out*/) { return false; }
    virtual bool GetAverageVelocityZ(float& /*out*/) { return false; }
    virtual AnimNode* GetFirstChild() { return nullptr; }
    virtual AnimNode* GetSecondChild() { return nullptr; }
    // Bone-hierarchy nodes copy their bones' pose from the source.
    virtual void SamplePose(AnimNode* /*source*/) {}
    virtual bool IsPlaying() { return false; }
    virtual bool IsActive() { return false; }
    // The node that takes this one's place for the next update (called on the graph's
    // root before each update).
    virtual AnimNode* Resolve() { return this; }
    virtual void Reset() {}
    virtual void AddChild(AnimNode* /*child*/) {}
    virtual bool HasAnimation() { return false; }
    virtual int32_t GetTrackCount() { return 0; }
    virtual const char* GetTrackName(int32_t /*i*/) { return nullptr; }
    virtual float GetLength() { return 0.0f; }
    virtual float GetTime() { return 0.0f; }
    virtual float GetFrameRate() { return 0.0f; }
    virtual float GetSpeed() { return 0.0f; }
    virtual void SetSpeed(float /*speed*/) {}
    virtual void SetTime(float /*time*/) {}
    virtual void SetPlayMode(int32_t /*mode*/) {}
    virtual int32_t GetPlayMode() { return 0; }
    virtual bool IsMixer() { return false; }
    virtual void SetWeight(float /*weight*/) {}
    virtual float GetWeight() { return 0.0f; }
    virtual bool IsTransition() { return false; }
    virtual void StartTransition(float /*seconds*/) {}
    virtual float GetElapsed() { return 0.0f; }
    virtual void ReplaceChild(AnimNode* /*old*/, AnimNode* /*replacement*/) {}
    virtual void SetTransitionIds(int32_t /*from*/, int32_t /*to*/) {}
    virtual void StopTransition() {}
    virtual void SetNext(AnimNode* /*next*/) {}
    // A new heap node of the same class (children of mixers left for the caller to
    // link); null without memory.
    virtual AnimNode* Clone() { return nullptr; }
    // Reads the node's operands of the graph script (the graph's reader supplies the
    // mixers' child ids); nothing here.
    virtual void ReadScript(ScriptReader& /*reader*/, AnimGraph& /*graph*/) {}

    float GetParameter() const { return m_Parameter; }
    void SetParameter(float value) { m_Parameter = value; }
    int16_t GetPoolSlot() const { return m_PoolSlot; }
    // The pool's builders record the slot they constructed the node in.
    void SetPoolSlot(int16_t slot) { m_PoolSlot = slot; }

private:
    float m_Parameter = -1.0f; // stored by the graph script; read by no node operation
    int16_t m_PoolSlot = -1;   // -1: a heap node
};

// A fixed pose of one animation at the node's time.
class StaticAnimNode : public AnimNode {
public:
    StaticAnimNode() = default;
    ~StaticAnimNode() override;

    // Binds the node to an animation for the bones of a graph: time, previous time and
    // time step 0, speed the animation's frame rate, one table entry per bone (the last
    // track named as the bone, ignoring case; -1 for none or a null bone) and the root
    // track (the last "RELATIVE"). A null animation leaves the node unbound. False when
    // no memory was left for the bone table (the node then answers no bone).
    bool BindAnimation(ArchiveAnimation* animation, T_INSTANCE* const* bones, int32_t boneCount);

    bool GetBoneTranslation(int32_t bone, Vec3& out) override;
    bool GetBoneRotation(int32_t bone, Quat& out) override;
    // The root track's displacement from the previous time over the time step.
    bool GetRootMotion(Vec3& out) override;
    bool GetAverageVelocityX(float& out) override;
    bool GetAverageVelocityY(float& out) override;
    bool GetAverageVelocityZ(float& out) override;
    bool HasAnimation() override { return true; }
    int32_t GetTrackCount() override;
    const char* GetTrackName(int32_t i) override;
    float GetLength() override;
    float GetTime() override { return m_Time; }
    float GetFrameRate() override;
    float GetSpeed() override { return m_Speed; }
    void SetSpeed(float speed) override { m_Speed = speed; }
    void SetTime(float time) override { m_Time = time; }
    AnimNode* Clone() override;

    ArchiveAnimation* GetAnimation() const { return m_Animation; }
    int32_t GetRootTrack() const { return m_RootTrack; }
    float GetPreviousTime() const { return m_PreviousTime; }
    float GetTimeStep() const { return m_TimeStep; }
    int32_t GetBoneTrack(int32_t bone) const;
    // Replaces the bone table: bone n answers track tracks[n] (-1 none), whatever the
    // names. False (the node then answers no bone) without memory.
    bool SetBoneTracks(const int32_t* tracks, int32_t count);
    // The animation, times and speed, and a copy of the binding (bone table and root
    // track), so that a clone answers as its source until it is bound again. False
    // without memory for the table.
    bool CopyStaticInto(StaticAnimNode* target) const;

protected:

    int32_t m_RootTrack = -1;
    int32_t* m_BoneTable = nullptr;
    int32_t m_BoneCount = 0;
    float m_PreviousTime = 0.0f;
    float m_Time = 0.0f;
    float m_TimeStep = 0.0f;
    float m_Speed = 0.0f;
    ArchiveAnimation* m_Animation = nullptr;

private:
    bool Answers(int32_t bone) const { return GetBoneTrack(bone) >= 0; }
    bool AverageVelocity(int axis, float& out);
};

// A static node whose weight places the pose at a fraction of the animation.
class RatioAnimNode : public StaticAnimNode {
public:
    // r below 0 gives time 0; otherwise length x min(r, 1).
    void SetWeight(float r) override;
    AnimNode* Clone() override;
};

// Plays one animation by its play mode.
class SingleAnimNode : public StaticAnimNode {
public:
    // Advances the time by dt x speed by the mode (modes 1, 2 clamp at the length, 11,
    // 12 at 0; 3 and 13 wrap). A looping mode over an animation of length 0 or less
    // stops the node at time 0.
    void Update(float dt) override;
    bool IsPlaying() override;
    // The next node once this one has stopped playing (the link is then cleared).
    AnimNode* Resolve() override;
    // 10 reverses the running mode (ignored when stopped); 0 also ends the time step.
    void SetPlayMode(int32_t mode) override;
    int32_t GetPlayMode() override { return m_Mode; }
    void SetNext(AnimNode* next) override { m_Next = next; }
    AnimNode* Clone() override;

    AnimNode* GetNext() const { return m_Next; }

private:
    int32_t m_Mode = ANIM_STOPPED;
    AnimNode* m_Next = nullptr;
};
