#pragma once
// The parts of a character's move network (MoveMan): move nodes (an animation, or a
// queue of animations, to play), the links between them (how and on which condition the
// move changes) and the global action nodes that fade further animations in and out
// over whatever move plays. The character's factory makes them for MoveMan::ReadScript;
// each asks its character through the character's hooks.
//
// Script lines (after the keyword):
//   SINANIMMOVENODE id name animId          SINACTANIMMOVENODE id name animId action
//   MULTIANIMACTMOVENODE id name mainAnimId n id1..idn action   (the first four kept)
//   QUEUEANIMMOVENODE id name word n id1..idn word
//   GLOBALACTIONNODE id name animId action CONDITION weight fadeSeconds playMode
//   BASICLINK|REVERSETRANSLINK from to action CONDITION   TRANSLINK ... weight
//   ANIMNODELINK ... animId n   BLENDLINK ... blendSeconds   WORMLINK from to action
// (a GLOBALACTIONNODE's fade is given in seconds and kept in milliseconds).
//
// Main thread only.

#include "scene/anim/AnimMixers.h"
#include "scene/anim/MoveMan.h"

#include <cstdint>
#include <vector>

class Character;
class CharacterMoveNode;

// Condition codes of links and global action nodes.
enum MoveCondition : int32_t {
    COND_CALLBACK = 0,
    COND_ZERO,
    COND_POS,
    COND_LOW,
    COND_HIGH,
    COND_DEPRESS,
    COND_RELEASE,
    COND_NC_ZERO,
    COND_NC_POS,
    COND_NC_LOW,
    COND_NC_HIGH,
    COND_NC_DEPRESS,
    COND_NC_RELEASE,
    COND_COUNT
};
// The code of a condition keyword; -1 (logged by the caller) when it is none.
int32_t FindMoveCondition(const char* word);

class CharacterMoveLink : public MoveLink {
public:
    enum State : int32_t { WAITING = 0, RUNNING, FINISHING, DONE };

    CharacterMoveLink(Kind kind, MoveMan& network, Character* character)
        : m_Network(network), m_Character(character), m_Kind(kind) {}
    MoveNode* GetSource() override;
    MoveNode* GetTarget() override;
    Kind GetKind() const override { return m_Kind; }
    float GetNumber() const override { return m_Number; }
    AnimNode* GetAnimNode() override { return m_Anim; }
    void SetAnimNode(AnimNode* node) override { m_Anim = node; }
    void ReadScript(ScriptReader& reader) override;
    MoveAction* GetAction() override;
    void TestCondition(MoveAction& action, float value) override { action.value = value; }

    // One update: whether the link fires (the move changes along it).
    virtual bool Update();
    // The link's condition against its action's value (asking the character for the
    // codes that ask).
    bool Test();
    void Reset() { m_State = WAITING; }
    // How far the link's change has gone, 0..1; -1 when it has no measure.
    virtual float Progress();
    bool DrivesAnimation() const { return m_Kind != ANIM_NODE; }

    int32_t m_FromId = -1;
    int32_t m_ToId = -1;
    CharacterMoveNode* m_From = nullptr;
    CharacterMoveNode* m_To = nullptr;
    int32_t m_State = WAITING;
    int32_t m_ActionIndex = -1;
    int32_t m_Condition = COND_CALLBACK;
    // TRANSLINK's weight, BLENDLINK's blend time (seconds), ANIMNODELINK's integer.
    float m_Number = 0.0f;
    float m_BlendStart = 0.0f;

protected:
    MoveMan& m_Network;
    Character* m_Character;
    Kind m_Kind;
    AnimNode* m_Anim = nullptr;
};

class CharacterMoveNode : public MoveNode {
public:
    enum State : int32_t { IDLE = 0, ENTERING, RUNNING, LEAVING };
    enum Kind : int32_t { SINGLE = 0, SINGLE_ACTION, MULTI, QUEUE };
    static constexpr int32_t MAX_LINKS = 7;
    static constexpr int32_t NAME_LENGTH = 32;
    static constexpr int32_t MULTI_ANIMS = 4;

