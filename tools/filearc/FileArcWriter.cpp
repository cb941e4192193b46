/*
 * Gathers files from folders into a list of entries and lays them out as two byte buffers, an
 * index and the packed data, ready to be written to disk. The folder functions append to one list,
 * so they run before Build, which upper-cases, sorts and checks its own copy of it. Build gives
 * each entry a location word, encodes the names, and fills the index only after the last check has
 * passed. Name offsets, locations and extra words are parallel tables: position i belongs to the
 * same sorted entry in each.
 */
#include "FileArcWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace filearc {

namespace {

// Low byte first whatever the host's byte order: 2048 (0x800) becomes 00 08 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

void PutText(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Changes only ASCII a to z, so the result does not depend on the locale.
std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

std::vector<std::string> SplitStubs(const std::string& name) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : name) {
        // A separator closes the piece before it and opens the next, so joining the pieces gives
        // the name back: "SUB\MAP_01.DAT" becomes "SUB", "\MAP", "_01", ".DAT". At the very start
        // the piece is still empty and nothing is closed.
        if ((c == '.' || c == '_' || c == '\\') && !piece.empty()) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece += c;
    }
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    return pieces;
}

bool Build(const std::vector<Entry>& input, const Options& options, Output* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (options.root.size() > 15 || options.suffix.size() > 15) {
        return fail("root or suffix text longer than 15 characters");
    }
    if (options.blockSize == 0) {
        return fail("block size 0");
    }
    std::vector<Entry> entries = input;
    for (Entry& e : entries) {
        e.name = Upper(e.name);
        if (e.name.empty() || e.name.size() >= 200) {
            return fail("bad file name \"" + e.name + "\"");
        }
    }
    // Must follow the upper-casing: equal names end up side by side, so the loop below need only
    // compare neighbours, and "a.dat" clashes with "A.DAT".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].name == entries[i - 1].name) {
            return fail("two files named \"" + entries[i].name + "\"");
        }
    }

    // Folders of loose files, in first-use order.
    std::vector<std::string> paths;
    std::map<std::string, uint32_t> pathIndex;
    std::vector<uint32_t> locations;
    std::vector<uint32_t> blockIndexes, sizes;
    out->packed.clear();
    for (const Entry& e : entries) {
        if (e.packed) {
            // The division is exact, because the buffer was padded to whole blocks after the
            // previous packed file.
            const uint64_t block = out->packed.size() / options.blockSize;
            if (block > 0xFFFFFFFFull || e.bytes.size() > 0x7FFFFFFFull) {
                return fail("packed data too large");
            }
            const uint32_t index = static_cast<uint32_t>(blockIndexes.size());
            // The mask bits mark a location as packed, so the index itself must not reach into
            // them. With the default mask, index 5 becomes 0x80000005.
            if ((index & options.packedMask) != 0) {
                return fail("too many packed files for the packed mask");
            }
            blockIndexes.push_back(static_cast<uint32_t>(block));
            sizes.push_back(static_cast<uint32_t>(e.bytes.size()));
            out->packed.insert(out->packed.end(), e.bytes.begin(), e.bytes.end());
            // Rounds up to a block boundary: with 2048-byte blocks, 3000 bytes grow to 4096 and
            // the next file starts at block 2. An empty file adds nothing, so the next packed file
            // gets the same block number.
            const size_t padded = (out->packed.size() + options.blockSize - 1) / options.blockSize * options.blockSize;
            out->packed.resize(padded, 0);
            locations.push_back(index | options.packedMask);
        } else {
            auto it = pathIndex.find(e.folder);
            uint32_t index = 0;
            if (it == pathIndex.end()) {
                index = static_cast<uint32_t>(paths.size());
                paths.push_back(e.folder);
                pathIndex[e.folder] = index;
            } else {
                index = it->second;
            }
            // A folder number must leave the top three bits and the mask bits clear, since
            // 0x20000000 is added below as a flag.
            if ((index & (options.packedMask | 0xE0000000u)) != 0) {
                return fail("too many folders");
            }
            // The flag sits in the file's location and not in the folder table, so one folder text
            // can serve both kinds of loose file.
            locations.push_back(e.folderAlone ? (index | 0x20000000u) : index);
        }
    }

    std::vector<uint8_t> pathText;
    std::vector<uint32_t> pathOffsets;
    for (const std::string& p : paths) {
        pathOffsets.push_back(static_cast<uint32_t>(pathText.size()));
        PutText(pathText, p);
    }

    // Names: as stub strings when that is asked for and the stubs fit.
    std::vector<std::string> stubs;
    std::map<std::string, uint32_t> stubIndex;
    std::vector<uint8_t> nameText;
    std::vector<uint32_t> nameOffsets;
    bool useStubs = options.stubs && !entries.empty();
    if (useStubs) {
        for (const Entry& e : entries) {
            for (const std::string& piece : SplitStubs(e.name)) {
                if (!stubIndex.count(piece)) {
                    stubs.push_back(piece);
                    stubIndex[piece] = static_cast<uint32_t>(stubs.size()); // numbered from 1
                }
            }
        }
        // The two-byte form below holds 15 bits, 7 in its first byte and 8 in its second, so
        // 0x7FFF is the highest number that fits. With more stubs than that, all names are stored
        // plain.
        useStubs = stubs.size() <= 0x7FFF;
    }
    if (useStubs) {
        for (const Entry& e : entries) {
            nameOffsets.push_back(static_cast<uint32_t>(nameText.size()));
            for (const std::string& piece : SplitStubs(e.name)) {
                const uint32_t n = stubIndex[piece];
                if (n < 128) {
                    nameText.push_back(static_cast<uint8_t>(n));
                } else {
                    // The high bit announces a second byte: 300 becomes 129, 44. That second byte
                    // can be 0, as in 129, 0 for 256, so the pair must be read together and its 0
                    // not taken for the end of the name.
                    nameText.push_back(static_cast<uint8_t>(128 + (n >> 8)));
                    nameText.push_back(static_cast<uint8_t>(n & 0xFF));
                }
            }
            // No stub has the number 0, so a zero where a stub would begin can only end the name.
            nameText.push_back(0);
        }
    } else {
        // Drops the stubs collected before the limit was exceeded, so that the index gets a stub
        // count of 0 along with plain names.
        stubs.clear();
        for (const Entry& e : entries) {
            nameOffsets.push_back(static_cast<uint32_t>(nameText.size()));
            PutText(nameText, e.name);
        }
    }
    std::vector<uint8_t> stubText;
    std::vector<uint32_t> stubOffsets;
    for (const std::string& s : stubs) {
        stubOffsets.push_back(static_cast<uint32_t>(stubText.size()));
        PutText(stubText, s);
    }

    std::vector<uint8_t>& x = out->index;
    x.clear();
    x.insert(x.end(), {'f', 'i', 'l', 'e'});
    const bool anyPacked = !blockIndexes.empty();
    out->hasPacked = anyPacked;
    const std::string packedName = anyPacked ? options.packedName : std::string();
    PutU32(x, static_cast<uint32_t>(options.version));
    PutU32(x, options.packedMask);
    PutU32(x, static_cast<uint32_t>(options.root.size() + 1));
    PutU32(x, static_cast<uint32_t>(options.suffix.size() + 1));
    PutU32(x, static_cast<uint32_t>(paths.size()));
    PutU32(x, static_cast<uint32_t>(pathText.size()));
    PutU32(x, static_cast<uint32_t>(blockIndexes.size()));
    PutU32(x, anyPacked ? static_cast<uint32_t>(packedName.size() + 1) : 0);
    PutU32(x, options.blockSize);
    PutU32(x, static_cast<uint32_t>(entries.size()));
    PutU32(x, entries.empty() ? 0 : 1);
    PutText(x, options.root);
    PutText(x, options.suffix);
    for (uint32_t o : pathOffsets) {
        PutU32(x, o);
    }
    x.insert(x.end(), pathText.begin(), pathText.end());
    if (anyPacked) {
        PutText(x, packedName);
        for (uint32_t b : blockIndexes) {
            PutU32(x, b);
        }
        for (uint32_t s : sizes) {
            PutU32(x, s);
        }
    }
    if (!entries.empty()) {
        for (uint32_t o : nameOffsets) {
            PutU32(x, o);
        }
        for (uint32_t l : locations) {
            PutU32(x, l);
        }
        for (const Entry& e : entries) {
            PutU32(x, e.extra);
        }
    }
    // Written even when it is 0; the stub text size, offsets and text follow only for a non-zero
    // count.
    PutU32(x, static_cast<uint32_t>(stubs.size()));
    if (!stubs.empty()) {
        PutU32(x, static_cast<uint32_t>(stubText.size()));
        for (uint32_t o : stubOffsets) {
            PutU32(x, o);
        }
        x.insert(x.end(), stubText.begin(), stubText.end());
    }
    if (!entries.empty()) {
        // The names come last and their total size is not stored. The name offsets written earlier
        // count from the start of this block.
        x.insert(x.end(), nameText.begin(), nameText.end());
    }
    return true;
}

