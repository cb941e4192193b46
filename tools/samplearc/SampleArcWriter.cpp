/*
 * Compiles a text manifest into the two byte images of a sample archive. ParseManifest reads it
 * line by line into an Archive, taking each sample's PCM from a WAV file, from generated tones and
 * noise, or from both in that order. Build then lays out fixed-size records in the header image
 * and appends the PCM to the raw image, linking them by byte offset and length. Errors stop the
 * work at once and leave partial output behind, so results count only when true is returned. The
 * error pointer must not be null here.
 */
#include "SampleArcWriter.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace samplearc {

namespace {

constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kRecordBytes = 64;
// The name starts a record and the next field written is at byte 17, so a name of 16 characters is
// still followed by a zero byte.
constexpr size_t kMaxName = 16;

// Overwrites bytes in place and does not grow the vector: out must already hold at + 4 bytes.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The top byte is made unsigned before its shift, since 128 or more shifted by 24 does not fit a
// signed int.
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ParseUnsigned(const std::string& text, uint32_t limit, uint32_t* out) {
    // Ten digits are enough for any 32-bit value and keep the 64-bit sum from overflowing. On
    // failure *out is left alone, so callers start it at 0.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > limit) {
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

bool ParseFloat(const std::string& text, float* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The whole text must be consumed, which turns down "0.5x"; infinities and NaN are turned down
    // too.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        return false;
    }
    *out = v;
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // Empty text gives no parts, and a separator at the very end adds none, while "a::b" gives an
    // empty middle part.
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

void FadeEnds(std::vector<int16_t>& pcm, uint32_t rate) {
    // rate / 200 is 5 ms, 110 samples at 22050 Hz. Half the length is the cap, so the two ramps
    // never overlap. The gain starts at 0, which makes the first and last samples silent; with
    // fade at 0 the loop is skipped and nothing is divided.
    const size_t fade = std::min<size_t>(pcm.size() / 2, rate / 200);
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        pcm[i] = static_cast<int16_t>(pcm[i] * g);
        pcm[pcm.size() - 1 - i] = static_cast<int16_t>(pcm[pcm.size() - 1 - i] * g);
    }
}

// One tone= or noise= segment ("HZ:SECONDS[:AMPLITUDE]" or "SECONDS[:AMPLITUDE]").
bool AddSegment(bool noise, const std::string& text, uint32_t rate, std::vector<int16_t>* pcm, std::string* why) {
    const std::vector<std::string> fields = Split(text, ':');
    // need also locates the fields: seconds sit at need - 1 and the optional amplitude at need.
    // "440:0.5:0.8" as a tone has need = 2, so 0.5 is the length and 0.8 the amplitude.
    const size_t need = noise ? 1 : 2;
    if (fields.size() < need || fields.size() > need + 1) {
        *why = std::string(noise ? "noise" : "tone") + " needs " + (noise ? "SECONDS[:AMPLITUDE]" : "HZ:SECONDS[:AMPLITUDE]");
        return false;
    }
    float hz = 0.0f;
    float seconds = 0.0f;
    float amplitude = 0.5f;
    // Each number is parsed before its range is tested, and an absent amplitude keeps 0.5. The
    // amplitude limit is what keeps Tone and Noise inside 16 bits.
    if ((!noise && (!ParseFloat(fields[0], &hz) || hz <= 0.0f)) || !ParseFloat(fields[need - 1], &seconds) ||
        seconds <= 0.0f || seconds > 60.0f || (fields.size() > need && !ParseFloat(fields[need], &amplitude)) ||
        amplitude < 0.0f || amplitude > 1.0f) {
        *why = "bad segment \"" + text + "\"";
        return false;
    }
    const std::vector<int16_t> part = noise ? Noise(rate, seconds, amplitude) : Tone(rate, hz, seconds, amplitude);
    // Appending lets segments follow one another. Each was faded on its own, so the joins pass
    // through silence.
    pcm->insert(pcm->end(), part.begin(), part.end());
    return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

std::vector<int16_t> Tone(uint32_t rate, float hz, float seconds, float amplitude) {
    // A fraction of a sample is cut off: 22050 Hz for 0.5 s gives 11025 samples.
    const size_t count = static_cast<size_t>(static_cast<double>(rate) * seconds);
    std::vector<int16_t> pcm(count);
    const double step = 2.0 * 3.14159265358979323846 * hz / rate;
    for (size_t i = 0; i < count; ++i) {
        pcm[i] = static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(step * static_cast<double>(i))));
    }
    FadeEnds(pcm, rate);
    return pcm;
}

