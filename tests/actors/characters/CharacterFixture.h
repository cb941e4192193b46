#pragma once
// The characters' fixture: scene nodes pinned to a mover at a fixed place in its axes
// (the figure's "Bip01", the trailer's and the bike's "Bikerpos"), stand-in animations
// that play while told to, the running game as the characters see it (its trailer, a
// chase that may run, the tips asked for), a state that records the messages sent to
// its name, and a character read from a hand-written move network.

#include "VehicleFixture.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimNodePool.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/Character.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/MoveNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A named scene node at a fixed place in its mover's axes.
class PinNode : public T_NODE {
public:
    PinNode(const char* name, const Mover* owner, Vec3 local) : label(name), owner(owner), local(local) {}
    const char* GetName() override { return label.c_str(); }
    T_INSTANCE* FindChild(const char* name) override {
        for (auto& child : children) {
            if (StrEqualNoCase(child->label.c_str(), name)) return child.get();
            if (T_INSTANCE* found = child->FindChild(name)) return found;
        }
        return nullptr;
    }
    void GetWorldPosition(Vec3* p) override { *p = owner ? owner->GetPosition() + owner->ToWorld(local) : local; }
    PinNode* Add(const char* name, Vec3 at) {
        children.push_back(std::make_unique<PinNode>(name, owner, at));
        return children.back().get();
    }
    std::string label;
    const Mover* owner;
    Vec3 local;
    std::vector<std::unique_ptr<PinNode>> children;
};

// An animation that plays while told to (the test moves its time).
class FakeAnim : public AnimNode {
public:
    bool IsPlaying() override { return playing; }
    void SetPlayMode(int32_t m) override { mode = m; }
    int32_t GetPlayMode() override { return mode; }
    float GetLength() override { return length; }
    float GetTime() override { return time; }
    void SetTime(float t) override { time = t; }
    float GetSpeed() override { return speed; }
    bool playing = true;
    float speed = 0.0f; // time units a second
    int32_t mode = ANIM_FORWARD_LOOP;
    float length = 300.0f;
    float time = 0.0f;
};

class TestGameLink : public GameStateLink {
public:
    T_ARCBANK* GetLocalBank() const override { return nullptr; }
    int32_t GetHoldOff() const override { return 0; }
    void SetHoldOff(int32_t) override {}
    VehicleMover* PlayerTruck() const override { return truck; }
    VehicleMover* PlayerTrailer() const override { return trailer; }
    bool IsLocalStateRunning(int32_t type) const override { return type == 6 && chase; }
    Camera* CurrentCamera() const override { return camera; }
    bool TriggerAudioTip(const char* name) override {
        tips.push_back(name);
        return true;
    }
    VehicleMover* truck = nullptr;
    VehicleMover* trailer = nullptr;
    bool chase = false;
    Camera* camera = nullptr;
    std::vector<std::string> tips;
};

class RecordingState : public States::BaseState {
public:
    explicit RecordingState(const char* name) { SetName(name); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        texts.push_back(message->text);
        BaseState::OnMessage(message);
    }
    std::vector<std::string> texts;
};

struct CharacterFixture : VehicleFixture {
    void SetUp() override {
        VehicleFixture::SetUp();
        GameClock::SetStepTime(0.02f);
        AnimNodePool::Init(32);
        GameStateLink::SetRunning(&link);
        // The trailer: a 2 x 1 x 4 box (its collision box reaches 2.0 forward), its
        // ride node 1.5 up and 2 back.
        trailer = Boxed(1000.0f);
        trailer->m_Geometry->SetBounds(Vec3{-1.0f, -0.5f, -2.0f}, Vec3{1.0f, 0.5f, 2.0f});
        trailerScene = std::make_unique<PinNode>("TRAILER", trailer, Vec3{0, 0, 0});
        trailerScene->Add("Bikerpos", Vec3{0.0f, 1.5f, -2.0f});
        trailer->m_Instance = trailerScene.get();
        link.trailer = trailer;
    }
    void TearDown() override {
        for (Mover* m : instanced) m->m_Instance = nullptr;
        trailer->m_Instance = nullptr;
        SetRootState(nullptr);
        root.Shutdown();
        GameStateLink::SetRunning(nullptr);
        AnimNodePool::FreeAll();
        VehicleFixture::TearDown();
    }

