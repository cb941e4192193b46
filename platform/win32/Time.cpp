/*
 * Derives the performance counter and the tick count from one nanosecond clock, NowNs, so a fake
 * clock moves both together. The test settings are atomics, as any thread may read the time while
 * they change. Sleep and the time-stamp counter do not use that clock and keep running on real
 * time.
 */
#include "platform/win32/Time.h"

#include <atomic>
#include <ctime>
#include <sched.h>
#include <thread>
#include <x86intrin.h>

namespace {
std::atomic<FakeClockFn> g_FakeClock{nullptr};
std::atomic<bool> g_PerfCounterAvailable{true};
std::atomic<DWORD> g_TickOffset{0};

uint64_t NowNs() {
    if (FakeClockFn fake = g_FakeClock.load()) {
        return fake();
    }
    timespec ts;
    // The monotonic clock is not moved by changes to the system date, so differences between
    // readings stay usable.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}
} // namespace

void SetFakeClock(FakeClockFn clock) { g_FakeClock = clock; }
void SetPerformanceCounterAvailable(bool available) { g_PerfCounterAvailable = available; }
void SetTickCountOffset(DWORD offset) { g_TickOffset = offset; }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!g_PerfCounterAvailable) {
        frequency->QuadPart = 0;
        return FALSE;
    }
    // The counter is in nanoseconds, hence a thousand million counts per second; change one and
    // the other must follow.
    frequency->QuadPart = 1000000000ll;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!g_PerfCounterAvailable) {
        count->QuadPart = 0;
        return FALSE;
    }
    count->QuadPart = static_cast<LONGLONG>(NowNs());
    return TRUE;
}

// Unsigned addition wraps: an offset of 0xFFFFFFF0 with the clock at 32 ms gives 16.
DWORD GetTickCount() { return static_cast<DWORD>(NowNs() / 1000000ull) + g_TickOffset.load(); }
DWORD timeGetTime() { return GetTickCount(); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t ReadTimeStampCounter() { return __rdtsc(); }
