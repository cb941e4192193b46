/*
 * Turns the archive's flat table of scene entries into linked node trees and plugs the node types
 * into the archive. RegisterSceneNodeTypes installs a factory and a destroyer per type, the passes
 * that run after mapping, and the table of scene operations. LinkSceneNodes builds and checks the
 * trees through a temporary SceneLinker; ResolveSceneReferences later connects skins to bones and
 * emitters to particle systems. Stored links are ordinals that count only entries of one kind, so
 * both passes first build tables from ordinal to entry index.
 */
#include "scene/SceneArchiveNodes.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "scene/CellMeshInstance.h"
#include "scene/KeyframeMeshInstance.h"
#include "scene/KeyframeNode.h"
#include "scene/ParticleEmitter.h"
#include "scene/SkinnedObject.h"
#include "scene/PointLightNode.h"
#include "scene/SoundNode.h"
#include "scene/T_MESHINSTANCE.h"

#include <cstring>

namespace {

// The factory stores a T_INSTANCE pointer in the entry, so the void pointer must come back as that
// same type before any cast to a derived class.
T_INSTANCE* Instance(void* object) { return static_cast<T_INSTANCE*>(object); }

// The archive's scene entries by ordinal, and what the checks keep per node.
class SceneLinker {
public:
    explicit SceneLinker(ArchivePC* archive) : m_Archive(archive) {}
    // Frees the one block behind all three tables, whichever way Run returned.
    ~SceneLinker() { MemFree(m_Block); }

    bool Run();

private:
    // Returns false so that callers can log and give up in one statement.
    bool Fail(int32_t ordinal, const char* why) {
        const ArchiveEntry* e = Entry(ordinal);
        DebugPrint("ERROR: archive %s: scene entry %d (\"%s\"): %s\n", m_Archive->GetFileName(), ordinal,
                   e ? e->name : "", why);
        return false;
    }
    // The ordinal indexes m_EntryOf unchecked, so stored ordinals have to pass InRange first.
    ArchiveEntry* Entry(int32_t ordinal) { return m_Archive->GetEntry(m_EntryOf[ordinal]); }
    // Gives null for an entry whose type made no object; callers test for it.
    T_NODE* NodeAt(int32_t ordinal) { return AsNode(Instance(Entry(ordinal)->object)); }
    bool InRange(int32_t ordinal) const { return ordinal >= 0 && ordinal < m_Count; }
    bool LinkChildren(int32_t ordinal);
    bool CheckAcyclic();

