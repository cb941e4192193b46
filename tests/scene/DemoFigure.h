#pragma once
// The demo figure's behaviour over its animation graph (gamescripts/
// DemoFigure.txt, over the DEMOFIGURE archive), which the graph tests drive: the game's
// figure is the level's walking character. The figure stands idle, turns to look
// aside through a transition, holds the look and turns back, over and over; its head
// node keeps the neck and head turned towards a look target while the body animates.
//
// The graph must have: node 1 (idle) and node 2 (look), group 0 as the root whose first
// slot is the body and whose second is the head node 5, and transition 4, which the
// figure uses to move between the two. The head node is fed the body's pose each step.
//
// Main thread only.

#include "core/Object.h"
#include "scene/anim/AnimGraph.h"

class Archive;
class GroupAnimNode;
class HeadAnimNode;
class ScriptReader;
class T_INSTANCE;
class TransitionAnimNode;

class DemoFigure {
public:
    enum Phase : int32_t { IDLE = 0, TO_LOOK, LOOK, TO_IDLE };
    static constexpr float HOLD_SECONDS = 1.0f;
    static constexpr float TURN_SECONDS = 1.0f;
    static constexpr int32_t IDLE_NODE = 1;
    static constexpr int32_t LOOK_NODE = 2;
    static constexpr int32_t TURN_NODE = 4;
    static constexpr int32_t HEAD_NODE = 5;

    DemoFigure() = default;
    DemoFigure(const DemoFigure&) = delete;
    DemoFigure& operator=(const DemoFigure&) = delete;

    // Reads the graph for the model from the reader (its animations from the archive),
    // puts the idle into the group's body slot and starts it looping. False (logged, the
    // figure then does nothing) when the graph lacks a node the figure needs.
    bool Read(ScriptReader& reader, T_INSTANCE* model, Archive* archive);
    // One step: the phase moves on by dt, the head node samples the body, the graph
    // poses the bones and the model's world matrices follow.
    void Step(float dt);
    // Starts the transition to the other state now (the phase that follows it).
    void Turn();

    bool IsReady() const { return m_Ready; }
    Phase GetPhase() const { return m_Phase; }
    float GetPhaseTime() const { return m_PhaseTime; }
    AnimGraph& GetGraph() { return m_Graph; }
    T_INSTANCE* GetModel() const { return m_Model; }
    // What the group's body slot holds now (the idle, the look, or the transition).
    AnimNode* GetBody() const;
    HeadAnimNode* GetHead() const { return m_Head; }
    TransitionAnimNode* GetTurn() const { return m_Turn; }
    // The point the head looks at (by default 3 units to the figure's left of its
    // start position, at its feet' height: the head node aims from the figure's origin).
    PositionedObject& GetLookTarget() { return m_LookTarget; }

private:
    void SetBody(AnimNode* body);

    AnimGraph m_Graph;
    T_INSTANCE* m_Model = nullptr;
    GroupAnimNode* m_Group = nullptr;
    HeadAnimNode* m_Head = nullptr;
    TransitionAnimNode* m_Turn = nullptr;
    AnimNode* m_Idle = nullptr;
    AnimNode* m_Look = nullptr;
    PositionedObject m_LookTarget;
    Phase m_Phase = IDLE;
    float m_PhaseTime = 0.0f;
    bool m_Ready = false;
};