    // The character given a figure (root bone 1.0 above its origin), stand-in
    // animations 10.. for its move nodes and the network read from `network` (its
    // MOVEMAN scope's body), followed by the class's own scope when given.
    template <class T> void Figure(T* c, const std::string& network, int32_t anims, const std::string& scope = "") {
        auto scene = std::make_unique<PinNode>("FIGURE", c, Vec3{0, 0, 0});
        PinNode* bone = scene->Add("Bip01", Vec3{0.0f, 1.0f, 0.0f});
        bone->Add("Bip01 L Foot", Vec3{-0.2f, -0.9f, 0.0f});
        c->m_Instance = scene.get();
        figures.push_back(std::move(scene));
        instanced.push_back(c);
        AnimGraph& graph = c->GetAnimGraph();
        ASSERT_TRUE(graph.Resize(anims));
        for (int32_t i = 0; i < anims; ++i) {
            auto* anim = new FakeAnim;
            ASSERT_TRUE(graph.AddNode(10 + i, anim));
            this->anims.push_back(anim);
        }
        text.push_back("MOVER { } PATH-MOVER { } CHARACTER { MOVEMAN " + network + " } " + scope + " AFTER");
        ScriptReader r;
        ASSERT_TRUE(r.OpenBuffer(text.back().data(), static_cast<int>(text.back().size()), "figure.chr"));
        r.NextToken();
        c->ReadScript(r);
        EXPECT_STREQ(r.NextToken(), "AFTER");
    }
    // A state of the name under a running root that the messages reach.
    RecordingState* Listener(const char* name) {
        auto* state = new RecordingState(name);
        root.SpawnState(state, false, false);
        for (int i = 0; i < 4; ++i) root.Tick();
        SetRootState(&root);
        return state;
    }
    void Deliver() {
        for (int i = 0; i < 2; ++i) root.Tick();
    }
    // One step of the character as the world runs it: the placement, then the move
    // network at the step's game time.
    template <class T> void Step(T* c) {
        GameClock::SetTimeSeconds(g_GameTimeSeconds + g_StepTime);
        c->SyncFromBody();
        c->GetMoveMan()->Update();
    }
    int32_t Current(Character* c) {
        MoveNode* n = c->GetMoveMan()->GetCurrentNode();
        return n ? n->GetId() : -1;
    }
    FakeAnim* Anim(int32_t nodeId) { return anims[static_cast<size_t>(nodeId - 500)]; }

    TestGameLink link;
    RecordingState root{"Root"};
    VehicleMover* trailer = nullptr;
    std::unique_ptr<PinNode> trailerScene;
    std::vector<std::unique_ptr<PinNode>> figures;
    std::vector<Mover*> instanced;
    std::vector<FakeAnim*> anims;
    std::vector<std::string> text;
};

// A move network over nodes 500..(500 + n - 1) on animations 10.., with one callback
// link for each pair given.
inline std::string Network(int32_t nodes, const std::vector<std::pair<int32_t, int32_t>>& links) {
    std::string s = "{ NUMMOVENODES " + std::to_string(nodes) + " NUMACTIONS 1 NUMGLOBALACTIONS 0 "
                    "NUMGLOBALACTIONNODES 0 NUMMOVELINKS " + std::to_string(links.size()) + " ";
    for (int32_t i = 0; i < nodes; ++i) {
        s += "SINANIMMOVENODE " + std::to_string(500 + i) + " move" + std::to_string(i) + " " +
             std::to_string(10 + i) + " ";
    }
    for (const auto& [from, to] : links) s += "BASICLINK " + std::to_string(from) + " " + std::to_string(to) + " 0 CALLBACK ";
    return s + "}";
}
