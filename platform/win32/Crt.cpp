#include "platform/win32/Crt.h"
#include "platform/win32/Path.h"

#include <cctype>
#include <cstring>
#include <unistd.h>

int _stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

int _strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int ca = tolower(static_cast<unsigned char>(a[i]));
        int cb = tolower(static_cast<unsigned char>(b[i]));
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
