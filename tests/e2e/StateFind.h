#pragma once
// Finding a running state of a class anywhere under the top state: its children, its
// sub-states and its cascaded sub-states, a bounded depth down.

#include "frontend/GlobalTopState.h"
#include "states/BaseState.h"

template <class T>
T* FindState(States::BaseState* root, int depth = 0) {
    if (root == nullptr || depth > 24) return nullptr;
    if (auto* found = dynamic_cast<T*>(root)) return found;
    if (T* found = FindState<T>(root->GetChild(), depth + 1)) return found;
    for (int slot = 0; slot < States::BaseState::SubStateSlots; ++slot) {
        if (T* found = FindState<T>(root->GetSubStateSlot(slot), depth + 1)) return found;
        if (T* found = FindState<T>(root->GetCascadedSubStateSlot(slot), depth + 1)) return found;
    }
    return nullptr;
}

template <class T>
T* Find() {
    return FindState<T>(GSTopState::Instance());
}

// A state that exists and runs (not entering or leaving).
inline bool Running(const States::BaseState* state) {
    return state != nullptr && state->GetPhase() == States::BaseState::PhaseRunning;
}
