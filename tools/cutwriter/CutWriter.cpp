// The cut-scene writer: a description of lists and blocks becomes the sections of a
// ".cut" script in the order the game reads them (the version first, then the block and
// line counts, the lists, the lines with their EVENTS lists, END).

#include "CutWriter.h"

#include "ArchiveWriter.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace cutwriter {

namespace {

// The values after the start time: i integer, f float, n name, F three unused values,
// "*" a count and that many integers.
struct EventType {
    // Written as the first value of the event's row.
    int type;
    const char* shape;
};

// Built on the first call and shared from then on. Item also uses its keys to tell an event from
// an unknown word.
const std::map<std::string, EventType>& Events() {
    static const std::map<std::string, EventType> table = {
        {"end", {0, ""}},          {"anim", {1, "iiif"}},   {"play", {2, "i"}},
        {"speak", {3, "i"}},       {"attach", {4, "ininiF"}}, {"engine", {5, "iii"}},
        {"particles", {6, "ii"}},  {"randomshow", {8, "*"}}, {"null", {9, ""}},
        {"bars", {10, "if"}},      {"ambient", {11, "iii"}}, {"message", {12, "nni"}},
        {"morph", {13, "iifffff"}}, {"visible", {14, "ii"}}, {"moverflag", {15, "ii"}},
    };
    return table;
}

// The whole word must convert, so 12a fails while -1 and 1e3 pass.
bool IsNumber(const std::string& word) {
    if (word.empty()) return false;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end && *end == '\0';
}

// The slack absorbs float rounding and is far smaller than the steps between versions: 5.39 still
// lies below 5.4.
bool AtLeast(float version, float wanted) { return version >= wanted - 1.0e-4f; }

// Collects first and prints afterwards. Item turns each source line into a finished row in the
// list of its kind, and Run prints the lists in the order the script needs. Items of different
// kinds may therefore be mixed freely in the description, except that the version comes first and
// events follow their line and block.
class Writer {
public:
    // Meant for one call on a fresh object, since the lists, lineNo and anyItem are not reset.
    bool Run(const std::string& description, std::string* text, std::string* error);

private:
    // Returns false so that a check can report and leave in one statement.
    bool Fail(const std::string& why) {
        *err = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    }
    // `count` words, each checked to be a number when `numbers`.
    bool Take(std::vector<std::string>& words, size_t& at, size_t count, bool numbers, std::string* out) {
        // Moves `at` past the words it takes and adds each to the row behind a blank. A failure
        // can leave the row half filled, but the callers then drop it.
        for (size_t i = 0; i < count; ++i) {
            if (at >= words.size()) return Fail("too few values");
            if (numbers && !IsNumber(words[at])) return Fail("\"" + words[at] + "\" is not a number");
            *out += ' ';
            *out += words[at++];
        }
        return true;
    }
    // Reads a position and an optional rotation. Nine more words starting with a number are the
    // rotation; otherwise the identity is written and `at` stays on the next word, which in a
    // mover or camera is a name.
    bool Placement(std::vector<std::string>& words, size_t& at, std::string* out) {
        if (!Take(words, at, 3, true, out)) return false;
        if (at + 9 <= words.size() && IsNumber(words[at])) return Take(words, at, 9, true, out);
        *out += "  1 0 0 0 1 0 0 0 1";
        return true;
    }
    // "key=value" options after the fixed values.
    bool Options(std::vector<std::string>& words, size_t at, std::map<std::string, std::string>* options) {
        // `at` is a copy here, so the caller's own position stays in front of the options. A key
        // given twice keeps its last value.
        for (; at < words.size(); ++at) {
            const size_t eq = words[at].find('=');
            if (eq == std::string::npos) return Fail("\"" + words[at] + "\" is not an option (key=value)");
            (*options)[words[at].substr(0, eq)] = words[at].substr(eq + 1);
        }
        return true;
    }
    bool Event(const std::string& kind, std::vector<std::string>& words);
    bool Item(std::vector<std::string>& words);

