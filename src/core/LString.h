#pragma once
// lstring: the value type of every string shown to the player.
//
// A string either points at characters that live elsewhere (a text table, a literal)
// or keeps characters of its own in the program's pool of 32-byte slots, chained
// through the slot headers. Characters are 8-bit (Windows-1252) or 16-bit (char16_t),
// chosen by a flag. With the codes flag on, '#' starts a control code:
//
//   "##" a plain '#'          "# " a fixed blank        "#B" break opportunity
//   "#N" new line             "#D1".."#D9" (also #d, #I, #i) integer argument
//   "#F1" float argument      "#*1" glyph argument      "#@x" the glyph x
//   "#S1" lstring argument    "#C1" character-string argument
//   "#-" soft hyphen
//
// Formatting fills the argument codes with typed arguments (lstring::Arg): a code
// that names an argument the caller did not pass, or one of another kind, writes
// nothing and logs, so a damaged or mistranslated text can never make the formatter
// read a value as something it is not.
//
// The pool and the strings are used on the main thread only.

#include <cstddef>
#include <cstdint>

class lstring {
public:
    enum Flag : uint8_t {
        FLAG_WIDE = 1u << 0,  // 16-bit characters
        FLAG_CODES = 1u << 1, // '#' control codes are interpreted
    };
    // Kinds of the codes that NextCode reads.
    enum CodeKind : int32_t {
        CODE_PLAIN = 0,
        CODE_BLANK = 1,
        CODE_FIXED_BLANK = 2,
        CODE_BREAK = 3,
        CODE_NEW_LINE = 4,
        CODE_INT_ARG = 5,
        CODE_FLOAT_ARG = 6,
        CODE_GLYPH_ARG = 7,
        CODE_GLYPH = 8,
        CODE_LSTRING_ARG = 9,
        CODE_CHARS_ARG = 10,
        CODE_SOFT_HYPHEN = 11,
        CODE_END = 12,
        // Any other value: '#' followed by that character (the value is '#').
    };
    static constexpr uint16_t NO_SLOT = 0xFFFF;
    static constexpr int SLOT_BYTES = 32;
    static constexpr int MAX_SLOTS = 65535;
    static constexpr int APPEND_LIMIT = 64; // characters taken by AppendAscii/AppendWide
    static constexpr int MAX_ARGUMENTS = 9;

    // One formatting argument, of the kind the caller passes.
    struct Arg {
        enum Kind : uint8_t { INT, FLOAT, LSTRING, CHARS, WIDE_CHARS };
        Kind kind;
        union {
            int32_t i;
            float f;
            const lstring* s;
            const char* c;
            const char16_t* w;
        };
        Arg(int32_t value) : kind(INT), i(value) {}
        Arg(uint32_t value) : kind(INT), i(static_cast<int32_t>(value)) {}
        Arg(float value) : kind(FLOAT), f(value) {}
        Arg(double value) : kind(FLOAT), f(static_cast<float>(value)) {}
        Arg(const lstring* value) : kind(LSTRING), s(value) {}
        Arg(const lstring& value) : kind(LSTRING), s(&value) {}
        Arg(const char* value) : kind(CHARS), c(value) {}
        Arg(const char16_t* value) : kind(WIDE_CHARS), w(value) {}
    };

    // Empty: no characters, no slots, flags 0.
    lstring();
    // Empty, 16-bit when `wide`, codes on.
    explicit lstring(bool wide);
    // On characters that live elsewhere (not copied, not owned).
    lstring(const char* chars, bool codes);
    lstring(const char16_t* chars, bool codes);
    // Codes on, then Assign.
    lstring(const lstring& other);
    // An 8-bit string with codes on, filled by formatting.
    template <class... A>
    lstring(const lstring& format, const A&... args) : lstring(false) {
        Format(format, args...);
    }
    ~lstring();
    lstring& operator=(const lstring& other);

    // Frees the slot chain and resets to empty (null characters, flags 0, no slots).
    void Clear();

    // The character at `index` (0 past the end or for an empty string).
    uint32_t GetChar(int32_t index) const;
    // Stores a character. A string that points at characters writes into them (they
    // must be writable); otherwise the character goes into the pool, taking slots as
    // the index grows. False when no slot was free (the character is not stored).
    bool SetChar(uint32_t character, int32_t index);
    // Characters before the terminator.
    int32_t Length() const;
    // At most capacity - 1 characters (as 8-bit or 16-bit values) and a terminator;
    // returns the count copied.
    int32_t ToAscii(char* buffer, int32_t capacity) const;
    int32_t ToWide(char16_t* buffer, int32_t capacity) const;
    // True when every character matches `text` up to this string's end (at most 128)
    // and the text has a blank or its terminator there.
    bool EqualsWide(const char16_t* text) const;
    // Frees the slots and copies the flags; a string that points at characters is
    // copied as a pointer, one in the pool character by character into new slots.
    void Assign(const lstring& other);

    // Reads the code at `position`, moves the position past it and returns its kind.
    int32_t NextCode(uint32_t* value, int32_t* position) const;
    // Writes a code of kind 0 (a '#' doubled), 1, 2, 3, 4 or 8 at the position and
    // moves the position on; other kinds write nothing.
    void PutCode(int32_t kind, uint32_t value, int32_t* position);
    // At most APPEND_LIMIT characters of the text, each '#' doubled.
    void AppendAscii(const char* text, int32_t* position);
    void AppendWide(const char16_t* text, int32_t* position);

    // Formats `format` with the arguments into this string (see the file comment).
    // Without a format the string is cleared.
    void FormatV(const lstring* format, const Arg* args, int count);
    template <class... A>
    void Format(const lstring& format, const A&... args) {
        const Arg list[] = {Arg(args)..., Arg(0)}; // the last one only keeps the array non-empty
        FormatV(&format, list, static_cast<int>(sizeof...(A)));
    }
    // Formats into `destination`.
    template <class... A>
    static void Format(lstring* destination, const lstring& format, const A&... args) {
        if (destination) {
            destination->Format(format, args...);
        }
    }

    // Not supported: logs only.
    void SetString(const char16_t* text);

    bool IsWide() const { return (m_Flags & FLAG_WIDE) != 0; }
    bool HasCodes() const { return (m_Flags & FLAG_CODES) != 0; }
    uint8_t GetFlags() const { return m_Flags; }
    // The characters a string points at; null for a string in the pool.
    const void* GetChars() const { return m_Chars; }
    bool OwnsSlots() const { return m_OwnsSlots != 0; }
    uint16_t GetFirstSlot() const { return m_FirstSlot; }
    // Slots in this string's chain.
    int32_t CountSlots() const;

    // The pool. InitSlots allocates `count` slots (at most MAX_SLOTS), releasing an
    // older pool first; Release frees it and logs the worst-case slot use. Strings
    // still owning slots then own nothing (they must not outlive the pool in use).
    static bool InitSlots(int32_t count);
    static void Release();
    static int32_t GetSlotCount();
    static int32_t GetSlotsInUse();
    static int32_t GetWorstCaseSlots();

private:
    static int32_t CharsPerSlot(bool wide) { return wide ? SLOT_BYTES / 2 : SLOT_BYTES; }
    static uint16_t AllocSlot();
    static void FreeSlots(uint16_t slot);
    // The slot holding character `index`; NO_SLOT when the chain is shorter.
    uint16_t FindSlot(int32_t index) const;
    void FreeOwnSlots();

    const void* m_Chars;
    uint8_t m_Flags;
    uint8_t m_OwnsSlots;
    uint16_t m_FirstSlot;
};
