#pragma once
// Threads, events and critical sections.
//
// Events are manual- or auto-reset; a named event is shared by every handle created
// with the same name while one of them is open. A thread handle becomes signalled
// when its thread has returned. All handles are KernelObjects closed with CloseHandle
// (closing a thread handle does not stop the thread).

#include "platform/win32/Handle.h"
#include "platform/win32/Win32Types.h"

#include <cstddef>

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;

HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Events and threads. An auto-reset event is reset by the wait that it ends.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

typedef DWORD (*LPTHREAD_START_ROUTINE)(void* parameter);
constexpr DWORD CREATE_SUSPENDED = 0x4;
// `CREATE_SUSPENDED` is not supported (the call fails).
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
constexpr DWORD STILL_ACTIVE = 259;
DWORD GetCurrentThreadId();

// A recursive lock, as on the original platform.
struct CriticalSectionImpl;
struct CRITICAL_SECTION {
    CriticalSectionImpl* impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
LONG InterlockedExchange(volatile LONG* target, LONG value);
