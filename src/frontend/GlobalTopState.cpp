#include "frontend/GlobalTopState.h"

#include "core/Text.h"
#include "platform/win32/Time.h"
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

int32_t GSTopState::Load() {
    if (m_LoadStep == 0) {
        // Section 0 is polled one step at a time; a failed table ends its wait too.
        if (text::LoadSection(0) == text::LOAD_BUSY) {
            return -1;
        }
        // Section 5 (the key names) is waited for here.
        while (text::LoadSection(5) == text::LOAD_BUSY) {
            Sleep(0); // the streaming worker reads it
        }
        m_LoadStep = 1;
    }
    return 0;
}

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
