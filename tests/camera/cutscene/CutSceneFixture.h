#pragma once
// A cut-scene state played under a test root: the state it replies to (Asker, which
// keeps every message it hears), a record read from ".cut" text with extra commands
// added to it, and the frame's steps (the state tree and the screen fade).

#include "camera/cutscene/CutSceneState.h"
#include "frontend/GlobalTopState.h"
#include "shell/GameClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace cutscenetest {

// The state a cut-scene answers: keeps every message it gets.
class Asker : public States::BaseState {
public:
    Asker() { SetName("Asker"); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* m) override {
        heard.push_back(std::string(m->text) + ":" + std::to_string(m->value));
    }
    bool Heard(const std::string& text) const {
        for (const std::string& h : heard)
            if (h == text) return true;
        return false;
    }
    std::vector<std::string> heard;
};

class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

inline int32_t g_Finished = -1;
inline void Finished(int32_t value) { g_Finished = value; }

// Commands added to the record, each with its line and sub-line.
using ExtraCommands = std::vector<std::pair<CutSceneCommand*, std::pair<int, int>>>;

class CutSceneFixture : public testing::Test {
protected:
    void SetUp() override {
        g_Finished = -1;
        g_StepTime = 0.25f;
        g_GamePaused = 0;
        CutSceneState::SetCameraDummyArchive(nullptr);
        for (int i = 0; i < 4 && root.GetPhase() != States::BaseState::PhaseRunning; ++i) root.Tick();
        asker = new Asker();
        root.SpawnState(asker, false, false);
        root.Tick();
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        g_StepTime = 1.0f / 60.0f;
        CutSceneState::SetCameraDummyArchive("CutSceneCameraDummy.arc");
    }
    // A record of the text's blocks with the extra commands added; replies go to Asker.
    CutSceneState* Start(const std::string& text, ExtraCommands extra, uint8_t skipWhenReady = 0) {
        CutSceneData data;
        EXPECT_EQ(CutScene::ReadText(text.data(), static_cast<int32_t>(text.size()), "stub.cut", data, nullptr), 0);
        for (auto& s : extra) {
            s.first->line = static_cast<uint16_t>(s.second.first);
            s.first->subLine = static_cast<uint16_t>(s.second.second);
            data.commands[data.commandCount++] = s.first;
        }
        std::strcpy(data.replyStateName, "Asker");
        g_CutSceneFinishedCallback = &Finished;
        auto* state = new CutSceneState(data, 7, nullptr, nullptr, nullptr, skipWhenReady, 0);
        state->SetOwnerTag(5);
        state->SetCutSceneName("stub.cut");
        asker->SpawnState(state, false, false);
        scene = state;
        return state;
    }
    // One step of the state tree and of the screen fade, as a frame runs them.
    void Tick() {
        root.Tick();
        GetGlobalTopState().UpdateFade();
    }
    // Ticks until the asker heard the text (true) or the ticks run out.
    bool TickUntil(const std::string& heard, int ticks = 200) {
        for (int i = 0; i < ticks; ++i) {
            if (asker->Heard(heard)) return true;
            Tick();
        }
        return asker->Heard(heard);
    }
    void Send(const char* text, int32_t code, const CutSceneReplyRecord* record = nullptr) {
        asker->Broadcast("CutSceneState", text, code, record ? record->Handle() : 0);
        Tick();
    }

    Root root;
    Asker* asker = nullptr;
    CutSceneState* scene = nullptr;
};

} // namespace cutscenetest
