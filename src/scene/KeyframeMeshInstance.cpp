/*
 * Adds key-framed motion to mesh and LOD instances by extending the base steps and leaving the
 * track work to SetKeyframedAnimTime and LoadKeyframeTracks. Loading runs the base reader first,
 * so that the cursor stands at the key-frame block when the tracks are read. Copies point at the
 * same animation record, but each keeps its own time.
 */
#include "scene/KeyframeMeshInstance.h"

#include "scene/ChunkCursor.h"
#include "scene/KeyframeNode.h"
#include "scene/keyframes/KeyframeTracks.h"

bool KeyframeMeshInstance::Draw() {
    UpdateFromParent();
    return T_MESHINSTANCE::Draw();
}

void KeyframeMeshInstance::SetAnimTime(float time) { SetKeyframedAnimTime(this, time); }

bool KeyframeMeshInstance::ShareRecord(ChunkCursor* cursor) {
    if (!T_MESHINSTANCE::ShareRecord(cursor)) {
        return false;
    }
    // This has to precede the load: set afterwards, it would overwrite the rate from the block.
    SetAnimRate(30.0f);
    return LoadKeyframeTracks(this, cursor);
}

void KeyframeMeshInstance::Reset() {
    T_MESHINSTANCE::Reset();
    m_AnimRecord = nullptr;
    m_AnimTime = 0.0f;
}

void KeyframeMeshInstance::CopyInto(T_INSTANCE* target) {
    T_MESHINSTANCE::CopyInto(target);
    KeyframeMeshInstance* copy = static_cast<KeyframeMeshInstance*>(target);
    // A target still without a record after the base copy takes no animation state.
    if (copy != nullptr && copy->GetRecord() != nullptr) {
        copy->m_AnimRecord = m_AnimRecord;
        copy->m_AnimTime = m_AnimTime;
        copy->m_AnimRate = m_AnimRate;
    }
}

void KeyframeLodInstance::SetAnimTime(float time) { SetKeyframedAnimTime(this, time); }

bool KeyframeLodInstance::ShareRecord(ChunkCursor* cursor) {
    return T_LODINSTANCE::ShareRecord(cursor) && LoadKeyframeTracks(this, cursor);
}

void KeyframeLodInstance::Reset() {
    T_LODINSTANCE::Reset();
    m_AnimRecord = nullptr;
    m_AnimTime = 0.0f;
}

void KeyframeLodInstance::CopyInto(T_INSTANCE* target) {
    T_LODINSTANCE::CopyInto(target);
    KeyframeLodInstance* copy = static_cast<KeyframeLodInstance*>(target);
    if (copy != nullptr && copy->GetRecord() != nullptr) {
        copy->m_AnimRecord = m_AnimRecord;
        copy->m_AnimTime = m_AnimTime;
    }
}
