/*
 * Runs a network of moves, in which nodes carry animations and links say how one gives way to the
 * next, and puts the resulting animation at the root of an AnimGraph. ReadScript builds the
 * network through the factory, Reset enters the start node, and Update lets the current node pick
 * its successor before ApplyLink changes the root. Until Reset has found a start node there is no
 * current move and Update does nothing. An action given from outside borrows the root, and while
 * its id is held Update stands still; ending the action hands the root back to the current move.
 */
#include "scene/anim/MoveMan.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "input/Controller.h"
#include "scene/anim/AnimGraph.h"
#include "shell/GameClock.h"

#include <algorithm>
#include <cstring>

// Graph and factory are borrowed and are not deleted here. Without a factory every node and link
// in a script is refused; without a graph moves still change but no root is set.
MoveMan::MoveMan(AnimGraph* graph, MoveNetworkFactory* factory) : m_Graph(graph), m_Factory(factory) {}

MoveMan::~MoveMan() { DeleteAll(); }

// Deletes the three tables this object owns; slots that were never filled are null, which delete
// accepts. Start and current point into the node table and have to be cleared with it, and the
// fill indices go back to 0 for the next script. The action lists are left to the caller.
void MoveMan::DeleteAll() {
    for (MoveNode* n : m_Nodes) {
        delete n;
    }
    for (MoveLink* l : m_Links) {
        delete l;
    }
    for (GlobalActionNode* g : m_GlobalNodes) {
        delete g;
    }
    m_Nodes.clear();
    m_Links.clear();
    m_GlobalNodes.clear();
    m_Start = nullptr;
    m_Current = nullptr;
    m_NodeIndex = m_LinkIndex = m_GlobalIndex = 0;
}

// A refused count becomes 0, which gives an empty table; entries for it are then read and refused
// one by one as beyond the count.
int32_t MoveMan::ReadCount(ScriptReader& reader, const char* what) {
    const int32_t n = reader.ReadInt();
    if (n < 0 || n > MAX_ENTRIES) {
        DebugPrint("ERROR: %s %d refused (0 to %d) in Move Man Script %s\n", what, n, MAX_ENTRIES, reader.GetFileName());
        return 0;
    }
    return n;
}

