/*
 * Leaf nodes sample one archive animation for pose and root motion, and nodes are freed according
 * to whether they live in a pool slot or on the heap. Binding turns bone names into track indices
 * once, so later pose queries are plain table lookups. Update moves the shared time, previous time
 * and time step; bone queries sample at the time, while root motion uses the previous time and the
 * step. An animation must therefore be bound before the poses mean anything, and the clock
 * advanced before the root motion is read.
 */
#include "scene/anim/AnimNode.h"

#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/keyframes/ArchiveAnimation.h"

#include <cmath>
#include <cstring>
#include <cstddef>
#include <new>

// ---- AnimNode ---------------------------------------------------------------------------

AnimNode::~AnimNode() {
    // Destroy sets the slot to -1 before it runs the destructor, so this branch releases the slot
    // only when a pooled node is destructed some other way.
    if (m_PoolSlot >= 0) {
        AnimNodePool::Release(this, m_PoolSlot);
    }
}

void AnimNode::Destroy(AnimNode* node) {
    if (node == nullptr) {
        return;
    }
    if (node->m_PoolSlot >= 0) {
        // The slot's memory stays the pool's; it goes back once the node is gone, since
        // giving back the last slot may free the pool's block.
        const int16_t slot = node->m_PoolSlot;
        // Kept as a plain address because only the location, not the object, is used once the
        // destructor has run.
        const void* memory = node;
        // Without this the destructor would release the slot too, and it would be given back
        // twice.
        node->m_PoolSlot = -1;
        node->~AnimNode();
        AnimNodePool::Release(memory, slot);
    } else {
        delete node;
    }
}

// ---- StaticAnimNode ------------------------------------------------------------------------

StaticAnimNode::~StaticAnimNode() { delete[] m_BoneTable; }

bool StaticAnimNode::BindAnimation(ArchiveAnimation* animation, T_INSTANCE* const* bones, int32_t boneCount) {
    m_Animation = animation;
    m_PreviousTime = m_Time = m_TimeStep = 0.0f;
    // An older bone table stays allocated here, but GetBoneTrack checks the animation first, so
    // the node still answers no bone.
    if (animation == nullptr) {
        return true;
    }
    m_Speed = animation->GetFrameRate();
    delete[] m_BoneTable;
    m_BoneTable = nullptr;
    m_BoneCount = 0;
    m_RootTrack = -1;
    const int32_t tracks = animation->GetTrackCount();
    for (int32_t t = 0; t < tracks; ++t) {
        // The scan does not stop at a match, so a later track of the same name overrides an
        // earlier one.
        if (StrEqualNoCase(animation->GetTrackName(t), "RELATIVE")) {
            m_RootTrack = t;
        }
    }
    if (boneCount <= 0) {
        return true;
    }
    m_BoneTable = new (std::nothrow) int32_t[static_cast<size_t>(boneCount)];
    if (m_BoneTable == nullptr) {
        DebugPrint("ERROR: no memory for the bone table of %d bones\n", boneCount);
        return false;
    }
    // Set only once the table exists, so the count never promises entries that a failed allocation
    // did not deliver.
    m_BoneCount = boneCount;
    for (int32_t b = 0; b < boneCount; ++b) {
        m_BoneTable[b] = -1;
        const char* name = (bones && bones[b]) ? bones[b]->GetName() : nullptr;
        if (name == nullptr) {
            continue;
        }
        for (int32_t t = 0; t < tracks; ++t) {
            if (StrEqualNoCase(animation->GetTrackName(t), name)) {
                m_BoneTable[b] = t;
            }
        }
    }
    return true;
}

bool StaticAnimNode::SetBoneTracks(const int32_t* tracks, int32_t count) {
    delete[] m_BoneTable;
    m_BoneTable = nullptr;
    m_BoneCount = 0;
    if (count <= 0) {
        return true;
    }
    m_BoneTable = new (std::nothrow) int32_t[static_cast<size_t>(count)];
    if (m_BoneTable == nullptr) {
        return false;
    }
    // Tracks are checked against the animation bound now, so bind first: with none bound the count
    // is 0 and every entry becomes -1. With 20 tracks, 19 is kept and 20 becomes -1.
    const int32_t trackCount = m_Animation != nullptr ? m_Animation->GetTrackCount() : 0;
    for (int32_t n = 0; n < count; ++n) {
        m_BoneTable[n] = (tracks[n] >= 0 && tracks[n] < trackCount) ? tracks[n] : -1;
    }
    m_BoneCount = count;
    return true;
}

