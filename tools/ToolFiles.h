#pragma once
// Reading a manifest and writing an output file: the data tools' programs share these.

#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// The main of a tool run as `tool MANIFEST... FOLDER`: `write(manifest, folder, written)`
// makes one manifest's files in the folder, adding each file it creates (before writing
// it) to `written`, and says whether it succeeded. The build hands a tool several
// manifests at a time, since a process start of the sanitizer build costs more than
// most manifests' work. When any manifest fails, every file of the run is removed, so
// that the next build makes them all again instead of taking some as up to date.
// Returns the process's exit code: 0, 1 on a failure, 2 on a wrong command line.
template <class F> int RunBatch(int argc, char** argv, const char* usage, F write) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    const char* folder = argv[argc - 1];
    std::vector<std::string> written;
    bool ok = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!write(argv[i], folder, &written)) ok = false;
    }
    if (ok) return 0;
    std::error_code ignored;
    for (const std::string& path : written) std::filesystem::remove(path, ignored);
    return 1;
}

} // namespace toolfiles
