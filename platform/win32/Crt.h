#pragma once
// The C run-time calls of the original platform that POSIX names otherwise.
// Paths may use "\" and any case (see Path.h).

#include <cstddef>

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
// 0 when the path exists (mode 0) or is accessible in the mode; -1 otherwise.
int _access(const char* path, int mode);
// The working folder, written with "/" as the system gives it; null when it does not fit.
char* _getcwd(char* buffer, int capacity);
