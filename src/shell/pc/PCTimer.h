#pragma once
// The application timer: records whether the application is paused by a loss of
// focus, and the time of the last resume. Times are in milliseconds.

#include <cstdint>

class PCTimer {
public:
    static PCTimer* getInstance();
    // Deletes the one object at exit, when it was made (the next getInstance makes a new one).
    static void destroyInstance();

    PCTimer();
    virtual ~PCTimer() = default;

    void Pause();
    void Resume();
    double NowMs() const;
    double ElapsedMs() const;
    bool IsPaused() const { return m_Paused != 0; }
    double ElapsedAtLastResumeMs() const { return m_ElapsedAtResume; }

private:
    uint8_t m_HasPerformanceCounter;
    // Kept in double precision: single precision loses milliseconds after a few hours.
    double m_Frequency;
    double m_StartMs;
    uint8_t m_Paused;
    double m_ElapsedAtResume;
};
