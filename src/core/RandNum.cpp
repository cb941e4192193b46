/*
 * Produces random numbers from a stack of seed pairs, and builds shuffled or non-repeating index
 * lists on top of them. The number helpers all go through Draw, which advances the pair at
 * s_Level, so the order and number of calls decide what a seeded stream gives. ShuffleList draws
 * from the same level, so known seeds make its order repeatable. Seeds must be set by Initialise
 * or SetSeeds before drawing, because the static pairs start at zero and a zero state stays zero.
 */
#include "core/RandNum.h"

#include "core/DebugPrint.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstdint>

RandNum::SeedPair RandNum::s_Stack[RandNum::kLevels] = {};
int RandNum::s_Level = 0;
RandNum::SeedPair RandNum::s_Saved = {};
RandNum::ClockFunction RandNum::s_Clock = nullptr;

namespace {
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;
// The largest float below 1: a double just under 1 would otherwise round up to 1.0f.
constexpr float kBelowOne = 0.99999994f;

float UnitToFloat(double unit) {
    float f = static_cast<float>(unit);
    return f < 1.0f ? f : kBelowOne;
}

// The low half is multiplied and the old high half added as the carry. With the larger multiplier
// the result is at most 65535 x 31059 + 65535 = 2035517100, so 32 bits never overflow.
uint32_t Step(uint32_t state, uint32_t multiplier) { return (state & 0xFFFFu) * multiplier + (state >> 16); }
} // namespace

uint32_t RandNum::Clock() {
    return s_Clock ? s_Clock() : static_cast<uint32_t>(time(nullptr));
}

void RandNum::SetClockForTest(ClockFunction clock) { s_Clock = clock; }

void RandNum::Initialise() {
    s_Level = 0;
    uint32_t t = Clock();
    s_Stack[0].a = t;
    s_Stack[0].b = Step(t, kMultiplierA);
    printf("RandNum Initialised : Seeds : %d %d\n", static_cast<int>(s_Stack[0].a), static_cast<int>(s_Stack[0].b));
    s_Saved = s_Stack[0];
    srand(s_Stack[0].a);
}

void RandNum::SetSeeds(uint32_t a, uint32_t b) {
    if (a == 0 || b == 0) {
        uint32_t t = Clock();
        if (a == 0) {
            a = t;
        }
        if (b == 0) {
            // A clock of 0x12345678 gives 0x56785678.
            b = (t << 16) + (t & 0xFFFFu);
        }
    }
    s_Stack[s_Level].a = a;
    s_Stack[s_Level].b = b;
}

bool RandNum::PushSeeds(uint32_t a, uint32_t b) {
    if (s_Level >= kLevels - 1) {
        DebugPrint("RandNum : seed stack full (%d levels), push refused\n", kLevels);
        return false;
    }
    // The level goes up first because SetSeeds writes to the current one.
    ++s_Level;
    SetSeeds(a, b);
    return true;
}

bool RandNum::PushCurrentSeeds() {
    SeedPair current = s_Stack[s_Level];
    if (s_Level >= kLevels - 1) {
        DebugPrint("RandNum : seed stack full (%d levels), push refused\n", kLevels);
        return false;
    }
    // The new level replays the draws that the level below would have given, and that one stays
    // where it was.
    s_Stack[++s_Level] = current;
    return true;
}

bool RandNum::PushSavedSeeds() {
    if (s_Level >= kLevels - 1) {
        DebugPrint("RandNum : seed stack full (%d levels), push refused\n", kLevels);
        return false;
    }
    s_Stack[++s_Level] = s_Saved;
    return true;
}

bool RandNum::PopSeeds(uint32_t* a, uint32_t* b) {
    // Read before the level closes, so the caller gets the pair as the draws left it.
    GetSeeds(a, b);
    if (s_Level <= 0) {
        DebugPrint("RandNum : seed stack empty, pop refused\n");
        return false;
    }
    --s_Level;
    return true;
}

bool RandNum::PopAndSaveSeeds() {
    if (s_Level <= 0) {
        DebugPrint("RandNum : seed stack empty, pop refused\n");
        return false;
    }
    // The advanced pair is kept, so PushSavedSeeds later carries on with this stream where it
    // stopped.
    s_Saved = s_Stack[s_Level];
    --s_Level;
    return true;
}

void RandNum::GetSeeds(uint32_t* a, uint32_t* b) {
    if (a) {
        *a = s_Stack[s_Level].a;
    }
    if (b) {
        *b = s_Stack[s_Level].b;
    }
}

