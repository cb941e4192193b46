// cutwriter: writes the cut-scene described in DESCRIPTION as the archive
// FOLDER/<NAME>.cut.arc holding the script "<NAME>.cut" (NAME: the description's file
// name up to its first dot), after reading the script back with the game's own reader:
// any report fails (exit 1) and nothing is written.
//
//   cutwriter DESCRIPTION... FOLDER
//
// Each manifest is written in turn; when one fails, none of the run's files is kept.

#include "CutWriter.h"
#include "tools/ToolFiles.h"

#include "camera/cutscene/CutSceneData.h"
#include "core/DebugPrint.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void ToStandardError(const char* message, void*) { std::fputs(message, stderr); }

} // namespace

namespace cutwriter_main {

bool WriteOne(const char* manifestPath, const char* folder, std::vector<std::string>* written) {
    std::ifstream in(manifestPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cutwriter: cannot read %s\n", manifestPath);
        return false;
    }
    std::stringstream description;
    description << in.rdbuf();
    std::string text;
    std::string error;
    if (!cutwriter::Write(description.str(), &text, &error)) {
        std::fprintf(stderr, "cutwriter: %s: %s\n", manifestPath, error.c_str());
        return false;
    }
    std::string base = manifestPath;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    base.erase(base.find('.') == std::string::npos ? base.size() : base.find('.'));
    const std::string name = base + ".cut";

    SetDebugPrintSink(&ToStandardError, nullptr);
    CutSceneData data;
    const int32_t reports =
        CutScene::ReadText(text.data(), static_cast<int32_t>(text.size()), name.c_str(), data, nullptr);
    SetDebugPrintSink(nullptr, nullptr);
    if (reports != 0 || !data.complete || data.rejected) {
        std::fprintf(stderr, "cutwriter: %s: the game's reader reports %d problem(s) in %s\n", manifestPath, reports,
                     name.c_str());
        return false;
    }
    const std::vector<uint8_t> archive = cutwriter::Pack(name, text);
    const std::string path = std::string(folder) + "/" + name + ".arc";
    written->push_back(path);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out) {
        std::fprintf(stderr, "cutwriter: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace cutwriter_main

int main(int argc, char** argv) {
    return toolfiles::RunBatch(argc, argv, "cutwriter DESCRIPTION... FOLDER", &cutwriter_main::WriteOne);
}
