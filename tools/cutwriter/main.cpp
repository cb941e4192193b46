// cutwriter: writes the cut-scene described in DESCRIPTION as the archive
// FOLDER/<NAME>.cut.arc holding the script "<NAME>.cut" (NAME: the description's file
// name up to its first dot), after reading the script back with the game's own reader:
// any report fails (exit 1) and nothing is written.
//
//   cutwriter DESCRIPTION FOLDER

#include "CutWriter.h"

#include "camera/cutscene/CutSceneData.h"
#include "core/DebugPrint.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void ToStandardError(const char* message, void*) { std::fputs(message, stderr); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cutwriter DESCRIPTION FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cutwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream description;
    description << in.rdbuf();
    std::string text;
    std::string error;
    if (!cutwriter::Write(description.str(), &text, &error)) {
        std::fprintf(stderr, "cutwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string base = argv[1];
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
        std::fprintf(stderr, "cutwriter: %s: the game's reader reports %d problem(s) in %s\n", argv[1], reports,
                     name.c_str());
        return 1;
    }
    const std::vector<uint8_t> archive = cutwriter::Pack(name, text);
    const std::string path = std::string(argv[2]) + "/" + name + ".arc";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out) {
        std::fprintf(stderr, "cutwriter: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
