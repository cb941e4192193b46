#pragma once
// The cab interior of the player's truck for the in-cab view: a node of the truck's own
// scene, drawn in place of the truck while the view is on, with an animation graph whose
// nodes move the interior with the truck (steering wheel, wobbling and sliding parts,
// speedometer and rev-counter needles). Read from the "INCAB" scope of the truck's
// script:
//   INCAB { SCENE node  ANIMATOR { graph }  STEERINGNODE id ...  WOBBLENODE id ...
//           SLIDENODE id ...  SPEEDONODE id ...  REVCOUNTERNODE id ... }
// "ANIMATOR" comes before the nodes, which are added to its root (node 0). At most
// five wobble nodes are kept; further ones are read and dropped (logged).

#include "scene/anim/AnimGraph.h"

#include <cstdint>

class AnimNode;
class ScriptReader;
class T_INSTANCE;
class VehicleMover;

class InCabScene {
public:
    static constexpr int32_t MAX_WOBBLES = 5;

    InCabScene() = default;
    InCabScene(const InCabScene&) = delete;
    InCabScene& operator=(const InCabScene&) = delete;

    // Reads the scope that follows "INCAB".
    void Read(ScriptReader& reader);
    // The graph advances by the step.
    void Update(float dt);
    // The view is entered (nothing to do).
    void OnEnter() {}
    // Whether the scope named a scene node that was found.
    bool HasScene() const { return cabInstance != nullptr; }

    VehicleMover* owner = nullptr;
    T_INSTANCE* cabInstance = nullptr;
    AnimGraph graph;
    int32_t wobbleCount = 0;
    AnimNode* root = nullptr;
    AnimNode* steering = nullptr;
    AnimNode* wobbles[MAX_WOBBLES] = {};

private:
    void ReadAnimator(ScriptReader& reader);
    // One node keyword: the node made, read, given the owner and added under the root.
    void ReadNode(ScriptReader& reader, const char* keyword);
};