// Each table is sized by its NUM... word and then filled in script order, so a count has to stand
// before its entries. Errors are logged and reading goes on to the closing brace, which can leave
// null slots that the other methods must pass over.
void MoveMan::ReadScript(ScriptReader& reader) {
    DeleteAll();
    m_Actions.clear();
    m_GlobalActions.clear();
    static const struct {
        const char* word;
        MoveNetworkFactory::NodeKind kind;
    } kNodes[] = {
        {"SINANIMMOVENODE", MoveNetworkFactory::SINGLE_ANIM},
        {"SINACTANIMMOVENODE", MoveNetworkFactory::SINGLE_ACTION_ANIM},
        {"MULTIANIMACTMOVENODE", MoveNetworkFactory::MULTI_ANIM_ACTION},
        {"QUEUEANIMMOVENODE", MoveNetworkFactory::QUEUE_ANIM},
    };
    static const struct {
        const char* word;
        MoveLink::Kind kind;
    } kLinks[] = {
        {"BASICLINK", MoveLink::BASIC},          {"TRANSLINK", MoveLink::TRANSITION}, {"ANIMNODELINK", MoveLink::ANIM_NODE},
        {"REVERSETRANSLINK", MoveLink::REVERSE_TRANSITION}, {"WORMLINK", MoveLink::WORM}, {"BLENDLINK", MoveLink::BLEND},
    };

    reader.NextToken(); // "{"
    for (;;) {
        const char* token = reader.NextToken();
        // An empty token means the text has run out; without this test the loop would never end on
        // a script that lacks its brace.
        if (token[0] == '\0') {
            DebugPrint("ERROR: Move Man Script %s ends without \"}\"\n", reader.GetFileName());
            break;
        }
        if (strcmp(token, "}") == 0) {
            break;
        }
        if (strcmp(token, "NUMMOVENODES") == 0) {
            // A new node table: the links read so far name the old nodes, so they go too.
            bool hadLinks = false;
            for (MoveLink* l : m_Links) {
                hadLinks = hadLinks || l != nullptr;
                delete l;
            }
            if (hadLinks) {
                DebugPrint("ERROR: NUMMOVENODES again after links in Move Man Script %s; the links are dropped\n",
                           reader.GetFileName());
            }
            // The slots are emptied but the table keeps its announced size, so links can be read
            // again without a new NUMMOVELINKS.
            std::fill(m_Links.begin(), m_Links.end(), nullptr);
            m_LinkIndex = 0;
            for (MoveNode* n : m_Nodes) {
                delete n;
            }
            m_Nodes.assign(static_cast<size_t>(ReadCount(reader, "NUMMOVENODES")), nullptr);
            m_NodeIndex = 0;
            // Both would otherwise point at nodes deleted just above.
            m_Start = m_Current = nullptr;
            continue;
        }
        if (strcmp(token, "NUMACTIONS") == 0) {
            // Sizing the list anew ends every pointer that GetAction gave out before, so the count
            // belongs ahead of entries that look up an action.
            m_Actions.assign(static_cast<size_t>(ReadCount(reader, "NUMACTIONS")), MoveAction{});
            continue;
        }
        if (strcmp(token, "NUMGLOBALACTIONS") == 0) {
            m_GlobalActions.assign(static_cast<size_t>(ReadCount(reader, "NUMGLOBALACTIONS")), MoveAction{});
            continue;
        }
        if (strcmp(token, "NUMGLOBALACTIONNODES") == 0) {
            for (GlobalActionNode* g : m_GlobalNodes) {
                delete g;
            }
            m_GlobalNodes.assign(static_cast<size_t>(ReadCount(reader, "NUMGLOBALACTIONNODES")), nullptr);
            m_GlobalIndex = 0;
            continue;
        }
        if (strcmp(token, "NUMMOVELINKS") == 0) {
            for (MoveLink* l : m_Links) {
                delete l;
            }
            m_Links.assign(static_cast<size_t>(ReadCount(reader, "NUMMOVELINKS")), nullptr);
            m_LinkIndex = 0;
            continue;
        }
        // Set by the first table that matches, so that the link and global action tests are
        // skipped and the token is not reported as unknown. It is set even when the factory has no
        // class for the word.
        bool known = false;
        for (const auto& k : kNodes) {
            if (strcmp(token, k.word) != 0) {
                continue;
            }
            known = true;
            MoveNode* node = m_Factory != nullptr ? m_Factory->NewNode(k.kind, *this) : nullptr;
            if (node == nullptr) {
                DebugPrint("ERROR: no move node class for %s in Move Man Script %s\n", k.word, reader.GetFileName());
                break;
            }
            node->ReadScript(reader); // read in any case, so that its operands are passed
            if (m_NodeIndex >= GetNodeCount()) {
                DebugPrint("ERROR: %s beyond NUMMOVENODES %d refused in Move Man Script %s\n", k.word, GetNodeCount(),
                           reader.GetFileName());
                delete node;
            } else {
                // The slot follows the order in the script and has nothing to do with the node's
                // id; FindById searches for ids.
                m_Nodes[static_cast<size_t>(m_NodeIndex++)] = node;
            }
            break;
        }
        for (const auto& k : kLinks) {
            if (known || strcmp(token, k.word) != 0) {
                continue;
            }
            known = true;
            MoveLink* link = m_Factory != nullptr ? m_Factory->NewLink(k.kind, *this) : nullptr;
            if (link == nullptr) {
                DebugPrint("ERROR: no move link class for %s in Move Man Script %s\n", k.word, reader.GetFileName());
                break;
            }
            link->ReadScript(reader);
            if (m_LinkIndex >= GetLinkCount()) {
                DebugPrint("ERROR: %s beyond NUMMOVELINKS %d refused in Move Man Script %s\n", k.word, GetLinkCount(),
                           reader.GetFileName());
                delete link;
            } else {
                m_Links[static_cast<size_t>(m_LinkIndex++)] = link;
            }
            break;
        }
        if (!known && strcmp(token, "GLOBALACTIONNODE") == 0) {
            known = true;
            GlobalActionNode* g = m_Factory != nullptr ? m_Factory->NewGlobalAction(*this) : nullptr;
            if (g == nullptr) {
                DebugPrint("ERROR: no global action node class in Move Man Script %s\n", reader.GetFileName());
                continue;
            }
            g->ReadScript(reader);
            if (m_GlobalIndex >= static_cast<int32_t>(m_GlobalNodes.size())) {
                DebugPrint("ERROR: GLOBALACTIONNODE beyond NUMGLOBALACTIONNODES %d refused in Move Man Script %s\n",
                           static_cast<int32_t>(m_GlobalNodes.size()), reader.GetFileName());
                delete g;
            } else {
                m_GlobalNodes[static_cast<size_t>(m_GlobalIndex++)] = g;
            }
        }
        if (!known) {
            DebugPrint("ERROR: Unknown command : %s in Move Man Script %s\n", token, reader.GetFileName());
        }
    }
    // The start node: the lowest id below NO_START_ID.
    m_Start = nullptr;
    // Ids 7, 3 and 5 make the node with id 3 the start. If two nodes share the lowest id, the one
    // read first wins, since only a smaller id replaces it. With no candidate the start stays null
    // and Reset enters no move.
    for (MoveNode* n : m_Nodes) {
        if (n != nullptr && n->GetId() < NO_START_ID && (m_Start == nullptr || n->GetId() < m_Start->GetId())) {
            m_Start = n;
        }
    }
}

