/*
 * Splits measured frame time into fixed steps and holds the clock globals that the rest of the
 * game reads. Once a frame, FrameLimiter::wait spins on its Stopwatch until the minimum time has
 * passed and writes the frame time; CountFixedSteps then turns that time into a step count. The
 * clocks do not advance by themselves: the setters store what the caller passes.
 */
#include "shell/GameClock.h"

#include "platform/win32/Time.h"

#include <cmath>

float g_FixedStepLength = 1.0f / 60.0f;
uint32_t g_FixedStepping = 1;
float g_FrameStepLength = 1.0f / 60.0f;
float g_StepRemainder = 0.0f;
float g_StepTime = 1.0f / 60.0f;
uint32_t g_StepTimeMs = 16;
uint32_t g_StepCount = 0;
float g_GameTimeSeconds = 0.0f;
uint32_t g_GameTimeMs = 0;
float g_InterfaceTime = 0.0f;
uint8_t g_GamePaused = 0;
float g_FrameTime = 1.0f / 60.0f;
float g_FrameRate = 60.0f;

namespace GameClock {

// Example with a step of 1/60 s: a remainder of 0.005 and a frame of 0.040 make 2.7 steps, so 2
// run and 0.7 of a step, about 0.0117 s, is carried over.
uint32_t CountFixedSteps(float frameTime) {
    g_FrameStepLength = g_FixedStepLength;
    if (g_FixedStepping == 0) {
        return 1;
    }
    // Written as a negation so that a NaN length is caught along with zero and negative ones,
    // before the division.
    if (!(g_FixedStepLength > 0.0f)) {
        return 1;
    }
    float whole = 0.0f;
    const float fraction = std::modf((g_StepRemainder + frameTime) / g_FixedStepLength, &whole);
    const float newRemainder = fraction * g_FrameStepLength;
    // A frame of 0.5 s would need 30 steps; the cap keeps a long stall from causing an even longer
    // catch-up frame.
    if (whole > 10.0f) {
        whole = 10.0f; // the excess steps are dropped, not carried
    }
    const uint32_t steps = whole > 0.0f ? static_cast<uint32_t>(whole) : 0u;
    if (steps == 0) {
        // One step runs although less than a step of time was there; its length is
        // not taken from the remainder.
        g_StepRemainder = newRemainder;
        return 1;
    }
    g_StepRemainder = newRemainder;
    return steps;
}

void SetStepTime(float seconds) {
    g_StepTime = seconds;
    // Converting a negative float to unsigned is undefined, hence the test; 1/60 s truncates to 16
    // ms.
    g_StepTimeMs = seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f) : 0u;
}

void SetStepCount(uint32_t count) { g_StepCount = count; }

void SetTimeSeconds(float seconds) {
    g_GameTimeSeconds = seconds;
    g_GameTimeMs = seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f) : 0u;
}

void SetTimeMs(uint32_t milliseconds) {
    g_GameTimeMs = milliseconds;
    g_GameTimeSeconds = static_cast<float>(milliseconds) * 0.001f;
}

void SetInterfaceTime(float seconds) { g_InterfaceTime = seconds; }
// Sets the flag and nothing else: CountFixedSteps and the setters behave the same while it is set.
void Pause() { g_GamePaused = 1; }
void Resume() { g_GamePaused = 0; }

// Repeats the initialisers at the top, so a changed start value has to be changed in both places.
void ResetAll() {
    g_FixedStepLength = 1.0f / 60.0f;
    g_FixedStepping = 1;
    g_FrameStepLength = 1.0f / 60.0f;
    g_StepRemainder = 0.0f;
    g_StepTime = 1.0f / 60.0f;
    g_StepTimeMs = 16;
    g_StepCount = 0;
    g_GameTimeSeconds = 0.0f;
    g_GameTimeMs = 0;
    g_InterfaceTime = 0.0f;
    g_GamePaused = 0;
    g_FrameTime = 1.0f / 60.0f;
    g_FrameRate = 60.0f;
}

} // namespace GameClock

// Picks the time source but leaves m_Start alone; call start() before relying on elapsedMs().
void Stopwatch::init() {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
        m_Mode = 0;
        m_Frequency = frequency.QuadPart;
    } else {
        m_Mode = 1;
        m_Frequency = 1000;
    }
}

void Stopwatch::start() {
    if (m_Mode == 0) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        m_Start = now.QuadPart;
    } else if (m_Mode == 1) {
        m_Start = static_cast<int64_t>(GetTickCount());
    }
}

double Stopwatch::elapsedMs() const {
    if (m_Mode == 0) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - m_Start) * 1000.0 / static_cast<double>(m_Frequency);
    }
    if (m_Mode == 1) {
        // A signed 32-bit difference; one wrap of the tick count adds 2^32.
        int64_t diff = static_cast<int32_t>(GetTickCount() - static_cast<DWORD>(m_Start));
        // A gap of 3,000,000,000 ms comes out as -1,294,967,296 in 32 bits; adding 2^32 restores
        // it.
        if (diff < 0) {
            diff += 4294967296ll;
        }
        return static_cast<double>(diff);
    }
    return 0.0;
}

void FrameLimiter::init(float minimumSeconds, float* rateOutput, float* frameTimeOutput) {
    m_MinimumMs = minimumSeconds * 1000.0f;
    m_Rate = rateOutput;
    m_FrameTime = frameTimeOutput;
    m_Stopwatch.init();
}

void FrameLimiter::wait() {
    float frameMs = static_cast<float>(m_Stopwatch.elapsedMs());
    while (frameMs < m_MinimumMs) {
        // Gives up the rest of the time slice without a timed sleep, which could overshoot a wait
        // of a few milliseconds.
        Sleep(0);
        frameMs = static_cast<float>(m_Stopwatch.elapsedMs());
    }
    const float seconds = frameMs * 0.001f;
    if (m_FrameTime) {
        *m_FrameTime = seconds;
    }
    if (m_Rate) {
        *m_Rate = seconds > 0.0f ? 1.0f / seconds : 0.0f;
    }
    m_Stopwatch.start();
}
