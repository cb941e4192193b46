/*
 * Synthesises music and voice-like takes from a few parameters and packs 16-bit PCM into an Ogg
 * Vorbis stream. A manifest's text becomes a checked TrackDesc, GenerateMusic adds its notes into
 * a float mix, and the finished PCM goes to Encode with the same rate and channel count. Both
 * generators work alike: they sum into floats with no regard to overload, let Normalise set the
 * final level, and convert to integers last. Nothing is kept between calls; each generator seeds
 * its own Random, so the order of its draws is part of what makes a result repeatable.
 */
#include "OggVorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace oggvorbis {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr int kEncodeChunk = 1024;

// Copies header and body at once, because the page only points into the stream's own buffers,
// which the next libogg call on that stream may reuse.
void AppendPage(const ogg_page& page, std::vector<uint8_t>* out) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// A small fixed generator, so that the same description makes the same content everywhere.
struct Random {
    uint32_t state;
    // A zero state would stay zero through every shift and xor, so seed 0 is swapped for a nonzero
    // constant.
    explicit Random(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // The top 24 bits over 2^24: a float holds each such value exactly, so the result is at least
    // 0 and stays below 1.
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
};

float Semitones(float hz, int semitones) { return hz * std::pow(2.0f, static_cast<float>(semitones) / 12.0f); }

// Scales the mix in place so that its loudest sample lands on `volume`, then ramps both ends to
// zero so the sound neither starts nor stops with a click. The peak is taken over all channels
// together, which keeps their balance.
void Normalise(std::vector<float>& mix, float volume, int rate, int channels) {
    float peak = 0.0f;
    for (float v : mix) {
        peak = std::max(peak, std::fabs(v));
    }
    // A silent or empty mix has no peak to divide by, and stays silent.
    const float gain = peak > 0.0f ? volume / peak : 0.0f;
    const size_t frames = mix.size() / static_cast<size_t>(channels);
    // A fiftieth of a second, 882 frames at 44100 Hz. Half the length is the limit, so that the
    // two ramps can't overlap in a very short mix. With a fade of 0 neither branch below is taken,
    // so nothing divides by it.
    const size_t fade = std::min<size_t>(frames / 2, static_cast<size_t>(rate / 50));
    for (size_t f = 0; f < frames; ++f) {
        float g = gain;
        if (f < fade) {
            g *= static_cast<float>(f) / static_cast<float>(fade);
        } else if (frames - 1 - f < fade) {
            g *= static_cast<float>(frames - 1 - f) / static_cast<float>(fade);
        }
        for (int c = 0; c < channels; ++c) {
            mix[f * channels + c] *= g;
        }
    }
}

std::vector<int16_t> ToPcm(const std::vector<float>& mix) {
    std::vector<int16_t> pcm(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        // The clamp and the factor 32767 keep the result inside int16_t: 1.0 gives 32767 and -1.0
        // gives -32767.
        const float v = std::clamp(mix[i], -1.0f, 1.0f);
        pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return pcm;
}

// A note added into the mix: `harmonics` partials with falling amplitude, an
// exponential decay, panned between the channels.
void AddNote(std::vector<float>& mix, int rate, int channels, size_t start, size_t length, float hz, float amplitude,
             float decayPerSecond, int harmonics, float pan) {
    const size_t frames = mix.size() / static_cast<size_t>(channels);
    // Equal-power panning: the squares of the two gains add up to 1, so a note keeps its loudness
    // wherever it sits. Pan runs from -1 (left) to 1 (right); -0.5 gives about 0.87 left and 0.5
    // right. Mono takes the whole note and ignores pan.
    const float left = channels == 2 ? std::sqrt(0.5f * (1.0f - pan)) : 1.0f;
    const float right = channels == 2 ? std::sqrt(0.5f * (1.0f + pan)) : 0.0f;
    // A note that runs past the end of the mix is cut there, so callers may place notes in an
    // unfinished last bar.
    for (size_t i = 0; i < length && start + i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        // A 5 ms rise from zero, which avoids a click at the note's start.
        const float attack = std::min(1.0f, t / 0.005f);
        const float envelope = attack * std::exp(-decayPerSecond * t);
        float v = 0.0f;
        for (int h = 1; h <= harmonics; ++h) {
            // Partials near or above half the sample rate would fold back as false tones. The
            // higher ones are further out still, so the loop can stop here.
            if (hz * static_cast<float>(h) >= 0.45f * static_cast<float>(rate)) {
                break;
            }
            v += std::sin(kTwoPi * hz * static_cast<float>(h) * t) / static_cast<float>(h * h);
        }
        v *= amplitude * envelope;
        mix[(start + i) * channels] += v * left;
        if (channels == 2) {
            mix[(start + i) * channels + 1] += v * right;
        }
    }
}

bool ParseNumber(const std::string& text, float* out) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The whole text must be one finite number: "12x", an empty value, "inf" and "nan" are
    // refused, and `out` is then left alone.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) {
        return false;
    }
    *out = v;
    return true;
}

} // namespace

