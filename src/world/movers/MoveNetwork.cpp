/*
 * Runs a character's move graph: nodes hold an animation, links decide when to leave a node, and
 * global actions blend a further animation over the graph's root. Nodes have to be read before
 * links, because a link looks up both its ends by id; LinkNodes then hands each link to its from
 * node. A running node updates its links in order, and the first to fire makes its target the
 * entering node, which drives that link until it is DONE. Conditions test the values of the
 * network's actions, and the character's hooks can refuse a change.
 */
#include "world/movers/MoveNetwork.h"

#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/anim/AnimGraph.h"
#include "shell/GameClock.h"
#include "world/movers/Character.h"

#include <algorithm>
#include <cstring>

namespace {

// This is 86,400,000 ms, so a fade's start plus its length fits an int32_t while the game clock is
// at or below 2,061,083,647 ms.
constexpr int32_t MAX_FADE_MS = 24 * 60 * 60 * 1000;

// The order must match MoveCondition, since FindMoveCondition returns the index as the code.
const char* const kConditions[COND_COUNT] = {"CALLBACK", "ZERO",       "POS",       "LOW",       "HIGH",
                                             "DEPRESS",  "RELEASE",    "NC_ZERO",   "NC_POS",    "NC_LOW",
                                             "NC_HIGH",  "NC_DEPRESS", "NC_RELEASE"};

// An unknown word becomes COND_CALLBACK, which on a link tests no value and leaves the decision to
// the character.
int32_t ReadCondition(ScriptReader& reader) {
    const char* word = reader.NextToken();
    const int32_t code = FindMoveCondition(word);
    if (code < 0) {
        DebugPrint("ERROR: Unknown condition : %s in Move Man Script %s\n", word, reader.GetFileName());
        return COND_CALLBACK;
    }
    return code;
}

// The buffer must hold NAME_LENGTH characters, the terminator included.
void ReadName(ScriptReader& reader, char* name) {
    const char* word = reader.NextToken();
    if (!StrCopyCut(name, CharacterMoveNode::NAME_LENGTH, word)) {
        DebugPrint("WARNING: move node name %s is longer than %d characters; it is cut\n", word,
                   CharacterMoveNode::NAME_LENGTH - 1);
    }
}

// The value test of a condition code on an action value.
bool ValueTest(int32_t code, float v) {
    switch (code) {
    case COND_ZERO:
    case COND_NC_ZERO: return v == 0.0f;
    // LOW and HIGH split at 0.5: 0.49 is LOW and 0.5 is HIGH, while 0 passes both ZERO and LOW.
    case COND_LOW:
    case COND_NC_LOW: return v < 0.5f;
    case COND_HIGH:
    case COND_NC_HIGH: return v >= 0.5f;
    default: return v > 0.0f; // POS, DEPRESS, RELEASE and their NC_ forms
    }
}

// Depends on the enum's order: the plain codes end at COND_RELEASE and the NC_ codes follow, so a
// waiting NC_ link fires on its value without asking.
bool AsksCharacter(int32_t code) { return code >= COND_CALLBACK && code <= COND_RELEASE; }

// The fraction of an animation played: forwards for the forward modes, backwards for
// the others; 1 for an animation of no length; -1 without one or while stopped.
float PlayedFraction(AnimNode* anim) {
    if (anim == nullptr) return -1.0f;
    const int32_t mode = anim->GetPlayMode();
    if (mode == ANIM_STOPPED) return -1.0f;
    const float length = anim->GetLength();
    const float time = anim->GetTime();
    if (length <= 0.0f) return 1.0f;
    if (mode >= ANIM_FORWARD_ONCE && mode <= ANIM_FORWARD_LOOP) return time / length;
    return time == length ? 1.0f : 1.0f - time / length;
}

} // namespace

int32_t FindMoveCondition(const char* word) {
    for (int32_t i = 0; word && i < COND_COUNT; ++i) {
        if (strcmp(word, kConditions[i]) == 0) return i;
    }
    return -1;
}

// ---- Links -------------------------------------------------------------------------------

MoveNode* CharacterMoveLink::GetSource() { return m_From; }
MoveNode* CharacterMoveLink::GetTarget() { return m_To; }

MoveAction* CharacterMoveLink::GetAction() { return m_Network.GetAction(m_ActionIndex); }

