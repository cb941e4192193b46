/*
 * Forwards to PathFileName and passes its answer back unchanged.
 */
#include "sound/CopyBaseName.h"

#include "core/StringUtils.h"

bool CopyBaseName(char* destination, size_t capacity, const char* path) {
    return PathFileName(destination, capacity, path);
}
