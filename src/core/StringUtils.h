#pragma once
// The string comparisons and case conversions used for names, keywords and file names.
// Texts are 8-bit; only the ASCII letters take part in case folding.

#include <cstddef>

// 'a' to 'z', 'A' to 'Z', '0' to '9'.
bool IsAlphaNumeric(char c);

// The program-wide name comparison: byte for byte; false when either side is null.
bool StrEqual(const char* a, const char* b);
// The same with 'a' to 'z' folded to capitals; false when either side is null.
bool StrEqualNoCase(const char* a, const char* b);

// Position of the first case-insensitive occurrence of `pattern` in `text`; -1 when
// there is none, when the pattern is empty or when either is null.
int StrFindNoCase(const char* text, const char* pattern);

// ASCII letters converted in place; other bytes unchanged. Null is ignored.
void StrToUpper(char* text);
void StrToLower(char* text);

// Copies `source` (null: "") into `destination` of `capacity` bytes, terminated, cut to
// fit; false when it was cut.
bool StrCopyCut(char* destination, size_t capacity, const char* source);

// min <= length <= max (a null text is never in range).
bool StrLengthInRange(const char* text, size_t min, size_t max);

// Copies the part of `path` after its last backslash or colon (the whole path when it
// holds neither) into `destination` of `capacity` bytes, terminated. An empty path, or
// one that ends in a separator, gives "". A name that does not fit is cut to fit, logged,
// and false is returned.
bool PathFileName(char* destination, size_t capacity, const char* path);
template <size_t N>
bool PathFileName(char (&destination)[N], const char* path) {
    return PathFileName(destination, N, path);
}
