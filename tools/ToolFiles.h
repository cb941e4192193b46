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

} // namespace toolfiles
