#include "frontend/GSPressStartState.h"

GSPressStartState::GSPressStartState() {
    SetName("GSPressStartState");
}

GSPressStartState::~GSPressStartState() = default;

int32_t GSPressStartState::Update() {
    return -1;
}