bool Encode(const std::vector<int16_t>& pcm, int channels, int rate, float quality, std::vector<uint8_t>* out,
            std::string* error) {
    out->clear();
    if (channels < 1 || channels > 8 || rate <= 0) {
        *error = "the encoder takes 1 to 8 channels at a positive rate";
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        *error = "the encoder refuses " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "Gravonne data tools");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x47524156);

    // The three Vorbis headers must be the first packets, in this order, or a decoder can't set
    // itself up.
    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the headers out now, so that the first audio packet begins on a fresh page,
    // as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(page, out);
    }

    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        const size_t n = std::min<size_t>(kEncodeChunk, frames - done);
        if (n == 0) {
            // Writing zero samples tells the encoder that the input has ended. The loop below must
            // still run once more after it, to drain the blocks held back for look-ahead.
            vorbis_analysis_wrote(&dsp, 0);
            ended = true;
        } else {
            // The buffer is asked for anew for each chunk, since the encoder may move it. It is
            // planar, one array per channel, so the interleaved samples are split up here.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t f = 0; f < n; ++f) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][f] = static_cast<float>(pcm[(done + f) * channels + c]) / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                // Gives out a page only once enough data has gathered; what remains at the end is
                // flushed after the loop.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(page, out);
                }
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(page, out);
    }
    // The block and the DSP state refer to `info`, so they are cleared before it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

bool ParseTrackManifest(const std::string& text, TrackDesc* out, std::string* error) {
    // Values gather in a local copy that starts from the defaults, so a failed parse leaves `out`
    // untouched. A key given twice keeps its last value.
    TrackDesc desc;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        if (line[first] == '#') {
            const std::string tag = "# track:";
            if (line.compare(first, tag.size(), tag) == 0) {
                std::istringstream name(line.substr(first + tag.size()));
                name >> desc.name;
            }
            continue;
        }
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            const std::string key = eq == std::string::npos ? word : word.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
            float v = 0.0f;
            bool ok = true;
            if (key == "chords") {
                desc.chords.clear();
                std::istringstream items(value);
                std::string item;
                // "0,7" gives two chords, while "0,,7" fails on its empty item.
                while (ok && std::getline(items, item, ',')) {
                    ok = ParseNumber(item, &v) && v >= -24.0f && v <= 24.0f;
                    desc.chords.push_back(static_cast<int>(v));
                }
                // GenerateMusic takes the bar number modulo the chord count, so the list must not
                // be empty.
                ok = ok && !desc.chords.empty();
            } else if (!ParseNumber(value, &v)) {
                ok = false;
            } else if (key == "rate") {
                ok = v >= 8000.0f && v <= 96000.0f;
                desc.rate = static_cast<int>(v);
            } else if (key == "channels") {
                ok = v == 1.0f || v == 2.0f;
                desc.channels = static_cast<int>(v);
            } else if (key == "seconds") {
                ok = v > 0.0f && v <= 600.0f;
                desc.seconds = v;
            } else if (key == "tempo") {
                // The upper limit also keeps a beat well above zero frames: 300 BPM at 8000 Hz is
                // still 1600. A bar of no frames would keep GenerateMusic's loop from ever
                // advancing.
                ok = v >= 20.0f && v <= 300.0f;
                desc.tempo = v;
            } else if (key == "key") {
                ok = v >= 20.0f && v <= 2000.0f;
                desc.key = v;
            } else if (key == "seed") {
                ok = v >= 0.0f;
                desc.seed = static_cast<uint32_t>(v);
            } else if (key == "volume") {
                ok = v > 0.0f && v <= 1.0f;
                desc.volume = v;
            } else if (key == "quality") {
                ok = v >= -0.1f && v <= 1.0f;
                desc.quality = v;
            } else {
                *error = "line " + std::to_string(number) + ": unknown key \"" + key + "\"";
                return false;
            }
            if (!ok) {
                *error = "line " + std::to_string(number) + ": bad value in \"" + word + "\"";
                return false;
            }
        }
    }
    *out = desc;
    return true;
}

