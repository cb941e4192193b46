// The graph script reader of AnimGraph.
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/HeadAnimNode.h"
#include "scene/anim/UserAnimNode.h"

#include <cstring>
#include <new>

namespace {

// None covers words outside the table in ToKeyword, which ReadNodes skips; End is the closing
// brace that finishes the block.
enum class Keyword {
    None,
    NumNodes,
    Static,
    Single,
    Ratio,
    Blend,
    EmptyBlend,
    EmptySum,
    Transition,
    User,
    EagleEyes,
    Head,
    Looking,
    MainArchive,
    SharedArchive,
    EmptyGroup,
    Group,
    End,
};

// Words are compared whole and with case, so "groupnode" gives None. The spellings in the table,
// EMPTYSUMANIMMODE included, are the ones a script has to use.
Keyword ToKeyword(const char* token) {
    static const struct {
        const char* word;
        Keyword keyword;
    } kWords[] = {
        {"NUMANIMNODES", Keyword::NumNodes},
        {"STATICANIMNODE", Keyword::Static},
        {"SINGLEANIMNODE", Keyword::Single},
        {"RATIOANIMNODE", Keyword::Ratio},
        {"BLENDANIMNODE", Keyword::Blend},
        {"EMPTYBLENDANIMNODE", Keyword::EmptyBlend},
        {"EMPTYSUMANIMMODE", Keyword::EmptySum},
        {"TRANSITIONANIMNODE", Keyword::Transition},
        {"USERANIMNODE", Keyword::User},
        {"EAGLEEYESANIMNODE", Keyword::EagleEyes},
        {"HEADANIMNODE", Keyword::Head},
        {"LOOKINGNODE", Keyword::Looking},
        {"MAINARCHIVE", Keyword::MainArchive},
        {"SHAREDARCHIVE", Keyword::SharedArchive},
        {"EMPTYGROUPNODE", Keyword::EmptyGroup},
        {"GROUPNODE", Keyword::Group},
        {"}", Keyword::End},
    };
    for (const auto& w : kWords) {
        if (strcmp(token, w.word) == 0) {
            return w.keyword;
        }
    }
    return Keyword::None;
}

// A group's slot count from the script; a count outside 0..MAX_GROUP_SLOTS is refused
// (logged) and the ids it would name are left to be skipped as words.
bool GroupCountOk(int32_t count, int32_t id) {
    // 0 and 256 pass, -1 and 257 do not. The count sizes an allocation and a read loop, so it is
    // checked before either.
    if (count < 0 || count > AnimGraph::MAX_GROUP_SLOTS) {
        DebugPrint("ERROR: animation group %d of %d slots refused\n", id, count);
        return false;
    }
    return true;
}

} // namespace

void AnimGraph::Read(ScriptReader& reader, T_INSTANCE* model) {
    // This token is consumed whatever it is, so a caller that has already read the brace would
    // lose the first keyword.
    reader.NextToken(); // the opening "{", taken as it is
    ReadNodes(reader, model);
}

