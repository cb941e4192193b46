#pragma once
// Kernel-object handles: every object behind a HANDLE (files, events, threads,
// mutexes...) derives from KernelObject, and CloseHandle deletes it.

#include "platform/win32/Win32Types.h"

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

BOOL CloseHandle(HANDLE handle);

template <class T> T* HandleObject(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return dynamic_cast<T*>(static_cast<KernelObject*>(handle));
}
