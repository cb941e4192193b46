/*
 * Turns a text manifest into the bytes of a speech bank's two files. Parsing reads the manifest
 * row by row into lines and takes, and synthesizes and encodes a take's audio as soon as its row
 * is read. Building then checks the whole bank, sizes the header once and fills it by offset while
 * it appends the streams in the same order. The two steps share only the Bank, so one put together
 * without a manifest meets the same checks. When either step fails, only the error text is set and
 * the caller's results stay as they were.
 */
#include "SpeechBankWriter.h"

#include "OggVorbisWriter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace speechbank {

namespace {

constexpr size_t kHeaderBytes = 32;
constexpr size_t kLineBytes = 36;
constexpr size_t kTakeBytes = 12;
constexpr size_t kTakeEndBytes = 4;
constexpr size_t kPairBytes = 8;
// The name starts a zero-filled line record, so a name of at most 15 characters is followed by a
// zero byte.
constexpr size_t kMaxName = 15;

// Overwrites four bytes in place, low byte first on any host; the buffer must already reach past
// at + 3.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

bool ParseNumber(const std::string& text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // For empty text strtod stops at the start, which is also the end, so emptiness needs its own
    // test. The end test refuses trailing characters as in "12x", and isfinite refuses "inf" and
    // "nan", which strtod accepts. On failure *out keeps its value, so callers can preload
    // defaults.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi) {
        return false;
    }
    *out = v;
    return true;
}

// Splits at commas, then at the first '@': "3@0,-1@250" gives the pairs (3, 0) and (-1, 250). An
// item without '@', such as the empty one in "3@0,,-1@250", fails the whole list.
bool ParseTimeline(const std::string& text, std::vector<PhonemePair>* out) {
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const size_t at = item.find('@');
        double phoneme = 0;
        double ms = 0;
        if (at == std::string::npos || !ParseNumber(item.substr(0, at), -1, 10, &phoneme) ||
            !ParseNumber(item.substr(at + 1), 0, 3600000, &ms)) {
            return false;
        }
        out->push_back(PhonemePair{static_cast<int32_t>(phoneme), static_cast<int32_t>(ms)});
    }
    return !out->empty();
}

} // namespace

