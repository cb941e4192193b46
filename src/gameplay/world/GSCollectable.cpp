/*
 * Drives a pickup from placing to collection. Update works out scale and facing and hands the
 * result to the model instance, which Render then draws. Pickup hides the item, expires the rest
 * of its group, starts the sound and broadcasts to the target state, after which IsFinished waits
 * for the sound to end. A group is a doubly linked list running through the pickups themselves,
 * with no separate owner, so each one has to unlink itself when destroyed.
 */
#include "gameplay/world/GSCollectable.h"

#include "camera/Camera.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSGameState.h"
#include "scene/T_INSTANCE.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The state the pickups' messages go out from: the top state, else the root of the
// state machine, else the game state.
States::BaseState* Sender() {
    if (GSTopState* top = GSTopState::Instance()) return top;
    if (States::BaseState* root = GetRootState()) return root;
    return GSGameState::GetInstance();
}

} // namespace

GSCollectable::~GSCollectable() {
    // Joins the neighbours to each other: destroying B in A-B-C leaves A-C.
    if (m_GroupPrev != nullptr) m_GroupPrev->m_GroupNext = m_GroupNext;
    if (m_GroupNext != nullptr) m_GroupNext->m_GroupPrev = m_GroupPrev;
    m_GroupPrev = m_GroupNext = nullptr;
    m_PickupSound.Stop();
    m_PickupSound.Release();
}

bool GSCollectable::Render() {
    if (m_Instance == nullptr || !IsEnabled() || !m_Visible) return false;
    return m_Instance->Draw();
}

// The scale changes by one unit per unit of step time. The clamp also turns the direction, so a
// long step stops at the bound and heads back from there.
void GSCollectable::UpdatePulse(float dt) {
    if (!m_PulseEnabled) return;
    m_Scale += m_Growing ? dt : -dt;
    if (m_Scale >= kPulseHigh) {
        m_Scale = kPulseHigh;
        m_Growing = 0;
    } else if (m_Scale <= kPulseLow) {
        m_Scale = kPulseLow;
        m_Growing = 1;
    }
}

void GSCollectable::FaceTowards(const Vec3& point) {
    Vec3 forward{point.x - m_Matrix.m[12], 0.0f, point.z - m_Matrix.m[14]};
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // A point straight above or below gives no direction; the old facing stays and a division by
    // almost zero is avoided.
    if (length <= 1e-6f) return;
    forward.x /= length;
    forward.z /= length;
    // Rows: side = up x forward, up, forward (a left-handed world, y up).
    float* m = m_Matrix.m;
    m[0] = forward.z;
    m[1] = 0.0f;
    m[2] = -forward.x;
    m[4] = 0.0f;
    m[5] = 1.0f;
    m[6] = 0.0f;
    m[8] = forward.x;
    m[9] = 0.0f;
    m[10] = forward.z;
}

void GSCollectable::Update() {
    const float dt = States::GetStepTime();
    UpdatePulse(dt);
    if (m_Instance != nullptr) {
        if (m_FaceCamera) {
            if (Camera* camera = GetCurrentCamera()) FaceTowards(camera->GetPosition());
        }
        // The scale goes on a copy. Scaling m_Matrix itself would compound each tick and reach the
        // attached object, which gets the unscaled matrix below.
        Matrix4 placed = m_Matrix;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) placed.m[row * 4 + column] *= m_Scale;
        }
        m_Instance->SetMatrix(placed.m);
        m_Instance->AdvanceAnim(dt);
    }
    if (m_ExpireByDistance && m_DistanceGrowth > m_ExpiryGrowth) m_Expired = 1;
    if (m_Attached != nullptr) m_Attached->SetMatrix(m_Matrix);
}

bool GSCollectable::IsFinished() {
    // A sound that never got a slot does not hold the pickup back.
    return m_PickedUp && (!m_PickupSoundValid || m_PickupSound.GetSlot() == nullptr);
}

bool GSCollectable::Pickup() {
    m_PickedUp = 1;
    Disable();
    // This pickup may sit anywhere in the chain, so both directions are walked.
    for (GSCollectable* c = m_GroupPrev; c != nullptr; c = c->m_GroupPrev) c->Expire();
    for (GSCollectable* c = m_GroupNext; c != nullptr; c = c->m_GroupNext) c->Expire();
    if (m_PickupSoundValid && m_PickupSound.AcquireSlot()) {
        m_PickupSound.SetVolume(Sound::kMaxVolume);
        m_PickupSound.Play();
    }
    if (m_TargetState[0] != '\0') {
        if (States::BaseState* from = Sender()) from->Broadcast(m_TargetState, "PICKUPCOLLECTABLE", m_Id);
    }
    return true;
}

void GSCollectable::SetModel(Archive* archive, T_INSTANCE* instance) {
    m_Archive = archive;
    m_Instance = instance;
}

bool GSCollectable::SetModelByName(Archive* archive, const char* name) {
    T_INSTANCE* instance =
        archive != nullptr && name != nullptr ? static_cast<T_INSTANCE*>(archive->GetInstance(name, false)) : nullptr;
    // On failure the earlier model stays in place.
    if (instance == nullptr) return false;
    m_Archive = archive;
    m_Instance = instance;
    return true;
}

bool GSCollectable::SetPickupSound(SampleArchive* archive, const char* sample) {
    // The old sound goes first, so a failed change leaves the pickup silent.
    m_PickupSound.Stop();
    m_PickupSound.Release();
    m_PickupSoundValid = archive != nullptr && sample != nullptr && m_PickupSound.SetSample(archive, sample, true);
    return m_PickupSoundValid != 0;
}

void GSCollectable::LinkGroup(GSCollectable* other) {
    if (other == nullptr || other == this) return;
    GSCollectable* head = other;
    while (head->m_GroupPrev != nullptr) head = head->m_GroupPrev;
    // Already one group: nothing to join.
    for (GSCollectable* c = head; c != nullptr; c = c->m_GroupNext) {
        // Linking a chain to itself would close a ring, and the walks in Pickup would not end.
        if (c == this) return;
    }
    GSCollectable* tail = this;
    while (tail->m_GroupNext != nullptr) tail = tail->m_GroupNext;
    // Whole chains are joined whichever members are given: A-B with C-D becomes A-B-C-D.
    tail->m_GroupNext = head;
    head->m_GroupPrev = tail;
}

void GSCollectable::SetDistanceSq(float d) {
    // A negative stored value means there is no earlier measurement, so the first one only sets
    // the base. After that 100, 400, 250 adds 300 and then takes off 150, leaving 150 for Update
    // to compare with m_ExpiryGrowth.
    if (m_DistanceSq >= 0.0f) m_DistanceGrowth += d - m_DistanceSq;
    m_DistanceSq = d;
}

void GSCollectable::SetTargetState(const char* name) {
    std::snprintf(m_TargetState, sizeof m_TargetState, "%s", name ? name : "");
}

bool GSQuadDamagePickup::Pickup() {
    const bool counted = GSCollectable::Pickup();
    if (m_TargetState[0] != '\0') {
        // A second message to the same state, sent after the base's PICKUPCOLLECTABLE and carrying
        // 0 instead of the pickup's id.
        if (States::BaseState* from = Sender()) from->Broadcast(m_TargetState, "QUADDAMAGE", 0);
    }
    return counted;
}
