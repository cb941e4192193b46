/*
 * Passes single items to GFS for both saving and loading, and checks what a load brings in before
 * the caller's data depends on it. The same call serves both directions, with GFS::IsLoading
 * deciding whether the checks apply. Callers chain the results and stop at the first false.
 */
#include "trading/world/SaveItems.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"

#include <cmath>
#include <cstring>

namespace saveitem {

namespace {

constexpr int32_t MAX_TEXT_BYTES = 64;

} // namespace

bool Bytes(void* address, int32_t size, float version, const void* defaultData, uint8_t ident) {
    return GFS::Serialize(address, size, ident, version, defaultData) == 1;
}

bool Float(float* value, const char* what, float version) {
    // Loading goes into a copy, so a refused number never reaches the field.
    float read = *value;
    if (!Value(&read, version)) {
        return false;
    }
    if (GFS::IsLoading()) {
        if (!std::isfinite(read)) {
            DebugPrint("ERROR: the save's %s is not a finite number\n", what);
            return false;
        }
        *value = read;
    }
    return true;
}

bool Count(int32_t* count, int32_t capacity, const char* what) {
    int32_t read = *count;
    if (!Value(&read)) {
        return false;
    }
    if (GFS::IsLoading()) {
        // The capacity itself is accepted, as a full array is valid: with 8 entries, 8 passes and
        // 9 is refused.
        if (read < 0 || read > capacity) {
            DebugPrint("ERROR: the save's %s count %d is out of range (0 to %d)\n", what, read, capacity);
            return false;
        }
        *count = read;
    }
    return true;
}

bool Text(char* field, int32_t size, const char* what) {
    if (size <= 0 || size > MAX_TEXT_BYTES) {
        DebugPrint("ERROR: a text field of %d bytes cannot be saved (%s)\n", size, what);
        return false;
    }
    // The item is always the full field size whatever the text's length, so the zeros here become
    // the padding after a short text.
    char bytes[MAX_TEXT_BYTES] = {};
    if (!GFS::IsLoading()) {
        // At most size - 1 characters: a save always holds the terminator.
        std::memcpy(bytes, field, strnlen(field, static_cast<size_t>(size - 1)));
    }
    if (!Bytes(bytes, size)) {
        return false;
    }
    if (!GFS::IsLoading()) {
        return true;
    }
    std::memcpy(field, bytes, static_cast<size_t>(size));
    if (std::memchr(bytes, '\0', static_cast<size_t>(size)) == nullptr) {
        field[size - 1] = '\0';
        DebugPrint("ERROR: the save's %s has no terminator in its %d bytes\n", what, size);
        return false;
    }
    return true;
}

} // namespace saveitem
