// speechbank: builds a speech bank (NAME.hdr and NAME.spd) from a text manifest (see
// SpeechBankWriter.h). NAME is the manifest's "# bank:" name, else its file name
// without the extension.
//
//   speechbank MANIFEST OUTPUT_FOLDER

#include "SpeechBankWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: speechbank MANIFEST OUTPUT_FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "speechbank: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    speechbank::Bank bank;
    std::string error;
    if (!speechbank::ParseManifest(text.str(), &bank, &error)) {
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
    if (!Write(out / (name + ".hdr"), header) || !Write(out / (name + ".spd"), streams)) {
        fprintf(stderr, "speechbank: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
