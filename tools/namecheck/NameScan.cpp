#include "NameScan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace namescan {

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::ARCHIVE: return "archive";
    case Kind::SAMPLE_ARCHIVE: return "sample archive";
    case Kind::MOVIE: return "movie";
    case Kind::SPEECH: return "speech";
    case Kind::TIP: return "tip";
    case Kind::MOVIE_SOUNDS: return "movie sound bank";
    }
    return "?";
}

namespace {

bool IsWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The end of the literal that opens at `at` (a quote), past its closing quote.
size_t LiteralEnd(const std::string& s, size_t at) {
    const char quote = s[at];
    size_t i = at + 1;
    while (i < s.size() && s[i] != quote && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
    return std::min(i + 1, s.size());
}

// A raw string's end: R"delim( ... )delim", `at` on the R.
size_t RawLiteralEnd(const std::string& s, size_t at) {
    const size_t open = s.find('(', at + 2);
    if (open == std::string::npos) return s.size();
    // Appended piece by piece: GCC 12 warns falsely (restrict) on the one-expression form.
    std::string close = ")";
    close.append(s, at + 2, open - at - 2);
    close.push_back('"');
    const size_t end = s.find(close, open);
    return end == std::string::npos ? s.size() : end + close.size();
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The value of a plain literal ("QUAD_DMG"): false for anything else.
bool PlainLiteral(const std::string& arg, std::string* value) {
    if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') return false;
    const std::string inner = arg.substr(1, arg.size() - 2);
    if (inner.find_first_of("\"\\") != std::string::npos) return false;
    *value = inner;
    return true;
}

// "kMovie", "Foo::kMovie", "this->m_Name": the last identifier; empty for an expression.
std::string Identifier(const std::string& arg) {
    std::string s = arg;
    if (s.rfind("this->", 0) == 0) s = s.substr(6);
    const size_t colons = s.rfind("::");
    if (colons != std::string::npos) s = s.substr(colons + 2);
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return {};
    for (char c : s)
        if (!IsWord(c)) return {};
    return s;
}

// The arguments of the call whose '(' is at `open`: split at the top level's commas.
std::vector<std::string> Arguments(const std::string& code, size_t open) {
    std::vector<std::string> args;
    int depth = 0;
    std::string current;
    for (size_t i = open + 1; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            const size_t end = LiteralEnd(code, i);
            current += code.substr(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                args.push_back(Trim(current));
                return args;
            }
            --depth;
        }
        if (c == ',' && depth == 0) {
            args.push_back(Trim(current));
            current.clear();
            continue;
        }
        if (c == ';' && depth == 0) break; // not a call after all
        current += c;
    }
    return {};
}

bool Mentions(const std::string& arg, const char* word) {
    std::string lower(arg);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

bool MentionsBank(const std::string& arg) { return Mentions(arg, "bank"); }

// Whether an argument from `from` on is a sound bank: the movies' loaders stream a
// movie's own sound bank beside it when they are given one.
bool SoundBankFrom(const std::vector<std::string>& args, size_t from) {
    for (size_t a = from; a < args.size(); ++a)
        if (Mentions(args[a], "sound")) return true;
    return false;
}

// Whether the declaration that names a variable at `at` says "const" (or "constexpr"):
// a plain variable or member ("char m_Name[32] = "x"") is set at run time, no constant.
bool DeclaredConst(const std::string& code, size_t at) {
    size_t from = at;
    while (from > 0 && !std::strchr(";{}()", code[from - 1])) --from;
    const std::string declaration = code.substr(from, at - from);
    for (size_t k = declaration.find("const"); k != std::string::npos; k = declaration.find("const", k + 1)) {
        const bool before = k == 0 || !IsWord(declaration[k - 1]);
        const size_t after = k + 5;
        if (before && (after >= declaration.size() || !IsWord(declaration[after]) ||
                       declaration.compare(after, 4, "expr") == 0))
            return true;
    }
    return false;
}

struct Call {
    std::string qualifier; // the identifier before "::", if any
    std::string callee;
    std::vector<std::string> args;
    size_t at = 0;
};

} // namespace

std::string StripComments(const std::string& text) {
    std::string out(text);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' && (i == 0 || !IsWord(text[i - 1]))) {
            i = RawLiteralEnd(text, i);
        } else if (c == '"' || (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            // A quote after a hex digit is a digit separator (1'000), not a character.
            i = LiteralEnd(text, i);
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

namespace {

// Every name set to a literal in the code, with its values; a name set without "const"
// (a variable) has the value "\n", which no literal here holds.
std::map<std::string, std::set<std::string>> Assignments(const std::string& code) {
    // "NAME = "x"", "NAME[] = "x"", "NAME{"x"}" and "#define NAME "x"".
    std::map<std::string, std::set<std::string>> seen;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] != '"') continue;
        const size_t end = LiteralEnd(code, i);
        std::string value;
        const bool plain = PlainLiteral(code.substr(i, end - i), &value);
        size_t j = i;
        auto skipSpace = [&] {
            while (j > 0 && std::isspace(static_cast<unsigned char>(code[j - 1]))) --j;
        };
        skipSpace();
        const bool define = j > 0 && IsWord(code[j - 1]);
        if (j > 0 && (code[j - 1] == '=' || code[j - 1] == '{')) {
            if (code[j - 1] == '=' && j > 1 && std::strchr("=!<>+-*/|&", code[j - 2])) {
                i = end - 1;
                continue; // a comparison or a compound assignment
            }
            --j;
            skipSpace();
            if (j > 0 && code[j - 1] == ']') {
                while (j > 0 && code[j - 1] != '[') --j;
                if (j > 0) --j;
                skipSpace();
            }
        }
        size_t start = j;
        while (start > 0 && IsWord(code[start - 1])) --start;
        const std::string name = code.substr(start, j - start);
        if (define) {
            // Only "#define NAME "x"" gives a name its literal without "=".
            size_t k = start;
            while (k > 0 && (code[k - 1] == ' ' || code[k - 1] == '\t')) --k;
            const bool isDefine = k >= 6 && code.compare(k - 6, 6, "define") == 0;
            if (!isDefine) {
                i = end - 1;
                continue;
            }
        }
        if (plain && !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]))) {
            // A name set without "const" is a variable: it names nothing fixed.
            seen[name].insert(define || DeclaredConst(code, start) ? value : std::string("\n"));
        }
        i = end - 1;
    }
    return seen;
}

} // namespace

