/*
 * Turns the text source of the credits into the bytes of the credits file in two passes.
 * ParseSource reads one record per line, converts and range-checks its values and stops at the
 * first bad line; Build then prints the records in the same order behind a count of the line
 * records. Build checks nothing itself: its fixed-width fields hold only because ParseSource has
 * already bounded the values. The two share no state besides the vector of records.
 */
#include "CreditWriter.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace creditwriter {

namespace {

// Counted in bytes after the conversion, so an accented letter of two UTF-8 bytes counts once.
constexpr size_t kMaxText = 199;
// The largest count that fits the four digits at the head of the file.
constexpr int kMaxLines = 9999;

// UTF-8 to Windows-1252 for the characters both share below 256 (Latin-1) and the
// usual punctuation above it; false for anything else.
bool ToWindows1252(const std::string& utf8, std::string* out, std::string* why) {
    out->clear();
    // The step is missing here because i moves on by n, the length of the sequence just decoded.
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = uint8_t(utf8[i]);
        uint32_t cp = 0;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // The lead byte gives the upper five bits, the next byte the lower six: C3 A9 gives
            // 0xC0 | 0x29 = 0xE9.
            cp = (uint32_t(c & 0x1F) << 6) | (uint8_t(utf8[i + 1]) & 0x3F);
            n = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            // Four, six and six bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(uint8_t(utf8[i + 1]) & 0x3F) << 6) |
                 (uint8_t(utf8[i + 2]) & 0x3F);
            n = 3;
        } else {
            *why = "text that is not UTF-8";
            // Reached by sequences of four bytes too, by a stray continuation byte, and by a lead
            // byte too close to the end of the text.
            return false;
        }
        uint8_t byte = 0;
        if (cp >= 0x100) {
            // The characters Windows-1252 keeps in 0x80-0x9F.
            static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
            // The position in the table gives the byte: 0x2019 stands at 18 and becomes 0x92. The
            // zero entries cannot match, as cp is at least 0x100 here.
            for (int k = 0; k < 32 && byte == 0; ++k) {
                if (kHigh[k] == cp) byte = uint8_t(0x80 + k);
            }
            if (byte == 0) {
                *why = "a character outside Windows-1252";
                return false;
            }
        } else if (cp == 0xB7) {
            *why = "a middle dot (the byte that stands for '\"')";
            return false;
        } else if (cp == '"') {
            // A plain quote would look like the one that closes the text in its T record. As 0xB7
            // now means a quote, a real middle dot is refused above.
            byte = 0xB7;
        } else if (cp >= 0x20 && cp < 0x100 && !(cp >= 0x7F && cp < 0xA0)) {
            // Both character sets agree on these codes. Control characters, a tab inside a text
            // included, fall to the refusal below.
            byte = uint8_t(cp);
        } else {
            *why = "a character outside Windows-1252";
            return false;
        }
        out->push_back(char(byte));
        i += n;
    }
    return true;
}

// Base 0 takes decimal and 0x hex, and reads a leading zero as octal, so 010 is 8. The whole word
// must be used up: 12x is refused.
bool ReadNumber(std::istringstream& words, uint32_t* value) {
    std::string word;
    if (!(words >> word)) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 0);
    if (end == word.c_str() || *end != '\0' || v > 0xFFFFFFFFul) return false;
    *value = uint32_t(v);
    return true;
}

void Append(std::vector<uint8_t>* out, const std::string& bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }

} // namespace

bool IsLineRecord(char code) { return code == 'T' || code == 'L' || code == 'S' || code == 'P'; }

