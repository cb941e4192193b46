// namecheck: lists every archive, movie, movie sound bank, sample archive, speech bank
// and audio tip the game's source asks for by a fixed name (see NameScan.h) and fails (exit 1) when the
// demo game tree lacks one that is not in the known-missing table (KnownMissing.cpp).
// The names the game builds at run time that the demo must hold (BuiltNames.cpp) are
// checked the same way.
//
//   namecheck SOURCE-FOLDER GameWorld.txt DATA-FOLDER...
//
// An archive or a movie is the file its name makes (NAME.arc unless the name has an
// extension); a movie's sound bank is NAME_sfx.hdr; a sample archive or a speech bank
// is NAME.hdr; a tip is a tip record of
// the world text with that audio name whose speech bank (NAME.hdr) is there. File names
// are compared ignoring case, as the data-file index finds them.

#include "BuiltNames.h"
#include "KnownMissing.h"
#include "NameScan.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "trading/world/GameWorld.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namescan::FixedName;
using namescan::Kind;

namespace namecheck {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool ReadAll(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

void Quiet(const char*, void*) {}

// The audio names of the world text's tips; false when the text cannot be read.
bool TipAudioNames(const char* path, std::set<std::string>* names) {
    std::string text;
    if (!ReadAll(path, &text)) return false;
    SetDebugPrintSink(&Quiet, nullptr); // worldcheck reports the text's own faults
    std::unique_ptr<GameWorld> world(new GameWorld());
    bool rootRead = false;
    world->ReadText(text.data(), static_cast<int32_t>(text.size()), path, &rootRead);
    SetDebugPrintSink(nullptr, nullptr);
    if (!rootRead) return false;
    for (const Tip& tip : world->m_TipControl.tips)
        if (tip.AudioName[0] != '\0') names->insert(tip.AudioName);
    return true;
}

// What is missing for a name; empty when the game tree has it.
std::string Missing(const FixedName& n, const std::set<std::string>& files, const std::set<std::string>& tips) {
    switch (n.kind) {
    case Kind::ARCHIVE:
    case Kind::MOVIE: {
        char file[Archive::NAME_LENGTH];
        NormaliseArchiveName(n.name.c_str(), file);
        return files.count(Lower(file)) ? "" : std::string(file);
    }
    case Kind::SAMPLE_ARCHIVE:
    case Kind::SPEECH: return files.count(Lower(n.name + ".hdr")) ? "" : n.name + ".hdr";
    case Kind::MOVIE_SOUNDS: return files.count(Lower(n.name + "_sfx.hdr")) ? "" : n.name + "_sfx.hdr";
    case Kind::TIP:
        if (!tips.count(n.name)) return "tip record with this audio name";
        return files.count(Lower(n.name + ".hdr")) ? "" : n.name + ".hdr (its speech bank)";
    }
    return "?";
}

} // namespace
} // namespace namecheck

using namecheck::Lower;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: namecheck SOURCE-FOLDER GameWorld.txt DATA-FOLDER...\n");
        return 2;
    }
    const fs::path source = argv[1];
    std::error_code error;
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".h")) sources.push_back(it->path());
    }
    if (error || sources.empty()) {
        std::fprintf(stderr, "namecheck: no sources under %s\n", argv[1]);
        return 1;
    }
    std::sort(sources.begin(), sources.end());
    std::vector<std::string> texts(sources.size());
    namescan::ConstantTable shared;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!namecheck::ReadAll(sources[i], &texts[i])) {
            std::fprintf(stderr, "namecheck: cannot read %s\n", sources[i].string().c_str());
            return 1;
        }
        shared.Add(namescan::StringConstants(namescan::StripComments(texts[i])));
    }
    // Each name once (its first place), by kind.
    std::vector<FixedName> names;
    std::set<std::pair<int, std::string>> seen;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string file = fs::relative(sources[i], source).generic_string();
        for (FixedName& n : namescan::ScanSource(texts[i], file, shared))
            if (seen.insert({int(n.kind), Lower(n.name)}).second) names.push_back(std::move(n));
    }
    // And the names built at run time that the demo must hold (BuiltNames.cpp).
    for (const FixedName& n : BuiltNamesTable())
        if (seen.insert({int(n.kind), Lower(n.name)}).second) names.push_back(n);

    std::set<std::string> files;
    for (int a = 3; a < argc; ++a) {
        for (fs::directory_iterator it(argv[a], error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file()) files.insert(Lower(it->path().filename().string()));
        if (error) {
            std::fprintf(stderr, "namecheck: cannot list %s\n", argv[a]);
            return 1;
        }
    }
    std::set<std::string> tips;
    if (!namecheck::TipAudioNames(argv[2], &tips)) {
        std::fprintf(stderr, "namecheck: cannot read the tips of %s\n", argv[2]);
        return 1;
    }

    std::map<Kind, int> counts;
    int failures = 0, known = 0;
    std::set<std::pair<int, std::string>> missingNow;
    for (const FixedName& n : names) {
        ++counts[n.kind];
        const std::string missing = namecheck::Missing(n, files, tips);
        if (missing.empty()) continue;
        missingNow.insert({int(n.kind), n.name});
        if (const KnownMissing* k = FindKnownMissing(n.kind, n.name)) {
            ++known;
            std::printf("namecheck: known missing %s \"%s\" (%s:%d): %s, made by %s\n", namescan::KindName(n.kind),
                        n.name.c_str(), n.file.c_str(), n.line, missing.c_str(), k->madeBy);
            continue;
        }
        ++failures;
        // A name built at run time has no line of its own (0).
        const std::string place = n.line > 0 ? n.file + ":" + std::to_string(n.line) : n.file;
        std::fprintf(stderr, "namecheck: %s asks for %s \"%s\": the game tree has no %s\n", place.c_str(),
                     namescan::KindName(n.kind), n.name.c_str(), missing.c_str());
    }
    // A table entry whose name is there now (or no longer asked for) can go.
    for (const KnownMissing& k : KnownMissingTable())
        if (!missingNow.count({int(k.kind), k.name}))
            std::printf("namecheck: %s \"%s\" is no longer missing: take it out of the known-missing table\n",
                        namescan::KindName(k.kind), k.name);
    std::printf("namecheck: %zu fixed names (%d archives, %d movies, %d movie sound banks, %d sample archives, "
                "%d speech banks, %d tips); %d known missing, %d missing\n",
                names.size(), counts[Kind::ARCHIVE], counts[Kind::MOVIE], counts[Kind::MOVIE_SOUNDS],
                counts[Kind::SAMPLE_ARCHIVE], counts[Kind::SPEECH], counts[Kind::TIP], known, failures);
    return failures == 0 ? 0 : 1;
}
