/*
 * Lays limited single-axis turns over the pose of another node, for the few joints a script names.
 * ReadJoints builds the joint table and the map from graph bones to joints, SamplePose copies the
 * source's pose in, the aim and lock solvers choose a target angle per constraint, and each Update
 * steps the current angles that GetBoneRotation adds to the sampled rotation. The joint's solved
 * flag ties these together: SamplePose clears it, the solvers raise it, and both the stepping and
 * the rotation answer look at it. A pose therefore has to be sampled before the Update of the same
 * step, or the turns drop out of the answer.
 */
#include "scene/anim/HeadAnimNode.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "shell/GameClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

// The direction expressed in the frame whose axes are the matrix's first three rows.
Vec3 IntoFrame(const Vec3& v, const float* m) {
    // Dotting with the rows undoes ThroughRows as long as they are orthonormal. A uniform scale
    // only lengthens the result, which SolveJoint normalises away before it measures an angle.
    return Vec3{v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[4] + v.y * m[5] + v.z * m[6],
                v.x * m[8] + v.y * m[9] + v.z * m[10]};
}

// Row vector times the 3 x 3 part of a 4 x 4 matrix.
Vec3 ThroughRows(const Vec3& v, const float* m) {
    return Vec3{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// The axis must have unit length, or the result is no unit quaternion. A turn of pi about Y gives
// (0, 1, 0, 0) but for rounding, with w last.
Quat AxisAngle(const Vec3& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Axis and reference words; 0 when the word is none of the three.
int AxisOf(const char* word, const char* const names[3]) {
    // Answers are 1 to 3 so that 0 is free to mean "unknown", which lets the caller keep its
    // previous choice.
    for (int i = 0; i < 3; ++i) {
        if (strcmp(word, names[i]) == 0) {
            return i + 1;
        }
    }
    return 0;
}

Vec3 UnitAxis(int axis) {
    return axis == 1 ? Vec3{1, 0, 0} : axis == 2 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
}

// Brings script angles of 0 to 360 degrees into -pi to pi by taking off one turn at most: 270
// degrees is 4.712, stored as -1.571. Negative input is only converted to radians.
float ToStoredAngle(float degrees) {
    float a = degrees * kDegrees;
    if (a > kPi) {
        a -= 2.0f * kPi;
    }
    return a;
}

} // namespace

// Corrects by a single turn, so the input may lie no further out than 3 pi. Exactly pi and -pi
// stay as they are.
float BoneHierarchyNode::WrapAngle(float a) {
    if (a > kPi) {
        a -= 2.0f * kPi;
    } else if (a < -kPi) {
        a += 2.0f * kPi;
    }
    return a;
}

// Rodrigues' formula: the part of v along the axis is kept and the rest turns around it. With axis
// Y and angle pi/2, (0, 0, 1) becomes (1, 0, 0), which fixes the sign that SolveJoint relies on.
Vec3 BoneHierarchyNode::RotateAbout(const Vec3& v, const Vec3& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1.0f - c));
}

