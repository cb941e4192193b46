// Speech banks: the list, decoding and checking the tables, line look-ups, variants
// and the choice of a take.
#include "sound/SpeechBank.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "core/StringUtils.h"
#include "sound/ManagedHeap_c.h"
#include "sound/Sound.h"
#include "sound/Speech.h"

#include <cstdio>
#include <cstring>

namespace {
// Link accepts only SpeechBank pointers, which is what makes the downcasts in GetFirst and Find
// valid.
SoundArchive::List g_Banks;

// Copies the bytes because a field in the raw block need not be aligned; the value is taken in the
// machine's own byte order.
uint32_t SpeechU32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Lines, takes and phoneme data in one block, each part 16-byte aligned.
size_t Align16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }
} // namespace

SpeechBank::SpeechBank()
    : m_Header{}, m_LineCount(0), m_TakeCount(0), m_PhonemeBytes(0), m_Lines(nullptr), m_Takes(nullptr),
      m_Phonemes(nullptr), m_TableHeap(nullptr) {}

// Takes the bank out of the speech queue as well as freeing its tables. RemoveBank covers the
// waiting records, and the playing one, record 0, is handled separately.
SpeechBank::~SpeechBank() {
    FreeTables();
    speech::RemoveBank(this, nullptr);
    if (speech::IsCurrentBank(this)) {
        // Deleted while its line plays (only a bank that is not listed can be): the
        // queue keeps no pointer into it.
        speech::RemoveEntry(0, false);
    }
}

// --- the list ---------------------------------------------------------------------------------

SpeechBank* SpeechBank::GetFirst() { return static_cast<SpeechBank*>(g_Banks.GetFirst()); }
bool SpeechBank::Exists(const char* name) { return g_Banks.Exists(name); }
SpeechBank* SpeechBank::Find(const char* name) { return static_cast<SpeechBank*>(g_Banks.Find(name)); }
void SpeechBank::Link(SpeechBank* bank) { g_Banks.Link(bank); }
void SpeechBank::Unlink(SpeechBank* bank) { g_Banks.Unlink(bank); }
void SpeechBank::UpdateAll(float stepTime) { g_Banks.UpdateAll(stepTime); }
void SpeechBank::DeleteAll() { g_Banks.DeleteAll(); }

// --- tables ----------------------------------------------------------------------------------

bool SpeechBank::AllocateTables() {
    // A bank may be decoded again, so the earlier block is given back before its pointers are
    // overwritten.
    FreeTables();
    // Each part is rounded up to a multiple of 16, so the next one starts aligned: 20 bytes take
    // (20 + 15) with the low four bits cleared, which is 32. The pointers below must repeat the
    // same sums.
    const size_t bytes = Align16(sizeof(SpeechLine) * m_LineCount) + Align16(sizeof(SpeechTake) * m_TakeCount) +
                         Align16(m_PhonemeBytes);
    uint8_t* block = nullptr;
    if (Sound::s_Heap != nullptr) {
        block = static_cast<uint8_t*>(Sound::s_Heap->Memalign(16, static_cast<uint32_t>(bytes)));
        // Remembers which heap gave the block, so FreeTables returns it there even if
        // Sound::s_Heap has changed since. Null means it came from MemAllocAligned.
        m_TableHeap = block ? Sound::s_Heap : nullptr;
    } else {
        block = static_cast<uint8_t*>(MemAllocAligned(bytes, 16));
    }
    if (block == nullptr) {
        DebugPrint("ERROR: no memory for the tables of speech bank %s\n", m_Name);
        return false;
    }
    memset(block, 0, bytes);
    m_Lines = reinterpret_cast<SpeechLine*>(block);
    m_Takes = reinterpret_cast<SpeechTake*>(block + Align16(sizeof(SpeechLine) * m_LineCount));
    m_Phonemes = block + Align16(sizeof(SpeechLine) * m_LineCount) + Align16(sizeof(SpeechTake) * m_TakeCount);
    return true;
}

// The lines stand first, so m_Lines is also the address of the whole block, and freeing it frees
// the takes and phonemes too. The counts are left alone; the look-ups test the table pointers
// first.
void SpeechBank::FreeTables() {
    void* block = m_Lines;
    m_Lines = nullptr;
    m_Takes = nullptr;
    m_Phonemes = nullptr;
    if (block == nullptr) {
        return;
    }
    if (m_TableHeap != nullptr) {
        m_TableHeap->Free(block);
    } else {
        MemFreeAligned(block);
    }
    m_TableHeap = nullptr;
}

