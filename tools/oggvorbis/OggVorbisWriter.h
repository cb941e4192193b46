#pragma once
// Ogg Vorbis encoding for the data tools (libvorbisenc), and the generated content
// the demo data is made of: music tracks and voice-like takes.
//
// Track manifest (text; '#' starts a comment, "# track: NAME" names the track;
// key=value pairs anywhere, separated by blanks or new lines):
//   rate=HZ (44100)  channels=1|2 (2)  seconds=S (10)  tempo=BPM (100)
//   key=HZ (220, the root)  chords=N,N,... (0,7,9,5: semitones above the root, one
//   chord per bar, repeated)  seed=N (1)  volume=0..1 (0.5)  quality=-0.1..1 (0.3)

#include <cstdint>
#include <string>
#include <vector>

namespace oggvorbis {

// Encodes interleaved 16-bit PCM (`channels` of 1 to 8) at `rate` as one Ogg Vorbis
// stream, variable bit rate at `quality`. False (with a reason) when the encoder
// refuses the format.
bool Encode(const std::vector<int16_t>& pcm, int channels, int rate, float quality, std::vector<uint8_t>* out,
            std::string* error);

struct TrackDesc {
    std::string name; // from "# track: NAME", else empty
    int rate = 44100;
    int channels = 2;
    float seconds = 10.0f;
    float tempo = 100.0f;
    float key = 220.0f;
    std::vector<int> chords{0, 7, 9, 5};
    uint32_t seed = 1;
    float volume = 0.5f;
    float quality = 0.3f;
};

// False (with a reason naming the line) for an unknown key or a bad value.
bool ParseTrackManifest(const std::string& text, TrackDesc* out, std::string* error);
// Interleaved PCM: a bass line, arpeggiated chords and a plucked melody over the
// chords, the same for the same description.
std::vector<int16_t> GenerateMusic(const TrackDesc& desc);

// A voice-like mono take: a pitched buzz through moving vowel resonances, `syllables`
// syllables with short pauses between them. `syllableStarts`/`syllableEnds` (ms) and
// `vowels` (0..10) get each syllable's times and vowel when given.
std::vector<int16_t> GenerateVoice(int rate, float seconds, float pitch, int syllables, uint32_t seed,
                                   std::vector<int32_t>* syllableStarts, std::vector<int32_t>* syllableEnds,
                                   std::vector<int32_t>* vowels);

} // namespace oggvorbis
