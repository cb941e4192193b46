#pragma once
// Helpers shared by the stand-in's files.

#include "platform/dshow/dshow.h"

#include <string>

// Whether two zero-terminated UTF-16 texts are equal (false when either is null).
inline bool WideEquals(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return false;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD), at most `limit` units read.
std::string WideToUtf8(const WCHAR* text, size_t limit);
