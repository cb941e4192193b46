/*
 * Turns the credits byte stream into a CreditRoll in one forward pass. ParseCreditRecords checks
 * the header, then switches on each code letter; a case tests the record's length before using it,
 * and either moves `at` past the record or sets `result`, which ends the loop. Records that make a
 * line go through newLine, which enforces the declared count and hands over the font, section,
 * colour and scale gathered so far.
 */
#include "frontend/CreditFile.h"

#include "core/DebugPrint.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 6;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}

    // Subtracts instead of adding, so a huge count cannot wrap round: with size 10 and at 8, a
    // count of 3 fails.
    bool Has(size_t at, size_t count) const { return at <= size && count <= size - at; }
    // `count` decimal digits at `at`; false when they run past the data or are not digits.
    bool Digits(size_t at, size_t count, int32_t* value) const {
        if (!Has(at, count)) return false;
        // Callers ask for at most four digits, so v cannot overflow; *value is written only when
        // all of them were read.
        int32_t v = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t c = data[at + i];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    }
    // At and Ptr do no bounds test; call Has for the bytes first.
    uint8_t At(size_t at) const { return data[at]; }
    const uint8_t* Ptr(size_t at) const { return data + at; }

private:
    const uint8_t* data;
    size_t size;
};

const char* Describe(CreditParse result) {
    switch (result) {
    case CreditParse::BAD_HEADER: return "no line count at the start";
    case CreditParse::TRUNCATED: return "a record runs past the end";
    case CreditParse::TOO_MANY_LINES: return "more lines than the header declares";
    case CreditParse::TEXT_TOO_LONG: return "a text of 200 characters or more";
    case CreditParse::BAD_NUMBER: return "a number that is not one";
    case CreditParse::BAD_FONT: return "a font outside 1 to 3";
    case CreditParse::UNKNOWN_CODE: return "an unknown record letter";
    default: return "";
    }
}

} // namespace

