#pragma once
// Mesh and LOD instances that carry their own key-frame tracks: KeyframeMeshInstance
// (entry type 31: the 276-byte mesh-instance record, then the key-frame block) and
// KeyframeLodInstance (type 32: the 340-byte LOD-instance record, then the block).
// Setting the time evaluates the tracks as a KeyframeNode does; neither refreshes its
// children's world matrices for the drawing walk (their own Draw does it).

#include "scene/T_MESHINSTANCE.h"

class KeyframeMeshInstance : public T_MESHINSTANCE {
public:
    // Refreshes its world matrix from the parent, then draws as a mesh instance.
    bool Draw() override;
    void SetAnimTime(float time) override;
    bool IsKeyframed() override { return true; }
    bool UpdateChildWorldMatrices() override { return false; }
    // The record, rate 30, then the key-frame block (which sets the rate).
    bool ShareRecord(ChunkCursor* cursor) override;
    // Base; no animation record, time 0.
    void Reset() override;
    // The mesh-instance copy, then the animation record (shared), time and rate.
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<KeyframeMeshInstance>(); }
};

class KeyframeLodInstance : public T_LODINSTANCE {
public:
    void SetAnimTime(float time) override;
    bool IsKeyframed() override { return true; }
    bool UpdateChildWorldMatrices() override { return false; }
    bool ShareRecord(ChunkCursor* cursor) override;
    void Reset() override;
    // The LOD copy, then the animation record (shared) and time.
    void CopyInto(T_INSTANCE* target) override;
    T_INSTANCE* Clone() override { return CloneAs<KeyframeLodInstance>(); }
};
