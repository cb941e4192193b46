#include "DemoFigure.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimMixers.h"
#include "scene/anim/HeadAnimNode.h"

bool DemoFigure::Read(ScriptReader& reader, T_INSTANCE* model, Archive* archive) {
    m_Ready = false;
    m_Model = model;
    m_Graph.SetMainArchive(archive);
    m_Graph.Read(reader, model);
    m_Group = dynamic_cast<GroupAnimNode*>(m_Graph.FindNode(0));
    m_Head = dynamic_cast<HeadAnimNode*>(m_Graph.FindNode(HEAD_NODE));
    m_Turn = dynamic_cast<TransitionAnimNode*>(m_Graph.FindNode(TURN_NODE));
    m_Idle = m_Graph.FindNode(IDLE_NODE);
    m_Look = m_Graph.FindNode(LOOK_NODE);
    if (model == nullptr || m_Group == nullptr || m_Group->GetSlotCount() < 2 || m_Head == nullptr ||
        m_Turn == nullptr || m_Idle == nullptr || m_Look == nullptr) {
        DebugPrint("ERROR: demo figure graph %s lacks a node it needs (0 group, 1, 2, 4 transition, 5 head)\n",
                   reader.GetFileName());
        return false;
    }
    // The head looks from the figure's origin: 3 units to its left, level with its feet.
    Vec3 at{0.0f, 0.0f, 0.0f};
    model->GetWorldPosition(&at);
    m_LookTarget.SetPosition(Vec3{at.x - 3.0f, at.y, at.z});
    m_Head->SetTarget(&m_LookTarget);
    m_Idle->SetTime(0.0f);
    m_Idle->SetPlayMode(ANIM_FORWARD_LOOP);
    SetBody(m_Idle);
    m_Graph.SetRoot(m_Group);
    m_Phase = IDLE;
    m_PhaseTime = 0.0f;
    m_Ready = true;
    return true;
}

AnimNode* DemoFigure::GetBody() const { return m_Group != nullptr ? m_Group->GetSlot(0) : nullptr; }

void DemoFigure::SetBody(AnimNode* body) {
    if (AnimNode* old = GetBody()) {
        m_Group->RemoveChild(old);
    }
    // The head node keeps slot 1, so the first empty slot is the body's.
    m_Group->AddChild(body);
}

void DemoFigure::Turn() {
    if (!m_Ready || GetBody() == m_Turn) {
        return;
    }
    const bool toLook = m_Phase == IDLE;
    AnimNode* from = GetBody();
    AnimNode* to = toLook ? m_Look : m_Idle;
    m_Turn->StopTransition();
    m_Turn->Reset();
    m_Turn->SetTransitionIds(toLook ? IDLE_NODE : LOOK_NODE, toLook ? LOOK_NODE : IDLE_NODE);
    m_Turn->AddChild(from);
    m_Turn->AddChild(to);
    // The look turns once and holds its end; the idle sways on from its start.
    to->SetTime(0.0f);
    to->SetPlayMode(toLook ? ANIM_FORWARD_HOLD : ANIM_FORWARD_LOOP);
    m_Turn->StartTransition(TURN_SECONDS);
    SetBody(m_Turn);
    m_Phase = toLook ? TO_LOOK : TO_IDLE;
    m_PhaseTime = 0.0f;
}

void DemoFigure::Step(float dt) {
    if (!m_Ready) {
        return;
    }
    m_PhaseTime += dt;
    if ((m_Phase == IDLE || m_Phase == LOOK) && m_PhaseTime >= HOLD_SECONDS) {
        Turn();
    }
    if (AnimNode* body = GetBody()) {
        m_Head->SamplePose(body);
    }
    m_Graph.Update(dt);
    // A finished transition has handed the body slot over to its target.
    if ((m_Phase == TO_LOOK || m_Phase == TO_IDLE) && GetBody() != m_Turn) {
        m_Phase = m_Phase == TO_LOOK ? LOOK : IDLE;
        m_PhaseTime = 0.0f;
    }
    m_Model->AdvanceAnim(0.0f);
}