void BoneHierarchyNode::ReadJoints(ScriptReader& reader, AnimGraph& graph, T_INSTANCE* model) {
    m_Model = model;
    int32_t count = reader.ReadInt();
    if (count < 0 || count > MAX_JOINTS) {
        DebugPrint("ERROR: %d joints refused (0 to %d) (%s)\n", count, MAX_JOINTS, reader.GetFileName());
        count = 0;
    }
    // The table gets its final size before any parent pointer is taken into it. Growing or copying
    // m_Joints later would leave those pointers aimed at the old storage.
    m_Joints.assign(static_cast<size_t>(count), Joint{});
    // Indexed by graph bone; -1 marks a bone that this node does not answer for.
    m_BoneMap.assign(static_cast<size_t>(graph.GetBoneCount()), -1);
    m_LockPresent = 0;
    reader.NextToken(); // "{", passed over whatever it is

    static const char* const kAxes[3] = {"X", "Y", "Z"};
    static const char* const kRefs[3] = {"RX", "RY", "RZ"};
    // What a first entry's unknown words take: MOVE, Y, RZ.
    int32_t mode = MODE_MOVE;
    int axis = 2;
    int ref = 3;
    // Mode, axis and reference live outside the loop, so an unknown word repeats the last one
    // recognised, even from an earlier joint.
    for (int32_t e = 0; e < count; ++e) {
        if (!reader.HasToken() && e > 0) {
            DebugPrint("ERROR: joint script ends inside its joints (%s)\n", reader.GetFileName());
            break;
        }
        const int32_t jointIndex = reader.ReadInt();
        const int32_t parentIndex = reader.ReadInt();
        char boneName[SCRIPT_TOKEN_SIZE];
        reader.ReadString(boneName, sizeof boneName);
        const char* modeWord = reader.NextToken();
        if (strcmp(modeWord, "MOVE") == 0) {
            mode = MODE_MOVE;
        } else if (strcmp(modeWord, "LOCK") == 0) {
            mode = MODE_LOCK;
        } else if (strcmp(modeWord, "LINK") == 0) {
            mode = MODE_LINK;
        }
        int32_t k = reader.ReadInt();
        if (k < 0 || k > MAX_CONSTRAINTS) {
            DebugPrint("ERROR: joint %d: %d constraints refused (0 to %d) (%s)\n", jointIndex, k, MAX_CONSTRAINTS,
                       reader.GetFileName());
            k = 0;
        }
        // Read into a local list before the joint index is checked, so that an entry with a
        // refused index still has its operands consumed and the next entry starts at the right
        // word.
        std::vector<Constraint> constraints(static_cast<size_t>(k));
        for (Constraint& c : constraints) {
            if (const int found = AxisOf(reader.NextToken(), kAxes)) {
                axis = found;
            }
            const float a = ToStoredAngle(reader.ReadFloat());
            const float b = ToStoredAngle(reader.ReadFloat());
            if (const int found = AxisOf(reader.NextToken(), kRefs)) {
                ref = found;
            }
            c.axis = UnitAxis(axis);
            c.reference = UnitAxis(ref);
            // Wrapping can swap the limits: 0 and 270 degrees are stored as 0 and -1.571. Sorting
            // them keeps minimum <= maximum, which std::clamp requires in SolveJoint.
            c.minimum = std::min(a, b);
            c.maximum = std::max(a, b);
            c.speed = reader.ReadFloat();
        }
        if (jointIndex < 0 || jointIndex >= count) {
            DebugPrint("ERROR: joint index %d outside 0..%d refused (%s)\n", jointIndex, count - 1, reader.GetFileName());
            continue;
        }
        Joint& joint = m_Joints[static_cast<size_t>(jointIndex)];
        joint.jointIndex = jointIndex;
        joint.mode = mode;
        joint.constraints = std::move(constraints);
        if (mode == MODE_LOCK) {
            m_LockPresent = 1;
        }
        // The parent's own entry may come later in the script, since its slot already exists. A
        // parent of -1 marks a root and is not logged.
        if (parentIndex >= 0 && parentIndex < count && parentIndex != jointIndex) {
            joint.parent = &m_Joints[static_cast<size_t>(parentIndex)];
        } else if (parentIndex != -1) {
            DebugPrint("ERROR: joint %d: parent index %d outside 0..%d refused (%s)\n", jointIndex, parentIndex, count - 1,
                       reader.GetFileName());
        }
        // A bone name the graph does not know leaves joint.bone null, and AimAt then passes the
        // joint over.
        const int32_t b = graph.FindBone(boneName);
        if (b >= 0) {
            m_BoneMap[static_cast<size_t>(b)] = jointIndex;
            joint.bone = graph.GetBone(b);
            joint.boneIndex = b;
        }
    }
    // A parent chain that loops back is cut where it closes.
    for (Joint& j : m_Joints) {
        int32_t steps = 0;
        for (Joint* p = j.parent; p != nullptr; p = p->parent) {
            // The step limit catches a loop that does not pass through j itself. With three
            // joints, where 0 hangs on 1 while 1 and 2 are each other's parent, the fourth step
            // from joint 0 exceeds 3 and cuts joint 0 free; the loop itself is cut when joint 1 is
            // visited.
            if (p == &j || ++steps > count) {
                DebugPrint("ERROR: joint %d: its parents form a loop; cut\n", j.jointIndex);
                j.parent = nullptr;
                break;
            }
        }
    }
    // The end: "DIR" n and the closing token, or the closing token alone.
    const char* token = reader.NextToken();
    if (strcmp(token, "DIR") == 0) {
        m_DirValue = reader.ReadInt();
        reader.NextToken();
    }
}