// The reads must follow the script line's token order. A link whose ends are not both found is
// still kept, so users of m_From and m_To check for null.
void CharacterMoveLink::ReadScript(ScriptReader& reader) {
    m_FromId = reader.ReadInt();
    m_ToId = reader.ReadInt();
    m_ActionIndex = reader.ReadInt();
    // A WORM line has no condition word; reading one here would swallow the next keyword.
    if (m_Kind != WORM) m_Condition = ReadCondition(reader);
    switch (m_Kind) {
    case TRANSITION:
    case BLEND: m_Number = reader.ReadFloat(); break;
    case ANIM_NODE: {
        const int32_t animId = reader.ReadInt();
        m_Number = static_cast<float>(reader.ReadInt());
        AnimGraph* graph = m_Network.GetAnimGraph();
        m_Anim = graph ? graph->FindNode(animId) : nullptr;
        break;
    }
    default: break;
    }
    // Only the character's own nodes link: a node of another kind with the same id (a
    // damaged script) is not one.
    m_From = dynamic_cast<CharacterMoveNode*>(m_Network.FindById(m_FromId));
    m_To = dynamic_cast<CharacterMoveNode*>(m_Network.FindById(m_ToId));
    if (m_From == nullptr || m_To == nullptr) {
        DebugPrint("ERROR: move link %d -> %d names a node that is not read in Move Man Script %s\n", m_FromId, m_ToId,
                   reader.GetFileName());
    }
    // A WORM never fires, so it does not pass its target through ENTERING. The target has to start
    // RUNNING, or the updates the link gives it would do nothing.
    if (m_Kind == WORM && m_To != nullptr) m_To->m_State = CharacterMoveNode::RUNNING;
}

// CALLBACK asks the character in whatever state the link is. NC_DEPRESS and NC_RELEASE ask when
// the link is FINISHING. Otherwise the link must be WAITING and its value must pass, after which
// the plain codes still ask and the NC_ codes do not. Without a character, asking counts as yes; a
// negative action index fails before any of this.
bool CharacterMoveLink::Test() {
    if (m_ActionIndex < 0) return false;
    MoveAction* action = m_Network.GetAction(m_ActionIndex);
    if (action == nullptr) return false;
    bool ask = false;
    if (m_Condition == COND_CALLBACK) {
        ask = true;
    } else if ((m_Condition == COND_NC_DEPRESS || m_Condition == COND_NC_RELEASE) && m_State == FINISHING) {
        ask = true;
    } else {
        if (m_State != WAITING || !ValueTest(m_Condition, action->value)) return false;
        ask = AsksCharacter(m_Condition);
    }
    if (!ask) return true;
    return m_Character == nullptr || m_Character->OnActionTransition(m_ActionIndex, action, this, Progress());
}

// Returns true just for the update in which the link fires; later updates carry the change on and
// return false. A BLEND goes WAITING, RUNNING, FINISHING, DONE, while REVERSE_TRANSITION and
// ANIM_NODE go from RUNNING straight to DONE.
bool CharacterMoveLink::Update() {
    const float now = g_GameTimeSeconds;
    switch (m_Kind) {
    case BASIC:
        if (Test()) {
            m_State = DONE;
            return true;
        }
        return false;
    case WORM: {
        MoveAction* action = m_Network.GetAction(m_ActionIndex);
        if (action && action->value > 0.0f && m_To) m_To->Update();
        return false;
    }
    default: break;
    }
    if (m_State == WAITING) {
        if (!Test()) return false;
        m_State = RUNNING;
        if (m_Kind == BLEND) m_BlendStart = now;
        return true;
    }
    if (m_State == RUNNING) {
        // Called for its effect, not its answer: a CALLBACK link tells the character its progress
        // on each update. Other conditions fail here, as the link is no longer WAITING.
        Test();
        switch (m_Kind) {
        case TRANSITION:
            // A missing animation counts as finished, so the link cannot wait on it for ever.
            if (m_Anim == nullptr || !m_Anim->IsPlaying()) m_State = FINISHING;
            break;
        case REVERSE_TRANSITION:
            if (Progress() == 1.0f) m_State = DONE;
            break;
        case ANIM_NODE:
            if (m_Anim == nullptr || !m_Anim->IsPlaying()) m_State = DONE;
            break;
        case BLEND: {
            // A blend time of 0 or less blends at once.
            float blend = m_Number > 0.0f ? (now - m_BlendStart) / m_Number : 1.0f;
            // A blend of 0.5 seconds begun at 10.0 stands at 0.4 when the clock reads 10.2. The
            // lower bound covers a clock that reads earlier than the start.
            if (blend > 1.0f) blend = 1.0f;
            if (blend < 0.0f) blend = 0.0f;
            if (m_Anim) m_Anim->SetWeight(blend);
            if ((m_Anim ? m_Anim->GetWeight() : blend) >= 1.0f) m_State = FINISHING;
            break;
        }
        default: break;
        }
        return false;
    }
    // FINISHING lasts one update, which gives CALLBACK, NC_DEPRESS and NC_RELEASE links a last
    // call to the character, with a progress of -1. The answer changes nothing.
    if (m_State == FINISHING) {
        Test();
        m_State = DONE;
    }
    return false;
}