    ArchivePC* m_Archive;
    void* m_Block = nullptr;
    int32_t m_Count = 0;
    int32_t* m_EntryOf = nullptr; // entry index of each scene ordinal
    int32_t* m_Up = nullptr;      // the parent, or the node it is attached to (-1 none)
    uint8_t* m_State = nullptr;   // acyclicity walk: 0 new, 1 on the path, 2 done
};

// Works in loops over all nodes, each relying on the one before: attachments and child lists, then
// the check of each stored parent against those lists, then the search for loops, and last the
// flags and the first animation step. A failure returns at once and leaves the links made so far
// in place.
bool SceneLinker::Run() {
    const int32_t entries = m_Archive->GetEntryCount() - 1; // the name block is last
    if (m_Archive->GetRangeFirst(Archive::RANGE_SCENE) < 0) {
        return true; // no scene entries
    }
    // Counted ahead of the allocation, so that one block can be sized for all tables.
    for (int32_t i = 0; i < entries; ++i) {
        m_Count += Archive::IsSceneObjectType(m_Archive->GetEntry(i)->type) ? 1 : 0;
    }
    if (m_Count == 0) {
        return true;
    }
    const size_t count = static_cast<size_t>(m_Count);
    // Nine bytes per scene entry, the two int32_t tables first so that they stay aligned: with 10
    // entries m_Up starts at byte 40 and m_State at byte 80.
    m_Block = MemAlloc(count * (2 * sizeof(int32_t) + 1));
    if (m_Block == nullptr) {
        DebugPrint("ERROR: archive %s: no memory to link %d scene entries\n", m_Archive->GetFileName(), m_Count);
        return false;
    }
    m_EntryOf = static_cast<int32_t*>(m_Block);
    m_Up = m_EntryOf + count;
    m_State = reinterpret_cast<uint8_t*>(m_Up + count);
    memset(m_State, 0, count);
    // k advances on scene entries alone: if entries 0 and 2 are scene entries and 1 is not,
    // m_EntryOf holds 0 and 2, and ordinal 1 names entry 2.
    for (int32_t i = 0, k = 0; i < entries; ++i) {
        if (Archive::IsSceneObjectType(m_Archive->GetEntry(i)->type)) {
            m_Up[k] = -1;
            m_EntryOf[k++] = i;
        }
    }

    // Attached nodes and child runs.
    for (int32_t k = 0; k < m_Count; ++k) {
        T_NODE* node = NodeAt(k);
        if (node == nullptr) {
            continue;
        }
        const NodeRecordRefs refs = ReadNodeRecordRefs(Entry(k)->record);
        // Only the range is checked here; the parent link itself is set when the parent's own turn
        // comes in LinkChildren.
        if (refs.parent != -1 && !InRange(refs.parent)) {
            return Fail(k, "its parent is not a scene entry");
        }
        if (refs.attached != -1) {
            if (!InRange(refs.attached)) {
                return Fail(k, "its attached node is not a scene entry");
            }
            if (T_NODE* attached = NodeAt(refs.attached)) {
                // An attached node with a parent would have two ways up, and m_Up has room for
                // one.
                if (ReadNodeRecordRefs(Entry(refs.attached)->record).parent != -1) {
                    return Fail(k, "its attached node is not a root");
                }
                // During this loop m_Up holds attachments only, so anything but -1 means another
                // node has already taken this one.
                if (m_Up[refs.attached] != -1) {
                    return Fail(k, "its attached node is attached twice");
                }
                m_Up[refs.attached] = k;
                node->SetAttached(attached);
            }
        }
        if (!LinkChildren(k)) {
            return false;
        }
        node->ModifyFlags(0, NODE_DRAW_CHILDREN);
    }

    // Every parent lists its children; an entry without object cannot.
    for (int32_t k = 0; k < m_Count; ++k) {
        T_NODE* node = NodeAt(k);
        if (node == nullptr) {
            continue;
        }
        const int32_t parent = ReadNodeRecordRefs(Entry(k)->record).parent;
        if (parent == -1) {
            continue;
        }
        // Not a failure: the node keeps a null parent, is disabled, and the archive still loads.
        if (NodeAt(parent) == nullptr) {
            DebugPrint("WARNING: archive %s: node \"%s\" has a parent of type %d, which makes no object; it stays "
                       "a root\n",
                       m_Archive->GetFileName(), Entry(k)->name, Entry(parent)->type);
            node->ClearEnabledFlag();
            continue;
        }
        // LinkChildren sets the parent link, so a null here means that the named parent's child
        // run did not reach this node. The test is valid only once the loop above has handled
        // every node.
        if (node->GetParent() == nullptr) {
            return Fail(k, "its parent does not list it among its children");
        }
        m_Up[k] = parent; // not attached to anything: attached nodes are roots
    }
    // By now m_Up holds attachments and parents together, so a loop mixing the two is found too,
    // such as node 3 being a child of 5 while 5 is attached to 3.
    if (!CheckAcyclic()) {
        return false;
    }

    for (int32_t k = 0; k < m_Count; ++k) {
        T_NODE* node = NodeAt(k);
        T_INSTANCE* parent = node ? node->GetParent() : nullptr;
        // Looks at the direct parent alone: a grandchild of an animated node gets the flag only if
        // its own parent is animated too.
        if (parent != nullptr && (AsNode(parent)->GetFlags() & NODE_ANIMATED)) {
            node->ModifyFlags(0, NODE_DRIVEN_BY_PARENT);
        }
    }
    // The roots apply their animation's current time down their trees.
    for (int32_t k = 0; k < m_Count; ++k) {
        T_NODE* node = NodeAt(k);
        // Nodes whose parent made no object have a null parent as well and are advanced here as
        // roots.
        if (node != nullptr && node->GetParent() == nullptr) {
            node->AdvanceAnim(0.0f);
        }
    }
    return true;
}

// Rebuilds the child list of node k by walking the entry table from its first child. Node k must
// have an object. A count of 0 leaves an empty list and ignores the stored first child.
bool SceneLinker::LinkChildren(int32_t k) {
    T_NODE* node = NodeAt(k);
    const NodeRecordRefs refs = ReadNodeRecordRefs(Entry(k)->record);
    node->ClearChildList();
    if (refs.childCount < 0) {
        return Fail(k, "its child count is negative");
    }
    if (refs.childCount == 0) {
        return true;
    }
    if (!InRange(refs.firstChild)) {
        return Fail(k, "its first child is not a scene entry");
    }
    const int32_t entries = m_Archive->GetEntryCount() - 1;
    // The run is followed through the table, not through ordinals, so the ordinal is turned into
    // an entry index once and then stepped.
    int32_t index = m_EntryOf[refs.firstChild];
    int32_t linked = 0;
    T_INSTANCE* last = nullptr; // appending at the end, as AppendChild does, without its walk
    // index moves on every turn but taken only on scene entries. With a child count of 2 and a run
    // of node, type 20, node from entry 7 on, entries 7 and 9 are taken and 8 costs nothing.
    for (int32_t taken = 0; taken < refs.childCount; ++index) {
        // Stops a count larger than the rest of the table before it reads the name block as a
        // child.
        if (index >= entries) {
            return Fail(k, "its child run passes the end of the table");
        }
        ArchiveEntry* e = m_Archive->GetEntry(index);
        if (e->type == ARCHIVE_TYPE_CHILD_SKIP) {
            continue;
        }
        if (!Archive::IsSceneObjectType(e->type)) {
            return Fail(k, "its child run leaves the scene entries");
        }
        ++taken;
        T_INSTANCE* child = Instance(e->object);
        // The entry has already used up one of the stored count but is not linked, so a run of 3
        // with one empty entry ends with a child count of 2.
        if (child == nullptr) {
            continue; // an entry of a type no subsystem made an object of
        }
        // k is a scene ordinal, the same numbering the stored parent uses; index would be the
        // wrong thing to compare.
        if (ReadNodeRecordRefs(e->record).parent != k) {
            return Fail(k, "a child in its run names another parent");
        }
        // Linking it again would overwrite its next pointer and cut the list it already sits in.
        if (child->GetParent() != nullptr) {
            return Fail(k, "a child in its run is linked twice");
        }
        AsNode(child)->SetParent(node);
        AsNode(child)->SetNext(nullptr);
        if (last == nullptr) {
            node->SetFirstChild(child);
        } else {
            AsNode(last)->SetNext(child);
        }
        last = child;
        ++linked;
    }
    node->SetChildCount(linked);
    return true;
}

// Each node has one way up: its parent, or the node it is attached to. The trees are
// sound when every way up ends at a root.
bool SceneLinker::CheckAcyclic() {
    // Walks up from each node, marking the path 1, until it meets a root's end or a marked node.
    // With m_Up of {1, 2, 0} the walk from 0 marks all three and returns to 0 in state 1, which
    // fails. With {-1, 0, 0} the walk from 1 stops at node 0, already done.
    for (int32_t start = 0; start < m_Count; ++start) {
        int32_t k = start;
        while (k != -1 && m_State[k] == 0) {
            m_State[k] = 1;
            k = m_Up[k];
        }
        // Earlier walks turned their paths to 2, so a 1 can only belong to the current walk.
        if (k != -1 && m_State[k] == 1) {
            return Fail(k, "it is linked into its own ancestry");
        }
        // Closing the path as done lets later walks stop there, so no node is marked more than
        // once per state.
        for (k = start; k != -1 && m_State[k] == 1; k = m_Up[k]) {
            m_State[k] = 2;
        }
    }
    return true;
}

// ---- Scene operations for the archive ---------------------------------------------------

bool IsClaimed(void* model) { return AsNode(Instance(model))->IsInUse(); }
void Claim(void* model) { AsNode(Instance(model))->SetInUse(true); }
void* CloneModel(void* model) { return Instance(model)->Clone(); }
bool ReleaseModelCopy(void* master, void* node) { return T_NODE::ReleaseCopy(Instance(master), Instance(node)); }

// Turns the children into disabled nodes without a parent; none is deleted.
void ClearChildren(void* object) {
    T_NODE* node = AsNode(Instance(object));
    for (T_INSTANCE* c = node->GetFirstChild(); c;) {
        T_NODE* child = AsNode(c);
        // Read before SetNext clears it, or the walk would end after the first child.
        c = child->GetNext();
        child->ClearEnabledFlag();
        child->SetParent(nullptr);
        child->SetNext(nullptr);
    }
    node->ClearChildList();
}

bool DetachChild(void* parent, void* instance) { return DetachChildInstance(Instance(parent), Instance(instance)); }

// Has static storage, so the address given to SetArchiveSceneOps stays valid while the program
// runs.
const ArchiveSceneOps kSceneOps = [] {
    ArchiveSceneOps ops;
    ops.isClaimed = &IsClaimed;
    ops.claim = &Claim;
    ops.clone = &CloneModel;
    ops.releaseCopy = &ReleaseModelCopy;
    ops.clearChildren = &ClearChildren;
    ops.detachChild = &DetachChild;
    return ops;
}();

} // namespace