// Where the source gives no answer for a bone, the joint keeps the value of the last sample. A
// null source changes nothing, not even the solved flags.
void BoneHierarchyNode::SamplePose(AnimNode* source) {
    for (size_t b = 0; b < m_BoneMap.size(); ++b) {
        const int32_t j = m_BoneMap[b];
        if (j < 0 || source == nullptr) {
            continue;
        }
        Joint& joint = m_Joints[static_cast<size_t>(j)];
        joint.solved = 0;
        Vec3 t{};
        Quat r{};
        if (source->GetBoneTranslation(static_cast<int32_t>(b), t)) {
            joint.translation = t;
        }
        if (source->GetBoneRotation(static_cast<int32_t>(b), r)) {
            joint.rotation = r;
        }
    }
}

bool BoneHierarchyNode::GetBoneTranslation(int32_t bone, Vec3& out) {
    const int32_t j = GetBoneJoint(bone);
    if (j < 0) {
        return false;
    }
    out = m_Joints[static_cast<size_t>(j)].translation;
    return true;
}

// Constraints are multiplied on in list order, the first one next to the sampled rotation, so
// reordering them in the script changes the pose. Normalising at the end removes the drift of the
// repeated products.
bool BoneHierarchyNode::GetBoneRotation(int32_t bone, Quat& out) {
    const int32_t j = GetBoneJoint(bone);
    if (j < 0) {
        return false;
    }
    const Joint& joint = m_Joints[static_cast<size_t>(j)];
    if (!joint.solved) {
        out = joint.rotation;
        return true;
    }
    Quat r = joint.rotation;
    for (const Constraint& c : joint.constraints) {
        r = QuatMultiply(AxisAngle(c.axis, c.current), r);
    }
    out = QuatNormaliseOrIdentity(r);
    return true;
}

void BoneHierarchyNode::SolveJoint(Joint& joint, Vec3 v) {
    for (Constraint& c : joint.constraints) {
        // Drops the part of v along the axis, which no turn about that axis can change.
        Vec3 p = v - c.axis * v.Dot(c.axis);
        if (p.LengthSquared() > 0.0f) {
            p = p.Normalised();
        }
        // Rounding can carry the dot product just past +-1.
        float angle = std::acos(std::clamp(p.Dot(c.reference), -1.0f, 1.0f));
        // acos gives only the size of the angle; the side of the axis on which the cross product
        // falls gives its sign.
        if (p.Cross(c.reference).Dot(c.axis) < 0.0f) {
            angle = -angle;
        }
        // v is measured in the frame already turned by the current angle, so the angle found is
        // added to it rather than replacing it.
        const float target = std::clamp(c.current + angle, c.minimum, c.maximum);
        c.factor = target < c.current ? -1.0f : 1.0f;
        joint.solved = 1;
        // The turn this constraint makes carries v by the same angle, so that what is
        // left of the aim falls to the next constraint and to the child joints.
        v = RotateAbout(v, c.axis, target - c.current);
        c.target = target;
    }
    joint.localAim = v;
}