// Bytes the header's counts call for: lines, takes, take ends and phoneme data. The counts are
// widened before multiplying, so a large one does not wrap a 32-bit product.
uint64_t SpeechBank::GetBlockBytes() const {
    return static_cast<uint64_t>(m_Header[2]) * kLineBytes +
           static_cast<uint64_t>(m_Header[3]) * (kTakeBytes + kTakeEndBytes) + m_Header[4];
}

// The block holds the line records, the take records, a separate table of take ends and the
// phoneme data, with no gaps. It returns false only when the block is missing or too small or
// memory runs out; a faulty line is logged and marked unusable, and the rest of the bank still
// loads.
bool SpeechBank::DecodeTables(const uint8_t* block, size_t size) {
    const uint64_t lines = m_Header[2];
    const uint64_t takes = m_Header[3];
    const uint64_t phonemes = m_Header[4];
    const uint64_t needed = GetBlockBytes();
    // Must come first: every offset below relies on the block being large enough. A refusal here
    // leaves any earlier tables in place.
    if (block == nullptr || needed > size) {
        DebugPrint("ERROR: speech bank %s: %llu lines, %llu takes and %llu phoneme bytes do not fit in %zu bytes\n",
                   m_Name, static_cast<unsigned long long>(lines), static_cast<unsigned long long>(takes),
                   static_cast<unsigned long long>(phonemes), size);
        return false;
    }
    m_LineCount = static_cast<uint32_t>(lines);
    m_TakeCount = static_cast<uint32_t>(takes);
    m_PhonemeBytes = static_cast<uint32_t>(phonemes);
    if (!AllocateTables()) {
        // AllocateTables has already dropped the old tables, so the counts must not go on
        // describing them.
        m_LineCount = m_TakeCount = m_PhonemeBytes = 0;
        return false;
    }
    const uint8_t* takeRecords = block + lines * kLineBytes;
    const uint8_t* takeEnds = takeRecords + takes * kTakeBytes;
    // The takes are decoded before the lines, because the checks on a line read its takes.
    for (uint32_t t = 0; t < m_TakeCount; ++t) {
        SpeechTake& take = m_Takes[t];
        take.firstByte = SpeechU32(takeRecords + t * kTakeBytes);
        take.pairCount = SpeechU32(takeRecords + t * kTakeBytes + 4);
        take.timelineOffset = SpeechU32(takeRecords + t * kTakeBytes + 8);
        take.lastByte = SpeechU32(takeEnds + t * kTakeEndBytes);
    }
    if (m_PhonemeBytes > 0) {
        memcpy(m_Phonemes, takeEnds + takes * kTakeEndBytes, m_PhonemeBytes);
    }
    for (uint32_t i = 0; i < m_LineCount; ++i) {
        const uint8_t* p = block + static_cast<size_t>(i) * kLineBytes;
        SpeechLine& line = m_Lines[i];
        memcpy(line.name, p, sizeof(line.name));
        memcpy(&line.lastPlayed, p + 16, 4);
        line.playCount = p[20];
        line.playLimit = p[21];
        line.takeCount = p[22];
        line.priority = p[23];
        line.maxWait = p[24];
        line.minInterval = p[25];
        line.mayInterrupt = p[26];
        line.interruptible = p[27];
        line.firstTake = SpeechU32(p + 32);
        // Stays 0 until every check has passed, which keeps FindLine and PickTake away from a
        // faulty line.
        line.usable = 0;
        const char* fault = nullptr;
        if (memchr(p, 0, sizeof(line.name)) == nullptr) {
            // The name is cut to 15 characters plus a terminator if the field is 16 bytes long,
            // and in any case ends inside the field, because the log below prints it.
            line.name[sizeof(line.name) - 1] = '\0';
            fault = "has no terminated name";
        } else if (line.takeCount == 0) {
            // PickTake divides by the take count, so a line without takes must not become usable.
            fault = "has no takes";
        } else if (static_cast<uint64_t>(line.firstTake) + line.takeCount > m_TakeCount) {
            // The sum is 64-bit: a first take of 0xFFFFFFFF plus 1 would wrap to 0 in 32 bits and
            // pass.
            fault = "has takes past the take table";
        } else {
            for (uint32_t t = line.firstTake; t < line.firstTake + line.takeCount && fault == nullptr; ++t) {
                // A timeline has pairCount + 1 pairs, so a count of 3 needs room for 4. A bank
                // without phoneme data skips that check, and its lines stay usable without a
                // timeline.
                const SpeechTake& take = m_Takes[t];
                if (take.firstByte > take.lastByte) {
                    fault = "has a take that ends before it begins";
                } else if (m_PhonemeBytes > 0 && static_cast<uint64_t>(take.timelineOffset) +
                                                         (static_cast<uint64_t>(take.pairCount) + 1) * kPairBytes >
                                                     m_PhonemeBytes) {
                    fault = "has a phoneme timeline past the phoneme data";
                }
            }
        }
        if (fault != nullptr) {
            DebugPrint("ERROR: line %u (%s) of speech bank %s %s; it is not used\n", i, line.name, m_Name, fault);
        } else {
            line.usable = 1;
        }
    }
    return true;
}

