#pragma once
// Text tables laid out by hand, byte by byte, as the game reads them: byte 3 the
// width ('1' for 16-bit characters), the count at 16, the offsets from 20, four unread
// bytes, then the strings back to back.

#include <cstdint>
#include <string>
#include <vector>

std::string LdaU32(uint32_t v);
// An 8-bit string with its terminator.
std::string LdaNarrow(const std::string& s);
// A 16-bit string (little-endian) with its terminator.
std::string LdaWide(const std::u16string& s);
// The table of `strings` (each already with its terminator, or damaged on purpose).
std::string LdaTable(char width, const std::vector<std::string>& strings);
