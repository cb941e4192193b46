/*
 * Keeps a table of folder paths and redirects development-tree file names to it. The single
 * GamePaths object starts with built-in defaults; setUp replaces them with paths built from the
 * working folder and the documents folder. MapDevelopmentPath fetches its target folders from that
 * object, so its results change once setUp has run.
 */
#include "shell/GamePaths.h"

#include "core/DebugPrint.h"
#include "platform/win32/Crt.h"
#include "platform/win32/Shell.h"

#include <cstdio>
#include <cstring>

namespace {
// The order must follow GamePaths::Entry, which indexes this table. A default stays in force when
// setUp cannot build its replacement.
const char* const kDefaults[GamePaths::ENTRY_COUNT] = {
    "c:\\pro\\gvx\\pc\\data\\",          "c:\\pro\\gvx\\pc\\",    "c:\\pro\\gvx\\lang\\",
    "c:\\pro\\gvx\\Gamespecific\\scripts\\", "c:\\pro\\gvx\\pc\\bin\\", "c:\\pro\\gvx\\pc\\videos\\",
};

// Joins two texts into a 260-byte entry; false (entry unchanged) when they do not fit.
bool Join(char* entry, const char* a, const char* b) {
    // Joining in a local buffer first is what leaves the entry intact when the result is too long.
    char joined[GamePaths::PATH_LENGTH];
    int n = snprintf(joined, sizeof(joined), "%s%s", a, b);
    if (n < 0 || n >= static_cast<int>(sizeof(joined))) {
        DebugPrint("WARNING: path too long, ignored: %s%s\n", a, b);
        return false;
    }
    memcpy(entry, joined, static_cast<size_t>(n) + 1);
    return true;
}

// Makes the folder with every folder above it that is missing (as "mkdir -p"); true
// when it is there afterwards.
bool MakeFolders(const char* path) {
    const size_t length = strlen(path);
    char partial[GamePaths::PATH_LENGTH];
    if (length >= sizeof(partial)) {
        return false;
    }
    // Each pass cuts the path just before a separator, or at its end: "c:\a\b\" tries "c:",
    // "c:\a", "c:\a\b" and then the whole path. Starting at 1 avoids an empty prefix for a path
    // that begins with a separator.
    for (size_t i = 1; i <= length; ++i) {
        if (i < length && path[i] != '\\' && path[i] != '/') {
            continue;
        }
        memcpy(partial, path, i);
        partial[i] = '\0';
        if (_access(partial, 0) != 0) {
            CreateDirectoryA(partial, nullptr);
        }
    }
    // Failures of single CreateDirectoryA calls are ignored; what counts is whether the full path
    // exists now.
    return _access(path, 0) == 0;
}
} // namespace

namespace {
GamePaths* s_GamePathsInstance = nullptr;
} // namespace

GamePaths* GamePaths::getInstance() {
    if (s_GamePathsInstance == nullptr) {
        s_GamePathsInstance = new GamePaths;
    }
    return s_GamePathsInstance;
}

void GamePaths::destroyInstance() {
    delete s_GamePathsInstance;
    s_GamePathsInstance = nullptr;
}

GamePaths::GamePaths() : m_WorkingFolder{}, m_SetUp(0) {
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        snprintf(m_Entries[i], PATH_LENGTH, "%s", kDefaults[i]);
    }
}

void GamePaths::setUp() {
    if (!_getcwd(m_WorkingFolder, PATH_LENGTH)) {
        DebugPrint("WARNING: working folder too long for the folder table\n");
        m_WorkingFolder[0] = '\0';
    }
    static const char* const kSuffixes[ENTRY_COUNT] = {
        "\\..\\data\\", nullptr, "\\..\\..\\lang\\", "\\..\\..\\GameSpecific\\scripts\\", "\\", "\\..\\videos\\",
    };
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        if (kSuffixes[i]) {
            Join(m_Entries[i], m_WorkingFolder, kSuffixes[i]);
        }
    }
    char documents[PATH_LENGTH];
    if (GetDocumentsFolder(documents, PATH_LENGTH)) {
        // A documents folder that does not exist yet (a new account) is made with it.
        if (Join(m_Entries[SAVE], documents, "\\Gravonne\\") && !MakeFolders(m_Entries[SAVE])) {
            DebugPrint("ERROR: GamePaths: the save folder %s cannot be made; nothing can be saved\n", m_Entries[SAVE]);
        }
    }
    m_SetUp = 1;
}

// The pointer leads into the object's own table, so a later setUp changes the text behind it and
// destroyInstance ends its life.
const char* GamePaths::getPath(int entry) const {
    if (entry < 0 || entry >= ENTRY_COUNT) {
        return "";
    }
    return m_Entries[entry];
}

// The source is read again after the destination has been written, so the two must not overlap. A
// null or overlong source gives an empty string; a path in no known folder is copied unchanged.
void MapDevelopmentPath(const char* source, char* destination) {
    const int capacity = GamePaths::PATH_LENGTH;
    snprintf(destination, capacity, "%s", source ? source : "");
    if (!source || strlen(source) >= static_cast<size_t>(capacity)) {
        if (source) {
            DebugPrint("WARNING: path too long, ignored: %s\n", source);
            destination[0] = '\0';
        }
        return;
    }
    // Splits at the last backslash. The folder loses its trailing backslash for the comparisons,
    // and the table entry brings its own back when the name is rebuilt.
    const char* slash = strrchr(source, '\\');
    if (!slash) {
        return;
    }
    char folder[GamePaths::PATH_LENGTH];
    size_t folderLength = static_cast<size_t>(slash - source);
    memcpy(folder, source, folderLength);
    folder[folderLength] = '\0';
    const char* file = slash + 1;
    GamePaths* paths = GamePaths::getInstance();
    const char* base = nullptr;
    // The whole folder must match, ignoring case, so a file in a subfolder of data is not
    // redirected. With DATA as c:\game\bin\..\data\, c:\pro\gvx\pc\data\x.dat becomes
    // c:\game\bin\..\data\x.dat.
    if (_stricmp(folder, "c:\\pro\\gvx\\pc\\data") == 0) {
        base = paths->getPath(GamePaths::DATA);
    } else if (_stricmp(folder, "c:\\pro\\gvx\\GameSpecific\\scripts") == 0) {
        base = paths->getPath(GamePaths::SCRIPTS);
    } else if (_stricmp(folder, "c:\\pro\\gvx\\lang") == 0) {
        base = paths->getPath(GamePaths::LANGUAGE);
    }
    if (base) {
        int n = snprintf(destination, capacity, "%s%s", base, file);
        if (n < 0 || n >= capacity) {
            DebugPrint("WARNING: path too long, ignored: %s%s\n", base, file);
            destination[0] = '\0';
        }
    }
}
