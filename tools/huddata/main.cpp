// huddata: writes the HUD's generated pictures and archive manifests (see HudData.h).
//
//   huddata SOURCES-FOLDER OUTPUT-FOLDER

#include "HudData.h"

#include <cstdio>

namespace huddata {

bool SaveText(Output& out, const std::string& relative, const std::string& text) {
    return casinodata::WriteTextFile(out.folder, relative, text, &out.error);
}

bool SavePicture(Output& out, const Canvas& canvas, const std::string& name) {
    return casinodata::WritePicture(out.folder, canvas, name, &out.error);
}

bool SaveManifest(Output& out, const std::string& archive, const std::string& text) {
    if (!SaveText(out, archive + ".manifest", "# Written by tools/huddata.\n" + text)) return false;
    out.manifests.push_back(archive);
    return true;
}

} // namespace huddata

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: huddata SOURCES-FOLDER OUTPUT-FOLDER\n");
        return 2;
    }
    huddata::Output out;
    out.sources = argv[1];
    out.folder = argv[2];
    if (!huddata::WriteMapAndDials(out) || !huddata::WriteMovies(out) || !huddata::WriteArrival(out) ||
        !huddata::WritePauseAndSatNav(out) || !huddata::WriteMissionMovies(out)) {
        std::fprintf(stderr, "huddata: %s\n", out.error.c_str());
        return 1;
    }
    std::string list;
    for (const std::string& name : out.manifests) list += name + "\n";
    if (!huddata::SaveText(out, "written.txt", list)) {
        std::fprintf(stderr, "huddata: %s\n", out.error.c_str());
        return 1;
    }
    return 0;
}
