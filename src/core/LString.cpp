/*
 * Stores text either as a pointer to outside characters or in a chain of pool slots, and builds
 * formatted text from '#' codes. GetChar and SetChar hide which storage is in use, so copying,
 * comparing and formatting need not know. FormatV reads the format with NextCode, turns arguments
 * into characters and writes through PutCode, which takes slots as the text grows. The strings
 * share one pool, so InitSlots must run before a string can store characters of its own. A full
 * pool cuts a text short and logs.
 */
#include "core/LString.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// A slot holds text while inUse is set; next counts only while hasNext is set, and the last slot
// of a chain has hasNext 0.
struct SlotHeader {
    uint8_t inUse;
    uint8_t hasNext;
    uint16_t next;
};

// The program's one pool.
int32_t g_SlotCount = 0;
// Two parallel arrays: entry i here describes the 32 bytes at i * 32 in g_SlotData, so both are
// allocated and freed together.
SlotHeader* g_Headers = nullptr;
uint8_t* g_SlotData = nullptr;
int32_t g_Cursor = 0;
int32_t g_SlotsInUse = 0;
int32_t g_WorstCase = 0;

// Without a pool g_SlotCount is 0, so each index is refused here; callers rely on this before they
// touch g_Headers or SlotBytes.
bool ValidSlot(uint16_t slot) { return slot != lstring::NO_SLOT && slot < g_SlotCount && g_Headers != nullptr; }

uint8_t* SlotBytes(uint16_t slot) { return g_SlotData + static_cast<size_t>(slot) * lstring::SLOT_BYTES; }

bool IsArgumentLetter(uint32_t c, int32_t* kind) {
    switch (c) {
    case 'D': case 'd': case 'I': case 'i': *kind = lstring::CODE_INT_ARG; return true;
    case 'F': case 'f': *kind = lstring::CODE_FLOAT_ARG; return true;
    case '*': *kind = lstring::CODE_GLYPH_ARG; return true;
    case 'S': case 's': *kind = lstring::CODE_LSTRING_ARG; return true;
    case 'C': case 'c': *kind = lstring::CODE_CHARS_ARG; return true;
    default: return false;
    }
}

const char* KindName(int32_t kind) {
    switch (kind) {
    case lstring::CODE_INT_ARG: return "integer";
    case lstring::CODE_FLOAT_ARG: return "float";
    case lstring::CODE_GLYPH_ARG: return "glyph";
    case lstring::CODE_LSTRING_ARG: return "lstring";
    default: return "character-string";
    }
}

// A copy of a string's characters that outlives changes to the string itself, used
// when a string is formatted with itself as the format or as an argument.
struct Snapshot {
    std::string narrow;
    std::u16string wide;
    lstring view;
    explicit Snapshot(const lstring& source) {
        const int32_t length = source.Length();
        if (source.IsWide()) {
            for (int32_t i = 0; i < length; ++i) {
                wide.push_back(static_cast<char16_t>(source.GetChar(i)));
            }
            // Assigning a string that points at characters copies just the pointer, so the view
            // takes no slots but is readable only while this object lives.
            view = lstring(wide.c_str(), source.HasCodes());
        } else {
            for (int32_t i = 0; i < length; ++i) {
                narrow.push_back(static_cast<char>(source.GetChar(i)));
            }
            view = lstring(narrow.c_str(), source.HasCodes());
        }
    }
};
} // namespace

lstring::lstring() : m_Chars(nullptr), m_Flags(0), m_OwnsSlots(0), m_FirstSlot(NO_SLOT) {}

lstring::lstring(bool wide)
    : m_Chars(nullptr), m_Flags(static_cast<uint8_t>((wide ? FLAG_WIDE : 0) | FLAG_CODES)), m_OwnsSlots(0),
      m_FirstSlot(NO_SLOT) {}

lstring::lstring(const char* chars, bool codes)
    : m_Chars(chars), m_Flags(codes ? FLAG_CODES : 0), m_OwnsSlots(0), m_FirstSlot(NO_SLOT) {}

lstring::lstring(const char16_t* chars, bool codes)
    : m_Chars(chars), m_Flags(static_cast<uint8_t>(FLAG_WIDE | (codes ? FLAG_CODES : 0))), m_OwnsSlots(0),
      m_FirstSlot(NO_SLOT) {}