CreditParse ParseCreditRecords(const uint8_t* data, size_t size, CreditRoll* roll) {
    *roll = CreditRoll{};
    // A null pointer counts as no data, so the header test below fails before anything is read.
    const Reader in(data, data != nullptr ? size : 0);
    int32_t declared = 0;
    if (!in.Digits(0, 4, &declared) || !in.Has(4, 2)) {
        DebugPrint("ERROR: the credits file has %s\n", Describe(CreditParse::BAD_HEADER));
        return CreditParse::BAD_HEADER;
    }
    roll->declared = declared;
    roll->lines.reserve(size_t(declared));
    // A text of L bytes adds L + 1 here but takes L + 11 in the file, so the string never has to
    // grow.
    roll->texts.reserve(roll->texts.size() + size);

    // What the next line takes: the font stays, colour and scale go with one line.
    int32_t font = 0;
    int32_t section = 0;
    int32_t nextSection = 0;
    uint8_t colour[3] = {200, 200, 200};
    float scale = 1.0f;
    CreditParse result = CreditParse::OK;
    size_t at = kHeaderBytes;
    // Makes the next line, or sets TOO_MANY_LINES and returns null so that the caller leaves `at`
    // alone. Spacers and page breaks come through here too, so they use up a waiting colour and
    // scale.
    auto newLine = [&]() -> CreditLine* {
        if (int32_t(roll->lines.size()) >= declared) {
            result = CreditParse::TOO_MANY_LINES;
            return nullptr;
        }
        CreditLine& line = roll->lines.emplace_back();
        line.font = font;
        line.section = section;
        std::memcpy(line.colour, colour, sizeof colour);
        line.scale = scale;
        colour[0] = colour[1] = colour[2] = 200;
        scale = 1.0f;
        return &line;
    };
    while (result == CreditParse::OK && in.Has(at, 1)) {
        const uint8_t code = in.At(at);
        if (code == 'E') break;
        switch (code) {
        case 'T': {
            int32_t length = 0;
            if (!in.Has(at, 8)) {
                result = CreditParse::TRUNCATED;
            } else if (!in.Digits(at + 1, 4, &length)) {
                result = CreditParse::BAD_NUMBER;
            } else if (length >= CreditLine::TEXT_CAPACITY) {
                result = CreditParse::TEXT_TOO_LONG;
            } else if (!in.Has(at + 8, size_t(length) + 3)) {
                result = CreditParse::TRUNCATED;
            } else if (CreditLine* line = newLine()) {
                const size_t start = roll->texts.size();
                // An offset, not a pointer, into the shared string. The default text fills the
                // first 17 bytes, so the first text starts at 17 and never at 0.
                line->textAt = uint32_t(start);
                roll->texts.append(reinterpret_cast<const char*>(in.Ptr(at + 8)), size_t(length));
                roll->texts.push_back('\0');
                // The byte that stands for a quote in the file.
                char* const end = roll->texts.data() + start + length;
                // The search resumes after each hit and has no bytes left at `end`, so the
                // terminator is never touched.
                for (char* c = end - length; (c = static_cast<char*>(std::memchr(c, 0xB7, size_t(end - c)))) != nullptr;) {
                    *c++ = '"';
                }
                at += 8 + size_t(length) + 3;
            }
            break;
        }
        case 'L': {
            size_t end = at + 3;
            int32_t id = 0;
            // Nine digits at most keep the id within int32_t.
            while (in.Has(end, 1) && in.At(end) >= '0' && in.At(end) <= '9' && end - (at + 3) < 9) {
                id = id * 10 + (in.At(end) - '0');
                ++end;
            }
            // With the record at 6 and id 42, the digits sit at 9 and 10, `end` is 11, the closing
            // L is at 13 and the next record at 16.
            if (!in.Has(at, 3) || !in.Has(end, 5)) {
                result = CreditParse::TRUNCATED;
            } else if (end == at + 3 || in.At(end + 2) != 'L') {
                result = CreditParse::BAD_NUMBER;
            } else if (CreditLine* line = newLine()) {
                line->localised = 1;
                line->textId = id;
                at = end + 5;
            }
            break;
        }
        case 'S':
        case 'P':
            if (!in.Has(at, 3)) {
                result = CreditParse::TRUNCATED;
            } else if (CreditLine* line = newLine()) {
                if (code == 'S') {
                    line->spacer = 1;
                } else {
                    line->pageBreak = 1;
                    // newLine gave the break the section before it; it belongs to the one it
                    // opens. The first break takes 0, the second 1.
                    line->section = nextSection;
                    section = nextSection++;
                    roll->sections = nextSection + 1;
                }
                at += 3;
            }
            break;
        case 'C': {
            int32_t rgb[3] = {};
            if (!in.Has(at, 12)) {
                result = CreditParse::TRUNCATED;
            } else if (!in.Digits(at + 1, 3, &rgb[0]) || !in.Digits(at + 4, 3, &rgb[1]) ||
                       !in.Digits(at + 7, 3, &rgb[2]) || rgb[0] > 255 || rgb[1] > 255 || rgb[2] > 255) {
                result = CreditParse::BAD_NUMBER;
            } else {
                for (int i = 0; i < 3; ++i) colour[i] = uint8_t(rgb[i]);
                at += 12;
            }
            break;
        }
        case 'F': {
            int32_t n = 0;
            if (!in.Has(at, 4)) {
                result = CreditParse::TRUNCATED;
            } else if (!in.Digits(at + 1, 1, &n)) {
                result = CreditParse::BAD_NUMBER;
            } else if (n < 1 || n > 3) {
                result = CreditParse::BAD_FONT;
            } else {
                font = n - 1;
                at += 4;
            }
            break;
        }
        case 'M': {
            if (!in.Has(at, 8)) {
                result = CreditParse::TRUNCATED;
                break;
            }
            // The sixth byte stays zero and ends the string for strtod, which the file's own bytes
            // do not.
            char number[6] = {};
            std::memcpy(number, in.Ptr(at + 1), 5);
            char* end = nullptr;
            const double value = std::strtod(number, &end);
            // strtod stops at the first character it cannot use, so 1.5 followed by two letters
            // gives 1.5. The range test is negated so that a NaN fails too.
            if (end == number || !(value > 0.0 && value < 100.0)) {
                result = CreditParse::BAD_NUMBER;
            } else {
                scale = float(value);
                at += 8;
            }
            break;
        }
        default:
            result = CreditParse::UNKNOWN_CODE;
            break;
        }
    }
    if (result != CreditParse::OK) {
        // `at` moves only past accepted records, so this is the offset of the failing record's
        // letter.
        DebugPrint("ERROR: the credits file stops at byte %zu: %s; %zu of %d lines read\n", at, Describe(result),
                   roll->lines.size(), declared);
    }
    return result;
}

// Counts matching bytes wherever they stand, in texts as well, so the result is not the number of
// records.
int32_t CountCreditRecordLetters(const uint8_t* data, size_t size) {
    int32_t count = 0;
    for (size_t i = 0; i < size; ++i) {
        switch (data[i]) {
        case 'T': case 'L': case 'S': case 'P': case 'C': case 'F': case 'M': case 'E': ++count; break;
        default: break;
        }
    }
    return count;
}
