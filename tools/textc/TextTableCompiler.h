#pragma once
// The text-table compiler: UTF-8 sources to the game's text tables "text%02d%02d.lda"
// (language code, section).
//
// Sources live in one folder per language, named by the language's suffix without its
// underscore (ENG, FRE, GER, ITA, SPA), one file per section named "NN.txt" (00 to 19).
// Each line holds one string:
//
//   ; a comment (blank lines are skipped as well)
//   131 Select
//   0x05000024 Not bound       (a full text id; its section must be the file's)
//   25 #C1
//   @copy ENG [FR]             (start from the English table of the same section,
//                               each non-empty string after the marker text, if any)
//
// The index (decimal or 0x hex) comes first, then blanks, then the text to the end of
// the line (trailing blanks dropped; "# " writes a kept blank). Indices not given hold
// empty strings. Lines after "@copy" replace the copied strings they name.
//
// A table is written with 8-bit Windows-1252 characters when every character fits,
// else with 16-bit characters. A duplicate index, a bad '#' code, a control
// character, invalid UTF-8 or a character outside the 16-bit range fails with the
// file and line.

#include <cstdint>
#include <string>
#include <vector>

namespace textc {

constexpr int kSections = 20;
constexpr int kLanguages = 5;
constexpr uint32_t kMaxIndex = 1u << 20; // far more strings than any table holds

struct Table {
    int language = 0;
    int section = 0;
    std::vector<std::u16string> strings; // by index
    // Where each string was given (source line; 0 for copied or missing strings).
    std::vector<int> lines;
};

// The language code of a folder name ("ENG" 0 ... "SPA" 4, any case); -1 otherwise.
int LanguageCode(const std::string& folderName);
// The folder name of a language code ("ENG" ...); "" outside 0 to 4.
const char* LanguageFolder(int code);

// Parses one source. `english` is the English table of the same section, for "@copy"
// (null when there is none). False with "file:line: reason" in `error`.
bool ParseSource(const std::string& source, const std::string& fileName, int language, int section,
                 const Table* english, Table* out, std::string* error);

// The Windows-1252 byte of a character; false when it has none.
bool ToWindows1252(char16_t c, uint8_t* out);
// True when every string of the table fits Windows-1252 (written 8-bit).
bool FitsWindows1252(const Table& table);
// The ".lda" image of a table.
std::vector<uint8_t> Encode(const Table& table);
// "text%02d%02d.lda"
std::string TableFileName(int language, int section);

// Compiles every source under `langFolder` into `outFolder`, English first. Tables in
// `outFolder` that no source made any more are removed. The names written go into
// `written` when given.
bool CompileFolder(const std::string& langFolder, const std::string& outFolder, std::vector<std::string>* written,
                   std::string* error);

} // namespace textc