lstring::lstring(const lstring& other) : m_Chars(nullptr), m_Flags(FLAG_CODES), m_OwnsSlots(0), m_FirstSlot(NO_SLOT) {
    Assign(other);
}

lstring::~lstring() { FreeOwnSlots(); }

lstring& lstring::operator=(const lstring& other) {
    Assign(other);
    return *this;
}

void lstring::FreeOwnSlots() {
    if (m_OwnsSlots && m_FirstSlot != NO_SLOT) {
        FreeSlots(m_FirstSlot);
    }
    m_FirstSlot = NO_SLOT;
    m_OwnsSlots = 0;
}

void lstring::Clear() {
    FreeOwnSlots();
    m_Chars = nullptr;
    m_Flags = 0;
}

// ---------------------------------------------------------------------------------
// The slot pool.

bool lstring::InitSlots(int32_t count) {
    if (g_Headers != nullptr) {
        Release();
    }
    if (count < 0) {
        count = 0;
    }
    // With 65535 slots the highest index is 65534, so a real slot never collides with NO_SLOT,
    // which is 65535.
    if (count > MAX_SLOTS) {
        DebugPrint("WARNING: lstring::InitSlots(%d): at most %d slots\n", count, MAX_SLOTS);
        count = MAX_SLOTS;
    }
    g_Cursor = 0;
    g_SlotsInUse = 0;
    g_WorstCase = 0;
    g_SlotCount = 0;
    if (count == 0) {
        return true;
    }
    g_Headers = static_cast<SlotHeader*>(MemAlloc(sizeof(SlotHeader) * static_cast<size_t>(count), MEM_KIND_TEXT));
    g_SlotData = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(SLOT_BYTES) * count, MEM_KIND_TEXT));
    // One array is useless without the other, so a single failure drops both. g_SlotCount is still
    // 0 here, which leaves the pool empty instead of half built.
    if (g_Headers == nullptr || g_SlotData == nullptr) {
        DebugPrint("ERROR: lstring::InitSlots(%d): out of memory\n", count);
        MemFree(g_Headers, MEM_KIND_TEXT);
        MemFree(g_SlotData, MEM_KIND_TEXT);
        g_Headers = nullptr;
        g_SlotData = nullptr;
        return false;
    }
    memset(g_Headers, 0, sizeof(SlotHeader) * static_cast<size_t>(count));
    g_SlotCount = count;
    return true;
}

void lstring::Release() {
    DebugPrint("lstring::Release() (worst-case slot usage: %d)\n", g_WorstCase);
    MemFree(g_Headers, MEM_KIND_TEXT);
    MemFree(g_SlotData, MEM_KIND_TEXT);
    g_Headers = nullptr;
    g_SlotData = nullptr;
    // With the count at 0, pool strings that still hold an index read as empty. Once a new pool
    // exists, that old index could name another string's slot.
    g_SlotCount = 0;
    g_Cursor = 0;
    g_SlotsInUse = 0;
    g_WorstCase = 0;
}

int32_t lstring::GetSlotCount() { return g_SlotCount; }
int32_t lstring::GetSlotsInUse() { return g_SlotsInUse; }
int32_t lstring::GetWorstCaseSlots() { return g_WorstCase; }

// Searches in a circle from the cursor, looking at each slot at most once. In a pool of 4 with the
// cursor on a used slot 3, it steps to 4, wraps to 0 and tries slot 0. The cursor stays on the
// slot returned.
uint16_t lstring::AllocSlot() {
    for (int32_t tried = 0; tried < g_SlotCount; ++tried) {
        if (g_Cursor >= g_SlotCount) {
            g_Cursor = 0;
        }
        SlotHeader& header = g_Headers[g_Cursor];
        if (!header.inUse) {
            header.inUse = 1;
            header.hasNext = 0;
            header.next = NO_SLOT;
            // Zeroed bytes read as terminators, so a slot that is only partly written ends its
            // text without a separate terminator.
            memset(SlotBytes(static_cast<uint16_t>(g_Cursor)), 0, SLOT_BYTES);
            if (++g_SlotsInUse > g_WorstCase) {
                g_WorstCase = g_SlotsInUse;
            }
            return static_cast<uint16_t>(g_Cursor);
        }
        ++g_Cursor;
    }
    DebugPrint("Insufficient lstring memory slots (currently %d)\n", g_SlotCount);
    return NO_SLOT;
}

