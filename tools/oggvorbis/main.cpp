// oggtrack: generates a music track from a text manifest (see OggVorbisWriter.h) and
// writes it as NAME.ogg, NAME being the manifest's "# track:" name, else its file name
// without the extension.
//
//   oggtrack MANIFEST... OUTPUT_FOLDER
//
// Each manifest is written in turn; when one fails, none of the run's files is kept.

#include "OggVorbisWriter.h"
#include "tools/ToolFiles.h"

#include <cstdio>
#include <filesystem>

namespace oggtrack_main {

bool WriteOne(const char* manifestPath, const char* folder, std::vector<std::string>* written) {
    std::string text;
    if (!toolfiles::ReadText(manifestPath, &text)) {
        fprintf(stderr, "oggtrack: cannot read %s\n", manifestPath);
        return false;
    }
    oggvorbis::TrackDesc desc;
    std::string error;
    if (!oggvorbis::ParseTrackManifest(text, &desc, &error)) {
        fprintf(stderr, "oggtrack: %s: %s\n", manifestPath, error.c_str());
        return false;
    }
    const std::string name = desc.name.empty() ? std::filesystem::path(manifestPath).stem().string() : desc.name;
    // A track's name is its playlist record's name: at most 16 characters.
    if (name.empty() || name.size() > 16) {
        fprintf(stderr, "oggtrack: the track name \"%s\" must have 1 to 16 characters\n", name.c_str());
        return false;
    }
    std::vector<uint8_t> ogg;
    if (!oggvorbis::Encode(oggvorbis::GenerateMusic(desc), desc.channels, desc.rate, desc.quality, &ogg, &error)) {
        fprintf(stderr, "oggtrack: %s: %s\n", manifestPath, error.c_str());
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / (name + ".ogg");
    written->push_back(path.string());
    if (!toolfiles::WriteBytes(path.string(), ogg)) {
        fprintf(stderr, "oggtrack: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace oggtrack_main

int main(int argc, char** argv) {
    return toolfiles::RunBatch(argc, argv, "oggtrack MANIFEST... OUTPUT_FOLDER", &oggtrack_main::WriteOne);
}
