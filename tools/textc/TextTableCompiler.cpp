/*
 * Compiles folders of UTF-8 string sources into binary text tables, one for each language and
 * section. The folder pass first collects and checks the source names, then parses each source
 * into a table of 16-bit strings, encodes it and writes it out, and at the end removes tables that
 * no longer have a source. English is compiled first and its tables are kept, because a source in
 * another language may start as a copy of the English table of its section. A table is stored in
 * Windows-1252 when all its characters fit and in 16-bit units otherwise. Parse errors carry the
 * file and line.
 */
#include "TextTableCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace textc {
namespace {
namespace fs = std::filesystem;

// The position is the language code written into tables and file names. English must stay at 0:
// parsing and the compile order both test or rely on that value.
const char* const kFolders[kLanguages] = {"ENG", "FRE", "GER", "ITA", "SPA"};

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page defines no character.
const char16_t kHighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string Where(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

// Decodes UTF-8 into 16-bit units, refusing what a table cannot hold.
bool DecodeUtf8(const std::string& text, std::u16string* out, std::string* why) {
    out->clear();
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0;
        int extra = 0;
        // The lead byte gives the number of continuation bytes and the top bits of the character;
        // a continuation byte in the lead position falls through to the error.
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1Fu;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0Fu;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07u;
            extra = 3;
        } else {
            *why = "invalid UTF-8";
            return false;
        }
        // The last byte of the sequence must lie inside the text, or the loop below would read
        // past it. E2 82 at the end of a text has i + 2 equal to the size and is refused.
        if (i + static_cast<size_t>(extra) >= text.size() && extra > 0) {
            *why = "invalid UTF-8 (cut short)";
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const uint8_t c = static_cast<uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                *why = "invalid UTF-8";
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // The smallest character that needs each length, indexed by the continuation count. It
        // refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogate values are refused
        // beside it.
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *why = "invalid UTF-8";
            return false;
        }
        if (cp > 0xFFFF) {
            char buf[64];
            snprintf(buf, sizeof(buf), "character U+%04X cannot be written (beyond 16 bits)", cp);
            *why = buf;
            return false;
        }
        // Refusing controls also keeps zero out of the strings, where Encode uses it as the
        // terminator. A tab inside a text is refused as well.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            char buf[64];
            snprintf(buf, sizeof(buf), "control character U+%04X", cp);
            *why = buf;
            return false;
        }
        out->push_back(static_cast<char16_t>(cp));
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Checks the '#' codes of a text; false with the reason.
bool CheckCodes(const std::u16string& s, std::string* why) {
    // The codes are only checked and stay in the string as written.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'#') {
            continue;
        }
        if (i + 1 >= s.size()) {
            *why = "bad '#' code: '#' at the end of the text (write \"##\" for a '#')";
            return false;
        }
        const char16_t c = s[i + 1];
        switch (c) {
        case u'#': case u' ': case u'B': case u'b': case u'N': case u'n': case u'-':
            // Steps over the second character so it cannot begin a code itself: "##D" is a literal
            // '#' followed by D, and "###" fails on its third '#'.
            ++i;
            break;
        case u'@':
            if (i + 2 >= s.size()) {
                *why = "bad '#' code: \"#@\" needs a glyph character";
                return false;
            }
            // Whatever follows "#@" is taken as the glyph, even another '#'.
            i += 2;
            break;
        case u'D': case u'd': case u'I': case u'i': case u'F': case u'f': case u'*':
        case u'S': case u's': case u'C': case u'c':
            // The argument is a single digit: "#S12" is argument 1 followed by a plain '2', and
            // "#S0" is refused.
            if (i + 2 >= s.size() || s[i + 2] < u'1' || s[i + 2] > u'9') {
                *why = std::string("bad '#' code: \"#") + static_cast<char>(c) + "\" needs an argument number 1 to 9";
                return false;
            }
            i += 2;
            break;
        default: {
            char buf[80];
            // Characters beyond ASCII are shown as "?". The temporary string lives until snprintf
            // returns, so its pointer stays valid for the call.
            snprintf(buf, sizeof(buf), "bad '#' code \"#%s\" (write \"##\" for a '#')",
                     c < 0x80 ? std::string(1, static_cast<char>(c)).c_str() : "?");
            *why = buf;
            return false;
        }
        }
    }
    return true;
}