void lstring::FreeSlots(uint16_t slot) {
    const uint16_t first = slot;
    // A chain never holds more slots than the pool; the bound guards against a cycle.
    for (int32_t n = 0; n < g_SlotCount && ValidSlot(slot) && g_Headers[slot].inUse; ++n) {
        SlotHeader& header = g_Headers[slot];
        const uint16_t next = header.hasNext ? header.next : NO_SLOT;
        header.inUse = 0;
        header.hasNext = 0;
        header.next = NO_SLOT;
        --g_SlotsInUse;
        slot = next;
    }
    if (ValidSlot(first)) {
        g_Cursor = first;
    }
}

uint16_t lstring::FindSlot(int32_t index) const {
    if (index < 0 || !ValidSlot(m_FirstSlot)) {
        return NO_SLOT;
    }
    uint16_t slot = m_FirstSlot;
    // Each step skips one slot's worth of characters: index 40 is in the second slot of an 8-bit
    // string (40 / 32 = 1) but in the third of a 16-bit one (40 / 16 = 2).
    for (int32_t k = index / CharsPerSlot(IsWide()); k > 0; --k) {
        if (!g_Headers[slot].hasNext || !ValidSlot(g_Headers[slot].next)) {
            return NO_SLOT;
        }
        slot = g_Headers[slot].next;
    }
    return slot;
}

