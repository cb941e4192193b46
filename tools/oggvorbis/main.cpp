// oggtrack: generates a music track from a text manifest (see OggVorbisWriter.h) and
// writes it as NAME.ogg, NAME being the manifest's "# track:" name, else its file name
// without the extension.
//
//   oggtrack MANIFEST OUTPUT_FOLDER

#include "OggVorbisWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: oggtrack MANIFEST OUTPUT_FOLDER\n");
        return 2;
    }
    std::string text;
    if (!toolfiles::ReadText(argv[1], &text)) {
        fprintf(stderr, "oggtrack: cannot read %s\n", argv[1]);
        return 1;
    }
    oggvorbis::TrackDesc desc;
    std::string error;
    if (!oggvorbis::ParseTrackManifest(text, &desc, &error)) {
        fprintf(stderr, "oggtrack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string name = desc.name.empty() ? std::filesystem::path(argv[1]).stem().string() : desc.name;
    // A track's name is its playlist record's name: at most 16 characters.
    if (name.empty() || name.size() > 16) {
        fprintf(stderr, "oggtrack: the track name \"%s\" must have 1 to 16 characters\n", name.c_str());
        return 1;
    }
    std::vector<uint8_t> ogg;
    if (!oggvorbis::Encode(oggvorbis::GenerateMusic(desc), desc.channels, desc.rate, desc.quality, &ogg, &error)) {
        fprintf(stderr, "oggtrack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path path = std::filesystem::path(argv[2]) / (name + ".ogg");
    if (!toolfiles::WriteBytes(path.string(), ogg)) {
        fprintf(stderr, "oggtrack: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
