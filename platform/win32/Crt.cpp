/*
 * Supplies Microsoft-style string comparison, access check and working folder calls on top of
 * POSIX. The comparisons fold ASCII letters only, whatever the locale, and _access resolves its
 * path before asking the system.
 */
#include "platform/win32/Crt.h"
#include "platform/win32/Path.h"

#include <cctype>
#include <cstring>
#include <unistd.h>

namespace {
// The "C" locale's lower case: ASCII letters only, as the game's comparisons expect.
inline int AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
} // namespace

int _stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char ra = static_cast<unsigned char>(*a);
        const unsigned char rb = static_cast<unsigned char>(*b);
        if (ra == rb) {
            if (ra == 0) {
                return 0;
            }
            continue;
        }
        // Lower case decides the order too: "_" (95) against "B" gives 95 - 98 = -3, though "B"
        // itself is 66.
        const int ca = AsciiLower(ra);
        const int cb = AsciiLower(rb);
        if (ca != cb) {
            return ca - cb;
        }
    }
}

int _strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int ca = AsciiLower(static_cast<unsigned char>(a[i]));
        const int cb = AsciiLower(static_cast<unsigned char>(b[i]));
        // Equal zeros end both strings before count is reached, and the difference is then 0.
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

int _access(const char* path, int mode) {
    if (!path) {
        return -1;
    }
    std::string p = ResolvePath(path);
    // F_OK is 0, so mode 0 tests existence alone; mode 6 sets both bits and asks for write and
    // read.
    int m = F_OK;
    if (mode & 2) {
        m |= W_OK;
    }
    if (mode & 4) {
        m |= R_OK;
    }
    return access(p.c_str(), m) == 0 ? 0 : -1;
}

char* _getcwd(char* buffer, int capacity) {
    if (!buffer || capacity <= 0) {
        return nullptr;
    }
    return getcwd(buffer, static_cast<size_t>(capacity));
}
