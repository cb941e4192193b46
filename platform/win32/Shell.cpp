/*
 * Finds the user's documents folder and the program's folder, and creates directories. The folder
 * queries build a path in a std::string and hand it over through CopyOut, which succeeds only if
 * the whole text fits the caller's buffer. The documents folder comes from the first source that
 * applies: the override, then the environment, then a folder under the home directory, which may
 * be created on the way.
 */
#include "platform/win32/Shell.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/Path.h"

namespace {
std::mutex g_OverrideLock;
// Kept apart from the text because an empty override has its own meaning: report no folder, rather
// than fall back to the real one.
bool g_HaveOverride = false;
std::string g_DocumentsOverride;

BOOL CopyOut(const std::string& s, char* path, int capacity) {
    // The terminator needs room too: "/home" takes a capacity of 6. When the text does not fit,
    // the buffer is left untouched.
    if (capacity <= 0 || s.size() + 1 > static_cast<size_t>(capacity)) {
        return FALSE;
    }
    memcpy(path, s.c_str(), s.size() + 1);
    return TRUE;
}

std::string StripTrailingSlash(std::string s) {
    // The size test keeps the root: "/" stays "/", while "/home//" becomes "/home".
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}
} // namespace

void SetDocumentsFolderOverride(const char* path) {
    std::lock_guard<std::mutex> lock(g_OverrideLock);
    g_HaveOverride = path != nullptr;
    g_DocumentsOverride = path ? path : "";
}

BOOL GetDocumentsFolder(char* path, int capacity) {
    {
        std::lock_guard<std::mutex> lock(g_OverrideLock);
        if (g_HaveOverride) {
            return g_DocumentsOverride.empty() ? FALSE : CopyOut(StripTrailingSlash(g_DocumentsOverride), path, capacity);
        }
    }
    // This folder is taken as given, without checking that it exists.
    if (const char* xdg = getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg) {
        return CopyOut(StripTrailingSlash(xdg), path, capacity);
    }
    const char* home = getenv("HOME");
    if (!home || !*home) {
        return FALSE;
    }
    std::string docs = StripTrailingSlash(home) + "/Documents";
    struct stat st;
    if (stat(docs.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return CopyOut(docs, path, capacity);
    }
    // No Documents folder yet: make it, as a desktop session would have.
    if (mkdir(docs.c_str(), 0755) == 0) {
        return CopyOut(docs, path, capacity);
    }
    // Documents could not be made, for example because a plain file has that name, so the home
    // folder itself is used.
    return CopyOut(StripTrailingSlash(home), path, capacity);
}

BOOL GetProgramFolder(char* path, int capacity) {
    char buffer[4096];
    // readlink does not terminate what it writes; one byte is held back for the zero added below.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return FALSE;
    }
    buffer[n] = '\0';
    std::string exe(buffer);
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) {
        return FALSE;
    }
    // A program directly under the root, such as "/game", has its only slash at 0, and the cut
    // would give an empty path.
    return CopyOut(slash == 0 ? "/" : exe.substr(0, slash), path, capacity);
}

BOOL CreateDirectoryA(const char* path, void*) {
    if (!path) {
        return FALSE;
    }
    // Only the separators change here; the case of the name is kept for the new folder.
    std::string p = ToSystemSeparators(path);
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    if (mkdir(p.c_str(), 0755) != 0) {
        // An existing entry gets its own code, so a caller can tell it from a real failure. Other
        // errors, a missing parent among them, become ERROR_ACCESS_DENIED, since mkdir makes one
        // level only.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