float CharacterMoveLink::Progress() {
    switch (m_Kind) {
    case BASIC: return m_State == RUNNING ? 1.0f : -1.0f;
    case TRANSITION:
    case BLEND: return m_State == RUNNING && m_Anim ? m_Anim->GetWeight() : -1.0f;
    // Measured on the target node's animation, not the link's own, and whatever the link's state.
    case REVERSE_TRANSITION: return m_To ? PlayedFraction(m_To->m_Anim) : -1.0f;
    case ANIM_NODE: return m_State == RUNNING ? PlayedFraction(m_Anim) : -1.0f;
    default: return -1.0f;
    }
}

// ---- Nodes -------------------------------------------------------------------------------

CharacterMoveNode::CharacterMoveNode(Kind kind, MoveMan& network, Character* character)
    : m_Kind(kind), m_Network(network), m_Character(character) {}

bool CharacterMoveNode::AddLink(CharacterMoveLink* link) {
    if (m_LinkCount >= MAX_LINKS) {
        DebugPrint("ERROR: move node %d (%s) has %d links already; the link to %d is refused\n", m_Id, m_Name,
                   MAX_LINKS, link ? link->m_ToId : -1);
        return false;
    }
    m_Links[m_LinkCount++] = link;
    return true;
}

void CharacterMoveNode::ReadScript(ScriptReader& reader) {
    AnimGraph* graph = m_Network.GetAnimGraph();
    m_Id = reader.ReadInt();
    ReadName(reader, m_Name);
    switch (m_Kind) {
    case SINGLE:
    case SINGLE_ACTION: {
        const int32_t animId = reader.ReadInt();
        m_Anim = graph ? graph->FindNode(animId) : nullptr;
        if (m_Kind == SINGLE_ACTION) m_ActionIndex = reader.ReadInt();
        break;
    }
    case MULTI: {
        m_MainAnimId = reader.ReadInt();
        int32_t n = reader.ReadInt();
        if (n < 0) n = 0;
        // Every id is read, so that none is taken for a keyword; the first four are kept.
        for (int32_t i = 0; i < n && reader.HasToken(); ++i) {
            const int32_t id = reader.ReadInt();
            if (i < MULTI_ANIMS) m_AnimIds[i] = id;
        }
        if (n > MULTI_ANIMS) {
            DebugPrint("WARNING: move node %d (%s) lists %d animations; the first %d are kept\n", m_Id, m_Name, n,
                       MULTI_ANIMS);
        }
        // With six ids listed, the first four are stored and the count is 4, so it stays within
        // m_AnimIds.
        m_AnimCount = n < MULTI_ANIMS ? n : MULTI_ANIMS;
        m_ActionIndex = reader.ReadInt();
        m_Anim = graph ? graph->FindNode(m_MainAnimId) : nullptr;
        break;
    }
    case QUEUE: {
        // The words before the count and after the ids are read just to get past them.
        reader.NextToken();
        int32_t n = reader.ReadInt();
        if (n < 0 || n > MoveMan::MAX_ENTRIES) n = 0;
        m_QueueIds.clear();
        for (int32_t i = 0; i < n && reader.HasToken(); ++i) m_QueueIds.push_back(reader.ReadInt());
        reader.NextToken();
        break;
    }
    }
}

// A node that stops LEAVING puts its outgoing link back to WAITING, so that the link can fire
// again the next time the node runs.
void CharacterMoveNode::SetState(int32_t state) {
    if (m_State == LEAVING && m_Outgoing != nullptr) {
        m_Outgoing->Reset();
        m_Outgoing = nullptr;
    }
    m_State = state;
    // A QUEUE node is left out because its animation is chosen and timed by PlayNow, Play and
    // Rewind.
    if (state == ENTERING && m_Restart && m_Kind != QUEUE && m_Anim != nullptr) m_Anim->SetTime(0.0f);
}