// Accepts a decimal or 0x-prefixed number, either a plain index or a full text id with the section
// in its top byte. *index is set only on success.
bool ParseIndex(const std::string& word, int section, uint32_t* index, std::string* why) {
    if (word.empty()) {
        *why = "missing index";
        return false;
    }
    // A bare "0x" has no digits after it, so it is read as decimal and refused at the 'x'.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    uint64_t value = 0;
    for (size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        const char c = word[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && std::isxdigit(static_cast<unsigned char>(c))) {
            digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        }
        if (digit < 0) {
            *why = "bad index \"" + word + "\"";
            return false;
        }
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Testing after each digit keeps value within 32 bits, so the next multiplication cannot
        // overflow its 64 bits.
        if (value > 0xFFFFFFFFull) {
            *why = "index \"" + word + "\" is too large";
            return false;
        }
    }
    // In section 3, 0x0300000A passes and becomes index 10. An id of section 0 has a zero top byte
    // and so already reads as a plain index.
    if (value >= (1u << 24)) {
        // A full text id: its section byte must be the file's.
        if ((value >> 24) != static_cast<uint64_t>(section)) {
            *why = "text id " + word + " is not in section " + std::to_string(section);
            return false;
        }
        value &= 0xFFFFFFu;
    }
    // Checked after the section byte is removed, so both forms obey the same bound; it also limits
    // how far one entry can grow the table.
    if (value >= kMaxIndex) {
        *why = "index " + word + " is beyond " + std::to_string(kMaxIndex - 1);
        return false;
    }
    *index = static_cast<uint32_t>(value);
    return true;
}

void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    (*out)[at] = static_cast<uint8_t>(v);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
    (*out)[at + 2] = static_cast<uint8_t>(v >> 16);
    (*out)[at + 3] = static_cast<uint8_t>(v >> 24);
}

// Reads in binary mode, so CRLF line ends reach ParseSource, which strips them. An empty file
// gives an empty text and still succeeds.
bool ReadWholeFile(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}
} // namespace

// Ignores case, so "eng" and "ENG" both give 0; -1 means no known language. Both folder names and
// the word after "@copy" go through here.
int LanguageCode(const std::string& folderName) {
    std::string upper = folderName;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (int i = 0; i < kLanguages; ++i) {
        if (upper == kFolders[i]) {
            return i;
        }
    }
    return -1;
}

const char* LanguageFolder(int code) { return code >= 0 && code < kLanguages ? kFolders[code] : ""; }

std::string TableFileName(int language, int section) {
    char name[32];
    // Language 1, section 3 gives "text0103.lda". The clean-up in CompileFolder recognizes tables
    // by this 12-character shape, so the two must change together.
    snprintf(name, sizeof(name), "text%02d%02d.lda", language, section);
    return name;
}