bool ParseManifest(const std::string& text, Bank* out, std::string* error) {
    Bank bank;
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string row;
    int number = 0;
    // Captures the row counter by reference, so the message names the row being read when it is
    // called.
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, row)) {
        ++number;
        if (!row.empty() && row.back() == '\r') {
            row.pop_back();
        }
        std::istringstream words(row);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        if (word[0] == '#') {
            std::string tag;
            // The '#' must stand alone as a word: "# bank: NAME" names the bank, while "#bank:
            // NAME" is a plain comment. A later naming row replaces the earlier name.
            if (word == "#" && (words >> tag) && tag == "bank:") {
                words >> bank.name;
            }
            continue;
        }
        if (word == "line") {
            Line line;
            if (!(words >> line.name) || line.name.empty() || line.name.size() > kMaxName) {
                return fail("a line needs a name of 1 to 15 characters");
            }
            std::string upper = line.name;
            for (char& c : upper) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            // Names are compared in upper case, so "Hello" and "HELLO" collide, but the line keeps
            // the spelling it was given.
            if (!names.insert(upper).second) {
                return fail("line " + line.name + " is named twice");
            }
            while (words >> word) {
                const size_t eq = word.find('=');
                const std::string key = eq == std::string::npos ? word : word.substr(0, eq);
                double v = 0;
                // The value is checked before the key is known, which works because the line keys
                // share the range 0 to 255 that fits a byte. A fraction is dropped at the cast
                // below: "maxwait=2.9" stores 2.
                if (eq == std::string::npos || !ParseNumber(word.substr(eq + 1), 0, 255, &v)) {
                    return fail("bad value in \"" + word + "\"");
                }
                const uint8_t b = static_cast<uint8_t>(v);
                if (key == "priority") {
                    line.priority = b;
                } else if (key == "maxwait") {
                    line.maxWait = b;
                } else if (key == "interval") {
                    line.minInterval = b;
                } else if (key == "interrupt") {
                    line.mayInterrupt = b;
                } else if (key == "interruptible") {
                    line.interruptible = b;
                } else if (key == "limit") {
                    line.playLimit = b;
                } else if (key == "plays") {
                    line.playCount = b;
                } else {
                    return fail("unknown key \"" + key + "\"");
                }
            }
            bank.lines.push_back(line);
            continue;
        }
        if (word == "take") {
            // A take joins the last line read, so lines.back() below needs at least one line.
            if (bank.lines.empty()) {
                return fail("a take before any line");
            }
            // These values stand for the keys a row omits. They are doubles so that one number
            // parser serves them all; a double holds every 32-bit seed exactly, and rate,
            // syllables and seed lose any fraction at the casts below.
            double pitch = 140, seconds = 1, syllables = 3, seed = 1, rate = 22050, quality = 0.2;
            std::vector<PhonemePair> timeline;
            while (words >> word) {
                const size_t eq = word.find('=');
                if (eq == std::string::npos) {
                    return fail("bad value in \"" + word + "\"");
                }
                const std::string key = word.substr(0, eq);
                const std::string value = word.substr(eq + 1);
                bool ok = true;
                if (key == "pitch") {
                    ok = ParseNumber(value, 40, 1000, &pitch);
                } else if (key == "seconds") {
                    ok = ParseNumber(value, 0.05, 60, &seconds);
                } else if (key == "syllables") {
                    ok = ParseNumber(value, 1, 50, &syllables);
                } else if (key == "seed") {
                    ok = ParseNumber(value, 0, 4294967295.0, &seed);
                } else if (key == "rate") {
                    ok = ParseNumber(value, 8000, 48000, &rate);
                } else if (key == "quality") {
                    ok = ParseNumber(value, -0.1, 1, &quality);
                } else if (key == "phonemes") {
                    ok = ParseTimeline(value, &timeline);
                } else {
                    return fail("unknown key \"" + key + "\"");
                }
                if (!ok) {
                    return fail("bad value in \"" + word + "\"");
                }
            }
            std::vector<int32_t> starts;
            std::vector<int32_t> ends;
            std::vector<int32_t> vowels;
            const std::vector<int16_t> pcm =
                oggvorbis::GenerateVoice(static_cast<int>(rate), static_cast<float>(seconds),
                                         static_cast<float>(pitch), static_cast<int>(syllables),
                                         static_cast<uint32_t>(seed), &starts, &ends, &vowels);
            // Without a given timeline, each syllable adds an opening and a closing pair. Starts 0
            // and 300, ends 200 and 500 and vowels 2 and 4 give (2, 0), (-1, 200), (4, 300), (-1,
            // 500), so the last pair is a closing one, as Build expects.
            if (timeline.empty()) {
                for (size_t s = 0; s < starts.size(); ++s) {
                    timeline.push_back(PhonemePair{vowels[s], starts[s]});
                    timeline.push_back(PhonemePair{-1, ends[s]});
                }
            }
            Take take;
            take.timeline = timeline;
            std::string why;
            if (!oggvorbis::Encode(pcm, 1, static_cast<int>(rate), static_cast<float>(quality), &take.ogg, &why)) {
                return fail(why);
            }
            bank.lines.back().takes.push_back(std::move(take));
            continue;
        }
        return fail("unknown word \"" + word + "\"");
    }
    // Takes follow their line, so a line without any can only be told once the whole text is read.
    for (const Line& line : bank.lines) {
        if (line.takes.empty()) {
            *error = "line " + line.name + " has no takes";
            return false;
        }
    }
    *out = std::move(bank);
    return true;
}

