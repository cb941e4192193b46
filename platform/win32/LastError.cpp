/*
 * Keeps one error code per thread, so a failure in one thread leaves the others' codes alone.
 */
#include "platform/win32/Win32Types.h"

namespace {
thread_local DWORD t_LastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_LastError; }
void SetLastError(DWORD code) { t_LastError = code; }
