#pragma once
// The archive's node trees: the factories of the node entry types, the pass after
// mapping that links the trees, and the scene operations the archive hands models out
// with (FindModelAfter, ReturnModel, DeleteSceneChildren, DetachInstance).
//
// Linking: a node's stored parent, attached node and first child are ordinals of the
// archive's scene entries (-1 none). Its children are the child-count scene entries
// from the first child's entry on (entries of type 20 passed over), appended in table
// order. Every node gets the draw-children flag, every node under an animated parent
// the driven-by-parent flag, and every root then runs AdvanceAnim (0). An archive whose
// links do not make trees fails (255, logged): an ordinal outside the scene entries, a
// child run that leaves them, a child whose stored parent is another node, a node
// linked twice or into its own ancestry, an attached node that is not a root or is
// attached twice, a parent that does not list its child.
//
// Objects of the scene entry types are T_INSTANCE pointers; types without a class yet
// leave their entries empty, and links to them stay null.

#include "Shared/Tech/InGame/Pc/pcrenderer/EffectRecords.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "scene/ChunkCursor.h"
#include "scene/T_NODE.h"

#include <cstdint>

// Entry types of the nodes built here.
constexpr uint8_t ARCHIVE_TYPE_NODE = 28;
constexpr uint8_t ARCHIVE_TYPE_MESH_INSTANCE = 29;
constexpr uint8_t ARCHIVE_TYPE_LOD_INSTANCE = 30;
constexpr uint8_t ARCHIVE_TYPE_KEYFRAME_MESH_INSTANCE = 31;
constexpr uint8_t ARCHIVE_TYPE_KEYFRAME_LOD_INSTANCE = 32;
constexpr uint8_t ARCHIVE_TYPE_SKINNED_INSTANCE = 33;
constexpr uint8_t ARCHIVE_TYPE_KEYFRAME_NODE = 34;
constexpr uint8_t ARCHIVE_TYPE_CAMERA_NODE = 37;
constexpr uint8_t ARCHIVE_TYPE_BONE_NODE = 39;
constexpr uint8_t ARCHIVE_TYPE_CELL_MESH_INSTANCE = 40;
constexpr uint8_t ARCHIVE_TYPE_PARTICLE_EMITTER = 56;
// The particle systems emitters name: the renderer's type ARCHIVE_TYPE_PARTICLE_SYSTEM
// (EffectRecords.h).
constexpr uint8_t ARCHIVE_TYPE_SOUND_NODE = 53;
constexpr uint8_t ARCHIVE_TYPE_LIGHT_NODE = 54;
// Passed over in child runs.
constexpr uint8_t ARCHIVE_TYPE_CHILD_SKIP = 20;

// Registers the node types, the linking pass and the scene operations.
void RegisterSceneNodeTypes();

// The pass after mapping (registered by RegisterSceneNodeTypes).
bool LinkSceneNodes(ArchivePC* archive);
// The pass after linking and the meshes: each skin's bone root (a scene ordinal that
// must name a bone; else none, logged) and each emitter's particle system (an ordinal
// among the type-55 entries; else none, logged); then every skin starts: its bone
// root's animation length, rate 30, time 0 down its tree, AdvanceAnim (0).
bool ResolveSceneReferences(ArchivePC* archive);

// Unclaims `parent` when `instance` is it; otherwise unlinks `instance` from the
// parent's child list (its parent link cleared). False when it was not a child.
bool DetachChildInstance(T_INSTANCE* parent, T_INSTANCE* instance);

// Deletes a node entry's object: its copies first, then the node (never its children).
void DestroySceneNodeEntry(ArchivePC* archive, ArchiveEntry* entry);

// The factory of a node class: constructs it, shares the entry's record and names it.
// A record shorter than the class's fails the archive; no memory leaves the entry empty.
template <class Node>
bool CreateSceneNodeEntry(ArchivePC* archive, int32_t index, ArchiveEntry* entry) {
    Node* node = new Node;
    if (node == nullptr) {
        DebugPrint("ERROR: archive %s: no memory for node %d (\"%s\")\n", archive->GetFileName(), index, entry->name);
        return true;
    }
    if (entry->record == nullptr || entry->size < node->GetRecordSize()) {
        DebugPrint("ERROR: archive %s: node %d (\"%s\", type %d) has %u bytes, its record %u\n",
                   archive->GetFileName(), index, entry->name, entry->type, entry->size, node->GetRecordSize());
        delete node;
        return false;
    }
    ChunkCursor cursor(entry->record, entry->size);
    if (!node->ShareRecord(&cursor)) {
        delete node;
        return true;
    }
    node->SetName(entry->name);
    entry->object = static_cast<T_INSTANCE*>(node);
    return true;
}
