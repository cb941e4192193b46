/*
 * Ends a handle's life by deleting its object through KernelObject's virtual destructor, refusing
 * both empty handle values.
 */
#include "platform/win32/Handle.h"

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<KernelObject*>(handle);
    return TRUE;
}