bool LinkSceneNodes(ArchivePC* archive) {
    SceneLinker linker(archive);
    return linker.Run();
}

// Runs in two rounds: the first fills in the references of skins and emitters, the second starts
// the skins. A bad ordinal only costs a warning and a null reference; running out of memory is
// what makes it return false.
bool ResolveSceneReferences(ArchivePC* archive) {
    if (archive->CountEntriesOfType(ARCHIVE_TYPE_SKINNED_INSTANCE) +
            archive->CountEntriesOfType(ARCHIVE_TYPE_PARTICLE_EMITTER) ==
        0) {
        return true;
    }
    const int32_t entries = archive->GetEntryCount() - 1;
    // Scene ordinals and particle-system ordinals to entries.
    int32_t* block = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * 2 * static_cast<size_t>(entries > 0 ? entries : 1)));
    if (block == nullptr) {
        DebugPrint("ERROR: archive %s: no memory to resolve its skins and emitters\n", archive->GetFileName());
        return false;
    }
    // Each half has room for every entry, so neither table can overflow however the types are
    // mixed.
    int32_t* sceneEntry = block;
    int32_t* systemEntry = block + entries;
    int32_t scenes = 0, systems = 0;
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t type = archive->GetEntry(i)->type;
        if (Archive::IsSceneObjectType(type)) {
            sceneEntry[scenes++] = i;
        } else if (type == ARCHIVE_TYPE_PARTICLE_SYSTEM) {
            systemEntry[systems++] = i;
        }
    }
    for (int32_t i = 0; i < entries; ++i) {
        ArchiveEntry* e = archive->GetEntry(i);
        if (e->object == nullptr) {
            continue;
        }
        if (e->type == ARCHIVE_TYPE_SKINNED_INSTANCE) {
            SkinnedObjectInstance* skin = static_cast<SkinnedObjectInstance*>(Instance(e->object));
            const int32_t ordinal = ReadLES32(e->record + 284);
            T_INSTANCE* root = nullptr;
            if (ordinal >= 0 && ordinal < scenes) {
                const ArchiveEntry* r = archive->GetEntry(sceneEntry[ordinal]);
                // A scene entry of another type is refused even if it has an object, and the skin
                // then gets a null root.
                root = (r->type == ARCHIVE_TYPE_BONE_NODE) ? Instance(r->object) : nullptr;
            }
            // -1 means that no root was asked for, so it passes without a warning; other negative
            // values do not.
            if (root == nullptr && ordinal != -1) {
                DebugPrint("WARNING: archive %s: skin \"%s\": its bone root %d is no bone; it is drawn undeformed\n",
                           archive->GetFileName(), e->name, ordinal);
            }
            skin->SetBoneRoot(root);
        } else if (e->type == ARCHIVE_TYPE_PARTICLE_EMITTER) {
            ParticleEmitter* emitter = static_cast<ParticleEmitter*>(Instance(e->object));
            const int32_t ordinal = ReadLES32(e->record + 200);
            ArchiveParticleSystem* system = nullptr;
            if (ordinal >= 0 && ordinal < systems) {
                // Cast straight from the void pointer, not through Instance, because a particle
                // system is not a scene object.
                system = static_cast<ArchiveParticleSystem*>(archive->GetEntry(systemEntry[ordinal])->object);
            }
            if (system == nullptr && ordinal != -1) {
                DebugPrint("WARNING: archive %s: emitter \"%s\": particle system %d is not one of its %d; it emits "
                           "nothing\n",
                           archive->GetFileName(), e->name, ordinal, systems);
            }
            emitter->SetParticleSystem(system);
        }
    }
    MemFree(block);
    // The skins start at time 0 with their skeletons' length.
    for (int32_t i = 0; i < entries; ++i) {
        ArchiveEntry* e = archive->GetEntry(i);
        if (e->type != ARCHIVE_TYPE_SKINNED_INSTANCE || e->object == nullptr) {
            continue;
        }
        SkinnedObjectInstance* skin = static_cast<SkinnedObjectInstance*>(Instance(e->object));
        T_INSTANCE* root = skin->GetBoneRoot();
        // A skin without a root gets length 0. Its length comes from the root, so this has to
        // follow SetBoneRoot.
        skin->SetAnimLength(root ? root->GetAnimLength() : 0);
        skin->SetAnimRate(30.0f);
        skin->SetAnimTimeTree(0.0f);
        // A step of 0 applies the time set just above without moving it on.
        skin->AdvanceAnim(0.0f);
    }
    return true;
}