// Walks back from this node along the incoming links, letting go of each and setting it to
// WAITING. It stops at an IDLE node or one without an incoming link.
void CharacterMoveNode::ReleaseChain() {
    CharacterMoveNode* node = this;
    // The bound keeps a damaged chain (a loop of links) from running on.
    for (int32_t guard = 0; node != nullptr && guard < MoveMan::MAX_ENTRIES; ++guard) {
        if (node->m_State == IDLE || node->m_Incoming == nullptr) break;
        CharacterMoveLink* link = node->m_Incoming;
        node->m_Incoming = nullptr;
        CharacterMoveNode* from = link->m_From;
        link->Reset();
        node = from;
    }
}

// Returns the node to go on with: this one, or the target of a link that has just fired. The node
// being left is updated by the one being entered, so it can become IDLE without being current.
MoveNode* CharacterMoveNode::Update() {
    switch (m_State) {
    case ENTERING:
        if (m_Incoming != nullptr) {
            m_Incoming->Update();
            // Taken before the from node's update, which lets go of a finished link.
            const bool done = m_Incoming->m_State == CharacterMoveLink::DONE;
            // For a link from the node to itself this call would recurse without end, as the state
            // is still ENTERING.
            if (m_Incoming->m_From != nullptr && m_Incoming->m_From != this) m_Incoming->m_From->Update();
            if (done) {
                m_State = RUNNING;
                ReleaseChain();
            }
        } else {
            // A node entered without a link has nothing to wait for and runs from the next update.
            m_State = RUNNING;
        }
        return this;
    case RUNNING:
        if (m_Character) m_Character->OnNodeRunning(this);
        // The first link to fire wins and those after it are not updated in this pass, so the
        // links' order is their priority.
        for (int32_t i = 0; i < m_LinkCount; ++i) {
            CharacterMoveLink* link = m_Links[i];
            if (link == nullptr || !link->Update()) continue;
            CharacterMoveNode* to = link->m_To;
            if (to == nullptr) continue;
            SetState(LEAVING);
            m_Outgoing = link;
            to->SetState(ENTERING);
            to->m_Incoming = link;
            return to;
        }
        return this;
    case LEAVING:
        if (m_Outgoing != nullptr && m_Outgoing->m_State == CharacterMoveLink::DONE) SetState(IDLE);
        return this;
    default: return this;
    }
}

// Shows the animation as a still at time 0, set as the root with no transition. An unknown id
// changes nothing.
void CharacterMoveNode::PlayNow(int32_t animId) {
    AnimGraph* graph = m_Network.GetAnimGraph();
    AnimNode* anim = graph ? graph->FindNode(animId) : nullptr;
    if (anim == nullptr) return;
    anim->SetPlayMode(ANIM_STOPPED);
    anim->SetTime(0.0f);
    graph->SetRoot(anim);
    m_Anim = anim;
}

// Starts an animation and makes it the root, through a transition when something else is showing
// and a transition node is free. An unknown id leaves both the node and the graph as they are.
void CharacterMoveNode::Play(int32_t animId, int32_t mode) {
    AnimGraph* graph = m_Network.GetAnimGraph();
    AnimNode* anim = graph ? graph->FindNode(animId) : nullptr;
    if (anim == nullptr) return;
    // A loop that is already playing and is asked to loop again carries on instead of jumping back
    // to its start.
    if (!(anim->IsPlaying() && anim->GetPlayMode() == ANIM_FORWARD_LOOP && mode == ANIM_FORWARD_LOOP)) {
        anim->SetPlayMode(mode);
        anim->SetTime(0.0f);
    }
    m_Anim = anim;
    AnimNode* shown = anim;
    BlendAnimNode* overlay = graph->GetBlend(0);
    if (m_Overlay != nullptr && overlay != nullptr) {
        overlay->Reset();
        overlay->AddChild(anim);
        overlay->AddChild(m_Overlay);
        overlay->SetWeight(1.0f);
        shown = overlay;
    }
    AnimNode* root = graph->GetRoot();
    // During a transition the second child is the one being moved to, as added below. Comparing
    // with it avoids a transition from an animation to itself.
    AnimNode* current = root && root->IsTransition() ? root->GetSecondChild() : root;
    if (root == nullptr || current == anim || current == shown) {
        graph->SetRoot(shown);
        return;
    }
    // Two transition nodes allow a change to begin while another still runs: the running one
    // becomes the first child of the free one. With both active there is none left, so both are
    // reset and the change is a plain cut.
    TransitionAnimNode* t = graph->GetTransition(0);
    if (t->IsActive()) t = graph->GetTransition(1);
    if (t->IsActive()) {
        graph->GetTransition(0)->Reset();
        graph->GetTransition(1)->Reset();
        graph->SetRoot(shown);
        return;
    }
    t->Reset();
    t->AddChild(root);
    t->AddChild(shown);
    t->StartTransition(0.5f);
    graph->SetRoot(t);
}

