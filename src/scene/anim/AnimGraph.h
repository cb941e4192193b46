#pragma once
// AnimGraph: the animation nodes that drive one animated scene instance. Nodes are
// found by a small numeric id; each update the root node is resolved, stepped, and
// asked for every bone of the model, whose local matrices are then set. The graph
// owns the nodes of its table; it embeds two transitions and two blends that game code
// uses to move between and mix the table's nodes.
//
// The graph script (Read) is a brace-delimited block of node keywords:
//   { NUMANIMNODES n  STATICANIMNODE id anim value  SINGLEANIMNODE id anim value
//     RATIOANIMNODE id anim  BLENDANIMNODE id a b  EMPTYBLENDANIMNODE id
//     EMPTYSUMANIMMODE id  TRANSITIONANIMNODE id  USERANIMNODE
//     EAGLEEYESANIMNODE id {...}  HEADANIMNODE id n {...}  LOOKINGNODE id n {...}
//     MAINARCHIVE  SHAREDARCHIVE  EMPTYGROUPNODE id count  GROUPNODE id count ids... }
// Children must be declared before the node that names them; the owner picks the root.
//
// Main thread only.

#include "scene/anim/AnimMixers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Archive;
class ScriptReader;
class T_INSTANCE;
class UserAnimNode;

class AnimGraph {
public:
    // Upper bounds on what a script may ask for; larger counts are refused (logged).
    static constexpr int32_t MAX_NODES = 4096;
    static constexpr int32_t MAX_GROUP_SLOTS = 256;
    static constexpr int16_t EMPTY_ID = 255;

    AnimGraph();
    virtual ~AnimGraph();
    AnimGraph(const AnimGraph&) = delete;
    AnimGraph& operator=(const AnimGraph&) = delete;

    // Rebuilds the bone list from the model's bone root (or the model itself): the
    // subtree in pre-order, the root as bone 0. Null leaves the list as it is.
    virtual void BindInstance(T_INSTANCE* model);
    // Resolves and steps the root, then sets the matrix of every bone for which the
    // root answers both a translation and a rotation; eye nodes then turn their eyes.
    virtual void Update(float dt);

    // Releases the current nodes (when there were any), then n empty entries (id 255).
    // False (logged, the graph left empty) for a count outside 0..MAX_NODES.
    bool Resize(int32_t n);
    // Stores the node at the next entry; false (nothing stored) when the table is full
    // or that entry is taken.
    bool AddNode(int32_t id, AnimNode* node);
    // As AddNode, making room for one more entry when the table is full (game code that
    // adds its own nodes to a graph a script sized); false (nothing stored) past
    // MAX_NODES or without memory.
    bool AppendNode(int32_t id, AnimNode* node);
    // The node of the first entry with that id; null when none.
    AnimNode* FindNode(int32_t id) const;
    void SetRoot(AnimNode* root) { m_Root = root; }
    AnimNode* GetRoot() const { return m_Root; }
    // Destroys every node of the table (ids and capacity stay), clears the root and
    // resets the embedded nodes, which may refer to the nodes destroyed.
    void ReleaseNodes();

    // The bone matrix (16 floats, row-vector) from the root's translation and rotation
    // for the bone; false without a root or when either is not answered.
    bool GetBoneMatrix(int32_t bone, float* out) const;
    bool GetRootMotion(Vec3& out) const;

    TransitionAnimNode* GetTransition(int32_t i) { return (i == 0 || i == 1) ? &m_Transitions[i] : nullptr; }
    BlendAnimNode* GetBlend(int32_t i) { return (i == 0 || i == 1) ? &m_Blends[i] : nullptr; }
    // Takes an embedded transition (one not active first; else, of those that are not
    // the root, the one that has run longer, unlinked from the other first), gives it
    // the ids, the current root and the target, starts it and returns it. The caller
    // makes it the root. Null when both are active and both are the root (cannot be).
    TransitionAnimNode* BeginTransition(int32_t fromId, int32_t toId, AnimNode* target, float seconds);
    // Whether a is b or lies under b's first or second child (b a mixer or transition).
    static bool IsInSubtree(AnimNode* a, AnimNode* b);

    // Clones the source's table (ids and nodes, children linked to the clones at the
    // same positions) and its root; the embedded nodes are not copied. Bind the copy
    // to its own instance afterwards.
    void CopyFrom(const AnimGraph& source);

    // Reads one graph script from the reader. Errors are logged; the reader stops at
    // the closing "}" or at the end of the input.
    void Read(ScriptReader& reader, T_INSTANCE* model);

    void SetMainArchive(Archive* archive) { m_MainArchive = archive; }
    void SetSharedArchive(Archive* archive) { m_SharedArchive = archive; }
    Archive* GetMainArchive() const { return m_MainArchive; }
    Archive* GetSharedArchive() const { return m_SharedArchive; }

    int32_t GetNodeCount() const { return m_NodeCount; }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetNodeId(int32_t i) const { return (i >= 0 && i < m_Capacity) ? m_Ids[i] : EMPTY_ID; }
    AnimNode* GetNodeAt(int32_t i) const { return (i >= 0 && i < m_Capacity) ? m_Nodes[i] : nullptr; }
    int32_t GetBoneCount() const { return static_cast<int32_t>(m_Bones.size()); }
    T_INSTANCE* GetBone(int32_t n) const {
        return (n >= 0 && n < GetBoneCount()) ? m_Bones[static_cast<size_t>(n)] : nullptr;
    }
    T_INSTANCE* const* GetBones() const { return m_Bones.data(); }
    // The bone index of the instance with that name (ignoring case); -1 when none.
    int32_t FindBone(const char* name) const;
    // Eye nodes whose turn is applied after the bones are set (the reader registers
    // the script's; code that sets one up directly registers it here).
    void AddEyeNode(UserAnimNode* node);
    void RemoveEyeNode(UserAnimNode* node);

protected:
    std::vector<T_INSTANCE*> m_Bones;

private:
    void FreeTable();
    int32_t FindPosition(const AnimNode* node) const;
    void ReadNodes(ScriptReader& reader, T_INSTANCE* model);

    int32_t m_NodeCount = 0;
    Archive* m_MainArchive = nullptr;
    Archive* m_SharedArchive = nullptr;
    AnimNode* m_Root = nullptr;
    int32_t m_Capacity = 0;
    int16_t* m_Ids = nullptr;
    AnimNode** m_Nodes = nullptr;
    TransitionAnimNode m_Transitions[2];
    BlendAnimNode m_Blends[2];
    std::vector<UserAnimNode*> m_EyeNodes;
};

// The bone matrix of a translation and a unit rotation (row-vector, translation in
// row 3).
void BoneMatrixFromPose(const Vec3& t, const Quat& r, float* out);
