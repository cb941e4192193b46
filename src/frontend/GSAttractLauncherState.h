#pragma once
// Runs beside the title screen as its child and, every 30 s on the interface clock,
// plays the attract clip over it: the title is told to fade its music down before the
// clip ("FADEDOWNMUSIC") and to start again from the top after it ("RESETMAIN"). The
// 30 s count starts at construction and again when each clip has ended. It never ends by
// itself; the title asks it to leave once start is pressed.

#include "states/BaseState.h"

#include <cstdint>

class GSAttractLauncherState : public States::BaseState {
public:
    static constexpr float WAIT_TIME = 30.0f; // seconds

    GSAttractLauncherState();
    int32_t Update() override;
    void OnChildEnded(States::BaseState* state, bool isSubState) override;

    bool IsAttractRunning() const { return m_AttractRunning != 0; }
    float GetStartTime() const { return m_StartTime; }

private:
    float m_StartTime;
    float m_WaitTime = WAIT_TIME;
    uint8_t m_AttractRunning = 0;
};
