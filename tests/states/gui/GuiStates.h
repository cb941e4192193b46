#pragma once
// States for the GUI tests: a root that registers itself as the tree's root (so menu
// dialogs broadcast from it) and a dialog state that keeps the messages it handles.

#include "states/StateHooks.h"
#include "states/gui/DialogState.h"

#include <vector>

class TestRoot : public States::BaseState {
public:
    TestRoot() {
        SetName("TestRoot");
        SetControlInhibitor(false);
        SetRootState(this);
    }
    ~TestRoot() override {
        if (GetRootState() == this) SetRootState(nullptr);
    }
    int32_t Update() override { return -1; }
    // Ticks until the root runs.
    void Start() override {
        for (int i = 0; i < 4 && GetPhase() != PhaseRunning; ++i) Tick();
    }
};

class ProbeDialogState : public GSDialogState {
public:
    explicit ProbeDialogState(const char* stateName, Controller** ref = nullptr) : GSDialogState(ref) {
        SetName(stateName);
    }
    void OnMessage(States::GSMessage* message) override {
        received.push_back(*message);
        BaseState::OnMessage(message);
    }
    void BeforeDialogUpdate() override { ++layoutPasses; }
    // Load answers "busy" this many times first (the state stays in phase 0).
    int32_t Load() override { return loadSteps-- > 0 ? -1 : 0; }
    int loadSteps = 0;
    using BaseState::flags;
    using BaseState::phase;

    std::vector<States::GSMessage> received;
    int layoutPasses = 0;
};
