/*
 * Drives the hobo from waiting behind the trailer through jumping, riding, swaying and falling.
 * OnNodeRunning runs the step of the current move node and turns the danger timer and the balance
 * into requests, while OnActionTransition opens a network link only when the pose asked for
 * matches it. The balance itself advances in BeforePlacement, outside the node steps. The owner is
 * told when the encounter starts and ends, and the hobo state hears of falls by broadcast.
 */
#include "actors/characters/GSHoboCharacter.h"

#include "core/RandNum.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void TellHoboState(const char* text) {
    if (States::BaseState* top = GetRootState()) top->Broadcast("GSHoboState", text, 0);
}

int32_t HoboNodeId(MoveNode* node) { return node ? node->GetId() : -1; }

} // namespace

GSHoboCharacter::GSHoboCharacter() {
    CreateProjectors(1);
    m_NoCollisionEvent = 1;
    m_Owner = nullptr;
    GSHoboCharacter::Reset();
}

GSHoboCharacter::~GSHoboCharacter() { ReleaseProjectors(); }

void GSHoboCharacter::Reset() {
    GSHijacker::Reset();
    // The idle pose matches no link test in OnActionTransition, so the hobo stays waiting until
    // boarding asks for the start pose.
    SetPose(POSE_IDLE);
    m_Attached = 0;
    m_RideCompleted = 0;
    m_FirstFallNodeId = FALLING_FIRST;
    std::memcpy(m_StartRotation, kIdentityRows, sizeof(m_StartRotation));
    m_NextDangerTime = g_GameTimeSeconds + RandNum::RandFloatRange(DANGER_MIN_SECONDS, DANGER_MAX_SECONDS);
    m_Balance.ClearHistory();
    m_Balance.active = 1;
    CheckNetwork(WAITING, SWAYING_SECOND);
}

// Only a clone that its world accepted receives this hobo's fields; otherwise the caller gets a
// freshly reset one.
Mover* GSHoboCharacter::Clone() {
    auto* clone = new GSHoboCharacter;
    if (m_World && m_World->AddMover(clone)) {
        clone->CopyFrom(this);
        clone->CheckNetwork(WAITING, SWAYING_SECOND);
    }
    return clone;
}

void GSHoboCharacter::ReadScript(ScriptReader& reader) {
    GSHijacker::ReadScript(reader);
    CheckNetwork(WAITING, SWAYING_SECOND);
}

bool GSHoboCharacter::CanBoard() {
    GameStateLink* game = GameStateLink::GetRunning();
    if (game && game->IsLocalStateRunning(CHASE_STATE_TYPE)) return false;
    Mover* trailer = GetTrailer();
    if (trailer == nullptr || trailer->m_Speed > MAX_TRAILER_SPEED) return false;
    const Vec3 local = trailer->ToLocal(GetPosition());
    if (std::fabs(local.x) > MAX_SIDE_OFFSET) return false;
    const float extent = trailer->m_Geometry ? trailer->m_Geometry->GetBoundsMax().z : 0.0f;
    // Distance behind the tail, taking the box to reach as far back as forward: with extent 6 and
    // local z -8, d is 2.
    const float d = -(local.z + extent);
    return d >= MIN_BEHIND && d <= MAX_BEHIND;
}

// Both limits are inclusive. SetBehaviour also clears the step request, so a fall wins over a sway
// asked for earlier in the same update.
void GSHoboCharacter::CheckBalance() {
    const float balance = GetBalance();
    if (balance >= BALANCE_LIMIT) {
        SetBehaviour(0);
    } else if (balance <= -BALANCE_LIMIT) {
        SetBehaviour(1);
    }
}

// Needs both the animation and the game clock past their marks, then draws a new wait, so one
// danger cannot repeat on the next update.
void GSHoboCharacter::DangerTimer(float animTime) {
    if (!(animTime > DANGER_TIME) || !(g_GameTimeSeconds > m_NextDangerTime)) return;
    SetStep(DangerSide(RandNum::RandPercent()));
    if (GameStateLink* game = GameStateLink::GetRunning()) game->TriggerAudioTip("HoboDanger");
    m_NextDangerTime = g_GameTimeSeconds + RandNum::RandFloatRange(DANGER_MIN_SECONDS, DANGER_MAX_SECONDS);
}