std::vector<int16_t> Noise(uint32_t rate, float seconds, float amplitude) {
    const size_t count = static_cast<size_t>(static_cast<double>(rate) * seconds);
    std::vector<int16_t> pcm(count);
    // A fixed seed makes repeated builds give identical bytes. The generator relies on unsigned
    // arithmetic wrapping at 32 bits.
    uint32_t state = 0x12345678u;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // Reading the state as signed and dividing by 2^31 gives values from -1 up to just under
        // 1.
        const double white = static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
        // Falls from 1 at the start to about 0.007 (e to the -5) at the end, whatever the length.
        const double decay = std::exp(-5.0 * static_cast<double>(i) / static_cast<double>(count));
        pcm[i] = static_cast<int16_t>(std::lround(32767.0 * amplitude * white * decay));
    }
    FadeEnds(pcm, rate);
    return pcm;
}

bool ReadWav(const std::vector<uint8_t>& bytes, std::vector<int16_t>* pcm, uint32_t* rate, std::string* error) {
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file";
        return false;
    }
    uint16_t format = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    bool haveFormat = false;
    size_t at = 12;
    // Walks the chunks in file order, passing over those it does not use. The format chunk has to
    // come before the data chunk, and the first data chunk ends the search.
    while (at + 8 <= bytes.size()) {
        const uint32_t size = GetU32(&bytes[at + 4]);
        const size_t body = at + 8;
        // Compared by subtraction so that a huge size cannot overflow a sum; the loop condition
        // ensures body is not past the end.
        if (size > bytes.size() - body) {
            *error = "a chunk runs past the end of the file";
            return false;
        }
        // The fields read reach byte 16 of the body. A shorter format chunk is passed over like an
        // unknown one, so haveFormat stays false.
        if (memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            format = GetU16(&bytes[body]);
            channels = GetU16(&bytes[body + 2]);
            *rate = GetU32(&bytes[body + 4]);
            bits = GetU16(&bytes[body + 14]);
            haveFormat = true;
        } else if (memcmp(&bytes[at], "data", 4) == 0) {
            // These tests also keep the divisions below from dividing by zero, as channels and
            // bits are known to be non-zero after them.
            if (!haveFormat || format != 1 || (bits != 8 && bits != 16) || (channels != 1 && channels != 2) ||
                *rate == 0) {
                *error = "only 8- or 16-bit PCM in one or two channels is taken";
                return false;
            }
            const size_t frame = static_cast<size_t>(channels) * (bits / 8);
            // An incomplete last frame is dropped: 1001 bytes of 16-bit stereo, 4 bytes a frame,
            // give 250 frames.
            const size_t frames = size / frame;
            pcm->resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                int32_t sum = 0;
                for (uint16_t c = 0; c < channels; ++c) {
                    const uint8_t* s = &bytes[body + f * frame + c * (bits / 8)];
                    // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768 and 255
                    // becomes 32512. The 32-bit sum has room for two channels before the average:
                    // 1000 and -400 give 300.
                    sum += bits == 8 ? (static_cast<int32_t>(s[0]) - 128) * 256 : static_cast<int16_t>(GetU16(s));
                }
                (*pcm)[f] = static_cast<int16_t>(sum / channels);
            }
            return true;
        }
        // RIFF pads chunks to an even length and leaves the pad byte out of the size: a body of 5
        // bytes moves on by 14 in all.
        at = body + size + (size & 1);
    }
    *error = "no data chunk";
    return false;
}

