#pragma once
// Archive nodes that carry their own key-frame tracks: KeyframeNode (entry type 34) and
// CameraNode (type 37), a key-framed node with a field of view. The record is the
// 176-byte node record followed by the key-frame block (rate, header, arrays).
//
// Setting the time evaluates the tracks into the local matrix of a node that is
// enabled under a parent, into the world matrix of a root; times at or past the
// length hold the last pose.

#include "scene/T_NODE.h"

// The key-framed step of every archive class with its own track block: with a block of
// length above 0 the time becomes `time` (the length at or past it) and the tracks are
// evaluated into the local matrix of an enabled node, the world matrix of a root.
// Without a block, or with length 0 or less, nothing changes.
void SetKeyframedAnimTime(T_NODE* node, float time);

class KeyframeNode : public T_NODE {
public:
    void SetAnimTime(float time) override;
    bool IsKeyframed() override { return true; }
    // The node record, then the key-frame block after it. False when either does not
    // fit.
    bool ShareRecord(ChunkCursor* cursor) override;
    // Base, then time 0.
    void Reset() override;
    // Base, then the animation record and time (the tracks are shared).
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<KeyframeNode>(); }
};

class CameraNode : public KeyframeNode {
public:
    static constexpr float DEFAULT_FIELD_OF_VIEW = 1.5707964f; // 90 degrees

    // Degrees.
    float GetFieldOfView() override;
    // The key-framed step; with more than one field-of-view key the field of view is
    // interpolated at the node's time.
    void SetAnimTime(float time) override;
    // The archive form has no field-of-view keys: one key, no arrays, 90 degrees.
    bool ShareRecord(ChunkCursor* cursor) override;
    void Reset() override;
    // Base, then the field-of-view keys (shared) and value.
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<CameraNode>(); }

    // Field-of-view keys in radians at 16-bit frame times (not owned).
    void SetFieldOfViewKeys(int32_t count, const int16_t* times, const float* values);
    float GetFieldOfViewRadians() const { return m_FieldOfView; }

private:
    int32_t m_KeyCount = 1;
    const int16_t* m_KeyTimes = nullptr;
    const float* m_KeyValues = nullptr;
    float m_FieldOfView = DEFAULT_FIELD_OF_VIEW;
};
