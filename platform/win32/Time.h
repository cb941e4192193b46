#pragma once
// Counters and waiting.

#include "platform/win32/Win32Types.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
DWORD timeGetTime();
// Sleep(0) yields the rest of the time slice.
void Sleep(DWORD milliseconds);
// Reads the processor's time-stamp counter.
uint64_t ReadTimeStampCounter();

// Test hooks: a fake clock for the counters and the tick count, and a failing
// performance counter. A null clock restores the real one.
using FakeClockFn = uint64_t (*)(); // nanoseconds
void SetFakeClock(FakeClockFn clock);
void SetPerformanceCounterAvailable(bool available);
// Makes GetTickCount return values offset by `offset` (to test wrapping).
void SetTickCountOffset(DWORD offset);
