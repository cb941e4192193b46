// samplearc: builds a sample archive (NAME.hdr and NAME.raw) from a text manifest
// (see SampleArcWriter.h). NAME is the manifest's "# archive:" name, else its file
// name without the extension.
//
//   samplearc MANIFEST OUTPUT_FOLDER

#include "SampleArcWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: samplearc MANIFEST OUTPUT_FOLDER\n");
        return 2;
    }
    std::string text;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "samplearc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path manifest(argv[1]);
    const std::string folder = manifest.parent_path().string();
    samplearc::Archive archive;
    std::string error;
    if (!samplearc::ParseManifest(text, folder.empty() ? "." : folder, &archive, &error)) {
        fprintf(stderr, "samplearc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string name = archive.name.empty() ? manifest.stem().string() : archive.name;
    if (name.empty() || name.size() > 31) {
        fprintf(stderr, "samplearc: the archive name \"%s\" must have 1 to 31 characters\n", name.c_str());
        return 1;
    }
    std::vector<uint8_t> header;
    std::vector<uint8_t> raw;
    if (!samplearc::Build(archive, &header, &raw, &error)) {
        fprintf(stderr, "samplearc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path out(argv[2]);
    if (!toolfiles::WriteBytes((out / (name + ".hdr")).string(), header) ||
        (!archive.streamed && !toolfiles::WriteBytes((out / (name + ".raw")).string(), raw))) {
        fprintf(stderr, "samplearc: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
