/*
 * Lays out the image in one pass over the entries, gathering names and padded records in separate
 * strings and joining them behind the header and table only at the end, so stored offsets are
 * relative to their own block.
 */
#pragma once
// Builds small ".arc" images for tests: a 128-byte header, the 16-byte entry table,
// the records, and a last entry whose record is the name block.

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveImageEntry {
    uint8_t type = 0;
    std::string name; // empty: no name (offset -1)
    std::string record;
    uint32_t identity = 0;
};

inline std::string BuildArchiveImage(const std::vector<ArchiveImageEntry>& entries,
                                     const std::vector<std::pair<int, uint16_t>>& headerCounts = {}) {
    std::string names;
    std::vector<int32_t> nameOffsets;
    for (const auto& e : entries) {
        if (e.name.empty()) {
            nameOffsets.push_back(-1);
        } else {
            // Taken before the name is appended, terminator included: "ab" then "c" get 0 and 3.
            nameOffsets.push_back(static_cast<int32_t>(names.size()));
            names += e.name;
            names += '\0';
        }
    }
    const uint32_t count = static_cast<uint32_t>(entries.size() + 1);
    std::string header(128, '\0');
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    put32(header, 4, count);
    // Runs after the count is written, so an offset from 3 to 7 overwrites part of it. Offsets
    // must lie in 0 to 126, since both bytes are stored unchecked.
    for (const auto& [offset, value] : headerCounts) {
        header[offset] = static_cast<char>(value & 0xFF);
        header[offset + 1] = static_cast<char>(value >> 8);
    }
    std::string table(16 * count, '\0');
    std::string data;
    auto putEntry = [&](uint32_t i, uint32_t identity, uint32_t offset, int32_t nameOffset, uint8_t type,
                        uint32_t size) {
        put32(table, i * 16, identity);
        put32(table, i * 16 + 4, offset);
        put32(table, i * 16 + 8, static_cast<uint32_t>(nameOffset));
        table[i * 16 + 12] = static_cast<char>(type);
        // The size is 24 bits, high byte first, unlike the little-endian words before it.
        table[i * 16 + 13] = static_cast<char>((size >> 16) & 0xFF);
        table[i * 16 + 14] = static_cast<char>((size >> 8) & 0xFF);
        table[i * 16 + 15] = static_cast<char>(size & 0xFF);
    };
    for (uint32_t i = 0; i < entries.size(); ++i) {
        // The stored size leaves out the padding: records of 5 and 3 bytes get offsets 0 and 8,
        // and the names start at 12.
        putEntry(i, entries[i].identity, static_cast<uint32_t>(data.size()), nameOffsets[i], entries[i].type,
                 static_cast<uint32_t>(entries[i].record.size()));
        data += entries[i].record;
        while (data.size() % 4) {
            data += '\0';
        }
    }
    putEntry(count - 1, 0, static_cast<uint32_t>(data.size()), -1, 38, static_cast<uint32_t>(names.size()));
    data += names;
    return header + table + data;
}
