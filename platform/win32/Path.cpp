/*
 * Turns game paths into paths of this system, first by changing the separators and then, when the
 * result is not on disk as written, by walking it one component at a time. Each component is
 * looked up in the folder resolved so far, so a parent's real spelling is settled before its
 * children are searched. A path that matches nothing is still returned, which leaves a usable name
 * for a new file.
 */
#include "platform/win32/Path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

std::string ToSystemSeparators(const char* gamePath) {
    std::string s = gamePath ? gamePath : "";
    for (char& c : s) {
        if (c == '\\') {
            c = '/';
        }
    }
    return s;
}

namespace {
// lstat does not follow links, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case, or "".
std::string FindNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return "";
    }
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}
} // namespace

std::string ResolvePath(const char* gamePath) {
    std::string path = ToSystemSeparators(gamePath);
    if (path.empty() || Exists(path)) {
        return path;
    }
    // Split into components and resolve each one that is not there as written.
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound is inclusive so that a trailing slash yields a last, empty part: "a/" gives "a"
    // and "", and the walk below skips the empty one.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    const bool absolute = !path.empty() && path[0] == '/';
    std::string result = absolute ? "/" : "";
    bool lost = false;
    // An absolute path begins with an empty part, already stood for by the "/" in result.
    for (size_t i = absolute ? 1 : 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) {
            continue;
        }
        std::string candidate = result.empty() || result.back() == '/' ? result + part : result + "/" + part;
        if (!lost && part != "." && part != ".." && !Exists(candidate)) {
            std::string folder = result.empty() ? "." : result;
            std::string match = FindNoCase(folder, part);
            if (!match.empty()) {
                candidate = result.empty() || result.back() == '/' ? result + match : result + "/" + match;
            } else {
                lost = true; // the rest cannot exist; keep the names as written
            }
        }
        result = candidate;
    }
    // Empty parts were dropped above, so a trailing slash has to be put back.
    if (path.back() == '/' && (result.empty() || result.back() != '/')) {
        result += '/';
    }
    return result;
}
