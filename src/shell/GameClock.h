#pragma once
// Game time: the fixed step of 1/60 s, the world and interface clocks, the pause
// flag, and the frame limiter that paces frames to at least one step.

#include <cstdint>

extern float g_FixedStepLength;  // length of a fixed step, seconds (1/60)
extern uint32_t g_FixedStepping; // 1: frames are split into fixed steps; 0: one step a frame
extern float g_FrameStepLength;  // the step length the last CountFixedSteps used
extern float g_StepRemainder;    // unspent time carried between frames, below one step
extern float g_StepTime;         // length of the current step, seconds
extern uint32_t g_StepTimeMs;    // the same in whole milliseconds (truncated)
extern uint32_t g_StepCount;     // set by SetStepCount
extern float g_GameTimeSeconds;  // world time
extern uint32_t g_GameTimeMs;
extern float g_InterfaceTime; // advanced every step
extern uint8_t g_GamePaused;
extern float g_FrameTime; // length of the last frame, seconds
extern float g_FrameRate; // 1 / g_FrameTime

namespace GameClock {
// The number of fixed steps to run for a frame of `frameTime` seconds (1 to 10);
// the unspent rest is carried to the next frame.
uint32_t CountFixedSteps(float frameTime);
void SetStepTime(float seconds);
void SetStepCount(uint32_t count);
void SetTimeSeconds(float seconds);
void SetTimeMs(uint32_t milliseconds);
void SetInterfaceTime(float seconds);
void Pause();
void Resume();
// Puts every clock global back to its start value (tests, and a new game).
void ResetAll();
} // namespace GameClock

class Stopwatch {
public:
    // Chooses the performance counter when there is one, else the tick count.
    void init();
    void start();
    double elapsedMs() const;
    int mode() const { return m_Mode; }

private:
    int32_t m_Mode = -1; // 0 performance counter, 1 tick count, -1 not chosen
    int64_t m_Start = 0;
    int64_t m_Frequency = 0;
};

class FrameLimiter {
public:
    void init(float minimumSeconds, float* rateOutput, float* frameTimeOutput);
    // Waits until the minimum frame time has passed since the last wait, then writes
    // the frame's time and rate and starts measuring the next frame.
    void wait();
    Stopwatch& stopwatch() { return m_Stopwatch; }

private:
    float m_MinimumMs = 0.0f;
    float* m_Rate = nullptr;
    float* m_FrameTime = nullptr;
    Stopwatch m_Stopwatch;
};
