/*
 * Keeps a millisecond clock, counted from construction, that runs on through a pause: Pause only
 * raises a flag, and the Resume that clears it notes the elapsed time.
 */
#include "shell/pc/PCTimer.h"

#include "platform/win32/Time.h"

namespace {
PCTimer* s_PCTimerInstance = nullptr;
} // namespace

PCTimer* PCTimer::getInstance() {
    if (s_PCTimerInstance == nullptr) {
        s_PCTimerInstance = new PCTimer;
    }
    return s_PCTimerInstance;
}

void PCTimer::destroyInstance() {
    delete s_PCTimerInstance;
    s_PCTimerInstance = nullptr;
}

PCTimer::PCTimer() : m_HasPerformanceCounter(0), m_Frequency(0.0), m_StartMs(0.0), m_Paused(0), m_ElapsedAtResume(0.0) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
        m_HasPerformanceCounter = 1;
        m_Frequency = static_cast<double>(frequency.QuadPart);
    }
    // NowMs reads the two counter fields, so they must be settled before this call.
    m_StartMs = NowMs();
    m_ElapsedAtResume = 0.0;
}

double PCTimer::NowMs() const {
    if (m_HasPerformanceCounter) {
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        // At 10,000,000 counts a second, 25,000,000 counts give 2.5 * 1000 = 2500 ms.
        return static_cast<double>(count.QuadPart) / m_Frequency * 1000.0;
    }
    return static_cast<double>(GetTickCount());
}

double PCTimer::ElapsedMs() const { return NowMs() - m_StartMs; }

void PCTimer::Pause() { m_Paused = 1; }

void PCTimer::Resume() {
    if (m_Paused) {
        m_Paused = 0;
        m_ElapsedAtResume = ElapsedMs();
    }
}