bool DetachChildInstance(T_INSTANCE* parent, T_INSTANCE* instance) {
    if (parent == nullptr || instance == nullptr) {
        return false;
    }
    // A model handed back as its own parent is a whole model, so its claim is released and its
    // links are left alone.
    if (parent == instance) {
        AsNode(parent)->SetInUse(false);
        return true;
    }
    // Searches direct children only, and before anything is changed, so an instance from deeper
    // down or from another tree is left untouched.
    for (T_INSTANCE* c = AsNode(parent)->GetFirstChild(); c; c = AsNode(c)->GetNext()) {
        if (c == instance) {
            parent->RemoveChild(instance);
            // The instance is not deleted; with both links cleared it stands alone and holds no
            // pointer into the old list.
            AsNode(instance)->SetParent(nullptr);
            AsNode(instance)->SetNext(nullptr);
            return true;
        }
    }
    return false;
}

void DestroySceneNodeEntry(ArchivePC*, ArchiveEntry* entry) {
    T_INSTANCE* node = Instance(entry->object);
    if (node != nullptr) {
        // The other nodes of the archive may be gone already: only this node's own
        // list is emptied, no child is touched.
        T_NODE::DeleteCopies(node);
        AsNode(node)->ClearChildList();
        delete node;
    }
    // Cleared so that the entry does not keep a pointer to the deleted node.
    entry->object = nullptr;
}