// Walks the joints in table order and hands each child what its parent left of the aim. A parent
// therefore needs a lower index than its children, or they work with its localAim from an earlier
// call.
void BoneHierarchyNode::AimAt(const Vec3& direction) {
    Vec3 d = direction;
    if (d.LengthSquared() > 0.0f) {
        d = d.Normalised();
    }
    m_Aim = d;
    float m[16];
    for (Joint& joint : m_Joints) {
        joint.solved = 0;
        if (joint.mode == MODE_LOCK) {
            // Marked solved so that Update steps its angles, while the targets come from
            // SolveLock.
            joint.solved = 1;
            continue;
        }
        if (joint.bone == nullptr) {
            continue;
        }
        Vec3 v;
        if (joint.parent == nullptr) {
            joint.bone->GetWorldMatrix(m);
            v = IntoFrame(d, m);
        } else {
            joint.bone->GetMatrix(m);
            v = IntoFrame(joint.parent->localAim, m);
        }
        SolveJoint(joint, v);
    }
}

void BoneHierarchyNode::SolveLock() {
    Joint* lock = nullptr;
    for (Joint& j : m_Joints) {
        if (j.mode == MODE_LOCK) {
            lock = &j;
        }
    }
    if (lock == nullptr || lock->boneIndex < 0) {
        return;
    }
    // The parent chain, root first.
    std::vector<Joint*> chain;
    for (Joint* p = lock->parent; p != nullptr && chain.size() < m_Joints.size(); p = p->parent) {
        chain.insert(chain.begin(), p);
    }
    float sampled[16], solved[16], local[16], tmp[16];
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(sampled, identity, sizeof sampled);
    memcpy(solved, identity, sizeof solved);
    // Builds the chain's matrix twice, once from the sampled rotations and once with the
    // constraint turns, so that their difference is what the lock has to cancel. Row vectors put
    // the local matrix to the left of its parent's.
    for (Joint* p : chain) {
        BoneMatrixFromPose(p->translation, p->rotation, local);
        g_MatrixMultiply(local, sampled, tmp);
        memcpy(sampled, tmp, sizeof tmp);
        Quat r = p->rotation;
        if (p->boneIndex >= 0) {
            GetBoneRotation(p->boneIndex, r);
        }
        BoneMatrixFromPose(p->translation, r, local);
        g_MatrixMultiply(local, solved, tmp);
        memcpy(solved, tmp, sizeof tmp);
    }
    // The joint's sampled world orientation, taken into the turned parents' frame and
    // then into the joint's current frame (turned by its constraints' current angles,
    // as the targets are reached from them): the direction its reference must turn to.
    lock->solved = 1;
    Quat current = lock->rotation;
    // Depends on the solved flag just raised; without it the answer would be the unturned
    // rotation.
    GetBoneRotation(lock->boneIndex, current);
    float sampledJoint[16], currentJoint[16];
    BoneMatrixFromPose(Vec3{0, 0, 0}, lock->rotation, sampledJoint);
    BoneMatrixFromPose(Vec3{0, 0, 0}, current, currentJoint);
    const Vec3 reference = lock->constraints.empty() ? Vec3{0, 0, 1} : lock->constraints[0].reference;
    Vec3 world = ThroughRows(ThroughRows(reference, sampledJoint), sampled);
    // If no parent has turned and the lock's own angles are 0, the two steps undo the two above
    // and v is the reference again, so the targets stay at 0.
    Vec3 v = IntoFrame(IntoFrame(world, solved), currentJoint);
    SolveJoint(*lock, v);
}

// ---- HeadAnimNode ------------------------------------------------------------------------

void HeadAnimNode::SetMode(int32_t mode) {
    m_Mode = mode;
    m_GlanceStart = g_GameTimeMs;
}

bool HeadAnimNode::IsPlaying() { return !(m_Mode == MODE_GLANCE && g_GameTimeMs - m_GlanceStart > 5000); }

