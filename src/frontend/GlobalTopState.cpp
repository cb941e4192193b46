#include "frontend/GlobalTopState.h"

#include "states/StateHooks.h"

GSTopState* GSTopState::s_Instance = nullptr;

GlobalTopState::GlobalTopState() {
    SetName("GlobalTopState");
    SetControlInhibitor(false);
}

GlobalTopState& GetGlobalTopState() {
    static GlobalTopState root;
    return root;
}

GSTopState::GSTopState() { SetName("GSTopState"); }

GSTopState::~GSTopState() {
    if (s_Instance == this) {
        s_Instance = nullptr;
    }
}

GSTopState* GSTopState::Instance() { return s_Instance; }

void GSTopState::Setup() { s_Instance = this; }

void GSTopState::Cleanup() {
    if (s_Instance == this) {
        s_Instance = nullptr;
    }
}

int32_t GSTopState::Update() {
    CallFrontEndHook();
    return -1; // runs until the program ends
}

void SpawnGSTopState(States::BaseState* root) {
    if (!root) {
        return;
    }
    GSTopState* top = new GSTopState;
    if (top) {
        root->SpawnState(top, false, false);
    }
}
