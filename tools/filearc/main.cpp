// filearc: builds the data-file index "cdfiles.dat" and the packed data file.
//
//   filearc --out FOLDER [--root TEXT] [--suffix TEXT] [--packed-name NAME]
//           [--block BYTES] [--no-stubs]
//           [--pack FOLDER]... [--loose FOLDER FOLDERTEXT]... [--loose-alone FOLDER FOLDERTEXT]...
//
// --pack adds every file under FOLDER to the packed data file; --loose lists the
// files directly in FOLDER as loose files found under root + FOLDERTEXT
// (--loose-alone: under FOLDERTEXT alone). Both outputs go into --out.

#include "FileArcWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    filearc::Options options;
    std::vector<filearc::Entry> entries;
    std::string outFolder;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                fprintf(stderr, "filearc: %s needs %s\n", arg.c_str(), what);
                exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out") {
            outFolder = next("a folder");
        } else if (arg == "--root") {
            options.root = next("a text");
        } else if (arg == "--suffix") {
            options.suffix = next("a text");
        } else if (arg == "--packed-name") {
            options.packedName = next("a name");
        } else if (arg == "--block") {
            options.blockSize = static_cast<uint32_t>(strtoul(next("a size"), nullptr, 10));
        } else if (arg == "--no-stubs") {
            options.stubs = false;
        } else if (arg == "--pack") {
            if (!filearc::AddPackedFolder(next("a folder"), &entries, &error)) {
                fprintf(stderr, "filearc: %s\n", error.c_str());
                return 1;
            }
        } else if (arg == "--loose" || arg == "--loose-alone") {
            const std::string folder = next("a folder");
            const std::string text = next("a folder text");
            if (!filearc::AddLooseFolder(folder, text, arg == "--loose-alone", &entries, &error)) {
                fprintf(stderr, "filearc: %s\n", error.c_str());
                return 1;
            }
        } else {
            fprintf(stderr, "filearc: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (outFolder.empty()) {
        fprintf(stderr, "filearc: --out is required\n");
        return 2;
    }
    filearc::Output output;
    if (!filearc::Build(entries, options, &output, &error)) {
        fprintf(stderr, "filearc: %s\n", error.c_str());
        return 1;
    }
    if (!filearc::WriteFile(outFolder + "/cdfiles.dat", output.index, &error) ||
        (output.hasPacked && !filearc::WriteFile(outFolder + "/" + options.packedName, output.packed, &error))) {
        fprintf(stderr, "filearc: %s\n", error.c_str());
        return 1;
    }
    printf("filearc: %zu files, %zu bytes packed\n", entries.size(), output.packed.size());
    return 0;
}