bool Build(const Bank& bank, std::vector<uint8_t>* header, std::vector<uint8_t>* streams, std::string* error) {
    size_t takeCount = 0;
    size_t phonemeBytes = 0;
    for (const Line& line : bank.lines) {
        // The limits follow from the record: the take count is stored in one byte, and the name
        // must leave room for its closing zero.
        if (line.name.empty() || line.name.size() > kMaxName || line.takes.empty() || line.takes.size() > 255) {
            *error = "line \"" + line.name + "\" needs a name of 1 to 15 characters and 1 to 255 takes";
            return false;
        }
        for (const Take& take : line.takes) {
            // An empty timeline or stream would make the "size - 1" values stored below wrap
            // around.
            if (take.timeline.empty() || take.ogg.empty()) {
                *error = "a take of line " + line.name + " has no stream or no closing phoneme pair";
                return false;
            }
            phonemeBytes += take.timeline.size() * kPairBytes;
        }
        takeCount += line.takes.size();
    }
    const size_t lineCount = bank.lines.size();
    header->assign(kHeaderBytes + lineCount * kLineBytes + takeCount * (kTakeBytes + kTakeEndBytes) + phonemeBytes,
                   0);
    streams->clear();
    PutU32(*header, 8, static_cast<uint32_t>(lineCount));
    PutU32(*header, 12, static_cast<uint32_t>(takeCount));
    PutU32(*header, 16, static_cast<uint32_t>(phonemeBytes));
    // The tables follow one another without gaps. One line with two takes of 3 and 1 pairs puts
    // the takes at 32 + 36 = 68, the ends at 68 + 24 = 92 and the phoneme data at 92 + 8 = 100,
    // for 132 bytes in all.
    const size_t takesAt = kHeaderBytes + lineCount * kLineBytes;
    const size_t endsAt = takesAt + takeCount * kTakeBytes;
    const size_t phonemesAt = endsAt + takeCount * kTakeEndBytes;
    // Both counters run on across lines: take is the bank-wide take index, timeline a byte offset
    // into the phoneme data.
    size_t take = 0;
    size_t timeline = 0;
    for (size_t l = 0; l < lineCount; ++l) {
        const Line& line = bank.lines[l];
        const size_t at = kHeaderBytes + l * kLineBytes;
        memcpy(&(*header)[at], line.name.data(), line.name.size());
        (*header)[at + 20] = line.playCount;
        (*header)[at + 21] = line.playLimit;
        (*header)[at + 22] = static_cast<uint8_t>(line.takes.size());
        (*header)[at + 23] = line.priority;
        (*header)[at + 24] = line.maxWait;
        (*header)[at + 25] = line.minInterval;
        (*header)[at + 26] = line.mayInterrupt;
        (*header)[at + 27] = line.interruptible;
        // The index of the line's first take; with the count at +22 it picks out the line's run of
        // take records.
        PutU32(*header, at + 32, static_cast<uint32_t>(take));
        for (const Take& t : line.takes) {
            const size_t first = streams->size();
            streams->insert(streams->end(), t.ogg.begin(), t.ogg.end());
            PutU32(*header, takesAt + take * kTakeBytes, static_cast<uint32_t>(first));
            // The closing pair is left out of the count but is written with the others, so a
            // reader finds it right after the counted pairs.
            PutU32(*header, takesAt + take * kTakeBytes + 4, static_cast<uint32_t>(t.timeline.size() - 1));
            PutU32(*header, takesAt + take * kTakeBytes + 8, static_cast<uint32_t>(timeline));
            // The end is the offset of the last byte, not one past it: streams of 1000 and 500
            // bytes start at 0 and 1000 and end at 999 and 1499.
            PutU32(*header, endsAt + take * kTakeEndBytes, static_cast<uint32_t>(streams->size() - 1));
            for (const PhonemePair& pair : t.timeline) {
                PutU32(*header, phonemesAt + timeline, static_cast<uint32_t>(pair.phoneme));
                PutU32(*header, phonemesAt + timeline + 4, static_cast<uint32_t>(pair.milliseconds));
                timeline += kPairBytes;
            }
            ++take;
        }
    }
    return true;
}

} // namespace speechbank
