#pragma once
// The title screen: builds its picture as a timed sequence of popping images, each with
// its own sound, waits for the start button, runs the save check, fades out and hands
// over to the front end.

#include <cstdint>

#include "states/BaseState.h"

class GSPressStartState : public States::BaseState {
public:
    GSPressStartState();
    ~GSPressStartState() override;

    int32_t Update() override;

    int32_t GetStep() const { return m_Step; }

private:
    int32_t m_Step = 0;
};