uint32_t RandNum::Draw() {
    SeedPair& pair = s_Stack[s_Level];
    pair.a = Step(pair.a, kMultiplierA);
    pair.b = Step(pair.b, kMultiplierB);
    return (pair.a << 16) + (pair.b & 0xFFFFu);
}

// The largest draw gives 1 - 2^-32, which a double holds exactly, so the result stays below 1.
double RandNum::Unit() { return Draw() * kTwoToMinus32; }

// A draw of 0x80000000 is a unit of 0.5, so Rand(10) gives 5.
int32_t RandNum::Rand(int32_t n) { return static_cast<int32_t>(Unit() * n); }

float RandNum::RandUnit(int n) {
    if (n < 1) {
        return UnitToFloat(Unit());
    }
    // Averaging pulls the result towards 0.5; n = 2 takes three draws.
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        sum += Draw();
    }
    return UnitToFloat(sum / (n + 1.0) * kTwoToMinus32);
}

float RandNum::RandSignedUnit(int n) {
    float magnitude = RandUnit(n);
    // The sign costs a draw of its own, so a call with n below 1 advances the stream by two.
    Draw();
    return (s_Stack[s_Level].b & 1u) ? -magnitude : magnitude;
}

float RandNum::RandPercent() {
    float percent = static_cast<float>(Unit() * 100.0);
    // Rounding to float can reach 100, hence the step down to the float just below it.
    return percent < 100.0f ? percent : std::nextafter(100.0f, 0.0f);
}

// A threshold of 0.25 passes about three times in four; 0 or less always passes, 1 or more never.
bool RandNum::RandAtLeast(float threshold) { return Unit() >= threshold; }

int32_t RandNum::RandRange(int32_t a, int32_t b) {
    // Computed in 64 bits so that far-apart bounds do not overflow.
    if (b >= a) {
        // With a = 5, b = 8 and a unit of 0.5 the offset is 1 (1.5 truncated) and the result 6;
        // swapped bounds give 8 - 1 = 7. Equal bounds return a but still use a draw.
        int64_t span = static_cast<int64_t>(b) - a;
        return static_cast<int32_t>(a + static_cast<int64_t>(Unit() * static_cast<double>(span)));
    }
    int64_t span = static_cast<int64_t>(a) - b;
    return static_cast<int32_t>(a - static_cast<int64_t>(Unit() * static_cast<double>(span)));
}

float RandNum::RandFloatRange(float a, float b) { return RandUnit(0) * (b - a) + a; }

void RandNum::RandVector(Vec3* out) {
    Vec3 v;
    v.x = RandSignedUnit(0);
    v.y = RandSignedUnit(0);
    v.z = RandSignedUnit(0);
    float length = v.Length();
    // A zero vector has no direction to scale, and dividing by its length would fail.
    if (length != 0.0f) {
        v = Vec3{v.x / length, v.y / length, v.z / length};
    }
    *out = v * RandUnit(0);
}

// ---- ShuffleList ------------------------------------------------------------------------

ShuffleList* ShuffleList::Create(uint32_t count) {
    ShuffleList* list = new ShuffleList;
    if (!list) {
        return nullptr;
    }
    list->Init(count);
    // A count of 0 is no failure: the caller gets an uninitialised list, not null.
    if (count > 0 && !list->IsInitialised()) {
        delete list;
        return nullptr;
    }
    return list;
}

ShuffleList* ShuffleList::CreateNoRepeat(uint32_t count, uint32_t range) {
    ShuffleList* list = new ShuffleList;
    if (!list) {
        return nullptr;
    }
    list->InitNoRepeat(count, range);
    if (count > 0 && range > 0 && !list->IsInitialised()) {
        delete list;
        return nullptr;
    }
    return list;
}

ShuffleList::ShuffleList()
    : m_Mode(MODE_SHUFFLED), m_Range(0), m_ReshuffleAtEnd(1), m_Initialised(0), m_OwnsIndices(0), m_Indices(nullptr),
      m_Capacity(0), m_Cursor(0), m_Count(0) {}

ShuffleList::~ShuffleList() { Release(); }

void ShuffleList::Release() {
    if (m_OwnsIndices) {
        delete[] m_Indices;
    }
    m_Indices = nullptr;
    m_Capacity = 0;
    m_Count = 0;
    m_Cursor = 0;
    m_Initialised = 0;
    m_OwnsIndices = 0;
}