// Holds the animation near its end, as a still at its length less 1: 29 for a length of 30. A
// false flag does nothing.
void CharacterMoveNode::Rewind(bool flag) {
    AnimGraph* graph = m_Network.GetAnimGraph();
    if (!flag || graph == nullptr || m_Anim == nullptr) return;
    AnimNode* root = graph->GetRoot();
    if (root && root->IsTransition()) root->Reset();
    m_Anim->SetPlayMode(ANIM_STOPPED);
    m_Anim->SetTime(m_Anim->GetLength() - 1.0f);
    graph->SetRoot(m_Anim);
}

// An id of -1 asks for the graph's root, which may be a transition or a blend rather than a single
// animation.
AnimNode* CharacterMoveNode::GetAnim(int32_t animId) {
    AnimGraph* graph = m_Network.GetAnimGraph();
    if (graph == nullptr) return nullptr;
    return animId == -1 ? graph->GetRoot() : graph->FindNode(animId);
}

// ---- Global action nodes -----------------------------------------------------------------

MoveAction* CharacterGlobalAction::GetAction() { return m_Network.GetGlobalAction(m_ActionIndex); }

void CharacterGlobalAction::ReadScript(ScriptReader& reader) {
    m_Id = reader.ReadInt();
    ReadName(reader, m_Name);
    const int32_t animId = reader.ReadInt();
    AnimGraph* graph = m_Network.GetAnimGraph();
    m_Anim = graph ? graph->FindNode(animId) : nullptr;
    m_ActionIndex = reader.ReadInt();
    m_Condition = ReadCondition(reader);
    m_TargetWeight = reader.ReadFloat();
    // Seconds in the script; a damaged value is held to a day so that the fade's end
    // time stays an int.
    m_FadeMs = std::clamp(TruncToInt(reader.ReadFloat() * 1000.0f), 0, MAX_FADE_MS);
    m_PlayMode = reader.ReadInt();
}

// Moves the fade on by the game clock and reports whether the wiring is behind: true between
// Trigger and Start (active, not yet fading), and again from the end of the fade out until Stop
// (fading, no longer active).
bool CharacterGlobalAction::UpdateFade() {
    const int32_t now = static_cast<int32_t>(g_GameTimeMs);
    float weight = m_Weight;
    if (m_Phase == FADING_IN) {
        // With a target of 0.8 and a fade of 200 ms begun at 1000, the weight at 1050 is 0.8 x
        // 0.25 = 0.2. A fade of 0 ms takes the other branch at its start time and is FULL at once.
        if (now < m_FadeInStart + m_FadeMs) {
            const float f = static_cast<float>(now - m_FadeInStart) / static_cast<float>(m_FadeMs);
            weight = m_TargetWeight * (f < 0.0f ? 0.0f : f);
        } else {
            weight = m_TargetWeight;
            m_Phase = FULL;
        }
    } else if (m_Phase == FADING_OUT) {
        if (now >= m_FadeOutStart + m_FadeMs) {
            // m_Fading stays set, which is what makes the return value true until Stop clears it.
            m_Active = 0;
            m_Phase = OFF;
            weight = 0.0f;
        } else {
            const float f = static_cast<float>(now - m_FadeOutStart) / static_cast<float>(m_FadeMs);
            // The fall is measured from the target weight: 50 ms into a fade of 200 with a target
            // of 0.8 gives 0.6.
            weight = m_TargetWeight - m_TargetWeight * (f < 0.0f ? 0.0f : f);
        }
    }
    m_Weight = weight;
    m_Blend.SetWeight(weight);
    // An animation that ends by itself begins the fade out here, and the weight falls from the
    // next update. One that keeps playing stays until Reset is called.
    if (m_Active && m_Fading && m_Anim && !m_Anim->IsPlaying() && m_Phase != FADING_OUT) {
        m_Phase = FADING_OUT;
        m_FadeOutStart = now;
    }
    return (m_Active != 0) != (m_Fading != 0);
}