// The one gate for bone lookups: the pose queries index the table directly only after Answers has
// got a track of 0 or more from here.
int32_t StaticAnimNode::GetBoneTrack(int32_t bone) const {
    if (m_Animation == nullptr || m_BoneTable == nullptr || bone < 0 || bone >= m_BoneCount) {
        return -1;
    }
    return m_BoneTable[bone];
}

bool StaticAnimNode::GetBoneTranslation(int32_t bone, Vec3& out) {
    if (!Answers(bone)) {
        return false;
    }
    m_Animation->GetTrackTranslation(m_BoneTable[bone], m_Time, out);
    return true;
}

bool StaticAnimNode::GetBoneRotation(int32_t bone, Quat& out) {
    if (!Answers(bone)) {
        return false;
    }
    m_Animation->GetTrackRotation(m_BoneTable[bone], m_Time, out);
    return true;
}

bool StaticAnimNode::GetRootMotion(Vec3& out) {
    if (m_Animation == nullptr || m_RootTrack < 0) {
        return false;
    }
    m_Animation->GetRootDisplacement(m_RootTrack, m_PreviousTime, m_TimeStep, out);
    return true;
}

// The velocities belong to the whole animation, yet they are reported only when it has a root
// track, the same condition as for root motion. On false, out is left untouched.
bool StaticAnimNode::AverageVelocity(int axis, float& out) {
    if (m_Animation == nullptr || m_RootTrack < 0) {
        return false;
    }
    out = axis == 0 ? m_Animation->GetAverageVelocityX()
                    : axis == 1 ? m_Animation->GetAverageVelocityY() : m_Animation->GetAverageVelocityZ();
    return true;
}

bool StaticAnimNode::GetAverageVelocityX(float& out) { return AverageVelocity(0, out); }
bool StaticAnimNode::GetAverageVelocityY(float& out) { return AverageVelocity(1, out); }
bool StaticAnimNode::GetAverageVelocityZ(float& out) { return AverageVelocity(2, out); }

int32_t StaticAnimNode::GetTrackCount() { return m_Animation ? m_Animation->GetTrackCount() : 0; }

const char* StaticAnimNode::GetTrackName(int32_t i) { return m_Animation ? m_Animation->GetTrackName(i) : nullptr; }

float StaticAnimNode::GetLength() { return m_Animation ? m_Animation->GetLength() : 0.0f; }

float StaticAnimNode::GetFrameRate() { return m_Animation ? m_Animation->GetFrameRate() : 0.0f; }

// CloneLeaf passes a newly built node, whose table is still null. The table is duplicated rather
// than shared because each node deletes its own; the animation pointer is shared.
bool StaticAnimNode::CopyStaticInto(StaticAnimNode* target) const {
    target->m_Animation = m_Animation;
    target->m_PreviousTime = m_PreviousTime;
    target->m_Time = m_Time;
    target->m_TimeStep = m_TimeStep;
    target->m_Speed = m_Speed;
    target->m_RootTrack = m_RootTrack;
    if (m_BoneCount > 0 && m_BoneTable != nullptr) {
        target->m_BoneTable = new (std::nothrow) int32_t[static_cast<size_t>(m_BoneCount)];
        if (target->m_BoneTable == nullptr) {
            return false;
        }
        memcpy(target->m_BoneTable, m_BoneTable, sizeof(int32_t) * static_cast<size_t>(m_BoneCount));
        target->m_BoneCount = m_BoneCount;
    }
    return true;
}

namespace {
// A heap copy of a leaf node, or null without memory.
template <class Node>
AnimNode* CloneLeaf(const Node& source, bool (StaticAnimNode::*copy)(StaticAnimNode*) const) {
    // Built by plain new, so its pool slot stays -1 and Destroy will delete it. The template
    // argument keeps the concrete class, which a copy made through the base would lose.
    Node* node = new (std::nothrow) Node;
    if (node == nullptr) {
        return nullptr;
    }
    if (!(source.*copy)(node)) {
        delete node;
        return nullptr;
    }
    return node;
}
} // namespace

AnimNode* StaticAnimNode::Clone() { return CloneLeaf(*this, &StaticAnimNode::CopyStaticInto); }

// ---- RatioAnimNode -------------------------------------------------------------------------

void RatioAnimNode::SetWeight(float r) { m_Time = r < 0.0f ? 0.0f : GetLength() * (r < 1.0f ? r : 1.0f); }

// The weight itself is not stored; it lives on as the time it produced, which the copy carries
// over.
AnimNode* RatioAnimNode::Clone() { return CloneLeaf(*this, &StaticAnimNode::CopyStaticInto); }

// ---- SingleAnimNode ------------------------------------------------------------------------

