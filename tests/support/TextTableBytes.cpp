#include "TextTableBytes.h"

std::string LdaU32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

std::string LdaNarrow(const std::string& s) { return s + '\0'; }

std::string LdaWide(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + std::string(2, '\0');
}

std::string LdaTable(char width, const std::vector<std::string>& strings) {
    // Appended piece by piece: GCC 12 warns falsely (array-bounds) on the chain of
    // temporaries that one expression of + makes here once the code is optimised.
    std::string head = "xxx";
    head.push_back(width);
    head.append(12, '\0');
    head += LdaU32(static_cast<uint32_t>(strings.size()));
    std::string data;
    for (const std::string& s : strings) {
        head += LdaU32(static_cast<uint32_t>(data.size()));
        data += s;
    }
    return head + LdaU32(0) + data;
}
