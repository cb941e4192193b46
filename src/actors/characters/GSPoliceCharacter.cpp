/*
 * Moves an officer from hanging through dropping to riding, with a mode and a move network that
 * have to agree. Update advances m_Mode and works out m_DropTarget, SyncFromBody turns the mode
 * into a position and rotation, and OnNodeRunning and OnActionTransition drive the matching move
 * nodes. They meet in a few shared fields: m_Dropping lets the hanging animation run,
 * m_DropDuration carries its length back to StepDrop, and m_Landed opens the way to the landing
 * node. A drop request stays pending until a carrier with a cop node is attached.
 */
#include "actors/characters/GSPoliceCharacter.h"

#include "actors/characters/GSFlyingMover.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/characters/ScopeReading.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "world/World.h"
#include "world/movers/MoveNetwork.h"

#include <cmath>
#include <cstring>

namespace {

int32_t PoliceNodeId(MoveNode* node) { return node ? node->GetId() : -1; }

void RowsOf(const Mover* mover, float rows[12]) { RotationOf(mover->GetMatrix(), rows); }

} // namespace

GSPoliceCharacter::GSPoliceCharacter() {
    m_NoCollisionEvent = 1;
    GSPoliceCharacter::Reset();
}

void GSPoliceCharacter::Reset() {
    GSHijacker::Reset();
    m_FirstFallNodeId = FALLING_FIRST;
    CheckNetwork(HANGING, FALLING_SECOND);
}

// The rope and cop nodes are copied as pointers, so a clone hangs from and aims at the same scene
// nodes as its source. m_RideNodeTaken is left out: a landed clone looks up its riding node itself
// in SyncFromBody.
void GSPoliceCharacter::CopyOfficer(const GSPoliceCharacter* source) {
    m_RopeCarrier.Set(source->m_RopeCarrier.Get());
    m_RopeNode = source->m_RopeNode;
    m_Mode = source->m_Mode;
    m_Carrier.Set(source->m_Carrier.Get());
    m_DropRequested = source->m_DropRequested;
    m_Landed = source->m_Landed;
    m_Dropping = source->m_Dropping;
    m_DropDuration = source->m_DropDuration;
    m_DropTime = source->m_DropTime;
    m_DropTarget = source->m_DropTarget;
    m_DropStartOffset = source->m_DropStartOffset;
    std::memcpy(m_LandInstance, source->m_LandInstance, sizeof(m_LandInstance));
    m_CopNode = source->m_CopNode;
}

Mover* GSPoliceCharacter::Clone() {
    auto* clone = new GSPoliceCharacter;
    if (m_World && m_World->AddMover(clone)) {
        clone->CopyFrom(this);
        clone->CopyOfficer(this);
        clone->CheckNetwork(HANGING, FALLING_SECOND);
    }
    return clone;
}

void GSPoliceCharacter::ReadScript(ScriptReader& reader) {
    GSHijacker::ReadScript(reader);
    CheckNetwork(HANGING, FALLING_SECOND);
    if (!CharacterScope::Open(reader, "POLICECHARACTER", "Expecting POLICECHARACTER in script",
                              "Expecting OPENSCOPE in policeman script")) {
        return;
    }
    CharacterScope::ReadWords(reader, [this](ScriptReader& r) {
        if (!r.TokenIs("LAND_INSTANCE")) return;
        const char* name = r.NextToken();
        if (!StrCopyCut(m_LandInstance, sizeof(m_LandInstance), name)) {
            DebugPrint("WARNING: %s: LAND_INSTANCE %s is longer than %d characters; cut to %s\n", m_Name, name,
                       LAND_NAME_SIZE - 1, m_LandInstance);
        }
    });
}

GSPoliceHelicopter* GSPoliceCharacter::RopeCarrier() const {
    return static_cast<GSPoliceHelicopter*>(m_RopeCarrier.Get());
}

void GSPoliceCharacter::AttachTo(Mover* carrier) {
    m_Carrier.Set(carrier);
    m_CopNode = nullptr;
    // Clearing this makes SyncFromBody search the new carrier for its riding node. A null carrier
    // returns just below, before SetRiddenVehicle, so the vehicle set earlier is not changed by
    // detaching.
    m_RideNodeTaken = 0;
    if (carrier == nullptr) return;
    if (carrier->m_Instance) m_CopNode = carrier->m_Instance->FindChild("cop");
    if (m_CopNode == nullptr) DebugPrint("WARNING: %s: its carrier %s has no cop node; he keeps hanging\n", m_Name,
                                         carrier->GetName());
    SetRiddenVehicle(carrier);
}

void GSPoliceCharacter::AttachToRope(GSPoliceHelicopter* helicopter) {
    m_RopeCarrier.Set(helicopter);
    m_RopeNode = helicopter ? helicopter->GetRopeNode() : nullptr;
}

// The sideways parts shrink evenly to 0 while the height follows the cosine. For a start of (2, 8,
// 0), t = 0 gives a height of about 7.8, t = 0.3 gives (1.4, 10, 0), and t = 1 gives 0 because the
// cosine has reached a quarter turn.
Vec3 GSPoliceCharacter::DropOffset(float t, const Vec3& start) {
    return Vec3{(1.0f - t) * start.x, ARC_PEAK * std::cos((t - ARC_PEAK_TIME) * ARC_FREQUENCY) * start.y,
                (1.0f - t) * start.z};
}