void MoveMan::Reset() {
    // A reset lets go of any action: the start move takes the root below.
    m_ActionId = -1;
    m_RootBeforeAction = nullptr;
    // Without a start node the action is already let go, but the current move and the graph's root
    // stay as they were.
    if (m_Start == nullptr) {
        return;
    }
    // Every node's animation is rewound, not just the start's, so a move entered later does not
    // resume from a time left by the previous run.
    for (MoveNode* n : m_Nodes) {
        if (n != nullptr && n->GetAnimNode() != nullptr) {
            n->GetAnimNode()->SetTime(0.0f);
        }
    }
    m_Current = m_Start;
    m_Current->SetState(2);
    if (AnimNode* anim = m_Current->GetAnimNode()) {
        anim->SetPlayMode(ANIM_FORWARD_LOOP);
        if (m_Graph != nullptr) {
            m_Graph->SetRoot(anim);
        }
    }
    m_LastUpdateTime = -1.0f;
    for (GlobalActionNode* g : m_GlobalNodes) {
        if (g != nullptr) {
            g->Reset(1);
        }
    }
    // Clears the inputs gathered so far, so that an old value cannot meet a condition right after
    // the reset. The button assignment of each action is kept.
    for (auto* list : {&m_Actions, &m_GlobalActions}) {
        for (MoveAction& a : *list) {
            a.value = 0.0f;
            a.word = 0;
        }
    }
}

// Works only when the move changes or a global action node is triggered; on other calls the graph
// is left alone. The move may change first, then its link is applied, and only then are the global
// nodes told to start, stop or continue.
void MoveMan::Update() {
    // While an action is held the moves wait for it.
    if (m_Current == nullptr || m_ActionId >= 0) {
        return;
    }
    bool triggered = false;
    for (GlobalActionNode* g : m_GlobalNodes) {
        if (g != nullptr && g->IsTriggered()) {
            triggered = true;
            break;
        }
    }
    MoveNode* previous = m_Current;
    MoveNode* next = m_Current->Update();
    // A null answer from the node means no successor, so the current move stays and m_Current
    // cannot become null here.
    m_Current = next != nullptr ? next : previous;
    if (m_Current == previous && !triggered) {
        return;
    }
    ApplyLink();
    for (GlobalActionNode* g : m_GlobalNodes) {
        if (g == nullptr) {
            continue;
        }
        // Compares the earlier and the present activity: off to on starts the node, on to off
        // stops it, on to on continues it, and a node that stays off gets no call.
        const bool was = g->WasActive(), now = g->IsActive();
        if (!was && now) {
            g->Start();
        } else if (was && !now) {
            g->Stop();
        } else if (was && now) {
            g->Continue();
        }
    }
    m_LastUpdateTime = g_GameTimeSeconds;
}

