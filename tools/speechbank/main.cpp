// speechbank: builds a speech bank (NAME.hdr and NAME.spd) from a text manifest (see
// SpeechBankWriter.h). NAME is the manifest's "# bank:" name, else its file name
// without the extension.
//
//   speechbank MANIFEST... OUTPUT_FOLDER
//
// Each manifest is written in turn; when one fails, none of the run's files is kept.

#include "SpeechBankWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <filesystem>

namespace speechbank_main {

bool WriteOne(const char* manifestPath, const char* folder, std::vector<std::string>* written) {
    std::string text;
    if (!toolfiles::ReadText(manifestPath, &text)) {
        fprintf(stderr, "speechbank: cannot read %s\n", manifestPath);
        return false;
    }
    speechbank::Bank bank;
    std::string error;
    if (!speechbank::ParseManifest(text, &bank, &error)) {
        fprintf(stderr, "speechbank: %s: %s\n", manifestPath, error.c_str());
        return false;
    }
    const std::string name = bank.name.empty() ? std::filesystem::path(manifestPath).stem().string() : bank.name;
    if (name.empty() || name.size() > 31) {
        fprintf(stderr, "speechbank: the bank name \"%s\" must have 1 to 31 characters\n", name.c_str());
        return false;
    }
    std::vector<uint8_t> header;
    std::vector<uint8_t> streams;
    if (!speechbank::Build(bank, &header, &streams, &error)) {
        fprintf(stderr, "speechbank: %s: %s\n", manifestPath, error.c_str());
        return false;
    }
    const std::filesystem::path out(folder);
    written->push_back((out / (name + ".hdr")).string());
    written->push_back((out / (name + ".spd")).string());
    if (!toolfiles::WriteBytes((out / (name + ".hdr")).string(), header) ||
        !toolfiles::WriteBytes((out / (name + ".spd")).string(), streams)) {
        fprintf(stderr, "speechbank: cannot write into %s\n", folder);
        return false;
    }
    return true;
}

} // namespace speechbank_main

int main(int argc, char** argv) {
    return toolfiles::RunBatch(argc, argv, "speechbank MANIFEST... OUTPUT_FOLDER", &speechbank_main::WriteOne);
}
