// What the cut-scene's animation commands do to its cast: camera paths, world movers
// (through their animation graph or their scene's own key-frame time), characters
// (through their move network, as actions) and land-block animators; and the nodes a
// cut-scene gives its characters while it plays (the eyes' user node and the blend that
// carries it over an action), taken back at its end.

#include "camera/cutscene/CutSceneState.h"

#include "camera/Camera.h"
#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNode.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/AnimatorList.h"
#include "scene/anim/MoveMan.h"
#include "scene/anim/UserAnimNode.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandBlockExtra.h"
#include "world/movers/Character.h"
#include "world/movers/Mover.h"

#include <algorithm>
#include <new>

namespace {

// The graph ids of the nodes a cut-scene adds to a character's graph.
constexpr int32_t kUserNodeId = 666;
constexpr int32_t kUserBlendId = 667;

bool Looping(int32_t mode) { return mode == ANIM_FORWARD_LOOP || mode == ANIM_BACKWARD_LOOP; }

// A node played again from its first frame in a play mode.
void Restart(AnimNode* node, int32_t mode) {
    node->SetPlayMode(mode);
    node->SetTime(0.0f);
}

// The last frame of a node (its length minus 1.0, not below 0).
float LastFrame(AnimNode* node) { return std::max(node->GetLength() - 1.0f, 0.0f); }

// The last frame of a scene tree's own key-frame animation.
float TreeLastFrame(T_INSTANCE* instance) {
    const int32_t length = std::max(instance->GetAnimLength(), instance->GetMaxChildAnimLength());
    return std::max(static_cast<float>(length) - 1.0f, 0.0f);
}

// A command's start time on a scene tree (a negative time is the tree's last frame).
float TreeTime(T_INSTANCE* instance, float time) { return time < 0.0f ? TreeLastFrame(instance) : time; }

} // namespace

AnimatorList* CutSceneState::LandAnimators(int32_t block) {
    LandBlock* record = Land::GetBlockRecord(block);
    return record && record->m_Extra ? record->m_Extra->m_Animators : nullptr;
}

Character* CutSceneState::BoundCharacter(int32_t entry) const {
    if (entry < 0 || entry >= data.moverCount || data.movers[entry].kind != CutSceneMoverEntry::CHARACTER) return nullptr;
    return ObjectCast<Character>(GetBoundMover(entry));
}

bool CutSceneState::Animate(const CutSceneCommand& command, int32_t target, int32_t node, int32_t mode, float time,
                            AnimPhase phase) {
    if (target <= -1 && target >= -99) return AnimateCamera(command, -target - 1, node, mode, time, phase);
    if (target <= -100) return AnimateLandBlock(-target - 100, node, mode, time, phase);
    if (target >= data.moverCount) return false;
    // A character entry bound to a mover of another class is skipped.
    if (data.movers[target].kind == CutSceneMoverEntry::CHARACTER) {
        Character* character = BoundCharacter(target);
        return character != nullptr && AnimateCharacter(character, node, mode, phase);
    }
    Mover* mover = GetBoundMover(target);
    return mover != nullptr && AnimateMover(mover, mode, time, phase);
}

bool CutSceneState::AnimateCamera(const CutSceneCommand& command, int32_t camera, int32_t node, int32_t mode,
                                  float time, AnimPhase phase) {
    if (camera >= data.cameraCount || !pathState[camera].scriptLoaded) return false;
    CutSceneCameraPath& path = paths[camera];
    AnimNode* n = path.FindNode(node);
    if (n == nullptr) return false;
    switch (phase) {
    case ANIM_INIT:
        if (Looping(mode) && path.GetRoot() == n && n->IsPlaying()) return true;
        n->SetPlayMode(0);
        n->SetTime(AnimStartTime(time, n->GetLength()));
        path.SetAnimation(n);
        return true;
    case ANIM_PRESTART:
        DebugPrint(" Camera Animation\n");
        n->SetPlayMode(0);
        n->SetTime(AnimStartTime(time, n->GetLength()));
        path.SetAnimation(n);
        if (command.start == 0.0f) SelectCamera(camera);
        return true;
    case ANIM_START:
        n->SetPlayMode(mode);
        n->SetTime(AnimStartTime(time, n->GetLength()));
        path.SetAnimation(n);
        SelectCamera(camera);
        return true;
    case ANIM_FINISH:
        n->SetTime(mode >= 11 ? 0.0f : n->GetLength() - 1.0f);
        path.SetAnimation(n);
        return true;
    }
    return false;
}