void SingleAnimNode::Update(float dt) {
    // Seconds times frames per second gives frames: 0.5 s at speed 30 moves 15 frames.
    const float step = dt * m_Speed;
    const float length = GetLength();
    switch (m_Mode) {
    case ANIM_FORWARD_ONCE:
    case ANIM_FORWARD_HOLD:
        m_PreviousTime = m_Time;
        m_Time += step;
        if (length < m_Time) {
            m_Time = length;
        }
        // Measured after the clamp, so root motion covers only the frames really played. From 28
        // with a step of 5 and length 30 it is 2, and 0 on the next update.
        m_TimeStep = m_Time - m_PreviousTime;
        break;
    case ANIM_BACKWARD_ONCE:
    case ANIM_BACKWARD_HOLD:
        m_PreviousTime = m_Time;
        m_Time -= step;
        if (m_Time < 0.0f) {
            m_Time = 0.0f;
        }
        m_TimeStep = m_Time - m_PreviousTime;
        break;
    case ANIM_FORWARD_LOOP:
    case ANIM_BACKWARD_LOOP:
        // A zero length or an infinite step would make fmod return NaN, which would then stay in
        // the time. The negated comparison also catches a NaN length.
        if (!(length > 0.0f) || !std::isfinite(step)) {
            // Nothing to loop over: the node stops at the start.
            m_Mode = ANIM_STOPPED;
            m_PreviousTime = m_Time = m_TimeStep = 0.0f;
            break;
        }
        m_PreviousTime = m_Time;
        if (m_Mode == ANIM_FORWARD_LOOP) {
            m_Time += step;
            // Taken before the wrap so root motion sees the full advance. With length 30, time 28
            // and step 5, the step is 5 and the time wraps from 33 to 3.
            m_TimeStep = m_Time - m_PreviousTime;
            if (m_Time >= length) {
                // As subtracting the length until below it, in one step.
                m_Time = std::fmod(m_Time, length);
            }
        } else {
            m_Time -= step;
            m_TimeStep = m_Time - m_PreviousTime;
            if (m_Time <= 0.0f) {
                m_Time = std::fmod(m_Time, length);
                // fmod keeps the sign of its first operand, so a negative remainder is lifted by
                // one length: with length 30, 2 minus 5 gives -3, then 27. Exactly 0 becomes the
                // length, so this direction starts again from the end.
                if (m_Time <= 0.0f) {
                    m_Time += length;
                }
            }
        }
        break;
    default:
        break;
    }
}

bool SingleAnimNode::IsPlaying() {
    switch (m_Mode) {
    case ANIM_FORWARD_ONCE:
        // Exact comparison works because Update assigns the length itself when it clamps.
        return m_Time != GetLength();
    case ANIM_BACKWARD_ONCE:
        return m_Time != 0.0f;
    // The hold modes clamp like the once modes but still count as playing, so Resolve does not
    // move on to the next node while one of them is set.
    case ANIM_FORWARD_HOLD:
    case ANIM_FORWARD_LOOP:
    case ANIM_BACKWARD_HOLD:
    case ANIM_BACKWARD_LOOP:
        return true;
    default:
        return false;
    }
}

AnimNode* SingleAnimNode::Resolve() {
    if (m_Next != nullptr && !IsPlaying()) {
        AnimNode* next = m_Next;
        // Cleared so that the link is followed once; playing this node again later will not hand
        // over unless SetNext is called anew.
        m_Next = nullptr;
        return next;
    }
    return this;
}

void SingleAnimNode::SetPlayMode(int32_t mode) {
    if (mode == ANIM_REVERSE) {
        if (m_Mode == ANIM_STOPPED) {
            return; // no direction to reverse
        }
        // Forward and backward modes lie 10 apart: 3 becomes 13, and 12 becomes 2. The time is
        // kept, so a forward run that ended at the length can play back from there.
        m_Mode = m_Mode > ANIM_REVERSE ? m_Mode - 10 : m_Mode + 10;
        return;
    }
    if (mode == ANIM_STOPPED) {
        // Update leaves the clock alone when stopped, so a leftover step would make GetRootMotion
        // report the last displacement again every frame.
        m_TimeStep = 0.0f;
        m_PreviousTime = m_Time;
    }
    m_Mode = mode;
}

AnimNode* SingleAnimNode::Clone() {
    // The cast holds because CloneLeaf deduces the node type from *this. The next link is not
    // copied, so the clone starts with no successor.
    SingleAnimNode* node = static_cast<SingleAnimNode*>(CloneLeaf(*this, &StaticAnimNode::CopyStaticInto));
    if (node != nullptr) {
        node->m_Mode = m_Mode;
    }
    return node;
}