// --- look-ups ---------------------------------------------------------------------------------

SpeechLine* SpeechBank::FindLine(const char* name) {
    if (m_Lines == nullptr || name == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < m_LineCount; ++i) {
        // Returns the first match in table order, so of two usable lines with the same name the
        // later one is not reached.
        if (m_Lines[i].usable && StrEqualNoCase(m_Lines[i].name, name)) {
            return &m_Lines[i];
        }
    }
    return nullptr;
}

// Unlike FindLine, this also returns lines marked unusable, so a caller that goes by index has to
// check the mark.
SpeechLine* SpeechBank::GetLine(int index) {
    if (m_Lines == nullptr || index < 0 || static_cast<uint32_t>(index) >= m_LineCount) {
        return nullptr;
    }
    return &m_Lines[index];
}

// A pointer outside this bank's table, null included, gives -1, so it also tells whether the line
// belongs to this bank.
int SpeechBank::IndexOf(const SpeechLine* line) const {
    if (m_Lines == nullptr || line < m_Lines || line >= m_Lines + m_LineCount) {
        return -1;
    }
    return static_cast<int>(line - m_Lines);
}

const SpeechTake* SpeechBank::GetTake(int index) const {
    if (m_Takes == nullptr || index < 0 || static_cast<uint32_t>(index) >= m_TakeCount) {
        return nullptr;
    }
    return &m_Takes[index];
}

// Pair numbers run from 0 to pairCount inclusive. On false the outputs are not written.
bool SpeechBank::GetPhonemePair(int take, uint32_t pair, int32_t* phoneme, int32_t* milliseconds) const {
    const SpeechTake* t = GetTake(take);
    if (t == nullptr || m_Phonemes == nullptr || pair > t->pairCount) {
        return false;
    }
    const uint64_t at = static_cast<uint64_t>(t->timelineOffset) + static_cast<uint64_t>(pair) * kPairBytes;
    // Checked again here because decoding only tests takes reached through a line; a take that no
    // line names may have any offset.
    if (at + kPairBytes > m_PhonemeBytes) {
        return false;
    }
    memcpy(phoneme, m_Phonemes + at, 4);
    memcpy(milliseconds, m_Phonemes + at + 4, 4);
    return true;
}

// --- variants ---------------------------------------------------------------------------------

bool SpeechBank::FormatNumberedName(char* out, size_t capacity, const char* name, int number, char suffix) {
    // Writes at least two digits: name HELLO, number 7 and suffix B give HELLO_07B.
    const int n = snprintf(out, capacity, "%s_%d%d%c", name ? name : "", number / 10, number % 10, suffix);
    // A result too long for a line's name field is refused, since no stored name could equal it.
    return n > 0 && static_cast<size_t>(n) < capacity && static_cast<size_t>(n) < sizeof(SpeechLine::name);
}

// Visits the variants NAME_00B, NAME_01B and so on, and returns how many there were. The first
// number missing ends the walk, so without a usable _02B an existing _03B is not seen.
template <class Visit> int SpeechBank::VisitVariants(const char* name, Visit visit) {
    char variantName[64];
    int n = 0;
    for (; n < kMaxVariants; ++n) {
        SpeechLine* line = FormatNumberedName(variantName, sizeof(variantName), name, n, 'B') ? FindLine(variantName)
                                                                                                 : nullptr;
        if (line == nullptr) {
            break;
        }
        visit(n, line);
    }
    return n;
}

