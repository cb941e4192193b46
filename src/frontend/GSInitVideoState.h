#pragma once
// The boot logos: plays each clip of a fixed list, one after the other, through a
// full-screen video state of its own, then ends. While its owner allows it, the cancel
// button skips the clip on screen.

#include "states/BaseState.h"

#include <cstdint>

class GSInitVideoState : public States::BaseState {
public:
    // The logos in the order they play, ended by a null entry.
    static const char* const VIDEOS[];
    static constexpr int32_t CANCEL_BUTTON = 29;

    GSInitVideoState();

    void Setup() override;
    // Starts the next clip once the delay has run out; ends when the list is done. A
    // playing clip is this state's child, which holds this update back until it ends.
    int32_t Update() override;

    void SetSkipAllowed(bool allowed) { m_SkipAllowed = allowed; }
    bool IsSkipAllowed() const { return m_SkipAllowed; }
    int32_t GetNextVideo() const { return m_NextVideo; }

    // The clips' skip test: skipping is allowed and the cancel button was pressed on
    // either controller. The argument is the GSInitVideoState.
    static int32_t SkipTest(void* state);

private:
    float m_Delay = 0.0f; // seconds; the next clip starts once it is not negative
    int32_t m_NextVideo = 0;
    bool m_SkipAllowed = false;
};