void GSHoboCharacter::OnNodeRunning(MoveNode* node) {
    if (!m_NetworkOk) {
        ClearRequests();
        return;
    }
    switch (HoboNodeId(node)) {
    case WAITING:
        if (CanBoard()) {
            RequestStart();
            // Where the jump blend begins; captured now because BlendStart hands these values back
            // later.
            m_StartPosition = GetPosition();
            RotationOf(m_Matrix, m_StartRotation);
            if (m_Owner) m_Owner->StartEncounter();
        }
        break;
    case JUMPING: StepJumpOn(node); break;
    case RIDING: {
        AnimNode* anim = node->GetAnimNode();
        // Both checks come before StepRide so that it sees their requests in this call;
        // ClearRequests drops them at the end.
        DangerTimer(anim ? anim->GetTime() : 0.0f);
        CheckBalance();
        StepRide(node);
        break;
    }
    case FALLING_FIRST:
    case FALLING_SECOND: StepFall(node); break;
    case SWAYING_FIRST:
    case SWAYING_SECOND:
        StepSway(node);
        CheckBalance();
        break;
    default: break;
    }
    ClearRequests();
}

// The base class can veto first. Both ids are packed into one switch key, so a link from 502 to
// 503 would be 502503; this needs ids below 1000. Pairs not listed are refused, so a sway can lead
// only to the fall of its own side or back to riding.
bool GSHoboCharacter::OnActionTransition(int32_t action, MoveAction* record, MoveLink* link, float progress) {
    if (!Character::OnActionTransition(action, record, link, progress) || link == nullptr) return false;
    const int32_t from = HoboNodeId(link->GetSource());
    const int32_t to = HoboNodeId(link->GetTarget());
    switch (from * 1000 + to) {
    case WAITING * 1000 + JUMPING: return m_Pose == POSE_START;
    case JUMPING * 1000 + RIDING: return m_Pose == POSE_RIDE;
    case RIDING * 1000 + FALLING_FIRST:
    case SWAYING_FIRST * 1000 + FALLING_FIRST: return CanEnterFallFirst(link);
    case RIDING * 1000 + FALLING_SECOND:
    case SWAYING_SECOND * 1000 + FALLING_SECOND: return CanEnterFallSecond(link);
    case RIDING * 1000 + SWAYING_FIRST: return CanEnterSwayFirst(link);
    case RIDING * 1000 + SWAYING_SECOND: return CanEnterSwaySecond(link);
    case SWAYING_FIRST * 1000 + RIDING:
    case SWAYING_SECOND * 1000 + RIDING: return CanReturnToRide(link);
    default: return false;
    }
}

void GSHoboCharacter::OnDismounted() {
    if (m_Owner) m_Owner->EndEncounter(m_RideCompleted != 0);
}

// Latches: a later false does not undo a completed ride. It must be called before OnDismounted,
// which passes the result to the owner.
void GSHoboCharacter::SetRideOutcome(bool completed) {
    if (completed) m_RideCompleted = 1;
}

void GSHoboCharacter::OnFallingStart() { TellHoboState("HOBO:FALLINGSTART"); }

void GSHoboCharacter::OnFallingEnd() { TellHoboState("HOBO:FALLINGEND"); }

// The balance drifts only while the hobo is attached to a vehicle and the running move is past
// DANGER_TIME, which leaves a calm spell first.
void GSHoboCharacter::BeforePlacement() {
    if (m_Attached && GetRiddenVehicle() != nullptr && RunningAnimTime() > DANGER_TIME) m_Balance.UpdateBalance();
}

void GSHoboCharacter::PlaceUnboarded(Vec3* position, float rotation[12]) {
    GSHijacker::PlaceUnboarded(position, rotation);
}

void GSHoboCharacter::BlendStart(Vec3* position, float rotation[12]) {
    *position = m_StartPosition;
    std::memcpy(rotation, m_StartRotation, sizeof(m_StartRotation));
}

// The condition groups as (attached or has a vehicle), so either one alone gives the lift.
float GSHoboCharacter::Lift() const { return m_Attached || GetRiddenVehicle() != nullptr ? LIFT : 0.0f; }
