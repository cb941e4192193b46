#pragma once
// MoveMan: a character's movement network. Move nodes (animation states: standing,
// walking, an action...) are joined by move links (how the animation changes on the
// way from one to the next); global action nodes carry inputs that can interrupt.
// Whenever the current move node changes, the new node's animation node becomes the
// root of the character's AnimGraph, directly or through one of the graph's embedded
// transitions or blends, as the link that was taken says.
//
// The move node, link and global action node classes belong to the world's characters;
// MoveMan reaches them through the interfaces below and builds them through a
// MoveNetworkFactory.
//
// Script:
//   { NUMMOVENODES n NUMACTIONS n NUMGLOBALACTIONS n NUMGLOBALACTIONNODES n NUMMOVELINKS n
//     SINANIMMOVENODE ... SINACTANIMMOVENODE ... MULTIANIMACTMOVENODE ... QUEUEANIMMOVENODE ...
//     GLOBALACTIONNODE ... BASICLINK|TRANSLINK|ANIMNODELINK|REVERSETRANSLINK|WORMLINK|BLENDLINK ... }
// Nodes and links beyond their counts are read and refused (logged).

#include <cstddef>
#include <cstdint>
#include <vector>

class AnimGraph;
class AnimNode;
class Controller;
class MoveLink;
class MoveMan;
class ScriptReader;

// An input value with the game button that feeds it (`button`, a game button of the
// controllers).
struct MoveAction {
    float value = 0.0f;
    uint32_t word = 0;
    uint32_t button = 0;
};

class MoveNode {
public:
    virtual ~MoveNode() = default;
    virtual int32_t GetId() const = 0;
    // The node that is current after this frame: this one or a successor (whose
    // active link is the one taken).
    virtual MoveNode* Update() = 0;
    virtual AnimNode* GetAnimNode() = 0;
    virtual MoveLink* GetActiveLink() = 0;
    virtual void SetState(int32_t state) = 0;
    // Link i of the node's own (the first seven are searched); null past the end.
    virtual MoveLink* GetLink(int32_t i) = 0;
    virtual void ReadScript(ScriptReader& reader) = 0;
};

class MoveLink {
public:
    enum Kind : int32_t { BASIC = 0, TRANSITION, REVERSE_TRANSITION, ANIM_NODE, WORM, BLEND };

    virtual ~MoveLink() = default;
    virtual MoveNode* GetSource() = 0;
    virtual MoveNode* GetTarget() = 0;
    virtual Kind GetKind() const = 0;
    // Seconds for transition and blend links, the direction for animation-node links.
    virtual float GetNumber() const = 0;
    virtual AnimNode* GetAnimNode() = 0;
    virtual void SetAnimNode(AnimNode* node) = 0;
    virtual void ReadScript(ScriptReader& reader) = 0;
    // The link's action record; null when its condition takes no input.
    virtual MoveAction* GetAction() { return nullptr; }
    // The link's condition, handed its action record and a value (MoveMan::FeedLinks).
    virtual void TestCondition(MoveAction& /*action*/, float /*value*/) {}
};

class GlobalActionNode {
public:
    virtual ~GlobalActionNode() = default;
    virtual const char* GetName() const = 0;
    virtual bool IsTriggered() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Continue() = 0;
    virtual bool WasActive() const = 0;
    virtual bool IsActive() const = 0;
    virtual void Reset(int32_t how) = 0;
    virtual void ReadScript(ScriptReader& reader) = 0;

    // How MoveMan::FeedInput fills the node's action value from its game button: the
    // press kinds from the button's going down, the release kinds from its coming up
    // (1 or 0, the node then told by OnEdge); every other kind the button's value.
    static constexpr int32_t KIND_PRESS = 5;
    static constexpr int32_t KIND_RELEASE = 6;
    static constexpr int32_t KIND_PRESS_ALT = 11;
    static constexpr int32_t KIND_RELEASE_ALT = 12;
    virtual int32_t GetKind() const { return 0; }
    // The node's action record (its button word the game button); null: not fed.
    virtual MoveAction* GetAction() { return nullptr; }
    // After the feed set the value of a press or release kind.
    virtual void OnEdge(float /*value*/) {}
};

// Builds the network's parts for the script's keywords; null when it has none.
class MoveNetworkFactory {
public:
    enum NodeKind : int32_t { SINGLE_ANIM = 0, SINGLE_ACTION_ANIM, MULTI_ANIM_ACTION, QUEUE_ANIM };

    virtual ~MoveNetworkFactory() = default;
    virtual MoveNode* NewNode(NodeKind kind, MoveMan& owner) = 0;
    virtual MoveLink* NewLink(MoveLink::Kind kind, MoveMan& owner) = 0;
    virtual GlobalActionNode* NewGlobalAction(MoveMan& owner) = 0;
};

class MoveMan {
public:
    static constexpr int32_t MAX_ENTRIES = 4096;
    static constexpr int32_t NO_START_ID = 999999;

