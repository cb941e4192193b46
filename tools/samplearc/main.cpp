// samplearc: builds a sample archive (NAME.hdr and NAME.raw) from a text manifest
// (see SampleArcWriter.h). NAME is the manifest's "# archive:" name, else its file
// name without the extension.
//
//   samplearc MANIFEST... OUTPUT_FOLDER
//
// Each manifest is written in turn; when one fails, none of the run's files is kept.

#include "SampleArcWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <filesystem>

namespace samplearc_main {

bool WriteOne(const char* manifestPath, const char* folder, std::vector<std::string>* written) {
    std::string text;
    if (!toolfiles::ReadText(manifestPath, &text)) {
        fprintf(stderr, "samplearc: cannot read %s\n", manifestPath);
        return false;
    }
    const std::filesystem::path manifest(manifestPath);
    const std::string sources = manifest.parent_path().string();
    samplearc::Archive archive;
    std::string error;
    if (!samplearc::ParseManifest(text, sources.empty() ? "." : sources, &archive, &error)) {
        fprintf(stderr, "samplearc: %s: %s\n", manifestPath, error.c_str());
        return false;
    }
    const std::string name = archive.name.empty() ? manifest.stem().string() : archive.name;
    if (name.empty() || name.size() > 31) {
        fprintf(stderr, "samplearc: the archive name \"%s\" must have 1 to 31 characters\n", name.c_str());
        return false;
    }
    std::vector<uint8_t> header;
    std::vector<uint8_t> raw;
    if (!samplearc::Build(archive, &header, &raw, &error)) {
        fprintf(stderr, "samplearc: %s: %s\n", manifestPath, error.c_str());
        return false;
    }
    const std::filesystem::path out(folder);
    written->push_back((out / (name + ".hdr")).string());
    if (!archive.streamed) written->push_back((out / (name + ".raw")).string());
    if (!toolfiles::WriteBytes((out / (name + ".hdr")).string(), header) ||
        (!archive.streamed && !toolfiles::WriteBytes((out / (name + ".raw")).string(), raw))) {
        fprintf(stderr, "samplearc: cannot write into %s\n", folder);
        return false;
    }
    return true;
}

} // namespace samplearc_main

int main(int argc, char** argv) {
    return toolfiles::RunBatch(argc, argv, "samplearc MANIFEST... OUTPUT_FOLDER", &samplearc_main::WriteOne);
}