// A world mover that is not a character plays its graph's node 0 (the animation its
// cut-scene animation file gave it); without a graph, its scene's own key-frame time is
// set, the scene's own playback being off for the cut-scene.
bool CutSceneState::AnimateMover(Mover* mover, int32_t mode, float time, AnimPhase phase) {
    T_INSTANCE* instance = mover->m_Instance;
    AnimGraph* graph = mover->m_AnimGraph;
    AnimNode* n = graph ? graph->FindNode(0) : nullptr;
    if (graph && n == nullptr) return false;
    if (n == nullptr && instance == nullptr) return false;
    switch (phase) {
    case ANIM_INIT:
        if (instance) instance->SetAnimatedTree(false);
        if (n) {
            Restart(n, ANIM_STOPPED);
            n->SetTime(AnimStartTime(time, n->GetLength()));
            graph->SetRoot(n);
        } else {
            instance->SetAnimTimeTree(TreeTime(instance, time));
        }
        return true;
    case ANIM_PRESTART:
        if (instance) instance->SetAnimatedTree(false);
        if (n) {
            Restart(n, ANIM_STOPPED);
            graph->SetRoot(n);
            graph->Update(0.0f);
        } else {
            instance->SetAnimTimeTree(TreeTime(instance, time));
        }
        if (instance) instance->AdvanceAnim(0.0f);
        return true;
    case ANIM_START:
        // Without a graph the scene keeps the time it was given.
        if (n && !(Looping(mode) && graph->GetRoot() == n && n->IsPlaying())) {
            Restart(n, mode);
            graph->SetRoot(n);
        }
        return true;
    case ANIM_FINISH:
        if (n) {
            Restart(n, ANIM_STOPPED);
            n->SetTime(LastFrame(n));
            graph->SetRoot(n);
        } else {
            // The file gives no time for the end: the scene's last frame, as a graph ends.
            instance->SetAnimTimeTree(TreeLastFrame(instance));
        }
        return true;
    }
    return false;
}

// A character plays the node of its graph as an action of its move network.
bool CutSceneState::AnimateCharacter(Character* character, int32_t node, int32_t mode, AnimPhase phase) {
    MoveMan* network = character->GetMoveMan();
    if (network == nullptr || character->GetAnimGraph().FindNode(node) == nullptr) return false;
    switch (phase) {
    case ANIM_INIT: return true;
    case ANIM_PRESTART:
        network->TakeAction(node);
        character->PoseNow();
        return true;
    case ANIM_START: return network->PerformAction(node, mode);
    case ANIM_FINISH: network->StopAction(node); return true;
    }
    return false;
}

// A land block's animator (its number is the command's node value) plays its node 0.
bool CutSceneState::AnimateLandBlock(int32_t block, int32_t animator, int32_t mode, float time, AnimPhase phase) {
    LandBlock* record = Land::GetBlockRecord(block);
    AnimatorList* list = record && record->m_DataReady ? LandAnimators(block) : nullptr;
    if (list == nullptr || animator < 0 || animator >= list->GetAnimatorCount()) return false;
    AnimGraph* graph = list->GetGraph(animator);
    AnimNode* n = graph ? graph->FindNode(0) : nullptr;
    if (n == nullptr) return false;
    switch (phase) {
    case ANIM_INIT:
        Restart(n, ANIM_STOPPED);
        n->SetTime(AnimStartTime(time, n->GetLength()));
        return true;
    case ANIM_PRESTART:
        Restart(n, ANIM_STOPPED);
        graph->Update(0.0f);
        if (record->m_TrackInstance) record->m_TrackInstance->AdvanceAnim(0.0f);
        return true;
    case ANIM_START:
        list->SetActive(animator, true);
        Restart(n, mode);
        graph->SetRoot(n);
        return true;
    case ANIM_FINISH: return true;
    }
    return false;
}