int32_t lstring::CountSlots() const {
    int32_t n = 0;
    for (uint16_t slot = m_FirstSlot; ValidSlot(slot) && n < g_SlotCount;
         slot = g_Headers[slot].hasNext ? g_Headers[slot].next : NO_SLOT) {
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------
// Characters.

uint32_t lstring::GetChar(int32_t index) const {
    if (index < 0) {
        return 0;
    }
    if (m_Chars != nullptr) {
        return IsWide() ? static_cast<const char16_t*>(m_Chars)[index]
                        : static_cast<const uint8_t*>(m_Chars)[index];
    }
    const uint16_t slot = FindSlot(index);
    if (slot == NO_SLOT) {
        return 0;
    }
    const int32_t at = index % CharsPerSlot(IsWide());
    const uint8_t* bytes = SlotBytes(slot);
    if (IsWide()) {
        char16_t c;
        memcpy(&c, bytes + at * 2, sizeof(c));
        return c;
    }
    return bytes[at];
}

bool lstring::SetChar(uint32_t character, int32_t index) {
    if (index < 0) {
        return false;
    }
    if (m_Chars != nullptr) {
        if (IsWide()) {
            const_cast<char16_t*>(static_cast<const char16_t*>(m_Chars))[index] = static_cast<char16_t>(character);
        } else {
            const_cast<uint8_t*>(static_cast<const uint8_t*>(m_Chars))[index] = static_cast<uint8_t>(character);
        }
        return true;
    }
    if (!ValidSlot(m_FirstSlot)) {
        const uint16_t slot = AllocSlot();
        if (slot == NO_SLOT) {
            return false;
        }
        m_FirstSlot = slot;
        m_OwnsSlots = 1;
    }
    const int32_t perSlot = CharsPerSlot(IsWide());
    uint16_t slot = m_FirstSlot;
    // Walks to the wanted slot and adds the missing ones. Index 70 in an empty 8-bit string takes
    // 70 / 32 = 2 steps, so three slots, and lands at byte 6. If the pool runs out midway, the
    // slots already linked stay with the string.
    for (int32_t k = index / perSlot; k > 0; --k) {
        SlotHeader& header = g_Headers[slot];
        if (!header.hasNext || !ValidSlot(header.next)) {
            const uint16_t next = AllocSlot();
            if (next == NO_SLOT) {
                return false;
            }
            g_Headers[slot].hasNext = 1;
            g_Headers[slot].next = next;
        }
        slot = g_Headers[slot].next;
    }
    const int32_t at = index % perSlot;
    uint8_t* bytes = SlotBytes(slot);
    if (IsWide()) {
        const char16_t c = static_cast<char16_t>(character);
        memcpy(bytes + at * 2, &c, sizeof(c));
    } else {
        bytes[at] = static_cast<uint8_t>(character);
    }
    return true;
}

int32_t lstring::Length() const {
    if (m_Chars != nullptr) {
        int32_t n = 0;
        if (IsWide()) {
            const char16_t* c = static_cast<const char16_t*>(m_Chars);
            while (c[n] != 0) {
                ++n;
            }
        } else {
            n = static_cast<int32_t>(strlen(static_cast<const char*>(m_Chars)));
        }
        return n;
    }
    const int32_t perSlot = CharsPerSlot(IsWide());
    int32_t n = 0;
    int32_t guard = 0;
    // A chain may end without a stored terminator: 32 characters fill one 8-bit slot exactly, and
    // the end of the chain then ends the text with a length of 32.
    for (uint16_t slot = m_FirstSlot; ValidSlot(slot) && guard < g_SlotCount; ++guard) {
        const uint8_t* bytes = SlotBytes(slot);
        for (int32_t at = 0; at < perSlot; ++at, ++n) {
            uint32_t c = bytes[at];
            if (IsWide()) {
                char16_t w;
                memcpy(&w, bytes + at * 2, sizeof(w));
                c = w;
            }
            if (c == 0) {
                return n;
            }
        }
        slot = g_Headers[slot].hasNext ? g_Headers[slot].next : NO_SLOT;
    }
    return n;
}

// Keeps the low 8 bits of each character without converting between character sets, so a 16-bit
// 0x0141 comes out as 0x41. A capacity of 1 gives an empty text.
int32_t lstring::ToAscii(char* buffer, int32_t capacity) const {
    if (buffer == nullptr || capacity <= 0) {
        return 0;
    }
    int32_t n = 0;
    for (uint32_t c = GetChar(0); c != 0 && n < capacity - 1; c = GetChar(n)) {
        buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return n;
}

int32_t lstring::ToWide(char16_t* buffer, int32_t capacity) const {
    if (buffer == nullptr || capacity <= 0) {
        return 0;
    }
    int32_t n = 0;
    for (uint32_t c = GetChar(0); c != 0 && n < capacity - 1; c = GetChar(n)) {
        buffer[n++] = static_cast<char16_t>(c);
    }
    buffer[n] = 0;
    return n;
}

bool lstring::EqualsWide(const char16_t* text) const {
    if (text == nullptr) {
        return false;
    }
    // When text is the shorter one, its terminator differs from the character here and the loop
    // stops, so text is not read past its end.
    for (int32_t i = 0; i < 128; ++i) {
        const uint32_t c = GetChar(i);
        if (c == 0) {
            // "SAVE" matches "SAVE GAME" but not "SAVED", because the text must have a blank or
            // its end where this string stops.
            return text[i] == 0 || text[i] == u' ';
        }
        if (text[i] != c) {
            return false;
        }
    }
    return true;
}

void lstring::Assign(const lstring& other) {
    if (&other == this) {
        return;
    }
    FreeOwnSlots();
    // The flags come first because SetChar and FindSlot use the width to turn an index into a
    // slot.
    m_Flags = other.m_Flags;
    m_Chars = other.m_Chars;
    if (other.m_Chars != nullptr || !ValidSlot(other.m_FirstSlot)) {
        return;
    }
    // Character by character, terminator included; the copy ends at the first
    // character the pool has no room for.
    for (int32_t i = 0;; ++i) {
        const uint32_t c = other.GetChar(i);
        if (c == 0) {
            // When the text fills its last slot exactly, no slot is taken just for the terminator:
            // after 32 8-bit characters FindSlot(32) finds nothing, and reading there gives 0
            // anyway.
            if (FindSlot(i) != NO_SLOT) {
                SetChar(0, i);
            }
            break;
        }
        if (!SetChar(c, i)) {
            break;
        }
    }
}

void lstring::SetString(const char16_t* /*text*/) {
    DebugPrint("lstring::SetString UNSUPPORTED, note you can draw unsigned short *'s straight to screen\n");
}

// ---------------------------------------------------------------------------------
// Codes.

int32_t lstring::NextCode(uint32_t* value, int32_t* position) const {
    uint32_t dummy = 0;
    if (value == nullptr) {
        value = &dummy;
    }
    const int32_t pos = *position;
    const uint32_t c = GetChar(pos);
    if (c == 0) {
        *value = 0;
        return CODE_END; // the position stays on the terminator
    }
    if (c == ' ') {
        *value = ' ';
        *position = pos + 1;
        return CODE_BLANK;
    }
    if (c != '#' || !HasCodes()) {
        *value = c;
        *position = pos + 1;
        return CODE_PLAIN;
    }
    const uint32_t n = GetChar(pos + 1);
    int32_t argumentKind = 0;
    const bool argument = IsArgumentLetter(n, &argumentKind);
    // A '#' at the end, or a code cut short by the end of the string, reads as a plain
    // '#': nothing is ever read past the terminator.
    if (n == 0 || ((argument || n == '@') && GetChar(pos + 2) == 0)) {
        *value = '#';
        *position = pos + 1;
        return CODE_PLAIN;
    }
    *position = pos + 2;
    // For "#D3" at position 5 the digit is at 7, the value becomes 2 and the position 8. Digit '0'
    // wraps to 0xFFFFFFFF, which the range check in FormatV refuses.
    if (argument) {
        *value = GetChar(pos + 2) - '1'; // the digit names argument 1 to 9
        *position = pos + 3;
        return argumentKind;
    }
    switch (n) {
    case '#': *value = '#'; return CODE_PLAIN;
    case ' ': *value = ' '; return CODE_FIXED_BLANK;
    case 'B': case 'b': *value = 0; return CODE_BREAK;
    case 'N': case 'n': *value = 0; return CODE_NEW_LINE;
    case '-': *value = '-'; return CODE_SOFT_HYPHEN;
    case '@':
        *value = GetChar(pos + 2);
        *position = pos + 3;
        return CODE_GLYPH;
    // An unknown letter becomes the kind itself, so "#X" returns 88. PutCode has no case for it,
    // and formatting therefore drops both characters.
    default: *value = '#'; return static_cast<int32_t>(n);
    }
}

void lstring::PutCode(int32_t kind, uint32_t value, int32_t* position) {
    // The position advances even when SetChar finds no slot. Characters are written in order, so a
    // full pool cuts the text at the end of its last slot.
    auto put = [&](uint32_t c) { SetChar(c, (*position)++); };
    switch (kind) {
    case CODE_PLAIN:
        put(value);
        // Doubling lets the result be read by NextCode again: an argument text "#N" is stored as
        // "##N" and shows as '#' and 'N', not as a new line.
        if (value == '#') {
            put('#');
        }
        break;
    case CODE_BLANK: put(' '); break;
    case CODE_FIXED_BLANK: put('#'); put(' '); break;
    case CODE_BREAK: put('#'); put('B'); break;
    case CODE_NEW_LINE: put('#'); put('N'); break;
    case CODE_GLYPH: put('#'); put('@'); put(value); break;
    default: break;
    }
}

void lstring::AppendAscii(const char* text, int32_t* position) {
    if (text == nullptr) {
        return;
    }
    for (int32_t i = 0; i < APPEND_LIMIT && text[i] != '\0'; ++i) {
        // The cast stops sign extension where char is signed; without it 0xE9 would be stored in a
        // 16-bit string as 0xFFE9.
        PutCode(CODE_PLAIN, static_cast<uint8_t>(text[i]), position);
    }
}

void lstring::AppendWide(const char16_t* text, int32_t* position) {
    if (text == nullptr) {
        return;
    }
    for (int32_t i = 0; i < APPEND_LIMIT && text[i] != 0; ++i) {
        PutCode(CODE_PLAIN, text[i], position);
    }
}

// ---------------------------------------------------------------------------------
// Formatting.

void lstring::FormatV(const lstring* format, const Arg* args, int count) {
    if (format == nullptr) {
        Clear();
        return;
    }
    // With no usable argument list, each argument code fails the range check, logs and writes
    // nothing, while the rest of the format is still written.
    if (args == nullptr || count < 0) {
        count = 0;
    }
    // The destination is rewritten from its start; a format or argument that is the
    // destination itself is read from a copy taken first.
    Snapshot* formatCopy = nullptr;
    Snapshot* argumentCopy = nullptr;
    if (format == this) {
        formatCopy = new Snapshot(*this);
        if (formatCopy == nullptr) {
            return;
        }
        format = &formatCopy->view;
    }
    for (int i = 0; i < count; ++i) {
        if (args[i].kind == Arg::LSTRING && args[i].s == this && argumentCopy == nullptr) {
            argumentCopy = new Snapshot(*this);
        }
    }
    // Only the width is kept, read before the flags are replaced. Codes are switched on because
    // PutCode writes escaped text that must be read back as codes.
    const bool wide = IsWide();
    FreeOwnSlots();
    // With a pointer left here SetChar would write into the outside characters instead of the
    // pool.
    m_Chars = nullptr;
    m_Flags = static_cast<uint8_t>((wide ? FLAG_WIDE : 0) | FLAG_CODES);

    // The argument of a code, when the caller passed one of the right kind.
    auto argument = [&](int32_t kind, uint32_t number, bool accepted) -> const Arg* {
        if (number >= static_cast<uint32_t>(count)) {
            DebugPrint("WARNING: lstring::Format: a %s code names argument %d of %d\n", KindName(kind),
                       static_cast<int>(number) + 1, count);
            return nullptr;
        }
        if (!accepted) {
            DebugPrint("WARNING: lstring::Format: argument %d does not match its %s code\n",
                       static_cast<int>(number) + 1, KindName(kind));
            return nullptr;
        }
        return &args[number];
    };
    // The caller's kind test is evaluated before argument() runs its range check, so a number out
    // of range must not index args; -1 equals no Arg kind.
    auto kindOf = [&](uint32_t number) -> int {
        return number < static_cast<uint32_t>(count) ? args[number].kind : -1;
    };

    int32_t in = 0;
    int32_t out = 0;
    // The longest result is a large negative float under "%f": a sign, 39 digits, a point and 6
    // decimals make 47 characters, which fits here and within APPEND_LIMIT.
    char number[64];
    for (;;) {
        uint32_t value = 0;
        const int32_t kind = format->NextCode(&value, &in);
        if (kind == CODE_END) {
            break;
        }
        switch (kind) {
        case CODE_INT_ARG:
            if (const Arg* a = argument(kind, value, kindOf(value) == Arg::INT)) {
                snprintf(number, sizeof(number), "%d", a->i);
                AppendAscii(number, &out);
            }
            break;
        case CODE_FLOAT_ARG:
            if (const Arg* a = argument(kind, value, kindOf(value) == Arg::FLOAT)) {
                snprintf(number, sizeof(number), "%f", static_cast<double>(a->f));
                AppendAscii(number, &out);
            }
            break;
        case CODE_GLYPH_ARG:
            if (const Arg* a = argument(kind, value, kindOf(value) == Arg::INT)) {
                const uint32_t limit = wide ? 0xFFFFu : 0xFFu;
                // Glyph 0 would act as a terminator inside the text, and one above the limit would
                // lose its high bits: 300 fits a 16-bit string but not an 8-bit one.
                if (a->i <= 0 || static_cast<uint32_t>(a->i) > limit) {
                    DebugPrint("WARNING: lstring::Format: glyph %d does not fit the string\n", a->i);
                } else {
                    PutCode(CODE_GLYPH, static_cast<uint32_t>(a->i), &out);
                }
            }
            break;
        case CODE_LSTRING_ARG:
            if (const Arg* a = argument(kind, value, kindOf(value) == Arg::LSTRING)) {
                const lstring* inner = a->s == this && argumentCopy ? &argumentCopy->view : a->s;
                if (inner != nullptr) {
                    // The inner text is copied code by code rather than by character, so a '#'
                    // from a string with codes off is doubled and still shows as '#'.
                    int32_t at = 0;
                    for (;;) {
                        uint32_t v = 0;
                        const int32_t k = inner->NextCode(&v, &at);
                        if (k == CODE_END) {
                            break;
                        }
                        PutCode(k, v, &out); // argument codes and soft hyphens are dropped
                    }
                }
            }
            break;
        case CODE_CHARS_ARG:
            if (const Arg* a =
                    argument(kind, value, kindOf(value) == Arg::CHARS || kindOf(value) == Arg::WIDE_CHARS)) {
                if (a->kind == Arg::WIDE_CHARS) {
                    AppendWide(a->w, &out);
                } else {
                    AppendAscii(a->c, &out);
                }
            }
            break;
        // Codes are written in one spelling, so "#b" becomes "#B"; soft hyphens and unknown codes
        // write nothing.
        default: PutCode(kind, value, &out); break;
        }
    }
    // The terminator; a position just past the last slot reads as the end already.
    if (FindSlot(out) != NO_SLOT) {
        SetChar(0, out);
    }
    // The copies are freed last, because the format and argument views are read throughout the
    // loop.
    delete formatCopy;
    delete argumentCopy;
}
