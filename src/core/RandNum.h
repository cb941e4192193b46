#pragma once
// The game's one random source and its shuffled lists.
//
// Two 16-bit multiply-with-carry generators (multipliers 19599 and 31059) whose states
// form a seed pair. The pairs live on a stack of 20 levels: level 0 is the main stream,
// and a caller runs a reproducible stream of its own by pushing known seeds, drawing
// and popping, without disturbing the streams below. Every draw advances the pair of the
// current level. Main thread only.

#include "core/Maths.h"

#include <cstdint>

class RandNum {
public:
    static constexpr int kLevels = 20;
    static constexpr uint32_t kMultiplierA = 19599;
    static constexpr uint32_t kMultiplierB = 31059;

    // Level 0, seeded from the clock; the pair is also kept as the saved pair. Prints
    // the seeds to standard output.
    static void Initialise();

    // Replaces the current level's pair. A zero `a` is replaced by the clock t, a zero
    // `b` by (t << 16) + (t & 0xFFFF); the clock is read only when needed.
    static void SetSeeds(uint32_t a, uint32_t b);
    // Each push opens a new level; refused (false, logged) when all 20 are in use.
    static bool PushSeeds(uint32_t a, uint32_t b);
    static bool PushCurrentSeeds();
    static bool PushSavedSeeds();
    // Writes the current pair to the outputs that are given and closes the level;
    // at level 0 nothing is closed (false, logged), the outputs still get the pair.
    static bool PopSeeds(uint32_t* a = nullptr, uint32_t* b = nullptr);
    // Keeps the current pair as the saved pair and closes the level; refused at level 0
    // (false, logged, nothing changed).
    static bool PopAndSaveSeeds();
    static void GetSeeds(uint32_t* a, uint32_t* b);
    static int GetLevel() { return s_Level; }

    // One 32-bit draw: (first state << 16) + (second state & 0xFFFF) after advancing both.
    static uint32_t Draw();
    // Integer in [0, n) (0 for n of 0 or 1): draw x 2^-32 x n, truncated.
    static int32_t Rand(int32_t n);
    // Float in [0, 1): one draw for n below 1, else the mean of n + 1 draws.
    static float RandUnit(int n = 0);
    // Float in (-1, 1): RandUnit's magnitude, negated when one more draw's second state
    // has its lowest bit set.
    static float RandSignedUnit(int n = 0);
    // Float in [0, 100).
    static float RandPercent();
    // True when a unit draw is at least the threshold.
    static bool RandAtLeast(float threshold);
    // b >= a: a + Rand(b - a), in [a, b); otherwise a - Rand(a - b), in (b, a].
    static int32_t RandRange(int32_t a, int32_t b);
    // RandUnit(0) x (b - a) + a.
    static float RandFloatRange(float a, float b);
    // A random vector no longer than 1.
    static void RandVector(Vec3* out);

    // Test hook: the clock that seeds from time (null restores time(NULL)).
    using ClockFunction = uint32_t (*)();
    static void SetClockForTest(ClockFunction clock);
    static ClockFunction GetClockForTest() { return s_Clock; }

private:
    struct SeedPair {
        uint32_t a;
        uint32_t b;
    };
    static uint32_t Clock();
    static double Unit();

    static SeedPair s_Stack[kLevels];
    static int s_Level;
    static SeedPair s_Saved;
    static ClockFunction s_Clock;
};

// Plays a set of indices in shuffled order (mode 0) or draws values from a range
// without repeating the recent ones (mode 1).
class ShuffleList {
public:
    enum Mode : uint32_t { MODE_SHUFFLED = 0, MODE_NO_REPEAT = 1 };

    // A new list made by Init / InitNoRepeat; null when memory is exhausted.
    static ShuffleList* Create(uint32_t count);
    static ShuffleList* CreateNoRepeat(uint32_t count, uint32_t range);

    ShuffleList();
    ShuffleList(const ShuffleList&) = delete;
    ShuffleList& operator=(const ShuffleList&) = delete;
    virtual ~ShuffleList();

    // Mode 0: the indices 0 to count - 1, shuffled. A count of 0 (or no memory) leaves
    // the list uninitialised.
    void Init(uint32_t count);
    // Mode 1: a history of min(count, range) recent values, all 0 at first.
    void InitNoRepeat(uint32_t count, uint32_t range);
    // Mode 0: the next index (reshuffling at the end when the flag is set, never playing
    // the last index twice in a row); mode 1: a value not in the history when one is
    // found within 2 x count + 1 draws. 0 while uninitialised.
    uint32_t Next();
    // Swaps each position with a random one; the cursor goes back to 0.
    virtual void Shuffle();
    // Shuffle, then rotate by one when the first entry is the one that was first before.
    void ShuffleNoRepeat();
    // k times: the first entry moves to the end.
    void Rotate(uint32_t k);

    void SetReshuffleAtEnd(bool reshuffle) { m_ReshuffleAtEnd = reshuffle ? 1 : 0; }
    bool IsInitialised() const { return m_Initialised != 0; }
    uint32_t GetMode() const { return m_Mode; }
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetCursor() const { return m_Cursor; }
    // Entry i of the index array (mode 0) or history (mode 1); 0 out of range.
    uint32_t GetEntry(uint32_t i) const { return m_Indices && i < m_Count ? m_Indices[i] : 0; }

protected:
    void Release();

    uint32_t m_Mode;
    uint32_t m_Range;
    uint8_t m_ReshuffleAtEnd;
    uint8_t m_Initialised;
    uint8_t m_OwnsIndices;
    uint32_t* m_Indices;
    uint32_t m_Capacity;
    uint32_t m_Cursor;
    uint32_t m_Count;
};

// A list whose Shuffle never starts with the index that started the last order (the
// music track list).
class ShuffleListNoRepeat : public ShuffleList {
public:
    void Shuffle() override { ShuffleNoRepeat(); }
};
