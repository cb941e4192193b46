#pragma once
// Named mutexes across processes: an exclusive lock on a lock file named after the
// mutex. The kernel drops the lock when the process ends, crashed or not, so no
// stale lock can survive a crash.

#include "platform/win32/Win32Types.h"

// When the name is already held by another process, returns a handle and sets the
// last error to ERROR_ALREADY_EXISTS (the caller closes it); null when the lock file
// cannot be made.
HANDLE CreateMutexA(void* attributes, BOOL initialOwner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseMutexHandle(HANDLE mutex);

// The folder of the lock files: $XDG_RUNTIME_DIR, else the temporary folder, unless set.
void SetMutexFolder(const char* folder);
