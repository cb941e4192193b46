/*
 * Answers registry queries from an INI file. Opening a key parses the file and copies the matching
 * section into an OpenKey on the heap, whose address is the HKEY given to the caller; queries then
 * read that copy, and closing deletes it. SetRegistryFile has to come before the first open, since
 * without a file name each open reports ERROR_FILE_NOT_FOUND. The lock guards just the file name,
 * not the open keys.
 */
#include "platform/win32/Registry.h"
#include "platform/win32/Crt.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace {
std::mutex g_RegistryLock;
std::string g_RegistryFile;

// Only the member that fits the type is filled: number for REG_DWORD, text for REG_SZ. The other
// keeps its zero or empty value.
struct Value {
    DWORD type;
    DWORD number;
    std::string text;
};

struct OpenKey {
    std::map<std::string, Value> values; // keys upper-cased
};

// The cast to unsigned char matters because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return "";
    }
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Spells a root the way section headers do. The two roots are fixed numbers rather than OpenKey
// pointers, so a key that was opened cannot serve as a parent here: it yields null and the open
// fails.
const char* RootName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) {
        return "HKEY_LOCAL_MACHINE";
    }
    if (root == HKEY_CURRENT_USER) {
        return "HKEY_CURRENT_USER";
    }
    return nullptr;
}

// Reads the values of one section; false when the section is not in the file.
bool ReadSection(const std::string& file, const std::string& section, OpenKey* key) {
    std::ifstream in(file);
    if (!in) {
        return false;
    }
    const std::string wanted = Upper(section);
    bool found = false;
    bool inside = false;
    std::string line;
    // Reading goes on to the end of the file, so a section that appears twice is merged, and for a
    // repeated name the later line wins.
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            // Both sides are upper-cased, which makes section names match without regard to case.
            inside = Upper(Trim(line.substr(1, line.size() - 2))) == wanted;
            found = found || inside;
            continue;
        }
        if (!inside) {
            continue;
        }
        // The first "=" splits the line, so a value may contain more of them: "Cmd=a=b" gives the
        // name "Cmd" and the text "a=b".
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string name = Trim(line.substr(0, eq));
        std::string text = Trim(line.substr(eq + 1));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
        }
        Value v{};
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            v.type = REG_SZ;
            v.text = text.substr(1, text.size() - 2);
        } else {
            char* end = nullptr;
            // strtoull sets errno on overflow but does not clear it on success, so an old error
            // would otherwise turn a good number into a string.
            errno = 0;
            unsigned long long n = strtoull(text.c_str(), &end, 0);
            // The whole text must be a number that fits 32 bits. "0x10" becomes the DWORD 16,
            // while "12abc", "0x100000000" and an empty text stay strings.
            if (!text.empty() && end && *end == '\0' && errno == 0 && n <= 0xFFFFFFFFull) {
                v.type = REG_DWORD;
                v.number = static_cast<DWORD>(n);
            } else {
                v.type = REG_SZ;
                v.text = text;
            }
        }
        key->values[Upper(name)] = v;
    }
    return found;
}
} // namespace

void SetRegistryFile(const char* path) {
    std::lock_guard<std::mutex> lock(g_RegistryLock);
    g_RegistryFile = path ? path : "";
}

LONG RegOpenKeyExA(HKEY parent, const char* subKey, DWORD, DWORD, HKEY* result) {
    *result = nullptr;
    const char* root = RootName(parent);
    std::string file;
    {
        // The name is copied under the lock so that the slower file reading happens outside it.
        std::lock_guard<std::mutex> lock(g_RegistryLock);
        file = g_RegistryFile;
    }
    if (!root || !subKey || file.empty()) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    OpenKey* key = new OpenKey;
    if (!key) {
        return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    }
    // The section is read once, here; later edits to the file do not reach a key that is already
    // open.
    if (!ReadSection(file, std::string(root) + "\\" + subKey, key)) {
        delete key;
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    *result = key;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY hkey, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    OpenKey* key = static_cast<OpenKey*>(hkey);
    if (!key || !valueName) {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    auto it = key->values.find(Upper(valueName));
    if (it == key->values.end()) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    const Value& v = it->second;
    if (type) {
        *type = v.type;
    }
    // A string's size counts its terminator, so "abc" needs 4 bytes; a number takes 4.
    const DWORD needed = v.type == REG_DWORD ? 4 : static_cast<DWORD>(v.text.size() + 1);
    if (!size) {
        return data ? static_cast<LONG>(ERROR_INVALID_HANDLE) : static_cast<LONG>(ERROR_SUCCESS);
    }
    // A call without a buffer asks for the size, so the caller can allocate and query again.
    if (!data) {
        *size = needed;
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    // Nothing is copied when the buffer is too small; the caller gets the needed size back, and
    // the type has already been written.
    if (*size < needed) {
        *size = needed;
        return 234; // ERROR_MORE_DATA
    }
    if (v.type == REG_DWORD) {
        memcpy(data, &v.number, 4);
    } else {
        memcpy(data, v.text.c_str(), needed);
    }
    *size = needed;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY hkey) {
    // Deleting null does nothing, so the null result of a failed open may be passed here.
    delete static_cast<OpenKey*>(hkey);
    return static_cast<LONG>(ERROR_SUCCESS);
}
