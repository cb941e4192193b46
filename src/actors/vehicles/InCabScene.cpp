/*
 * Builds the cab interior's animation graph from the truck's script and steps it. Read walks the
 * scope word by word: the scene node is found first, the animator then fills the graph against it,
 * and the node words hang their nodes under the graph's root. The owner has to be set before Read,
 * because the scene lookup, the graphics archive and the steering limit all come from it. A node
 * that cannot be taken is logged and destroyed, and reading goes on.
 */
#include "actors/vehicles/InCabScene.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimMixers.h"
#include "scene/anim/VehicleAnimNodes.h"
#include "vehicle/Steering.h"
#include "vehicle/VehicleMover.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Whether `target` is `from` or lies below it (through blends, transitions and group
// slots); each node is walked once, so shared children cost nothing more.
bool Reaches(AnimNode* from, const AnimNode* target, std::vector<const AnimNode*>* seen) {
    // Tested before the null check, so a null target would match an empty slot; the caller asks
    // only when it has a root.
    if (from == target) return true;
    if (from == nullptr) return false;
    for (const AnimNode* n : *seen) {
        // A node met before is answered false without another walk: had the target been below it,
        // the first visit would already have ended the search with true.
        if (n == from) return false;
    }
    seen->push_back(from);
    if (auto* group = dynamic_cast<GroupAnimNode*>(from)) {
        for (int32_t i = 0; i < group->GetSlotCount(); ++i) {
            if (Reaches(group->GetSlot(i), target, seen)) return true;
        }
        return false;
    }
    if (!(from->IsMixer() || from->IsTransition())) return false;
    return Reaches(from->GetFirstChild(), target, seen) || Reaches(from->GetSecondChild(), target, seen);
}

} // namespace

void InCabScene::Read(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        // Without the brace the token is put back and read as the scope's first word, so the
        // section is still used; at the end of the script there is nothing to put back.
        reader.Error("Expected OpenScope");
        if (!reader.HasToken()) return;
        reader.UngetToken();
    }
    for (;;) {
        const char* token = reader.NextToken();
        if (token == nullptr || token[0] == '\0' || reader.TokenIs("}")) return;
        if (reader.TokenIs("SCENE")) {
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof(name));
            T_INSTANCE* scene = owner ? owner->m_Instance : nullptr;
            // ReadAnimator passes this instance to the graph, so a SCENE word that follows
            // ANIMATOR comes too late for it.
            cabInstance = scene ? scene->FindChild(name) : nullptr;
            // The truck's own drawing leaves the interior out.
            if (cabInstance) {
                cabInstance->Disable();
            } else {
                DebugPrint("WARNING: INCAB: no scene node %s; the cab view shows the truck\n", name);
            }
        } else if (reader.TokenIs("ANIMATOR")) {
            ReadAnimator(reader);
        } else {
            // ReadNode takes a word it does not test for as a rev counter, so a word added here
            // needs its own branch there.
            static const char* const kNodeWords[] = {"STEERINGNODE", "WOBBLENODE", "SLIDENODE", "SPEEDONODE",
                                                     "REVCOUNTERNODE"};
            for (const char* word : kNodeWords) {
                if (reader.TokenIs(word)) {
                    ReadNode(reader, word);
                    break;
                }
            }
        }
        // Other words are skipped.
    }
}

void InCabScene::ReadAnimator(ScriptReader& reader) {
    // A second ANIMATOR starts afresh: the root, steering and wobble pointers are cleared along
    // with the nodes they pointed to.
    graph.ReleaseNodes();
    root = nullptr;
    steering = nullptr;
    wobbleCount = 0;
    for (AnimNode*& w : wobbles) w = nullptr;
    graph.SetMainArchive(owner ? owner->m_GraphicsArchive : nullptr);
    graph.SetSharedArchive(nullptr);
    graph.Read(reader, cabInstance);
    root = graph.FindNode(0);
    graph.SetRoot(root);
}

void InCabScene::ReadNode(ScriptReader& reader, const char* keyword) {
    const int32_t id = reader.ReadInt();
    const bool wobble = strcmp(keyword, "WOBBLENODE") == 0;
    AnimNode* node = nullptr;
    if (strcmp(keyword, "STEERINGNODE") == 0) {
        auto* n = new SteeringNode;
        n->ReadScript(reader, graph);
        n->SetVehicle(owner);
        // Set after ReadScript, so the steering's own maximum replaces whatever both angles held.
        // Without a Steering object they stay as read.
        if (const Steering* s = owner ? ObjectCast<Steering>(owner->m_Steering) : nullptr) {
            n->minAngle = n->maxAngle = s->m_MaxSteeringAngle;
        }
        node = n;
    } else if (wobble) {
        auto* n = new WobbleNode;
        n->ReadScript(reader, graph);
        n->SetVehicle(owner);
        node = n;
    } else if (strcmp(keyword, "SLIDENODE") == 0) {
        auto* n = new SlideNode;
        n->ReadScript(reader, graph);
        n->SetVehicle(owner);
        node = n;
    } else {
        VehicleAnimNode* n = strcmp(keyword, "SPEEDONODE") == 0 ? static_cast<VehicleAnimNode*>(new SpeedoNode)
                                                                 : static_cast<VehicleAnimNode*>(new RevCounterNode);
        n->ReadScript(reader, graph);
        n->vehicle = owner;
        node = n;
    }
    // The scene has room for five wobble nodes: a further one is read (its parameters
    // consumed) and dropped.
    if (wobble && wobbleCount >= MAX_WOBBLES) {
        DebugPrint("WARNING: INCAB: more than %d WOBBLENODE entries; node %d is ignored\n", MAX_WOBBLES, id);
        AnimNode::Destroy(node);
        return;
    }
    // A node whose children lead back to the root would put the graph in a loop.
    std::vector<const AnimNode*> seen;
    // Tested before the node is linked. A wobble with node 0 as its child, put under node 0, would
    // give 0, wobble, 0 and an update without end.
    if (root && Reaches(node, root, &seen)) {
        DebugPrint("WARNING: INCAB: %s %d leads back to the cab's root; it is ignored\n", keyword, id);
        AnimNode::Destroy(node);
        return;
    }
    // Until this succeeds the node belongs to this method, which is why each earlier exit destroys
    // it.
    if (!graph.AddNode(id, node)) {
        DebugPrint("WARNING: INCAB: %s %d does not fit in the cab's graph; it is ignored\n", keyword, id);
        AnimNode::Destroy(node);
        return;
    }
    if (root) root->AddChild(node);
    // Counted only once the node is accepted, so a rejected wobble uses up none of the five
    // places.
    if (wobble) wobbles[wobbleCount++] = node;
    if (strcmp(keyword, "STEERINGNODE") == 0) steering = node;
}

void InCabScene::Update(float dt) { graph.Update(dt); }
