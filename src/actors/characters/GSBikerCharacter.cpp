/*
 * Takes a rider from his bike to the trailer and off it again by pairing a step with a gate.
 * OnNodeRunning runs the step of the current move node, which sets the pose it wants next;
 * OnActionTransition then checks that pose against the edge the network is about to take. Sitting
 * and standing up are worked out here, while the leap, ride, sway and fall steps come from
 * GSHijacker. m_Direction keeps the state of the stand-up between updates, and m_Owner, which may
 * be null, supplies the chase phase and hears of the attack and the departure.
 */
#include "actors/characters/GSBikerCharacter.h"

#include "actors/vehicles/GSBiker.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/MoveMan.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "world/World.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t IdOf(MoveNode* node) { return node ? node->GetId() : -1; }

} // namespace

GSBikerCharacter::GSBikerCharacter() {
    CreateProjectors(1);
    m_NoCollisionEvent = 1;
    m_Owner = nullptr;
    GSBikerCharacter::Reset();
}

GSBikerCharacter::~GSBikerCharacter() { ReleaseProjectors(); }

void GSBikerCharacter::Reset() {
    GSHijacker::Reset();
    // These values must follow the base reset, which sets POSE_START and a first fall node of -1.
    SetPose(POSE_IDLE);
    m_Direction = 1;
    m_FirstFallNodeId = FALLING_FIRST;
    CheckNetwork(SEATED, SWAYING_SECOND);
}

Mover* GSBikerCharacter::Clone() {
    auto* clone = new GSBikerCharacter;
    if (m_World && m_World->AddMover(clone)) {
        clone->CopyFrom(this);
        // CopyFrom does not carry m_NetworkOk over, so the clone checks for itself. Its owner
        // stays null until SetOwner is called.
        clone->CheckNetwork(SEATED, SWAYING_SECOND);
    }
    return clone;
}

void GSBikerCharacter::ReadScript(ScriptReader& reader) {
    GSHijacker::ReadScript(reader);
    CheckNetwork(SEATED, SWAYING_SECOND);
}

bool GSBikerCharacter::BikeReadyForLeap() {
    auto* bike = ObjectCast<GSBiker>(GetRiddenVehicle());
    return bike != nullptr && !bike->exploded && bike->m_Health > 0.0f && bike->IsAlongsideTarget();
}

void GSBikerCharacter::Lean(MoveNode* node) {
    auto* bike = ObjectCast<VehicleMover>(GetRiddenVehicle());
    AnimNode* anim = node->GetAnimNode();
    if (bike == nullptr) return;
    if (anim) anim->SetPlayMode(ANIM_STOPPED);
    RefreshBoneOffset();
    if (anim == nullptr) return;
    const float length = anim->GetLength();
    const float steer = std::clamp(bike->m_Steer, -1.0f, 1.0f);
    // Steer 1 asks for time 0 and steer -1 for the full length. With length 10 and steer 0.5 the
    // goal is 2.5; from time 5 this update gets to 4.5.
    const float wanted = length * 0.5f - length * 0.5f * steer;
    const float now = anim->GetTime();
    anim->SetTime(now + std::clamp(wanted - now, -LEAN_STEP, LEAN_STEP));
}

void GSBikerCharacter::StandUp(MoveNode* node) {
    // Once turned to -1 the direction holds until the backward play has ended, so a bike that
    // regains its place midway does not turn him round again.
    if (!BikeReadyForLeap()) m_Direction = -1;
    AnimNode* anim = node->GetAnimNode();
    if (anim) anim->SetPlayMode(m_Direction > 0 ? ANIM_FORWARD_ONCE : ANIM_BACKWARD_ONCE);
    RefreshBoneOffset();
    if (anim != nullptr && anim->IsPlaying()) return;
    if (m_Direction > 0) {
        RequestStart();
        m_StartPosition = GetPosition();
        m_OnOwnVehicle = 0;
        if (m_Owner) m_Owner->StartAttack();
    } else {
        SetPose(POSE_IDLE);
        m_Direction = 1;
    }
}

