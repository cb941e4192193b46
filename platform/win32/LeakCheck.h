#pragma once
// The system's own libraries (the GL driver behind SDL's windows, sound server
// clients) keep blocks that the sanitizer builds' leak checker would report at exit;
// they are not ours to free. Allocations made while a ScopedLeakCheckOff lives are
// left out of the leak check. It does nothing in other builds.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
class ScopedLeakCheckOff {
public:
    ScopedLeakCheckOff() { __lsan_disable(); }
    ~ScopedLeakCheckOff() { __lsan_enable(); }
    ScopedLeakCheckOff(const ScopedLeakCheckOff&) = delete;
    ScopedLeakCheckOff& operator=(const ScopedLeakCheckOff&) = delete;
};
#else
class ScopedLeakCheckOff {
public:
    ScopedLeakCheckOff() {}
};
#endif
