// arcwriter: builds ".arc" archives from text manifests (see ArchiveWriter.h).
//
//   arcwriter MANIFEST OUTPUT.arc [MANIFEST OUTPUT.arc ...]
//
// The build hands it a batch of archives at a time: a process start of the sanitizer
// build costs more than writing most archives. When any archive of the batch fails,
// every output of the batch is removed, so that the next build writes the whole batch
// again instead of taking the ones already written as up to date.

#include "ArchiveWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool WriteArchive(const char* manifest, const char* output) {
    std::ifstream in(manifest, std::ios::binary);
    if (!in) {
        fprintf(stderr, "arcwriter: cannot read %s\n", manifest);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<arcwriter::Entry> entries;
    std::string error;
    const std::string folder = std::filesystem::path(manifest).parent_path().string();
    if (!arcwriter::ParseManifest(text.str(), folder.empty() ? "." : folder, &entries, &error)) {
        fprintf(stderr, "arcwriter: %s: %s\n", manifest, error.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        fprintf(stderr, "arcwriter: cannot write %s\n", output);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (argc - 1) % 2 != 0) {
        fprintf(stderr, "usage: arcwriter MANIFEST OUTPUT.arc [MANIFEST OUTPUT.arc ...]\n");
        return 2;
    }
    bool ok = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!WriteArchive(argv[i], argv[i + 1])) ok = false;
    }
    if (ok) return 0;
    std::error_code ignored;
    for (int i = 2; i < argc; i += 2) std::filesystem::remove(argv[i], ignored);
    return 1;
}