// Expects a description within the limits ParseTrackManifest checks. At the defaults a beat is
// 26460 frames and a bar 105840, so the 441000 frames hold four full bars and the start of a
// fifth, which returns to the first chord and is cut off.
std::vector<int16_t> GenerateMusic(const TrackDesc& desc) {
    const int rate = desc.rate;
    const int channels = desc.channels;
    const size_t frames = static_cast<size_t>(desc.seconds * static_cast<float>(rate));
    std::vector<float> mix(frames * static_cast<size_t>(channels), 0.0f);
    Random random(desc.seed);
    const size_t beat = static_cast<size_t>(60.0f / desc.tempo * static_cast<float>(rate));
    const size_t bar = 4 * beat;
    for (size_t b = 0; b * bar < frames; ++b) {
        const int offset = desc.chords[b % desc.chords.size()];
        // The pitch of this bar's chord, from which bass, arpeggio and melody are all derived.
        const float root = Semitones(desc.key, offset);
        // Chords on the sixth, second and third degrees are minor.
        const int degree = ((offset % 12) + 12) % 12;
        // The degree is the offset folded into 0..11, also for negative ones: -3 becomes 9, which
        // takes the minor third of 3 semitones.
        const int third = (degree == 9 || degree == 2 || degree == 4) ? 3 : 4;
        const float tones[4] = {root, Semitones(root, third), Semitones(root, 7), root * 2.0f};
        const size_t start = b * bar;
        // Bass on beats one and three.
        AddNote(mix, rate, channels, start, 2 * beat, root / 2.0f, 0.6f, 2.5f, 3, 0.0f);
        AddNote(mix, rate, channels, start + 2 * beat, 2 * beat, root / 2.0f, 0.5f, 2.5f, 3, 0.0f);
        // Eighth-note arpeggio.
        for (int e = 0; e < 8; ++e) {
            // Multiplying before halving keeps an odd beat length from drifting over the bar. Each
            // note lasts a full beat, so it rings on under the next one.
            AddNote(mix, rate, channels, start + static_cast<size_t>(e) * beat / 2, beat, tones[e % 4], 0.18f,
                    6.0f, 4, -0.5f);
        }
        // A melody of chord tones an octave up, a note on most beats.
        for (int q = 0; q < 4; ++q) {
            // About one beat in four rests. A rest uses one draw and a note two, so changing this
            // chance or adding a draw alters the melody from there on.
            if (random.Unit() < 0.25f) {
                continue;
            }
            const float hz = tones[random.Next() % 4] * 2.0f;
            AddNote(mix, rate, channels, start + static_cast<size_t>(q) * beat, beat, hz, 0.3f, 3.0f, 2, 0.5f);
        }
    }
    Normalise(mix, desc.volume, rate, channels);
    return ToPcm(mix);
}

