#pragma once
// Speech banks: a ".hdr" file with tables of lines, takes and phoneme timelines, and a
// ".spd" file holding each take as an Ogg Vorbis stream at a byte range. Banks are
// sound archives on a list of their own: referenced by name, loaded a step per update,
// deleted when unreferenced and not in use by the line playing.
//
// ".hdr": eight 32-bit words (word 2 the line count L, word 3 the take count T, word 4
// the phoneme data size P), then L line records of 36 bytes, T take records of 12
// bytes, T take ends of 4 bytes and P bytes of phoneme data:
//   line  +0 name (16 bytes, zero-terminated)  +16 last played (f32, run time)
//         +20 play count  +21 play limit  +22 take count  +23 priority
//         +24 maximum wait (s)  +25 minimum interval (s)  +26 may interrupt
//         +27 interruptible  +32 first take (u32)
//   take  first byte in ".spd", counted phoneme pairs, timeline offset in the data
//   end   last byte in ".spd" (inclusive)
//   phonemes: pairs {phoneme -1..10, milliseconds}, a take's counted pairs and one
//         closing pair.
// Everything is checked when the bank loads: the tables must fit in the file (else the
// bank fails); a line whose name is not terminated, whose take count is 0, whose takes
// run past the take table, whose take ends before it begins or whose timeline runs past
// the phoneme data is unusable (logged) and never found.
//
// Lines come in numbered variants ("%s_%d%dB", numbers 00 to 15) and conversations in
// numbered groups of parts ("%s_%d%dA", the last letter counting up from A). Random
// choices use the speech seed pair, never the game's main random stream.

#include "sound/SoundArchive.h"

#include <cstddef>
#include <cstdint>

class CharacterEmotions;
class ManagedHeap_c;
struct LipSyncTarget;

struct SpeechLine {
    char name[16];
    float lastPlayed;
    uint8_t playCount;
    uint8_t playLimit;
    uint8_t takeCount;
    uint8_t priority;
    uint8_t maxWait;
    uint8_t minInterval;
    uint8_t mayInterrupt;
    uint8_t interruptible;
    uint32_t firstTake;
    uint8_t usable;
};

struct SpeechTake {
    uint32_t firstByte;
    uint32_t pairCount;      // counted pairs; the closing pair follows them
    uint32_t timelineOffset; // in the phoneme data
    uint32_t lastByte;       // inclusive
};

class SpeechBank : public SoundArchive {
public:
    static constexpr uint32_t kHeaderBytes = 32;
    static constexpr uint32_t kLineBytes = 36;
    static constexpr uint32_t kTakeBytes = 12;
    static constexpr uint32_t kTakeEndBytes = 4;
    static constexpr uint32_t kPairBytes = 8;
    static constexpr int kMaxVariants = 16;
    static constexpr int kMaxParts = 10;

    SpeechBank();
    // Takes its lines out of the queue.
    ~SpeechBank() override;

    bool IsLoaded() override { return m_State == STATE_READY; }
    int GetType() override { return 3; }
    // Starts playing a take of the line (the speech player streams it).
    virtual void PlayEntry(SpeechLine* line) = 0;

    // The list.
    static SpeechBank* Reference(const char* name);
    static bool Exists(const char* name);
    static SpeechBank* Find(const char* name);
    static void Link(SpeechBank* bank);
    static void Unlink(SpeechBank* bank);
    static SpeechBank* GetFirst();
    static void UpdateAll(float stepTime);
    // Deletes every bank (the game's exit).
    static void DeleteAll();

    // A usable line by name (case ignored), or null.
    SpeechLine* FindLine(const char* name);
    SpeechLine* GetLine(int index);
    int GetLineCount() const { return static_cast<int>(m_LineCount); }
    int IndexOf(const SpeechLine* line) const;
    const SpeechTake* GetTake(int index) const;
    int GetTakeCount() const { return static_cast<int>(m_TakeCount); }
    uint32_t GetPhonemeBytes() const { return m_PhonemeBytes; }
    // Pair `pair` of a take's timeline (0..pair count, the last the closing pair);
    // false outside the take's timeline.
    bool GetPhonemePair(int take, uint32_t pair, int32_t* phoneme, int32_t* milliseconds) const;
    uint32_t GetHeaderWord(int index) const { return (index >= 0 && index < 8) ? m_Header[index] : 0; }

    // Variants: the least played of "name_NNB" (NN from 00), stopping at the first
    // missing; ties drawn at random. -1 when there is none. `totalPlays` gets the sum.
    int PickLeastPlayedVariant(const char* name, uint32_t* totalPlays);
    // The variants' play counts, into or from up to 16 bytes; the number of variants.
    int GetVariantPlayCounts(const char* name, uint8_t counts[kMaxVariants]);
    int SetVariantPlayCounts(const char* name, const uint8_t counts[kMaxVariants]);
    // One line's play count to (`loading`) or from the save's byte; a name starting
    // with "*" handles the variants of the rest of the name (16 bytes). False when the
    // line is missing.
    bool SerializePlayCount(const char* name, uint8_t* bytes, bool loading);
    // Chooses the line's next take so that each take is heard once per round and a
    // round never starts with the take that ended the last; counts the play.
    int PickTake(SpeechLine* line);

    // The queue (see Speech.h). The last argument is the probability that the line is
    // queued at all.
    bool QueueLine(const char* name, LipSyncTarget* target, CharacterEmotions* emotions, float probability);
    bool QueueLineByIndex(int index, LipSyncTarget* target, CharacterEmotions* emotions, float probability);
    bool QueueConversation(const char* name, LipSyncTarget* targetA, LipSyncTarget* targetB, float probability);

    // Decoding a loaded block (L x 36 + T x 16 + P bytes after the header) into the
    // tables, with every check above; false when the block cannot hold them.
    bool DecodeTables(const uint8_t* block, size_t size);
    // L x 36 + T x 16 + P of the header read.
    uint64_t GetBlockBytes() const;

protected:
    // "%s_%d%d" + suffix; false when it does not fit a line name.
    static bool FormatNumberedName(char* out, size_t capacity, const char* name, int number, char suffix);
    bool QueueFoundLine(SpeechLine* line, LipSyncTarget* target, CharacterEmotions* emotions, float probability);
    // Calls visit(number, line) for each variant "name_NNB" from 00 up to the first
    // missing one; returns how many there are.
    template <class Visit> int VisitVariants(const char* name, Visit visit);
    bool AllocateTables();
    void FreeTables();

    uint32_t m_Header[8];
    uint32_t m_LineCount;
    uint32_t m_TakeCount;
    uint32_t m_PhonemeBytes;
    SpeechLine* m_Lines;
    SpeechTake* m_Takes;
    uint8_t* m_Phonemes;
    ManagedHeap_c* m_TableHeap; // the heap the tables came from, or null
};
