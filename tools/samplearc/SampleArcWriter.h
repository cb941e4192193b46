#pragma once
// Writer of sample archives: a ".hdr" file (eight 32-bit words, word 2 the record
// count and word 3 the streamed flag, then 64-byte sample records) and a ".raw" file
// with every sample's 16-bit mono PCM. Fields the game does not read are written as
// zero.
//
// Manifest (text, one item per line, '#' starts a comment line; a comment
// "# archive: NAME" names the archive):
//   streamed                       the archive's records only name streamed tracks
//                                  (a music playlist: each record's NAME.ogg)
//   sample NAME key=value ...      one record; NAME has at most 16 characters
// Keys of a sample:
//   priority=N loop=0|1 restart=0|1 min=N max=N user=N   record fields
//   rate=HZ                        the sample rate (default 22050; a WAV file's own
//                                  rate otherwise)
//   wav=FILE                       PCM from a WAV file (8- or 16-bit, mono or stereo,
//                                  mixed down), relative to the manifest's folder
//   tone=HZ:SECONDS[:AMPLITUDE]    a sine segment (amplitude 0..1, default 0.5)
//   noise=SECONDS[:AMPLITUDE]      a decaying noise burst
//   (several tone= and noise= keys, or comma-separated segments, follow one another)
//   length=never                   no data: a 3D sample that never starts

#include <cstdint>
#include <string>
#include <vector>

namespace samplearc {

struct Sample {
    std::string name;
    uint8_t priority = 0;
    uint8_t loop = 0;
    uint8_t restart = 0;
    uint32_t rate = 22050;
    uint16_t minDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t userWord = 0;
    bool neverStarts = false;
    std::vector<int16_t> pcm;
};

struct Archive {
    std::string name; // from "# archive: NAME", else empty
    bool streamed = false;
    std::vector<Sample> samples;
};

// False (with a reason naming the line) for an unknown word or key, a bad number, a
// name that is too long or repeated, or a WAV file that cannot be used.
bool ParseManifest(const std::string& text, const std::string& folder, Archive* out, std::string* error);
// PCM of a RIFF WAV image: 8- or 16-bit PCM, one or two channels (mixed down).
bool ReadWav(const std::vector<uint8_t>& bytes, std::vector<int16_t>* pcm, uint32_t* rate, std::string* error);
// A sine of `seconds` at `hz`, faded in and out over 5 ms so that it does not click.
std::vector<int16_t> Tone(uint32_t rate, float hz, float seconds, float amplitude);
// Noise decaying to silence over `seconds` (the same every time).
std::vector<int16_t> Noise(uint32_t rate, float seconds, float amplitude);
// The two files' bytes.
bool Build(const Archive& archive, std::vector<uint8_t>* header, std::vector<uint8_t>* raw, std::string* error);

} // namespace samplearc
