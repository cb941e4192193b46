// speechbank: builds a speech bank (NAME.hdr and NAME.spd) from a text manifest (see
// SpeechBankWriter.h). NAME is the manifest's "# bank:" name, else its file name
// without the extension.
//
//   speechbank MANIFEST OUTPUT_FOLDER

#include "SpeechBankWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: speechbank MANIFEST OUTPUT_FOLDER\n");
        return 2;
    }
    std::string text;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "speechbank: cannot read %s\n", argv[1]);
        return 1;
    }
    speechbank::Bank bank;
    std::string error;
    if (!speechbank::ParseManifest(text, &bank, &error)) {
        fprintf(stderr, "speechbank: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string name = bank.name.empty() ? std::filesystem::path(argv[1]).stem().string() : bank.name;
    if (name.empty() || name.size() > 31) {
        fprintf(stderr, "speechbank: the bank name \"%s\" must have 1 to 31 characters\n", name.c_str());
        return 1;
    }
    std::vector<uint8_t> header;
    std::vector<uint8_t> streams;
    if (!speechbank::Build(bank, &header, &streams, &error)) {
        fprintf(stderr, "speechbank: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path out(argv[2]);
    if (!toolfiles::WriteBytes((out / (name + ".hdr")).string(), header) ||
        !toolfiles::WriteBytes((out / (name + ".spd")).string(), streams)) {
        fprintf(stderr, "speechbank: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