bool ParseManifest(const std::string& text, const std::string& folder, Archive* out, std::string* error) {
    *out = Archive{};
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted too, so the number in a message matches the file.
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        if (word[0] == '#') {
            std::string tag;
            // Takes both "# archive: NAME" and "# archive:NAME"; 8 is the length of the tag. A
            // space is needed after '#', the name ends at the next space, and a later tag replaces
            // an earlier one.
            if (words >> tag && tag == "archive:") {
                words >> out->name;
            } else if (tag.rfind("archive:", 0) == 0 && tag.size() > 8) {
                out->name = tag.substr(8);
            }
            continue;
        }
        if (word == "streamed") {
            // Applies to the whole archive wherever the line stands.
            out->streamed = true;
            continue;
        }
        if (word != "sample") {
            *error = where + "unknown word \"" + word + "\"";
            return false;
        }
        Sample sample;
        if (!(words >> sample.name) || sample.name.size() > kMaxName) {
            *error = where + "a sample needs a name of 1 to 16 characters";
            return false;
        }
        // Duplicates are found without regard to case, so "Step" and "STEP" clash, while the
        // record keeps the name as written.
        std::string upper = sample.name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (!names.insert(upper).second) {
            *error = where + "sample \"" + sample.name + "\" is named twice";
            return false;
        }
        // Segments are held back until the line is read to its end, because they need the final
        // rate: in "tone=440:1 rate=11025" the rate comes after the tone.
        std::vector<std::pair<bool, std::string>> segments;
        std::string wav;
        bool rateGiven = false;
        std::string pair;
        while (words >> pair) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos || eq == 0) {
                *error = where + "expected key=value, found \"" + pair + "\"";
                return false;
            }
            const std::string key = pair.substr(0, eq);
            const std::string value = pair.substr(eq + 1);
            uint32_t n = 0;
            bool ok = true;
            if (key == "priority") {
                ok = ParseUnsigned(value, 255, &n);
                sample.priority = static_cast<uint8_t>(n);
            } else if (key == "loop" || key == "restart") {
                ok = ParseUnsigned(value, 1, &n);
                (key == "loop" ? sample.loop : sample.restart) = static_cast<uint8_t>(n);
            } else if (key == "rate") {
                // The lower bound comes on top of the parser's upper limit, giving 100 to 200000.
                // A bad value may still be stored, but the shared check after this chain rejects
                // the line.
                ok = ParseUnsigned(value, 200000, &n) && n >= 100;
                sample.rate = n;
                rateGiven = true;
            } else if (key == "min" || key == "max" || key == "user") {
                ok = ParseUnsigned(value, 65535, &n);
                (key == "min" ? sample.minDistance : key == "max" ? sample.maxDistance : sample.userWord) =
                    static_cast<uint16_t>(n);
            } else if (key == "wav") {
                wav = value;
            } else if (key == "tone" || key == "noise") {
                for (const std::string& s : Split(value, ',')) {
                    segments.emplace_back(key == "noise", s);
                }
            } else if (key == "length") {
                ok = value == "never";
                sample.neverStarts = true;
            } else {
                *error = where + "unknown key \"" + key + "\"";
                return false;
            }
            if (!ok) {
                *error = where + "bad value \"" + value + "\" for " + key;
                return false;
            }
        }
        if (!wav.empty()) {
            std::vector<uint8_t> bytes;
            const std::string path = folder + "/" + wav;
            uint32_t wavRate = 0;
            std::string why;
            // When the file cannot be opened, why stays empty and the message names the path
            // alone.
            if (!ReadFile(path, &bytes) || !ReadWav(bytes, &sample.pcm, &wavRate, &why)) {
                *error = where + "cannot use " + path + (why.empty() ? "" : ": " + why);
                return false;
            }
            // A rate in the manifest wins over the file's own. It relabels the PCM without
            // resampling it.
            if (!rateGiven) {
                sample.rate = wavRate;
            }
        }
        // Runs after the WAV is loaded, so generated segments follow its PCM whatever the order of
        // the keys.
        for (const auto& [noise, segment] : segments) {
            std::string why;
            if (!AddSegment(noise, segment, sample.rate, &sample.pcm, &why)) {
                *error = where + why;
                return false;
            }
        }
        out->samples.push_back(std::move(sample));
    }
    return true;
}

bool Build(const Archive& archive, std::vector<uint8_t>* header, std::vector<uint8_t>* raw, std::string* error) {
    // Sized in full and zeroed up front, as the Put functions write in place; fields not set below
    // stay 0. Three samples take 32 + 3 * 64 = 224 bytes.
    header->assign(kHeaderBytes + kRecordBytes * archive.samples.size(), 0);
    raw->clear();
    PutU32(*header, 8, static_cast<uint32_t>(archive.samples.size()));
    // The flag affects this word alone: raw is filled in either case, and the caller decides
    // whether to write it.
    PutU32(*header, 12, archive.streamed ? 1u : 0u);
    for (size_t i = 0; i < archive.samples.size(); ++i) {
        const Sample& s = archive.samples[i];
        // Checked here as well as in ParseManifest because the copy below has no limit of its own,
        // and a longer name would run into the fields after it.
        if (s.name.empty() || s.name.size() > kMaxName) {
            *error = "sample name \"" + s.name + "\" must have 1 to 16 characters";
            return false;
        }
        const size_t at = kHeaderBytes + kRecordBytes * i;
        memcpy(&(*header)[at], s.name.data(), s.name.size());
        (*header)[at + 17] = s.priority;
        (*header)[at + 18] = s.loop;
        (*header)[at + 19] = s.restart;
        PutU32(*header, at + 20, s.rate);
        const uint64_t bytes = static_cast<uint64_t>(s.pcm.size()) * 2;
        // Tested in 64 bits before the offset and length are narrowed to 32.
        if (raw->size() + bytes > 0x7FFFFFFFu) {
            *error = "the samples' data passes 2 GB";
            return false;
        }
        // The offset is raw's size before this sample is appended, so it must be stored ahead of
        // the loop below. A first sample of 100 values gets offset 0 and length 200, and the next
        // one starts at 200.
        PutU32(*header, at + 24, s.neverStarts ? 0u : static_cast<uint32_t>(raw->size()));
        // A sample that never starts is marked by this length, and its PCM, if it has any, is left
        // out of raw.
        PutU32(*header, at + 32, s.neverStarts ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes));
        PutU16(*header, at + 36, s.minDistance);
        PutU16(*header, at + 38, s.maxDistance);
        PutU16(*header, at + 48, s.userWord);
        if (!s.neverStarts) {
            for (int16_t v : s.pcm) {
                raw->push_back(static_cast<uint8_t>(v));
                raw->push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
            }
        }
    }
    return true;
}

} // namespace samplearc