void AnimGraph::ReadNodes(ScriptReader& reader, T_INSTANCE* model) {
    // Reads keyword by keyword until "}" or the end of the input. Operands are read before a node
    // can be refused, so the next token is again a keyword. A fresh graph has capacity 0, so
    // NUMANIMNODES has to come before the nodes.
    Archive* archive = m_MainArchive;
    bool useShared = false;
    // Adds a node, or destroys it when the table has no room for it (logged).
    auto add = [this](int32_t id, AnimNode* node) {
        if (node == nullptr) {
            return false;
        }
        // Ownership ends here either way: the table holds the node, or it is destroyed. After
        // false the caller must not touch the pointer.
        if (!AddNode(id, node)) {
            DebugPrint("ERROR: animation graph full (%d nodes): node %d refused\n", m_Capacity, id);
            AnimNode::Destroy(node);
            return false;
        }
        return true;
    };
    // The same test as AddNode, made before a node is taken from the pool. Eagle-eye, head,
    // looking and group nodes skip it because they must still consume their operands; add refuses
    // them afterwards.
    auto room = [this]() { return m_NodeCount >= 0 && m_NodeCount < m_Capacity && m_Nodes[m_NodeCount] == nullptr; };
    auto lookup = [&](const char* name) -> ArchiveAnimation* {
        // The archive choice lasts until the next archive keyword, so it applies to the nodes that
        // follow, not to those already bound. Without the chosen archive the lookup gives null.
        archive = useShared ? m_SharedArchive : m_MainArchive;
        return archive != nullptr ? archive->FindAnimation(name) : nullptr;
    };

    for (;;) {
        const char* token = reader.NextToken();
        // An empty token is taken as the end of the input; nodes read so far stay in the table.
        if (token[0] == '\0') {
            DebugPrint("ERROR: animation graph script ends without \"}\" (%s)\n", reader.GetFileName());
            return;
        }
        const Keyword keyword = ToKeyword(token);
        switch (keyword) {
        case Keyword::None:
            break; // words that are no keyword are skipped
        case Keyword::End:
            return;
        case Keyword::NumNodes:
            // Resize destroys the nodes already there, so a second NUMANIMNODES drops what the
            // script built before it. A refused count leaves capacity 0, and the nodes after it
            // are refused too.
            Resize(reader.ReadInt());
            // The bone list has to exist before the node lines, because BindAnimation below is
            // given its pointer and count.
            BindInstance(model);
            break;
        case Keyword::Static:
        case Keyword::Single:
        case Keyword::Ratio: {
            const int32_t id = reader.ReadInt();
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof name);
            // RATIOANIMNODE has no value operand in the script; reading a float for it would
            // swallow the next keyword.
            const float value = keyword == Keyword::Ratio ? -1.0f : reader.ReadFloat();
            ArchiveAnimation* animation = lookup(name);
            // A missing animation drops the node without using an entry. Later references to its
            // id then find null.
            if (animation == nullptr) {
                break;
            }
            if (!room()) {
                DebugPrint("ERROR: animation graph full (%d nodes): node %d refused\n", m_Capacity, id);
                break;
            }
            StaticAnimNode* node = nullptr;
            if (keyword == Keyword::Static) {
                node = AnimNodePool::NewStatic();
            } else if (keyword == Keyword::Single) {
                node = AnimNodePool::NewSingle();
            } else {
                node = AnimNodePool::NewRatio();
            }
            if (node == nullptr) {
                break; // the pool has logged
            }
            node->BindAnimation(animation, m_Bones.data(), GetBoneCount());
            node->SetParameter(value);
            add(id, node);
            break;
        }
        case Keyword::Blend: {
            const int32_t id = reader.ReadInt();
            const int32_t first = reader.ReadInt();
            const int32_t second = reader.ReadInt();
            if (!room()) {
                DebugPrint("ERROR: animation graph full (%d nodes): node %d refused\n", m_Capacity, id);
                break;
            }
            BlendAnimNode* node = AnimNodePool::NewBlend();
            if (node != nullptr) {
                // Children are looked up now, so an id declared further down gives null. A null
                // first child leaves its slot free and the second takes it; the blend then answers
                // with that child alone.
                node->AddChild(FindNode(first));
                node->AddChild(FindNode(second));
                add(id, node);
            }
            break;
        }
        case Keyword::EmptyBlend:
        case Keyword::EmptySum:
        case Keyword::Transition: {
            const int32_t id = reader.ReadInt();
            if (!room()) {
                DebugPrint("ERROR: animation graph full (%d nodes): node %d refused\n", m_Capacity, id);
                break;
            }
            // The three pool calls return different types, so the casts give the conditional a
            // common one.
            AnimNode* node = keyword == Keyword::EmptyBlend ? static_cast<AnimNode*>(AnimNodePool::NewBlend())
                             : keyword == Keyword::EmptySum ? static_cast<AnimNode*>(AnimNodePool::NewSum())
                                                            : static_cast<AnimNode*>(AnimNodePool::NewTransition());
            add(id, node);
            break;
        }
        case Keyword::User:
            break; // accepted: nothing is built and no operand read
        case Keyword::EagleEyes: {
            const int32_t id = reader.ReadInt();
            UserAnimNode* node = new (std::nothrow) UserAnimNode;
            if (node == nullptr) {
                reader.SkipScope(-1);
                break;
            }
            node->Read(reader, model, *this);
            // Only a node the table kept is registered. A refused one is already destroyed, and
            // the eye list would hold a dangling pointer.
            if (add(id, node)) {
                AddEyeNode(node);
            }
            break;
        }
        case Keyword::Head:
        case Keyword::Looking: {
            const int32_t id = reader.ReadInt();
            BoneHierarchyNode* node = keyword == Keyword::Head ? static_cast<BoneHierarchyNode*>(new (std::nothrow) HeadAnimNode)
                                                               : static_cast<BoneHierarchyNode*>(new (std::nothrow) LookingNode);
            if (node == nullptr) {
                break;
            }
            // Read first so that a refused node still consumes its block.
            node->ReadJoints(reader, *this, model);
            add(id, node);
            break;
        }
        case Keyword::MainArchive:
            useShared = false;
            break;
        case Keyword::SharedArchive:
            useShared = true;
            break;
        case Keyword::EmptyGroup:
        case Keyword::Group: {
            const int32_t id = reader.ReadInt();
            const int32_t count = reader.ReadInt();
            if (!GroupCountOk(count, id)) {
                break;
            }
            // If the slot array cannot be allocated the group has no slots; AddChild then drops
            // the children, but the loop still reads count ids.
            GroupAnimNode* node = new (std::nothrow) GroupAnimNode(count);
            if (node != nullptr && keyword == Keyword::Group) {
                for (int32_t i = 0; i < count; ++i) {
                    // Slot order matters, since a group asks its last slot first. For "GROUPNODE 9
                    // 2 4 5", node 4 goes to slot 0 and node 5 to slot 1, so 5 overrides 4 for the
                    // bones it answers.
                    node->AddChild(FindNode(reader.ReadInt()));
                }
            }
            add(id, node);
            break;
        }
        }
    }
}