// Each syllable gets an equal slot, voiced for its first 80 percent. With 2 seconds and 4
// syllables a slot is 0.5 s, so the second syllable starts at 500 ms and ends at about 900.
// `seconds` must be above zero, as the pitch contour divides by it.
std::vector<int16_t> GenerateVoice(int rate, float seconds, float pitch, int syllables, uint32_t seed,
                                   std::vector<int32_t>* syllableStarts, std::vector<int32_t>* syllableEnds,
                                   std::vector<int32_t>* vowels) {
    // Vowel resonances (Hz), one per phoneme 0..10.
    static const float kFormants[11][2] = {{730, 1090}, {270, 2290}, {300, 870},  {530, 1840},
                                           {570, 840},  {440, 1020}, {660, 1720}, {490, 1350},
                                           {390, 1990}, {640, 1190}, {360, 1500}};
    const size_t frames = static_cast<size_t>(seconds * static_cast<float>(rate));
    std::vector<float> mix(frames, 0.0f);
    Random random(seed);
    syllables = std::max(1, syllables);
    const float slot = seconds / static_cast<float>(syllables);
    const float voiced = slot * 0.8f;
    float phase = 0.0f;
    for (int s = 0; s < syllables; ++s) {
        // The only draw per syllable, so the vowels follow from the seed alone, whatever the
        // pitch, rate or length.
        const int vowel = static_cast<int>(random.Next() % 11);
        const float f1 = kFormants[vowel][0];
        const float f2 = kFormants[vowel][1];
        const size_t start = static_cast<size_t>(static_cast<float>(s) * slot * static_cast<float>(rate));
        const size_t length = static_cast<size_t>(voiced * static_cast<float>(rate));
        // The three lists go together: a caller passes all of them or none. Entries are appended,
        // so one index means the same syllable in each as long as they start out equally long.
        if (syllableStarts) {
            syllableStarts->push_back(static_cast<int32_t>(static_cast<float>(s) * slot * 1000.0f));
            syllableEnds->push_back(static_cast<int32_t>((static_cast<float>(s) * slot + voiced) * 1000.0f));
            vowels->push_back(vowel);
        }
        for (size_t i = 0; i < length && start + i < frames; ++i) {
            const float t = static_cast<float>(start + i) / static_cast<float>(rate);
            const float local = static_cast<float>(i) / static_cast<float>(rate);
            // Vibrato and a falling contour over the take.
            const float f0 = pitch * (1.0f + 0.02f * std::sin(kTwoPi * 5.0f * t)) * (1.0f - 0.15f * t / seconds);
            // The phase is summed step by step because the pitch keeps changing; computing it from
            // the time would make the wave jump. Taking off a full turn changes no harmonic, as
            // each is a whole multiple, and keeps the float precise.
            phase += kTwoPi * f0 / static_cast<float>(rate);
            if (phase > kTwoPi) {
                phase -= kTwoPi;
            }
            float v = 0.0f;
            for (int h = 1; static_cast<float>(h) * f0 < 0.4f * static_cast<float>(rate) && h <= 40; ++h) {
                const float f = static_cast<float>(h) * f0;
                // Weights a harmonic by its distance from the two resonances: full at f1 and half
                // 90 Hz away, with a weaker, wider peak at f2. This is what makes one buzz sound
                // like different vowels.
                const float a = 1.0f / (1.0f + ((f - f1) / 90.0f) * ((f - f1) / 90.0f)) +
                                0.6f / (1.0f + ((f - f2) / 120.0f) * ((f - f2) / 120.0f));
                v += a * std::sin(phase * static_cast<float>(h)) / static_cast<float>(h);
            }
            const float attack = std::min(1.0f, local / 0.03f);
            // Falls to zero over the last 60 ms of the voiced part; the max below stops rounding
            // from turning it negative.
            const float release = std::min(1.0f, (voiced - local) / 0.06f);
            mix[start + i] += v * attack * std::max(0.0f, release);
        }
    }
    Normalise(mix, 0.6f, rate, 1);
    return ToPcm(mix);
}

} // namespace oggvorbis