bool AddPackedFolder(const std::string& folder, std::vector<Entry>* entries, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (error) {
            *error = "not a folder: " + folder;
        }
        return false;
    }
    // A failed step sets ec, which ends the loop and makes the function return false. The order of
    // the walk does not matter, because Build sorts the entries.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) {
            continue;
        }
        Entry e;
        std::string relative = fs::relative(it->path(), folder).generic_string();
        // Turns "sub/map.dat" into "sub\map.dat"; the backslash is also one of the characters
        // SplitStubs cuts at.
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (relative.rfind(".", 0) == 0 || relative.find("\\.") != std::string::npos) {
            continue; // hidden files (".keep") are not data
        }
        e.name = relative;
        e.packed = true;
        if (!ReadWhole(it->path(), &e.bytes)) {
            if (error) {
                *error = "cannot read " + it->path().string();
            }
            return false;
        }
        entries->push_back(std::move(e));
    }
    return !ec;
}

bool AddLooseFolder(const std::string& folder, const std::string& folderText, bool alone,
                    std::vector<Entry>* entries, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (error) {
            *error = "not a folder: " + folder;
        }
        return false;
    }
    for (const auto& item : fs::directory_iterator(folder, ec)) {
        const std::string name = item.path().filename().string();
        if (!item.is_regular_file() || name.empty() || name[0] == '.') {
            continue;
        }
        Entry e;
        // Only the bare file name becomes the entry's name. The bytes stay empty, because Build
        // does not use the content of a loose file.
        e.name = name;
        e.packed = false;
        e.folder = folderText;
        e.folderAlone = alone;
        entries->push_back(std::move(e));
    }
    return !ec;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) {
            *error = "cannot write " + path;
        }
        return false;
    }
    return true;
}

} // namespace filearc
