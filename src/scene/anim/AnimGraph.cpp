/*
 * Holds the node table of an animated model and turns the root node's answers into bone matrices.
 * Resize makes the table, AddNode or AppendNode fills it in order, and BindInstance flattens the
 * model's bones into the list whose positions serve as bone indices. Update then resolves the
 * root, steps it and pulls a pose for the listed bones. m_Root is a plain pointer that may refer
 * to a table node or to an embedded transition, so destroying the table also clears it.
 * BeginTransition wires up a transition, but the caller has to make it the root.
 */
#include "scene/anim/AnimGraph.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/HeadAnimNode.h"
#include "scene/anim/UserAnimNode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

// The quaternion is not normalised here, so one that is not of unit length would scale or skew the
// bone. A quarter turn with z = w = 0.7071 gives out[1] = -1 and out[4] = 1, which takes the row
// vector (1, 0, 0) to (0, -1, 0).
void BoneMatrixFromPose(const Vec3& t, const Quat& r, float* out) {
    const float x = r.x, y = r.y, z = r.z, w = r.w;
    out[0] = 1.0f - 2.0f * (y * y + z * z);
    out[1] = 2.0f * (x * y - w * z);
    out[2] = 2.0f * (x * z + w * y);
    out[3] = 0.0f;
    out[4] = 2.0f * (x * y + w * z);
    out[5] = 1.0f - 2.0f * (x * x + z * z);
    out[6] = 2.0f * (y * z - w * x);
    out[7] = 0.0f;
    out[8] = 2.0f * (x * z - w * y);
    out[9] = 2.0f * (y * z + w * x);
    out[10] = 1.0f - 2.0f * (x * x + y * y);
    out[11] = 0.0f;
    out[12] = t.x;
    out[13] = t.y;
    out[14] = t.z;
    out[15] = 1.0f;
}

AnimGraph::AnimGraph() {
    for (int i = 0; i < 2; ++i) {
        m_Transitions[i].Reset();
        m_Blends[i].Reset();
    }
}

AnimGraph::~AnimGraph() { FreeTable(); }

void AnimGraph::FreeTable() {
    // ReleaseNodes walks m_Capacity entries of m_Nodes, so it has to run before the arrays and the
    // capacity go.
    if (m_Capacity != 0) {
        ReleaseNodes();
    }
    delete[] m_Ids;
    delete[] m_Nodes;
    m_Ids = nullptr;
    m_Nodes = nullptr;
    m_Capacity = 0;
}

void AnimGraph::BindInstance(T_INSTANCE* model) {
    if (model == nullptr) {
        return;
    }
    T_INSTANCE* root = model->GetBoneRoot();
    if (root == nullptr) {
        root = model;
    }
    // The count bounds the walk below as well as sizing the list; a negative one is clamped for
    // reserve and yields an empty list.
    const int32_t count = root->CountSubtree();
    m_Bones.clear();
    m_Bones.reserve(static_cast<size_t>(std::max(count, 0)));
    // One pre-order walk rather than a walk from the root per bone.
    for (T_INSTANCE* n = root->NextInSubtree(nullptr); n != nullptr && static_cast<int32_t>(m_Bones.size()) < count;
         n = root->NextInSubtree(n)) {
        m_Bones.push_back(n);
    }
}

void AnimGraph::Update(float dt) {
    if (m_Root == nullptr) {
        return;
    }
    // Resolving comes before stepping because a transition that has ended answers with its target:
    // the root moves on to that node and the embedded transition is reset for reuse. A null answer
    // leaves the graph without a root, and the bones keep their last matrices.
    m_Root = m_Root->Resolve();
    if (m_Root == nullptr) {
        return;
    }
    m_Root->Update(dt);
    float matrix[16];
    for (size_t n = 0; n < m_Bones.size(); ++n) {
        // A bone the root does not fully answer for is skipped and keeps the matrix it had.
        if (m_Bones[n] != nullptr && GetBoneMatrix(static_cast<int32_t>(n), matrix)) {
            m_Bones[n]->SetMatrix(matrix);
        }
    }
    for (UserAnimNode* eyes : m_EyeNodes) {
        eyes->ApplyEyeTurn();
    }
}

