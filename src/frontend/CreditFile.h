#pragma once
// The credits file ("CreditFile" in the credits archive of each language): a byte
// stream of records that the credits screen rolls up the screen.
//
//   header  four decimal digits N (the lines to allocate), then two characters skipped;
//           the records start at byte 6
//   each record starts with its code letter; positions count from the letter:
//   T  four digits L at 1-4, three characters skipped, L bytes of text from 8, three
//      characters skipped: a text line (each byte 0xB7 in it becomes '"')
//   L  two characters skipped, decimal digits from 3, two characters, the letter L,
//      two characters skipped: a line of the localised texts (the digits are its id)
//   S  two characters skipped: a spacer line (its height, nothing drawn)
//   P  two characters skipped: a page break line; page breaks take the section numbers
//      0, 1, 2 ... in turn
//   C  three digits each at 1, 4 and 7 (red, green, blue), two skipped: the colour of
//      the next line only
//   F  one digit n at 1, two skipped: font n - 1 (n 1 to 3) from the next line on
//   M  five characters at 1 read as a decimal number, two skipped: the scale of the
//      next line only
//   E  the end of the records
// Each line takes the font in force and the section of the last page break before it.
//
// The reader stops with a logged error at the first thing it cannot take: a record
// that runs past the data, more line records than the header declares, a text of 200
// bytes or more, a font outside 1 to 3, digits that are not digits, or any other code
// letter. The lines read until then are kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CreditLine {
    // A text takes at most this many bytes with its terminator.
    static constexpr int32_t TEXT_CAPACITY = 200;
    uint32_t textAt = 0; // the text's place in the roll's texts (0: "NO TEXT HERE YET")
    int32_t textId = -1; // the localised text's id; its text is shown instead
    float scale = 1.0f;
    uint8_t localised = 0;
    uint8_t spacer = 0;
    uint8_t pageBreak = 0;
    int32_t section = 0;
    int32_t font = 0; // 0..2
    uint8_t colour[3] = {200, 200, 200};
};

enum class CreditParse : int32_t {
    OK = 0,            // up to "E" or the end of the data
    BAD_HEADER,        // no four digits at the start: no lines
    TRUNCATED,         // a record runs past the data
    TOO_MANY_LINES,    // more line records than declared
    TEXT_TOO_LONG,     // a text of 200 bytes or more
    BAD_NUMBER,        // digits or a number that could not be read
    BAD_FONT,          // a font outside 1 to 3
    UNKNOWN_CODE,      // a code letter outside the table
};

struct CreditRoll {
    static constexpr const char* kNoText = "NO TEXT HERE YET";
    int32_t declared = 0; // the header's line count
    std::vector<CreditLine> lines;
    // The lines' texts one after another, each with its terminator, after the default.
    std::string texts = std::string(kNoText, 17);
    // A line's text (terminated).
    const char* Text(const CreditLine& line) const {
        return line.textAt < texts.size() ? texts.data() + line.textAt : kNoText;
    }
    // How many sections the page breaks opened (one more than the last section number).
    int32_t sections = 1;
};

// Reads the records into `roll` (emptied first). The result says where it stopped;
// anything but OK is logged with the byte offset.
CreditParse ParseCreditRecords(const uint8_t* data, size_t size, CreditRoll* roll);
// The record letters of the stream counted by a plain scan of the same bytes (the
// benchmark's baseline).
int32_t CountCreditRecordLetters(const uint8_t* data, size_t size);
