/*
 * Poses nodes from key-frame tracks and, for cameras, interpolates a field of view at the same
 * time. SetKeyframedAnimTime limits the time, stores it on the node and writes the pose into one
 * of the record's two matrices; CameraNode runs that step first and then uses the stored time for
 * its own keys. Copies share tracks and field-of-view keys by pointer, so that memory must outlive
 * every copy.
 */
#include "scene/KeyframeNode.h"

#include "scene/ChunkCursor.h"
#include "scene/keyframes/KeyframeEval.h"
#include "scene/keyframes/KeyframeTracks.h"

void SetKeyframedAnimTime(T_NODE* node, float time) {
    const KeyframeTracks* block = node->GetAnimRecord();
    NodeRecord* record = node->GetRecord();
    if (block == nullptr || block->length <= 0 || record == nullptr) {
        return;
    }
    const float length = static_cast<float>(block->length);
    // Only the upper end is limited: with length 100, a time of 130 becomes 100, while -5 is
    // passed on as it is.
    const float t = time >= length ? length : time;
    node->SetTimeField(t);
    EvaluateKeyframes(node->IsEnabled() ? record->local : record->world, block, t);
}

void KeyframeNode::SetAnimTime(float time) { SetKeyframedAnimTime(this, time); }

bool KeyframeNode::ShareRecord(ChunkCursor* cursor) {
    return T_NODE::ShareRecord(cursor) && LoadKeyframeTracks(this, cursor);
}

void KeyframeNode::Reset() {
    T_NODE::Reset();
    m_AnimTime = 0.0f;
}

void KeyframeNode::CopyInto(T_INSTANCE* target) {
    T_NODE::CopyInto(target);
    KeyframeNode* copy = static_cast<KeyframeNode*>(target);
    if (copy != nullptr && copy->GetRecord() != nullptr) {
        copy->m_AnimRecord = m_AnimRecord;
        copy->m_AnimTime = m_AnimTime;
    }
}

// 57.29578 is 180 / pi: the default of 1.5707964 radians gives 90.
float CameraNode::GetFieldOfView() { return m_FieldOfView * 57.29578f; }

void CameraNode::SetAnimTime(float time) {
    KeyframeNode::SetAnimTime(time);
    // With a single key or no arrays the field of view keeps its present value.
    if (m_KeyCount > 1 && m_KeyTimes != nullptr && m_KeyValues != nullptr) {
        int32_t lo = 0, hi = 0;
        const float f = FindKeyInterval(m_AnimTime, m_KeyCount, m_KeyTimes, &lo, &hi);
        // f is the weight of the later key: values 1.0 and 2.0 with f = 0.25 give 0.75 + 0.5 =
        // 1.25.
        m_FieldOfView = (1.0f - f) * m_KeyValues[lo] + f * m_KeyValues[hi];
    }
}

bool CameraNode::ShareRecord(ChunkCursor* cursor) {
    if (!KeyframeNode::ShareRecord(cursor)) {
        return false;
    }
    SetFieldOfViewKeys(1, nullptr, nullptr);
    m_FieldOfView = DEFAULT_FIELD_OF_VIEW;
    return true;
}

void CameraNode::Reset() {
    KeyframeNode::Reset();
    SetFieldOfViewKeys(0, nullptr, nullptr);
    m_FieldOfView = DEFAULT_FIELD_OF_VIEW;
}

void CameraNode::CopyInto(T_INSTANCE* target) {
    KeyframeNode::CopyInto(target);
    CameraNode* copy = static_cast<CameraNode*>(target);
    if (copy != nullptr) {
        copy->SetFieldOfViewKeys(m_KeyCount, m_KeyTimes, m_KeyValues);
        copy->m_FieldOfView = m_FieldOfView;
    }
}

void CameraNode::SetFieldOfViewKeys(int32_t count, const int16_t* times, const float* values) {
    m_KeyCount = count;
    m_KeyTimes = times;
    m_KeyValues = values;
}