    // Borrowed from the caller of Run, which sets it before anything can fail.
    std::string* err = nullptr;
    int lineNo = 0;
    // The number serves the comparisons, while versionWord goes into the script exactly as typed.
    float version = 5.4f;
    std::string versionWord = "5.4";
    // Set by the first item other than a version; from then on a version line is refused.
    bool anyItem = false;
    std::vector<std::string> scenes, movers, aps, cameras, landblocks, samples, sounds, banks, speech, particles,
        instances, multiarcs;
    // Per line, its blocks' event texts.
    std::vector<std::vector<std::vector<std::string>>> lines;
};

// The kind must be a key of Events(), which Item checks before the call; at() would throw on
// another word.
bool Writer::Event(const std::string& kind, std::vector<std::string>& words) {
    if (lines.empty() || lines.back().empty()) return Fail("an event before its line and block");
    const EventType& type = Events().at(kind);
    std::string out = std::to_string(type.type);
    // Word 0 is the kind. The start time follows it for every type, so the shapes leave it out.
    size_t at = 1;
    if (!Take(words, at, 1, true, &out)) return false;
    const std::string shape = type.shape;
    // The count comes from the words left over: "randomshow 0 3 7" becomes "8 0 2 3 7".
    if (shape == "*") {
        const size_t count = words.size() - at;
        out += ' ';
        out += std::to_string(count);
        if (!Take(words, at, count, true, &out)) return false;
    } else {
        for (char c : shape) {
            if (c == 'F') {
                out += " 0 0 0"; // three values the game reads and does not use
                continue;
            }
            // Only names skip the number test; integers and floats are checked alike and copied as
            // typed.
            if (!Take(words, at, 1, c != 'n', &out)) return false;
        }
    }
    // From version 5.4 the row always ends in a duration, 0 when none is given: "play 10 3"
    // becomes "2 10 3 0 0", and "play 10 3 20" becomes "2 10 3 0 20". Before 5.4 the row stops
    // after the ignored value.
    if (type.type == 2) {
        out += " 0"; // a value the game reads and ignores
        if (at < words.size()) {
            if (!AtLeast(version, 5.4f)) return Fail("a sound duration needs version 5.4");
            if (!Take(words, at, 1, true, &out)) return false;
        } else if (AtLeast(version, 5.4f)) {
            out += " 0";
        }
    } else if (type.type == 3) {
        // The value the game reads and does not use sits before the speaker.
        out += " 0";
        // So "speak 5 2 1" becomes "3 5 2 0 1". The shape covers only the line; the speaker is
        // taken here.
        if (!Take(words, at, 1, true, &out)) return false;
    } else if (type.type == 9) {
        // The description gives only the time: "null 4" becomes "9 4 0 0".
        out += " 0 0";
    }
    // Has to wait until the special cases above have taken their extra words.
    if (at != words.size()) return Fail("too many values for \"" + kind + "\"");
    lines.back().back().push_back(out);
    return true;
}

// Each branch adds its row to a list only after the values have passed. Run must not call this
// with an empty line, as the first word is read at once.
bool Writer::Item(std::vector<std::string>& words) {
    const std::string& kind = words[0];
    size_t at = 1;
    std::string out;
    if (kind == "version") {
        // Rows are laid out for the version known when they are read, so a later change would
        // leave earlier rows in another layout.
        if (anyItem) return Fail("the version must come first");
        if (words.size() != 2 || !IsNumber(words[1])) return Fail("version takes one number");
        version = std::strtof(words[1].c_str(), nullptr);
        versionWord = words[1];
        return true;
    }
    anyItem = true;
    if (kind == "scene") {
        if (!Take(words, at, 2, false, &out) || !Take(words, at, 2, true, &out) || !Placement(words, at, &out))
            return false;
        scenes.push_back(out);
    } else if (kind == "mover") {
        // Looked up before Take moves on: with `at` at 1 this is word 3, the KIND. On a short line
        // it stays empty, and Take reports the missing values.
        std::string kindWord = at + 2 < words.size() ? words[at + 2] : "";
        if (!Take(words, at, 4, true, &out) || !Placement(words, at, &out) || !Take(words, at, 2, false, &out))
            return false;
        std::map<std::string, std::string> options;
        if (!Options(words, at, &options)) return false;
        // From 4.2 the column is always present, 0 by default, so that the node names after it
        // keep their place.
        if (AtLeast(version, 4.2f)) {
            out += ' ';
            out += options.count("exclusive") ? options["exclusive"] : std::string("0");
        } else if (options.count("exclusive")) {
            return Fail("exclusive needs version 4.2");
        }
        if (options.count("nodes")) {
            if (kindWord != "2" || !AtLeast(version, 5.35f)) return Fail("node names need a character and version 5.35");
            std::string nodes = options["nodes"];
            for (char& c : nodes)
                if (c == ',') c = ' ';
            // Splitting at blanks drops empty parts, so "A,,B" counts as two names and is refused.
            std::istringstream split(nodes);
            std::string n;
            int count = 0;
            while (split >> n) {
                out += ' ';
                out += n;
                ++count;
            }
            if (count != 3) return Fail("nodes takes three names");
        } else if (kindWord == "2" && AtLeast(version, 5.35f)) {
            // Without this the row would end before the names that a character has from this
            // version on.
            return Fail("a character needs its three node names (nodes=A,B,C) from version 5.35");
        }
        movers.push_back(out);
    } else if (kind == "ap") {
        if (!Take(words, at, 3, true, &out)) return false;
        aps.push_back(out);
    } else if (kind == "camera") {
        if (!Take(words, at, 2, true, &out) || !Placement(words, at, &out) || !Take(words, at, 2, false, &out))
            return false;
        std::map<std::string, std::string> options;
        if (!Options(words, at, &options)) return false;
        // The version decides whether each column exists, the option only its value. The field of
        // view comes before keep, with defaults of 45 and 0.
        if (AtLeast(version, 2.14f)) {
            out += ' ';
            out += options.count("fov") ? options["fov"] : std::string("45");
        } else if (options.count("fov")) {
            return Fail("fov needs version 2.14");
        }
        if (AtLeast(version, 5.32f)) {
            out += ' ';
            out += options.count("keep") ? options["keep"] : std::string("0");
        } else if (options.count("keep")) {
            return Fail("keep needs version 5.32");
        }
        cameras.push_back(out);
    } else if (kind == "landblock") {
        if (!Take(words, at, 1, true, &out) || !Take(words, at, 2, false, &out)) return false;
        landblocks.push_back(out);
    } else if (kind == "sample") {
        if (!Take(words, at, 1, false, &out)) return false;
        // Both times or neither: Take asks for two, so a single one fails as too few values.
        if (at < words.size()) {
            if (!AtLeast(version, 5.4f)) return Fail("sample times need version 5.4");
            if (!Take(words, at, 2, true, &out)) return false;
        } else if (AtLeast(version, 5.4f)) {
            out += " 0 0";
        }
        samples.push_back(out);
    } else if (kind == "sound") {
        if (!Take(words, at, 1, true, &out) || !Take(words, at, 1, false, &out)) return false;
        sounds.push_back(out);
    } else if (kind == "bank") {
        if (!Take(words, at, 1, false, &out)) return false;
        banks.push_back(out);
    } else if (kind == "speech") {
        if (!Take(words, at, 1, true, &out) || !Take(words, at, 1, false, &out)) return false;
        speech.push_back(out);
    } else if (kind == "particle" || kind == "instance") {
        if (!Take(words, at, 1, true, &out) || !Take(words, at, 1, false, &out)) return false;
        (kind == "particle" ? particles : instances).push_back(out);
    } else if (kind == "multiarc") {
        if (!Take(words, at, 2, true, &out)) return false;
        // The variant follows the same pattern as the sample times: written from 5.1 on, 0 if left
        // out, refused before.
        if (at < words.size()) {
            if (!AtLeast(version, 5.1f)) return Fail("the multi-arc variant needs version 5.1");
            if (!Take(words, at, 1, true, &out)) return false;
        } else if (AtLeast(version, 5.1f)) {
            out += " 0";
        }
        multiarcs.push_back(out);
    } else if (kind == "line") {
        // Opens an empty line. Later blocks join the newest line and later events its newest
        // block, so the order in the description is what ties them together.
        lines.emplace_back();
    } else if (kind == "block") {
        if (lines.empty()) return Fail("a block before its line");
        lines.back().emplace_back();
    } else if (Events().count(kind)) {
        // Returns directly because Event keeps its own position and checks for surplus words
        // itself; the `at` here still points to the start time.
        return Event(kind, words);
    } else {
        return Fail("\"" + kind + "\" is not an item of a cut-scene description");
    }
    // Mover and camera are exempt because Options has read their remaining words without moving
    // `at`.
    if (at != words.size() && kind != "mover" && kind != "camera") return Fail("too many values for \"" + kind + "\"");
    return true;
}

// An empty list is left out together with its keyword; no count of 0 is written.
void List(std::ostringstream& out, const char* keyword, const std::vector<std::string>& entries) {
    if (entries.empty()) return;
    out << keyword << " {\n  " << entries.size() << "\n";
    for (const std::string& e : entries) out << " " << e << "\n";
    out << "}\n";
}

bool Writer::Run(const std::string& description, std::string* text, std::string* error) {
    err = error;
    std::istringstream in(description);
    std::string raw;
    while (std::getline(in, raw)) {
        ++lineNo;
        // The comment goes before the words are checked, so it may itself hold quotes and
        // semicolons.
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream split(raw);
        std::vector<std::string> words;
        std::string w;
        while (split >> w) {
            if (w.find('"') != std::string::npos || w.find(';') != std::string::npos)
                return Fail("\"" + w + "\" holds a character the script reader takes apart");
            words.push_back(w);
        }
        // Blank and comment-only lines have no words and are passed over.
        if (!words.empty() && !Item(words)) return false;
    }
    // Counted ahead of the output because NUMTIMELINES stands before the lists. Two lines with two
    // blocks and one block give "NUMTIMELINES 3 2".
    size_t blockCount = 0;
    for (const auto& line : lines) {
        if (line.empty()) return Fail("a line without blocks");
        blockCount += line.size();
    }
    std::ostringstream out;
    out << "; cut-scene data, written by cutwriter\n";
    out << "VERSION " << versionWord << "\n";
    out << "NUMTIMELINES " << blockCount << " " << lines.size() << "\n";
    List(out, "SCENES", scenes);
    List(out, "LANDBLOCKS", landblocks);
    List(out, "MOVERS", movers);
    List(out, "APS", aps);
    List(out, "CAMERA", cameras);
    // One section with two counted lists, so List does not fit. When either has entries both
    // counts are written, an empty one as 0.
    if (!samples.empty() || !sounds.empty()) {
        out << "SAMPLES {\n  " << samples.size() << "\n";
        for (const std::string& e : samples) out << " " << e << "\n";
        out << "  " << sounds.size() << "\n";
        for (const std::string& e : sounds) out << " " << e << "\n";
        out << "}\n";
    }
    // Built like SAMPLES: the banks with their count, then the speech lines with theirs.
    if (!banks.empty() || !speech.empty()) {
        out << "SPEECH {\n  " << banks.size() << "\n";
        for (const std::string& e : banks) out << " " << e << "\n";
        out << "  " << speech.size() << "\n";
        for (const std::string& e : speech) out << " " << e << "\n";
        out << "}\n";
    }
    List(out, "PARTICLES", particles);
    List(out, "INSTANCES", instances);
    List(out, "MULTIARCS", multiarcs);
    for (const auto& line : lines) {
        out << "SUBTIMELINES 0\n";
        for (const auto& block : line) {
            // List would print nothing for an empty block, and the script would then hold fewer
            // EVENTS lists than the block count already written.
            if (block.empty()) return Fail("a block without events");
            List(out, "EVENTS", block);
        }
    }
    out << "END\n";
    *text = out.str();
    // The caller's text is set only on success; after a failure it still holds what it held
    // before.
    return true;
}

} // namespace

// A new Writer for each call, so nothing carries over from one description to the next.
bool Write(const std::string& description, std::string* text, std::string* error) {
    Writer writer;
    return writer.Run(description, text, error);
}

// The record holds exactly the bytes of the text, without a terminating zero.
std::vector<uint8_t> Pack(const std::string& name, const std::string& text) {
    arcwriter::Entry entry;
    entry.type = 0;
    entry.name = name;
    entry.record.assign(text.begin(), text.end());
    return arcwriter::Build({entry});
}

} // namespace cutwriter