    // The character's graph and the factory of its network's parts (neither owned).
    MoveMan(AnimGraph* graph, MoveNetworkFactory* factory);
    ~MoveMan();
    MoveMan(const MoveMan&) = delete;
    MoveMan& operator=(const MoveMan&) = delete;

    // Reads a network script (a network read before is deleted first).
    void ReadScript(ScriptReader& reader);
    // Every node's animation to time 0; the start node current and looping as the
    // graph's root; the global action nodes and the actions reset. Nothing without a
    // start node.
    void Reset();
    // One step: a triggered global action node or a change of node applies the
    // current node's active link to the graph. Nothing without a current node.
    void Update();
    void DeleteAll();

    // The input feed, before Update each step: every global action node's action value
    // from the controller's state of its game button, by the node's kind; 0 for every
    // one without a controller.
    void FeedInput(Controller* controller);
    // Hands the value, with each link's own action record, to the conditions of the
    // current node's active link and of each of its own links. Nothing without a
    // current node.
    void FeedLinks(float value);

    MoveNode* FindById(int32_t id) const;
    GlobalActionNode* GetGlobalActionNode(int32_t i) const;
    // By exact name; null when none.
    GlobalActionNode* FindGlobalActionNode(const char* name) const;
    // Whether one of the current node's first seven links leads to the node with that id.
    bool CurrentHasLinkTo(int32_t id) const;

    // ---- Actions given from outside the network (a cut-scene's animation commands) ------
    // An action is a node of the graph (by id) that plays in place of the network's
    // moves: while one is held, Update changes nothing and the graph's root is the action,
    // or the user blend with the action and the user node as its two inputs when both
    // user nodes are in the graph (the action poses the bones, the user node moves the
    // eyes). Nodes are kept by id and looked up on use, so a graph read again leaves no
    // stale pointer. Each returns false (nothing changes) when the graph has no node of
    // that id.
    // The node becomes the action at once: stopped at its first frame.
    bool TakeAction(int32_t id);
    // The node plays as the action in the play mode from its first frame; a looping mode
    // (3 or 13) leaves the action alone when it is that node and still plays.
    bool PerformAction(int32_t id, int32_t mode);
    // Ends the action when it is that node: the current move's animation becomes the root
    // again (without a current move, the root from before the action when the graph still
    // holds it). False when another action, or none, is held.
    bool StopAction(int32_t id);
    // Ends whatever action is held.
    void EndAction();
    bool HasAction() const { return m_ActionId >= 0; }
    int32_t GetActionId() const { return m_ActionId; }
    // The user animation node and the blend that carries it over an action (graph ids;
    // -1 for none). The network keeps the ids; the graph owns the nodes.
    void SetUserNodes(int32_t userId, int32_t blendId);
    int32_t GetUserNodeId() const { return m_UserId; }
    int32_t GetUserBlendId() const { return m_UserBlendId; }

    AnimGraph* GetAnimGraph() const { return m_Graph; }
    MoveNode* GetStartNode() const { return m_Start; }
    MoveNode* GetCurrentNode() const { return m_Current; }
    float GetLastUpdateTime() const { return m_LastUpdateTime; }
    int32_t GetNodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    int32_t GetLinkCount() const { return static_cast<int32_t>(m_Links.size()); }
    MoveNode* GetNode(int32_t i) const;
    MoveLink* GetLink(int32_t i) const;
    MoveAction* GetAction(int32_t i);
    MoveAction* GetGlobalAction(int32_t i);

private:
    void ApplyLink();
    int32_t ReadCount(ScriptReader& reader, const char* what);
    // The graph's node of an action id; null when there is none.
    AnimNode* ActionNode(int32_t id) const;
    // The node becomes the action: from its first frame in the mode, at the root.
    void BeginAction(int32_t id, AnimNode* node, int32_t mode);
    // The action node at the graph's root (through the user blend when there is one).
    void RootAction(AnimNode* action);
    // Whether the node is one the graph still holds (a table node or an embedded mixer).
    bool GraphHolds(const AnimNode* node) const;

    AnimGraph* m_Graph;
    MoveNetworkFactory* m_Factory;
    MoveNode* m_Start = nullptr;
    MoveNode* m_Current = nullptr;
    std::vector<MoveNode*> m_Nodes;
    std::vector<MoveLink*> m_Links;
    std::vector<GlobalActionNode*> m_GlobalNodes;
    int32_t m_NodeIndex = 0;
    int32_t m_LinkIndex = 0;
    int32_t m_GlobalIndex = 0;
    float m_LastUpdateTime = -1.0f;
    std::vector<MoveAction> m_Actions;
    std::vector<MoveAction> m_GlobalActions;
    int32_t m_ActionId = -1;
    AnimNode* m_RootBeforeAction = nullptr;
    int32_t m_UserId = -1;
    int32_t m_UserBlendId = -1;
};
