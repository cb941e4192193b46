#pragma once
// Writer of the data-file index "cdfiles.dat" and the packed data file.
//
// The index lists every data file by its upper-case name, sorted in byte order.
// Packed files are stored back to back in the packed data file, each starting on a
// block boundary; loose files stay on disk under a folder that the index names
// (root text + folder, or the folder alone). Names may be stored compressed as
// strings of stub numbers (name pieces).

#include <cstdint>
#include <string>
#include <vector>

namespace filearc {

struct Entry {
    std::string name;            // as the game asks for it; stored upper-cased
    bool packed = true;
    std::vector<uint8_t> bytes;  // the content of a packed file
    std::string folder;          // loose files: the folder text (ends with "\")
    bool folderAlone = false;    // loose files: the folder is complete (no root text)
    uint32_t extra = 0;          // per-file extra word
};

struct Options {
    std::string root;                     // at most 15 characters
    std::string suffix;                   // at most 15 characters
    std::string packedName = "GVDATA.PAK"; // the packed data file's name
    uint32_t blockSize = 2048;
    uint32_t packedMask = 0x80000000u;
    int32_t version = 3;
    bool stubs = true; // compress names into stubs
};

struct Output {
    std::vector<uint8_t> index;  // cdfiles.dat
    std::vector<uint8_t> packed; // the packed data file
    bool hasPacked = false;      // at least one file is packed (write the packed file)
};

// Builds both files. False (with a reason) for names that are empty or collide
// after upper-casing, texts that are too long, or sizes that do not fit.
bool Build(const std::vector<Entry>& entries, const Options& options, Output* out, std::string* error);

// Splits a name into the pieces stored as stubs: each piece ends before a '.',
// '_' or '\' (which starts the next piece).
std::vector<std::string> SplitStubs(const std::string& name);

// Adds every file under `folder` (recursively; names of files in sub-folders are
// "SUB\NAME") as packed entries.
bool AddPackedFolder(const std::string& folder, std::vector<Entry>* entries, std::string* error);
// Adds every file directly in `folder` as a loose entry under `folderText`.
bool AddLooseFolder(const std::string& folder, const std::string& folderText, bool alone,
                    std::vector<Entry>* entries, std::string* error);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

} // namespace filearc
