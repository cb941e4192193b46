#pragma once
// Writer of speech banks: a ".hdr" file (eight 32-bit words, word 2 the line count,
// word 3 the take count, word 4 the phoneme data size; then 36-byte line records,
// 12-byte take records, 4-byte take ends and the phoneme data) and a ".spd" file
// holding every take as an Ogg Vorbis stream, back to back.
//
// Manifest (text, one item per line, '#' starts a comment line; "# bank: NAME" names
// the bank):
//   line NAME key=value ...    a line (NAME at most 15 characters); its takes follow
//     priority=N maxwait=S interval=S interrupt=0|1 interruptible=0|1 limit=N plays=N
//   take key=value ...         a voice-like take of the line before it
//     pitch=HZ (140) seconds=S (1) syllables=N (3) seed=N (1) rate=HZ (22050)
//     quality=Q (0.2)
//     phonemes=P@MS,P@MS,...   its timeline, the last pair the closing pair; without
//                              it every syllable opens on its vowel and closes at rest

#include <cstdint>
#include <string>
#include <vector>

namespace speechbank {

struct PhonemePair {
    int32_t phoneme;
    int32_t milliseconds;
};

struct Take {
    std::vector<uint8_t> ogg;
    // Counted pairs and the closing pair after them (at least the closing pair).
    std::vector<PhonemePair> timeline;
};

struct Line {
    std::string name;
    uint8_t playCount = 0;
    uint8_t playLimit = 0;
    uint8_t priority = 0;
    uint8_t maxWait = 5;
    uint8_t minInterval = 0;
    uint8_t mayInterrupt = 0;
    uint8_t interruptible = 1;
    std::vector<Take> takes;
};

struct Bank {
    std::string name; // from "# bank: NAME", else empty
    std::vector<Line> lines;
};

// False (with a reason naming the line) for an unknown word or key, a bad number, a
// name too long or repeated, a take before any line or a line without takes.
bool ParseManifest(const std::string& text, Bank* out, std::string* error);
// The two files' bytes: lines in order, each line's takes consecutive.
bool Build(const Bank& bank, std::vector<uint8_t>* header, std::vector<uint8_t>* streams, std::string* error);

} // namespace speechbank
