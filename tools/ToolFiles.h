#pragma once
// Reading a manifest and writing an output file: the data tools' programs share these.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace toolfiles {

// The whole file as text; false when it cannot be read.
inline bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

// Creates or replaces the file; false when it cannot be written.
inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Reads a text source line by line: "#" starts a comment and lines without a word are
// skipped; `line(kind, words, why)` gets each other line's first word and the stream of
// the rest. A false answer stops the reading with "line N: " and its reason in `error`.
template <class F> bool ReadSourceLines(const std::string& text, std::string* error, F line) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::string kind, why;
        if (!(words >> kind)) continue;
        if (!line(kind, words, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

} // namespace toolfiles
