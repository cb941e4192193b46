// huddata: writes the HUD's generated pictures and archive manifests (see HudData.h).
//
//   huddata SOURCES-FOLDER OUTPUT-FOLDER [BUILT-LIST]
//
// With BUILT-LIST (the archives the build makes, one a line) it fails when the manifests
// it writes and that list differ.

#include "HudData.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace huddata {

// Runs the writers of the HUD's pictures and manifests in turn and keeps a record of the archives
// they describe. Text and pictures go to the output folder through casinodata, which is handed
// out.error for its message, and main prints that when a writer fails. SaveManifest also adds the
// archive's name to out.manifests. That list is compared with the build's own list when one is
// given, and is then saved as written.txt.
bool SaveText(Output& out, const std::string& relative, const std::string& text) {
    return casinodata::WriteTextFile(out.folder, relative, text, &out.error);
}

bool SavePicture(Output& out, const Canvas& canvas, const std::string& name) {
    return casinodata::WritePicture(out.folder, canvas, name, &out.error);
}

// Numbers the pictures from one in the order given: {"movie_meter", "movie_fill"} become P1 and
// P2, shown by the materials IM_1 and IM_2. Reordering a caller's list therefore changes which
// picture each material shows.
std::string MovieManifest(const Output& out, const std::string& archive, const std::string& source,
                          const std::vector<std::string>& pictures) {
    std::string m = "# The movie " + archive + ": its FL1 file and images.\n";
    m += "label " + archive + "\n";
    m += "movie fl1 " + out.sources + "/" + source + ".fl1src\n";
    for (size_t i = 0; i < pictures.size(); ++i) {
        m += "picture P" + std::to_string(i + 1) + " pictures/" + pictures[i] + ".png 21\n";
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        m += "material IM_" + std::to_string(i + 1) + " vs=0 ps=0\nlayer 0 image=P" + std::to_string(i + 1) + "\n";
    }
    return m;
}

// The outline counts on both sides, so a maxWidth of 100 with an outline of 2 leaves 96 for the
// letters. Shrinking stops at 8 pixels, and the text is drawn even if it is still too wide.
void FitText(Canvas& canvas, const std::string& text, float cx, float cy, float maxWidth, int pixels,
             uint32_t colour, int outline, uint32_t outlineColour) {
    while (pixels > 8 && float(Canvas::TextWidth(kBoldFace, pixels, text) + 2 * outline) > maxWidth) --pixels;
    canvas.DrawText(kBoldFace, pixels, text, cx, cy, colour, outline, outlineColour);
}

bool SaveManifest(Output& out, const std::string& archive, const std::string& text) {
    if (!SaveText(out, archive + ".manifest", "# Written by tools/huddata.\n" + text)) return false;
    // Recorded only once the file is written, so a failed save never enters the list.
    out.manifests.push_back(archive);
    return true;
}

} // namespace huddata

// The archives the build makes from the manifests (one name a line): a manifest written
// but not built, or one built but not written, is a fault of the build's list.
bool CheckBuiltList(const char* path, const std::vector<std::string>& written) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        std::fprintf(stderr, "huddata: cannot read %s\n", path);
        return false;
    }
    std::set<std::string> built;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // Line ends and trailing spaces are stripped, so a list with Windows line ends still
        // matches; blank lines are skipped.
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
        if (!name.empty()) built.insert(name);
    }
    std::fclose(f);
    // Both directions are checked to the end, so one run reports all the differences.
    bool ok = true;
    const std::set<std::string> made(written.begin(), written.end());
    for (const std::string& name : made) {
        if (!built.count(name)) {
            std::fprintf(stderr, "huddata: %s is written but the build makes no archive of it\n", name.c_str());
            ok = false;
        }
    }
    for (const std::string& name : built) {
        if (!made.count(name)) {
            std::fprintf(stderr, "huddata: the build makes %s but no manifest of it is written\n", name.c_str());
            ok = false;
        }
    }
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: huddata SOURCES-FOLDER OUTPUT-FOLDER [BUILT-LIST]\n");
        return 2;
    }
    huddata::Output out;
    out.sources = argv[1];
    out.folder = argv[2];
    // The chain stops at the first writer that fails, and its order is the order of names in
    // written.txt.
    if (!huddata::WriteMapAndDials(out) || !huddata::WriteMovies(out) || !huddata::WriteArrival(out) ||
        !huddata::WritePauseAndSatNav(out) || !huddata::WriteMissionMovies(out) || !huddata::WriteChaseMovies(out) ||
        !huddata::WriteEventMovies(out)) {
        std::fprintf(stderr, "huddata: %s\n", out.error.c_str());
        return 1;
    }
    // Comes before written.txt is saved, so a mismatch ends the run without writing that file.
    if (argc == 4 && !CheckBuiltList(argv[3], out.manifests)) return 1;
    std::string list;
    for (const std::string& name : out.manifests) list += name + "\n";
    if (!huddata::SaveText(out, "written.txt", list)) {
        std::fprintf(stderr, "huddata: %s\n", out.error.c_str());
        return 1;
    }
    return 0;
}
