/*
 * Turns one manifest request into the manifest lines for a part of a land block or for a sky.
 * ExpandLine takes the words in order, gets the parsed level and scenery through Load, checks the
 * arguments that part needs and hands over to its generator. The result gathers in a local
 * Generated, so the caller's lines and pictures are touched only after the part has succeeded.
 * Load keeps what it parsed in a cache shared by all calls.
 */
#include "Landscape.h"

#include "LevelWriter.h"
#include "Scenery.h"
#include "SceneryLines.h"
#include "SkyLines.h"
#include "Terrain.h"
#include "tools/ToolFiles.h"

#include <filesystem>
#include <memory>

namespace landscape {

namespace {

struct Loaded {
    levelwriter::Level level;
    Scenery scenery;
};

// A manifest writes a block's parts on several lines: the level and its scenery are read
// once for all of them.
const Loaded* Load(const std::string& levelPath, const std::string& sceneryPath, std::string* error) {
    // Entries stay for the life of the program, so the returned pointers remain valid; a source
    // file changed in the meantime is not read again under the same two paths.
    static std::map<std::string, std::unique_ptr<Loaded>> cache;
    // The newline keeps pairs apart that would otherwise join to the same text, such as "a" with
    // "bc" and "ab" with "c".
    const std::string key = levelPath + "\n" + sceneryPath;
    auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();
    auto loaded = std::make_unique<Loaded>();
    std::string text, why;
    // The level has to be read first because ReadScenery takes it. A failed read leaves no cache
    // entry, so a later call tries again.
    if (!levelwriter::ReadSourceFile(levelPath, &loaded->level, error)) return nullptr;
    if (!toolfiles::ReadText(sceneryPath, &text)) {
        *error = "cannot read " + sceneryPath;
        return nullptr;
    }
    // A bare file name has no parent path; "." then stands for the current folder.
    const std::string folder = std::filesystem::path(sceneryPath).parent_path().string();
    if (!ReadScenery(text, folder.empty() ? "." : folder, loaded->level, &loaded->scenery, &why)) {
        *error = sceneryPath + ": " + why;
        return nullptr;
    }
    return (cache[key] = std::move(loaded)).get();
}

} // namespace

bool ExpandLine(std::istringstream& words, const std::string& folder, std::string* lines,
                std::map<std::string, Picture>* pictures, std::string* error) {
    std::string part, levelFile, sceneryFile;
    if (!(words >> part >> levelFile >> sceneryFile)) {
        *error = "expected PART LEVEL SCENERY";
        return false;
    }
    // With folder "data", "a/b.txt" becomes "data/a/b.txt", while "/a/b.txt" stays as it is.
    auto path = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : folder + "/" + p; };
    const Loaded* loaded = Load(path(levelFile), path(sceneryFile), error);
    if (loaded == nullptr) return false;
    const levelwriter::Level& level = loaded->level;
    const Scenery& scenery = loaded->scenery;
    Generated generated;
    if (part == "sky") {
        std::string name;
        if (!(words >> name)) {
            *error = "expected the sky's NAME";
            return false;
        }
        if (!SkyLines(scenery, name, &generated, error)) return false;
    } else {
        int block = -1;
        // The upper bound belongs to the narrowing to int16_t below: without it, 65537 would turn
        // into block 1.
        if (!(words >> block) || block < 0 || block > 32767) {
            *error = "expected a BLOCK number";
            return false;
        }
        // Checked here for all block parts, since the node and body generators are given no error
        // to report through.
        bool known = false;
        for (const levelwriter::Block& b : level.blocks) known = known || b.number == block;
        if (!known) {
            *error = "the level has no land block " + std::to_string(block);
            return false;
        }
        const int16_t number = static_cast<int16_t>(block);
        std::string name;
        if (part == "ground") {
            if (!(words >> name)) {
                *error = "expected the ground's MESH name";
                return false;
            }
            if (!GroundLines(level, scenery, number, name, &generated, error)) return false;
        } else if (part == "scenery") {
            if (!SceneryMeshLines(level, scenery, number, scenery.font, &generated, error)) return false;
        } else if (part == "nodes") {
            if (!(words >> name)) {
                *error = "expected the PARENT node";
                return false;
            }
            generated.lines = SceneryNodeLines(level, scenery, number, name);
        } else if (part == "bodies") {
            generated.lines = SceneryBodyLines(level, scenery, number);
        } else {
            *error = "unknown landscape part " + part + " (ground, scenery, nodes, bodies, sky)";
            return false;
        }
    }
    *lines += generated.lines;
    // A picture whose name is already in the map replaces the earlier one.
    for (Generated::Painted& p : generated.pictures) (*pictures)[p.name] = std::move(p.picture);
    return true;
}

} // namespace landscape