// Puts the blend on top of the graph's current root, with the old root as first child and this
// action's animation as second. Actions wired one after another therefore nest, each over the one
// before.
void CharacterGlobalAction::Wire(float weight) {
    AnimGraph* graph = m_Network.GetAnimGraph();
    if (graph == nullptr) return;
    AnimNode* root = graph->GetRoot();
    m_Blend.Reset();
    // When the blend is the root already, passing it on would make it its own child.
    m_Blend.AddChild(root == &m_Blend ? nullptr : root);
    m_Blend.AddChild(m_Anim);
    m_Blend.SetWeight(weight);
    graph->SetRoot(&m_Blend);
}

// The weight starts at 0, so wiring the blend in causes no jump.
void CharacterGlobalAction::Start() {
    Wire(0.0f);
    m_Fading = 1;
    m_FadeInStart = static_cast<int32_t>(g_GameTimeMs);
    m_Phase = FADING_IN;
}

// Wires the blend over whatever root the graph has now and keeps the current weight, so a fade
// under way is not restarted.
void CharacterGlobalAction::Continue() { Wire(m_Weight); }

// Lets go of the blend's children and clears the fade's times, but neither changes the graph's
// root nor touches m_Active, m_Phase or m_Weight.
void CharacterGlobalAction::Stop() {
    m_Blend.Reset();
    m_Fading = 0;
    m_FadeInStart = m_FadeOutStart = 0;
    m_RestartRequest = 0;
}

// A hard reset silences the action at once and leaves m_Fading for Stop to clear. A soft one
// begins the fade out, and repeating it does not restart a fade out already running.
void CharacterGlobalAction::Reset(bool hard) {
    if (hard) {
        m_Active = 0;
        m_Phase = OFF;
        m_Weight = 0.0f;
        m_Blend.SetWeight(0.0f);
    } else if (m_Phase != FADING_OUT) {
        m_Phase = FADING_OUT;
        m_FadeOutStart = static_cast<int32_t>(g_GameTimeMs);
    }
}

// The character is asked before anything changes, so a refusal leaves the action as it was. The
// blend is not wired here; that is left to Start.
bool CharacterGlobalAction::Trigger() {
    if (m_Active) return false;
    if (m_Character && !m_Character->OnGlobalAction(m_ActionIndex, GetAction())) return false;
    m_Active = 1;
    if (m_Anim) {
        m_Anim->SetPlayMode(m_PlayMode);
        m_Anim->SetTime(0.0f);
    }
    return true;
}

// A value of 0 or less is ignored, so letting go of the control does not end the action.
void CharacterGlobalAction::OnEdge(float value) {
    if (value > 0.0f) Trigger();
}

// ---- The factory ---------------------------------------------------------------------------

MoveNode* CharacterMoveFactory::NewNode(NodeKind kind, MoveMan& owner) {
    switch (kind) {
    case SINGLE_ANIM: return new CharacterMoveNode(CharacterMoveNode::SINGLE, owner, m_Character);
    case SINGLE_ACTION_ANIM: return new CharacterMoveNode(CharacterMoveNode::SINGLE_ACTION, owner, m_Character);
    case MULTI_ANIM_ACTION: return new CharacterMoveNode(CharacterMoveNode::MULTI, owner, m_Character);
    case QUEUE_ANIM: return new CharacterMoveNode(CharacterMoveNode::QUEUE, owner, m_Character);
    }
    return nullptr;
}

// The factory keeps no pointer to the parts it makes; the caller has to hold them.
MoveLink* CharacterMoveFactory::NewLink(MoveLink::Kind kind, MoveMan& owner) {
    return new CharacterMoveLink(kind, owner, m_Character);
}

GlobalActionNode* CharacterMoveFactory::NewGlobalAction(MoveMan& owner) {
    return new CharacterGlobalAction(owner, m_Character);
}

void CharacterMoveFactory::LinkNodes(MoveMan& network) {
    for (int32_t i = 0; i < network.GetNodeCount(); ++i) {
        auto* node = dynamic_cast<CharacterMoveNode*>(network.GetNode(i));
        if (node == nullptr) continue;
        // Clearing first lets the function run again on the same network without listing a link
        // twice.
        for (CharacterMoveLink*& l : node->m_Links) l = nullptr;
        node->m_LinkCount = 0;
    }
    for (int32_t i = 0; i < network.GetLinkCount(); ++i) {
        auto* link = dynamic_cast<CharacterMoveLink*>(network.GetLink(i));
        // A link without a from node joins no list, so no node will update it.
        if (link != nullptr && link->m_From != nullptr) link->m_From->AddLink(link);
    }
}
