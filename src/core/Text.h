#pragma once
// Localised texts: the per-language text tables "text%02d%02d.lda" (language code,
// section), loaded section by section, and the current language.
//
// A text id holds the section (0 to 19) in its top 8 bits and the index of the string
// in its low 24 bits. Every lookup answers an lstring: the table's entry, or the
// static "undefined" string when the section is not loaded or the index is out of
// range.
//
// Loading is polled: text::LoadSection answers LOAD_BUSY (-1) while the file is being
// read, LOAD_DONE (0) once the section is in place and LOAD_FAILED (-2) when the
// file is missing or damaged; a failed section is left empty (its lookups give
// "undefined"), so that a caller waiting "until not -1" moves on. One file is read at
// a time; it always belongs to the section that opened it.
//
// A table file, little-endian:
//   0   3 bytes   (not read)
//   3   1 byte    '1' for 16-bit characters, anything else for 8-bit
//   4   12 bytes  (not read)
//   16  u32 n     the number of strings
//   20  n x u32   each string's offset from the start of the character data
//   20+4n 4 bytes (not read)
//   24+4n         the character data: zero-terminated strings
// Every count and offset is checked against the file, and every string must end
// inside it; 16-bit strings start on an even offset.
//
// Main thread only.

#include "core/LString.h"

#include <cstdint>

// The current language index, 0 to 4 (English, French, German, Italian, Spanish).
// Written only by the text module.
extern int32_t g_CurrentLanguage;

namespace text {

constexpr int32_t SECTION_COUNT = 20;
constexpr int32_t LANGUAGE_COUNT = 5;
constexpr int32_t LOAD_DONE = 0;
constexpr int32_t LOAD_BUSY = -1;
constexpr int32_t LOAD_FAILED = -2;
constexpr uint32_t MakeId(uint32_t section, uint32_t index) { return (section << 24) | (index & 0xFFFFFFu); }

// One row of the language table; the index is also the code used in file names.
struct Language {
    const char* name;   // "ENGLISH", "FRANCAIS", "DEUTSCH", "ITALIANO", "ESPA\xD1OL" (Windows-1252)
    const char* suffix; // "_ENG", "_FRE", "_GER", "_ITA", "_SPA": language-specific resource names
};
// The row of a language index; null outside 0 to 4.
const Language* GetLanguage(int32_t index);
// The suffix of the current language.
const char* GetLanguageSuffix();

// One loaded section: the file's bytes and an lstring entry for each of its strings.
// The entries point into the buffer and own no pool slots.
class TextSection {
public:
    TextSection();
    virtual ~TextSection();
    TextSection(const TextSection&) = delete;
    TextSection& operator=(const TextSection&) = delete;

    // Takes over `buffer` (MemAlloc'd, `size` bytes of file) and decodes it; false
    // (logged, nothing kept) when the file is damaged.
    bool Decode(uint8_t* buffer, int32_t size, const char* fileName);
    int32_t GetCount() const { return m_Count; }
    bool IsWide() const { return m_Wide != 0; }
    const lstring* GetEntry(uint32_t index) const {
        return index < static_cast<uint32_t>(m_Count) ? &m_Entries[index] : nullptr;
    }

private:
    void Free();

    uint8_t m_Wide;
    int32_t m_Count;
    uint8_t* m_Buffer;
    const uint8_t* m_Offsets;
    const uint8_t* m_Chars;
    lstring* m_Entries;
};

// Polls the load of a section in the current language (see the file comment).
int32_t LoadSection(int32_t section);
// Deletes the loaded section, if any; 0.
int32_t UnloadSection(int32_t section);
// Deletes every loaded section and every section being loaded; 0.
int32_t UnloadAll();
bool IsSectionLoaded(int32_t section);

// The text of an id, or "undefined".
const lstring& Get(uint32_t id);
// The characters of an id's entry when they are 8-bit (GetNarrow) or 16-bit (GetWide); else null.
const char* GetNarrow(uint32_t id);
const char16_t* GetWide(uint32_t id);
// The static "undefined" string (8-bit, codes off).
const lstring& Undefined();

// Formats a text with arguments into `destination` (lstring::Format).
template <class... A>
void Format(lstring* destination, const lstring& format, const A&... args) {
    lstring::Format(destination, format, args...);
}

// The index of a language code in the language table, or -1.
int32_t GetLanguageIndex(int32_t code);
// The code of the current language.
int32_t GetLanguageCode();

// Changes the language, polled like LoadSection: -1 while the loaded sections reload
// in the new language, 0 when done (at once when the language is the current one).
// When nothing is loaded the language is set at once. At the end of a change the
// reload hook is called so that the screens rebuild their texts. An index outside
// 0 to 4 is refused with a log (LOAD_FAILED) unless a change is under way, which a
// call always continues.
int32_t SetLanguage(int32_t index);
bool IsLanguageChanging();

// Called when a language change has finished (the front end asks the state tree to reload).
using ReloadHook = void (*)();
void SetReloadHook(ReloadHook hook);

} // namespace text