// Runs after m_Current has been replaced, so the link asked for is the active one of the move just
// entered. The caller guarantees that m_Current is not null.
void MoveMan::ApplyLink() {
    if (m_Graph == nullptr) {
        return;
    }
    MoveLink* link = m_Current->GetActiveLink();
    // Without an active link the move's own animation becomes the root, with no mixing.
    if (link == nullptr) {
        AnimNode* anim = m_Current->GetAnimNode();
        if (anim == nullptr) {
            DebugPrint("Failed to build MOVE part of anim tree\n");
            return;
        }
        m_Graph->SetRoot(anim);
        return;
    }
    MoveNode* source = link->GetSource();
    MoveNode* target = link->GetTarget();
    AnimNode* sourceAnim = source != nullptr ? source->GetAnimNode() : nullptr;
    AnimNode* targetAnim = target != nullptr ? target->GetAnimNode() : nullptr;
    switch (link->GetKind()) {
    case MoveLink::BASIC:
        m_Graph->SetRoot(targetAnim);
        break;
    case MoveLink::TRANSITION:
    case MoveLink::BLEND: {
        const bool blend = link->GetKind() == MoveLink::BLEND;
        AnimNode* mixer = blend ? static_cast<AnimNode*>(m_Graph->GetBlend(0))
                                : static_cast<AnimNode*>(m_Graph->GetTransition(0));
        // Stops both mixers of the chosen kind before the first one is used again, so no earlier
        // transition keeps running beside the new one.
        for (int i = 0; i < 2; ++i) {
            AnimNode* each = blend ? static_cast<AnimNode*>(m_Graph->GetBlend(i))
                                   : static_cast<AnimNode*>(m_Graph->GetTransition(i));
            if (each != nullptr) {
                each->StopTransition();
            }
        }
        link->SetAnimNode(mixer);
        if (mixer == nullptr) {
            DebugPrint(blend ? "Could not find a Blend node\n" : "Could not find a transition node\n");
            m_Graph->SetRoot(nullptr);
            break;
        }
        // Reset has to precede AddChild so that the children of the previous transition are not
        // mixed in. The source goes in first and the target second, and the transition runs from
        // one to the other.
        mixer->Reset();
        mixer->AddChild(sourceAnim);
        mixer->AddChild(targetAnim);
        mixer->StartTransition(link->GetNumber());
        m_Graph->SetRoot(mixer);
        break;
    }
    case MoveLink::REVERSE_TRANSITION:
        // Applies only when both ends share one animation: it is played backwards where it stands
        // and the root does not change.
        if (sourceAnim != nullptr && sourceAnim == targetAnim) {
            sourceAnim->SetPlayMode(ANIM_REVERSE);
        }
        break;
    case MoveLink::ANIM_NODE: {
        AnimNode* node = link->GetAnimNode();
        if (node == nullptr) {
            break;
        }
        // The link's own animation plays once between the two moves, forwards only for a number of
        // exactly 1 and backwards for any other. The target's animation is set looping and queued
        // as the next one.
        node->SetPlayMode(link->GetNumber() == 1.0f ? ANIM_FORWARD_ONCE : ANIM_BACKWARD_ONCE);
        if (targetAnim != nullptr) {
            targetAnim->SetPlayMode(ANIM_FORWARD_LOOP);
        }
        node->SetNext(targetAnim);
        m_Graph->SetRoot(node);
        break;
    }
    case MoveLink::WORM:
        break;
    }
}

// Copies the controller into the actions of the global nodes. Press and release kinds get 1 or 0
// and other kinds the controller's value; with no controller all of them get 0, so nothing stays
// held.
void MoveMan::FeedInput(Controller* controller) {
    for (GlobalActionNode* g : m_GlobalNodes) {
        MoveAction* action = g != nullptr ? g->GetAction() : nullptr;
        if (action == nullptr) {
            continue;
        }
        const int button = static_cast<int>(action->button);
        const int32_t kind = g->GetKind();
        const bool press = kind == GlobalActionNode::KIND_PRESS || kind == GlobalActionNode::KIND_PRESS_ALT;
        const bool release = kind == GlobalActionNode::KIND_RELEASE || kind == GlobalActionNode::KIND_RELEASE_ALT;
        if (controller == nullptr) {
            action->value = 0.0f;
        } else if (press) {
            action->value = controller->IsPressed(button) ? 1.0f : 0.0f;
        } else if (release) {
            action->value = controller->IsReleased(button) ? 1.0f : 0.0f;
        } else {
            action->value = controller->GetValue(button);
        }
        // Called on every pass for these kinds, also with 0, so the node sees the value drop as
        // well as rise.
        if (press || release) {
            g->OnEdge(action->value);
        }
    }
}