void HeadAnimNode::Update(float dt) {
    if (m_Mode == MODE_GLANCE && m_Model != nullptr) {
        float world[16];
        m_Model->GetWorldMatrix(world);
        const Vec3 position{world[12], world[13], world[14]};
        const Vec3 x{world[0], world[1], world[2]};
        const Vec3 z{world[8], world[9], world[10]};
        const uint32_t since = g_GameTimeMs - m_GlanceStart;
        // Measured from the start of the glance: the model's +x side until 1250 ms, its -x side
        // until 3750 ms, then along +z. AimAt normalises the direction, so the distance of the
        // point does not matter.
        const Vec3 point = since < 1250 ? position + x : since < 3750 ? position - x : position + z;
        m_GlanceTarget.SetPosition(point);
        // Replaces an object given by SetTarget, and stays the target after the mode changes until
        // SetTarget is called again.
        m_Target = &m_GlanceTarget;
    }
    if (m_Target != nullptr && m_Model != nullptr) {
        Vec3 from{};
        m_Model->GetWorldPosition(&from);
        AimAt(m_Target->GetPosition() - from);
    }
    for (Joint& joint : m_Joints) {
        if (!joint.solved) {
            continue;
        }
        for (Constraint& c : joint.constraints) {
            if (c.current == c.target) {
                continue;
            }
            c.current = WrapAngle(c.current + c.speed * c.factor * dt);
            // Stops an overshoot on the target: from 0.3 towards 0.5 at speed 2 and dt 0.2 the
            // step lands on 0.7 and is set back to 0.5.
            if (c.factor > 0.0f ? c.current > c.target : c.current < c.target) {
                c.current = c.target;
            }
        }
    }
    // Solved after the stepping because it needs the parents' new angles. The lock's own angles
    // move towards these targets in the next Update.
    if (m_LockPresent) {
        SolveLock();
    }
}

// ---- LookingNode ---------------------------------------------------------------------------

void LookingNode::SetLookValue(float value) {
    if (!m_Releasing) {
        m_LookValue = value;
    }
}

// The lock is solved before the flags go up, so a parent that is still unsolved counts with its
// sampled rotation.
void LookingNode::SetSolved() {
    if (m_LockPresent) {
        SolveLock();
    }
    for (Joint& joint : m_Joints) {
        joint.solved = 1;
    }
    m_Releasing = 0;
}

void LookingNode::ClearLook() {
    m_LookValue = 0.0f;
    for (Joint& joint : m_Joints) {
        for (Constraint& c : joint.constraints) {
            c.target = 0.0f;
            c.current = 0.0f;
        }
    }
}

// While not releasing, solved joints turn towards their targets. While releasing, only the look
// value moves and the joint angles are left as they stand.
void LookingNode::Update(float dt) {
    if (!m_Releasing) {
        for (Joint& joint : m_Joints) {
            if (!joint.solved) {
                continue;
            }
            for (Constraint& c : joint.constraints) {
                if (joint.mode == MODE_MOVE) {
                    // A look value of 0.25 asks for pi/4, about 0.785. The constraint's minimum
                    // and maximum are not applied to it.
                    c.target = m_LookValue * kPi;
                }
                c.factor = 1.0f;
                if (c.current != c.target) {
                    c.current = WrapAngle(c.current + dt * c.speed);
                    if (c.current > c.target) {
                        c.current = c.target;
                    }
                }
            }
        }
        return;
    }
    // Eases by 0.04 per call, whatever dt is: 0.1 goes to 0.06, then to 0.02, which the test below
    // turns into 0. That exact 0 is what IsPlaying waits for.
    if (m_LookValue > 0.04f) {
        m_LookValue -= 0.04f;
    } else if (m_LookValue < 0.04f) {
        m_LookValue += 0.04f;
    }
    if (std::fabs(m_LookValue) <= 0.04f) {
        m_LookValue = 0.0f;
    }
}