bool AnimGraph::Resize(int32_t n) {
    // The old table goes first, so a refused count or a failed allocation also ends with an empty
    // graph, not with the earlier nodes.
    FreeTable();
    m_NodeCount = 0;
    if (n < 0 || n > MAX_NODES) {
        DebugPrint("ERROR: animation graph of %d nodes refused (0 to %d)\n", n, MAX_NODES);
        return false;
    }
    if (n == 0) {
        return true;
    }
    m_Ids = new (std::nothrow) int16_t[static_cast<size_t>(n)];
    m_Nodes = new (std::nothrow) AnimNode*[static_cast<size_t>(n)];
    if (m_Ids == nullptr || m_Nodes == nullptr) {
        DebugPrint("ERROR: no memory for an animation graph of %d nodes\n", n);
        delete[] m_Ids;
        delete[] m_Nodes;
        m_Ids = nullptr;
        m_Nodes = nullptr;
        return false;
    }
    std::fill(m_Ids, m_Ids + n, EMPTY_ID);
    std::fill(m_Nodes, m_Nodes + n, nullptr);
    m_Capacity = n;
    return true;
}

bool AnimGraph::AddNode(int32_t id, AnimNode* node) {
    // Entries are filled densely from 0. The graph takes ownership of the node on success; on
    // false it stays with the caller.
    if (m_NodeCount < 0 || m_NodeCount >= m_Capacity || m_Nodes[m_NodeCount] != nullptr) {
        return false;
    }
    m_Ids[m_NodeCount] = static_cast<int16_t>(id);
    m_Nodes[m_NodeCount] = node;
    ++m_NodeCount;
    return true;
}

bool AnimGraph::AppendNode(int32_t id, AnimNode* node) {
    if (m_NodeCount == m_Capacity && m_Capacity < MAX_NODES) {
        const int32_t n = m_Capacity + 1;
        auto* ids = new (std::nothrow) int16_t[static_cast<size_t>(n)];
        auto* nodes = new (std::nothrow) AnimNode*[static_cast<size_t>(n)];
        if (ids == nullptr || nodes == nullptr) {
            DebugPrint("ERROR: no memory for an animation graph of %d nodes\n", n);
            delete[] ids;
            delete[] nodes;
            return false;
        }
        // The old arrays are kept until both new ones exist, so running out of memory loses
        // nothing. Only the pointers move: the nodes stay where they are, and links between them
        // remain valid.
        std::copy(m_Ids, m_Ids + m_Capacity, ids);
        std::copy(m_Nodes, m_Nodes + m_Capacity, nodes);
        ids[m_Capacity] = EMPTY_ID;
        nodes[m_Capacity] = nullptr;
        delete[] m_Ids;
        delete[] m_Nodes;
        m_Ids = ids;
        m_Nodes = nodes;
        m_Capacity = n;
    }
    return AddNode(id, node);
}

AnimNode* AnimGraph::FindNode(int32_t id) const {
    for (int32_t i = 0; i < m_Capacity; ++i) {
        // The first match decides, even if its node is null, as after ReleaseNodes, which keeps
        // the ids. Unused entries carry id 255 and a null node.
        if (static_cast<int32_t>(m_Ids[i]) == id) {
            return m_Nodes[i];
        }
    }
    return nullptr;
}

void AnimGraph::ReleaseNodes() {
    // The eye list does not own its nodes, so it is emptied before the table destroys them.
    // m_NodeCount is kept: a later AddNode goes on after the released entries, while Resize starts
    // again at entry 0.
    m_EyeNodes.clear();
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (m_Nodes[i] != nullptr) {
            AnimNode::Destroy(m_Nodes[i]);
            m_Nodes[i] = nullptr;
        }
    }
    m_Root = nullptr;
    // The embedded nodes only ever hold the table's nodes (or each other).
    for (int i = 0; i < 2; ++i) {
        m_Transitions[i].Reset();
        m_Blends[i].Reset();
    }
}

bool AnimGraph::GetBoneMatrix(int32_t bone, float* out) const {
    if (m_Root == nullptr) {
        return false;
    }
    Vec3 t{};
    Quat r{};
    // Both answers are needed before anything is written, so out is untouched on false.
    if (!m_Root->GetBoneTranslation(bone, t) || !m_Root->GetBoneRotation(bone, r)) {
        return false;
    }
    BoneMatrixFromPose(t, r, out);
    return true;
}

bool AnimGraph::GetRootMotion(Vec3& out) const { return m_Root != nullptr && m_Root->GetRootMotion(out); }