bool ParseSource(const std::string& text, std::vector<Record>* records, std::string* error) {
    records->clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0, lineRecords = 0;
    // Captures number by reference, so each message names the line being read at that moment.
    // Blank and comment lines count as well.
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // A source with CR LF endings leaves the CR on the line; in a text it would be refused as
        // a control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Only a '#' that opens the line starts a comment; one inside a text is kept.
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line.substr(first));
        std::string kind;
        words >> kind;
        Record r;
        if (kind == "text") {
            std::string rest;
            // The rest of the line is taken whole to keep the blanks between words. Leading blanks
            // go, trailing ones stay, and no words at all make an empty text.
            std::getline(words, rest);
            const size_t start = rest.find_first_not_of(" \t");
            rest = start == std::string::npos ? "" : rest.substr(start);
            std::string why;
            if (!ToWindows1252(rest, &r.text, &why)) return fail(why);
            if (r.text.size() > kMaxText) return fail("a text longer than 199 characters");
            r.code = 'T';
        } else if (kind == "localised") {
            if (!ReadNumber(words, &r.number) || r.number > 999999999u) return fail("expected a text id");
            r.code = 'L';
        } else if (kind == "spacer") {
            r.code = 'S';
        } else if (kind == "page") {
            r.code = 'P';
        } else if (kind == "colour") {
            uint32_t rgb[3] = {};
            for (uint32_t& c : rgb) {
                // Checked before narrowing to a byte, where 256 would turn into 0.
                if (!ReadNumber(words, &c) || c > 255) return fail("expected three colour values of 0 to 255");
            }
            for (int i = 0; i < 3; ++i) r.rgb[i] = uint8_t(rgb[i]);
            r.code = 'C';
        } else if (kind == "font") {
            if (!ReadNumber(words, &r.number) || r.number < 1 || r.number > 3) return fail("expected a font of 1 to 3");
            r.code = 'F';
        } else if (kind == "scale") {
            // The upper bound keeps the printed scale within five characters.
            if (!(words >> r.scale) || !(r.scale > 0.0f && r.scale < 99.99f)) {
                return fail("expected a scale above 0 and below 99.99");
            }
            r.code = 'M';
        } else {
            return fail("unknown record \"" + kind + "\"");
        }
        std::string extra;
        // A text has already taken the rest of its line; the other kinds must have nothing left.
        if (r.code != 'T' && (words >> extra)) return fail("unexpected \"" + extra + "\"");
        if (IsLineRecord(r.code) && ++lineRecords > kMaxLines) return fail("more than 9999 lines");
        records->push_back(r);
    }
    // Colour, font and scale records alone show nothing. The message has no line number because it
    // concerns the whole source.
    if (lineRecords == 0) {
        *error = "no line to roll";
        return false;
    }
    return true;
}

std::vector<uint8_t> Build(const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    int lineRecords = 0;
    for (const Record& r : records) lineRecords += IsLineRecord(r.code) ? 1 : 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d\r\n", lineRecords);
    Append(&out, buffer);
    for (const Record& r : records) {
        switch (r.code) {
        case 'T':
            // The length is in converted bytes: Hello becomes T0005, two blanks and "Hello".
            std::snprintf(buffer, sizeof buffer, "T%04d  \"", int(r.text.size()));
            Append(&out, buffer);
            Append(&out, r.text);
            Append(&out, "\"\r\n");
            break;
        case 'L':
            std::snprintf(buffer, sizeof buffer, "L  %u  L\r\n", r.number);
            Append(&out, buffer);
            break;
        case 'S': Append(&out, "S\r\n"); break;
        case 'P': Append(&out, "P\r\n"); break;
        case 'C':
            // No separators stand between the values, so each needs its three digits: 255 128 0
            // becomes C255128000.
            std::snprintf(buffer, sizeof buffer, "C%03u%03u%03u\r\n", r.rgb[0], r.rgb[1], r.rgb[2]);
            Append(&out, buffer);
            break;
        case 'F':
            std::snprintf(buffer, sizeof buffer, "F%u\r\n", r.number);
            Append(&out, buffer);
            break;
        // The formats change at 9.9995 and not at 10 because 9.9996 with three decimals would
        // round to 10.000, six characters.
        case 'M':
            // Five characters: three decimals below 10, two from 10.
            std::snprintf(buffer, sizeof buffer, r.scale < 9.9995f ? "M%5.3f\r\n" : "M%5.2f\r\n", double(r.scale));
            Append(&out, buffer);
            break;
        default: break;
        }
    }
    // The end mark carries no CR LF.
    out.push_back('E');
    return out;
}

} // namespace creditwriter