// Fills *out from one source. english is the finished English table of the same section, or null
// when there is none, which matters only if the source says "@copy". *out is reset first and may
// be partly filled when the result is false.
bool ParseSource(const std::string& source, const std::string& fileName, int language, int section,
                 const Table* english, Table* out, std::string* error) {
    *out = Table();
    out->language = language;
    out->section = section;
    std::map<uint32_t, int> given; // index -> line
    bool entriesSeen = false;
    size_t start = 0;
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3; // a byte-order mark
    }
    int lineNumber = 0;
    // The "<=" lets an empty source or a final line without a newline take its turn; after the
    // last piece start is one past the size and the loop ends.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) {
            end = source.size();
        }
        std::string line = source.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        size_t p = line.find_first_not_of(" \t");
        // A ';' starts a comment only as the first visible character; later in a line it belongs
        // to the text.
        if (p == std::string::npos || line[p] == ';') {
            continue;
        }
        const size_t wordEnd = line.find_first_of(" \t", p);
        const std::string word = line.substr(p, wordEnd == std::string::npos ? std::string::npos : wordEnd - p);
        // An index with nothing after it gives an empty text. After "@copy" this is how a source
        // blanks a copied string.
        const size_t textStart = wordEnd == std::string::npos ? line.size() : line.find_first_not_of(" \t", wordEnd);
        const std::string rest = textStart == std::string::npos ? "" : line.substr(textStart);
        if (word == "@copy") {
            const size_t langEnd = rest.find_first_of(" \t");
            const std::string from = rest.substr(0, langEnd);
            std::string marker =
                langEnd == std::string::npos ? "" : rest.substr(rest.find_first_not_of(" \t", langEnd));
            if (LanguageCode(from) != 0) {
                *error = Where(fileName, lineNumber) + "only English tables can be copied (\"@copy ENG\")";
                return false;
            }
            if (language == 0) {
                *error = Where(fileName, lineNumber) + "an English table cannot be a copy";
                return false;
            }
            // The copy replaces the whole string list, so earlier entries would be lost. The flag
            // is also set by a copy, which refuses a second one.
            if (entriesSeen) {
                *error = Where(fileName, lineNumber) + "\"@copy\" must come before the strings";
                return false;
            }
            if (english == nullptr) {
                *error = Where(fileName, lineNumber) + "there is no English table of section " +
                         std::to_string(section) + " to copy";
                return false;
            }
            std::u16string prefix;
            std::string why;
            // The marker goes in front of the copied strings, so it must pass the same character
            // and code checks as an entry.
            if (!DecodeUtf8(marker, &prefix, &why) || !CheckCodes(prefix, &why)) {
                *error = Where(fileName, lineNumber) + why;
                return false;
            }
            if (!prefix.empty()) {
                prefix += u' ';
            }
            out->strings = english->strings;
            for (std::u16string& s : out->strings) {
                // Unused indexes are empty strings and stay empty instead of gaining the marker.
                if (!s.empty()) {
                    s = prefix + s;
                }
            }
            out->lines.assign(out->strings.size(), 0);
            entriesSeen = true;
            continue;
        }
        if (word[0] == '@') {
            *error = Where(fileName, lineNumber) + "unknown directive \"" + word + "\"";
            return false;
        }
        uint32_t index = 0;
        std::string why;
        if (!ParseIndex(word, section, &index, &why)) {
            *error = Where(fileName, lineNumber) + why;
            return false;
        }
        // Compares the parsed number, so in section 3 "10", "0x0A" and "0x0300000A" count as the
        // same index.
        const auto seen = given.find(index);
        if (seen != given.end()) {
            *error = Where(fileName, lineNumber) + "index " + std::to_string(index) + " is given twice (first at line " +
                     std::to_string(seen->second) + ")";
            return false;
        }
        given[index] = lineNumber;
        std::u16string text;
        if (!DecodeUtf8(rest, &text, &why) || !CheckCodes(text, &why)) {
            *error = Where(fileName, lineNumber) + why;
            return false;
        }
        if (out->strings.size() <= index) {
            out->strings.resize(index + 1);
            out->lines.resize(index + 1, 0);
        }
        out->strings[index] = text;
        out->lines[index] = lineNumber;
        entriesSeen = true;
    }
    return true;
}

