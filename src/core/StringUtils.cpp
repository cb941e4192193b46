/*
 * Null-tolerant helpers for C strings: comparing, searching, changing case in place, checking
 * length and copying into fixed buffers. Case work goes through two folding functions that touch
 * ASCII letters only, so results don't depend on the locale. The copying functions end the
 * destination with a terminator whenever it has room for one, and return false when the text was
 * cut.
 */
#include "core/StringUtils.h"

#include "core/DebugPrint.h"

#include <cstring>

namespace {
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

bool IsAlphaNumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A null equals nothing, not even another null.
bool StrEqual(const char* a, const char* b) {
    if (!a || !b) {
        return false;
    }
    return strcmp(a, b) == 0;
}

bool StrEqualNoCase(const char* a, const char* b) {
    if (!a || !b) {
        return false;
    }
    for (;; ++a, ++b) {
        if (FoldUpper(*a) != FoldUpper(*b)) {
            return false;
        }
        // Both characters match here, so a terminator in one string means both ended together.
        if (*a == '\0') {
            return true;
        }
    }
}

int StrFindNoCase(const char* text, const char* pattern) {
    if (!text || !pattern || pattern[0] == '\0') {
        return -1;
    }
    // Every start position is tried in turn, so overlapping partial matches
    // ("ab" in "aab") are found.
    for (const char* start = text; *start; ++start) {
        const char* t = start;
        const char* p = pattern;
        while (*p && *t && FoldLower(*t) == FoldLower(*p)) {
            ++t;
            ++p;
        }
        if (*p == '\0') {
            return static_cast<int>(start - text);
        }
        if (*t == '\0') {
            return -1; // the rest of the text is shorter than the pattern
        }
    }
    return -1;
}

void StrToUpper(char* text) {
    for (; text && *text; ++text) {
        *text = FoldUpper(*text);
    }
}

void StrToLower(char* text) {
    for (; text && *text; ++text) {
        *text = FoldLower(*text);
    }
}

bool StrLengthInRange(const char* text, size_t min, size_t max) {
    if (!text) {
        return false;
    }
    size_t length = strlen(text);
    return min <= length && length <= max;
}

// Keeps what follows the last '\\' or ':', so "C:\\maps\\a.txt" gives "a.txt" and a path ending in
// a separator gives an empty name. A '/' does not split. The path must not overlap the
// destination.
bool PathFileName(char* destination, size_t capacity, const char* path) {
    if (!destination || capacity == 0) {
        return false;
    }
    destination[0] = '\0';
    if (!path) {
        return true;
    }
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == ':') {
            name = p + 1;
        }
    }
    size_t length = strlen(name);
    bool fits = length < capacity;
    if (!fits) {
        DebugPrint("WARNING: file name too long for its buffer (%zu bytes), cut: %s\n", capacity, name);
        length = capacity - 1;
    }
    memcpy(destination, name, length);
    destination[length] = '\0';
    return fits;
}

bool StrCopyCut(char* destination, size_t capacity, const char* source) {
    if (destination == nullptr || capacity == 0) return false;
    if (source == nullptr) source = "";
    // Looks at no more than capacity bytes of the source. With capacity 4, "abcd" gives length 4,
    // does not fit, and is stored as "abc".
    const size_t length = strnlen(source, capacity);
    const bool fits = length < capacity;
    const size_t copied = fits ? length : capacity - 1;
    memcpy(destination, source, copied);
    destination[copied] = '\0';
    return fits;
}