TransitionAnimNode* AnimGraph::BeginTransition(int32_t fromId, int32_t toId, AnimNode* target, float seconds) {
    TransitionAnimNode* taken = nullptr;
    if (!m_Transitions[0].IsActive()) {
        taken = &m_Transitions[0];
    } else if (!m_Transitions[1].IsActive()) {
        taken = &m_Transitions[1];
    } else {
        // Both run: reuse the older of those that are not the root.
        TransitionAnimNode* candidates[2] = {nullptr, nullptr};
        int count = 0;
        for (int i = 0; i < 2; ++i) {
            if (&m_Transitions[i] != m_Root) {
                candidates[count++] = &m_Transitions[i];
            }
        }
        if (count == 0) {
            return nullptr;
        }
        taken = candidates[0];
        // Elapsed times of 0.3 and 0.8 pick the second candidate; a tie keeps the first.
        if (count == 2 && candidates[1]->GetElapsed() > candidates[0]->GetElapsed()) {
            taken = candidates[1];
        }
        TransitionAnimNode* other = (taken == &m_Transitions[0]) ? &m_Transitions[1] : &m_Transitions[0];
        // The other transition may still mix the one being reused. If it is the root, it becomes
        // the reused node's source below, and the two would then contain each other. Putting the
        // reused node's second child in its place breaks that loop.
        if (other->IsActive() && (other->GetFirstChild() == taken || other->GetSecondChild() == taken)) {
            other->ReplaceChild(taken, taken->GetSecondChild());
        }
        DebugPrint("  Force Remove  \n");
        // This passes the stop on to the children, so it has to come before Reset forgets them.
        taken->StopTransition();
    }
    // AddChild fills the first free slot, so the slots must be empty for the current root to
    // become the source and the target to follow it.
    taken->Reset();
    taken->SetTransitionIds(fromId, toId);
    taken->AddChild(m_Root);
    taken->AddChild(target);
    taken->StartTransition(seconds);
    return taken;
}

bool AnimGraph::IsInSubtree(AnimNode* a, AnimNode* b) {
    // Depth-bounded so that a cycle made by game code cannot hang the search.
    struct Walk {
        static bool In(AnimNode* a, AnimNode* b, int depth) {
            if (a == b) {
                return true;
            }
            if (b == nullptr || depth > 64 || !(b->IsMixer() || b->IsTransition())) {
                return false;
            }
            return In(a, b->GetFirstChild(), depth + 1) || In(a, b->GetSecondChild(), depth + 1);
        }
    };
    return Walk::In(a, b, 0);
}

int32_t AnimGraph::FindPosition(const AnimNode* node) const {
    if (node == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < m_Capacity; ++i) {
        if (m_Nodes[i] == node) {
            return i;
        }
    }
    return -1;
}

void AnimGraph::CopyFrom(const AnimGraph& source) {
    if (&source == this) {
        return;
    }
    if (!Resize(source.m_Capacity)) {
        return;
    }
    m_NodeCount = source.m_NodeCount;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        m_Ids[i] = source.m_Ids[i];
        AnimNode* from = source.m_Nodes[i];
        if (from == nullptr) {
            continue;
        }
        AnimNode* clone = from->Clone();
        m_Nodes[i] = clone;
        if (clone == nullptr || !(clone->IsMixer() || clone->IsTransition())) {
            continue;
        }
        // Children by position: the clone at the child's position in this graph.
        auto link = [&](AnimNode* child) {
            const int32_t at = source.FindPosition(child);
            if (at >= 0 && m_Nodes[at] != nullptr) {
                clone->AddChild(m_Nodes[at]);
            }
        };
        // First and second child reach two nodes at most, so a group is walked by slot. Empty
        // slots are not carried over: slots A, empty, B become A, B, which keeps their order of
        // precedence.
        if (auto* group = dynamic_cast<GroupAnimNode*>(from)) {
            for (int32_t s = 0; s < group->GetSlotCount(); ++s) {
                link(group->GetSlot(s));
            }
        } else {
            link(from->GetFirstChild());
            link(from->GetSecondChild());
        }
    }
    // When the source's root is an embedded transition the copy has no root until SetRoot is
    // called.
    const int32_t rootAt = source.FindPosition(source.m_Root);
    m_Root = rootAt >= 0 ? m_Nodes[rootAt] : nullptr;
}

int32_t AnimGraph::FindBone(const char* name) const {
    if (name == nullptr) {
        return -1;
    }
    // Null entries and unnamed bones are passed over; of several equal names the first in
    // pre-order wins.
    for (size_t b = 0; b < m_Bones.size(); ++b) {
        const char* boneName = m_Bones[b] ? m_Bones[b]->GetName() : nullptr;
        if (boneName != nullptr && strcasecmp(boneName, name) == 0) {
            return static_cast<int32_t>(b);
        }
    }
    return -1;
}

void AnimGraph::AddEyeNode(UserAnimNode* node) {
    // A node listed twice would have its turn applied twice in an update.
    if (node != nullptr && std::find(m_EyeNodes.begin(), m_EyeNodes.end(), node) == m_EyeNodes.end()) {
        m_EyeNodes.push_back(node);
    }
}

void AnimGraph::RemoveEyeNode(UserAnimNode* node) {
    m_EyeNodes.erase(std::remove(m_EyeNodes.begin(), m_EyeNodes.end(), node), m_EyeNodes.end());
}