// Tests the active link first and then the current node's own links against the same value; a link
// that is both is tested twice. Links without an action are skipped.
void MoveMan::FeedLinks(float value) {
    if (m_Current == nullptr) {
        return;
    }
    auto feed = [value](MoveLink* link) {
        MoveAction* action = link != nullptr ? link->GetAction() : nullptr;
        if (action != nullptr) {
            link->TestCondition(*action, value);
        }
    };
    feed(m_Current->GetActiveLink());
    // A node's links end at the first null; the bound keeps a faulty node from looping.
    for (int32_t i = 0; i < MAX_ENTRIES; ++i) {
        MoveLink* link = m_Current->GetLink(i);
        if (link == nullptr) {
            break;
        }
        feed(link);
    }
}

// Returns the first match in script order, so a second node with the same id cannot be reached
// this way.
MoveNode* MoveMan::FindById(int32_t id) const {
    for (MoveNode* n : m_Nodes) {
        if (n != nullptr && n->GetId() == id) {
            return n;
        }
    }
    return nullptr;
}

GlobalActionNode* MoveMan::GetGlobalActionNode(int32_t i) const {
    return (i >= 0 && i < static_cast<int32_t>(m_GlobalNodes.size())) ? m_GlobalNodes[static_cast<size_t>(i)] : nullptr;
}

GlobalActionNode* MoveMan::FindGlobalActionNode(const char* name) const {
    for (GlobalActionNode* g : m_GlobalNodes) {
        if (g != nullptr && name != nullptr && g->GetName() != nullptr && strcmp(g->GetName(), name) == 0) {
            return g;
        }
    }
    return nullptr;
}

// Looks at slots 0 to 6 and passes over empty ones, whereas FeedLinks ends at the first empty
// slot.
bool MoveMan::CurrentHasLinkTo(int32_t id) const {
    if (m_Current == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < 7; ++i) {
        MoveLink* l = m_Current->GetLink(i);
        if (l != nullptr && l->GetTarget() != nullptr && l->GetTarget()->GetId() == id) {
            return true;
        }
    }
    return false;
}

MoveNode* MoveMan::GetNode(int32_t i) const {
    return (i >= 0 && i < GetNodeCount()) ? m_Nodes[static_cast<size_t>(i)] : nullptr;
}

MoveLink* MoveMan::GetLink(int32_t i) const {
    return (i >= 0 && i < GetLinkCount()) ? m_Links[static_cast<size_t>(i)] : nullptr;
}

// The pointer leads into the list itself and holds only until the list is sized anew or cleared by
// ReadScript.
MoveAction* MoveMan::GetAction(int32_t i) {
    return (i >= 0 && i < static_cast<int32_t>(m_Actions.size())) ? &m_Actions[static_cast<size_t>(i)] : nullptr;
}

MoveAction* MoveMan::GetGlobalAction(int32_t i) {
    return (i >= 0 && i < static_cast<int32_t>(m_GlobalActions.size())) ? &m_GlobalActions[static_cast<size_t>(i)]
                                                                         : nullptr;
}

// ---- Actions given from outside the network ---------------------------------------------------