void GSBikerCharacter::OnNodeRunning(MoveNode* node) {
    if (!m_NetworkOk) {
        ClearRequests();
        return;
    }
    switch (IdOf(node)) {
    case SEATED:
        Lean(node);
        if (m_Owner && m_Owner->GetChasePhase() == BikerOwner::PHASE_ATTACK && GetRiddenVehicle() != nullptr &&
            BikeReadyForLeap() && !m_Owner->AnyRiderActive()) {
            // This pose makes him count as busy, so a rider who asks AnyRiderActive after him
            // stays seated.
            SetPose(POSE_LEAVE_BIKE);
        }
        break;
    case STANDING: StandUp(node); break;
    case LEAPING: StepJumpOn(node); break;
    case RIDING: StepRide(node); break;
    case FALLING_FIRST:
    case FALLING_SECOND: StepFall(node); break;
    case SWAYING_FIRST:
    case SWAYING_SECOND: StepSway(node); break;
    default: break;
    }
    ClearRequests();
}

bool GSBikerCharacter::OnActionTransition(int32_t action, MoveAction* record, MoveLink* link, float progress) {
    if (!Character::OnActionTransition(action, record, link, progress) || link == nullptr) return false;
    const int32_t from = IdOf(link->GetSource());
    const int32_t to = IdOf(link->GetTarget());
    // The ids are below 1000, so each pair has its own key: 503 to 506 gives 503506. A missing
    // node (-1) matches no case and passes by the default.
    switch (from * 1000 + to) {
    case SEATED * 1000 + STANDING: return m_Pose == POSE_LEAVE_BIKE;
    case STANDING * 1000 + LEAPING: return m_Pose == POSE_START;
    case STANDING * 1000 + SEATED: return m_Pose == POSE_IDLE;
    case LEAPING * 1000 + RIDING: return m_Pose == POSE_RIDE;
    case RIDING * 1000 + FALLING_FIRST: return CanEnterFallFirst(link);
    case RIDING * 1000 + FALLING_SECOND: return CanEnterFallSecond(link);
    case RIDING * 1000 + SWAYING_FIRST: return CanEnterSwayFirst(link);
    case RIDING * 1000 + SWAYING_SECOND: return CanEnterSwaySecond(link);
    case SWAYING_FIRST * 1000 + RIDING:
    case SWAYING_SECOND * 1000 + RIDING: return CanReturnToRide(link);
    default: return true;
    }
}

void GSBikerCharacter::Tell(const char* text) const {
    // StepRide sets m_Active and the sway and fall steps leave it alone, so here it still tells
    // how far the ride had come.
    if (!m_Active) return;
    if (States::BaseState* top = GetRootState()) top->Broadcast("GSBikerState", text, 0);
}

void GSBikerCharacter::OnDismounted() {
    // Leave calls this while the vehicle is still set and, after a fall, before OnFallingEnd.
    if (m_Owner) m_Owner->ResetChase();
}

void GSBikerCharacter::OnFallingStart() { Tell("BIKER:FALLINGSTART"); }
void GSBikerCharacter::OnFallingEnd() { Tell("BIKER:FALLINGEND"); }
void GSBikerCharacter::OnSwayingStart() { Tell("BIKER:SWAYINGSTART"); }
void GSBikerCharacter::OnSwayingEnd() { Tell("BIKER:SWAYINGEND"); }

void GSBikerCharacter::GetLeftFootPosition(Vec3* out) const {
    if (m_RootBone == nullptr || out == nullptr) return;
    if (T_INSTANCE* foot = m_RootBone->FindChild("Bip01 L Foot")) foot->GetWorldPosition(out);
}

void GSBikerCharacter::PlaceUnboarded(Vec3* position, float rotation[12]) {
    // Nothing changes: the last place and rotation again.
    *position = m_TargetPosition;
    // The target was stored before SyncFromBody added Lift(), so repeating it does not pile the
    // lift up.
    std::memcpy(rotation, m_Rotation, sizeof(m_Rotation));
}

void GSBikerCharacter::BlendStart(Vec3* position, float rotation[12]) {
    // The leap starts from the bike.
    if (Mover* bike = GetRiddenVehicle()) {
        *position = bike->GetPosition();
        // Read afresh in each update, so the start of the blend travels with the moving bike until
        // StepJumpOn replaces it with the trailer.
        RotationOf(bike->GetMatrix(), rotation);
    } else {
        GSHijacker::BlendStart(position, rotation);
    }
}