// Returns the number of a variant played least often, drawn at random among equals, or -1 when
// there is none. The total of all plays is written even then, as 0.
int SpeechBank::PickLeastPlayedVariant(const char* name, uint32_t* totalPlays) {
    SpeechLine* variants[kMaxVariants];
    uint32_t total = 0;
    const int found = VisitVariants(name, [&](int n, SpeechLine* line) {
        variants[n] = line;
        total += line->playCount;
    });
    if (totalPlays != nullptr) {
        *totalPlays = total;
    }
    if (found == 0) {
        return -1;
    }
    // Starting at 255 still works when each count is 255: none is lower, but the second test
    // counts them all as ties.
    uint8_t least = 255;
    int ties = 0;
    for (int n = 0; n < found; ++n) {
        if (variants[n]->playCount < least) {
            least = variants[n]->playCount;
            ties = 0;
        }
        if (variants[n]->playCount == least) {
            ++ties;
        }
    }
    // The draw counts through the ties only. With play counts 2, 1, 1 there are two ties; a draw
    // of 1 passes over variant 1 and returns variant 2.
    int pick = speech::Rand(ties);
    for (int n = 0; n < found; ++n) {
        if (variants[n]->playCount == least && pick-- == 0) {
            return n;
        }
    }
    return -1;
}

// Entries from the returned number onwards are not written.
int SpeechBank::GetVariantPlayCounts(const char* name, uint8_t counts[kMaxVariants]) {
    return VisitVariants(name, [&](int n, SpeechLine* line) { counts[n] = line->playCount; });
}

int SpeechBank::SetVariantPlayCounts(const char* name, const uint8_t counts[kMaxVariants]) {
    return VisitVariants(name, [&](int n, SpeechLine* line) { line->playCount = counts[n]; });
}

// Copies play counts out of the bank, or back into it when loading. A name starting with an
// asterisk means all variants of the rest of the name, and bytes must then have room for
// kMaxVariants entries; otherwise a single byte is used. False means no such line was found and
// nothing was copied.
bool SpeechBank::SerializePlayCount(const char* name, uint8_t* bytes, bool loading) {
    if (name == nullptr || bytes == nullptr) {
        return false;
    }
    if (name[0] == '*') {
        const int n = loading ? SetVariantPlayCounts(name + 1, bytes) : GetVariantPlayCounts(name + 1, bytes);
        return n > 0;
    }
    SpeechLine* line = FindLine(name);
    if (line == nullptr) {
        return false;
    }
    if (loading) {
        line->playCount = *bytes;
    } else {
        *bytes = line->playCount;
    }
    return true;
}

// --- takes ------------------------------------------------------------------------------------

int SpeechBank::PickTake(SpeechLine* line) {
    if (line == nullptr || !line->usable) {
        return -1;
    }
    // Draws without repeats by keeping the takes not yet played this round at the front of the
    // line's run. The chosen one is swapped to the end of that part, so the order in m_Takes is
    // itself the record of the round, and an index returned earlier may name another take after a
    // later call.
    const uint32_t n = line->takeCount;
    const uint32_t c = line->playCount;
    const uint32_t f = line->firstTake;
    uint32_t base = f;
    // With 3 takes from index 10 and a play count of 0, the draw covers 10 to 12 and the choice
    // ends at 12; at 1 it covers 10 and 11 and ends at 11; at 2 only 10 is left.
    uint32_t remaining = n - (c % n);
    // At a count of 3 in that example the draw covers 11 and 12 only, so a new round cannot open
    // with the take just heard. A count of 0 has no previous take to avoid, and a single take has
    // no alternative.
    if (n > 1 && c != 0 && c % n == 0) {
        // A round has ended: the take that ended it, which stands first, waits.
        base = f + 1;
        remaining = n - 1;
    }
    const uint32_t j = base + static_cast<uint32_t>(speech::Rand(static_cast<int32_t>(remaining)));
    const uint32_t chosen = base + remaining - 1;
    // The returned index is the place the take has been moved to, not the place it was drawn from.
    if (j != chosen) {
        const SpeechTake swap = m_Takes[j];
        m_Takes[j] = m_Takes[chosen];
        m_Takes[chosen] = swap;
    }
    line->playCount = c == 255 ? static_cast<uint8_t>(255 - n) : static_cast<uint8_t>(c + 1);
    return static_cast<int>(chosen);
}
