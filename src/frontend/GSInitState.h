#pragma once
// The boot: plays the logo clips, then reads the trading world while nothing else needs
// the frame, then hands over to the title screen. A trading world that cannot be read
// ends the program with the missing-file message: no career can start without it.

#include "frontend/LoadWait.h"
#include "states/BaseState.h"

#include <cstdint>

class GSInitState : public States::BaseState {
public:
    // The logos run as this sub-state.
    static constexpr int32_t VIDEO_SUBSTATE = 5;
    static constexpr int32_t LAST_STEP = 5;

    GSInitState();
    ~GSInitState() override;

    // Step 0; vehicle reflections off until the clean-up; the logos' sub-state gets a
    // full tick while this state has a child.
    void Setup() override;
    // One step per call: 0 starts the logos, 1 waits for them (allowing skips), 2 reads
    // the trading world, 3 and 4 pass, 5 spawns the title screen and ends.
    int32_t Update() override;
    void Cleanup() override;

    int32_t GetStep() const { return m_Step; }

private:
    int32_t m_Step = 0;
    bool m_ReflectionsOff = false;
    bool m_Failed = false;
    LoadWait m_Wait;
};
