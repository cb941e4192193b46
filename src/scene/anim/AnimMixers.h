#pragma once
// The animation nodes that mix children (AnimNode.h): a blend of two children by one
// weight, a sum of two (halfway poses, weighted root motions), a transition from a
// source to a target over a time, and a group whose children answer for different
// bones. Mixers do not own their children.

#include "scene/anim/AnimNode.h"

// Mixes two children: weight 0 is all the first, 1 all the second.
class BlendAnimNode : public AnimNode {
public:
    void Update(float dt) override;
    bool GetBoneTranslation(int32_t bone, Vec3& out) override;
    bool GetBoneRotation(int32_t bone, Quat& out) override;
    bool GetRootMotion(Vec3& out) override;
    AnimNode* GetFirstChild() override { return m_First; }
    AnimNode* GetSecondChild() override { return m_Second; }
    bool IsPlaying() override;
    AnimNode* Resolve() override;
    void Reset() override;
    void AddChild(AnimNode* child) override;
    int32_t GetTrackCount() override { return m_First ? m_First->GetTrackCount() : 0; }
    // The first child's time when both children exist with equal lengths, else -1.
    float GetTime() override;
    void SetTime(float time) override;
    void SetPlayMode(int32_t mode) override;
    int32_t GetPlayMode() override { return m_First ? m_First->GetPlayMode() : 0; }
    bool IsMixer() override { return true; }
    void SetWeight(float weight) override { m_Weight = weight; }
    float GetWeight() override { return m_Weight; }
    AnimNode* Clone() override;

private:
    float m_Weight = 0.0f;
    AnimNode* m_First = nullptr;
    AnimNode* m_Second = nullptr;
};

// Adds two children: the mean of their poses and their root motions by two weights.
class SumAnimNode : public AnimNode {
public:
    void Update(float dt) override;
    bool GetBoneTranslation(int32_t bone, Vec3& out) override;
    bool GetBoneRotation(int32_t bone, Quat& out) override;
    bool GetRootMotion(Vec3& out) override;
    AnimNode* GetFirstChild() override { return m_First; }
    AnimNode* GetSecondChild() override { return m_Second; }
    AnimNode* Resolve() override;
    void Reset() override;
    void AddChild(AnimNode* child) override;
    // Length, time, frame rate and speed: the first child's when there is one, else
    // the second's, else -1.
    float GetLength() override;
    float GetTime() override;
    float GetFrameRate() override;
    float GetSpeed() override;
    void SetSpeed(float speed) override;
    void SetTime(float time) override;
    void SetPlayMode(int32_t mode) override;
    int32_t GetPlayMode() override { return m_First ? m_First->GetPlayMode() : 0; }
    bool IsMixer() override { return true; }
    void SetWeight(float weight) override { m_FirstWeight = weight; }
    float GetWeight() override { return m_FirstWeight; }
    AnimNode* Clone() override;

    void SetSecondWeight(float weight) { m_SecondWeight = weight; }
    float GetSecondWeight() const { return m_SecondWeight; }

private:
    AnimNode* Lead() { return m_First ? m_First : m_Second; }

    float m_FirstWeight = 0.0f;
    AnimNode* m_First = nullptr;
    AnimNode* m_Second = nullptr;
    float m_SecondWeight = 0.0f;
};

// Moves from a source child to a target child over a duration in seconds.
class TransitionAnimNode : public AnimNode {
public:
    // Advances the progress (computed before the elapsed time grows), then updates
    // both children.
    void Update(float dt) override;
    bool GetBoneTranslation(int32_t bone, Vec3& out) override;
    bool GetBoneRotation(int32_t bone, Quat& out) override;
    bool GetRootMotion(Vec3& out) override;
    AnimNode* GetFirstChild() override { return m_Source; }
    AnimNode* GetSecondChild() override { return m_Target; }
    bool IsPlaying() override { return m_Duration != 0.0f && m_Progress < 1.0f; }
    bool IsActive() override { return m_Active != 0; }
    // A finished transition resets itself and hands over its target.
    AnimNode* Resolve() override;
    void Reset() override;
    void AddChild(AnimNode* child) override;
    int32_t GetTrackCount() override { return m_Source ? m_Source->GetTrackCount() : 0; }
    // Progress p, the elapsed time following (only while a transition runs).
    void SetWeight(float p) override;
    float GetWeight() override { return m_Progress; }
    bool IsTransition() override { return true; }
    void StartTransition(float seconds) override;
    float GetElapsed() override { return m_Elapsed; }
    void ReplaceChild(AnimNode* old, AnimNode* replacement) override;
    void SetTransitionIds(int32_t from, int32_t to) override;
    void StopTransition() override;
    AnimNode* Clone() override;

    float GetDuration() const { return m_Duration; }
    int32_t GetFromId() const { return m_Ids[0]; }
    int32_t GetToId() const { return m_Ids[1]; }

private:
    uint8_t m_Active = 0;
    float m_Duration = 0.0f;
    float m_Elapsed = 0.0f;
    float m_Progress = 0.0f;
    AnimNode* m_Source = nullptr;
    AnimNode* m_Target = nullptr;
    int32_t m_Ids[2] = {-1, -1};
};

// Children that answer for different bones; the later slot wins where several answer.
class GroupAnimNode : public AnimNode {
public:
    // A group of `count` empty slots (none when no memory is left: logged).
    explicit GroupAnimNode(int32_t count = 0);
    ~GroupAnimNode() override;

    void Update(float dt) override;
    bool GetBoneTranslation(int32_t bone, Vec3& out) override;
    bool GetBoneRotation(int32_t bone, Quat& out) override;
    bool GetRootMotion(Vec3& out) override;
    bool IsPlaying() override;
    AnimNode* Resolve() override;
    // Frees the slots.
    void Reset() override;
    // Into the first empty slot; ignored when there is none.
    void AddChild(AnimNode* child) override;
    int32_t GetTrackCount() override;
    // Children of one length or not, a group has no single time: -1.
    float GetTime() override { return -1.0f; }
    void SetTime(float time) override;
    void SetPlayMode(int32_t mode) override;
    int32_t GetPlayMode() override;
    bool IsMixer() override { return true; }
    // A group of the same number of empty slots: the graph that copies links the
    // copies of the children, so the clone never refers to another graph's nodes.
    AnimNode* Clone() override;

    int32_t GetSlotCount() const { return m_Count; }
    AnimNode* GetSlot(int32_t i) const { return (i >= 0 && i < m_Count) ? m_Children[i] : nullptr; }
    // Clears the slot that holds `child`.
    void RemoveChild(AnimNode* child);

private:
    AnimNode** m_Children = nullptr;
    int32_t m_Count = 0;
};
