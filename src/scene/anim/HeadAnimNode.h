#pragma once
// Bone-hierarchy nodes: they take the pose of another node for a few joints of the
// model (neck, head, eyes...), hold it, and answer those joints' rotations turned by
// per-joint angle constraints. HeadAnimNode aims its joint chain at a target (or a
// timed glance around); LookingNode turns its joints by a look value game code sets.
//
// The joint script (after the node's id in the graph script):
//   count { (joint parent boneName MOVE|LOCK|LINK k (X|Y|Z deg deg RX|RY|RZ speed) x k) x count
//           [DIR n] }
// Joint and parent indices outside 0..count-1 are refused (logged); a first entry with
// an unknown mode, axis or reference word takes MOVE, Y and RZ.

#include "core/Object.h"
#include "scene/anim/AnimNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BoneHierarchyNode : public AnimNode {
public:
    enum JointMode : int32_t { MODE_MOVE = 1, MODE_LOCK = 2, MODE_LINK = 3 };
    static constexpr int32_t MAX_JOINTS = 256;
    static constexpr int32_t MAX_CONSTRAINTS = 16;

    // One rotation axis with limits (radians, minimum <= maximum).
    struct Constraint {
        Vec3 axis{0.0f, 1.0f, 0.0f};
        float minimum = 0.0f;
        float maximum = 0.0f;
        Vec3 reference{0.0f, 0.0f, 1.0f};
        float target = 0.0f;
        float current = 0.0f;
        float speed = 0.0f; // radians per second
        float factor = 1.0f;
    };

    struct Joint {
        int32_t jointIndex = -1;
        int32_t boneIndex = -1;
        Vec3 translation{0.0f, 0.0f, 0.0f};
        Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
        std::vector<Constraint> constraints;
        T_INSTANCE* bone = nullptr;
        uint8_t solved = 0;
        Joint* parent = nullptr;
        Vec3 localAim{0.0f, 0.0f, 0.0f};
        int32_t mode = MODE_MOVE;
    };

    // The joint script; the graph's bone list names the bones.
    virtual void ReadJoints(ScriptReader& reader, AnimGraph& graph, T_INSTANCE* model);

    // Every joint's bone: solved cleared, the source's answers become its pose.
    void SamplePose(AnimNode* source) override;
    bool GetBoneTranslation(int32_t bone, Vec3& out) override;
    // The sampled rotation, turned by each constraint's current angle when solved.
    bool GetBoneRotation(int32_t bone, Quat& out) override;
    void Update(float dt) override = 0;

    // Aims the joints at a world direction (LOCK joints are left to the lock solver).
    void AimAt(const Vec3& direction);
    // Keeps the last LOCK joint oriented as in the sampled pose while its parents turn.
    void SolveLock();

    int32_t GetJointCount() const { return static_cast<int32_t>(m_Joints.size()); }
    Joint* GetJoint(int32_t i) { return (i >= 0 && i < GetJointCount()) ? &m_Joints[static_cast<size_t>(i)] : nullptr; }
    int32_t GetBoneJoint(int32_t bone) const {
        return (bone >= 0 && bone < static_cast<int32_t>(m_BoneMap.size())) ? m_BoneMap[static_cast<size_t>(bone)] : -1;
    }
    const Vec3& GetAimDirection() const { return m_Aim; }
    int32_t GetDirValue() const { return m_DirValue; }
    bool HasLock() const { return m_LockPresent != 0; }

    // Turning one joint's constraints towards a direction in its frame (the aim step);
    // the direction left after the turns becomes the joint's local aim.
    static void SolveJoint(Joint& joint, Vec3 v);
    // Rotation of v about a unit axis by an angle.
    static Vec3 RotateAbout(const Vec3& v, const Vec3& axis, float angle);

protected:
    // Current angles step towards their targets; `wrap` keeps them in [-pi, pi].
    static float WrapAngle(float a);

    std::vector<int32_t> m_BoneMap;
    std::vector<Joint> m_Joints;
    Vec3 m_Aim{0.0f, 0.0f, 1.0f};
    int32_t m_DirValue = 0;
    uint8_t m_LockPresent = 0;
    T_INSTANCE* m_Model = nullptr;
};

// Aims a joint chain at a target object's position, or glances around (mode 1).
class HeadAnimNode : public BoneHierarchyNode {
public:
    static constexpr int32_t MODE_GLANCE = 1;

    // Glance point, aim at the target, constraints step towards their targets, lock.
    void Update(float dt) override;
    // False only in glance mode 5000 ms after the glance started.
    bool IsPlaying() override;
    AnimNode* Clone() override { return new HeadAnimNode; }

    // Stores the mode; the glance starts now (g_GameTimeMs).
    void SetMode(int32_t mode);
    int32_t GetMode() const { return m_Mode; }
    void SetTarget(PositionedObject* target) { m_Target = target; }
    PositionedObject* GetTarget() const { return m_Target; }
    const PositionedObject& GetGlanceTarget() const { return m_GlanceTarget; }

private:
    PositionedObject* m_Target = nullptr;
    int32_t m_Mode = 0;
    uint32_t m_GlanceStart = 0;
    PositionedObject m_GlanceTarget;
};

// Turns its joints by a look value (x pi radians) and eases it back when released.
class LookingNode : public BoneHierarchyNode {
public:
    void Update(float dt) override;
    // False only while releasing with the look value at exactly 0.
    bool IsPlaying() override { return !(m_Releasing && m_LookValue == 0.0f); }
    AnimNode* Clone() override { return new LookingNode; }

    // Ignored while releasing.
    void SetLookValue(float value);
    float GetLookValue() const { return m_LookValue; }
    void StartRelease() { m_Releasing = 1; }
    bool IsReleasing() const { return m_Releasing != 0; }
    // Every joint solved (the lock solver first when a LOCK joint exists); releasing ends.
    void SetSolved();
    // The look value and every constraint's angles back to 0.
    void ClearLook();

private:
    float m_LookValue = 0.0f;
    uint8_t m_Releasing = 0;
};