// Step 6: once every bound mover is enabled, each character entry that names its three
// nodes gets the user node (666: the eyes, which look at the game camera) and the blend
// that carries it over the character's actions (667), and its move network is told of
// both. A held start runs the step again: the nodes already there are set up again.
bool CutSceneState::AddCharacterNodes() {
    for (int32_t i = 0; i < data.moverCount; ++i) {
        Mover* mover = GetBoundMover(i);
        if (data.movers[i].active && mover && !mover->IsEnabled()) return false;
    }
    World* world = Land::GetWorld();
    Camera* camera = world ? world->currentCamera : nullptr;
    for (int32_t i = 0; i < data.moverCount; ++i) {
        const CutSceneMoverEntry& e = data.movers[i];
        Mover* mover = GetBoundMover(i);
        if (!e.active || e.kind != CutSceneMoverEntry::CHARACTER || e.nodeNames[0][0] == '\0' || mover == nullptr)
            continue;
        AnimGraph* graph = mover->m_AnimGraph;
        if (graph == nullptr) continue;
        AnimNode* held = graph->FindNode(kUserNodeId);
        auto* user = dynamic_cast<UserAnimNode*>(held);
        if (held != nullptr && user == nullptr) {
            DebugPrint("WARNING: CutSceneState %s: node %d of mover entry %d's graph is no user node; its eyes stay\n",
                       cutSceneName, kUserNodeId, i);
            continue;
        }
        if (user == nullptr) {
            user = new (std::nothrow) UserAnimNode;
            if (user == nullptr || !graph->AppendNode(kUserNodeId, user)) {
                DebugPrint("ERROR: CutSceneState %s: no room for mover entry %d's user node\n", cutSceneName, i);
                delete user;
                continue;
            }
        }
        user->Setup(mover->m_Instance, graph, e.nodeNames[0], e.nodeNames[1], e.nodeNames[2]);
        user->SetTarget(camera);
        AnimNode* blend = graph->FindNode(kUserBlendId);
        if (blend == nullptr) {
            blend = AnimNodePool::NewBlend();
            if (blend != nullptr && !graph->AppendNode(kUserBlendId, blend)) {
                AnimNode::Destroy(blend);
                blend = nullptr;
            }
        }
        if (auto* character = ObjectCast<Character>(mover)) {
            if (MoveMan* network = character->GetMoveMan())
                network->SetUserNodes(kUserNodeId, blend != nullptr && blend->IsMixer() ? kUserBlendId : -1);
        }
    }
    return true;
}

void CutSceneState::ReleaseCharacters() {
    for (int32_t i = 0; i < data.moverCount; ++i) {
        const CutSceneMoverEntry& e = data.movers[i];
        Mover* mover = GetBoundMover(i);
        if (!e.active || e.kind != CutSceneMoverEntry::CHARACTER || mover == nullptr) continue;
        if (auto* character = ObjectCast<Character>(mover)) {
            if (MoveMan* network = character->GetMoveMan()) {
                network->EndAction();
                network->SetUserNodes(-1, -1);
            }
        }
        AnimGraph* graph = mover->m_AnimGraph;
        if (auto* user = graph ? dynamic_cast<UserAnimNode*>(graph->FindNode(kUserNodeId)) : nullptr) {
            graph->RemoveEyeNode(user);
            user->SetTarget(nullptr);
        }
    }
}
