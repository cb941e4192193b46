#pragma once
// Writer of the credits file ("CreditFile", the file the credits screen rolls) from a
// text source of one record per line ("#" starts a comment, blank lines are skipped):
//   text WORDS...          a line of text (UTF-8 in the source; written in Windows-1252,
//                          at most 199 bytes; a '"' is written as the byte 0xB7)
//   localised ID           a line of the localised texts (ID decimal or 0x hex)
//   spacer                 an empty line of the current font's height
//   page                   a page break
//   colour R G B           the colour of the next line (0 to 255 each)
//   font N                 font N (1 to 3) from the next line on
//   scale S                the scale of the next line (above 0, below 99.99)
// The file: the count of line records (text, localised, spacer, page) as four digits and
// CR LF, the records as the credits screen reads them (each ending CR LF), then "E".

#include <cstdint>
#include <string>
#include <vector>

namespace creditwriter {

struct Record {
    char code = 'T';
    std::string text;       // T: Windows-1252 bytes
    uint32_t number = 0;    // L: the text id; F: the font
    uint8_t rgb[3] = {};    // C
    float scale = 1.0f;     // M
};

// False (with the line number and the reason) on a bad line, more than 9999 lines or
// nothing to roll.
bool ParseSource(const std::string& text, std::vector<Record>* records, std::string* error);
std::vector<uint8_t> Build(const std::vector<Record>& records);
// A line record of the file (T, L, S, P).
bool IsLineRecord(char code);

} // namespace creditwriter