void GSPoliceCharacter::StepDrop() {
    Mover* carrier = GetCarrier();
    // A drop of no length (no hanging animation to time it) lands at once.
    const float t = m_DropDuration > 0.0f ? m_DropTime / m_DropDuration : 1.0f;
    m_DropTime += g_StepTime;
    // Losing the carrier or its cop node in mid-drop counts as landing, so the officer cannot
    // stick in this mode. The landing step leaves m_DropTarget at its last arc point; the next
    // Update takes it from the cop node.
    if (m_DropTime >= m_DropDuration - GSFlyingMover::TIME_CRUMB || carrier == nullptr || m_CopNode == nullptr) {
        m_DropTime = m_DropDuration;
        m_Landed = 1;
        return;
    }
    Vec3 cop{0.0f, 0.0f, 0.0f};
    m_CopNode->GetWorldPosition(&cop);
    m_DropTarget = cop + carrier->ToWorld(DropOffset(t, m_DropStartOffset));
}

void GSPoliceCharacter::Update() {
    Character::Update();
    Mover* carrier = GetCarrier();
    if (m_Mode == MODE_HANGING) {
        if (!m_DropRequested || m_CopNode == nullptr || carrier == nullptr) return;
        Vec3 cop{0.0f, 0.0f, 0.0f};
        m_CopNode->GetWorldPosition(&cop);
        // The offset is kept in the carrier's axes and turned back by StepDrop, so the arc travels
        // and turns with a moving trailer.
        m_DropStartOffset = GSFlyingMover::WorldToLocal(carrier, GetPosition() - cop);
        m_DropTarget = GetPosition();
        m_Mode = MODE_DROPPING;
        m_DropTime = 0.0f;
        // Lets OnNodeRunning play the hanging animation, and stops it from measuring
        // m_DropDuration again while the drop is running.
        m_Dropping = 1;
        return;
    }
    if (m_Mode == MODE_DROPPING) {
        if (!m_Landed) {
            StepDrop();
            return;
        }
        m_Mode = MODE_LANDED;
        m_Dropping = 0;
    }
    if (m_CopNode) m_CopNode->GetWorldPosition(&m_DropTarget);
    if (States::BaseState* top = GetRootState()) top->Broadcast("GSCopState", "HeliCopLanded", 0);
}

void GSPoliceCharacter::OnNodeRunning(MoveNode* node) {
    // Without a usable network the node ids cannot be relied on, so the requests are dropped and
    // no node is stepped.
    if (!m_NetworkOk) {
        ClearRequests();
        return;
    }
    switch (PoliceNodeId(node)) {
    case HANGING:
        if (AnimNode* anim = node->GetAnimNode()) {
            if (m_Dropping) {
                anim->SetPlayMode(ANIM_FORWARD_ONCE);
            } else {
                anim->SetPlayMode(ANIM_STOPPED);
                // The drop lasts exactly as long as the animation plays.
                const float rate = anim->GetSpeed();
                // An animation of length 30 at speed 20 gives a drop of 1.5 s. A speed of 0 gives
                // 0, which StepDrop treats as an immediate landing.
                m_DropDuration = rate > 0.0f ? anim->GetLength() / rate : 0.0f;
            }
        }
        break;
    case RIDING:
        StepRide(node);
        SetRiddenVehicle(GetCarrier());
        break;
    case FALLING_FIRST:
    case FALLING_SECOND: StepFall(node); break;
    default: break;
    }
    ClearRequests();
}

bool GSPoliceCharacter::OnActionTransition(int32_t action, MoveAction* record, MoveLink* link, float progress) {
    if (!Character::OnActionTransition(action, record, link, progress) || link == nullptr) return false;
    const int32_t from = PoliceNodeId(link->GetSource());
    const int32_t to = PoliceNodeId(link->GetTarget());
    auto playTarget = [link]() {
        if (AnimNode* anim = link->GetTarget() ? link->GetTarget()->GetAnimNode() : nullptr) {
            anim->SetPlayMode(ANIM_FORWARD_ONCE);
        }
    };
    // The two node ids are packed into one number: 500 to 501 becomes 500501. A missing node
    // counts as -1, which matches no case and so falls to the default.
    switch (from * 1000 + to) {
    case HANGING * 1000 + LANDING:
        if (!m_Landed) return false;
        playTarget();
        return true;
    case LANDING * 1000 + RIDING: {
        AnimNode* anim = link->GetSource() ? link->GetSource()->GetAnimNode() : nullptr;
        // Riding waits for the landing animation to reach its end; a landing node without an
        // animation lets him through at once.
        if (anim != nullptr && anim->GetTime() < anim->GetLength()) return false;
        playTarget();
        return true;
    }
    case RIDING * 1000 + FALLING_FIRST: return CanEnterFallFirst(link);
    case RIDING * 1000 + FALLING_SECOND: return CanEnterFallSecond(link);
    default: return true;
    }
}

void GSPoliceCharacter::SyncFromBody() {
    if (m_Mode == MODE_HANGING) {
        if (m_RopeNode) {
            Vec3 at{0.0f, 0.0f, 0.0f};
            m_RopeNode->GetWorldPosition(&at);
            Mover::SetPosition(at);
        }
        if (GSPoliceHelicopter* helicopter = RopeCarrier()) {
            float rows[12];
            RowsOf(helicopter, rows);
            Mover::SetRotation(rows);
        }
    } else {
        Mover* carrier = GetCarrier();
        if (m_Mode == MODE_LANDED && !m_RideNodeTaken && carrier && carrier->m_Instance) {
            m_RideNode = carrier->m_Instance->FindChild("bikerPos");
            // Set even when no bikerPos is found, so the scene is searched once per attached
            // carrier and not on each placement.
            m_RideNodeTaken = 1;
        }
        Mover::SetPosition(m_DropTarget);
        if (carrier) {
            float rows[12];
            RowsOf(carrier, rows);
            Mover::SetRotation(rows);
        }
    }
    // Comes last, so that the base class works from the position and rotation chosen above.
    Character::SyncFromBody();
}
