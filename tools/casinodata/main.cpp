// casinodata: writes the casino's generated pictures, movie sources and archive
// manifests (see CasinoData.h).
//
//   casinodata CAPTIONS OUTPUT-FOLDER

#include "CasinoData.h"

#include <cstdio>

namespace casinodata {

// Every writer shares the one Output, so the reason for a failure lands in out.error, the callers
// only pass false upwards, and main prints it in one place.
bool SaveText(Output& out, const std::string& relative, const std::string& text) {
    return WriteTextFile(out.folder, relative, text, &out.error);
}

bool SavePicture(Output& out, const Canvas& canvas, const std::string& name) {
    return WritePicture(out.folder, canvas, name, &out.error);
}

// The name joins out.manifests only after its file was written, so the list main builds from it
// cannot name a manifest that failed.
bool SaveManifest(Output& out, const std::string& archive, const std::string& text) {
    if (!SaveText(out, archive + ".manifest", "# Written by tools/casinodata.\n" + text)) {
        return false;
    }
    out.manifests.push_back(archive);
    return true;
}

} // namespace casinodata

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: casinodata CAPTIONS OUTPUT-FOLDER\n");
        return 2;
    }
    casinodata::Output out;
    out.folder = argv[2];
    // The first writer to fail stops the ones after it, which leaves its reason in out.error.
    if (!casinodata::WriteDecks(out) || !casinodata::WriteTables(out) || !casinodata::WriteMovies(out, argv[1])) {
        std::fprintf(stderr, "casinodata: %s\n", out.error.c_str());
        return 1;
    }
    std::string list;
    for (const std::string& name : out.manifests) {
        list += name + "\n";
    }
    // Saved last, so a run that failed earlier does not reach it.
    if (!casinodata::SaveText(out, "written.txt", list)) {
        std::fprintf(stderr, "casinodata: %s\n", out.error.c_str());
        return 1;
    }
    return 0;
}