std::map<std::string, std::string> StringConstants(const std::string& code) {
    std::map<std::string, std::string> constants;
    for (const auto& [name, values] : Assignments(code))
        if (values.size() == 1 && *values.begin() != "\n") constants[name] = *values.begin();
    return constants;
}

void ConstantTable::Add(const std::map<std::string, std::string>& constants) {
    for (const auto& [name, value] : constants) {
        std::vector<std::string>& values = m_Values[name];
        if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
    }
}

bool ConstantTable::Find(const std::string& name, std::string* value) const {
    const auto it = m_Values.find(name);
    if (it == m_Values.end() || it->second.size() != 1) return false;
    *value = it->second.front();
    return true;
}

std::vector<FixedName> ScanSource(const std::string& text, const std::string& file, const ConstantTable& shared) {
    static const std::set<std::string> kLoaders = {
        "StreamArchive", "StreamArchiveToSlot", "LoadArchive", "ReferenceArchive", "LoadOwnMovie", "LoadClip",
        "SetIntroMovie", "SetHitClip", "Load", "Reference", "PlayAudioTip", "TriggerAudioTip", "SetTargetArchive",
        "SetMissionArchive", "SetMapArchive"};
    const std::string code = StripComments(text);
    const std::map<std::string, std::set<std::string>> own = Assignments(code);
    std::vector<size_t> lineStarts = {0};
    for (size_t i = 0; i < code.size(); ++i)
        if (code[i] == '\n') lineStarts.push_back(i + 1);

    std::vector<FixedName> found;
    auto resolve = [&](const std::string& arg, std::string* value) {
        if (PlainLiteral(arg, value)) return true;
        const std::string id = Identifier(arg);
        if (id.empty()) return false;
        // The file's own name first: a variable there, or a name it sets twice, is no
        // fixed name whatever other files call by the same name.
        const auto it = own.find(id);
        if (it != own.end()) {
            if (it->second.size() != 1 || *it->second.begin() == "\n") return false;
            *value = *it->second.begin();
            return true;
        }
        return shared.Find(id, value);
    };
    auto add = [&](Kind kind, const std::string& arg, size_t at) {
        std::string value;
        if (!resolve(arg, &value) || value.empty() || value.find('%') != std::string::npos) return;
        const int line = int(std::upper_bound(lineStarts.begin(), lineStarts.end(), at) - lineStarts.begin());
        found.push_back({kind, value, file, line});
    };

    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '"' || code[i] == '\'') {
            i = LiteralEnd(code, i) - 1;
            continue;
        }
        if (!IsWord(code[i]) || (i > 0 && IsWord(code[i - 1]))) continue;
        size_t end = i;
        while (end < code.size() && IsWord(code[end])) ++end;
        Call call;
        call.callee = code.substr(i, end - i);
        call.at = i;
        const size_t word = i;
        i = end - 1;
        if (!kLoaders.count(call.callee)) continue;
        size_t open = end;
        while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open]))) ++open;
        if (open >= code.size() || code[open] != '(') continue;
        if (word >= 2 && code[word - 1] == ':' && code[word - 2] == ':') {
            size_t q = word - 2;
            while (q > 0 && IsWord(code[q - 1])) --q;
            call.qualifier = code.substr(q, word - 2 - q);
        }
        call.args = Arguments(code, open);
        if (call.args.empty()) continue;
        const std::string& c = call.callee;
        if (c == "StreamArchive" && call.qualifier == "SoundArcBank_c") {
            if (call.args.size() > 1) add(Kind::SAMPLE_ARCHIVE, call.args[1], call.at);
        } else if (c == "StreamArchive" || c == "StreamArchiveToSlot" || c == "LoadArchive" || c == "ReferenceArchive" ||
                   c == "SetTargetArchive" || c == "SetMissionArchive" || c == "SetMapArchive") {
            add(Kind::ARCHIVE, call.args[0], call.at);
        } else if (c == "LoadOwnMovie" || c == "LoadClip" || c == "SetIntroMovie" || c == "SetHitClip") {
            add(Kind::MOVIE, call.args[0], call.at);
            if (SoundBankFrom(call.args, 1)) add(Kind::MOVIE_SOUNDS, call.args[0], call.at);
        } else if (c == "Load") {
            size_t bank = 1;
            while (bank < call.args.size() && !MentionsBank(call.args[bank])) ++bank;
            if (bank < call.args.size()) {
                const bool sounds = SoundBankFrom(call.args, bank + 1);
                for (size_t a = 0; a < bank; ++a) {
                    add(Kind::MOVIE, call.args[a], call.at);
                    if (sounds) add(Kind::MOVIE_SOUNDS, call.args[a], call.at);
                }
            }
        } else if (c == "Reference") {
            if (call.qualifier == "SpeechBank") add(Kind::SPEECH, call.args[0], call.at);
        } else {
            add(Kind::TIP, call.args[0], call.at);
        }
    }
    return found;
}

} // namespace namescan
