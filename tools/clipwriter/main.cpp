// clipwriter: writes a video clip from a text manifest with the encoder of the
// DirectShow stand-in (MPEG-1 video and Layer II sound in an MPEG program stream).
//
//   clipwriter MANIFEST OUTPUT_FOLDER
//
// The manifest holds key=value words, blank-separated, on any number of lines ('#'
// starts a comment): file (the clip's file name in the video folder, required),
// width, height, frames (at 25 per second), sound (0 or 1), tone (Hz), tint (the
// colour of the cells that are not white, six hexadecimal digits RRGGBB).

#include "platform/dshow/ClipEncoder.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

bool ParseManifest(const std::string& text, ClipDesc* desc, std::string* file, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos) {
                *error = "expected key=value, got \"" + word + "\"";
                return false;
            }
            const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            const bool isNumber = !value.empty() && *end == '\0';
            if (key == "file") {
                *file = value;
            } else if (key == "tint") {
                const unsigned long rgb = std::strtoul(value.c_str(), &end, 16);
                if (value.size() != 6 || *end != '\0') {
                    *error = "\"tint\" needs six hexadecimal digits";
                    return false;
                }
                desc->tint = unsigned(rgb);
            } else if (!isNumber) {
                *error = "\"" + key + "\" needs a number";
                return false;
            } else if (key == "width") {
                desc->width = int(number);
            } else if (key == "height") {
                desc->height = int(number);
            } else if (key == "frames") {
                desc->frames = int(number);
            } else if (key == "sound") {
                desc->sound = number != 0;
            } else if (key == "tone") {
                desc->toneHz = int(number);
            } else {
                *error = "unknown key \"" + key + "\"";
                return false;
            }
        }
    }
    // The name lands in the video folder: no folders in it.
    if (file->empty() || file->find_first_of("/\\") != std::string::npos || file->find("..") != std::string::npos) {
        *error = "\"file\" must name a file without folders";
        return false;
    }
    if (desc->frames < 1 || desc->frames > 10000) {
        *error = "frames must lie between 1 and 10000";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: clipwriter MANIFEST OUTPUT_FOLDER\n");
        return 2;
    }
    std::string text;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "clipwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    ClipDesc desc;
    std::string file, error;
    if (!ParseManifest(text, &desc, &file, &error)) {
        fprintf(stderr, "clipwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path path = std::filesystem::path(argv[2]) / file;
    if (!WriteClip(path.string(), desc, &error)) {
        fprintf(stderr, "clipwriter: %s: %s\n", path.string().c_str(), error.c_str());
        return 1;
    }
    return 0;
}
