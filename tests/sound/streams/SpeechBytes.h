/*
 * Builds speech-bank headers in memory and can decode them without a file, so tests can set or
 * damage single fields. HeaderBytes lays out the line and take records and the phoneme words as
 * one string, using Put32 for the 32-bit fields. That string can be written out as a ".hdr" or
 * given to TestBank, which copies the first 32 bytes into its header words and hands the rest to
 * DecodeTables. TestBank's PlayEntry still picks a take and reports it as the last played, but
 * starts no stream.
 */
#pragma once
// Speech banks laid out byte by byte as the format gives them (independent of the
// writer in tools/), and a bank whose PlayEntry only records what it would play.

#include "sound/Speech.h"
#include "sound/SpeechBank.h"

#include <cstring>
#include <string>
#include <vector>

namespace speechtest {

// Tests fill this by position, so the order of the members matters.
struct LineBytes {
    std::string name;
    uint8_t playCount = 0;
    uint8_t playLimit = 0;
    uint8_t takeCount = 1;
    uint8_t priority = 5;
    uint8_t maxWait = 255;
    uint8_t minInterval = 0;
    uint8_t mayInterrupt = 0;
    uint8_t interruptible = 1;
    uint32_t firstTake = 0;
};

// `timeline` is a byte offset into the phoneme data, and `last` is inclusive.
struct TakeBytes {
    uint32_t first = 0;
    uint32_t pairs = 0;
    uint32_t timeline = 0;
    uint32_t last = 0;
};

// Low byte first; the string must already reach at + 4.
inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + i] = static_cast<char>(v >> (8 * i));
    }
}

// The ".hdr" bytes: header, lines, takes, take ends, phoneme words. `phonemeBytes`
// < 0 writes the phoneme words' size.
inline std::string HeaderBytes(const std::vector<LineBytes>& lines, const std::vector<TakeBytes>& takes,
                               const std::vector<int32_t>& phonemes, int64_t phonemeBytes = -1) {
    // A take needs 16 bytes: a 12-byte record and a 4-byte end. Two lines, three takes and ten
    // words give 32 + 72 + 48 + 40 = 192. Fields not written below stay zero.
    std::string s(32 + 36 * lines.size() + 16 * takes.size() + 4 * phonemes.size(), '\0');
    Put32(s, 8, static_cast<uint32_t>(lines.size()));
    Put32(s, 12, static_cast<uint32_t>(takes.size()));
    Put32(s, 16, phonemeBytes < 0 ? static_cast<uint32_t>(4 * phonemes.size()) : static_cast<uint32_t>(phonemeBytes));
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineBytes& l = lines[i];
        const size_t at = 32 + 36 * i;
        // A shorter name ends in the zero fill; one of 16 characters gets no terminator.
        memcpy(&s[at], l.name.data(), std::min<size_t>(l.name.size(), 16));
        s[at + 20] = static_cast<char>(l.playCount);
        s[at + 21] = static_cast<char>(l.playLimit);
        s[at + 22] = static_cast<char>(l.takeCount);
        s[at + 23] = static_cast<char>(l.priority);
        s[at + 24] = static_cast<char>(l.maxWait);
        s[at + 25] = static_cast<char>(l.minInterval);
        s[at + 26] = static_cast<char>(l.mayInterrupt);
        s[at + 27] = static_cast<char>(l.interruptible);
        Put32(s, at + 32, l.firstTake);
    }
    const size_t takesAt = 32 + 36 * lines.size();
    for (size_t t = 0; t < takes.size(); ++t) {
        Put32(s, takesAt + 12 * t, takes[t].first);
        Put32(s, takesAt + 12 * t + 4, takes[t].pairs);
        Put32(s, takesAt + 12 * t + 8, takes[t].timeline);
        // The ends form their own table after the last take record.
        Put32(s, takesAt + 12 * takes.size() + 4 * t, takes[t].last);
    }
    const size_t phonemesAt = takesAt + 16 * takes.size();
    for (size_t p = 0; p < phonemes.size(); ++p) {
        Put32(s, phonemesAt + 4 * p, static_cast<uint32_t>(phonemes[p]));
    }
    return s;
}

// A bank decoded straight from header bytes; PlayEntry records the line and its take.
class TestBank : public SpeechBank {
public:
    // The bytes must include the full 32-byte header, or the size passed on would wrap.
    explicit TestBank(const std::string& bytes, const char* name = "TestBank") {
        SetName(name);
        for (int i = 0; i < 8; ++i) {
            uint32_t v = 0;
            memcpy(&v, bytes.data() + 4 * i, 4);
            m_Header[i] = v;
        }
        decoded = DecodeTables(reinterpret_cast<const uint8_t*>(bytes.data()) + 32, bytes.size() - 32);
        m_State = decoded ? STATE_READY : STATE_FAILED;
    }
    bool Update(float) override { return false; }
    void PlayEntry(SpeechLine* line) override {
        const int take = PickTake(line);
        speech::SetLastPlayed(this, line, take);
        played.push_back(line->name);
        takes.push_back(take);
    }
    bool decoded = false;
    std::vector<std::string> played;
    std::vector<int> takes;
};

} // namespace speechtest
