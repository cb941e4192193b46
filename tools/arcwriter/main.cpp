// arcwriter: builds an ".arc" archive from a text manifest (see ArchiveWriter.h).
//
//   arcwriter MANIFEST OUTPUT.arc

#include "ArchiveWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: arcwriter MANIFEST OUTPUT.arc\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "arcwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<arcwriter::Entry> entries;
    std::string error;
    const std::string folder = std::filesystem::path(argv[1]).parent_path().string();
    if (!arcwriter::ParseManifest(text.str(), folder.empty() ? "." : folder, &entries, &error)) {
        fprintf(stderr, "arcwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        fprintf(stderr, "arcwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