// Codes below 0x80 and from 0xA0 to 0xFF keep their value; others are looked up in kHighTable,
// where U+201C sits at position 19 and becomes 0x93. On false *out is left alone.
bool ToWindows1252(char16_t c, uint8_t* out) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        *out = static_cast<uint8_t>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] != 0 && kHighTable[i] == c) {
            *out = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool FitsWindows1252(const Table& table) {
    uint8_t b = 0;
    for (const std::u16string& s : table.strings) {
        for (char16_t c : s) {
            if (!ToWindows1252(c, &b)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<uint8_t> Encode(const Table& table) {
    // One character outside Windows-1252 makes the whole table 16-bit, since the format is marked
    // once for the file.
    const bool wide = !FitsWindows1252(table);
    const uint32_t n = static_cast<uint32_t>(table.strings.size());
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    for (const std::u16string& s : table.strings) {
        // Offsets count bytes from the start of the string data. "Hi", "" and "A" give 0, 3 and 4
        // in the narrow form and 0, 6 and 8 in the wide one, because each string carries a
        // terminator.
        offsets.push_back(static_cast<uint32_t>(data.size()));
        for (char16_t c : s) {
            if (wide) {
                data.push_back(static_cast<uint8_t>(c));
                data.push_back(static_cast<uint8_t>(c >> 8));
            } else {
                uint8_t b = 0;
                // The result needs no check: the narrow form is chosen only after every character
                // has been converted successfully.
                ToWindows1252(c, &b);
                data.push_back(b);
            }
        }
        data.insert(data.end(), wide ? 2 : 1, 0);
    }
    // The offsets begin at byte 20 and the string data at 24 + 4n, so four zero bytes lie between
    // them. With three strings the offsets end at 32 and the data begins at 36.
    std::vector<uint8_t> out(24 + 4 * static_cast<size_t>(n), 0);
    out[0] = 'L';
    out[1] = 'D';
    out[2] = 'A';
    out[3] = wide ? '1' : '0';
    PutU32(&out, 4, static_cast<uint32_t>(table.language));
    PutU32(&out, 8, static_cast<uint32_t>(table.section));
    PutU32(&out, 12, static_cast<uint32_t>(data.size()));
    PutU32(&out, 16, n);
    for (uint32_t i = 0; i < n; ++i) {
        PutU32(&out, 20 + 4 * static_cast<size_t>(i), offsets[i]);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool CompileFolder(const std::string& langFolder, const std::string& outFolder, std::vector<std::string>* written,
                   std::string* error) {
    std::error_code ec;
    // sources[language][section]
    std::map<int, std::map<int, fs::path>> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(langFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') {
            continue;
        }
        const int language = LanguageCode(name);
        if (!entry.is_directory() || language < 0) {
            // A stray folder is an error, so a misspelled language name is not passed over
            // silently; a plain file is ignored.
            if (entry.is_directory()) {
                *error = entry.path().string() + ": not a language folder (ENG, FRE, GER, ITA or SPA)";
                return false;
            }
            continue; // notes beside the language folders
        }
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), ec)) {
            const std::string fileName = file.path().filename().string();
            if (fileName.empty() || fileName[0] == '.') {
                continue;
            }
            // The length test comes first so the characters read after it exist. "07.txt" gives
            // section 7, while "7.txt" and "07.TXT" are refused.
            const bool named = fileName.size() == 6 && std::isdigit(static_cast<unsigned char>(fileName[0])) &&
                               std::isdigit(static_cast<unsigned char>(fileName[1])) && fileName.substr(2) == ".txt";
            const int section = named ? (fileName[0] - '0') * 10 + (fileName[1] - '0') : -1;
            if (section < 0 || section >= kSections) {
                *error = file.path().string() + ": sources are named NN.txt with a section 00 to 19";
                return false;
            }
            sources[language][section] = file.path();
        }
    }
    if (ec) {
        *error = langFolder + ": " + ec.message();
        return false;
    }
    fs::create_directories(outFolder, ec);
    std::map<int, Table> english;
    std::set<std::string> made;
    // The ordered map visits language 0 before the others, so by the time a source says "@copy
    // ENG" the English tables are in the map below.
    for (const auto& [language, sections] : sources) { // English (0) first
        for (const auto& [section, path] : sections) {
            std::string source;
            if (!ReadWholeFile(path, &source)) {
                *error = path.string() + ": cannot be read";
                return false;
            }
            // A missing English table is passed on as null and is no error here; ParseSource
            // complains only if the source asks for a copy.
            const auto found = english.find(section);
            Table table;
            if (!ParseSource(source, path.string(), language, section, found == english.end() ? nullptr : &found->second,
                             &table, error)) {
                return false;
            }
            const std::vector<uint8_t> bytes = Encode(table);
            const std::string name = TableFileName(language, section);
            const fs::path target = fs::path(outFolder) / name;
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                *error = target.string() + ": cannot be written";
                return false;
            }
            made.insert(name);
            if (written) {
                written->push_back(name);
            }
            if (language == 0) {
                english[section] = table;
            }
        }
    }
    // Tables whose sources are gone.
    for (const fs::directory_entry& entry : fs::directory_iterator(outFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // Removes only names of the table shape that this run did not write; other files in the
        // output folder stay. A source that fails returns before this point, so no old table is
        // removed in a failed run.
        if (name.size() == 12 && name.compare(0, 4, "text") == 0 && name.compare(8, 4, ".lda") == 0 &&
            made.count(name) == 0) {
            fs::remove(entry.path(), ec);
        }
    }
    return true;
}

} // namespace textc
