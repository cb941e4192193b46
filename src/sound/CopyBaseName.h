#pragma once
// The file name of a path, as the world's collision readers name their geometry: the
// part after its last "\" or ":" (the whole path when it holds neither), copied with
// its terminating zero into a destination of `capacity` bytes. A name that does not
// fit is cut (terminated) and the call answers false (logged).

#include <cstddef>

bool CopyBaseName(char* destination, size_t capacity, const char* path);