void ShuffleList::Init(uint32_t count) {
    Release();
    if (count == 0) {
        return;
    }
    m_Indices = new uint32_t[count];
    if (!m_Indices) {
        DebugPrint("ShuffleList : no memory for %u entries\n", count);
        return;
    }
    m_OwnsIndices = 1;
    m_Initialised = 1;
    m_Capacity = count;
    m_Count = count;
    m_Cursor = 0;
    m_Mode = MODE_SHUFFLED;
    m_Range = 0;
    for (uint32_t i = 0; i < count; ++i) {
        m_Indices[i] = i;
    }
    // Runs after m_Initialised and m_Count are set, since Shuffle moves nothing without them.
    ShuffleList::Shuffle();
}

void ShuffleList::InitNoRepeat(uint32_t count, uint32_t range) {
    Release();
    if (count == 0 || range == 0) {
        return;
    }
    if (range > static_cast<uint32_t>(INT32_MAX)) {
        range = static_cast<uint32_t>(INT32_MAX); // the draw takes a signed bound
    }
    uint32_t n = count < range ? count : range;
    // The zeros count as history: the value 0 is not fresh while one of them remains.
    m_Indices = new uint32_t[n]();
    if (!m_Indices) {
        DebugPrint("ShuffleList : no memory for %u entries\n", n);
        return;
    }
    m_OwnsIndices = 1;
    m_Capacity = n;
    m_Mode = MODE_NO_REPEAT;
    m_Range = range;
    m_Count = n;
    m_Cursor = 0;
    m_Initialised = 1;
}

void ShuffleList::Shuffle() {
    if (m_Initialised && m_Count > 1) {
        for (uint32_t i = 0; i < m_Count; ++i) {
            uint32_t j = static_cast<uint32_t>(RandNum::Rand(static_cast<int32_t>(m_Count)));
            if (j != i) {
                uint32_t swap = m_Indices[i];
                m_Indices[i] = m_Indices[j];
                m_Indices[j] = swap;
            }
        }
    }
    m_Cursor = 0;
}

void ShuffleList::ShuffleNoRepeat() {
    if (m_Initialised && m_Count > 1) {
        uint32_t first = m_Indices[0];
        // The qualified call matters: through the virtual one, ShuffleListNoRepeat::Shuffle would
        // call back in here without end.
        ShuffleList::Shuffle();
        if (m_Indices[0] == first) {
            Rotate(1);
        }
    }
    m_Cursor = 0;
}

void ShuffleList::Rotate(uint32_t k) {
    if (!m_Initialised || m_Count < 2 || k < 1) {
        return;
    }
    for (uint32_t n = 0; n < k; ++n) {
        // One round turns {4, 7, 2} into {7, 2, 4}.
        uint32_t first = m_Indices[0];
        for (uint32_t i = 1; i < m_Count; ++i) {
            m_Indices[i - 1] = m_Indices[i];
        }
        m_Indices[m_Count - 1] = first;
    }
}

uint32_t ShuffleList::Next() {
    if (!m_Initialised) {
        return 0;
    }
    if (m_Mode == MODE_NO_REPEAT) {
        const uint32_t tries = 2 * m_Count + 1;
        uint32_t v = 0;
        bool fresh = false;
        for (uint32_t t = 0; t < tries && !fresh; ++t) {
            v = static_cast<uint32_t>(RandNum::Rand(static_cast<int32_t>(m_Range)));
            fresh = true;
            for (uint32_t i = 0; i < m_Count; ++i) {
                if (m_Indices[i] == v) {
                    fresh = false;
                    break;
                }
            }
        }
        // No fresh value came up within the tries (9 for a count of 4), so the last draw is handed
        // out and the history stays unchanged.
        if (!fresh) {
            return v;
        }
        // The history is a ring, so the new value replaces the oldest one.
        m_Indices[m_Cursor] = v;
        if (++m_Cursor >= m_Count) {
            m_Cursor = 0;
        }
        return v;
    }
    if (m_Count < 2) {
        return m_Indices[0];
    }
    uint32_t v = m_Indices[m_Cursor];
    ++m_Cursor;
    if (m_Cursor < m_Count) {
        return v;
    }
    if (!m_ReshuffleAtEnd) {
        m_Cursor = 0;
        return v;
    }
    // The last index is already in v, so the next order is prepared now. The entries are distinct,
    // so one rotation is enough to keep v from coming first.
    ShuffleList::Shuffle();
    if (m_Indices[0] == v) {
        Rotate(1);
    }
    return v;
}