bool MoveMan::GraphHolds(const AnimNode* node) const {
    if (node == nullptr || m_Graph == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < m_Graph->GetCapacity(); ++i) {
        if (m_Graph->GetNodeAt(i) == node) {
            return true;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (node == m_Graph->GetTransition(i) || node == m_Graph->GetBlend(i)) {
            return true;
        }
    }
    return false;
}

// Uses m_Graph untested: callers come here with a node from ActionNode, which finds one only when
// there is a graph.
void MoveMan::RootAction(AnimNode* action) {
    AnimNode* user = m_UserId >= 0 ? m_Graph->FindNode(m_UserId) : nullptr;
    AnimNode* blend = m_UserBlendId >= 0 ? m_Graph->FindNode(m_UserBlendId) : nullptr;
    // If either user id is unset or finds no node, or the blend node is no mixer, the action
    // becomes the root alone. The same holds when the action is itself one of the pair, since it
    // would otherwise be its own child or be added twice.
    if (user == nullptr || blend == nullptr || !blend->IsMixer() || blend == action || user == action) {
        m_Graph->SetRoot(action);
        return;
    }
    // The user node answers no bone: the blend poses the bones from the action alone
    // and steps the user node beside it.
    blend->Reset();
    blend->AddChild(action);
    blend->AddChild(user);
    blend->SetWeight(0.0f);
    m_Graph->SetRoot(blend);
}

AnimNode* MoveMan::ActionNode(int32_t id) const {
    return m_Graph != nullptr && id >= 0 ? m_Graph->FindNode(id) : nullptr;
}

void MoveMan::BeginAction(int32_t id, AnimNode* node, int32_t mode) {
    // The root is remembered only when no action is held. If action 9 replaces action 4, the saved
    // root is still the one from before 4 and not the node of 4.
    if (m_ActionId < 0) {
        m_RootBeforeAction = m_Graph->GetRoot();
    }
    m_ActionId = id;
    node->SetPlayMode(mode);
    node->SetTime(0.0f);
    RootAction(node);
}

// Puts the action's node at the root, stopped at time 0. The moves then wait until StopAction,
// EndAction or Reset lets go.
bool MoveMan::TakeAction(int32_t id) {
    AnimNode* node = ActionNode(id);
    if (node == nullptr) {
        return false;
    }
    BeginAction(id, node, ANIM_STOPPED);
    return true;
}

bool MoveMan::PerformAction(int32_t id, int32_t mode) {
    AnimNode* node = ActionNode(id);
    if (node == nullptr) {
        return false;
    }
    const bool looping = mode == ANIM_FORWARD_LOOP || mode == ANIM_BACKWARD_LOOP;
    // A loop that is already running under this id is left to run, so calling this on each step
    // does not restart it; a change between the two loop modes is ignored meanwhile. Other modes
    // start again from time 0 on every call.
    if (!(looping && m_ActionId == id && node->IsPlaying())) {
        BeginAction(id, node, mode);
    }
    return true;
}

bool MoveMan::StopAction(int32_t id) {
    // Only the action that is held can be stopped by its id, so a late request for a replaced
    // action returns false and leaves its successor running.
    if (m_ActionId < 0 || m_ActionId != id) {
        return false;
    }
    EndAction();
    return true;
}

void MoveMan::EndAction() {
    if (m_ActionId < 0) {
        return;
    }
    m_ActionId = -1;
    // The current move's own animation is preferred to the saved root, because Reset or a script
    // read may have changed the move. A transition that was under way when the action began is
    // therefore not resumed.
    AnimNode* back = m_Current != nullptr ? m_Current->GetAnimNode() : nullptr;
    // The saved node may have left the graph while the action ran, so it is used only if the graph
    // still holds it. Otherwise the root becomes null.
    if (back == nullptr && GraphHolds(m_RootBeforeAction)) {
        back = m_RootBeforeAction;
    }
    m_RootBeforeAction = nullptr;
    if (m_Graph != nullptr) {
        AnimNode* blend = m_UserBlendId >= 0 ? m_Graph->FindNode(m_UserBlendId) : nullptr;
        if (blend != nullptr && blend->IsMixer()) {
            // Drops the action and user nodes from the mixer so that it does not keep them as
            // children once it is no longer the root.
            blend->Reset();
        }
        m_Graph->SetRoot(back);
    }
}

// The ids are looked up anew when an action begins and ends, so the nodes need not exist yet. A
// negative id turns the pairing off.
void MoveMan::SetUserNodes(int32_t userId, int32_t blendId) {
    m_UserId = userId;
    m_UserBlendId = blendId;
}