// Each type gets its own instance of the factory template, while one destroyer serves them all
// because it works through the T_INSTANCE pointer. A new node class needs a line here.
void RegisterSceneNodeTypes() {
    ArchivePC::RegisterType(ARCHIVE_TYPE_NODE, {&CreateSceneNodeEntry<T_NODE>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_MESH_INSTANCE,
                            {&CreateSceneNodeEntry<T_MESHINSTANCE>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_LOD_INSTANCE,
                            {&CreateSceneNodeEntry<T_LODINSTANCE>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_KEYFRAME_MESH_INSTANCE,
                            {&CreateSceneNodeEntry<KeyframeMeshInstance>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_KEYFRAME_LOD_INSTANCE,
                            {&CreateSceneNodeEntry<KeyframeLodInstance>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_SKINNED_INSTANCE,
                            {&CreateSceneNodeEntry<SkinnedObjectInstance>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_BONE_NODE, {&CreateSceneNodeEntry<BoneNode>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_CELL_MESH_INSTANCE,
                            {&CreateSceneNodeEntry<CellMeshInstance>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_PARTICLE_EMITTER,
                            {&CreateSceneNodeEntry<ParticleEmitter>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_KEYFRAME_NODE,
                            {&CreateSceneNodeEntry<KeyframeNode>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_CAMERA_NODE,
                            {&CreateSceneNodeEntry<CameraNode>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_SOUND_NODE,
                            {&CreateSceneNodeEntry<SoundNode>, nullptr, &DestroySceneNodeEntry});
    ArchivePC::RegisterType(ARCHIVE_TYPE_LIGHT_NODE,
                            {&CreateSceneNodeEntry<PointLightNode>, nullptr, &DestroySceneNodeEntry});
    // References have to be resolved after linking, because starting a skin sets the time down its
    // tree and reads the animation length of its bone root.
    ArchivePC::RegisterMapPass(&LinkSceneNodes);
    ArchivePC::RegisterMapPass(&ResolveSceneMeshes);
    ArchivePC::RegisterMapPass(&ResolveSceneReferences);
    SetArchiveSceneOps(&kSceneOps);
}