    CharacterMoveNode(Kind kind, MoveMan& network, Character* character);
    int32_t GetId() const override { return m_Id; }
    MoveNode* Update() override;
    AnimNode* GetAnimNode() override { return m_Kind == QUEUE ? nullptr : m_Anim; }
    MoveLink* GetActiveLink() override { return m_Incoming; }
    void SetState(int32_t state) override;
    MoveLink* GetLink(int32_t i) override { return i >= 0 && i < m_LinkCount ? m_Links[i] : nullptr; }
    void ReadScript(ScriptReader& reader) override;

    int32_t GetAction() const { return m_Kind == SINGLE_ACTION || m_Kind == MULTI ? m_ActionIndex : -1; }
    // False (logged) for an eighth link.
    bool AddLink(CharacterMoveLink* link);

    // The queue node's operations (the actors call them between updates).
    void PlayNow(int32_t animId);
    void Play(int32_t animId, int32_t mode);
    void Rewind(bool flag);
    AnimNode* GetAnim(int32_t animId);

    Kind m_Kind;
    int32_t m_Id = -1;
    char m_Name[NAME_LENGTH] = "NAMELESS";
    CharacterMoveLink* m_Links[MAX_LINKS] = {};
    int32_t m_LinkCount = 0;
    CharacterMoveLink* m_Incoming = nullptr;
    CharacterMoveLink* m_Outgoing = nullptr;
    uint8_t m_Restart = 0;
    int32_t m_State = IDLE;
    AnimNode* m_Anim = nullptr;
    int32_t m_ActionIndex = -1;
    int32_t m_AnimIds[MULTI_ANIMS] = {-1, -1, -1, -1};
    int32_t m_AnimCount = 0;
    int32_t m_MainAnimId = -1;
    int32_t m_Selected[2] = {-1, -1};
    std::vector<int32_t> m_QueueIds;
    AnimNode* m_Overlay = nullptr;

private:
    void ReleaseChain();
    MoveMan& m_Network;
    Character* m_Character;
};

class CharacterGlobalAction : public GlobalActionNode {
public:
    enum Phase : int32_t { OFF = 0, FADING_IN, FULL, FADING_OUT };

    CharacterGlobalAction(MoveMan& network, Character* character) : m_Network(network), m_Character(character) {}
    const char* GetName() const override { return m_Name; }
    // The fade step: true when exactly one of active and fading is set.
    bool IsTriggered() override { return UpdateFade(); }
    void Start() override;
    void Stop() override;
    void Continue() override;
    bool WasActive() const override { return m_Fading != 0; }
    bool IsActive() const override { return m_Active != 0; }
    void Reset(int32_t how) override { Reset(how != 0); }
    void ReadScript(ScriptReader& reader) override;
    int32_t GetKind() const override { return m_Condition; }
    MoveAction* GetAction() override;
    // A press starts the action (when the character agrees).
    void OnEdge(float value) override;

    bool UpdateFade();
    void Reset(bool hard);
    // Starts the action: the character is asked first; the animation restarts.
    bool Trigger();

    int32_t m_Id = -1;
    char m_Name[CharacterMoveNode::NAME_LENGTH] = "NAMELESS";
    AnimNode* m_Anim = nullptr;
    BlendAnimNode m_Blend;
    uint8_t m_Active = 0;
    uint8_t m_Fading = 0;
    int32_t m_ActionIndex = -1;
    int32_t m_Condition = COND_CALLBACK;
    float m_TargetWeight = 0.0f;
    float m_Weight = 0.0f;
    int32_t m_FadeMs = 0;
    int32_t m_FadeInStart = 0;
    int32_t m_FadeOutStart = 0;
    int32_t m_Phase = OFF;
    int32_t m_PlayMode = 0;
    uint8_t m_RestartRequest = 0;

private:
    void Wire(float weight);
    MoveMan& m_Network;
    Character* m_Character;
};

// Makes the network's parts for one character.
class CharacterMoveFactory : public MoveNetworkFactory {
public:
    explicit CharacterMoveFactory(Character* character) : m_Character(character) {}
    MoveNode* NewNode(NodeKind kind, MoveMan& owner) override;
    MoveLink* NewLink(MoveLink::Kind kind, MoveMan& owner) override;
    GlobalActionNode* NewGlobalAction(MoveMan& owner) override;
    // After MoveMan::ReadScript: each node's out links, from the network's links in
    // reading order (an eighth on one node is refused, logged). The links are listed
    // here rather than while they are read, so that a link the network refuses is never
    // left behind in a node.
    static void LinkNodes(MoveMan& network);

private:
    Character* m_Character;
};
